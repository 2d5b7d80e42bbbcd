#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

struct x509_st;
struct evp_pkey_st;

namespace norva::exchange {

// A PKCS#12 file with a key and a chain of several certificates takes a few
// kilobytes: 1 MiB leaves room for the longest chains and stops a file that
// is no certificate from being read into memory.
inline constexpr qint64 kMaxCertificateFile = 1024 * 1024;

// How often the pass phrase of a private key is asked before it counts as refused.
inline constexpr int kPassPhraseTries = 3;

// One certificate of the user's store, read without its pass phrase. Copies
// share the certificate. Empty until filled from the store.
class StoredCertificate
{
public:
    StoredCertificate() = default;
    // A certificate read from a file outside the store, with the private key
    // the file held in clear (none when key is empty).
    StoredCertificate(std::shared_ptr<x509_st> x509, std::shared_ptr<evp_pkey_st> key, const QString &file);

    bool isEmpty() const { return !m_x509; }
    x509_st *x509() const { return m_x509.get(); }
    // The store file that holds it.
    const QString &file() const { return m_file; }
    // The name the store shows for it; empty when the file gave none.
    const QString &friendlyName() const { return m_friendlyName; }
    bool hasPrivateKey() const { return m_hasKey; }
    QString commonName() const;
    QDateTime validFrom() const;
    QDateTime validTo() const;
    // SHA-1 of the DER form: the certificate's identity in the store.
    QByteArray fingerprint() const;

    // The private key, unlocked the first time it is needed in the run through
    // the pass-phrase prompt and then held in memory only. nullptr when there is
    // none, the user cancels, or the phrase is refused kPassPhraseTries times.
    evp_pkey_st *privateKey() const;

    // What unlocking the private key came to; the key is then held as
    // privateKey() holds it.
    enum class Unlock { Unlocked, NoKey, Cancelled, Refused, Unreadable };
    Unlock unlockPrivateKey() const;

private:
    friend class CertificateStore;

    std::shared_ptr<x509_st> m_x509;
    QString m_file;
    QString m_friendlyName;
    bool m_hasKey = false;
    std::shared_ptr<evp_pkey_st> m_key;
};

} // namespace norva::exchange
