#include "private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norva::exchange {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

[[noreturn]] void failure(const QString &what, const QString &path, int error)
{
    throw std::runtime_error(
        (what + u' ' + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error))).toStdString());
}

// Removes the temporary file unless the rename took it.
class TempFile
{
public:
    explicit TempFile(QByteArray name) : m_name(std::move(name)) {}
    ~TempFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_kept)
            ::unlink(m_name.constData());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    QByteArray m_name;
    int m_fd = -1;
    bool m_kept = false;
};

} // namespace

bool makePrivateFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (!QDir().mkpath(QFileInfo(folder).path()))
        return false;
    if (::mkdir(path.constData(), kFolderMode) != 0 && errno != EEXIST)
        return false;
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if ((info.st_mode & 07777) != kFolderMode && ::chmod(path.constData(), kFolderMode) != 0)
        failure(QStringLiteral("closing the folder"), folder, errno);
    return true;
}

void writePrivateFile(const QString &path, const QByteArray &bytes)
{
    TempFile temp(QFile::encodeName(path) + ".XXXXXX");
    // mkstemp makes the file 0600 with O_EXCL: nothing in its place is opened.
    temp.m_fd = ::mkstemp(temp.m_name.data());
    if (temp.m_fd < 0) {
        temp.m_kept = true; // nothing was made
        failure(QStringLiteral("writing"), path, errno);
    }
    if (::fchmod(temp.m_fd, kFileMode) != 0)
        failure(QStringLiteral("closing"), path, errno);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(temp.m_fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failure(QStringLiteral("writing"), path, errno);
        written += n;
    }
    const int fd = temp.m_fd;
    temp.m_fd = -1;
    if (::close(fd) != 0)
        failure(QStringLiteral("writing"), path, errno);
    if (::rename(temp.m_name.constData(), QFile::encodeName(path).constData()) != 0)
        failure(QStringLiteral("writing"), path, errno);
    temp.m_kept = true;
}

bool isPlainFile(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace norva::exchange
