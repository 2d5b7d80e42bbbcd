#pragma once

#include <model/ds_errores.h>

#include <QList>

namespace norva::common {
class TListViewEx;
}

namespace norva::ui {

// Replaces the items of the list by the rows a model filler produced: caption,
// sub-items, ImageIndex and StateIndex, in row order, with redraw off meanwhile.
void fillListView(common::TListViewEx *lista, const QList<model::ListRow> &filas);

} // namespace norva::ui
