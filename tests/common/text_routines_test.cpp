/*
 * Checks the text, date and file-name routines against tables of inputs, each with the exact
 * result expected. Qt Test runs a slot ending in _data first, then calls the test of the same name
 * once for each row, and QFETCH reads the row's columns by name and type. Tests run in the order
 * of declaration. That order matters because the routines share one short date format for the
 * whole process: YyyymmddToDate changes it, so the test that needs the initial value has to come
 * before the others.
 */
#include <common/text_routines.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace norva::common;

// A data slot is tied to its test by name alone. If one of the two is renamed without the other,
// the test runs without rows and its QFETCH finds no column to read.
class TextRoutinesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // First, while the process format is still the initial one.
    void shortDateFormatSetByReadingOnly();

    void trimControls_data();
    void trimControls();
    void padZeros_data();
    void padZeros();
    void blanksToZeros_data();
    void blanksToZeros();
    void isUpperAlphanumeric_data();
    void isUpperAlphanumeric();
    void replaceText_data();
    void replaceText();
    void xmlEscape_data();
    void xmlEscape();
    void cleanText_data();
    void cleanText();
    void cleanTextLeavesNoLatin1Upper();
    void htmlAccentEntities_data();
    void htmlAccentEntities();
    void htmlNumericEntities_data();
    void htmlNumericEntities();
    void yyyymmddToDate_data();
    void yyyymmddToDate();
    void formatYyyymmdd_data();
    void formatYyyymmdd();
    void renameWithExtension_data();
    void renameWithExtension();
    void renameWithExtensionMissingFile();
};

// Shows that the two date routines differ in their side effect: formatting leaves the process-wide
// format alone, while reading sets it. Once another test has called YyyymmddToDate, the first
// comparison could no longer tell the two apart.
void TextRoutinesTest::shortDateFormatSetByReadingOnly()
{
    // The initial value is remembered rather than spelled out, so the check holds whatever format
    // the process starts with.
    const QString initial = ShortDateFormat();
    QCOMPARE(FormatYyyymmdd(QStringLiteral("20230611"), QStringLiteral("yyyy")),
             QStringLiteral("2023"));
    QCOMPARE(ShortDateFormat(), initial);

    // Text that is no date still sets the format, so the side effect doesn't depend on a
    // successful read.
    YyyymmddToDate(QStringLiteral("not a date"));
    QCOMPARE(ShortDateFormat(), QStringLiteral("dd/MM/yyyy"));
}

void TextRoutinesTest::padZeros_data()
{
    // Values streamed into a row must follow the order and types of these columns. Plain string
    // literals are the exception, as Qt Test converts them to QString from UTF-8.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("left");
    QTest::addColumn<QString>("expected");

    // The length is a minimum width: "12" at 5 gains three zeros, on the left or on the right.
    // Longer text is returned whole, never cut, as the "longer stays" row shows.
    QTest::newRow("left") << "12" << 5 << true << "00012";
    QTest::newRow("right") << "12" << 5 << false << "12000";
    QTest::newRow("exact length") << "12345" << 5 << true << "12345";
    QTest::newRow("longer stays") << "123456" << 5 << true << "123456";
    QTest::newRow("empty") << "" << 3 << false << "000";
    QTest::newRow("zero length") << "7" << 0 << true << "7";
}

void TextRoutinesTest::padZeros()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(bool, left);
    QFETCH(QString, expected);
    QCOMPARE(PadZeros(text, length, left), expected);
}

void TextRoutinesTest::blanksToZeros_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Each blank becomes exactly one zero, at the ends as well as inside, so the five characters
    // stay five and fixed-width columns keep their positions.
    QTest::newRow("blanks everywhere") << " 1 2 " << "01020";
    QTest::newRow("tab is no blank") << "1\t2" << "1\t2";
    QTest::newRow("empty") << "" << "";
}

void TextRoutinesTest::blanksToZeros()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(BlanksToZeros(text), expected);
}

