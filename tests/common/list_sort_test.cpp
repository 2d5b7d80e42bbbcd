/*
 * Tests ListSort without a widget: an in-memory row list stands in for the view, and the sort
 * reaches it through the ListSortRows interface. Most sort rows compare the exact final order by
 * row number, which also fixes how ties fall, while a larger pseudo-random run checks only that
 * the result is ordered and complete. The reading of numbers and dates and the choice of direction
 * after header clicks are tested separately. initTestCase has to come first, because the date
 * tests rely on the short date format it sets.
 */
#include <common/list_sort.h>
#include <common/text_routines.h>
#include <support/fixed_clock.h>
#include <support/test_main.h>

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace norva::common;

namespace {

// Rows of one sortable column; each row keeps the number it was filled with.
class VectorRows : public ListSortRows
{
public:
    explicit VectorRows(const QStringList &cells)
    {
        // Ids start at 1, so an expected order of {2, 1} means that the second cell filled in is
        // now on top.
        for (int i = 0; i < cells.size(); ++i)
            m_rows.append({cells.at(i), i + 1});
    }

    int count() const override { return int(m_rows.size()); }
    QString cellText(int row, int column) const override
    {
        // Only column 0 has text; a sort that read another column would see nothing but equal
        // cells.
        return column == 0 ? m_rows.at(row).text : QString();
    }
    // Swaps the whole row, so the id stays with its text and order() can tell equal texts apart.
    void swapRows(int a, int b) override { std::swap(m_rows[a], m_rows[b]); }

    QList<int> order() const
    {
        QList<int> ids;
        for (const Row &row : m_rows)
            ids << row.id;
        return ids;
    }
    QStringList texts() const
    {
        QStringList result;
        for (const Row &row : m_rows)
            result << row.text;
        return result;
    }

private:
    struct Row
    {
        QString text;
        int id;
    };
    QList<Row> m_rows;
};

} // namespace

class ListSortTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    // QtTest pairs each test with the _data slot of the same name, so the two must be renamed
    // together.
    void sort_data();
    void sort();
    void sortOrdersEveryRow_data();
    void sortOrdersEveryRow();
    void numberValue_data();
    void numberValue();
    void dateValue_data();
    void dateValue();
    void twoDigitYears();
    void clicks_data();
    void clicks();
    void freshState();
};

void ListSortTest::initTestCase()
{
    // Reading a yyyymmdd date sets the short date format, as at the program's start.
    YyyymmddToDate(QString());
    // The date cells below are written day first and with slashes, so another format would change
    // their meaning.
    QCOMPARE(ShortDateFormat(), QStringLiteral("dd/MM/yyyy"));
}

void ListSortTest::sort_data()
{
    // The column type travels as an int and is cast back in the test.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QList<int>>("expected");

    // Equal texts do not keep their fill order: three equal cells come out as 3, 1, 2 in both
    // directions. These rows fix the order of ties, so a different algorithm would fail them even
    // if it sorted correctly.
    const QStringList same{"X", "X", "X"};
    QTest::newRow("identical texts, ascending") << int(ctString) << true << same << QList<int>{3, 1, 2};
    QTest::newRow("identical texts, descending") << int(ctString) << false << same << QList<int>{3, 1, 2};
    const QStringList bab{"B", "A", "B", "A"};
    QTest::newRow("BABA ascending") << int(ctString) << true << bab << QList<int>{4, 2, 1, 3};
    QTest::newRow("BABA descending") << int(ctString) << false << bab << QList<int>{3, 1, 4, 2};
    // Compares by character code, where Z comes before a.
    QTest::newRow("capitals first") << int(ctString) << true << QStringList{"alfa", "Zeta"}
                                    << QList<int>{2, 1};
    QTest::newRow("prefix first") << int(ctString) << true << QStringList{"Abc", "Ab"}
                                  << QList<int>{2, 1};
    // As text "10" comes before "9"; as numbers the order would be the reverse.
    QTest::newRow("string of digits") << int(ctString) << true << QStringList{"10", "9"}
                                      << QList<int>{1, 2};

    // Commas are dropped, not read as decimal points, so the values are 10, 9, 1000, 1000 and 125,
    // and "12,5" lands between 10 and 1000.
    QTest::newRow("numbers with commas")
        << int(ctNumber) << true << QStringList{"10", "9", "1,000", "1000", "12,5"}
        << QList<int>{2, 1, 5, 3, 4};
    QTest::newRow("numbers with commas, descending")
        << int(ctNumber) << false << QStringList{"10", "9", "1,000", "1000", "12,5"}
        << QList<int>{4, 3, 5, 1, 2};
    // All three are worth 1, yet the order differs from the 3, 1, 2 of the identical strings
    // above.
    QTest::newRow("equal values, different texts")
        << int(ctNumber) << true << QStringList{"1.0", "1", "1.0"} << QList<int>{3, 2, 1};
    QTest::newRow("empty and letters are 0, ascending")
        << int(ctNumber) << true << QStringList{"5", "", "abc"} << QList<int>{2, 3, 1};
    QTest::newRow("empty and letters are 0, descending")
        << int(ctNumber) << false << QStringList{"5", "", "abc"} << QList<int>{1, 2, 3};
    // The values are 2, 10, -1 and 0.5.
    QTest::newRow("sign, exponent, padding")
        << int(ctNumber) << true << QStringList{"     2", "1e1", "-1", "  0.5"}
        << QList<int>{3, 4, 1, 2};
    QTest::newRow("unit after the number") << int(ctNumber) << true << QStringList{"12 kg", "9"}
                                           << QList<int>{2, 1};

    // "no date" counts as 30 December 1899, so it comes first ascending and last descending.
    const QStringList dates{"07/03/2024", "no date", "01/01/2024"};
    QTest::newRow("dates ascending") << int(ctDate) << true << dates << QList<int>{2, 3, 1};
    QTest::newRow("dates descending") << int(ctDate) << false << dates << QList<int>{1, 3, 2};
    // 1 February against 2 January; read month first, the order would be the other way round.
    QTest::newRow("day before month") << int(ctDate) << true
                                      << QStringList{"01/02/2024", "02/01/2024"} << QList<int>{2, 1};
    // The empty cell counts as 30 December 1899, which is later than 1800, so an unreadable date
    // is not always the smallest.
    QTest::newRow("dates before day zero")
        << int(ctDate) << true << QStringList{"", "01/01/1800"} << QList<int>{2, 1};
    QTest::newRow("same date, different texts")
        << int(ctDate) << true << QStringList{"7/3/2024", "07/03/2024", "7/3/2024"}
        << QList<int>{3, 2, 1};
}

