/*
 * Fills a TListViewEx and a QTableWidget from plain data and checks that texts, image index and
 * state index end up in the right row. The rows go in through fillListView or fillGridColumn and
 * are read back through the widget's own accessors. The list tests also check that a new fill
 * replaces the old rows and that the indexes move with their row when a header click sorts the
 * list.
 */
#include "support/test_main.h"

#include <common/widgets/list_fill.h>
#include <common/widgets/list_view_ex.h>

#include <QHeaderView>
#include <QTableWidget>
#include <QTest>

using norva::common::TListItemEx;
using norva::common::TListViewEx;
using norva::common::fillGridColumn;
using norva::common::fillListView;
using norva::common::ListRow;

namespace {

// The two indexes are both int, so swapping them compiles: the image comes first, then the state.
ListRow fila(const QString &caption, const QStringList &subItems, int imageIndex, int stateIndex)
{
    ListRow r;
    r.caption = caption;
    r.subItems = subItems;
    r.imageIndex = imageIndex;
    r.stateIndex = stateIndex;
    return r;
}

} // namespace

class ListFillTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The DS browser: the DS id in StateIndex, the state in ImageIndex.
    void browserRowsKeepIdAndState()
    {
        TListViewEx list;
        for (const char *c : {"Numero", "Operacion", "DS", "Manifiesto", "Fecha"})
            list.AddColumn(QString::fromLatin1(c));
        // This row must be gone after the fill, which the count of 2 below proves.
        list.AddItem()->setCaption(QStringLiteral("left over"));
        const QList<ListRow> rows = {
            fila("OP-9", {"TRASLADO", "      1234", "24000077", "07/03/2024"}, 4, 9),
            fila("OP-8", {"D.S.E.", "         0", "", ""}, 0, 8),
        };
        fillListView(&list, rows);
        QCOMPARE(list.ItemCount(), 2);
        for (int i = 0; i < rows.size(); ++i) {
            const TListItemEx *item = list.Item(i);
            QCOMPARE(item->Caption(), rows[i].caption);
            QCOMPARE(item->SubItems(), rows[i].subItems);
            QCOMPARE(item->ImageIndex(), rows[i].imageIndex);
            QCOMPARE(item->StateIndex(), rows[i].stateIndex);
        }
        // Guards against a fill that turns repainting off and does not turn it back on.
        QVERIFY(list.updatesEnabled());

        // The ids stay with their rows when the list sorts.
        list.setColumnSorted(true);
        // The clicks need real header positions, so the list gets a size and is shown before they
        // are worked out.
        list.resize(600, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QHeaderView *header = list.header();
        // The first click sorts descending, the second ascending.
        for (int click = 0; click < 2; ++click)
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        // Ascending puts OP-8 first, the reverse of the fill order, so the indexes checked here
        // must have moved with their captions.
        QCOMPARE(list.Item(0)->Caption(), QStringLiteral("OP-8"));
        QCOMPARE(list.Item(0)->StateIndex(), 8);
        QCOMPARE(list.Item(0)->ImageIndex(), 0);
        QCOMPARE(list.Item(1)->StateIndex(), 9);
        QCOMPARE(list.Item(1)->ImageIndex(), 4);
    }

    // A send list sets only ImageIndex (the DS id); StateIndex stays "none".
    void sendRowsKeepTheirIdInImageIndex()
    {
        TListViewEx list;
        list.setCheckboxes(true);
        // stateIndex is not set, so the -1 expected below comes from the default of ListRow.
        ListRow r;
        r.caption = QStringLiteral("NUEVA");
        r.subItems = {QStringLiteral("       0"), QStringLiteral("TRASLADO"), QStringLiteral("Alta"), QString(),
                      QString()};
        r.imageIndex = 17;
        fillListView(&list, {r});
        QCOMPARE(list.ItemCount(), 1);
        QCOMPARE(list.Item(0)->ImageIndex(), 17);
        QCOMPARE(list.Item(0)->StateIndex(), -1);
        QCOMPARE(list.Item(0)->Checked(), false);
        // An empty list of rows clears the view.
        fillListView(&list, {});
        QCOMPARE(list.ItemCount(), 0);
    }

    // One row per text from row 0, in the first column, whatever columns the grid has.
    void gridColumnFromRowZero()
    {
        QTableWidget grid;
        // The grid starts without columns, so the fill has to add the one it writes to.
        fillGridColumn(&grid, {"EURO", "PESO URUGUAYO"});
        QCOMPARE(grid.rowCount(), 2);
        QCOMPARE(grid.columnCount(), 1);
        QCOMPARE(grid.item(0, 0)->text(), QStringLiteral("EURO"));
        QCOMPARE(grid.item(1, 0)->text(), QStringLiteral("PESO URUGUAYO"));

        QTableWidget wide(0, 3);
        fillGridColumn(&wide, {"REAL"});
        QCOMPARE(wide.columnCount(), 3);
        QCOMPARE(wide.item(0, 0)->text(), QStringLiteral("REAL"));
        // A null item shows that the other columns were left untouched.
        QVERIFY(!wide.item(0, 1));
    }
};

NORVA_WIDGET_TEST_MAIN(ListFillTest)
#include "list_fill_test.moc"
