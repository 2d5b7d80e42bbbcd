#include "zip_maker.h"

#include <zip.h>

#include <stdexcept>

namespace norva::test {

QByteArray makeZip(const QList<ZipItem> &items)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    zip_t *archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open_from_source");
    for (const ZipItem &item : items) {
        const QByteArray name = item.name.toUtf8();
        zip_int64_t index;
        if (item.name.endsWith(u'/')) {
            index = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t *data = zip_source_buffer(archive, item.content.constData(),
                                                   zip_uint64_t(item.content.size()), 0);
            index = zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8);
        }
        if (index < 0)
            throw std::runtime_error(zip_strerror(archive));
        if (item.stored)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        if (item.unixMode != 0)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(item.unixMode) << 16);
        else
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_DOS, 0x20);
    }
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

} // namespace norva::test
