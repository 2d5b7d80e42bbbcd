/*
 * Checks the helpers that read and set a combo box's selection by data or text, and the one that
 * completes typed text in a QLineEdit. The combo tests share fill(), then set a start index, so
 * that a kept selection can be told from a cleared or moved one. A failed search by text clears
 * the selection, while a failed search by data leaves it.
 */
#include <common/widgets/combo_routines.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace norva::common;

namespace {

// "Uno" 1, "Dos" 2, "dos" 3, "Tres" without data, "Cuatro" 2.
void fill(QComboBox &combo)
{
    combo.addItem(QStringLiteral("Uno"), 1);
    // Two texts that differ only in case and a 2 that comes back under "Cuatro" let the tests show
    // that the first match wins.
    combo.addItem(QStringLiteral("Dos"), 2);
    combo.addItem(QStringLiteral("dos"), 3);
    combo.addItem(QStringLiteral("Tres"));
    combo.addItem(QStringLiteral("Cuatro"), 2);
}

} // namespace

class ComboRoutinesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selectedObject_data();
    void selectedObject();
    void selectText_data();
    void selectText();
    void selectObject_data();
    void selectObject();
    void completeEditText_data();
    void completeEditText();
};

void ComboRoutinesTest::selectedObject_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("first") << 0 << QVariant(1);
    QTest::newRow("third") << 2 << QVariant(3);
    // An item without data gives the same invalid QVariant as no selection, so the result alone
    // does not tell them apart.
    QTest::newRow("item without data") << 3 << QVariant();
    QTest::newRow("nothing selected") << -1 << QVariant();
}

void ComboRoutinesTest::selectedObject()
{
    QFETCH(int, index);
    QFETCH(QVariant, expected);
    QComboBox combo;
    fill(combo);
    combo.setCurrentIndex(index);
    QCOMPARE(ComboSelectedObject(&combo), expected);
}

void ComboRoutinesTest::selectText_data()
{
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("exact") << 0 << "Tres" << 3;
    QTest::newRow("other case: first match") << 0 << "DOS" << 1;
    QTest::newRow("no match clears the selection") << 2 << "Cinco" << -1;
    // "Do" begins "Dos" and "dos", but a prefix is no match.
    QTest::newRow("whole text only") << 2 << "Do" << -1;
    QTest::newRow("empty text") << 2 << "" << -1;
}

void ComboRoutinesTest::selectText()
{
    QFETCH(int, startIndex);
    QFETCH(QString, text);
    QFETCH(int, expected);
    QComboBox combo;
    fill(combo);
    combo.setCurrentIndex(startIndex);
    ComboSelectText(text, &combo);
    QCOMPARE(combo.currentIndex(), expected);
}

void ComboRoutinesTest::selectObject_data()
{
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("match") << 0 << QVariant(3) << 2;
    // The start index 4 already holds a 2, yet the search begins at the top and moves the
    // selection to 1.
    QTest::newRow("first of two matches") << 4 << QVariant(2) << 1;
    QTest::newRow("no match keeps the selection") << 2 << QVariant(99) << 2;
    QTest::newRow("no match, nothing selected") << -1 << QVariant(99) << -1;
    // An invalid QVariant counts as a value to look for and equals the missing data of "Tres".
    QTest::newRow("no value finds the item without data") << 0 << QVariant() << 3;
}

void ComboRoutinesTest::selectObject()
{
    QFETCH(int, startIndex);
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    QComboBox combo;
    fill(combo);
    combo.setCurrentIndex(startIndex);
    ComboSelectObject(value, &combo);
    QCOMPARE(combo.currentIndex(), expected);
}

void ComboRoutinesTest::completeEditText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("completion");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<QString>("selected");
    // The completion replaces the text, typed letters included, so "Ur" becomes "UR"; the
    // selection starts at 2, the typed length, so that the next key overwrites "UGUAY".
    QTest::newRow("rest selected") << "Ur" << "URUGUAY" << "URUGUAY" << 2 << "UGUAY";
    // QLineEdit reports -1 as the start when nothing is selected.
    QTest::newRow("whole name typed") << "CHINA" << "CHINA" << "CHINA" << -1 << "";
    QTest::newRow("no completion") << "Xy" << "" << "Xy" << -1 << "";
}

void ComboRoutinesTest::completeEditText()
{
    QFETCH(QString, typed);
    QFETCH(QString, completion);
    QLineEdit edit;
    edit.setText(typed);
    CompleteEditText(&edit, completion);
    QTEST(edit.text(), "text");
    QTEST(edit.selectionStart(), "selectionStart");
    QTEST(edit.selectedText(), "selected");
}

QTEST_MAIN(ComboRoutinesTest)
#include "combo_routines_test.moc"
