/*
 * Builds and reads ZIP archives in memory through libzip. Writing opens an empty growing source as
 * an archive, adds one entry, closes the archive so that libzip compresses into the source, and
 * then reads the source back. Reading opens the caller's octets with a consistency check and
 * inflates entries in chunks, counting what really comes out against the caller's limit. Failures
 * leave as ZipError with libzip's own text, and the owning handles release what is still open
 * while the exception passes.
 */
#include "zip_buffer.h"

#include "zip_handles.h"

#include <algorithm>
#include <string>

namespace norva::common {

namespace {

using detail::openArchiveOver;
using detail::ZipFilePtr;
using detail::ZipPtr;
using detail::ZipSourcePtr;

constexpr zip_uint32_t kDosArchiveAttribute = 0x20;

// The text is copied first: zip_error_fini frees the string that zip_error_strerror returns.
[[noreturn]] void fail(const char *what, zip_error_t *error)
{
    const std::string text = std::string(what) + ": " + zip_error_strerror(error);
    zip_error_fini(error);
    throw ZipError(text);
}

// The text belongs to the archive, so it is copied into the exception before unwinding discards
// the handle.
[[noreturn]] void fail(const char *what, zip_t *archive)
{
    throw ZipError(std::string(what) + ": " + zip_strerror(archive));
}

QByteArray readAll(zip_source_t *source)
{
    if (zip_source_open(source) < 0)
        fail("reading the archive back", zip_source_error(source));
    QByteArray bytes;
    char chunk[65536];
    zip_int64_t n;
    while ((n = zip_source_read(source, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, qsizetype(n));
    // n keeps the result of the last read, 0 at the end or negative on failure, so the source is
    // closed on both paths before the failure is reported.
    zip_source_close(source);
    if (n < 0)
        fail("reading the archive back", zip_source_error(source));
    return bytes;
}

} // namespace

QByteArray zipSingleEntry(const QString &entryName, const QByteArray &content,
                          const QDateTime &modified)
{
    zip_error_t error;
    zip_error_init(&error);
    ZipSourcePtr target(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target)
        fail("making the archive", &error);
    // The archive must not free the buffer it writes to: it is read back below.
    zip_source_keep(target.get());
    ZipPtr archive(zip_open_from_source(target.get(), ZIP_TRUNCATE, &error));
    // On success the archive takes over one reference to the source. On failure it takes none, so
    // the extra reference from zip_source_keep is given back here and target drops the other.
    if (!archive) {
        zip_source_free(target.get());
        fail("making the archive", &error);
    }

    // libzip reads the entry's data only when the archive is closed.
    zip_source_t *data = zip_source_buffer(archive.get(), content.constData(),
                                           zip_uint64_t(content.size()), 0);
    if (!data)
        fail("adding the entry", archive.get());
    const QByteArray name = entryName.toUtf8();
    const zip_int64_t index = zip_file_add(archive.get(), name.constData(), data, ZIP_FL_ENC_GUESS);
    // The entry's source passes to the archive only when the add succeeds; until then it has to be
    // freed by hand.
    if (index < 0) {
        zip_source_free(data);
        fail("adding the entry", archive.get());
    }
    const auto entry = zip_uint64_t(index);
    // Level 1 is the fastest deflate level. The attribute is stored together with the system it is
    // to be read by, here MS-DOS.
    if (zip_set_file_compression(archive.get(), entry, ZIP_CM_DEFLATE, 1) < 0
        || zip_file_set_external_attributes(archive.get(), entry, 0, ZIP_OPSYS_DOS, kDosArchiveAttribute) < 0
        || zip_file_set_mtime(archive.get(), entry, time_t(modified.toSecsSinceEpoch()), 0) < 0)
        fail("setting the entry", archive.get());

    if (zip_close(archive.get()) < 0)
        fail("writing the archive", archive.get());
    // A successful zip_close has already freed the archive, so the handle must let go or it would
    // discard it a second time. After a failed close the handle still owns it.
    archive.release();
    return readAll(target.get());
}

namespace {

// The archive over octets that must outlive it.
ZipPtr openArchive(const QByteArray &archiveBytes)
{
    zip_error_t error;
    zip_error_init(&error);
    ZipPtr archive = openArchiveOver(archiveBytes.constData(), zip_uint64_t(archiveBytes.size()), &error);
    if (!archive)
        fail("opening the archive", &error);
    return archive;
}

} // namespace

std::optional<QByteArray> zipEntryContent(const QByteArray &archiveBytes, const QString &name, qint64 limit)
{
    const ZipPtr archive = openArchive(archiveBytes);
    // With flags 0 the name must match in case and in its whole path. An absent entry gives
    // nullopt, while an entry without content gives an empty array.
    const zip_int64_t index = zip_name_locate(archive.get(), name.toUtf8().constData(), 0);
    if (index < 0)
        return std::nullopt;
    const ZipFilePtr file(zip_fopen_index(archive.get(), zip_uint64_t(index), 0));
    if (!file)
        fail("reading an entry", archive.get());
    QByteArray content;
    char chunk[65536];
    zip_int64_t n;
    while ((n = zip_fread(file.get(), chunk, sizeof chunk)) > 0) {
        // Tested before the append, so content never outgrows the limit. With a limit of 100000, a
        // chunk of 65536 fits and a second full one, making 131072, throws.
        if (content.size() + n > limit)
            throw ZipError(name.toStdString() + " holds more octets than the limit");
        content.append(chunk, qsizetype(n));
    }
    // The read that finds damage, or the check sum at the end, fails.
    if (n < 0)
        throw ZipError(name.toStdString() + " is damaged: " + zip_file_strerror(file.get()));
    return content;
}

QList<ZipEntry> unzipEntries(const QByteArray &archiveBytes, qint64 limit)
{
    const ZipPtr archive = openArchive(archiveBytes);

    // The declared sizes are the archive's word only: they are judged before
    // anything is read, and the content grows as it is inflated.
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // Kept for the second pass. The name pointers inside belong to the archive and hold only while
    // it is open.
    QList<zip_stat_t> stats;
    quint64 declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) < 0)
            fail("reading an entry", archive.get());
        // The cap keeps the sum from wrapping round. With a limit of 1000, an entry declaring
        // 2^64-1 counts as 1001, and as the sum before it is at most 1000, it reaches 2001 at
        // most.
        if (st.valid & ZIP_STAT_SIZE)
            declared += std::min<quint64>(st.size, quint64(limit) + 1);
        if (declared > quint64(limit))
            throw ZipError("the archive declares more octets than the limit of " + std::to_string(limit));
        stats.append(st);
    }

