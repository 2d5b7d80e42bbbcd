#pragma once

#include "certificate_store.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

namespace norva::exchange {

// The names of a certificate's subject or issuer.
class TCertData
{
public:
    QString CommonName;
    QString FullName;
    QString Country;
    QString Email;
    QString Locality;
    QString Organization;
    QString OrganizationUnit;
    QString State;
    QString SerialNumber;
    QString SerialNumberDec;
    QString UniqueID;
};

// One certificate of the user's store and what it says about itself.
class TX509Certificate
{
public:
    TX509Certificate();

    // Loads the last certificate of the store, in store order, whose subject
    // common name is CommonName (case-sensitive) and that has not yet expired.
    // On failure nothing changes. An empty name loads nothing.
    bool LoadByCommonName(const QString &CommonName);
    // The common names for the certificate combo box, sorted as the combo
    // shows them: with vigentes only those valid three hours from now, with Pk
    // only those with a private key.
    QStringList cargo_combo_certificados(bool vigentes, bool Pk) const;
    bool HasPrivateKey() const;
    // Fills every published value from cert.
    void cargo_datos();

    // A DER, PEM or PKCS#12 file without pass phrase (its private key is kept).
    // False, changing nothing, when the file cannot be read or is none of them.
    bool LoadFromFile(const QString &Filename);
    // Writes the certificate as a PKCS#7 certificate bundle (DER, the .spc
    // form). False on any failure: no certificate, a folder that is missing.
    bool SaveToFile(const QString &Filename) const;
    // Never loads anything.
    bool LoadByIssuerSerial(const QString &Issuer, const QString &Serial);
    // Loads the last certificate of the store whose subject's "/SN=" value,
    // from its fourth character on, is Rut (12 characters); no validity test.
    // A subject without "/SN=" compares as empty.
    bool LoadByRUT(const QString &Rut);
    // Base64 of the certificate's DER form; empty when none is loaded.
    QString GetEncodeCert() const;
    // Loads certificate and private key from a PKCS#12 file; false when the
    // file is missing, unreadable, or does not open with pass. The key is then
    // held in memory for the run.
    bool LoadFromPfx(const QString &filename, const QString &pass);
    // Loads the certificate from the base64 text of its DER form; throws
    // CertificateError for a text that is no certificate.
    bool LoadFromBase64(const QString &encodedCert);

    QDateTime ValidFrom() const { return FValidFrom; }
    QDateTime ValidTo() const { return FValidTo; }
    bool IsExpired() const { return FIsExpired; }
    bool Revoked() const { return FRevoked; }
    const TCertData &Subject() const { return FSubjectData; }
    const TCertData &Issuer() const { return FIssuerData; }
    bool TrustedRoot() const { return FTrustedRoot; }
    QString Version() const { return FVersion; }
    QString SerialNumber() const { return FSerialNumber; }
    QString SerialNumberDec() const { return FSerialNumberDec; }
    QString Rut() const { return FRut; }

    // The loaded certificate; the object stays the same across loads, so a
    // signer that holds it signs with whatever was loaded last.
    std::shared_ptr<StoredCertificate> cert;
    int linked = 0;

private:
    QDateTime FValidFrom;
    QDateTime FValidTo;
    bool FIsExpired = false;
    bool FRevoked = false;
    TCertData FSubjectData;
    TCertData FIssuerData;
    bool FTrustedRoot = false;
    QString FVersion;
    QString FSerialNumber;
    QString FSerialNumberDec;
    QString FRut;
    CertificateStore WinStorage;
};

// The decimal value of a hexadecimal serial number of any length, without
// leading zeros ("0" for zero).
QString SerialHexToDecimal(const QString &hex);

} // namespace norva::exchange
