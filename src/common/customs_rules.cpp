/*
 * Puts customs data into the form that messages and lookups need: seal numbers, container check
 * digits and service addresses. The text filters keep ASCII characters only and serve the seal
 * rule. Both address builders start from the configured server, encode each value and pass the
 * finished address through TrimControls.
 */
#include "customs_rules.h"

#include "clock.h"
#include "number_format.h"
#include "settings.h"
#include "text_routines.h"

#include <QDateTime>
#include <QUrl>

#include <cmath>
#include <stdexcept>

namespace norva::common {

namespace {

// Compares with 0-9 directly because QChar::isDigit also accepts the digits of other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// Every value is encoded, so none can add or change a query parameter.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString serviceBase()
{
    return ReadIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"));
}

} // namespace

// Dates as yyyymmdd sort as text in calendar order, so a string comparison picks the rule, and
// 20230612 itself falls under the newer one. "AB-123" gives "AB123" before that day and "123" from
// it on; "nc" gives "NC" from it on.
QString NormalizeSealId(const QString &seal, const QString &date)
{
    const QString trimmed = TrimControls(seal);
    const QString day = date.isEmpty() ? now().toString(QStringLiteral("yyyyMMdd")) : date;

    QString result;
    // Seals before 12 June 2023 kept their letters.
    if (QStringLiteral("20230612") > day)
        result = KeepAlphanumerics(trimmed);
    else if (trimmed.toUpper() == QLatin1String("NC"))
        result = QStringLiteral("NC");
    else
        result = KeepDigits(trimmed);

    // The last 15 characters are kept: a seal of 17 digits loses its first two.
    if (result.size() > 15)
        result = result.right(15);
    return result;
}

QString KeepAlphanumerics(const QString &text)
{
    QString result;
    for (QChar c : text) {
        if (isDigit(c) || isAsciiLetter(c))
            result += c;
    }
    return result;
}

QString KeepDigits(const QString &text)
{
    QString result;
    for (QChar c : text) {
        if (isDigit(c))
            result += c;
    }
    return result;
}

int Iso6346LetterValue(const QString &letter)
{
    // A = 10, skipping the multiples of 11.
    static const int values[26] = {10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24,
                                   25, 26, 27, 28, 29, 30, 31, 32, 34, 35, 36, 37, 38};
    if (letter.size() != 1)
        return 0;
    const QChar c = letter.at(0);
    if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
        return 0;
    return values[c.unicode() - u'A'];
}

// Weights double from 1 to 512 over the ten positions. For "AAAU" and "000001" the letters give 10
// + 20 + 40 + 256 = 326 and the last digit 512; 838 % 11 = 2. A missing or invalid character adds
// 0 but still uses up its weight, so the others keep theirs.
int ContainerCheckDigit(const QString &owner, const QString &serial)
{
    int sum = 0;
    int weight = 1;
    for (int i = 0; i < 4; ++i, weight *= 2) {
        if (i < owner.size())
            sum += Iso6346LetterValue(owner.at(i)) * weight;
    }
    for (int i = 0; i < 6; ++i, weight *= 2) {
        if (i < serial.size() && isDigit(serial.at(i)))
            sum += (serial.at(i).unicode() - u'0') * weight;
    }
    const int digit = sum % 11;
    // A remainder of 10 does not fit in one digit and is written as 0.
    return digit == 10 ? 0 : digit;
}

QString ConocServiceUrl(const QString &Num_Manif, const QString &Recinto, const QString &Arribo,
                        const QString &Conoc, const QString &Lin, const QString &Tipo_Manif)
{
    const QString url = serviceBase() + QStringLiteral("/ws/wsConoc.exe?Num_Manif=")
        + encoded(Num_Manif) + QStringLiteral("&Recinto=") + encoded(Recinto)
        + QStringLiteral("&Arribo=") + encoded(Arribo) + QStringLiteral("&Conoc=")
        + encoded(Conoc) + QStringLiteral("&Lin=") + encoded(Lin)
        + QStringLiteral("&Tipo_Manif=") + encoded(Tipo_Manif);
    return TrimControls(url);
}

QString MovStockServiceUrl(const QString &Depo, const QString &Num_Mov, const QString &Ano_Mov)
{
    bool ok = false;
    const double year = Ano_Mov.toDouble(&ok);
    if (!ok || !std::isfinite(year))
        throw std::invalid_argument("'" + Ano_Mov.toStdString() + "' is not a valid year");

    // At least four digits, zeros in front ("24" -> "0024").
    QString digits = formatFixed(year, 0);
    // The sign is set aside so that it does not count as one of the four digits: "-24" becomes
    // "-0024".
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    digits = QString(qMax(qsizetype(0), 4 - digits.size()), QLatin1Char('0')) + digits;
    if (negative)
        digits.prepend(QLatin1Char('-'));

    const QString url = serviceBase() + QStringLiteral("/ws/wsMovStock.exe?Depo=")
        + encoded(Depo) + QStringLiteral("&Num_Mov=") + encoded(Num_Mov)
        + QStringLiteral("&Ano_Mov=") + encoded(digits);
    return TrimControls(url);
}

} // namespace norva::common