void ListSortTest::sort()
{
    QFETCH(int, type);
    QFETCH(bool, ascending);
    QFETCH(QStringList, cells);
    QFETCH(QList<int>, expected);

    VectorRows rows(cells);
    // Sorts in place through swapRows and needs no ListSort object.
    ListSort::Sort(rows, 0, TColumnType(type), ascending);
    QCOMPARE(rows.order(), expected);
}

void ListSortTest::sortOrdersEveryRow_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("ascending");

    for (bool ascending : {true, false}) {
        const char *direction = ascending ? "ascending" : "descending";
        QTest::addRow("text, %s", direction) << int(ctString) << ascending;
        QTest::addRow("number, %s", direction) << int(ctNumber) << ascending;
        QTest::addRow("date, %s", direction) << int(ctDate) << ascending;
    }
}

void ListSortTest::sortOrdersEveryRow()
{
    QFETCH(int, type);
    QFETCH(bool, ascending);

    // The fixed seed gives the same cells on each run, so a failure can be repeated.
    QRandomGenerator random(20240307);
    QStringList cells;
    for (int i = 0; i < 150; ++i) {
        // With 150 rows and only 40 values, repeated cells are certain.
        const int value = random.bounded(40);
        switch (TColumnType(type)) {
        case ctString:
            // 27 gives "B0": 27 % 26 is 1 and 27 % 3 is 0.
            cells << QString(QChar(u'A' + value % 26)) + QString::number(value % 3);
            break;
        case ctNumber:
            // 27 gives "2,7", which reads as 27 once the comma is dropped.
            cells << QStringLiteral("%1,%2").arg(value / 10).arg(value % 10);
            break;
        case ctDate:
            // 27 gives 459 days after 1 January 2024, which is "04/04/2025". The steps cross
            // months and a year, so sorting these cells as text would give a wrong order.
            cells << QDate(2024, 1, 1).addDays(value * 17).toString(QStringLiteral("dd/MM/yyyy"));
            break;
        }
    }

    VectorRows rows(cells);
    ListSort::Sort(rows, 0, TColumnType(type), ascending);

    // Sorting copies of both lists and comparing them shows that no cell was lost or doubled by
    // the swaps.
    QStringList sortedTexts = rows.texts();
    QStringList before = cells;
    std::sort(sortedTexts.begin(), sortedTexts.end());
    std::sort(before.begin(), before.end());
    QCOMPARE(sortedTexts, before);

    const QStringList texts = rows.texts();
    // If each pair of neighbours is in order, the whole list is. Ties are allowed, since their
    // order is left to sort().
    for (int i = 1; i < texts.size(); ++i) {
        const QString &a = texts.at(i - 1);
        const QString &b = texts.at(i);
        bool inOrder = true;
        switch (TColumnType(type)) {
        case ctString:
            inOrder = ascending ? a <= b : a >= b;
            break;
        case ctNumber:
            // Relies on NumberValue itself, which numberValue() checks against fixed results.
            inOrder = ascending ? ListSort::NumberValue(a) <= ListSort::NumberValue(b)
                                : ListSort::NumberValue(a) >= ListSort::NumberValue(b);
            break;
        case ctDate:
            inOrder = ascending ? ListSort::DateValue(a) <= ListSort::DateValue(b)
                                : ListSort::DateValue(a) >= ListSort::DateValue(b);
            break;
        }
        QVERIFY2(inOrder, qPrintable(QStringLiteral("row %1: %2, %3").arg(i).arg(a, b)));
    }
}

