/*
 * Converts between Windows-1252 octets and UTF-16 through one table for 0x80..0x9F, read by index
 * in one direction and searched in the other. Outside that range octet and character share their
 * number.
 */
#include "cp1252.h"

namespace norva::common {

namespace {

// The characters of 0x80..0x9F; everything else is the octet's own number.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char octetOf(char16_t u)
{
    // U+0080..U+009F must go through the table: U+0081 is found there, while U+0085 is not and
    // becomes "?".
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<char>(u);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

QString fromCp1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        // Plain char may be signed, which would make octets from 0x80 up negative and spoil the
        // index.
        const auto octet = static_cast<unsigned char>(c);
        *out++ = (octet >= 0x80 && octet <= 0x9F) ? QChar(kHigh[octet - 0x80]) : QChar(octet);
    }
    return text;
}

QByteArray toCp1252(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // Skips the low half, so a pair yields one "?" and not two.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        bytes.append(octetOf(u));
    }
    return bytes;
}

} // namespace norva::common
