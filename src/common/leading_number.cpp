#include "leading_number.h"

#include <QLocale>

namespace norva::common {

namespace {

bool isDigit(QStringView text, qsizetype i)
{
    return i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
}

qsizetype skipDigits(QStringView text, qsizetype i)
{
    while (isDigit(text, i))
        ++i;
    return i;
}

bool isSign(QStringView text, qsizetype i)
{
    return i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'));
}

} // namespace

double leadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    const qsizetype start = i;
    if (isSign(text, i))
        ++i;

    const qsizetype intStart = i;
    i = skipDigits(text, i);
    bool digits = i > intStart;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        const qsizetype fracEnd = skipDigits(text, i + 1);
        digits = digits || fracEnd > i + 1;
        i = fracEnd;
    }
    if (!digits)
        return 0;

    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype e = i + 1;
        if (isSign(text, e))
            ++e;
        if (isDigit(text, e))
            i = skipDigits(text, e);
    }

    // The C locale reads "." whatever the user's settings. An exponent out of
    // range gives infinity or 0, which still orders right.
    bool ok = false;
    return QLocale::c().toDouble(text.mid(start, i - start), &ok);
}

} // namespace norva::common
