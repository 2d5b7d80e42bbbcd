/*
 * Checks customs rules that turn text into other text or numbers: seal identifiers, container
 * check digits and the URLs of two web services. The seal rule depends on a date and falls back on
 * the replaceable clock; the URLs take their address from the CONEXION/SERVIDOR setting. Both are
 * shared state, so initTestCase() stores a known address before the first test and cleanup()
 * resets clock and address after each one.
 */
#include <common/clock.h>
#include <common/customs_rules.h>
#include <common/settings.h>

#include "support/fixed_clock.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

using namespace norva::common;

namespace {

const QString base = QStringLiteral("https://example.test");

} // namespace

class CustomsRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void normalizeSealId_data();
    void normalizeSealId();
    void normalizeSealIdEmptyDateIsToday_data();
    void normalizeSealIdEmptyDateIsToday();
    void keepCharacters_data();
    void keepCharacters();
    void iso6346LetterValue_data();
    void iso6346LetterValue();
    void containerCheckDigit_data();
    void containerCheckDigit();
    void conocServiceUrl_data();
    void conocServiceUrl();
    void conocValuesCannotAddParameters();
    void movStockServiceUrl_data();
    void movStockServiceUrl();
    void movStockYearNotANumber_data();
    void movStockYearNotANumber();
    void addressTrimmed();

private:
    QTemporaryDir m_config;
};

void CustomsRulesTest::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Set before the first write, so that settings kept under this variable go to the temporary
    // directory and not to the user's own configuration.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    WriteIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"), base);
}

void CustomsRulesTest::cleanup()
{
    // Runs after failed tests too, so a fixed clock or a changed address does not reach the next
    // test.
    setClock(nullptr);
    WriteIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"), base);
}

void CustomsRulesTest::normalizeSealId_data()
{
    QTest::addColumn<QString>("seal");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("expected");

    // From 20230612 on only digits are kept; before that ASCII letters are kept too, so the same
    // seal gives "AB12345" or "12345".
    QTest::newRow("day before the change keeps letters") << "AB-123/45" << "20230611" << "AB12345";
    QTest::newRow("day of the change keeps digits") << "AB-123/45" << "20230612" << "12345";
    QTest::newRow("later day keeps digits") << "AB-123/45" << "20240101" << "12345";
    QTest::newRow("nc after the change") << "nc" << "20240101" << "NC";
    QTest::newRow("nc with blanks around") << "  Nc " << "20240101" << "NC";
    // The special case for NC belongs to the new rule; under the old one the text just passes the
    // filter and keeps its case.
    QTest::newRow("nc before the change as written") << "nc" << "20230611" << "nc";
    // Blanks are ignored at the ends only, so this is an ordinary seal, and it has no digits to
    // keep.
    QTest::newRow("N C is no NC") << "N C" << "20240101" << "";
    QTest::newRow("20 digits: last 15") << "12345678901234567890" << "20240101"
                                       << "678901234567890";
    // The cut to 15 comes after the filter: 16 digits lose the first one. Cutting the 19
    // characters first would leave just "567890123456".
    QTest::newRow("16 digits after dropping separators")
        << "1234-5678-9012-3456" << "20240101" << "234567890123456";
    QTest::newRow("15 digits stay") << "123456789012345" << "20240101" << "123456789012345";
    QTest::newRow("20 letters and digits before the change: last 15")
        << "ABCDE12345ABCDE12345" << "20230101" << "12345ABCDE12345";
    QTest::newRow("accented letters dropped") << "ÑA-12" << "20230101" << "A12";
    QTest::newRow("empty seal") << "" << "20240101" << "";
}

void CustomsRulesTest::normalizeSealId()
{
    QFETCH(QString, seal);
    QFETCH(QString, date);
    QFETCH(QString, expected);
    QCOMPARE(NormalizeSealId(seal, date), expected);
}

void CustomsRulesTest::normalizeSealIdEmptyDateIsToday_data()
{
    QTest::addColumn<QDateTime>("today");
    QTest::addColumn<QString>("expected");

    // One minute apart, on either side of midnight, which pins the switch to the date.
    QTest::newRow("before the change") << QDateTime(QDate(2023, 6, 11), QTime(23, 59)) << "AB123";
    QTest::newRow("day of the change") << QDateTime(QDate(2023, 6, 12), QTime(0, 0)) << "123";
}

void CustomsRulesTest::normalizeSealIdEmptyDateIsToday()
{
    QFETCH(QDateTime, today);
    QFETCH(QString, expected);
    setClock(std::make_shared<norva::test::FixedClock>(today));
    QCOMPARE(NormalizeSealId(QStringLiteral("AB-123"), QString()), expected);
}

