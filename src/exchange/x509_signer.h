#pragma once

#include "exchange_errors.h"
#include "x509_certificate.h"

#include <common/xml/xml_doc.h>

#include <QByteArray>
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
    // Posts the octets of Ms as a file named filename ("File" when empty) to
    // service 3 at addr. Throws SignError for any other service, for an error
    // status and for an answer that is not a signed document.
    QString Firmador_extermo(int id_Firmador, const QString &addr, const QString &filename, const QByteArray &Ms);

    // The own certificate object becomes X509Cert's (shared, not copied).
    void AssignCert(TX509Certificate &X509Cert);
    // Signs nothing and returns an empty text; first says so when the own
    // certificate has no private key.
    QString SignCode(const QString &Code);
    // Signs the document held in Ms (ISO-8859-1 when it declares nothing)
    // without looking for an earlier signature; returns the document as
    // written in its own encoding, from its first "<DAE" on, without XML
    // declaration, trimmed. Throws SignError when it cannot be signed.
    QString SignXml(const QByteArray &Ms);
    // A WS-Security signature of a SOAP message: a wsse:Security header with
    // the certificate as a BinarySecurityToken and a signature of the Body,
    // referenced by its wsu:Id. xml ends up holding the signed message, whose
    // text (Canonical XML 1.1 with comments) is returned.
    QString SignSoap(common::XmlDocPtr &xml);
    // An electronic invoice: a TmstFirma stamp, the signature under the last
    // CFE child of the root (else the root), everything on one line. A
    // document already signed comes back as it is.
    QString SignXmlEFact(common::XmlDocPtr &xml);
    // The document flattened (no tab, CR, LF) and signed as SignXml does.
    QString SignXmlDGI(common::XmlDocPtr &xml);
    QString SignXmlDAE(common::XmlDocPtr &xml, const QString &PemFile);
    QString SignHash(const QString &Hash);
    // A SignedInfo without SignatureValue whose digest is over the hand-made
    // serialization: for peers that compute the same, not for XML Signature
    // verifiers.
    QString AddSignedInfo(common::XmlDocPtr &xml, const QString &Url);
    QString AddSignedInfoDAE(common::XmlDocPtr &xml);
    // SHA-1 (base64) of the compact hand-made serialization of node.
    static QString HashNode(const xmlNode *node);

    // SOAP 1.1 envelopes on one line: source as CDATA inside
    // action/Datain/xmlData, or as the escaped text of NS1:Add/Data.
    static QString create_ENV_DGI(const QString &source, const QString &action, const QString &xmlns);
    static QString create_ENV_RADE(const QString &source);
    // Base64 decoded, the octets read in the 8-bit code page.
    static QString Decode(const QString &texto);
    // Replaces the first Compl_Fiscal_Data element by its XML encryption
    // (Triple-DES CBC, key transported with RSA PKCS#1 v1.5 to the
    // certificate of RecipientCertificateFile()); returns the document on one
    // line without declaration. Throws SignError when it cannot be encrypted.
    static QString Encrypt_Complemento(const QString &s);
    // The PEM certificate the invoice complement is encrypted to: setting
    // "CertificadoDGI" of section CONEXION, else dgi/cert/dgi.pem in the
    // program data folder.
    static QString RecipientCertificateFile();
    // The X509Certificate text under node's last SIGNATURE/KEYINFO/X509DATA
    // children (names as written, any letter case); empty when missing.
    static QString GetSignCertificateEnc(const xmlNode *node);
    // The octets as 8-bit text; empty for no stream.
    static QString MemoryStreamToString(const QByteArray *M);
    // SHA-1 (base64) of the UTF-16LE code units of the stream's text.
    static QString Sha1Body(const QByteArray &Request);
    // KeyInfo lines naming the own certificate's issuer and serial number
    // (decimal). Throws SignError when no certificate is held.
    QString get_Issuer_Info_node() const;
    // Base64 of the MD5 of the text's UTF-16LE code units.
    static QString md5ENC(const QString &Input);
    // Lower-case hexadecimal MD5 of the text's UTF-8 octets.
    static QString md5(const QString &Input);
    // Characters 161 to 255, the soft hyphen (173) excepted, as "&#NNN;".
    static QString EscXmlFirmaIso(const QString &source);
    // Loads the text, tabs and line breaks removed, as the work documents;
    // returns an empty text. Throws common::XmlError when it does not parse.
    QString Canonico(const QString &Source);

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

    // Appends an enveloped signature of the whole document (reference URI "")
    // as the last child of parent, laid out as SignXml writes it. Throws
    // SignError and then leaves nothing behind.
    xmlNode *appendSignature(xmlDoc *doc, xmlNode *parent);

    TX509Certificate Cert;
    std::unique_ptr<KeyData> X509KeyData;
    // The work documents of Canonico.
    common::XmlDocPtr XML;
    common::XmlDocPtr FXMLDocument;
    bool FAddX509Certificate = false;
    bool FAddRSAKeyValue = false;
};

// Deletes an XML declaration at the start of the text, through its first ">".
QString RemoveXmlDeclaration(const QString &text);

} // namespace norva::exchange