void ListSortTest::numberValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("comma dropped") << "12,5" << 125.0;
    QTest::newRow("thousands") << "1,234.5" << 1234.5;
    QTest::newRow("blanks and sign") << "   -3" << -3.0;
    QTest::newRow("fraction only") << ".5" << 0.5;
    QTest::newRow("exponent") << "1E-1" << 0.1;
    QTest::newRow("sign only") << "-" << 0.0;
    QTest::newRow("point only") << "." << 0.0;
    QTest::newRow("blank") << "   " << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    // A number has to start the text after any blanks; otherwise the result is 0.
    QTest::newRow("letter first") << "x1" << 0.0;
    QTest::newRow("blank after sign") << "- 1" << 0.0;
}

void ListSortTest::numberValue()
{
    QFETCH(QString, text);
    QFETCH(double, expected);

    // QCOMPARE allows a tiny rounding difference for doubles, but an expected 0 has to be met
    // exactly.
    QCOMPARE(ListSort::NumberValue(text), expected);
}

void ListSortTest::dateValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");

    // The date expected for each text that is not a complete valid date.
    const QDate zero(1899, 12, 30);
    QTest::newRow("date") << "07/03/2024" << QDate(2024, 3, 7);
    QTest::newRow("single digits and blanks") << " 7/3/2024 " << QDate(2024, 3, 7);
    QTest::newRow("no such day") << "30/02/2024" << zero;
    QTest::newRow("other separator") << "07-03-2024" << zero;
    QTest::newRow("two parts") << "07/03" << zero;
    // Text after the date spoils the whole cell, unlike "12 kg" in a number column, which still
    // counts as 12.
    QTest::newRow("time after the date") << "07/03/2024 10:00" << zero;
    QTest::newRow("empty") << "" << zero;
}

void ListSortTest::dateValue()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);

    QCOMPARE(ListSort::DateValue(text), expected);
}

void ListSortTest::twoDigitYears()
{
    // Holds the clock at 1 June 2025 for the comparisons below, so the expected centuries do not
    // depend on the day the test runs. A year of four digits is taken literally: 0030 is the year
    // 30.
    norva::test::ScopedFixedClock clock(QDateTime(QDate(2025, 6, 1), QTime(12, 0)));
    QCOMPARE(ListSort::DateValue(QStringLiteral("01/01/80")), QDate(1980, 1, 1));
    QCOMPARE(ListSort::DateValue(QStringLiteral("01/01/30")), QDate(2030, 1, 1));
    QCOMPARE(ListSort::DateValue(QStringLiteral("01/01/0030")), QDate(30, 1, 1));
}

void ListSortTest::clicks_data()
{
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<QList<bool>>("ascending");

    // Column 0 already counts as the last sorted one in a new object, so the first click on it
    // reverses the direction to descending, while a different column starts ascending.
    QTest::newRow("first column of a fresh form") << QList<int>{0} << QList<bool>{false};
    QTest::newRow("first column twice") << QList<int>{0, 0} << QList<bool>{false, true};
    QTest::newRow("another column") << QList<int>{2} << QList<bool>{true};
    // Column 0 is no longer the last one after the click on column 1, so it starts ascending
    // again.
    QTest::newRow("second, then first") << QList<int>{1, 0} << QList<bool>{true, true};
    QTest::newRow("same column again and again") << QList<int>{1, 1, 1}
                                                 << QList<bool>{true, false, true};
}

void ListSortTest::clicks()
{
    QFETCH(QList<int>, columns);
    QFETCH(QList<bool>, ascending);

    ListSort sort;
    sort.setColumnSorted(true);
    for (int i = 0; i < columns.size(); ++i) {
        // nextDirection also records the click, so it has to run before the two getters are
        // checked, and once for each click.
        QCOMPARE(sort.nextDirection(columns.at(i)), ascending.at(i));
        QCOMPARE(sort.LastSortAsc(), ascending.at(i));
        QCOMPARE(sort.LastSortIndex(), columns.at(i));
    }
}

void ListSortTest::freshState()
{
    ListSort sort;
    QCOMPARE(sort.ColumnSorted(), false);
    QCOMPARE(sort.LastSortAsc(), false);
    QCOMPARE(sort.LastSortIndex(), 0);

    // Writing either value makes the next click on the last column descending.
    sort.setColumnSorted(false);
    // Writing false still turns LastSortAsc from false to true, and the click on column 0 then
    // reverses it.
    QCOMPARE(sort.LastSortAsc(), true);
    QCOMPARE(sort.nextDirection(0), false);
}

NORVA_TEST_MAIN(ListSortTest)

#include "list_sort_test.moc"
