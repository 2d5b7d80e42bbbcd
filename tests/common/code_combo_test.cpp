/*
 * Checks a combo box that keeps two lists: the rows it shows, sorted and narrowed by the typed
 * text, and the full data behind them, in the order added. The tests fill a box of their own, send
 * it text and keys, then compare the rows, the edit's text and selection, and the code of the
 * chosen item. The last ones cover replacing the data from another box or from a ComboItems list.
 */
#include <common/combo_items.h>
#include <common/widgets/code_combo.h>
#include <common/widgets/combo_fill.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>

#include "support/test_main.h"

using namespace norva::common;

namespace {

QStringList visible(const QComboBox &combo)
{
    QStringList list;
    for (int i = 0; i < combo.count(); ++i)
        list.append(combo.itemText(i));
    return list;
}

// Paraguay, Argentina and Brasil added in that order, with codes 600, 32, 76.
void fill(TComboBoxKor &combo)
{
    // The order is deliberately not alphabetical, so a test can tell the sorted rows from the data
    // behind them.
    combo.AddItem(QStringLiteral("Paraguay"), 600);
    combo.AddItem(QStringLiteral("Argentina"), 32);
    combo.AddItem(QStringLiteral("Brasil"), 76);
}

} // namespace

class CodeComboTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void visibleItemsAreSorted();
    void typingFilters_data();
    void typingFilters();
    void typingKeyByKey();
    void emptyTextShowsEverything();
    void accentsAreNotFolded();
    void keysThatDoNotFilter_data();
    void keysThatDoNotFilter();
    void codeOfSelection();
    void addDataReplaces();
    void listModeDoesNotFilter();
    void addStrings();
};

void CodeComboTest::visibleItemsAreSorted()
{
    TComboBoxKor combo;
    fill(combo);
    QCOMPARE(visible(combo), (QStringList{"Argentina", "Brasil", "Paraguay"}));
    // The code moves with its name: row 0 is Argentina with 32, while item 0 of Datos() is still
    // Paraguay. Adding items selects none of them.
    QCOMPARE(combo.itemData(0).toInt(), 32);
    QCOMPARE(combo.currentIndex(), -1);
    QCOMPARE(combo.Datos().count(), 3);
    QCOMPARE(combo.Datos().get_item(0).nombre, QStringLiteral("Paraguay"));
}

// A match may lie anywhere in the name and ignores case: "ar" finds Argentina and Paraguay. A
// single match is completed and selected, so "Bra" becomes "Brasil" with "sil" marked and code 76.
// For "bra" the expected mark is "asil", one letter longer than the untyped rest. No match leaves
// the text alone and the code at -1.
void CodeComboTest::typingFilters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selectedText");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("changes");
    QTest::newRow("several") << "ar" << QStringList{"Argentina", "Paraguay"} << "ar" << "" << -1 << 0;
    QTest::newRow("one, same case") << "Bra" << QStringList{"Brasil"} << "Brasil" << "sil" << 76 << 1;
    QTest::newRow("one, other case") << "bra" << QStringList{"Brasil"} << "Brasil" << "asil" << 76 << 1;
    QTest::newRow("none") << "xyz" << QStringList{} << "xyz" << "" << -1 << 0;
}

void CodeComboTest::typingFilters()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QString, text);
    QFETCH(QString, selectedText);
    QFETCH(int, code);
    QFETCH(int, changes);
    TComboBoxKor combo;
    fill(combo);
    combo.show();
    QSignalSpy changed(&combo, &TComboBoxKor::changed);
    // The edit holds the typed text when a key comes up.
    combo.lineEdit()->setText(typed);
    // A release alone types nothing, so the A only sets off the filter and the text stays as put
    // in above.
    QTest::keyRelease(&combo, Qt::Key_A);
    QCOMPARE(visible(combo), shown);
    QCOMPARE(combo.currentText(), text);
    QCOMPARE(combo.lineEdit()->selectedText(), selectedText);
    if (selectedText.isEmpty())
        QCOMPARE(combo.lineEdit()->cursorPosition(), int(text.size()));
    QCOMPARE(combo.GetCodigo(), code);
    // A nonzero count is a minimum, since one completion may signal more than once; zero is exact.
    QVERIFY(changed.count() >= changes);
    if (changes == 0)
        QCOMPARE(changed.count(), 0);
}

// Clicks press and release, so here each letter really goes into the edit before it filters,
// unlike in typingFilters. The end state must equal that of its "Bra" row.
void CodeComboTest::typingKeyByKey()
{
    TComboBoxKor combo;
    fill(combo);
    combo.show();
    // B completes Brasil with "rasil" selected; each next letter replaces the selection.
    QTest::keyClicks(&combo, QStringLiteral("Bra"));
    QCOMPARE(visible(combo), QStringList{"Brasil"});
    QCOMPARE(combo.currentText(), QStringLiteral("Brasil"));
    QCOMPARE(combo.lineEdit()->selectedText(), QStringLiteral("sil"));
    QCOMPARE(combo.GetCodigo(), 76);
}

void CodeComboTest::emptyTextShowsEverything()
{
    TComboBoxKor combo;
    fill(combo);
    combo.show();
    QTest::keyClicks(&combo, QStringLiteral("ar"));
    QCOMPARE(combo.count(), 2);
    // "ar" has two matches, so nothing was completed and no selection swallows a Backspace: each
    // one removes a letter, "ar" to "a" to empty.
    QTest::keyClick(&combo, Qt::Key_Backspace);
    QTest::keyClick(&combo, Qt::Key_Backspace);
    QCOMPARE(combo.currentText(), QString());
    QCOMPARE(visible(combo), (QStringList{"Argentina", "Brasil", "Paraguay"}));
}

