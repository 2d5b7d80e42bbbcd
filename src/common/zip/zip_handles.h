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

} // namespace norva::common::detail
