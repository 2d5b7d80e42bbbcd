#pragma once

#include <QByteArray>
#include <QString>

namespace norva::exchange {

// Files that hold signed messages and the authority's answers are for the
// user alone: folders 0700, files 0600, and no symbolic link is followed.

// Makes the folder (and its parents) and closes it to others; false when
// something else, a link included, is in its place.
bool makePrivateFolder(const QString &folder);

// Writes the file whole through a temporary file in the same folder and a
// rename, so a reader never sees half a file and a link put in its place is
// replaced, not followed. Throws std::runtime_error.
void writePrivateFile(const QString &path, const QByteArray &bytes);

// True when path names a regular file itself, not through a link.
bool isPlainFile(const QString &path);

} // namespace norva::exchange
