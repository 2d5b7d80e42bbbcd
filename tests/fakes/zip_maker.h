#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace norva::test {

struct ZipItem
{
    QString name;          // taken as written: "../x", "/etc/x", "sub/" for a folder
    QByteArray content;    // a link's target for a link
    unsigned unixMode = 0; // with the type bits (0100755, 0120777); 0 = made on MS-DOS
    bool stored = false;   // not compressed, so a test can find and damage the octets
};

// An archive of the items in order, built in memory.
QByteArray makeZip(const QList<ZipItem> &items);

// Layouts no archiver writes, built octet by octet.

// One deflated entry of `size` zeros that the central directory lists `count`
// times under the names "f1", "f2", ...: a few kilobytes extract to count * size.
QByteArray makeSharedDataZip(int count, qint64 size);

// Two stored entries, each consistent on its own, where the data of "a.txt"
// holds the whole of "b.txt" (header and data) and the directory points into it.
QByteArray makeNestedZip();

} // namespace norva::test
