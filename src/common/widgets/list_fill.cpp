#include "list_fill.h"

#include "list_view_ex.h"

namespace norva::common {

void fillListView(TListViewEx *lista, const QList<ListRow> &filas)
{
    lista->BeginUpdate();
    lista->clear();
    for (const ListRow &fila : filas) {
        TListItemEx *item = lista->AddItem();
        item->setCaption(fila.caption);
        item->setSubItems(fila.subItems);
        item->setImageIndex(fila.imageIndex);
        item->setStateIndex(fila.stateIndex);
    }
    lista->EndUpdate();
}

} // namespace norva::common
