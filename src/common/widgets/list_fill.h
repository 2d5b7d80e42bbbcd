#pragma once

#include <common/list_row.h>

#include <QList>
#include <QStringList>

class QTableWidget;

namespace norva::common {

class TListViewEx;

// Replaces the items of the list by the rows a model filler produced: caption,
// sub-items, ImageIndex and StateIndex, in row order, with redraw off meanwhile.
void fillListView(TListViewEx *lista, const QList<ListRow> &filas);

// Writes the texts into the first column of a grid, from row 0, the grid
// growing by one row per text.
void fillGridColumn(QTableWidget *grid, const QStringList &texts);

} // namespace norva::common
