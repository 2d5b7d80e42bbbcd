#include "unzip.h"

#include "zip_handles.h"

#include <common/file_descriptor.h>

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norva::common {

namespace {

using detail::ZipFilePtr;
using detail::ZipPtr;

// Where an entry may go, as components below the extraction folder; nothing
// when its name would lead out of it. Archives made on Windows separate with "\".
std::optional<QStringList> components(const QString &name)
{
    if (name.isEmpty() || name.front() == u'/' || name.front() == u'\\')
        return std::nullopt;
    if (name.size() >= 2 && name.at(1) == u':') // a drive: "C:\x"
        return std::nullopt;
    QStringList parts;
    static const QRegularExpression separator(QStringLiteral("[/\\\\]"));
    for (const QString &part : name.split(separator, Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            parts << part;
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts;
}

bool matches(const QString &mask, const QString &namePart)
{
    const QString trimmed = mask.trimmed();
    if (trimmed == QLatin1String("*.*") || trimmed == QLatin1String("*"))
        return true;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(trimmed),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(namePart).hasMatch();
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens (making it when missing) each folder of the path below root without
// following a link on the way. Returns the last one, or the reason it failed.
FileDescriptor openFolders(int root, const QStringList &folders, QString &why)
{
    FileDescriptor current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (const QString &folder : folders) {
        const QByteArray name = QFile::encodeName(folder);
        if (::mkdirat(current.get(), name.constData(), 0777) != 0 && errno != EEXIST) {
            why = systemError(errno);
            return FileDescriptor();
        }
        FileDescriptor next(::openat(current.get(), name.constData(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            why = errno == ELOOP || errno == ENOTDIR ? QStringLiteral("%1 is not a folder").arg(folder)
                                                     : systemError(errno);
            return FileDescriptor();
        }
        current = std::move(next);
    }
    return current;
}

class Extraction
{
public:
    Extraction(zip_t *archive, int root) : m_archive(archive), m_root(root) {}

    void entry(zip_uint64_t index, const QString &name);
    const QStringList &refused() const { return m_refused; }

private:
    void refuse(const QString &name, const QString &why) { m_refused << name + QStringLiteral(" (") + why + u')'; }

    zip_t *m_archive;
    int m_root;
    QStringList m_refused;
};

void Extraction::entry(zip_uint64_t index, const QString &name)
{
    const std::optional<QStringList> parts = components(name);
    if (!parts) {
        refuse(name, QStringLiteral("outside the folder"));
        return;
    }

    zip_uint8_t opsys = ZIP_OPSYS_DOS;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(m_archive, index, 0, &opsys, &attributes);
    const mode_t unixMode = opsys == ZIP_OPSYS_UNIX ? mode_t(attributes >> 16) : 0;
    const mode_t type = unixMode & S_IFMT;
    const bool isFolder = name.endsWith(u'/') || name.endsWith(u'\\') || type == S_IFDIR;
    if (type != 0 && type != S_IFREG && type != S_IFDIR) {
        refuse(name, type == S_IFLNK ? QStringLiteral("a link") : QStringLiteral("not a file"));
        return;
    }

    QString why;
    if (isFolder) {
        if (!openFolders(m_root, *parts, why))
            refuse(name, why);
        return;
    }
    const FileDescriptor folder = openFolders(m_root, parts->mid(0, parts->size() - 1), why);
    if (!folder) {
        refuse(name, why);
        return;
    }
    const QByteArray leaf = QFile::encodeName(parts->last());
    struct stat existing;
    if (::fstatat(folder.get(), leaf.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0
        && !S_ISREG(existing.st_mode)) {
        refuse(name, S_ISLNK(existing.st_mode) ? QStringLiteral("a link is in its place")
                                               : QStringLiteral("something other than a file is in its place"));
        return;
    }
    const FileDescriptor target(::openat(folder.get(), leaf.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!target) {
        if (errno == ELOOP) {
            refuse(name, QStringLiteral("a link is in its place"));
            return;
        }
        throw ZipError("writing " + name.toStdString() + ": " + systemError(errno).toStdString());
    }

    // A damaged entry is kept as far as it reads: the read that finds the
    // damage (or the check sum at its end) ends it, the entries after it go on.
    if (ZipFilePtr file{zip_fopen_index(m_archive, index, 0)}) {
        char chunk[65536];
        zip_int64_t n;
        while ((n = zip_fread(file.get(), chunk, sizeof chunk)) > 0)
            if (!writeFully(target.get(), chunk, n))
                throw ZipError("writing " + name.toStdString() + ": " + systemError(errno).toStdString());
    }
    if (unixMode != 0 && ::fchmod(target.get(), unixMode & 0777) != 0)
        throw ZipError("setting the mode of " + name.toStdString() + ": " + systemError(errno).toStdString());
}

} // namespace

void TUnzip::Extract()
{
    QFile file(ArchiveFile);
    if (!file.open(QIODevice::ReadOnly))
        throw ZipError("reading " + ArchiveFile.toStdString() + ": " + file.errorString().toStdString());
    m_ms = file.readAll();
    file.close();
    // libzip takes no octets at all for an archive without entries; a zip file has its end record.
    if (m_ms.isEmpty())
        throw ZipError("opening " + ArchiveFile.toStdString() + ": the file is empty");

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(m_ms.constData(), zip_uint64_t(m_ms.size()), 0, &error);
    ZipPtr archive(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr);
    if (!archive) {
        if (source)
            zip_source_free(source);
        const std::string text = "opening " + ArchiveFile.toStdString() + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        throw ZipError(text);
    }

    const FileDescriptor root(::open(QFile::encodeName(ExtractDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root)
        throw ZipError("opening the folder " + ExtractDir.toStdString() + ": " + systemError(errno).toStdString());

    Extraction extraction(archive.get(), root.get());
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (const QString &mask : std::as_const(FileSpec)) {
        for (zip_int64_t i = 0; i < count; ++i) {
            const char *raw = zip_get_name(archive.get(), zip_uint64_t(i), 0);
            if (!raw)
                continue;
            const QString name = QString::fromUtf8(raw);
            QString namePart = name;
            while (namePart.endsWith(u'/') || namePart.endsWith(u'\\'))
                namePart.chop(1);
            namePart = namePart.mid(std::max(namePart.lastIndexOf(u'/'), namePart.lastIndexOf(u'\\')) + 1);
            if (matches(mask, namePart))
                extraction.entry(zip_uint64_t(i), name);
        }
    }
    archive.reset();
    m_ms.clear();
    if (!extraction.refused().isEmpty())
        throw ZipError("entries refused: " + extraction.refused().join(QStringLiteral(", ")).toStdString());
}

} // namespace norva::common
