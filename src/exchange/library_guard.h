#pragma once

#include <memory>

namespace norva::common {
class CurlGlobal;
}

namespace norva::exchange {

// Starts, once for the process, every C library the exchange uses: libcurl,
// libxml2, xmlsec with its OpenSSL back end, and OpenSSL's legacy provider
// (older .pfx files exported from Windows need its ciphers). main() and the
// tests own one; a second one at the same time is refused.
class LibraryGuard
{
public:
    LibraryGuard();
    ~LibraryGuard() noexcept;
    LibraryGuard(const LibraryGuard &) = delete;
    LibraryGuard &operator=(const LibraryGuard &) = delete;

    // True when the legacy provider could be loaded.
    bool legacyProviderLoaded() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace norva::exchange