void TextRoutinesTest::isUpperAlphanumeric_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("letters and digits") << "ABC123" << true;
    QTest::newRow("dash") << "ABC-1" << false;
    // No character breaks the rule in an empty text, so the answer is true. A caller that needs
    // some content has to test for that separately.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("lower case") << "ABc" << false;
    QTest::newRow("blank") << "AB C" << false;
    // This row and the full-width digit below pin the check to ASCII. The Unicode-aware
    // QChar::isUpper and QChar::isDigit would accept both characters.
    QTest::newRow("accented capital") << "Ñ" << false;
    QTest::newRow("full-width digit") << "\uFF11" << false;
}

void TextRoutinesTest::isUpperAlphanumeric()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(IsUpperAlphanumeric(text), expected);
}

// The rows fix the meaning of the flags: bit 1 replaces every match instead of the first, bit 2
// ignores case. So 0 is the first exact match and 3 is every match in any case.
void TextRoutinesTest::replaceText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("expected");

    QTest::newRow("all, adjacent") << "&&" << "&" << "&amp;" << 1 << "&amp;&amp;";
    QTest::newRow("first only") << "&&" << "&" << "&amp;" << 0 << "&amp;&";
    // Matching resumes after the end of the previous match. "aaaa" matches at 0 and 2 and gives
    // "bb"; in "aaa" the match at 0 uses two letters and the last "a" is copied, giving "ba".
    QTest::newRow("no overlap, even run") << "aaaa" << "aa" << "b" << 1 << "bb";
    QTest::newRow("no overlap, odd run") << "aaa" << "aa" << "b" << 1 << "ba";
    // The search goes on behind the inserted text. Looking at the replacement again would find "a"
    // in it each time and never end.
    QTest::newRow("replacement not rescanned") << "aa" << "a" << "aa" << 1 << "aaaa";
    QTest::newRow("case matters without flag 2")
        << "Hello hello" << "hello" << "x" << 1 << "Hello x";
    QTest::newRow("ignore case, all")
        << "Hello HELLO hello" << "hElLo" << "x" << 3 << "x x x";
    QTest::newRow("ignore case, first only")
        << "Hello HELLO hello" << "hElLo" << "x" << 2 << "x HELLO hello";
    // Case is folded for the comparison alone. The match is found at index 3, and "ab-" and "-ef"
    // come from the original text with their own case.
    QTest::newRow("ignore case keeps the other text as it was")
        << "ab-CD-ef" << "cd" << "__" << 3 << "ab-__-ef";
    // Upper-casing "ß" gives two letters; positions must still match the text.
    QTest::newRow("ignore case after a widening letter")
        << "ßa-b" << "A-B" << "x" << 3 << "ßx";
    QTest::newRow("removal") << "a-b-c" << "-" << "" << 1 << "abc";
    // An empty pattern would match at every position, so the text comes back as it was, even with
    // both flags set.
    QTest::newRow("empty pattern") << "abc" << "" << "x" << 3 << "abc";
    QTest::newRow("not found") << "abc" << "d" << "x" << 1 << "abc";
    QTest::newRow("pattern longer than text") << "ab" << "abc" << "x" << 1 << "ab";
    QTest::newRow("whole text") << "abc" << "abc" << "" << 0 << "";
    QTest::newRow("empty text") << "" << "a" << "x" << 1 << "";
}

void TextRoutinesTest::replaceText()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(int, flags);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceText(text, pattern, replacement, flags), expected);
}

void TextRoutinesTest::xmlEscape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ampersand") << "A & B" << "A &amp; B";
    QTest::newRow("markup characters")
        << "<x a=\"1\" b='2'>" << "&lt;x a=&quot;1&quot; b=&apos;2&apos;&gt;";
    // Escaping twice is not the same as escaping once: the "&" of an existing entity is escaped
    // too. Text should therefore pass through XmlEscape a single time.
    QTest::newRow("entity escaped again") << "&amp;" << "&amp;amp;";
    QTest::newRow("line breaks removed, not turned into blanks")
        << "line1\r\nline2" << "line1line2";
    QTest::newRow("trimmed after line breaks go") << "\n  x  \r\n" << "x";
    QTest::newRow("inner blanks kept") << " a  b " << "a  b";
    QTest::newRow("trim takes controls off the ends") << QStringLiteral("\u0001\ta\u001F") << "a";
    // QString::trimmed would remove both of these spaces, since it goes by the Unicode space
    // property. The trimming here must not be replaced by it.
    QTest::newRow("trim keeps a no-break space") << QStringLiteral("\u00A0a\u2003") << QStringLiteral("\u00A0a\u2003");
    QTest::newRow("accents untouched") << "Año" << "Año";
    QTest::newRow("empty") << "" << "";
}

