#pragma once

#include <common/celdas.h>

class QTreeWidget;

namespace norva::common {

class TListViewEx;

// Loads a sortable list into cells on sheet 0: the column captions on row
// primerFila, then one row per item. Texts that are dates in the short date
// format are rewritten month/day/year, the form a spreadsheet reads as a date.
void CargoXListViewEx(TCeldas &celdas, const TListViewEx &Lista, int primerFila, int primeraColumna);
// The same for a plain list view, from row 0 and column 0.
void CargoXListView(TCeldas &celdas, const QTreeWidget &Lista);

} // namespace norva::common
