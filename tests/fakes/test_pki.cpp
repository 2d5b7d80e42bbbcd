/*
 * Makes RSA keys, a self-signed authority and certificates signed by it with OpenSSL, and exports
 * them as PEM, DER or PKCS#12. The TestPki constructor builds the authority and one shared key;
 * issue then passes a CertSpec to build, which assembles and signs the certificate. Handles are
 * shared pointers to void, so the header needs no OpenSSL types and copies refer to the same
 * object. Failures that are checked end in fail, which throws with OpenSSL's reason.
 */
#include "test_pki.h"

#include <QFile>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace norva::test {

namespace {

// The pointer is borrowed from the handle: the caller must not free it, and it lives as long as
// some copy of the key.
EVP_PKEY *keyOf(const TestKey &key)
{
    return static_cast<EVP_PKEY *>(key.handle.get());
}

X509 *certOf(const TestCertificate &cert)
{
    return static_cast<X509 *>(cert.handle.get());
}

// Takes the oldest entry off OpenSSL's error queue and adds it to the message. With an empty queue
// the buffer stays an empty string, so the message ends after the colon.
[[noreturn]] void fail(const char *what)
{
    char buffer[256] = "";
    if (const unsigned long code = ERR_get_error())
        ERR_error_string_n(code, buffer, sizeof buffer);
    throw std::runtime_error(std::string("test PKI: ") + what + ": " + buffer);
}

TestKey newKey()
{
    EVP_PKEY *key = EVP_RSA_gen(2048);
    if (!key)
        fail("generating a key");
    // A void pointer cannot know how to free its object, so the deleter carries the real type.
    return TestKey{std::shared_ptr<void>(key, [](void *k) { EVP_PKEY_free(static_cast<EVP_PKEY *>(k)); })};
}

// Builds the name entry by entry, and the caller owns the result. Position -1 with set 0 appends
// each entry as a component of its own, which keeps the order of the list and allows a type to
// appear more than once.
X509_NAME *makeName(const QList<NameEntry> &entries)
{
    X509_NAME *name = X509_NAME_new();
    for (const NameEntry &entry : entries) {
        // The 0 accepts both OpenSSL's names and dotted OIDs.
        ASN1_OBJECT *object = OBJ_txt2obj(entry.type.toUtf8().constData(), 0);
        if (!object)
            fail("unknown name type");
        int ok;
        // A BMPString holds two octets per character, high one first, so they are written by hand:
        // A (U+0041) becomes 00 41.
        if (entry.asn1Type == V_ASN1_BMPSTRING) {
            QByteArray bmp;
            for (const QChar c : entry.value) {
                bmp += char(c.unicode() >> 8);
                bmp += char(c.unicode() & 0xFF);
            }
            ok = X509_NAME_add_entry_by_OBJ(name, object, V_ASN1_BMPSTRING,
                                            reinterpret_cast<const unsigned char *>(bmp.constData()),
                                            int(bmp.size()), -1, 0);
        } else if (entry.asn1Type != 0) {
            // Other explicit types get one Latin-1 octet per character, and the string type is
            // stored as asked. This lets a test choose an encoding that OpenSSL would not pick
            // itself.
            const QByteArray latin = entry.value.toLatin1();
            ok = X509_NAME_add_entry_by_OBJ(name, object, entry.asn1Type,
                                            reinterpret_cast<const unsigned char *>(latin.constData()),
                                            int(latin.size()), -1, 0);
        } else {
            const QByteArray utf8 = entry.value.toUtf8();
            // With MBSTRING_UTF8 the type says how the input is encoded, and OpenSSL picks the
            // stored string type for the attribute.
            ok = X509_NAME_add_entry_by_OBJ(name, object, MBSTRING_UTF8,
                                            reinterpret_cast<const unsigned char *>(utf8.constData()),
                                            int(utf8.size()), -1, 0);
        }
        // The entry has its own copy of the object, so it is freed before the result is checked,
        // on success and on failure alike.
        ASN1_OBJECT_free(object);
        if (!ok)
            fail("adding a name entry");
    }
    return name;
}

// The value is in OpenSSL's configuration syntax, where a leading critical marks the extension as
// critical. The certificate must already hold its public key, and the issuer its key identifier,
// because hash and keyid are computed from them.
void addExtension(X509 *cert, X509 *issuer, int nid, const QByteArray &value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Gives the extension code the two certificates it reads: the subject's for hash, the issuer's
    // for keyid.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.constData());
    if (!ext || !X509_add_ext(cert, ext, -1))
        fail("adding an extension");
    // X509_add_ext stored a copy, so this one is released here.
    X509_EXTENSION_free(ext);
}

// Assembles and signs one certificate. With a null issuer it is self-signed: the subject also
// serves as issuer name, and its own key signs. An issuer needs its matching issuerKey, or the
// signature will not verify against the issuer's public key.
TestCertificate build(const QList<NameEntry> &subject, const QString &serialHex, const QDateTime &from,
                      const QDateTime &to, const TestKey &key, X509 *issuer, EVP_PKEY *issuerKey,
                      const QStringList &dns, const QStringList &ips, bool isCa)
{
    X509 *cert = X509_new();
    // Ownership passes to the result at once, so the certificate is released if a later step
    // throws.
    TestCertificate result{std::shared_ptr<void>(cert, [](void *c) { X509_free(static_cast<X509 *>(c)); }), key};
    // Versions count from zero, so 2 is X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);

    BIGNUM *serial = nullptr;
    // The serial is read as hexadecimal, so the authority's 1000 is 4096 in decimal. The number is
    // allocated here because the pointer starts as null.
    if (!BN_hex2bn(&serial, serialHex.toLatin1().constData()))
        fail("serial number");
    BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert));
    BN_free(serial);

    ASN1_TIME_set(X509_getm_notBefore(cert), time_t(from.toSecsSinceEpoch()));
    ASN1_TIME_set(X509_getm_notAfter(cert), time_t(to.toSecsSinceEpoch()));
    X509_NAME *name = makeName(subject);
    X509_set_subject_name(cert, name);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    // Both setters copy the name, so it can go once subject and issuer are set.
    X509_NAME_free(name);
    // Must come before the subject key identifier below, which is a hash of this public key.
    X509_set_pubkey(cert, keyOf(key));

    X509 *signer = issuer ? issuer : cert;
    if (isCa) {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert, signer, NID_basic_constraints, "CA:FALSE");
        addExtension(cert, signer, NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment");
    }
    addExtension(cert, signer, NID_subject_key_identifier, "hash");
    // A self-signed certificate gets no authority key identifier.
    if (issuer)
        addExtension(cert, signer, NID_authority_key_identifier, "keyid");
    // All names go into one extension as a comma-separated list, such as DNS:a,DNS:b; with no
    // names the extension is left out.
    QStringList alt;
    for (const QString &d : dns)
        alt << QStringLiteral("DNS:") + d;
    for (const QString &ip : ips)
        alt << QStringLiteral("IP:") + ip;
    if (!alt.isEmpty())
        addExtension(cert, signer, NID_subject_alt_name, alt.join(u',').toLatin1());

    // Signing comes last because the signature covers all the fields and extensions set above.
    if (!X509_sign(cert, issuerKey ? issuerKey : keyOf(key), EVP_sha256()))
        fail("signing a certificate");
    return result;
}

} // namespace