void TextRoutinesTest::xmlEscape()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(XmlEscape(text), expected);
}

// The third value of a row is the greatest length of the result; zero or a negative number sets no
// limit.
void TextRoutinesTest::cleanText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("expected");

    // In UTF-8 "ñ" is the two octets C3 B1. Read one octet per character they become U+00C3 and
    // U+00B1, and CleanText turns that pair into one plain "n".
    QTest::newRow("mis-decoded ñ") << QString::fromUtf16(u"A\u00C3\u00B1o") << 0 << "Ano";
    QTest::newRow("mis-decoded ó") << QString::fromUtf16(u"Cami\u00C3\u00B3n") << 0 << "Camion";
    QTest::newRow("mis-decoded í") << QString::fromUtf16(u"Mar\u00C3\u00ADa") << 0 << "Maria";
    // "Ñ" is C3 91 in UTF-8, and Windows-1252 maps 91 to the quotation mark U+2018. That is why
    // the second half lies outside Latin-1 here.
    QTest::newRow("mis-decoded Ñ") << QString::fromUtf16(u"PI\u00C3\u2018A") << 0 << "PINA";
    QTest::newRow("lone Ã") << QString::fromUtf16(u"\u00C3X") << 0 << "AX";
    // This pair has no mapping of its own. The first half becomes "A" like a lone one, and the
    // second is dropped with the other Latin-1 signs.
    QTest::newRow("mis-decoded é loses its second half")
        << QString::fromUtf16(u"Caf\u00C3\u00A9") << 0 << "CafA";
    // Pairs are looked for before line breaks go. In the other order the halves would meet and
    // give "n" instead of "A".
    QTest::newRow("line break splits a pair")
        << QString::fromUtf16(u"\u00C3\n\u00B1") << 0 << "A";
    QTest::newRow("accented letters") << "ÁÉÍÓÚáéíóúÑñ" << 0 << "AEIOUaeiouNn";
    QTest::newRow("ampersand and markup") << "A&B <b>" << 0 << "A&amp;B b";
    QTest::newRow("question marks") << "¿Pregunta?" << 0 << "Pregunta";
    QTest::newRow("line breaks") << "a\r\nb\nc" << 0 << "abc";
    // Of the Latin-1 letters, those without a plain counterpart in the routine disappear: "ü" is
    // dropped and does not become "u".
    QTest::newRow("latin-1 letters and signs") << "Güiraldes Nº 5 °C" << 0 << "Giraldes N 5 C";
    QTest::newRow("soft hyphen and no-break space")
        << QString::fromUtf16(u"a\u00ADb\u00A0c") << 0 << "abc";
    // U+0081 is dropped although its neighbour U+0080 stays. The continuous dropped range starts
    // at U+008B, just after the kept U+008A, and ends with U+00FF, just before the kept U+0100.
    QTest::newRow("range edges")
        << QString::fromUtf16(u"\u0080\u0081\u008A\u008B\u00FF\u0100") << 0
        << QString::fromUtf16(u"\u0080\u008A\u0100");
    // Cleaning gives "abcd", and the first two characters are "ab". Cutting first would leave "á?"
    // and a result of just "a".
    QTest::newRow("cut after cleaning") << "á?bcd" << 2 << "ab";
    // The limit counts characters of the escaped text: "&x" becomes "&amp;x", and two characters
    // of that are "&a".
    QTest::newRow("cut may split an entity") << "&x" << 2 << "&a";
    QTest::newRow("max zero keeps all") << "abcdef" << 0 << "abcdef";
    QTest::newRow("negative max keeps all") << "abcdef" << -1 << "abcdef";
    QTest::newRow("max above length") << "abc" << 10 << "abc";
    QTest::newRow("empty") << "" << 5 << "";
}