// Case is ignored for plain letters, as "pe" finds "PERÚ", but an accented letter must match
// exactly: "rú" does not find "RÚ".
void CodeComboTest::accentsAreNotFolded()
{
    TComboBoxKor combo;
    combo.AddItem(QStringLiteral("PERÚ"), 604);
    combo.AddItem(QStringLiteral("BRASIL"), 76);
    combo.show();
    combo.lineEdit()->setText(QStringLiteral("rú"));
    QTest::keyRelease(&combo, Qt::Key_A);
    QCOMPARE(visible(combo), QStringList{});
    // The list is empty at this point, so finding "PERÚ" again shows that the filter searches the
    // full data and not the rows left by the last one.
    combo.lineEdit()->setText(QStringLiteral("pe"));
    QTest::keyRelease(&combo, Qt::Key_A);
    QCOMPARE(visible(combo), QStringList{"PERÚ"});
}

void CodeComboTest::keysThatDoNotFilter_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("home") << int(Qt::Key_Home);
    QTest::newRow("shift") << int(Qt::Key_Shift);
    QTest::newRow("down") << int(Qt::Key_Down);
}

void CodeComboTest::keysThatDoNotFilter()
{
    QFETCH(int, key);
    TComboBoxKor combo;
    fill(combo);
    combo.show();
    // Text put in without a key: the next filtering key would narrow to Brasil.
    combo.lineEdit()->setText(QStringLiteral("Bra"));
    QTest::keyRelease(&combo, Qt::Key(key));
    QCOMPARE(combo.count(), 3);
    // The same text does narrow with a letter key, so the three rows above were kept because of
    // the key, not the text.
    QTest::keyRelease(&combo, Qt::Key_A);
    QCOMPARE(visible(combo), QStringList{"Brasil"});
}

void CodeComboTest::codeOfSelection()
{
    TComboBoxKor combo;
    // GetCodigo() answers -1 when nothing is selected, even if the box has items, and 0 for a
    // selected item that was added without a code. Callers can tell the two apart.
    QCOMPARE(combo.GetCodigo(), -1);
    combo.AddItem(QStringLiteral("sin codigo"));
    combo.AddItem(QStringLiteral("con codigo"), 5);
    QCOMPARE(combo.GetCodigo(), -1);
    combo.setCurrentIndex(1); // "sin codigo" sorts after "con codigo"
    QCOMPARE(combo.GetCodigo(), 0);
    combo.setCurrentIndex(0);
    QCOMPARE(combo.GetCodigo(), 5);
    // Clear() must drop the data too, or later typing could bring the old items back.
    combo.Clear();
    QCOMPARE(combo.count(), 0);
    QCOMPARE(combo.Datos().count(), 0);
    QCOMPARE(combo.currentText(), QString());
}

void CodeComboTest::addDataReplaces()
{
    TComboBoxKor source;
    fill(source);
    TComboBoxKor combo;
    combo.AddItem(QStringLiteral("Chile"), 152);
    combo.AddData(source);
    QCOMPARE(visible(combo), (QStringList{"Argentina", "Brasil", "Paraguay"}));
    QCOMPARE(combo.Datos().count(), 3);
    // The copy keeps the source's adding order: item 2 is Brasil, though the third row shown is
    // Paraguay. Chile is gone.
    QCOMPARE(combo.Datos().get_item(2).codigo, 76);
    // The count must stay at 3: emptying the box before reading its source would give 0, and
    // appending would give 6.
    combo.AddData(combo); // from itself: the same data again
    QCOMPARE(combo.Datos().count(), 3);
}

void CodeComboTest::listModeDoesNotFilter()
{
    TComboBoxKor combo;
    fill(combo);
    combo.SetSmart(false);
    QVERIFY(!combo.isEditable());
    combo.show();
    QTest::keyClicks(&combo, QStringLiteral("ar"));
    // The same letters leave two rows in an editable box; here all three must stay.
    QCOMPARE(combo.count(), 3);
    combo.SetSmart(true);
    QVERIFY(combo.isEditable());
}

void CodeComboTest::addStrings()
{
    ComboItems items;
    items.add(QStringLiteral("Uno"), 1);
    items.add(QStringLiteral("Dos"));
    TComboBoxKor combo;
    combo.AddStrings(items);
    QCOMPARE(visible(combo), (QStringList{"Dos", "Uno"}));
    // Datos() keeps the order of the list, Uno before Dos, and an item without a code gets 0.
    QCOMPARE(combo.Datos().get_item(0).codigo, 1);
    QCOMPARE(combo.Datos().get_item(1).codigo, 0);

    // A filler's emptying list replaces what the box held.
    ComboItems names;
    names.clear();
    names.add(QStringLiteral("Tres"));
    fillCodeCombo(&combo, names);
    QCOMPARE(visible(combo), QStringList{"Tres"});
    QCOMPARE(combo.Datos().count(), 1);
    // This list is empty and was never cleared, so it leaves Tres in place, whereas the cleared
    // list above took out Uno and Dos.
    fillCodeCombo(&combo, ComboItems());
    QCOMPARE(combo.Datos().count(), 1);
}

NORVA_WIDGET_TEST_MAIN(CodeComboTest)
#include "code_combo_test.moc"
