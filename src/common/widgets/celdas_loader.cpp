/*
 * Copies the header and rows of a list widget into a TCeldas, one cell per column, adding the
 * captions first and then the items from top to bottom. Item texts pass through monthFirst, while
 * captions are copied as they are. What counts as a date depends on the process-wide short date
 * format at the time of loading.
 */
#include "celdas_loader.h"

#include "list_view_ex.h"

#include <common/text_routines.h>

#include <QDate>
#include <QTreeWidget>

namespace norva::common {

namespace {

// With "dd/MM/yyyy", "15/03/2024" becomes "03/15/2024"; a text that does not fit the format, such
// as an empty one, comes back unchanged.
QString monthFirst(const QString &text)
{
    const QString format = ShortDateFormat();
    const QDate date = QDate::fromString(text, format);
    if (!date.isValid())
        return text;
    // The separator is the one the short date format uses.
    QString separator = QStringLiteral("/");
    for (QChar ch : format) {
        if (!ch.isLetter()) {
            separator = ch;
            break;
        }
    }
    return date.toString(QStringLiteral("MM") + separator + QStringLiteral("dd") + separator
                         + QStringLiteral("yyyy"));
}

} // namespace

void CargoXListViewEx(TCeldas &celdas, const TListViewEx &Lista, int primerFila, int primeraColumna)
{
    const int columns = Lista.columnCount();
    for (int j = 0; j < columns; ++j) {
        TCelda &c = celdas.Add();
        c.Columna = primeraColumna + j;
        c.Linea = primerFila;
        c.Contenido = Lista.headerItem()->text(j);
    }
    for (int i = 0; i < Lista.ItemCount(); ++i) {
        const TListItemEx *item = Lista.Item(i);
        const QStringList subItems = item->SubItems();
        for (int j = 0; j < columns; ++j) {
            // The caption is column 0, so column j takes subitem j - 1; value() gives an empty
            // text when the item has fewer subitems.
            const QString text = j == 0 ? item->Caption() : subItems.value(j - 1);
            TCelda &c = celdas.Add();
            c.Columna = primeraColumna + j;
            // The extra 1 skips the caption row: with primerFila 2, the first item lands on row 3.
            c.Linea = primerFila + i + 1;
            c.Contenido = monthFirst(text);
        }
    }
}

void CargoXListView(TCeldas &celdas, const QTreeWidget &Lista)
{
    const int columns = Lista.columnCount();
    for (int j = 0; j < columns; ++j) {
        TCelda &c = celdas.Add();
        c.Columna = j;
        c.Contenido = Lista.headerItem()->text(j);
    }
    // Only top-level items are visited; child items get no row.
    for (int i = 0; i < Lista.topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = Lista.topLevelItem(i);
        for (int j = 0; j < columns; ++j) {
            TCelda &c = celdas.Add();
            c.Columna = j;
            c.Linea = i + 1;
            c.Contenido = monthFirst(item->text(j));
        }
    }
}

} // namespace norva::common
