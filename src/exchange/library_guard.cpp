/*
 * Starts the process-wide C libraries in order of dependence and undoes them in reverse. The
 * constructor fills a local State, noting each xmlsec step once it succeeds, and moves it into the
 * guard only at the end. A throw midway therefore destroys that State, which shuts down just what
 * was started.
 */
#include "library_guard.h"

#include "exchange_errors.h"

#include <common/http/curl_global.h>

#include <libxml/parser.h>
#include <openssl/provider.h>
#include <xmlsec/crypto.h>
#include <xmlsec/xmlsec.h>

namespace norva::exchange {

namespace {
bool g_running = false;
}

struct LibraryGuard::State
{
    std::unique_ptr<common::CurlGlobal> curl;
    OSSL_PROVIDER *defaultProvider = nullptr;
    OSSL_PROVIDER *legacyProvider = nullptr;
    bool xmlsec = false;
    bool xmlsecCryptoApp = false;
    bool xmlsecCrypto = false;

    // The xmlsec back end goes before the providers whose algorithms it uses; curl, a member, is
    // released after this body.
    ~State()
    {
        if (xmlsecCrypto)
            xmlSecCryptoShutdown();
        if (xmlsecCryptoApp)
            xmlSecCryptoAppShutdown();
        if (xmlsec)
            xmlSecShutdown();
        if (legacyProvider)
            OSSL_PROVIDER_unload(legacyProvider);
        if (defaultProvider)
            OSSL_PROVIDER_unload(defaultProvider);
    }
};

LibraryGuard::LibraryGuard()
{
    if (g_running)
        throw std::logic_error("the exchange libraries are already started");
    auto state = std::make_unique<State>();
    state->curl = std::make_unique<common::CurlGlobal>();
    xmlInitParser();

    // Naming one provider turns off the implicit default one: name both.
    state->defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
    // Null when the provider is not installed: the start goes on, and legacyProviderLoaded()
    // tells.
    state->legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");

    if (xmlSecInit() < 0)
        throw SignError("xmlsec could not start");
    state->xmlsec = true;
    if (xmlSecCheckVersion() != 1)
        throw SignError("the xmlsec library in use does not match the one built against");
    if (xmlSecCryptoAppInit(nullptr) < 0)
        throw SignError("xmlsec could not start OpenSSL");
    state->xmlsecCryptoApp = true;
    if (xmlSecCryptoInit() < 0)
        throw SignError("xmlsec could not start its OpenSSL back end");
    state->xmlsecCrypto = true;

    m_state = std::move(state);
    // Set last, so a start that threw leaves it false and another guard can be made.
    g_running = true;
}

LibraryGuard::~LibraryGuard() noexcept
{
    m_state.reset();
    g_running = false;
}

bool LibraryGuard::legacyProviderLoaded() const
{
    return m_state->legacyProvider != nullptr;
}

} // namespace norva::exchange
