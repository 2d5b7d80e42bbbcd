#pragma once

#include "celdas.h"

#include <QString>

namespace norva::common {

// Writes the cells as an .xlsx workbook at path (replaced when it exists).
// Text stays text unless it is a plain decimal number that survives as one
// (no leading zeros, at most 15 digits); "=" signs are dropped from contents.
// Throws SpreadsheetError.
void WriteSpreadsheet(const TCeldas &celdas, const QString &path);

} // namespace norva::common
