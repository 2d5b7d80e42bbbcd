/*
 * Keeps certificates with their private keys as PKCS#12 files in one folder, each named by a
 * running number and the certificate's fingerprint. Import opens the given file with its pass
 * phrase, checks key and validity, and writes a new file with the certificates in clear and the
 * key encrypted. That form lets the listing show certificates without a phrase. Import also puts
 * the opened key into the run's map of unlocked keys, from which removal and forgetting take it
 * out. The listing passes over files it cannot use, while import and removal throw
 * CertificateError.
 */
#include "certificate_store.h"

#include "certificate_internals.h"
#include "exchange_errors.h"
#include "openssl_handles.h"
#include "private_files.h"

#include <common/clock.h>
#include <common/folders.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <openssl/err.h>

#include <map>

namespace norva::exchange {

namespace {

// Empties the thread's OpenSSL error queue, oldest error first; ERR_get_error takes each one out
// and gives 0 when none is left.
QString openSslErrors()
{
    QStringList texts;
    char buffer[256];
    while (const unsigned long code = ERR_get_error()) {
        ERR_error_string_n(code, buffer, sizeof buffer);
        texts << QString::fromUtf8(buffer);
    }
    return texts.join(QStringLiteral("; "));
}

// Adds whatever the queue holds in brackets, or leaves the text alone when it is empty. Errors
// left by earlier work would show up here, which is why they are cleared beforehand.
[[noreturn]] void fail(const QString &text, CertificateError::Reason reason = CertificateError::Reason::Other)
{
    const QString detail = openSslErrors();
    throw CertificateError((detail.isEmpty() ? text : text + QStringLiteral(" (") + detail + u')').toStdString(),
                           reason);
}

// The identifier by which a PKCS#12 file ties a key to its certificate, copied so that it outlives
// the bag. Empty when the attribute is absent or is no octet string.
QByteArray localKeyId(const PKCS12_SAFEBAG *bag)
{
    const ASN1_TYPE *id = PKCS12_SAFEBAG_get0_attr(bag, NID_localKeyID);
    if (!id || id->type != V_ASN1_OCTET_STRING)
        return {};
    return QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(id->value.octet_string)),
                      ASN1_STRING_length(id->value.octet_string));
}

// A certificate held back until every safe is read, since the key bag that decides between them
// may come later.
struct CertBag
{
    std::shared_ptr<X509> x509;
    QByteArray keyId;
    QString friendlyName;
};

// What a store file shows without its pass phrase: the certificates in clear
// and whether a key bag is there.
bool readListing(const QByteArray &bytes, std::shared_ptr<X509> &x509, QString &friendlyName, bool &hasKey)
{
    Pkcs12Ptr p12 = detail::readPkcs12(bytes);
    if (!p12)
        return false;
    Pkcs7StackPtr safes(PKCS12_unpack_authsafes(p12.get()));
    if (!safes)
        return false;

    QList<CertBag> certs;
    QByteArray keyId;
    hasKey = false;
    for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
        PKCS7 *safe = sk_PKCS7_value(safes.get(), i);
        if (OBJ_obj2nid(safe->type) != NID_pkcs7_data)
            continue; // encrypted: not readable without the phrase
        SafeBagStackPtr bags(PKCS12_unpack_p7data(safe));
        if (!bags)
            continue;
        for (int j = 0; j < sk_PKCS12_SAFEBAG_num(bags.get()); ++j) {
            const PKCS12_SAFEBAG *bag = sk_PKCS12_SAFEBAG_value(bags.get(), j);
            switch (PKCS12_SAFEBAG_get_nid(bag)) {
            case NID_certBag:
                if (PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate) {
                    CertBag cert;
                    cert.x509 = X509Ptr(PKCS12_SAFEBAG_get1_cert(bag));
                    cert.keyId = localKeyId(bag);
                    // OpenSSL hands over a newly allocated string, which the pointer frees.
                    const OpenSslStringPtr name(PKCS12_get_friendlyname(const_cast<PKCS12_SAFEBAG *>(bag)));
                    if (name)
                        cert.friendlyName = QString::fromUtf8(name.get());
                    if (cert.x509)
                        certs.append(cert);
                }
                break;
            case NID_keyBag:
            case NID_pkcs8ShroudedKeyBag:
                // The attributes of a shrouded key bag lie outside its encrypted part, so the
                // identifier can be read without the phrase. With several key bags the last one's
                // identifier counts.
                hasKey = true;
                keyId = localKeyId(bag);
                break;
            default:
                break;
            }
        }
    }
    // Safes and bags passed over may have left errors in the queue, which a later fail would
    // otherwise quote.
    ERR_clear_error();
    if (certs.isEmpty())
        return false;
    // The first certificate stands unless another carries the key's identifier. An empty
    // identifier is not compared, as it would equal that of any certificate without one.
    const CertBag *chosen = &certs.first();
    for (const CertBag &cert : std::as_const(certs))
        if (!keyId.isEmpty() && cert.keyId == keyId)
            chosen = &cert;
    x509 = chosen->x509;
    friendlyName = chosen->friendlyName;
    return true;
}

