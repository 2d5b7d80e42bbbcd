/*
 * Checks that two kinds of list view end up as spreadsheet cells, with the captions in the first
 * row and one row per item below. Both kinds get the same two items, so their expectations match:
 * a slashed date turns from day first to month first, other text passes unchanged, and a short
 * item still yields an empty cell. The data-driven cases rebuild the list and the cells for each
 * data row and then look at a single cell.
 */
#include <common/celdas.h>
#include <common/text_routines.h>
#include <common/widgets/celdas_loader.h>
#include <common/widgets/list_view_ex.h>
#include <support/test_main.h>

#include <QTest>
#include <QTreeWidget>

using namespace norva::common;

class SpreadsheetLoaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void loads_data();
    void loads();
    void offsets();
    void sortedOrderIsLoaded();
    void plainListView_data();
    void plainListView();

private:
    static void fill(TListViewEx &list);
};

void SpreadsheetLoaderTest::initTestCase()
{
    // The result is dropped; the call is made for its side effect, before any case runs.
    YyyymmddToDate(QString()); // the program's short date format, "dd/MM/yyyy"
}

// Three columns by a caption row and two items give the 3 x 3 = 9 cells counted later. OP-B is
// added first and only OP-A lacks a DS number, so an ascending sort on column 2 has to swap the
// two.
void SpreadsheetLoaderTest::fill(TListViewEx &list)
{
    list.AddColumn("Numero");
    list.AddColumn("Fecha", 50, ctDate);
    list.AddColumn("Nro DS");
    TListItemEx *a = list.AddItem();
    a->setCaption("OP-B");
    a->setSubItems({"07/03/2024", "00120"});
    TListItemEx *b = list.AddItem();
    b->setCaption("OP-A");
    b->addSubItem("2024-03-07"); // one sub-item short
}

void SpreadsheetLoaderTest::loads_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("contenido");
    QTest::newRow("caption 0") << 0 << 0 << "Numero";
    QTest::newRow("caption 2") << 2 << 0 << "Nro DS";
    QTest::newRow("item caption") << 0 << 1 << "OP-B";
    // 7 March, entered as 07/03/2024. The spreadsheet writer reads unformatted text of this shape
    // month first, so the loader has to swap day and month.
    QTest::newRow("date month first") << 1 << 1 << "03/07/2024";
    QTest::newRow("leading zeros kept") << 2 << 1 << "00120";
    QTest::newRow("year first unchanged") << 1 << 2 << "2024-03-07";
    QTest::newRow("missing sub-item empty") << 2 << 2 << "";
}

void SpreadsheetLoaderTest::loads()
{
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, contenido);

    TListViewEx list;
    fill(list);
    TCeldas celdas;
    CargoXListViewEx(celdas, list, 0, 0);

    QCOMPARE(celdas.Count(), 9);
    const TCelda *c = celdas.get_celdaXColumnaFila(column, row);
    QVERIFY(c);
    QCOMPARE(c->Contenido, contenido);
    QCOMPARE(c->Hoja, 0);
    QCOMPARE(c->Color, TColor(0));
    QCOMPARE(c->formato, QString());
}

void SpreadsheetLoaderTest::offsets()
{
    TListViewEx list;
    fill(list);
    TCeldas celdas;
    // The loader takes the row offset before the column offset, while the lookup takes the column
    // first. "00120" at column 2, row 1 therefore moves to column 2 + 3 = 5, row 1 + 2 = 3.
    CargoXListViewEx(celdas, list, 2, 3);
    QCOMPARE(celdas.get_celdaXColumnaFila(3, 2)->Contenido, QStringLiteral("Numero"));
    QCOMPARE(celdas.get_celdaXColumnaFila(5, 3)->Contenido, QStringLiteral("00120"));
    QVERIFY(!celdas.get_celdaXColumnaFila(0, 0));
}

void SpreadsheetLoaderTest::sortedOrderIsLoaded()
{
    // The header click's reaction, reached without a mouse.
    struct SortableList : TListViewEx
    {
        using TListViewEx::ColClick;
    } list;
    fill(list);
    list.setColumnSorted(true);
    list.ColClick(2); // ascending: the empty DS number first
    QCOMPARE(list.Item(0)->Caption(), QStringLiteral("OP-A"));
    TCeldas celdas;
    CargoXListViewEx(celdas, list, 0, 0);
    // Row 0 holds the captions, so the item now on top is in row 1 and the date of OP-B has moved
    // down to row 2.
    QCOMPARE(celdas.get_celdaXColumnaFila(0, 1)->Contenido, QStringLiteral("OP-A"));
    QCOMPARE(celdas.get_celdaXColumnaFila(1, 2)->Contenido, QStringLiteral("03/07/2024"));
}

void SpreadsheetLoaderTest::plainListView_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("contenido");
    QTest::newRow("caption") << 1 << 0 << "Fecha";
    QTest::newRow("item text") << 0 << 1 << "OP-B";
    QTest::newRow("date month first") << 1 << 1 << "03/07/2024";
    QTest::newRow("leading zeros kept") << 2 << 1 << "00120";
    QTest::newRow("year first unchanged") << 1 << 2 << "2024-03-07";
    QTest::newRow("missing text empty") << 2 << 2 << "";
}

// A plain list view starts at row 0 and column 0, as the sortable list does
// when asked to.
void SpreadsheetLoaderTest::plainListView()
{
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, contenido);

    QTreeWidget list;
    list.setHeaderLabels({"Numero", "Fecha", "Nro DS"});
    // The tree given as parent owns the item and shows it, so nothing here deletes it.
    new QTreeWidgetItem(&list, QStringList{"OP-B", "07/03/2024", "00120"});
    new QTreeWidgetItem(&list, QStringList{"OP-A", "2024-03-07"});
    TCeldas celdas;
    CargoXListView(celdas, list);

    QCOMPARE(celdas.Count(), 9);
    const TCelda *c = celdas.get_celdaXColumnaFila(column, row);
    QVERIFY(c);
    QCOMPARE(c->Contenido, contenido);
    QCOMPARE(c->Hoja, 0);
}

NORVA_WIDGET_TEST_MAIN(SpreadsheetLoaderTest)
#include "spreadsheet_loader_test.moc"
