#pragma once

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

// What a user and a screen reader get from one cell of a list.
namespace norva::test {

// The tool tip shown when the mouse rests on the cell: the mouse moves there
// and the list gets the help event the window system sends after the pause.
// Empty when none shows. The list's window must be shown.
inline QString tipAlPasar(QTreeWidget *lista, QTreeWidgetItem *item, int columna)
{
    // The tip of an earlier cell fades out first.
    QToolTip::hideText();
    QTest::qWaitFor([] { return !QToolTip::isVisible(); });
    const QPoint punto(lista->header()->sectionViewportPosition(columna) + 4,
                       lista->visualItemRect(item).center().y());
    QTest::mouseMove(lista->viewport(), punto);
    QHelpEvent pausa(QEvent::ToolTip, punto, lista->viewport()->mapToGlobal(punto));
    QApplication::sendEvent(lista->viewport(), &pausa);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The description a screen reader reads for the cell.
inline QString descripcionAccesible(QTreeWidget *lista, QTreeWidgetItem *item, int columna)
{
    QAccessibleInterface *vista = QAccessible::queryAccessibleInterface(lista);
    QAccessibleTableInterface *tabla = vista ? vista->tableInterface() : nullptr;
    QAccessibleInterface *celda = tabla ? tabla->cellAt(lista->indexOfTopLevelItem(item), columna) : nullptr;
    return celda ? celda->text(QAccessible::Description) : QString();
}

// Whether the cell shows its text whole in the column's width.
inline bool cabeEnLaCelda(QTreeWidget *lista, QTreeWidgetItem *item, int columna)
{
    return lista->fontMetrics().horizontalAdvance(item->text(columna)) < lista->columnWidth(columna);
}

} // namespace norva::test
