#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace norva::common {

class ZipError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct ZipEntry
{
    QString name;
    QByteArray content;
    quint8 madeBy = 0;             // system of the external attributes (0 = MS-DOS)
    quint32 externalAttributes = 0;
    int compressionMethod = 0;     // 0 stored, 8 deflated
    QDateTime modified;
};

// An archive built in memory holding one entry: deflated at the fastest level,
// with the MS-DOS archive attribute, no ZIP64. Nothing touches the disk.
QByteArray zipSingleEntry(const QString &entryName, const QByteArray &content,
                          const QDateTime &modified);

// Every entry of an archive held in memory. Throws ZipError when the archive
// cannot be read, an entry is damaged, or the entries declare or hold more
// than limit octets together.
QList<ZipEntry> unzipEntries(const QByteArray &archive, qint64 limit);

// The content of the entry named exactly name in an archive held in memory;
// nothing when it has none. Throws ZipError when the archive cannot be read,
// or the entry is damaged or holds more than limit octets.
std::optional<QByteArray> zipEntryContent(const QByteArray &archive, const QString &name, qint64 limit);

} // namespace norva::common
