#pragma once

#include <common/widgets/list_view_ex.h>

#include <QAbstractItemView>
#include <QMenu>
#include <QProgressBar>
#include <QStringList>
#include <QStyle>

namespace norva::ui::generate {

// What both generation dialogs set up alike: the list of rows to generate
// from (whole-row selection, read only, a pop-up with "Agregar", "Modificar",
// "Eliminar" and "Pegar", double-click modifies), the error list of width
// anchoErrores and the progress bar, hidden until a run.
template<typename Dialogo>
QMenu *preparoDialogo(Dialogo *d, common::TListViewEx *lista, common::TListViewEx *errores, QProgressBar *barra,
                       int anchoErrores)
{
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setRootIsDecorated(false);
    errores->AddColumn(QStringLiteral("Error"), anchoErrores);
    errores->setRootIsDecorated(false);
    errores->setEditTriggers(QAbstractItemView::NoEditTriggers);
    errores->setSmallImages({d->style()->standardIcon(QStyle::SP_MessageBoxCritical)});
    barra->hide();

    auto *menu = new QMenu(d);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    const auto accion = [&](const char *nombre, const QString &texto, void (Dialogo::*metodo)()) {
        menu->addAction(texto, d, metodo)->setObjectName(QLatin1String(nombre));
    };
    accion("Agregar1", QStringLiteral("Agregar"), &Dialogo::Agregar1Click);
    accion("Modificar1", QStringLiteral("Modificar"), &Dialogo::Modificar1Click);
    accion("Eliminar1", QStringLiteral("Eliminar"), &Dialogo::Eliminar1Click);
    menu->addSeparator();
    accion("Pegar1", QStringLiteral("Pegar"), &Dialogo::Pegar1Click);
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(lista, &QWidget::customContextMenuRequested, menu,
                     [menu, lista](const QPoint &p) { menu->popup(lista->viewport()->mapToGlobal(p)); });
    QObject::connect(lista, &QTreeWidget::itemDoubleClicked, d, &Dialogo::Modificar1Click);
    return menu;
}

// Lists a run's errors, one row each; an empty entry is a row that went well.
inline void muestroErrores(common::TListViewEx *lista, const QStringList &errores)
{
    for (const QString &error : errores) {
        if (error.isEmpty())
            continue;
        common::TListItemEx *item = lista->AddItem();
        item->setCaption(error);
        item->setImageIndex(0);
    }
}

} // namespace norva::ui::generate
