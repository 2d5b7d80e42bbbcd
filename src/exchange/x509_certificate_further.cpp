/*
 * Loads a certificate from a file or by the "/SN=" value of its subject, and writes the loaded one
 * out as a PKCS#7 bundle or as base64. LoadFromFile tries DER, then PEM, then PKCS#12, and stops
 * at the first form that fits. Both working loads keep their result in a local until it is
 * certain, then assign through cert and call cargo_datos, so a failure leaves the object as it
 * was.
 */
#include "x509_certificate.h"

#include "certificate_internals.h"
#include "exchange_errors.h"
#include "openssl_handles.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>

#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace norva::exchange {

namespace {

struct Pkcs7Deleter
{
    void operator()(PKCS7 *p) const noexcept { PKCS7_free(p); }
};
using Pkcs7Ptr = std::unique_ptr<PKCS7, Pkcs7Deleter>;

X509Ptr readDer(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    // d2i_X509 moves data past the octets it has parsed, which is what the test below relies on. A
    // certificate followed by a single line feed leaves data one octet short of the end and is
    // refused as DER.
    X509Ptr x509(d2i_X509(nullptr, &data, long(bytes.size())));
    // The whole file must be the certificate, not something that starts like one.
    if (x509 && data != reinterpret_cast<const unsigned char *>(bytes.constData()) + bytes.size())
        x509.reset();
    return x509;
}

X509Ptr readPem(const QByteArray &bytes)
{
    // The BIO reads from bytes without copying, so bytes must outlive it. The first certificate
    // block is taken, and other blocks before it are skipped.
    BioPtr bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
    return X509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// A PKCS#12 file that opens without a pass phrase: the empty one, or none.
std::optional<StoredCertificate> readOpenPkcs12(const QByteArray &bytes, const QString &file)
{
    // PKCS#12 derives different keys from an empty pass phrase and from none, hence the two
    // attempts.
    for (const char *pass : {"", static_cast<const char *>(nullptr)}) {
        Pkcs12Ptr p12 = detail::readPkcs12(bytes);
        if (!p12)
            return std::nullopt;
        EVP_PKEY *key = nullptr;
        X509 *cert = nullptr;
        STACK_OF(X509) *others = nullptr;
        const bool parsed = PKCS12_parse(p12.get(), pass, &key, &cert, &others) == 1;
        // The owners take over before any result is tested, so that continue and return free
        // whatever the parse handed out.
        EvpPkeyPtr keyOwner(key);
        X509Ptr certOwner(cert);
        // sk_X509_shift takes the certificate out of this stack, so it is not freed twice.
        const X509StackPtr othersOwner(others);
        // Without a key the certificate is among the others.
        if (parsed && !certOwner && others && sk_X509_num(others) > 0)
            certOwner.reset(sk_X509_shift(others));
        if (!parsed || !certOwner)
            continue;
        // A key that does not belong to the certificate is dropped; the certificate is still
        // returned, without a key.
        if (keyOwner && X509_check_private_key(certOwner.get(), keyOwner.get()) != 1)
            keyOwner.reset();
        return StoredCertificate(std::shared_ptr<X509>(certOwner.release(), X509_free),
                                 std::shared_ptr<EVP_PKEY>(keyOwner.release(), EVP_PKEY_free), file);
    }
    return std::nullopt;
}

} // namespace

bool TX509Certificate::LoadFromFile(const QString &Filename)
{
    QByteArray bytes;
    try {
        bytes = detail::readCertificateFile(Filename);
    } catch (const CertificateError &) {
        return false;
    }
    std::optional<StoredCertificate> loaded;
    if (X509Ptr x509 = readDer(bytes); x509)
        loaded = StoredCertificate(std::shared_ptr<X509>(x509.release(), X509_free), nullptr, Filename);
    else if (X509Ptr pem = readPem(bytes); pem)
        loaded = StoredCertificate(std::shared_ptr<X509>(pem.release(), X509_free), nullptr, Filename);
    else
        loaded = readOpenPkcs12(bytes, Filename);
    // Even a successful load may have failed first as DER. Those entries would stay in the
    // thread's OpenSSL error queue and turn up in a later, unrelated report.
    ERR_clear_error();
    if (!loaded)
        return false;
    *cert = *loaded;
    cargo_datos();
    return true;
}

bool TX509Certificate::SaveToFile(const QString &Filename) const
{
    if (cert->isEmpty())
        return false;
    // A degenerate signedData: certificates only, no signer.
    Pkcs7Ptr p7(PKCS7_new());
    // PKCS7_add_certificate takes a reference of its own, so freeing p7 leaves the loaded
    // certificate intact.
    if (!p7 || PKCS7_set_type(p7.get(), NID_pkcs7_signed) != 1
        || PKCS7_content_new(p7.get(), NID_pkcs7_data) != 1 || PKCS7_add_certificate(p7.get(), cert->x509()) != 1) {
        ERR_clear_error();
        return false;
    }
    unsigned char *encoded = nullptr;
    const int length = i2d_PKCS7(p7.get(), &encoded);
    const OpenSslMemPtr<unsigned char> der(encoded);
    ERR_clear_error();
    if (length <= 0)
        return false;

    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile file(Filename);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(reinterpret_cast<const char *>(der.get()), length) != length) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool TX509Certificate::LoadByIssuerSerial(const QString &, const QString &)
{
    return false;
}

bool TX509Certificate::LoadByRUT(const QString &Rut)
{
    std::optional<StoredCertificate> found;
    for (const StoredCertificate &candidate : WinStorage.certificates()) {
        const QString slash = detail::slashForm(X509_get_subject_name(candidate.x509()));
        // "/SN=" and the three letters after it (normally "RUC") are skipped.
        const qsizetype at = slash.indexOf(QStringLiteral("/SN="));
        // In "/C=UY/SN=RUC123456789012" the marker is at 5, and 5 + 7 = 12 is where the number
        // starts.
        const QString compared = at < 0 ? QString() : slash.mid(at + 7, 12);
        if (compared == Rut)
            found = candidate;
    }
    if (!found)
        return false;
    *cert = *found;
    cargo_datos();
    return true;
}

QString TX509Certificate::GetEncodeCert() const
{
    if (cert->isEmpty())
        return {};
    unsigned char *encoded = nullptr;
    const int length = i2d_X509(cert->x509(), &encoded);
    const OpenSslMemPtr<unsigned char> der(encoded);
    if (length <= 0)
        return {};
    // toBase64 adds no line breaks, so the text is a single line.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(der.get()), length).toBase64());
}

} // namespace norva::exchange