void TextRoutinesTest::cleanText()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(QString, expected);
    QCOMPARE(CleanText(text, max), expected);
}

// Sweeps whole character blocks through CleanText at once, so a character missing from the table
// above still gets checked.
void TextRoutinesTest::cleanTextLeavesNoLatin1Upper()
{
    QString all;
    // Runs past U+00FF up to U+02FF, so the text also holds characters the routine keeps and the
    // loop below has something to look at.
    for (char16_t c = 1; c < 0x0300; ++c)
        all += QChar(c);
    all += QChar(0x2018);
    const QString cleaned = CleanText(all, 0);
    // The lower bound is 008B because U+0080 and U+008A are kept, as the "range edges" row shows.
    // A failure prints the character's code in hexadecimal.
    for (QChar c : cleaned)
        QVERIFY2(c.unicode() < 0x008B || c.unicode() > 0x00FF,
                 qPrintable(QString::number(c.unicode(), 16)));
    QVERIFY(!cleaned.contains(QLatin1Char('?')));
    QVERIFY(!cleaned.contains(QLatin1Char('<')));
    QVERIFY(!cleaned.contains(QLatin1Char('\n')));
}

void TextRoutinesTest::htmlAccentEntities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("all accented letters")
        << "áéíóúÁÉÍÓÚÑñ"
        << "&#225;&#233;&#237;&#243;&#250;&#193;&#201;&#205;&#211;&#218;&#209;&#241;";
    // "&" goes first, so the new references are not escaped again.
    QTest::newRow("ampersand before references") << "á&é" << "&#225;&amp;&#233;";
    QTest::newRow("existing reference escaped") << "&#225;" << "&amp;#225;";
    // Markup characters pass through, unlike in XmlEscape, so tags in the text stay tags.
    QTest::newRow("other letters untouched") << "ü<b>" << "ü<b>";
    QTest::newRow("empty") << "" << "";
}

void TextRoutinesTest::htmlAccentEntities()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(HtmlAccentEntities(text), expected);
}

// The rows cover "$", which gets a three-digit reference, and the characters from U+00A0 to
// U+00FF, each by its decimal code.
void TextRoutinesTest::htmlNumericEntities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("dollar") << "5$" << "5&#036;";
    QTest::newRow("range ends") << "¡ÿ" << "&#161;&#255;";
    QTest::newRow("no-break space") << QString::fromUtf16(u"a\u00A0b") << "a&#160;b";
    // U+00AD, decimal 173, is the gap inside the converted range.
    QTest::newRow("soft hyphen stays")
        << QString::fromUtf16(u"a\u00ADb") << QString::fromUtf16(u"a\u00ADb");
    // Unlike HtmlAccentEntities, this routine leaves "&" alone, so references already in the text
    // survive it.
    QTest::newRow("ampersand stays") << "a&b" << "a&b";
    QTest::newRow("letter") << "Año" << "A&#241;o";
    // U+009F lies just below the range and U+0100 just above it; the euro sign is far outside.
    QTest::newRow("outside the range")
        << QString::fromUtf16(u"\u009F\u0100\u20AC") << QString::fromUtf16(u"\u009F\u0100\u20AC");
    QTest::newRow("empty") << "" << "";
}

void TextRoutinesTest::htmlNumericEntities()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(HtmlNumericEntities(text), expected);
}

// A null QDate is the one answer for unusable text, whether it is too short, not numeric or no day
// of the calendar.
void TextRoutinesTest::yyyymmddToDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");

    QTest::newRow("plain") << "20230611" << QDate(2023, 6, 11);
    QTest::newRow("leap day") << "20240229" << QDate(2024, 2, 29);
    QTest::newRow("30 February") << "20240230" << QDate();
    QTest::newRow("29 February, no leap year") << "20230229" << QDate();
    QTest::newRow("month 13") << "20241301" << QDate();
    QTest::newRow("day 0") << "20240100" << QDate();
    QTest::newRow("zeros") << "00000000" << QDate();
    QTest::newRow("blanks") << "        " << QDate();
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("seven characters") << "2024010" << QDate();
    // Eight characters long, so a check of the length alone would let it through.
    QTest::newRow("dashes") << "2024-1-1" << QDate();
    QTest::newRow("letters") << "2024ab01" << QDate();
    QTest::newRow("characters after the eighth ignored") << "20240101xyz" << QDate(2024, 1, 1);
}

