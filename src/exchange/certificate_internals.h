#pragma once

// Pieces of the certificate classes shared by their source files.

#include "openssl_handles.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <map>

namespace norva::exchange::detail {

// Keys unlocked in this run, by certificate fingerprint.
std::map<QByteArray, EvpPkeyPtr> &unlockedKeys();

// Only a regular file of at most kMaxCertificateFile octets is read; throws
// CertificateError saying why another is refused.
QByteArray readCertificateFile(const QString &path);

Pkcs12Ptr readPkcs12(const QByteArray &bytes);

QDateTime fromAsn1Time(const ASN1_TIME *time);

// "/C=UY/O=X/CN=Y": every attribute in stored order, no escaping.
QString slashForm(const X509_NAME *name);

} // namespace norva::exchange::detail
