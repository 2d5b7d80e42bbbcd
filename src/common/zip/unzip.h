#pragma once

#include "zip_buffer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace norva::common {

// Extracts an archive file into a folder, entry by entry. Nothing is written
// outside the folder: a name that is absolute, holds a ".." component or names
// a link (or a device) is refused, and an existing link on the way to a target
// is never followed. A damaged entry is written as far as it reads, and the
// other entries still come out. Unix permission bits of a file are kept, apart
// from setuid, setgid and sticky.
class TUnzip
{
public:
    // Masks of the entries to extract, matched against the name part without
    // case; "*.*" (as "*") matches every entry.
    QStringList FileSpec;
    QString ArchiveFile;
    QString ExtractDir;

    // Throws ZipError when the archive cannot be read or a target cannot be
    // written, and after the other entries when entries were refused (named
    // in the message).
    void Extract();

private:
    QByteArray m_ms;
};

} // namespace norva::common