void TextRoutinesTest::yyyymmddToDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QCOMPARE(YyyymmddToDate(text), expected);
    // Repeated for every row, so the format is also checked after refused input.
    QCOMPARE(ShortDateFormat(), QStringLiteral("dd/MM/yyyy"));
}

void TextRoutinesTest::formatYyyymmdd_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    QTest::newRow("day first") << "20230611" << "dd/MM/yyyy" << "11/06/2023";
    QTest::newRow("iso") << "20230611" << "yyyy-MM-dd" << "2023-06-11";
    QTest::newRow("short pieces") << "20230611" << "d/M/yy" << "11/6/23";
    QTest::newRow("empty text") << "" << "dd/MM/yyyy" << "";
    QTest::newRow("no such day") << "20240230" << "dd/MM/yyyy" << "";
    // 30 December 1899 is a real day and reads as a valid date, but it counts as "no date" when
    // formatted and gives an empty text. The next row shows that the day after it is printed.
    QTest::newRow("day zero of the old dates") << "18991230" << "dd/MM/yyyy" << "";
    QTest::newRow("day after it") << "18991231" << "dd/MM/yyyy" << "31/12/1899";
    QTest::newRow("year 1") << "00010101" << "dd/MM/yyyy" << "";
}

void TextRoutinesTest::formatYyyymmdd()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(FormatYyyymmdd(text, format), expected);
}

void TextRoutinesTest::renameWithExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expected");

    QTest::newRow("replaced") << "msg.txt" << ".xml" << "msg.xml";
    QTest::newRow("last dot only") << "a.b.txt" << ".xml" << "a.b.xml";
    QTest::newRow("no extension") << "msg" << ".xml" << "msg.xml";
    // The dot must be looked for after the last slash. Cutting at the last dot of the whole path
    // would give "dir.xml" and lose the file's name.
    QTest::newRow("dot in folder name") << "dir.d/msg" << ".xml" << "dir.d/msg.xml";
    QTest::newRow("extension removed") << "msg.txt" << "" << "msg";
}

void TextRoutinesTest::renameWithExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QFETCH(QString, expected);

    // Each row gets its own folder, deleted with this object, so a file left by one row can't
    // satisfy the checks of the next.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("dir.d")));
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The content is read back under the new name, which tells a real rename from a newly made
    // empty file.
    file.write("content");
    file.close();

    QVERIFY(RenameWithExtension(dir.filePath(name), extension));
    QVERIFY(!QFile::exists(dir.filePath(name)));
    QFile renamed(dir.filePath(expected));
    QVERIFY(renamed.open(QIODevice::ReadOnly));
    QCOMPARE(renamed.readAll(), QByteArray("content"));
}

// A missing source must be reported by the return value and must not leave an empty file under the
// new name.
void TextRoutinesTest::renameWithExtensionMissingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!RenameWithExtension(dir.filePath(QStringLiteral("none.txt")), QStringLiteral(".xml")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none.xml"))));
}

void TextRoutinesTest::trimControls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("blanks") << "  a b  " << "a b";
    // QStringLiteral takes its length from the literal, so the final U+0000 is part of the text. A
    // plain literal would end there and the row would not test it.
    QTest::newRow("controls") << QStringLiteral("\t\r\n\u0001a\u0000") << "a";
    QTest::newRow("inner kept") << "a\tb" << "a\tb";
    QTest::newRow("no-break space stays") << QStringLiteral("\u00A0a") << QStringLiteral("\u00A0a");
    QTest::newRow("only controls") << "\r\n " << "";
}

void TextRoutinesTest::trimControls()
{
    QFETCH(QString, text);
    // QTEST fetches the expected value from the named column itself, so that column needs no
    // QFETCH.
    QTEST(TrimControls(text), "trimmed");
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc file is included
// below because a class with Q_OBJECT is declared in this source file rather than in a header.
QTEST_GUILESS_MAIN(TextRoutinesTest)
#include "text_routines_test.moc"
