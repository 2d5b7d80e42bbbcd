#pragma once

#include "exchange_errors.h"
#include "x509_certificate.h"

#include <common/xml/xml_doc.h>

#include <QString>

#include <memory>

typedef struct _xmlNode xmlNode;

namespace norva::exchange {

// Puts an enveloped XML signature (Canonical XML 1.0, RSA-SHA1, the signing
// certificate in KeyInfo) on a whole document, and dispatches to the external
// signing services.
class TX509Signer
{
public:
    TX509Signer();
    ~TX509Signer();
    TX509Signer(const TX509Signer &) = delete;
    TX509Signer &operator=(const TX509Signer &) = delete;

    TX509Certificate &X509Cert() { return Cert; }
    bool AddX509Certificate() const { return FAddX509Certificate; }
    void SetAddX509Certificate(bool value) { FAddX509Certificate = value; }
    bool AddRSAKeyValue() const { return FAddRSAKeyValue; }
    void SetAddRSAKeyValue(bool value) { FAddRSAKeyValue = value; }

    // Signs with Certificate's loaded certificate from now on (the object is
    // shared, not copied); KeyInfo gets X509Certificate and/or X509IssuerSerial.
    int AssignX509Certificate(TX509Certificate &Certificate, bool IncludeX509Cert, bool IncludeIssuerSerial);

    // Signs the document in place, so that xml holds the signed document, and
    // returns it in canonical form: no XML declaration, no comments, no
    // surrounding whitespace, characters outside ISO-8859-1 as character
    // references. Throws SignError and then leaves xml as it was.
    QString SignXml(common::XmlDocPtr &xml);

    // Signs Texto through external service 1, 2 or 3 at addr (empty: the
    // service's default address). Throws SignError, or SoapError for a SOAP
    // fault, whenever what comes back is not a signed document.
    QString Firmador_extermo(int id_Firmador, const QString &addr, const QString &Texto);

    // Base64 of the SHA-1 digest of the text's UTF-16LE code units.
    static QString Sha1Base64(const QString &text);
    QString sha1ENC(const QString &Input) const;
    // The certificate carried in the KeyInfo of RootNode's enveloped
    // signature; nullptr when an element on the way is missing. Throws
    // CertificateError when the text found is no certificate.
    std::unique_ptr<TX509Certificate> X509CertOnXml(const xmlNode *RootNode) const;

private:
    struct KeyData
    {
        std::shared_ptr<StoredCertificate> certificate;
        bool x509Certificate = false;
        bool issuerSerial = false;
    };

    TX509Certificate Cert;
    std::unique_ptr<KeyData> X509KeyData;
    bool FAddX509Certificate = false;
    bool FAddRSAKeyValue = false;
};

// Deletes an XML declaration at the start of the text, through its first ">".
QString RemoveXmlDeclaration(const QString &text);

} // namespace norva::exchange
