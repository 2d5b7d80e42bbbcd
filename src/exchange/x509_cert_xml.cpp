// Certificates taken from a PKCS#12 file, from base64 text and from a signed
// document, and the SHA-1 digest of a text.
#include "certificate_internals.h"
#include "exchange_errors.h"
#include "openssl_handles.h"
#include "x509_certificate.h"
#include "x509_signer.h"

#include <common/xml/xml_handles.h>
#include <common/xml/xml_nodes.h>

#include <openssl/err.h>

#include <QCryptographicHash>

namespace norva::exchange {

namespace {

// The last child element whose name as written, upper-cased, is one of names.
const xmlNode *lastChildNamed(const xmlNode *parent, std::initializer_list<QLatin1String> names)
{
    // Later matches replace earlier ones, so the last wins. A null parent gives null, which lets
    // lookups be chained without checks between them.
    const xmlNode *found = nullptr;
    for (const xmlNode *child = parent ? parent->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        // Only the child's name is upper-cased, so the names passed in must already be upper case.
        const QString name = common::qualifiedName(child).toUpper();
        for (const QLatin1String &wanted : names)
            if (name == wanted)
                found = child;
    }
    return found;
}

// The first child element with exactly that local name.
const xmlNode *childNamed(const xmlNode *parent, const char *name)
{
    // Unlike lastChildNamed, this compares with case, ignores any namespace prefix and stops at
    // the first match. A null parent gives null here as well.
    for (const xmlNode *child = parent ? parent->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, BAD_CAST name))
            return child;
    return nullptr;
}

} // namespace

// Every failure returns false without saying which: unreadable file, no PKCS#12, wrong phrase, no
// certificate, or a key that does not fit. The certificate held before is replaced only after all
// checks pass.
bool TX509Certificate::LoadFromPfx(const QString &filename, const QString &pass)
{
    QByteArray bytes;
    try {
        bytes = detail::readCertificateFile(filename);
    } catch (const CertificateError &) {
        return false;
    }
    Pkcs12Ptr p12 = detail::readPkcs12(bytes);
    if (!p12) {
        ERR_clear_error();
        return false;
    }
    const QByteArray phrase = pass.toUtf8();
    EVP_PKEY *rawKey = nullptr;
    X509 *rawCert = nullptr;
    const bool parsed = PKCS12_parse(p12.get(), phrase.constData(), &rawKey, &rawCert, nullptr) == 1;
    EvpPkeyPtr key(rawKey);
    X509Ptr x509(rawCert);
    ERR_clear_error();
    // A file without a private key is accepted; a key that is present must belong to the
    // certificate.
    if (!parsed || !x509 || (key && X509_check_private_key(x509.get(), key.get()) != 1))
        return false;

    // No store file: the key is held with the certificate and never asked for.
    *cert = StoredCertificate(std::shared_ptr<X509>(x509.release(), X509_free),
                              std::shared_ptr<EVP_PKEY>(key.release(), EVP_PKEY_free), QString());
    cargo_datos();
    return true;
}

// Unlike LoadFromPfx, bad input throws CertificateError, and the held certificate then stays as it
// was. The result never has a private key.
bool TX509Certificate::LoadFromBase64(const QString &encodedCert)
{
    QByteArray text = encodedCert.toLatin1();
    // Strict decoding would stop at line breaks and blanks, so wrapped text is joined first.
    text.replace('\r', "").replace('\n', "").replace('\t', "").replace(' ', "");
    // Base64 takes 4 characters for 3 octets. The limit works out at 1398105, just enough for the
    // 1398104 characters of a 1 MiB certificate, and is tested before decoding allocates anything.
    if (text.size() > kMaxCertificateFile * 4 / 3 + 4)
        throw CertificateError("the certificate text is too long");
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        throw CertificateError("the certificate text is not base64");
    // d2i_X509 moves the pointer it is given, so it gets one of its own.
    const auto *der = reinterpret_cast<const unsigned char *>(decoded.decoded.constData());
    X509Ptr x509(d2i_X509(nullptr, &der, long(decoded.decoded.size())));
    ERR_clear_error();
    if (!x509)
        throw CertificateError("the certificate text holds no certificate");
    *cert = StoredCertificate(std::shared_ptr<X509>(x509.release(), X509_free), nullptr, QString());
    cargo_datos();
    return true;
}

QString TX509Signer::sha1ENC(const QString &Input) const
{
    return Sha1Base64(Input);
}

// Returns null when any element on the way down to X509Certificate is absent. An element that is
// there but holds no usable certificate makes LoadFromBase64 throw instead.
std::unique_ptr<TX509Certificate> TX509Signer::X509CertOnXml(const xmlNode *RootNode) const
{
    const xmlNode *signature = lastChildNamed(RootNode, {QLatin1String("SIGNATURE")});
    const xmlNode *keyInfo = lastChildNamed(signature, {QLatin1String("KEYINFO"), QLatin1String("DS:KEYINFO")});
    const xmlNode *certificate = childNamed(childNamed(keyInfo, "X509Data"), "X509Certificate");
    if (!certificate)
        return nullptr;
    // A "+" lost to URL decoding comes back as a blank.
    QString text = common::XmlNodeText(certificate).trimmed();
    // This must follow trimmed(), or outer blanks would become plus signs, and precede
    // LoadFromBase64, which deletes blanks: "ab cd" has to arrive as "ab+cd", not "abcd".
    text.replace(u' ', u'+');
    auto loaded = std::make_unique<TX509Certificate>();
    loaded->LoadFromBase64(text);
    return loaded;
}

} // namespace norva::exchange