// Writes the key without encryption, since no cipher or pass phrase is given.
QByteArray TestKey::pem() const
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, keyOf(*this), nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The memory belongs to the BIO, so it is copied before the BIO is freed.
    QByteArray out(data, int(size));
    BIO_free(bio);
    return out;
}

QByteArray TestCertificate::pem() const
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certOf(*this));
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray out(data, int(size));
    BIO_free(bio);
    return out;
}

QByteArray TestCertificate::der() const
{
    unsigned char *data = nullptr;
    // With a null pointer OpenSSL allocates the output itself, and it must be released with
    // OPENSSL_free after the copy.
    const int size = i2d_X509(certOf(*this), &data);
    QByteArray out(reinterpret_cast<const char *>(data), size);
    OPENSSL_free(data);
    return out;
}

TestPki::TestPki(const QList<NameEntry> &caName)
    : m_sharedKey(newKey())
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The authority has a key of its own, apart from the shared one. Starting a day ago and
    // lasting five years, it covers the default span of an issued certificate, from an hour ago to
    // a year ahead.
    m_ca = build(caName, QStringLiteral("1000"), now.addDays(-1), now.addYears(5), newKey(), nullptr, nullptr, {},
                 {}, true);
}

// Certificates issued without newKey share one key pair, which saves generating a key for each.
// Only invalid dates are replaced by defaults, so a test can ask for an expired certificate.
TestCertificate TestPki::issue(const CertSpec &spec) const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return build(spec.subject, spec.serialHex, spec.notBefore.isValid() ? spec.notBefore : now.addSecs(-3600),
                 spec.notAfter.isValid() ? spec.notAfter : now.addYears(1), spec.newKey ? newKey() : m_sharedKey,
                 certOf(m_ca), keyOf(m_ca.key), spec.dnsNames, spec.ipAddresses, false);
}

