/*
 * Clicks the header of a TListViewEx with simulated mouse events and checks what a sort does to
 * the rows: their order, and everything that must move along with them. Before each test function
 * or data row, init() builds a new list, fills it from kRows and shows it, and cleanup() destroys
 * it afterwards. Sorting moves the contents between item objects that stay where they are, so a
 * row is found again by its caption, and its expected values are worked out from that. The last
 * tests call CheckSelectedItems and CheckAllItems directly, with no click involved.
 */
#include <common/text_routines.h>
#include <common/widgets/list_view_ex.h>
#include <support/test_main.h>

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace norva::common;

namespace {

// Captions and ids are unique across kRows, so the caption found in a row after a sort tells which
// id that row must still carry.
struct Ds
{
    QString numero;
    // Padded with spaces to eight characters. The comma in "1,05" does not count as a decimal
    // point when sorting: the row is expected between 99 and 120, as 105 would be.
    QString nroDs;
    // Day, month, year, or empty. Sorted as plain text, 15/01/2024 would follow 07/03/2024, so the
    // sample tells a date sort from a text sort.
    QString fecha;
    int id;
};

// A send list: caption, DS number, entry date; the DS id in ImageIndex.
const QList<Ds> kRows = {
    {"OP-C", "     120", "07/03/2024", 31},
    {"OP-A", "       0", "15/01/2024", 12},
    {"OP-D", "    1,05", "", 47},
    {"OP-B", "      99", "01/02/2023", 5},
    {"OP-E", "       7", "07/03/2024", 60},
};

// Returns -1 for an unknown caption. No sample id is negative, so a damaged caption makes the id
// comparison fail.
int idOf(const QString &numero)
{
    for (const Ds &row : kRows) {
        if (row.numero == numero)
            return row.id;
    }
    return -1;
}

QStringList captions(const TListViewEx &list)
{
    QStringList result;
    for (int row = 0; row < list.ItemCount(); ++row)
        result << list.Item(row)->Caption();
    return result;
}

// Clicks the middle of the section, away from its edges, where a press could start a resize. A
// section 80 wide that starts at 150 is hit at x = 190. The position is relative to the header's
// viewport, so the event must go to the viewport and not to the header itself.
void clickHeader(TListViewEx &list, int column)
{
    QHeaderView *header = list.header();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

// QTest runs each private slot as a test, except the _data slots, which supply rows to the slot
// they are named after, and the init and cleanup slots. Because the class has Q_OBJECT and is
// defined in a .cpp file, the .moc include at the end is required.
class ListViewExTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void headerClicksSort_data();
    void headerClicksSort();
    void selectedRowKeepsItsId();
    void rowContentsTravel_data();
    void rowContentsTravel();
    void browserIdsAndPicturesTravel();
    void hourglassWhileSorting();
    void clickWithHandlerOnlyCallsIt();
    void clickWithSortingOffChangesNothing();
    void clickOnEmptyList();
    void shortRowsSortWithoutLoss();
    void checkSelectedItems_data();
    void checkSelectedItems();
    void checkAllItems_data();
    void checkAllItems();

private:
    void fill(TListViewEx &list) const;

    std::unique_ptr<TListViewEx> m_list;
    // Watches the model owned by m_list. Declared after it, so it is also destroyed first if
    // cleanup() has not run.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void ListViewExTest::initTestCase()
{
    YyyymmddToDate(QString());
}

// Columns come before the rows, and the window must be exposed before a test clicks, because
// clickHeader() relies on the header's laid-out geometry.
void ListViewExTest::init()
{
    m_list = std::make_unique<TListViewEx>();
    m_list->AddColumn(QStringLiteral("Numero"), 150);
    m_list->AddColumn(QStringLiteral("Nro DS"), 80, ctNumber, Qt::AlignRight);
    m_list->AddColumn(QStringLiteral("Fecha"), 110, ctDate);
    m_list->setCheckboxes(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setColumnSorted(true);
    // Attached before fill(), so inserting the rows is checked as well as the later sort. QtTest
    // mode turns a broken model rule into a test failure.
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    fill(*m_list);
    m_list->resize(500, 300);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
}

void ListViewExTest::cleanup()
{
    // The tester goes first, so that it is no longer watching the model while the list tears it
    // down.
    m_tester.reset();
    m_list.reset();
}

// The caption fills column 0 and the sub items fill the next columns in the order they are added,
// so nroDs must precede fecha to match the columns made in init().
void ListViewExTest::fill(TListViewEx &list) const
{
    list.BeginUpdate();
    list.clear();
    for (const Ds &row : kRows) {
        TListItemEx *item = list.AddItem();
        item->setCaption(row.numero);
        item->addSubItem(row.nroDs);
        item->addSubItem(row.fecha);
        item->setImageIndex(row.id);
    }
    list.EndUpdate();
}

// A new list already counts as sorted ascending by column 0, although its rows are in insertion
// order. A first click on column 0 therefore reverses to descending, while a click on another
// column starts ascending.
void ListViewExTest::headerClicksSort_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("ascending");

    QTest::newRow("first column first: descending")
        << QList<int>{0} << QStringList{"OP-E", "OP-D", "OP-C", "OP-B", "OP-A"} << false;
    QTest::newRow("first column again: ascending")
        << QList<int>{0, 0} << QStringList{"OP-A", "OP-B", "OP-C", "OP-D", "OP-E"} << true;
    // By value the order is 0, 7, 99, 105, 120. Compared character by character, the padded "1,05"
    // would come after "120", so OP-D before OP-C shows that numbers are compared.
    QTest::newRow("number column: by value")
        << QList<int>{1} << QStringList{"OP-A", "OP-E", "OP-B", "OP-D", "OP-C"} << true;
    QTest::newRow("number column twice")
        << QList<int>{1, 1} << QStringList{"OP-C", "OP-D", "OP-B", "OP-E", "OP-A"} << false;
    // OP-E and OP-C share a date. The expected order puts OP-E first although OP-C was added
    // first, so the order of ties is part of what is checked.
    QTest::newRow("date column: no date first")
        << QList<int>{2} << QStringList{"OP-D", "OP-B", "OP-A", "OP-E", "OP-C"} << true;
    // Going back to column 0 from another column starts ascending again; the direction is not
    // remembered per column.
    QTest::newRow("second column, then first: ascending")
        << QList<int>{1, 0} << QStringList{"OP-A", "OP-B", "OP-C", "OP-D", "OP-E"} << true;
}

void ListViewExTest::headerClicksSort()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, expected);
    QFETCH(bool, ascending);

