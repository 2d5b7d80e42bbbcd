#pragma once

#include "stored_certificate.h"

#include <QList>
#include <QString>

namespace norva::exchange {

// The user's personal certificate store: a folder of PKCS#12 files (0700,
// files 0600). Each file holds one certificate in clear, so the store lists
// without a pass phrase, and its private key encrypted under the pass phrase
// given at import.
class CertificateStore
{
public:
    // $XDG_DATA_HOME/norva/certs
    CertificateStore();
    explicit CertificateStore(const QString &folder);

    static QString defaultFolder();
    const QString &folder() const { return m_folder; }

    // In store order, the order of import. Files that cannot be read are left
    // out, and so are those that are no regular file or are over the size limit.
    QList<StoredCertificate> certificates() const;

    // Imports a .p12 or .pfx file whose private key matches its certificate;
    // a file that is no regular file or is over the size limit is not read.
    // The same certificate imported again replaces the earlier copy in place.
    // Throws CertificateError saying what is wrong. With Expired::Refuse a
    // certificate whose validity has ended is not stored. The imported key
    // counts as unlocked for the rest of the run.
    enum class Expired { Accept, Refuse };
    StoredCertificate importPkcs12(const QString &path, const QString &passPhrase,
                                   Expired expired = Expired::Accept);

    // Removes the store file that holds certificate (found by its fingerprint
    // in this store's folder, so nothing outside it is touched) and forgets its
    // unlocked key. False when the store does not hold it; throws
    // CertificateError when the file cannot be removed.
    bool remove(const StoredCertificate &certificate);

    // Forgets the keys unlocked so far: the next use asks again.
    static void forgetUnlockedKeys();

private:
    QString m_folder;
};

} // namespace norva::exchange
