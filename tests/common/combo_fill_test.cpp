/*
 * Checks how a ComboItems list is sorted and how fillComboBox brings it into a QComboBox. A list
 * on which clear() was called replaces what the box holds; one that only received add() calls is
 * appended to it. After a replacing fill the box stands at the list's own selection, which is -1
 * unless selectSingle() found exactly one item.
 */
#include <common/combo_items.h>
#include <common/widgets/combo_fill.h>

#include <QComboBox>
#include <QSignalSpy>

#include "support/test_main.h"

using namespace norva::common;

class ComboFillTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sortIgnoresCaseAndKeepsOrder();
    void fill_data();
    void fill();
    void untouchedListLeavesTheBox();
    void editableBoxLosesItsText();
    void appendKeepsEarlierItems();
};

void ComboFillTest::sortIgnoresCaseAndKeepsOrder()
{
    ComboItems items;
    items.add(QStringLiteral("beta"), 1);
    items.add(QStringLiteral("Alfa"), 2);
    items.add(QStringLiteral("BETA"), 3);
    items.add(QStringLiteral("alfa"), 4);
    items.sort();
    // The sort is stable: "Alfa" (2) and "alfa" (4) are equal without case, so they stay in the
    // order added, and the data moves along with its text.
    QCOMPARE(items.texts(), (QStringList{"Alfa", "alfa", "beta", "BETA"}));
    QCOMPARE(items.dataList(), (QVariantList{2, 4, 1, 3}));
}

void ComboFillTest::fill_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("selectSingle");
    QTest::addColumn<int>("expectedIndex");
    QTest::newRow("several, none selected") << QStringList{"A", "B"} << true << -1;
    QTest::newRow("one, selected") << QStringList{"A"} << true << 0;
    QTest::newRow("one, not selected") << QStringList{"A"} << false << -1;
    QTest::newRow("empty") << QStringList{} << true << -1;
}

void ComboFillTest::fill()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, selectSingle);
    QFETCH(int, expectedIndex);
    QComboBox combo;
    combo.addItem(QStringLiteral("old"), 99);
    combo.setCurrentIndex(0);
    ComboItems items;
    // Without clear() the fill would append, and "old" would stay at index 0.
    items.clear();
    for (int i = 0; i < texts.size(); ++i)
        items.add(texts[i], i + 1);
    if (selectSingle)
        items.selectSingle();
    // Attached after the setup, so it counts signals of the fill alone; in three of the four rows
    // the index drops from 0 to -1, yet none may come out.
    QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);
    fillComboBox(&combo, items);
    QCOMPARE(combo.count(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(combo.itemText(i), texts[i]);
        QCOMPARE(combo.itemData(i), QVariant(i + 1));
    }
    // Qt would select the first item by itself; the list's selection holds.
    QCOMPARE(combo.currentIndex(), expectedIndex);
    QCOMPARE(changed.count(), 0);
}

void ComboFillTest::untouchedListLeavesTheBox()
{
    QComboBox combo;
    combo.addItem(QStringLiteral("keep"));
    combo.setCurrentIndex(0);
    // Neither clear() nor add() was called on this list, so the fill has nothing to do.
    fillComboBox(&combo, ComboItems());
    QCOMPARE(combo.count(), 1);
    QCOMPARE(combo.currentIndex(), 0);
}

void ComboFillTest::editableBoxLosesItsText()
{
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("typed"));
    ComboItems items;
    items.clear();
    items.add(QStringLiteral("A"));
    items.add(QStringLiteral("B"));
    fillComboBox(&combo, items);
    // An index of -1 is not enough here: an editable box holds its typed text apart from the
    // items, so that must go as well.
    QCOMPARE(combo.currentIndex(), -1);
    QCOMPARE(combo.currentText(), QString());
}

void ComboFillTest::appendKeepsEarlierItems()
{
    QComboBox combo;
    combo.addItem(QStringLiteral("first"));
    combo.setCurrentIndex(0);
    ComboItems items;
    items.add(QStringLiteral("second"), 2);
    fillComboBox(&combo, items);
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.itemText(1), QStringLiteral("second"));
    QCOMPARE(combo.currentIndex(), 0);
}

NORVA_WIDGET_TEST_MAIN(ComboFillTest)
#include "combo_fill_test.moc"