    for (int column : clicks)
        clickHeader(*m_list, column);

    QCOMPARE(captions(*m_list), expected);
    QCOMPARE(m_list->LastSortIndex(), clicks.last());
    QCOMPARE(m_list->LastSortAsc(), ascending);
    // No column may have a picture in its header after a sort.
    for (int column = 0; column < m_list->columnCount(); ++column)
        QCOMPARE(m_list->ColumnImageIndex(column), -1);
}

// Descending order is E, D, C, B, A, so OP-A moves from row 1 to row 4. The item is taken from the
// selection after the click, since the object that held OP-A before may now hold another row.
void ListViewExTest::selectedRowKeepsItsId()
{
    m_list->Item(1)->setSelected(true); // OP-A, id 12
    clickHeader(*m_list, 0);             // descending: OP-A goes last

    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    QCOMPARE(selected.size(), 1);
    auto *item = static_cast<TListItemEx *>(selected.first());
    QCOMPARE(item->Caption(), QStringLiteral("OP-A"));
    QCOMPARE(item->ImageIndex(), 12);
    QCOMPARE(m_list->indexOfTopLevelItem(item), 4);
}

void ListViewExTest::rowContentsTravel_data()
{
    QTest::addColumn<QList<int>>("clicks");

    QTest::newRow("by text") << QList<int>{0};
    QTest::newRow("by text, twice") << QList<int>{0, 0};
    QTest::newRow("by number") << QList<int>{1};
    QTest::newRow("by date, twice") << QList<int>{2, 2};
}

