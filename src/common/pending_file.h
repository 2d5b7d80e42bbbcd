#pragma once

#include "file_descriptor.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace norva::common {

// A file made in an open folder under a name of its own (never through a
// link), that takes its target's place only when complete; removed otherwise.
// A reader of the target never sees half a file, and a link in the target's
// place is replaced, not followed.
class PendingFile
{
public:
    explicit PendingFile(int folder);
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // False when it could not be made; errno says why.
    explicit operator bool() const { return bool(m_fd); }
    int fd() const { return m_fd.get(); }
    // Puts the file in the place of target (a name in the folder); false with errno.
    bool replace(const QByteArray &target);

private:
    int m_folder;
    QByteArray m_name;
    FileDescriptor m_fd;
};

// Reads an open file to its end into bytes, refusing to hold more than limit
// octets (a file may grow while it is read). False with errno set on a failed
// read; false with errno EFBIG past the limit.
bool readToEnd(int fd, qint64 limit, QByteArray &bytes);

// The octets of a regular file itself (a link is not followed) of at most
// limit octets; nothing when it is missing, something else or larger.
std::optional<QByteArray> readPlainFile(const QString &path, qint64 limit);

} // namespace norva::common
