#include "folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norva::common {

QString WindowsDirectory()
{
    const QString dir = qEnvironmentVariable("NORVA_SYSCONF_DIR");
    return dir.isEmpty() ? QStringLiteral("/etc/norva") : dir;
}

QString TempFolder()
{
    for (const char *name : {"TEMP", "TMPDIR"}) {
        const QString dir = qEnvironmentVariable(name);
        if (!dir.isEmpty())
            return dir;
    }
    return QDir::tempPath();
}

QString ProgramDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/norva");
}

namespace {

// As many links as the system follows in one path.
constexpr int kMaxLinks = 40;

QString userName(uid_t uid)
{
    const passwd *pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

QString entryName(const struct stat &st, const QString &path)
{
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("la carpeta ") + path;
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("el enlace ") + path;
    return QStringLiteral("el archivo ") + path;
}

// Why others could change the entry itself; nothing when they cannot.
std::optional<QString> othersCanChangeEntry(const struct stat &st, const QString &path)
{
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return entryName(st, path) + QStringLiteral(" es del usuario ") + userName(st.st_uid);
    // A link's own mode means nothing; only its folder decides who replaces it.
    if (S_ISLNK(st.st_mode) || !(st.st_mode & (S_IWGRP | S_IWOTH)) || (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)))
        return std::nullopt;
    const QString mode = QStringLiteral(" (permisos %1)").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("otros usuarios pueden escribir en la carpeta ") + path + mode;
    return QStringLiteral("otros usuarios pueden escribir el archivo ") + path + mode;
}

} // namespace

std::optional<QString> othersCanChange(const QString &path)
{
    QStringList pending = QDir::current().absoluteFilePath(path).split(u'/', Qt::SkipEmptyParts);
    struct stat st;
    if (::lstat("/", &st) != 0)
        return QStringLiteral("no se pudo revisar /: ") + QString::fromLocal8Bit(std::strerror(errno));
    if (const auto why = othersCanChangeEntry(st, QStringLiteral("/")))
        return why;
    // The folder reached so far, without links; empty for the root.
    QString reached;
    int links = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == u".")
            continue;
        if (part == u"..") {
            reached.truncate(qMax(0, reached.lastIndexOf(u'/')));
            continue;
        }
        const QString next = reached + u'/' + part;
        const QByteArray encoded = QFile::encodeName(next);
        if (::lstat(encoded.constData(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return std::nullopt;
            return QStringLiteral("no se pudo revisar ") + next + QStringLiteral(": ")
                   + QString::fromLocal8Bit(std::strerror(errno));
        }
        if (const auto why = othersCanChangeEntry(st, next))
            return why;
        if (!S_ISLNK(st.st_mode)) {
            reached = next;
            continue;
        }
        if (++links > kMaxLinks)
            return QStringLiteral("demasiados enlaces en ") + path;
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 4096) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(encoded.constData(), target.data(), size_t(target.size()));
        if (n < 0 || n >= target.size())
            return QStringLiteral("no se pudo revisar el enlace ") + next;
        target.truncate(n);
        const QString text = QFile::decodeName(target);
        if (text.startsWith(u'/'))
            reached.clear();
        pending = text.split(u'/', Qt::SkipEmptyParts) + pending;
    }
    return std::nullopt;
}

} // namespace norva::common
