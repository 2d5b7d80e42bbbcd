#pragma once

#include <zip.h>

#include <memory>

namespace norva::common::detail {

struct ZipSourceDeleter
{
    void operator()(zip_source_t *source) const noexcept { zip_source_free(source); }
};
struct ZipDiscarder
{
    void operator()(zip_t *archive) const noexcept { zip_discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *file) const noexcept { zip_fclose(file); }
};
using ZipSourcePtr = std::unique_ptr<zip_source_t, ZipSourceDeleter>;
using ZipPtr = std::unique_ptr<zip_t, ZipDiscarder>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

// An archive read from octets that must outlive it, its consistency checked;
// null with error set when it cannot be opened.
inline ZipPtr openArchiveOver(const char *bytes, zip_uint64_t size, zip_error_t *error)
{
    zip_source_t *source = zip_source_buffer_create(bytes, size, 0, error);
    if (!source)
        return nullptr;
    ZipPtr archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, error));
    if (!archive)
        zip_source_free(source);
    return archive;
}

} // namespace norva::common::detail
