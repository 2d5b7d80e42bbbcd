#pragma once

#include <common/support_downloads.h>

#include <QByteArray>

namespace norva::exchange {

// Checks a detached SHA-256 signature over content (RSA PKCS#1 v1.5 or ECDSA,
// as "openssl dgst -sha256 -sign" makes it) with a PEM public key.
common::SignatureCheck verifyDetachedSignature(const QByteArray &content, const QByteArray &signature,
                                               const QByteArray &publicKeyPem);

} // namespace norva::exchange