// Cert and key are taken as given and not compared, so a test can pair a certificate with a
// foreign key. The first branch handles an empty key, and legacy has no effect there.
QByteArray TestPki::pkcs12(const TestCertificate &cert, const TestKey &key, const QString &passPhrase,
                           const QString &friendlyName, bool legacy)
{
    const QByteArray pass = passPhrase.toUtf8();
    const QByteArray name = friendlyName.toUtf8();
    if (!key.handle) {
        // A certificate alone, in clear.
        STACK_OF(PKCS12_SAFEBAG) *bags = nullptr;
        PKCS12_SAFEBAG *certBag = PKCS12_add_cert(&bags, certOf(cert));
        if (!certBag)
            fail("making the PKCS#12 bags");
        if (!name.isEmpty())
            PKCS12_add_friendlyname_utf8(certBag, name.constData(), int(name.size()));
        STACK_OF(PKCS7) *safes = nullptr;
        // The -1 asks for no encryption, so the pass phrase serves only the MAC set below.
        if (!PKCS12_add_safe(&safes, bags, -1, 0, nullptr))
            fail("making the PKCS#12 safes");
        PKCS12 *p12 = PKCS12_add_safes(safes, 0);
        // The length -1 makes OpenSSL read the pass phrase up to its terminating zero.
        if (!p12 || !PKCS12_set_mac(p12, pass.constData(), -1, nullptr, 0, PKCS12_DEFAULT_ITER, EVP_sha256()))
            fail("making the PKCS#12 file");
        unsigned char *data = nullptr;
        const int size = i2d_PKCS12(p12, &data);
        QByteArray out(reinterpret_cast<const char *>(data), size);
        OPENSSL_free(data);
        PKCS12_free(p12);
        sk_PKCS7_pop_free(safes, PKCS7_free);
        sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
        return out;
    }
    STACK_OF(PKCS12_SAFEBAG) *bags = nullptr;
    PKCS12_SAFEBAG *certBag = PKCS12_add_cert(&bags, certOf(cert));
    // The key bag is encrypted on its own here, before it goes into any safe.
    PKCS12_SAFEBAG *keyBag = PKCS12_add_key(&bags, keyOf(key), 0, PKCS12_DEFAULT_ITER,
                                            legacy ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : NID_aes_256_cbc,
                                            pass.constData());
    if (!certBag || !keyBag)
        fail("making the PKCS#12 bags");
    // The same local key id on both bags is what tells an importer that this key belongs to this
    // certificate. The value only has to be equal in the two.
    const unsigned char id[] = {0x01, 0x02, 0x03, 0x04};
    PKCS12_add_localkeyid(certBag, const_cast<unsigned char *>(id), sizeof id);
    PKCS12_add_localkeyid(keyBag, const_cast<unsigned char *>(id), sizeof id);
    if (!name.isEmpty()) {
        PKCS12_add_friendlyname_utf8(certBag, name.constData(), int(name.size()));
        PKCS12_add_friendlyname_utf8(keyBag, name.constData(), int(name.size()));
    }
    // Certificates in one bag set encrypted as older exports do, the key in another.
    STACK_OF(PKCS12_SAFEBAG) *keyBags = sk_PKCS12_SAFEBAG_new_null();
    // Moves the key bag from one stack to the other. It must be in exactly one of them, because
    // both stacks free their bags at the end.
    sk_PKCS12_SAFEBAG_push(keyBags, sk_PKCS12_SAFEBAG_delete_ptr(bags, keyBag));
    STACK_OF(PKCS7) *safes = nullptr;
    // The certificate's safe is encrypted as a whole, while the key's safe is left plain because
    // its bag is already encrypted.
    if (!PKCS12_add_safe(&safes, bags, legacy ? NID_pbe_WithSHA1And40BitRC2_CBC : NID_aes_256_cbc,
                         PKCS12_DEFAULT_ITER, pass.constData())
        || !PKCS12_add_safe(&safes, keyBags, -1, 0, nullptr))
        fail("making the PKCS#12 safes");
    PKCS12 *p12 = PKCS12_add_safes(safes, 0);
    // The MAC is computed over the finished safes, so it follows every change to the bags.
    if (!p12 || !PKCS12_set_mac(p12, pass.constData(), -1, nullptr, 0, PKCS12_DEFAULT_ITER,
                                legacy ? EVP_sha1() : EVP_sha256()))
        fail("making the PKCS#12 file");
    unsigned char *data = nullptr;
    const int size = i2d_PKCS12(p12, &data);
    QByteArray out(reinterpret_cast<const char *>(data), size);
    OPENSSL_free(data);
    PKCS12_free(p12);
    sk_PKCS7_pop_free(safes, PKCS7_free);
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    sk_PKCS12_SAFEBAG_pop_free(keyBags, PKCS12_SAFEBAG_free);
    return out;
}

// An existing file is replaced. False means it could not be opened or took fewer octets than
// given.
bool TestPki::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace norva::test
