#include "leading_number.h"

#include <QLocale>

#include <cmath>
#include <optional>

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

namespace {

// Where the number that starts the text begins and where its digits and
// fraction end; nullopt when it does not start with one.
struct Span
{
    qsizetype start;
    qsizetype end;
};

std::optional<Span> mantissa(QStringView text)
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
        return std::nullopt;
    return Span{start, i};
}

// The end of the exponent that follows at i, or i when none does.
qsizetype exponentEnd(QStringView text, qsizetype i)
{
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype e = i + 1;
        if (isSign(text, e))
            ++e;
        if (isDigit(text, e))
            return skipDigits(text, e);
    }
    return i;
}

} // namespace

double leadingNumber(QStringView text)
{
    const std::optional<Span> span = mantissa(text);
    if (!span)
        return 0;
    const qsizetype end = exponentEnd(text, span->end);
    // The C locale reads "." whatever the user's settings. An exponent out of
    // range gives infinity or 0, which still orders right.
    bool ok = false;
    return QLocale::c().toDouble(text.mid(span->start, end - span->start), &ok);
}

double plainLeadingNumber(QStringView text)
{
    const std::optional<Span> span = mantissa(text);
    // An exponent is no part of such a number: "1e400" is refused, not read as 1.
    if (!span || exponentEnd(text, span->end) != span->end)
        return 0;
    bool ok = false;
    const double value = QLocale::c().toDouble(text.mid(span->start, span->end - span->start), &ok);
    // Hundreds of digits overflow to infinity, which would pass every "> 0" check.
    return ok && std::isfinite(value) ? value : 0;
}

} // namespace norva::common