void CustomsRulesTest::keepCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("alphanumerics");
    QTest::addColumn<QString>("digits");

    QTest::newRow("mixed") << "aB-1 2/z9" << "aB12z9" << "129";
    // U+0661 and U+FF12 are digits to QChar::isDigit() and the N with tilde is a letter to
    // Unicode, but only ASCII may pass.
    QTest::newRow("non-ASCII letters and digits")
        << QString::fromUtf16(u"Ñ\u0661\uFF12x") << "x" << "";
    QTest::newRow("empty") << "" << "" << "";
}

void CustomsRulesTest::keepCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, alphanumerics);
    QFETCH(QString, digits);
    QCOMPARE(KeepAlphanumerics(text), alphanumerics);
    QCOMPARE(KeepDigits(text), digits);
}

void CustomsRulesTest::iso6346LetterValue_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("expected");

    QTest::newRow("A") << "A" << 10;
    // Values count up from 10 and leave out multiples of 11, so 11, 22 and 33 are skipped and Z
    // ends at 38.
    QTest::newRow("B skips 11") << "B" << 12;
    QTest::newRow("K") << "K" << 21;
    QTest::newRow("L skips 22") << "L" << 23;
    QTest::newRow("U") << "U" << 32;
    QTest::newRow("V skips 33") << "V" << 34;
    QTest::newRow("Z") << "Z" << 38;
    // Anything but one capital letter from A to Z is worth 0 and raises no error.
    QTest::newRow("lower case") << "a" << 0;
    QTest::newRow("digit") << "1" << 0;
    QTest::newRow("accented") << "Ñ" << 0;
    QTest::newRow("two letters") << "AB" << 0;
    QTest::newRow("empty") << "" << 0;
}

void CustomsRulesTest::iso6346LetterValue()
{
    QFETCH(QString, letter);
    QFETCH(int, expected);
    QCOMPARE(Iso6346LetterValue(letter), expected);
}

void CustomsRulesTest::containerCheckDigit_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("expected");

    // Weights double from 1 at the first letter to 512 at the last digit. C, S, Q, U are 13, 30,
    // 28, 32 and give 13 + 60 + 112 + 256 = 441; the digits give 48 + 0 + 320 + 512 + 768 + 4096 =
    // 5744. The sum 6185 leaves 3 when divided by 11.
    QTest::newRow("ISO example CSQU 305438") << "CSQU" << "305438" << 3;
    QTest::newRow("MSKU 907032") << "MSKU" << "907032" << 3;
    QTest::newRow("ABCU 123456") << "ABCU" << "123456" << 0;
    // 441 + 7 * 512 = 4025 leaves 10, which is no single digit and becomes 0.
    QTest::newRow("remainder 10 gives 0") << "CSQU" << "000007" << 0;
    QTest::newRow("lower-case owner worth 0") << "csqu" << "305438" << 2;
    QTest::newRow("empty owner") << "" << "305438" << 2;
    // The serial keeps its weights from 16 up even when the owner is short: 13 + 60 + 5744 = 5817
    // leaves 9.
    QTest::newRow("short owner") << "CS" << "305438" << 9;
    QTest::newRow("non-digit in serial worth 0") << "CSQU" << "30543X" << 0;
    // Missing digits add nothing: 441 + 48 + 0 + 320 + 512 = 1321 leaves 1.
    QTest::newRow("short serial") << "CSQU" << "3054" << 1;
}

void CustomsRulesTest::containerCheckDigit()
{
    QFETCH(QString, owner);
    QFETCH(QString, serial);
    QFETCH(int, expected);
    QCOMPARE(ContainerCheckDigit(owner, serial), expected);
}

void CustomsRulesTest::conocServiceUrl_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain values")
        << QStringList{"2024001", "MVD", "20240101", "ABC123", "1", "I"}
        << base + "/ws/wsConoc.exe?Num_Manif=2024001&Recinto=MVD&Arribo=20240101"
                  "&Conoc=ABC123&Lin=1&Tipo_Manif=I";
    QTest::newRow("empty values")
        << QStringList{"", "", "", "", "", ""}
        << base + "/ws/wsConoc.exe?Num_Manif=&Recinto=&Arribo=&Conoc=&Lin=&Tipo_Manif=";
    // Left as they are, "&" would start a second Lin parameter and "#" would cut the query off as
    // a fragment.
    QTest::newRow("reserved characters encoded")
        << QStringList{"1", "A B", "2024", "X&Lin=9#f", "1", "I"}
        << base + "/ws/wsConoc.exe?Num_Manif=1&Recinto=A%20B&Arribo=2024"
                  "&Conoc=X%26Lin%3D9%23f&Lin=1&Tipo_Manif=I";
    QTest::newRow("non-ASCII as UTF-8")
        << QStringList{"1", "Año", "2024", "C", "1", "I"}
        << base + "/ws/wsConoc.exe?Num_Manif=1&Recinto=A%C3%B1o&Arribo=2024"
                  "&Conoc=C&Lin=1&Tipo_Manif=I";
    // Values are not trimmed, and a blank becomes "%20", not "+".
    QTest::newRow("blanks at the ends of values kept")
        << QStringList{"1", "2", "3", "4", "5", " I "}
        << base + "/ws/wsConoc.exe?Num_Manif=1&Recinto=2&Arribo=3&Conoc=4&Lin=5"
                  "&Tipo_Manif=%20I%20";
}

