#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace norva::common {

// Windows-1252, the code page of the files and answers the Windows programs
// of the maker write and read. The five octets the code page leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the characters of the same number,
// as Windows converts them, so every octet reads back to itself.
QString fromCp1252(QByteArrayView bytes);
// One octet per character; a character the code page cannot hold (a surrogate
// pair counts as one character) becomes "?".
QByteArray toCp1252(QStringView text);

} // namespace norva::common
