#include "number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace norva::common {

namespace {

// 15 significant digits: every decimal of up to 15 digits reads back from a double unchanged.
constexpr int kSignificantDigits = 15;

} // namespace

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

QString formatAmount(double value, int decimals)
{
    if (!std::isfinite(value))
        return formatFixed(value, decimals);
    if (decimals < 0)
        decimals = 0;

    // d.dddddddddddddde+XX: the digits and the power of ten of the first one.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                                   kSignificantDigits - 1);
    if (res.ec != std::errc())
        return QString();
    std::string digits(1, buf[0]);
    digits.append(buf + 2, kSignificantDigits - 1);
    const int exponent = std::atoi(std::string(buf + kSignificantDigits + 2, res.ptr).c_str());

    // The value times 10^decimals, rounded half away from zero, as a digit string.
    const int kept = exponent + 1 + decimals;
    std::string scaled;
    bool up = false;
    if (kept >= kSignificantDigits) {
        scaled = digits + std::string(kept - kSignificantDigits, '0');
    } else if (kept >= 0) {
        scaled = digits.substr(0, kept);
        up = digits[kept] >= '5';
    }
    if (up) {
        int i = int(scaled.size()) - 1;
        for (; i >= 0 && scaled[i] == '9'; --i)
            scaled[i] = '0';
        if (i >= 0)
            ++scaled[i];
        else
            scaled.insert(scaled.begin(), '1');
    }
    const auto firstDigit = scaled.find_first_not_of('0');
    const bool zero = firstDigit == std::string::npos;
    scaled = zero ? std::string() : scaled.substr(firstDigit);
    if (scaled.size() < size_t(decimals) + 1)
        scaled.insert(0, size_t(decimals) + 1 - scaled.size(), '0');
    if (decimals > 0)
        scaled.insert(scaled.size() - decimals, 1, '.');
    // A value that rounds to zero is written without sign.
    if (value < 0 && !zero)
        scaled.insert(scaled.begin(), '-');
    return QString::fromLatin1(scaled.data(), qsizetype(scaled.size()));
}

} // namespace norva::common
