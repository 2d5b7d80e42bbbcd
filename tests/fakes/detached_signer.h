#pragma once

#include "test_pki.h"

#include <QByteArray>

namespace norva::test {

// The public half of a test key, as a PEM "PUBLIC KEY".
QByteArray publicKeyPem(const TestKey &key);

// A SHA-256 signature of content, as "openssl dgst -sha256 -sign" writes it.
QByteArray signDetached(const TestKey &key, const QByteArray &content);

} // namespace norva::test