// Six digits, a hyphen and 40 lower-case hex digits; the digits are captured for the numbering.
// Import has to build names of this form, or listing and removal would pass over its files.
const QRegularExpression &storeFileName()
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{6})-[0-9a-f]{40}\\.p12$"));
    return pattern;
}

} // namespace

// Only notes the folder. Import makes it when needed, and listing a folder that does not exist
// gives an empty list.
CertificateStore::CertificateStore()
    : m_folder(defaultFolder())
{
}

CertificateStore::CertificateStore(const QString &folder)
    : m_folder(folder)
{
}

QString CertificateStore::defaultFolder()
{
    return common::ProgramDataFolder() + QStringLiteral("/certs");
}

QList<StoredCertificate> CertificateStore::certificates() const
{
    QList<StoredCertificate> list;
    const QDir dir(m_folder);
    // The numbers are padded with zeros, so order by name is order by number, and so the order of
    // first import.
    const QStringList files = dir.entryList({QStringLiteral("*.p12")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        if (!storeFileName().match(name).hasMatch())
            continue;
        StoredCertificate entry;
        entry.m_file = dir.filePath(name);
        QByteArray bytes;
        try {
            bytes = detail::readCertificateFile(entry.m_file);
        } catch (const CertificateError &) {
            // One unreadable or refused file must not hide the others.
            continue;
        }
        if (readListing(bytes, entry.m_x509, entry.m_friendlyName, entry.m_hasKey))
            list.append(entry);
    }
    return list;
}

StoredCertificate CertificateStore::importPkcs12(const QString &path, const QString &passPhrase, Expired expired)
{
    // Old errors in the queue would otherwise be quoted as the cause of a failure below.
    ERR_clear_error();
    Pkcs12Ptr p12 = detail::readPkcs12(detail::readCertificateFile(path));
    if (!p12)
        fail(path + QStringLiteral(" is not a PKCS#12 file"));

    const QByteArray pass = passPhrase.toUtf8();
    EVP_PKEY *rawKey = nullptr;
    X509 *rawCert = nullptr;
    STACK_OF(X509) *rawChain = nullptr;
    const bool parsed = PKCS12_parse(p12.get(), pass.constData(), &rawKey, &rawCert, &rawChain) == 1;
    // The raw results get owners before the first check, so every throw below frees them.
    EvpPkeyPtr key(rawKey);
    X509Ptr cert(rawCert);
    X509StackPtr chain(rawChain);
    if (!parsed)
        fail(QStringLiteral("the pass phrase is wrong or the file cannot be read"),
             CertificateError::Reason::WrongPassPhrase);
    // A file without a key can still parse successfully, so this needs a check of its own.
    if (!key)
        fail(QStringLiteral("the file holds no private key"), CertificateError::Reason::NoPrivateKey);
    // OpenSSL pairs the key with a certificate only when they match.
    if (!cert || X509_check_private_key(cert.get(), key.get()) != 1)
        fail(QStringLiteral("the private key does not match the certificate"));

    // Expired as the certificate loader sees it: at or after its end of validity.
    if (expired == Expired::Refuse && !(common::now() < detail::fromAsn1Time(X509_get0_notAfter(cert.get()))))
        fail(QStringLiteral("the certificate has expired"), CertificateError::Reason::Expired);

    // Certificates in clear, the key under the same phrase with current ciphers.
    const unsigned char *alias = X509_alias_get0(cert.get(), nullptr);
    // PKCS12_parse leaves the file's friendly name as the certificate's alias. Without one, name
    // stays empty and the new file gets none.
    const QByteArray name = alias ? QByteArray(reinterpret_cast<const char *>(alias)) : QByteArray();
    // The first -1 leaves the certificates unencrypted, which readListing depends on. The second
    // leaves out the MAC, which the next call sets with SHA-256. PKCS12_create also gives the key
    // and its certificate the same local identifier, by which readListing pairs them.
    Pkcs12Ptr stored(PKCS12_create(pass.constData(), name.isEmpty() ? nullptr : name.constData(), key.get(),
                                   cert.get(), chain.get(), NID_aes_256_cbc, -1, PKCS12_DEFAULT_ITER, -1, 0));
    if (!stored || PKCS12_set_mac(stored.get(), pass.constData(), -1, nullptr, 0, PKCS12_DEFAULT_ITER,
                                  EVP_sha256()) != 1)
        fail(QStringLiteral("the certificate could not be stored"));
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!out || i2d_PKCS12_bio(out.get(), stored.get()) != 1)
        fail(QStringLiteral("the certificate could not be stored"));
    char *data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    // Copied, because data points into memory that out owns.
    const QByteArray bytes(data, int(size));

    QDir dir(m_folder);
    // The permissions are set on every import, so a folder that was already there is narrowed to
    // its owner too.
    if (!common::makeOwnFolder(m_folder)
        || !QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw CertificateError(("cannot make the certificate folder " + m_folder).toStdString());

    StoredCertificate imported;
    imported.m_x509 = shareX509(cert.get());
    const QByteArray fingerprint = imported.fingerprint().toHex();
    QString fileName;
    // Highest number in use. Files whose names do not fit the pattern do not count.
    int last = 0;
    for (const QString &existing : dir.entryList({QStringLiteral("*.p12")}, QDir::Files, QDir::Name)) {
        const auto match = storeFileName().match(existing);
        if (!match.hasMatch())
            continue;
        last = std::max(last, match.captured(1).toInt());
        // A certificate imported again keeps its file name, and with it its place in the list.
        if (existing.contains(QString::fromLatin1(fingerprint)))
            fileName = existing;
    }
    // With 000003 and 000007 in the folder the new file gets 000008; gaps are not filled.
    if (fileName.isEmpty())
        fileName = QStringLiteral("%1-%2.p12").arg(last + 1, 6, 10, QLatin1Char('0')).arg(QString::fromLatin1(fingerprint));

    const QString target = dir.filePath(fileName);
    // Whole or not at all: a failed write leaves the store as it was.
    try {
        writePrivateFile(target, bytes);
    } catch (const std::runtime_error &e) {
        // Gives the writer's failure the type that the other failures of an import have.
        throw CertificateError(e.what());
    }

    // The user has just given the pass phrase: the run keeps the key, so the
    // first signature does not ask for it again.
    detail::unlockedKeys()[imported.fingerprint()] = std::move(key);
    imported.m_file = target;
    imported.m_friendlyName = QString::fromUtf8(name);
    imported.m_hasKey = true;
    return imported;
}

// Returns whether a file was removed. The fingerprint serves in two forms: as raw octets it is the
// key of the map, in hex it is part of the file name.
bool CertificateStore::remove(const StoredCertificate &certificate)
{
    if (certificate.isEmpty())
        return false;
    const QByteArray fingerprint = certificate.fingerprint();
    const QString hex = QString::fromLatin1(fingerprint.toHex());
    const QDir dir(m_folder);
    bool removed = false;
    // QDir::System also lists links whose target is gone, which QDir::Files alone leaves out. The
    // loop goes on after a match, so several files of one certificate all go.
    for (const QString &name : dir.entryList({QStringLiteral("*.p12")}, QDir::Files | QDir::System, QDir::Name)) {
        const auto match = storeFileName().match(name);
        if (!match.hasMatch() || !name.contains(hex))
            continue;
        // A throw here comes before the erase below, so the unlocked key stays in the map, and
        // files removed earlier in the loop stay removed.
        if (!QFile::remove(dir.filePath(name)))
            throw CertificateError(("cannot remove " + dir.filePath(name)).toStdString());
        removed = true;
    }
    // Runs even when no file matched; erasing a fingerprint that is not in the map does nothing.
    detail::unlockedKeys().erase(fingerprint);
    return removed;
}

// The map belongs to the run and not to one store, so this drops the keys of certificates from
// every folder. The stored files are not touched.
void CertificateStore::forgetUnlockedKeys()
{
    detail::unlockedKeys().clear();
}

} // namespace norva::exchange
