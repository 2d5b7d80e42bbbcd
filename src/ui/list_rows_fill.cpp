/*
 * Rebuilds a list widget from model rows, clearing it first so that a refill replaces instead of
 * appending.
 */
#include "list_rows_fill.h"

#include <common/widgets/list_view_ex.h>

namespace norva::ui {

void fillListView(common::TListViewEx *lista, const QList<model::ListRow> &filas)
{
    // Needs its EndUpdate below; an early return between them would leave the update open.
    lista->BeginUpdate();
    lista->clear();
    for (const model::ListRow &fila : filas) {
        common::TListItemEx *item = lista->AddItem();
        item->setCaption(fila.caption);
        item->setSubItems(fila.subItems);
        item->setImageIndex(fila.imageIndex);
        item->setStateIndex(fila.stateIndex);
    }
    lista->EndUpdate();
}

} // namespace norva::ui
