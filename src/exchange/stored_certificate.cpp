/*
 * Reads certificate files within a size limit, takes names, dates and fingerprints from X.509
 * certificates, and unlocks private keys on demand. A StoredCertificate either carries its key
 * from the start or asks for the pass phrase and opens its file when the key is first needed. Keys
 * unlocked that way go into one map for the process, indexed by fingerprint, so every object for
 * the same certificate finds them without another prompt.
 */
#include "stored_certificate.h"

#include "certificate_internals.h"
#include "exchange_errors.h"
#include "openssl_handles.h"

#include <openssl/err.h>

#include <common/desktop_services.h>
#include <common/pending_file.h>

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norva::exchange {

namespace detail {

// The map owns the keys. Pointers handed out by privateKey() are borrowed from it and last only
// while their entry stays.
std::map<QByteArray, EvpPkeyPtr> &unlockedKeys()
{
    static std::map<QByteArray, EvpPkeyPtr> keys;
    return keys;
}

QDateTime fromAsn1Time(const ASN1_TIME *time)
{
    // tm counts years from 1900 and months from 0: March 2024 arrives as 124 and 2. A missing or
    // unreadable time gives an invalid QDateTime.
    struct tm tm = {};
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1)
        return {};
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                     QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC);
}

QByteArray readCertificateFile(const QString &path)
{
    // refuse always throws, so the code after each check runs only when that check passed.
    auto refuse = [&path](const QString &why) {
        throw CertificateError((QStringLiteral("cannot read ") + path + QStringLiteral(": ") + why).toStdString());
    };
    // Non-blocking, so that a FIFO without writer is refused instead of waited for.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        refuse(QString::fromLocal8Bit(std::strerror(errno)));
    // Set only after a successful open, the guard closes the descriptor on return and on every
    // later refusal.
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        refuse(QString::fromLocal8Bit(std::strerror(errno)));
    // The check uses the open descriptor and not the path, so it concerns the very file that is
    // read below.
    if (!S_ISREG(info.st_mode))
        refuse(QStringLiteral("not a regular file"));
    const QString tooLarge = QStringLiteral("larger than %1 octets, too large for a certificate file")
                                 .arg(kMaxCertificateFile);
    // A file of exactly 1048576 octets is still accepted; one octet more is refused before
    // anything is read.
    if (info.st_size > kMaxCertificateFile)
        refuse(tooLarge);

    // The limit holds also for a file that grows while it is read.
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    if (!common::readToEnd(fd, kMaxCertificateFile, bytes))
        refuse(errno == EFBIG ? tooLarge : QString::fromLocal8Bit(std::strerror(errno)));
    return bytes;
}

Pkcs12Ptr readPkcs12(const QByteArray &bytes)
{
    // The BIO reads the caller's bytes in place, so they must outlive the parsing. No pass phrase
    // is needed here: null means the bytes are no PKCS#12 structure, while a wrong phrase shows
    // only in PKCS12_parse.
    BioPtr bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
    return Pkcs12Ptr(bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr);
}

} // namespace detail

namespace {

QString nameText(const X509_NAME *name, int nid)
{
    // Searching from -1 finds the first entry of that kind; a name with several keeps the rest
    // unused.
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return {};
    unsigned char *converted = nullptr;
    const int length = ASN1_STRING_to_UTF8(&converted, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
    // OpenSSL allocates the converted text, so it gets its owner before the length is tested.
    const OpenSslMemPtr<unsigned char> utf8(converted);
    if (length < 0)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(utf8.get()), length);
}

} // namespace

// Members are initialized in declaration order, and m_hasKey comes before m_key. It must stay so:
// after the move key is empty and m_hasKey would be false.
StoredCertificate::StoredCertificate(std::shared_ptr<x509_st> x509, std::shared_ptr<evp_pkey_st> key,
                                     const QString &file)
    : m_x509(std::move(x509))
    , m_file(file)
    , m_hasKey(bool(key))
    , m_key(std::move(key))
{
}

QString StoredCertificate::commonName() const
{
    return m_x509 ? nameText(X509_get_subject_name(m_x509.get()), NID_commonName) : QString();
}

QDateTime StoredCertificate::validFrom() const
{
    return m_x509 ? detail::fromAsn1Time(X509_get0_notBefore(m_x509.get())) : QDateTime();
}

QDateTime StoredCertificate::validTo() const
{
    return m_x509 ? detail::fromAsn1Time(X509_get0_notAfter(m_x509.get())) : QDateTime();
}

QByteArray StoredCertificate::fingerprint() const
{
    if (!m_x509)
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(m_x509.get(), EVP_sha1(), digest, &length) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

evp_pkey_st *StoredCertificate::privateKey() const
{
    if (!m_x509 || !m_hasKey)
        return nullptr;
    if (m_key)
        return m_key.get();
    if (unlockPrivateKey() != Unlock::Unlocked)
        return nullptr;
    // Unlocked without a key in m_key means the map holds an entry under this fingerprint, so at()
    // finds it.
    return detail::unlockedKeys().at(fingerprint()).get();
}

StoredCertificate::Unlock StoredCertificate::unlockPrivateKey() const
{
    if (!m_x509 || !m_hasKey)
        return Unlock::NoKey;
    if (m_key)
        return Unlock::Unlocked;
    auto &keys = detail::unlockedKeys();
    const QByteArray id = fingerprint();
    if (keys.find(id) != keys.end())
        return Unlock::Unlocked;

    QByteArray bytes;
    try {
        // The file is read once, before the first prompt, so all tries work on the same bytes.
        bytes = detail::readCertificateFile(m_file);
    } catch (const CertificateError &) {
        return Unlock::Unreadable;
    }
    const QString name = m_friendlyName.isEmpty() ? commonName() : m_friendlyName;

    // After a refused phrase the next prompt says so, and how many tries are left.
    QString notice;
    for (int attempt = 0; attempt < kPassPhraseTries; ++attempt) {
        const std::optional<QString> phrase = common::passPhrasePrompt().askPassPhrase(name, notice);
        if (!phrase)
            return Unlock::Cancelled;
        Pkcs12Ptr p12 = detail::readPkcs12(bytes);
        if (!p12)
            return Unlock::Unreadable;
        EVP_PKEY *key = nullptr;
        X509 *cert = nullptr;
        const QByteArray pass = phrase->toUtf8();
        const bool parsed = PKCS12_parse(p12.get(), pass.constData(), &key, &cert, nullptr) == 1;
        // PKCS12_parse hands both objects to the caller. Owning them at once frees them on a
        // failed try too.
        EvpPkeyPtr keyOwner(key);
        X509Ptr certOwner(cert);
        ERR_clear_error();
        // The key must fit this certificate, not just the one in the file. If the file now holds
        // another pair, the try counts as a wrong phrase.
        if (parsed && key && X509_check_private_key(m_x509.get(), key) == 1) {
            keys[id] = std::move(keyOwner);
            return Unlock::Unlocked;
        }
        // With three tries, the first refusal leaves 2 and the second leaves 1, which needs the
        // singular text. After the third, left is 0 and the loop ends before the notice is shown.
        const int left = kPassPhraseTries - attempt - 1;
        notice = left == 1 ? QStringLiteral("Clave incorrecta. Queda 1 intento.")
                           : QStringLiteral("Clave incorrecta. Quedan %1 intentos.").arg(left);
    }
    return Unlock::Refused;
}

} // namespace norva::exchange
