#pragma once

namespace norva::common {

// Process-wide libcurl start and end; the program's library guard owns one.
class CurlGlobal
{
public:
    CurlGlobal();
    ~CurlGlobal() noexcept;
    CurlGlobal(const CurlGlobal &) = delete;
    CurlGlobal &operator=(const CurlGlobal &) = delete;
};

} // namespace norva::common
