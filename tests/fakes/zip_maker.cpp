/*
 * Builds zip archives in memory, either with libzip from a list of items or octet by octet for
 * layouts a library would not produce. The handmade ones share a small set of writers: each entry
 * gets a local header in front of its data, then directory lists the entries and closes the
 * archive. Offsets count from the start of the archive, so the data part must be complete before
 * the directory is written.
 */
#include "zip_maker.h"

#include <zip.h>

#include <QtEndian>

#include <stdexcept>

namespace norva::test {

QByteArray makeZip(const QList<ZipItem> &items)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The archive takes over one reference to the target and drops it on closing; this second one
    // keeps the buffer alive to be read back.
    zip_source_keep(target);
    zip_t *archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open_from_source");
    for (const ZipItem &item : items) {
        const QByteArray name = item.name.toUtf8();
        zip_int64_t index;
        // A trailing slash makes a folder entry, and the item's content is then ignored.
        if (item.name.endsWith(u'/')) {
            index = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // The source only points at the item's octets. They are read when the archive is
            // closed, so the items must stay unchanged until then.
            zip_source_t *data = zip_source_buffer(archive, item.content.constData(),
                                                   zip_uint64_t(item.content.size()), 0);
            index = zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8);
        }
        if (index < 0)
            throw std::runtime_error(zip_strerror(archive));
        if (item.stored)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        // Unix keeps the mode in the upper 16 bits of the external attributes: 0100755 is 0x81ED
        // and is stored as 0x81ED0000.
        if (item.unixMode != 0)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(item.unixMode) << 16);
        else
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_DOS, 0x20);
    }
    // Compression and writing happen here; until now the target holds no archive.
    if (zip_close(archive) < 0)
        throw std::runtime_error(zip_strerror(archive));

    QByteArray bytes;
    zip_source_open(target);
    char chunk[65536];
    zip_int64_t n;
    while ((n = zip_source_read(target, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, qsizetype(n));
    zip_source_close(target);
    zip_source_free(target);
    return bytes;
}

namespace {

// Inverting on entry and on exit allows a previous result to be passed as crc to continue over
// more data.
quint32 crc32(const QByteArray &data, quint32 crc = 0)
{
    crc = ~crc;
    for (const char c : data) {
        crc ^= quint8(c);
        // The subtraction turns the lowest bit into a mask of all ones or all zeros, so the
        // polynomial is applied only when that bit is set.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Zip numbers are little-endian: 0x0102 is written as 02 01. Bits above the lowest 16 are dropped.
void put16(QByteArray &out, quint32 value)
{
    out.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

struct Entry
{
    QByteArray name;
    quint16 method = 0; // 0 stored, 8 deflated
    quint32 crc = 0;
    quint32 compressedSize = 0;
    quint32 size = 0;
    quint32 offset = 0; // of its local header
};

// The fixed part is 30 octets and the name follows, so a five-letter name gives a header of 35.
QByteArray localHeader(const Entry &e)
{
    QByteArray out("PK\x03\x04", 4);
    put16(out, 20);
    put16(out, 0);
    put16(out, e.method);
    put32(out, 0); // time and date
    put32(out, e.crc);
    put32(out, e.compressedSize);
    put32(out, e.size);
    put16(out, quint32(e.name.size()));
    put16(out, 0);
    return out + e.name;
}

// The central directory and its end record, placed at offset.
QByteArray directory(const QList<Entry> &entries, quint32 offset)
{
    QByteArray dir;
    for (const Entry &e : entries) {
        // Each record is 46 octets plus the name, and its offset leads back to the local header.
        dir += QByteArray("PK\x01\x02", 4);
        put16(dir, 20);
        put16(dir, 20);
        put16(dir, 0);
        put16(dir, e.method);
        put32(dir, 0);
        put32(dir, e.crc);
        put32(dir, e.compressedSize);
        put32(dir, e.size);
        put16(dir, quint32(e.name.size()));
        put32(dir, 0); // extra and comment lengths
        put32(dir, 0); // disk, internal attributes
        put32(dir, 0x20);
        put32(dir, e.offset);
        dir += e.name;
    }
    QByteArray end("PK\x05\x06", 4);
    put32(end, 0);
    put16(end, quint32(entries.size()));
    put16(end, quint32(entries.size()));
    // Taken before the end record is joined on, because the size covers only the directory
    // records.
    put32(end, quint32(dir.size()));
    put32(end, offset);
    put16(end, 0);
    return dir + end;
}

} // namespace

QByteArray makeSharedDataZip(int count, qint64 size)
{
    const QByteArray zeros(size, '\0');
    // qCompress writes a length and a zlib stream; the raw deflate lies between
    // the zlib header (2 octets) and its check sum (4).
    const QByteArray zlib = qCompress(zeros, 9);
    // Of qCompress's output, 4 length octets, 2 of header and 4 of check sum are cut, 10 in all,
    // and the deflate data starts at position 6.
    Entry shared{"f0", 8, crc32(zeros), quint32(zlib.size() - 10), quint32(size), 0};
    QByteArray out = localHeader(shared) + zlib.mid(6, zlib.size() - 10);
    QList<Entry> entries;
    for (int i = 1; i <= count; ++i) {
        // Only the name changes. Every copy keeps offset 0, so all records lead to the single
        // local header, which itself says f0.
        Entry e = shared;
        e.name = "f" + QByteArray::number(i);
        entries << e;
    }
    return out + directory(entries, quint32(out.size()));
}

QByteArray makeNestedZip()
{
    const QByteArray inner = "dentro";
    Entry b{"b.txt", 0, crc32(inner), quint32(inner.size()), quint32(inner.size()), 0};
    // The local header does not contain the offset, so it can be built before b's place is known.
    const QByteArray bWhole = localHeader(b) + inner;
    Entry a{"a.txt", 0, crc32(bWhole), quint32(bWhole.size()), quint32(bWhole.size()), 0};
    const QByteArray aHeader = localHeader(a);
    // The header of a.txt takes 30 + 5 = 35 octets, so b.txt starts at 35. It is 41 long with its
    // six octets of data, which puts the directory at 76.
    b.offset = quint32(aHeader.size());
    const QByteArray out = aHeader + bWhole;
    return out + directory({a, b}, quint32(out.size()));
}

} // namespace norva::test
