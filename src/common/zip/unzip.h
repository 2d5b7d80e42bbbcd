#pragma once

#include "zip_buffer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace norva::common {

// Bounds of one extraction, far above what a support archive needs.
inline constexpr qint64 kDefaultMaxExtractSize = qint64(1) << 30;
inline constexpr qint64 kDefaultMaxEntries = 10000;

// Extracts an archive into a folder, entry by entry. Nothing is written
// outside the folder: a name that is absolute, holds a ".." component or names
// a link (or a device) is refused, and an existing link on the way to a target
// is never followed. An archive that lists more entries than MaxEntries,
// declares or yields more than MaxSize octets, or whose entries share octets
// (overlap) is refused. Each file is written beside its target and put in its
// place only when complete and its check sum holds, so a damaged entry leaves
// no half file and the file it would replace stays. Unix permission bits of a
// file are kept, apart from setuid, setgid, sticky and any group or other
// write bit.
class TUnzip
{
public:
    // Masks of the entries to extract, matched against the name part without
    // case; "*.*" (as "*") matches every entry.
    QStringList FileSpec;
    QString ArchiveFile;
    QString ExtractDir;
    // Octets written in all, and entries listed.
    qint64 MaxSize = kDefaultMaxExtractSize;
    qint64 MaxEntries = kDefaultMaxEntries;

    // Reads ArchiveFile (refused when larger than MaxSize). Throws ZipError
    // when the archive cannot be read, is refused as a whole or a target
    // cannot be written; and after the other entries when entries were
    // skipped (unsafe, damaged or with a name too long, each named in the
    // message).
    void Extract();
    // The same from an archive held in memory; ArchiveFile only names it in messages.
    void Extract(const QByteArray &archive);
};

} // namespace norva::common
