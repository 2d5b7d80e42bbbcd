/*
 * Sets modes explicitly, so the umask has no say in the result, and examines paths with lstat, so
 * a link counts as a link. A write goes to a temporary file made through the folder's descriptor,
 * which gets its mode, then its contents, then the final name.
 */
#include "private_files.h"

#include <common/folders.h>
#include <common/pending_file.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>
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

} // namespace

bool makePrivateFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (!common::makeOwnFolder(folder))
        return false;
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // The mask takes in the setuid, setgid and sticky bits: 02700 is also set to 0700, while a
    // folder already at 0700 is left alone.
    if ((info.st_mode & 07777) != kFolderMode && ::chmod(path.constData(), kFolderMode) != 0)
        failure(QStringLiteral("closing the folder"), folder, errno);
    return true;
}

void writePrivateFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const common::FileDescriptor folder(
        ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::optional<common::PendingFile> temp;
    if (folder)
        temp.emplace(folder.get());
    // Either the folder did not open or the temporary file was not made.
    if (!temp || !*temp)
        failure(QStringLiteral("writing"), path, errno);
    // Done before the first byte is written, so the contents are under mode 0600 from the start.
    if (::fchmod(temp->fd(), kFileMode) != 0)
        failure(QStringLiteral("closing"), path, errno);
    if (!common::writeFully(temp->fd(), bytes.constData(), bytes.size())
        || !temp->replace(QFile::encodeName(info.fileName())))
        failure(QStringLiteral("writing"), path, errno);
}

bool isPlainFile(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace norva::exchange
