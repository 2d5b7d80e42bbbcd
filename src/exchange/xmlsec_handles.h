/*
 * Owning handles that destroy xmlsec objects with the library's own functions on every way out of
 * a scope.
 */
#pragma once

#include <xmlsec/xmlsec.h>
#include <xmlsec/keys.h>
#include <xmlsec/keysdata.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/xmldsig.h>

#include <memory>

namespace norva::exchange {

struct XmlSecKeyDeleter
{
    void operator()(xmlSecKeyPtr key) const noexcept { xmlSecKeyDestroy(key); }
};
// Key data not yet handed to a key.
struct XmlSecKeyDataDeleter
{
    // A key destroys the data it has adopted, so release this handle after the handover or the
    // data is freed twice.
    void operator()(xmlSecKeyDataPtr data) const noexcept { xmlSecKeyDataDestroy(data); }
};
struct XmlSecDSigCtxDeleter
{
    void operator()(xmlSecDSigCtxPtr ctx) const noexcept { xmlSecDSigCtxDestroy(ctx); }
};
struct XmlSecKeysMngrDeleter
{
    // A signature context only points to its manager, so the manager must outlive it.
    void operator()(xmlSecKeysMngrPtr manager) const noexcept { xmlSecKeysMngrDestroy(manager); }
};

using XmlSecKeyPtr = std::unique_ptr<xmlSecKey, XmlSecKeyDeleter>;
using XmlSecKeyDataPtr = std::unique_ptr<xmlSecKeyData, XmlSecKeyDataDeleter>;
using XmlSecDSigCtxPtr = std::unique_ptr<xmlSecDSigCtx, XmlSecDSigCtxDeleter>;
using XmlSecKeysMngrPtr = std::unique_ptr<xmlSecKeysMngr, XmlSecKeysMngrDeleter>;

} // namespace norva::exchange