void ListViewExTest::rowContentsTravel()
{
    QFETCH(QList<int>, clicks);

    // Checked: OP-C and OP-B; selected: OP-D and OP-B; focus on the second row.
    QTreeWidget &tree = *m_list;
    // OP-C is only checked, OP-D only selected and OP-B both, so mixing up the two flags or losing
    // one of them shows in some row.
    m_list->Item(0)->setChecked(true);
    m_list->Item(3)->setChecked(true);
    m_list->Item(2)->setSelected(true);
    m_list->Item(3)->setSelected(true);
    // The data is derived from the caption, so the expected value can be rebuilt for whichever row
    // ends up at a position.
    for (int row = 0; row < m_list->ItemCount(); ++row)
        m_list->Item(row)->setData(QVariant(m_list->Item(row)->Caption() + QStringLiteral("-data")));
    // A cell's whole text on hover and for a screen reader, on two rows only.
    const auto conAyuda = [](const QString &numero) {
        return numero == QLatin1String("OP-C") || numero == QLatin1String("OP-A");
    };
    for (int row = 0; row < m_list->ItemCount(); ++row) {
        TListItemEx *item = m_list->Item(row);
        if (conAyuda(item->Caption())) {
            item->setToolTip(2, item->Caption() + QStringLiteral("-tip"));
            item->setData(2, Qt::AccessibleDescriptionRole, item->Caption() + QStringLiteral("-desc"));
        }
    }
    const QModelIndex focus = tree.model()->index(1, 0);
    // NoUpdate moves the focus without touching the selection set up above.
    tree.selectionModel()->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
    QTreeWidgetItem *focusItem = m_list->Item(1);

    for (int column : clicks)
        clickHeader(*m_list, column);

    for (int row = 0; row < m_list->ItemCount(); ++row) {
        const TListItemEx *item = m_list->Item(row);
        const QString numero = item->Caption();
        QCOMPARE(item->ImageIndex(), idOf(numero));
        QCOMPARE(item->Data().toString(), numero + QStringLiteral("-data"));
        QCOMPARE(item->Checked(), numero == QLatin1String("OP-C") || numero == QLatin1String("OP-B"));
        QCOMPARE(item->isSelected(), numero == QLatin1String("OP-D") || numero == QLatin1String("OP-B"));
        // Rows that had no tip must read back empty. A sort that carried over only the values that
        // are set would leave an old tip behind on the item.
        QCOMPARE(item->toolTip(2), conAyuda(numero) ? numero + QStringLiteral("-tip") : QString());
        QCOMPARE(item->data(2, Qt::AccessibleDescriptionRole).toString(),
                 conAyuda(numero) ? numero + QStringLiteral("-desc") : QString());
        for (const Ds &ds : kRows) {
            if (ds.numero == numero)
                QCOMPARE(item->SubItems(), (QStringList{ds.nroDs, ds.fecha}));
        }
    }
    // The focus belongs to the position and not to the contents: it stays on the second row, and
    // the item object there is still the same one, whatever row it now shows.
    QCOMPARE(tree.currentIndex(), focus);
    QCOMPARE(tree.currentItem(), focusItem);
}