void CustomsRulesTest::conocServiceUrl()
{
    QFETCH(QStringList, values);
    QFETCH(QString, expected);
    QCOMPARE(ConocServiceUrl(values[0], values[1], values[2], values[3], values[4], values[5]),
             expected);
}

void CustomsRulesTest::conocValuesCannotAddParameters()
{
    const QStringList names{"Num_Manif", "Recinto", "Arribo", "Conoc", "Lin", "Tipo_Manif"};
    // Each value holds a character with a meaning in URLs; "%26" must itself be encoded, or it
    // would read back as "&".
    const QStringList values{"1&Lin=2", "A=B", "x#y", "%26", "+1", "?q"};
    const QUrl url(ConocServiceUrl(values[0], values[1], values[2], values[3], values[4],
                                   values[5]));
    QVERIFY(url.isValid());
    QCOMPARE(url.fragment(), QString());
    QCOMPARE(url.path(), QStringLiteral("/ws/wsConoc.exe"));

    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    QCOMPARE(items.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(items[i].first, names[i]);
        QCOMPARE(items[i].second, values[i]);
    }
}

void CustomsRulesTest::movStockServiceUrl_data()
{
    QTest::addColumn<QString>("depo");
    QTest::addColumn<QString>("numMov");
    QTest::addColumn<QString>("anoMov");
    QTest::addColumn<QString>("expected");

    const QString path = base + "/ws/wsMovStock.exe?";
    // The year is read as a number and padded with zeros to four digits; 12345 is longer and stays
    // whole.
    QTest::newRow("two-digit year") << "D1" << "77" << "24" << path + "Depo=D1&Num_Mov=77&Ano_Mov=0024";
    QTest::newRow("four-digit year") << "D1" << "77" << "2024" << path + "Depo=D1&Num_Mov=77&Ano_Mov=2024";
    QTest::newRow("five-digit year") << "D1" << "77" << "12345" << path + "Depo=D1&Num_Mov=77&Ano_Mov=12345";
    QTest::newRow("zero") << "D1" << "77" << "0" << path + "Depo=D1&Num_Mov=77&Ano_Mov=0000";
    QTest::newRow("decimal point") << "D1" << "77" << "2024.0" << path + "Depo=D1&Num_Mov=77&Ano_Mov=2024";
    QTest::newRow("blanks around the year") << "D1" << "77" << " 2024 " << path + "Depo=D1&Num_Mov=77&Ano_Mov=2024";
    QTest::newRow("negative year") << "D1" << "77" << "-24" << path + "Depo=D1&Num_Mov=77&Ano_Mov=-0024";
    QTest::newRow("empty depot and movement") << "" << "" << "2024" << path + "Depo=&Num_Mov=&Ano_Mov=2024";
    QTest::newRow("values encoded")
        << "D&Ano_Mov=1999" << "7#8" << "2024"
        << path + "Depo=D%26Ano_Mov%3D1999&Num_Mov=7%238&Ano_Mov=2024";
}

void CustomsRulesTest::movStockServiceUrl()
{
    QFETCH(QString, depo);
    QFETCH(QString, numMov);
    QFETCH(QString, anoMov);
    QFETCH(QString, expected);
    QCOMPARE(MovStockServiceUrl(depo, numMov, anoMov), expected);
}

void CustomsRulesTest::movStockYearNotANumber_data()
{
    QTest::addColumn<QString>("anoMov");

    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "abc";
    QTest::newRow("trailing letters") << "24abc";
    QTest::newRow("decimal comma") << "20,24";
    QTest::newRow("infinity") << "inf";
    QTest::newRow("not a number") << "nan";
}

void CustomsRulesTest::movStockYearNotANumber()
{
    QFETCH(QString, anoMov);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             MovStockServiceUrl(QStringLiteral("D1"), QStringLiteral("77"), anoMov));
}

void CustomsRulesTest::addressTrimmed()
{
    // The blanks in front must not reach the URL; cleanup() puts the usual address back.
    WriteIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"),
                    QStringLiteral("  http://host:8080"));
    QCOMPARE(MovStockServiceUrl(QStringLiteral("D"), QStringLiteral("1"), QStringLiteral("24")),
             QStringLiteral("http://host:8080/ws/wsMovStock.exe?Depo=D&Num_Mov=1&Ano_Mov=0024"));
}

QTEST_GUILESS_MAIN(CustomsRulesTest)
#include "customs_rules_test.moc"
