#pragma once

#include <common/celdas.h>

namespace norva::common {

class TListViewEx;

// Loads a sortable list into cells on sheet 0: the column captions on row
// primerFila, then one row per item. Texts that are dates in the short date
// format are rewritten month/day/year, the form a spreadsheet reads as a date.
void CargoXListViewEx(TCeldas &celdas, const TListViewEx &Lista, int primerFila, int primeraColumna);

} // namespace norva::common