// Two clicks on column 0 give descending and then ascending order, so B, C, A ends as A, B, C. The
// ids 7, 9, 8 must then read 8, 7, 9 and the states 3, 0, 4 must read 4, 3, 0.
void ListViewExTest::browserIdsAndPicturesTravel()
{
    // The DS browser: no check boxes, the DS id in StateIndex, its state in
    // ImageIndex choosing the picture.
    TListViewEx list;
    QAbstractItemModelTester tester(list.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.AddColumn(QStringLiteral("Operacion"), 180);
    list.setColumnSorted(true);
    QList<QIcon> pictures;
    for (Qt::GlobalColor color : {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::black}) {
        QPixmap pixmap(8, 8);
        pixmap.fill(color);
        pictures << QIcon(pixmap);
    }
    list.setSmallImages(pictures);
    const struct {
        const char *numero;
        int id;
        int estado;
    } rows[] = {{"B", 7, 3}, {"C", 9, 0}, {"A", 8, 4}};
    for (const auto &row : rows) {
        TListItemEx *item = list.AddItem();
        item->setCaption(QString::fromLatin1(row.numero));
        item->setStateIndex(row.id);
        item->setImageIndex(row.estado);
    }
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    clickHeader(list, 0);
    clickHeader(list, 0);

    QCOMPARE(captions(list), (QStringList{"A", "B", "C"}));
    const int ids[] = {8, 7, 9};
    const int states[] = {4, 3, 0};
    for (int row = 0; row < 3; ++row) {
        const TListItemEx *item = list.Item(row);
        QCOMPARE(item->StateIndex(), ids[row]);
        QCOMPARE(item->ImageIndex(), states[row]);
        const QIcon icon = item->data(0, Qt::DecorationRole).value<QIcon>();
        // Copies of a QIcon share its cache key, so equal keys prove that this is the picture from
        // the list without comparing pixels.
        QCOMPARE(icon.cacheKey(), pictures.at(states[row]).cacheKey());
        // An item with any valid check state is drawn with a check box, so the role must stay
        // unset and not merely be unchecked.
        QVERIFY(!item->data(0, Qt::CheckStateRole).isValid());
    }
}

// The cursor can't be inspected from outside during the click, so it is sampled each time the sort
// reports changed data. With no override cursor an arrow is recorded, which fails the check below.
void ListViewExTest::hourglassWhileSorting()
{
    QVERIFY(!QGuiApplication::overrideCursor());
    QList<Qt::CursorShape> shapes;
    connect(m_list->model(), &QAbstractItemModel::dataChanged, this, [&shapes] {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        shapes << (cursor ? cursor->shape() : Qt::ArrowCursor);
    });

    clickHeader(*m_list, 1);

    // Needed because all_of is true for an empty list: without any signal the next check would
    // prove nothing.
    QVERIFY(!shapes.isEmpty());
    QVERIFY(std::all_of(shapes.begin(), shapes.end(), [](Qt::CursorShape s) { return s == Qt::WaitCursor; }));
    QVERIFY(!QGuiApplication::overrideCursor());
}

// The handler takes the place of the built-in sort even though column sorting is on. The rows and
// the remembered sort column and direction stay as they were in the new list.
void ListViewExTest::clickWithHandlerOnlyCallsIt()
{
    QList<int> handled;
    m_list->setOnColumnClick([&handled, this](TListViewEx *sender, int column) {
        QCOMPARE(sender, m_list.get());
        handled << column;
    });
    const QStringList before = captions(*m_list);

    clickHeader(*m_list, 2);

    QCOMPARE(handled, QList<int>{2});
    QCOMPARE(captions(*m_list), before);
    QCOMPARE(m_list->LastSortIndex(), 0);
    QCOMPARE(m_list->LastSortAsc(), true);
}

void ListViewExTest::clickWithSortingOffChangesNothing()
{
    m_list->setColumnSorted(false);
    const QStringList before = captions(*m_list);

    clickHeader(*m_list, 1);

    QCOMPARE(captions(*m_list), before);
    QCOMPARE(m_list->LastSortIndex(), 0);
}

// The sort column and direction are updated even without rows, and the wait cursor must not be
// left on.
void ListViewExTest::clickOnEmptyList()
{
    m_list->clear();
    clickHeader(*m_list, 2);

    QCOMPARE(m_list->ItemCount(), 0);
    QCOMPARE(m_list->LastSortIndex(), 2);
    QCOMPARE(m_list->LastSortAsc(), true);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void ListViewExTest::shortRowsSortWithoutLoss()
{
    // A row without the sorted cell reads it as empty; nothing is lost.
    TListItemEx *shortRow = m_list->AddItem();
    shortRow->setCaption(QStringLiteral("OP-F"));
    shortRow->setImageIndex(70);

    // The first click sorts ascending and the second descending, so the short row goes through
    // both directions, alongside OP-D, whose date is empty too.
    clickHeader(*m_list, 2);
    clickHeader(*m_list, 2);

    QCOMPARE(m_list->ItemCount(), kRows.size() + 1);
    for (int row = 0; row < m_list->ItemCount(); ++row) {
        const TListItemEx *item = m_list->Item(row);
        if (item->Caption() == QLatin1String("OP-F")) {
            QCOMPARE(item->ImageIndex(), 70);
            QVERIFY(item->text(1).isEmpty() && item->text(2).isEmpty());
        } else {
            QCOMPARE(item->ImageIndex(), idOf(item->Caption()));
        }
    }
    QVERIFY(!QGuiApplication::overrideCursor());
}

void ListViewExTest::checkSelectedItems_data()
{
    QTest::addColumn<bool>("value");
    QTest::addColumn<QList<bool>>("expected");

    // Rows 0 and 2 selected; row 1 checked beforehand.
    QTest::newRow("check") << true << QList<bool>{true, true, true, false, false};
    QTest::newRow("uncheck") << false << QList<bool>{false, true, false, false, false};
}

void ListViewExTest::checkSelectedItems()
{
    QFETCH(bool, value);
    QFETCH(QList<bool>, expected);

    m_list->Item(1)->setChecked(true);
    m_list->Item(0)->setSelected(true);
    m_list->Item(2)->setSelected(true);
    // Checks rows 0 and 2 first, since unchecking rows that were never checked would prove
    // nothing. Row 1 is not selected and keeps its check in both cases.
    if (!value)
        CheckSelectedItems(m_list.get(), true);

    CheckSelectedItems(m_list.get(), value);

    for (int row = 0; row < m_list->ItemCount(); ++row)
        QCOMPARE(m_list->Item(row)->Checked(), expected.at(row));
}

void ListViewExTest::checkAllItems_data()
{
    QTest::addColumn<bool>("plainList");
    QTest::addColumn<bool>("value");

    QTest::newRow("check, sortable list") << false << true;
    QTest::newRow("uncheck, sortable list") << false << false;
    QTest::newRow("check, plain list") << true << true;
    QTest::newRow("uncheck, plain list") << true << false;
}

// CheckAllItems must work on an ordinary QTreeWidget as well as on a TListViewEx. Both lists start
// with only row 1 checked, so checking and unchecking each have at least one row to change.
void ListViewExTest::checkAllItems()
{
    QFETCH(bool, plainList);
    QFETCH(bool, value);

    QTreeWidget plain;
    plain.setColumnCount(1);
    for (int i = 0; i < 3; ++i) {
        auto *item = new QTreeWidgetItem(&plain, QStringList{QString::number(i)});
        item->setCheckState(0, i == 1 ? Qt::Checked : Qt::Unchecked);
    }
    m_list->Item(1)->setChecked(true);
    QTreeWidget *list = plainList ? &plain : static_cast<QTreeWidget *>(m_list.get());

    CheckAllItems(list, value);

    for (int row = 0; row < list->topLevelItemCount(); ++row)
        QCOMPARE(list->topLevelItem(row)->checkState(0), value ? Qt::Checked : Qt::Unchecked);
}

NORVA_WIDGET_TEST_MAIN(ListViewExTest)

#include "list_view_ex_test.moc"
