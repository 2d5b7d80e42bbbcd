/*
 * Extracts the entries of a zip archive whose names match the masks in FileSpec into a folder. The
 * archive is held in memory and opened with libzip; its entry count, declared sizes and octet
 * layout are judged before the first write. An Extraction object then takes the matching entries
 * one by one: it checks name and type, opens the folders on the way and writes a pending file that
 * takes the final name once complete. Faults of a single entry are collected and thrown together
 * at the end, while a passed limit or a failed write throws at once. What was extracted before a
 * throw is not undone.
 */
#include "unzip.h"

#include "zip_handles.h"

#include <common/file_descriptor.h>
#include <common/pending_file.h>

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norva::common {

namespace {

using detail::openArchiveOver;
using detail::ZipFilePtr;
using detail::ZipPtr;

[[noreturn]] void fail(const QString &text)
{
    throw ZipError(text.toStdString());
}

// Where an entry may go, as components below the extraction folder; nothing
// when its name would lead out of it. Archives made on Windows separate with "\".
std::optional<QStringList> components(const QString &name)
{
    // A leading separator makes the name absolute.
    if (name.isEmpty() || name.front() == u'/' || name.front() == u'\\')
        return std::nullopt;
    if (name.size() >= 2 && name.at(1) == u':') // a drive: "C:\x"
        return std::nullopt;
    QStringList parts;
    static const QRegularExpression separator(QStringLiteral("[/\\\\]"));
    for (const QString &part : name.split(separator, Qt::SkipEmptyParts)) {
        // Refused wherever it stands, even in "a/../b", which would end inside the folder.
        if (part == QLatin1String(".."))
            return std::nullopt;
        // Single dots and doubled separators vanish: "a\.\b//c.txt" gives a, b, c.txt.
        if (part != QLatin1String("."))
            parts << part;
    }
    // A name such as "./" leaves nothing to create.
    if (parts.isEmpty())
        return std::nullopt;
    return parts;
}

bool matches(const QString &mask, const QString &namePart)
{
    const QString trimmed = mask.trimmed();
    // As a wildcard "*.*" would ask for a dot; here it also takes names without one.
    if (trimmed == QLatin1String("*.*") || trimmed == QLatin1String("*"))
        return true;
    // The expression is anchored, so the mask must fit the whole name; "*.XML" takes "data.xml"
    // but not "data.xml.bak".
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(trimmed),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(namePart).hasMatch();
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// --- Where each entry lies in the archive ---------------------------------
// libzip reads every entry on its own; entries that share octets (a "bomb"
// that lists one compressed block many times) pass its checks.

bool has(const QByteArray &bytes, quint64 at, quint64 length)
{
    // Written with a subtraction because at + length could wrap: with 100 octets, at 10 and a
    // length of 2^64 - 5, the sum would be 5 and seem to fit.
    return at <= quint64(bytes.size()) && length <= quint64(bytes.size()) - at;
}

// Reads an unsigned little-endian number, highest octet first: the octets 34 12 (hex) give 0x1234.
// There is no bounds check here, so callers establish the range beforehand.
quint64 little(const QByteArray &bytes, quint64 at, int octets)
{
    quint64 value = 0;
    for (int i = octets - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(qsizetype(at) + i));
    return value;
}

// The array of 5 is four signature octets and the literal's closing null, which is not compared.
bool signatureAt(const QByteArray &bytes, quint64 at, const char (&signature)[5])
{
    return has(bytes, at, 4) && std::memcmp(bytes.constData() + at, signature, 4) == 0;
}

// The octets an entry takes up, from its local header to the end of its compressed data; end is
// the first octet after them.
struct Span
{
    quint64 start = 0;
    quint64 end = 0;
    QString name;
};

// Why the entries do not each have octets of their own; empty when they do.
// The directory is read here as libzip read it (same count, names and sizes),
// or the archive is refused.
QString layoutFault(const QByteArray &bytes, zip_t *archive, zip_int64_t count)
{
    const QString inconsistent = QStringLiteral("its directory cannot be read consistently");
    // The end record alone takes 22 octets, and the subtraction below would wrap on fewer.
    if (bytes.size() < 22)
        return inconsistent;
    std::optional<quint64> end;
    const quint64 last = quint64(bytes.size()) - 22;
    // Searches backwards from the last place the end record fits, as far as the longest comment
    // (65535 octets) can push it. Decrementing inside the test lets position 0 be tried without
    // the unsigned counter wrapping into the body.
    for (quint64 at = last + 1; at-- > 0 && last - at <= 0xffff;) {
        // The comment length in the record must fit the file too, so a signature that merely
        // occurs in other data is less likely to be taken.
        if (signatureAt(bytes, at, "PK\x05\x06") && at + 22 + little(bytes, at + 20, 2) <= quint64(bytes.size())) {
            end = at;
            break;
        }
    }
    if (!end)
        return inconsistent;
    quint64 entries = little(bytes, *end + 10, 2);
    quint64 directorySize = little(bytes, *end + 12, 4);
    quint64 directory = little(bytes, *end + 16, 4);
    // A field with all bits set means that the real value is in the ZIP64 record. Its locator lies
    // in the 20 octets right before the end record and gives the record's position.
    if (entries == 0xffff || directorySize == 0xffffffff || directory == 0xffffffff) {
        if (*end < 20 || !signatureAt(bytes, *end - 20, "PK\x06\x07"))
            return inconsistent;
        const quint64 record = little(bytes, *end - 20 + 8, 8);
        if (!has(bytes, record, 56) || !signatureAt(bytes, record, "PK\x06\x06"))
            return inconsistent;
        entries = little(bytes, record + 32, 8);
        directorySize = little(bytes, record + 40, 8);
        directory = little(bytes, record + 48, 8);
    }
    // The count must equal libzip's, since the loop below pairs directory records with libzip's
    // entries by index.
    if (entries != quint64(count) || !has(bytes, directory, directorySize))
        return inconsistent;

    std::vector<Span> spans;
    quint64 at = directory;
    for (zip_int64_t i = 0; i < count; ++i) {
        if (!has(bytes, at, 46) || !signatureAt(bytes, at, "PK\x01\x02"))
            return inconsistent;
        quint64 compressed = little(bytes, at + 20, 4);
        const quint64 size = little(bytes, at + 24, 4);
        const quint64 nameLength = little(bytes, at + 28, 2);
        const quint64 extraLength = little(bytes, at + 30, 2);
        const quint64 commentLength = little(bytes, at + 32, 2);
        quint64 offset = little(bytes, at + 42, 4);
        if (!has(bytes, at + 46, nameLength + extraLength + commentLength))
            return inconsistent;
        const QByteArray name = bytes.mid(qsizetype(at + 46), qsizetype(nameLength));
        // The ZIP64 field holds, in this order, only the values marked as too large above.
        for (quint64 e = at + 46 + nameLength; e + 4 <= at + 46 + nameLength + extraLength;) {
            const quint64 id = little(bytes, e, 2);
            const quint64 length = little(bytes, e + 2, 2);
            quint64 field = e + 4;
            if (id == 1) {
                // The null pointer stands for the uncompressed size, which is skipped and not
                // needed. If size and offset are marked but compressed is not, the first 8 octets
                // are passed over and the next 8 become the offset.
                for (quint64 *value : {static_cast<quint64 *>(nullptr), &compressed, &offset}) {
                    const bool marked = value ? *value == 0xffffffff : size == 0xffffffff;
                    if (!marked)
                        continue;
                    if (field + 8 > e + 4 + length)
                        return inconsistent;
                    if (value)
                        *value = little(bytes, field, 8);
                    field += 8;
                }
            }
            // Advances by at least 4 octets, so even a field of length 0 cannot hold the loop in
            // place.
            e += 4 + length;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        const char *libzipName = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        // A name with a null octet inside is refused here as well, because the copy of libzip's
        // name ends at the first null.
        if (!libzipName || name != QByteArray(libzipName) || zip_stat_index(archive, zip_uint64_t(i), 0, &st) < 0
            || st.comp_size != compressed)
            return inconsistent;
        if (!has(bytes, offset, 30) || !signatureAt(bytes, offset, "PK\x03\x04"))
            return inconsistent;
        // The local header has its own name and extra lengths, which may differ from the
        // directory's, so the start of the data is computed from these.
        const quint64 data = offset + 30 + little(bytes, offset + 26, 2) + little(bytes, offset + 28, 2);
        // Testing compressed first keeps the subtraction from wrapping. Data may end exactly where
        // the directory starts.
        if (compressed > directory || data > directory - compressed)
            return QStringLiteral("the entry %1 runs into the directory").arg(QString::fromUtf8(name));
        spans.push_back({offset, data + compressed, QString::fromUtf8(name)});
        at += 46 + nameLength + extraLength + commentLength;
    }
    // Once sorted by start, comparing neighbours is enough: while no pair overlaps, the ends rise
    // with the starts. An entry ending at 100 and one starting at 100 pass; two records naming the
    // same local header do not.
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].start < spans[i - 1].end)
            return QStringLiteral("the entries %1 and %2 overlap").arg(spans[i - 1].name, spans[i].name);
    return QString();
}

// --- Writing --------------------------------------------------------------

// Opens (making it when missing) each folder of the path below root without
// following a link on the way. Returns the last one, or the reason it failed.
FileDescriptor openFolders(int root, const QStringList &folders, QString &why)
{
    // A duplicate, so the result has its own lifetime and the caller's root stays open for later
    // entries. With no folders to open, this duplicate is the result.
    FileDescriptor current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (const QString &folder : folders) {
        const QByteArray name = QFile::encodeName(folder);
        // EEXIST is the usual case from the second entry in a folder on; whether the thing there
        // is a folder shows when it is opened.
        if (::mkdirat(current.get(), name.constData(), 0777) != 0 && errno != EEXIST) {
            why = systemError(errno);
            return FileDescriptor();
        }
        // Goes one component at a time from the folder already held, because O_NOFOLLOW covers
        // just the last component of a path. A link here fails with ELOOP or ENOTDIR, reported
        // below as not a folder.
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

// Carries what the entries of one run share: the octets still allowed, the default mode and the
// list of refusals. entry() either finishes an entry, adds it to that list and returns, or throws
// to end the run.
class Extraction
{
public:
    Extraction(zip_t *archive, int root, qint64 maxSize)
        : m_archive(archive), m_root(root), m_left(maxSize), m_plainMode(plainMode())
    {}

    void entry(zip_uint64_t index, const QString &name);
    const QStringList &refused() const { return m_refused; }

private:
    void refuse(const QString &name, const QString &why) { m_refused << name + QStringLiteral(" (") + why + u')'; }
    // False when the entry is damaged (and said so).
    bool copy(zip_uint64_t index, const QString &name, int target);

    // Archive and root are borrowed from Extract(), where their owners outlive this object.
    zip_t *m_archive;
    int m_root;
    qint64 m_left; // octets the archive may still write
    // The mode of an entry that carries none: what the process's umask leaves.
    mode_t m_plainMode;
    QStringList m_refused;

    static mode_t plainMode()
    {
        // The mask can be read only by setting another, so the old one is put back at once. With a
        // mask of 022 the result is 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }
};

bool Extraction::copy(zip_uint64_t index, const QString &name, int target)
{
    const ZipFilePtr file{zip_fopen_index(m_archive, index, 0)};
    if (!file) {
        refuse(name, QStringLiteral("damaged: ") + QString::fromUtf8(zip_strerror(m_archive)));
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(m_archive, index, 0, &st);
    char chunk[65536];
    zip_int64_t n;
    zip_uint64_t total = 0;
    while ((n = zip_fread(file.get(), chunk, sizeof chunk)) > 0) {
        // Counts the octets really unpacked, since the sizes declared in the archive may be false
        // or absent. The test comes before the write, so the limit is never passed on disk.
        if (n > m_left)
            fail(QStringLiteral("the archive extracts to more octets than the limit"));
        m_left -= n;
        total += zip_uint64_t(n);
        if (!writeFully(target, chunk, n))
            fail(QStringLiteral("writing %1: %2").arg(name, systemError(errno)));
    }
    // The read that finds the damage (or the check sum at the end) fails.
    if (n < 0) {
        // The message comes from the entry's own handle; a failed open above leaves it on the
        // archive instead.
        refuse(name, QStringLiteral("damaged: ") + QString::fromUtf8(zip_file_strerror(file.get())));
        return false;
    }
    // Compared only when libzip knows a size for the entry.
    if ((st.valid & ZIP_STAT_SIZE) && total != st.size) {
        refuse(name, QStringLiteral("damaged: cut short"));
        return false;
    }
    return true;
}

void Extraction::entry(zip_uint64_t index, const QString &name)
{
    const std::optional<QStringList> parts = components(name);
    if (!parts) {
        refuse(name, QStringLiteral("outside the folder"));
        return;
    }
    for (const QString &part : *parts) {
        // The limit counts octets of the encoded name, not characters: in UTF-8 an "ñ" takes two.
        if (QFile::encodeName(part).size() > NAME_MAX) {
            refuse(name.left(80) + QStringLiteral("..."), QStringLiteral("name too long"));
            return;
        }
    }

    // These defaults stand if the call below fails, leaving unixMode at 0.
    zip_uint8_t opsys = ZIP_OPSYS_DOS;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(m_archive, index, 0, &opsys, &attributes);
    // Unix entries keep their mode in the upper 16 bits: 0x81A40000 gives 0100644, a regular file
    // with 0644. For other systems it is 0, meaning no known type or mode.
    const mode_t unixMode = opsys == ZIP_OPSYS_UNIX ? mode_t(attributes >> 16) : 0;
    const mode_t type = unixMode & S_IFMT;
    const bool isFolder = name.endsWith(u'/') || name.endsWith(u'\\') || type == S_IFDIR;
    // Type 0 passes and is handled as a file, unless a closing separator in the name made it a
    // folder.
    if (type != 0 && type != S_IFREG && type != S_IFDIR) {
        refuse(name, type == S_IFLNK ? QStringLiteral("a link") : QStringLiteral("not a file"));
        return;
    }

    QString why;
    if (isFolder) {
        // For a folder entry the whole path is folders, its last component included.
        if (!openFolders(m_root, *parts, why))
            refuse(name, why);
        return;
    }
    // Everything but the last component: "a/b/c.txt" opens a/b, while "c.txt" gets a duplicate of
    // the root.
    const FileDescriptor folder = openFolders(m_root, parts->mid(0, parts->size() - 1), why);
    if (!folder) {
        refuse(name, why);
        return;
    }
    const QByteArray leaf = QFile::encodeName(parts->last());
    struct stat existing;
    // Looks at a link itself, not its target. When nothing has that name the call fails and
    // extraction goes on; an existing regular file may be replaced.
    if (::fstatat(folder.get(), leaf.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0
        && !S_ISREG(existing.st_mode)) {
        refuse(name, S_ISLNK(existing.st_mode) ? QStringLiteral("a link is in its place")
                                               : QStringLiteral("something other than a file is in its place"));
        return;
    }
    PendingFile pending(folder.get());
    if (!pending)
        fail(QStringLiteral("writing %1: %2").arg(name, systemError(errno)));
    // A damaged entry leaves here before replace(), so it never takes the final name.
    if (!copy(index, name, pending.fd()))
        return;

    // Nobody else may change what was extracted.
    const mode_t mode = (unixMode == 0 ? m_plainMode : unixMode) & 0755;
    // fchmod ignores the umask, so the entry gets exactly this mode. The 0755 mask turns 0666 into
    // 0644 and also drops the file type and set-user-ID bits.
    if (::fchmod(pending.fd(), mode) != 0)
        fail(QStringLiteral("setting the mode of %1: %2").arg(name, systemError(errno)));
    if (!pending.replace(leaf))
        fail(QStringLiteral("writing %1: %2").arg(name, systemError(errno)));
}

} // namespace

void TUnzip::Extract()
{
    QFile file(ArchiveFile);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("reading %1: %2").arg(ArchiveFile, file.errorString()));
    // The limit on extracted octets also bounds the archive itself, before it is read into memory.
    if (file.size() > MaxSize)
        fail(QStringLiteral("opening %1: the archive is larger than %2 octets").arg(ArchiveFile).arg(MaxSize));
    // The octets judged above: read() sets aside all it is asked for.
    const QByteArray archive = file.read(file.size());
    file.close();
    Extract(archive);
}

void TUnzip::Extract(const QByteArray &bytes)
{
    // libzip takes no octets at all for an archive without entries; a zip file has its end record.
    if (bytes.isEmpty())
        fail(QStringLiteral("opening %1: the file is empty").arg(ArchiveFile));

    zip_error_t error;
    zip_error_init(&error);
    ZipPtr archive = openArchiveOver(bytes.constData(), zip_uint64_t(bytes.size()), &error);
    if (!archive) {
        // The text is built before zip_error_fini, which releases the string zip_error_strerror
        // returned.
        const QString text = QStringLiteral("opening %1: %2").arg(ArchiveFile, QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
        fail(text);
    }

    // The whole archive is judged before anything is written.
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count > MaxEntries)
        fail(QStringLiteral("%1 lists %2 entries, more than the limit of %3").arg(ArchiveFile).arg(count).arg(MaxEntries));
    quint64 declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // The cap of MaxSize + 1 keeps huge declared sizes from wrapping the sum yet still breaks
        // the limit: with MaxSize 1000, an entry claiming 2^60 octets adds 1001. Entries that no
        // mask matches count too, and those without a size add nothing.
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            declared += std::min<quint64>(st.size, quint64(MaxSize) + 1);
    }
    if (declared > quint64(MaxSize))
        fail(QStringLiteral("%1 extracts to more than %2 octets, the limit").arg(ArchiveFile).arg(MaxSize));
    const QString fault = layoutFault(bytes, archive.get(), count);
    if (!fault.isEmpty())
        fail(QStringLiteral("opening %1: %2").arg(ArchiveFile, fault));

    // The folder must already exist. It may itself be reached through a link; links are refused
    // only below it.
    const FileDescriptor root(::open(QFile::encodeName(ExtractDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root)
        fail(QStringLiteral("opening the folder %1: %2").arg(ExtractDir, systemError(errno)));

    Extraction extraction(archive.get(), root.get(), MaxSize);
    // An entry that fits two masks is taken once for each, and its octets count against the limit
    // both times.
    for (const QString &mask : std::as_const(FileSpec)) {
        for (zip_int64_t i = 0; i < count; ++i) {
            const char *raw = zip_get_name(archive.get(), zip_uint64_t(i), 0);
            if (!raw)
                continue;
            const QString name = QString::fromUtf8(raw);
            QString namePart = name;
            // Without this a folder entry such as "docs/" would have an empty last part and no
            // mask could name it.
            while (namePart.endsWith(u'/') || namePart.endsWith(u'\\'))
                namePart.chop(1);
            // Masks see just the last component: "a\b/c.txt" is matched as "c.txt". With no
            // separator both searches give -1 and the whole name stays.
            namePart = namePart.mid(std::max(namePart.lastIndexOf(u'/'), namePart.lastIndexOf(u'\\')) + 1);
            if (matches(mask, namePart))
                extraction.entry(zip_uint64_t(i), name);
        }
    }
    // Thrown after every mask has been worked through, so one refused entry does not keep the
    // others from being extracted.
    if (!extraction.refused().isEmpty())
        fail(QStringLiteral("entries refused: ") + extraction.refused().join(QStringLiteral(", ")));
}

} // namespace norva::common
