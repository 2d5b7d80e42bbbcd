#include "number_format.h"

#include <charconv>
#include <cmath>

namespace norva::common {

QString formatFixed(double value, int decimals)
{
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return QString();
    QString text = QString::fromLatin1(buf, int(res.ptr - buf));
    // -0.000000 reads as 0 in every consumer; keep the sign off like the other formatters.
    if (text.startsWith(QLatin1Char('-')) && text.mid(1).remove(QLatin1Char('0')).remove(QLatin1Char('.')).isEmpty())
        text.remove(0, 1);
    return text;
}

} // namespace norva::common