    QList<ZipEntry> entries;
    // One allowance for all entries together. It catches entries that declare no size, or less
    // than they hold, which the first pass lets through.
    qint64 left = limit;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = zip_uint64_t(i);
        const zip_stat_t &st = stats.at(qsizetype(i));
        ZipEntry entry;
        entry.name = QString::fromUtf8(st.name);
        entry.compressionMethod = st.comp_method;
        entry.modified = QDateTime::fromSecsSinceEpoch(st.mtime);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive.get(), index, 0, &opsys, &attributes);
        entry.madeBy = opsys;
        entry.externalAttributes = attributes;

        const ZipFilePtr file(zip_fopen_index(archive.get(), index, 0));
        if (!file)
            fail("reading an entry", archive.get());
        char chunk[65536];
        zip_int64_t n;
        while ((n = zip_fread(file.get(), chunk, sizeof chunk)) > 0) {
            if (n > left)
                throw ZipError("the archive holds more octets than the limit of " + std::to_string(limit));
            left -= n;
            entry.content.append(chunk, qsizetype(n));
        }
        if (n < 0)
            throw ZipError(entry.name.toStdString() + " is damaged: " + zip_file_strerror(file.get()));
        // Catches content that inflates without an error but to another length than declared.
        if ((st.valid & ZIP_STAT_SIZE) && quint64(entry.content.size()) != st.size)
            throw ZipError(entry.name.toStdString() + " is damaged: it holds " + std::to_string(entry.content.size())
                           + " octets and declares " + std::to_string(st.size));
        entries.append(entry);
    }
    return entries;
}

} // namespace norva::common
