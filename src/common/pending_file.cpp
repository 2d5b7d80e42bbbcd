/*
 * Writes a file beside its target and renames it into place, and reads files up to a size limit.
 * The caller makes a PendingFile, writes through fd() and then calls replace(); without that call
 * the destructor removes the file.
 */
#include "pending_file.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norva::common {

// The folder's descriptor is borrowed: it must stay open as long as this object.
PendingFile::PendingFile(int folder)
    : m_folder(folder)
{
    // A name already taken (EEXIST) gets a new random one, up to 100 times; another error ends the
    // loop.
    for (int attempt = 0; attempt < 100 && !m_fd; ++attempt) {
        m_name = ".norva-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        m_fd = FileDescriptor(::openat(folder, m_name.constData(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!m_fd && errno != EEXIST)
            break;
    }
}

PendingFile::~PendingFile()
{
    if (m_fd)
        ::unlinkat(m_folder, m_name.constData(), 0);
}

// Works once: release() gives up m_fd, so the destructor no longer removes anything and each
// failure here must.
bool PendingFile::replace(const QByteArray &target)
{
    // A write the system reports only at close fails the file too.
    if (::close(m_fd.release()) != 0) {
        const int error = errno;
        ::unlinkat(m_folder, m_name.constData(), 0);
        errno = error;
        return false;
    }
    if (::renameat(m_folder, m_name.constData(), m_folder, target.constData()) != 0) {
        const int error = errno;
        ::unlinkat(m_folder, m_name.constData(), 0);
        errno = error;
        return false;
    }
    return true;
}

std::optional<QByteArray> readPlainFile(const QString &path, qint64 limit)
{
    // Not blocked by a fifo in the file's place.
    const FileDescriptor fd(::open(QFile::encodeName(path).constData(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    // Asks the open descriptor, not the path, so the file checked is the file read.
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit)
        return std::nullopt;
    QByteArray bytes;
    if (!readToEnd(fd.get(), limit, bytes))
        return std::nullopt;
    return bytes;
}

bool readToEnd(int fd, qint64 limit, QByteArray &bytes)
{
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // Checked before the append; exactly limit octets still pass.
        if (bytes.size() + n > limit) {
            errno = EFBIG;
            return false;
        }
        bytes.append(chunk, n);
    }
}

} // namespace norva::common
