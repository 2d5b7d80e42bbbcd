#pragma once

#include <common/list_row.h>

#include <QList>

namespace norva::common {

class TListViewEx;

// Replaces the items of the list by the rows a model filler produced: caption,
// sub-items, ImageIndex and StateIndex, in row order, with redraw off meanwhile.
void fillListView(TListViewEx *lista, const QList<ListRow> &filas);

} // namespace norva::common
