#include "list_fill.h"

#include "list_view_ex.h"

#include <QTableWidget>

namespace norva::common {

void fillListView(TListViewEx *lista, const QList<ListRow> &filas)
{
    // Rows are made before the list sees them and handed over in one insertion:
    // one model notification instead of one per row and cell.
    QList<QTreeWidgetItem *> items;
    items.reserve(filas.size());
    for (const ListRow &fila : filas) {
        auto *item = new TListItemEx;
        if (lista->Checkboxes())
            item->setCheckState(0, Qt::Unchecked);
        // The last cell first: the row's cells are allocated once.
        for (qsizetype i = fila.subItems.size(); i > 0; --i)
            item->setText(int(i), fila.subItems.at(i - 1));
        item->setCaption(fila.caption);
        item->setImageIndex(fila.imageIndex);
        item->setStateIndex(fila.stateIndex);
        items.append(item);
    }
    lista->BeginUpdate();
    lista->clear();
    lista->addTopLevelItems(items);
    lista->EndUpdate();
}

void fillGridColumn(QTableWidget *grid, const QStringList &texts)
{
    if (grid->columnCount() == 0)
        grid->setColumnCount(1);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        grid->setRowCount(grid->rowCount() + 1);
        grid->setItem(int(i), 0, new QTableWidgetItem(texts.at(i)));
    }
}

} // namespace norva::common
