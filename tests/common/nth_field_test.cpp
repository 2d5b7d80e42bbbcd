/*
 * Checks NthField, which returns one field of a separated line of text, through a table with one
 * case per row. Fields are counted from 1, and a number outside the range gives an empty string.
 * Quotes protect the separator and are dropped from the result, but a pipe splits as well,
 * whatever the separator is.
 */
#include <common/nth_field.h>

#include <QTest>

using norva::common::NthField;

class NthFieldTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fields_data();
    void fields();
};

void NthFieldTest::fields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("trim");
    QTest::addColumn<QString>("expected");

    const QChar eq('=');
    const QChar tab('\t');
    QTest::newRow("first") << "A=B=C" << 1 << eq << false << "A";
    QTest::newRow("middle") << "A=B=C" << 2 << eq << false << "B";
    QTest::newRow("last") << "A=B=C" << 3 << eq << false << "C";
    QTest::newRow("past the end") << "A=B=C" << 4 << eq << false << "";
    QTest::newRow("field zero") << "A=B=C" << 0 << eq << false << "";
    QTest::newRow("no separator") << "ABC" << 1 << eq << false << "ABC";
    QTest::newRow("empty fields kept") << "A==C" << 3 << eq << false << "C";
    QTest::newRow("empty middle field") << "A==C" << 2 << eq << false << "";
    QTest::newRow("trailing separator") << "A=" << 2 << eq << false << "";
    // The fields are KEY, a=b and c: the separator inside the quotes does not split.
    QTest::newRow("quoted separator stays") << "KEY=\"a=b\"=c" << 2 << eq << false << "a=b";
    QTest::newRow("after quoted field") << "KEY=\"a=b\"=c" << 3 << eq << false << "c";
    QTest::newRow("quotes dropped") << "\"KEY\"=V" << 1 << eq << false << "KEY";
    QTest::newRow("unclosed quote runs to the end") << "A=\"B=C" << 2 << eq << false << "B=C";
    QTest::newRow("pipe splits whatever the separator") << "A|B=C" << 2 << eq << false << "B";
    // The pipe counts as a split of its own, so the fields are A, B and C, and C moves from second
    // to third.
    QTest::newRow("pipe shifts later fields") << "A|B=C" << 3 << eq << false << "C";
    // Quotes protect the separator but not the pipe, so the first field ends after A.
    QTest::newRow("pipe splits inside quotes") << "\"A|B\"=C" << 1 << eq << false << "A";
    QTest::newRow("pipe as separator") << "A|B|C" << 3 << QChar('|') << false << "C";
    QTest::newRow("tab separated") << "001\tSHOES\t12" << 2 << tab << false << "SHOES";
    QTest::newRow("untrimmed") << " KEY = value " << 2 << eq << false << " value ";
    QTest::newRow("trimmed") << " KEY = value " << 2 << eq << true << "value";
    // The control characters at both ends go, while the no-break spaces next to them stay.
    QTest::newRow("trim takes controls, not a no-break space")
        << QStringLiteral("K=\u0001\u00A0v\u00A0\u0002") << 2 << eq << true << QStringLiteral("\u00A0v\u00A0");
    // The blanks inside the quotes are trimmed too, because the quotes are removed first.
    QTest::newRow("trim after quotes dropped")
        << "K=\" a b \"" << 2 << eq << true << "a b";
    QTest::newRow("empty text field 1") << "" << 1 << eq << false << "";
    QTest::newRow("empty text field 2") << "" << 2 << eq << true << "";
}

void NthFieldTest::fields()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QChar, separator);
    QFETCH(bool, trim);
    QFETCH(QString, expected);

    QCOMPARE(NthField(text, n, separator, trim), expected);
}

QTEST_GUILESS_MAIN(NthFieldTest)
#include "nth_field_test.moc"
