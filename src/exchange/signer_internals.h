#pragma once

// Pieces of the signer shared by its source files.

#include "stored_certificate.h"
#include "xmlsec_handles.h"

#include <libxml/tree.h>
#include <openssl/x509.h>

#include <QString>

namespace norva::common {
class THttpsClient;
}

namespace norva::exchange::detail {

class XmlSecErrorScope;

// xmlsec's layout settings are process-wide: no line feeds between the
// template's tags and no breaks in base64 while one signature is made.
class LayoutScope
{
public:
    LayoutScope();
    ~LayoutScope();
    LayoutScope(const LayoutScope &) = delete;
    LayoutScope &operator=(const LayoutScope &) = delete;

private:
    const xmlChar *m_lineFeed;
    int m_columns;
};

// The last child element of the root whose name as written, prefix included,
// is "Signature" in any letter case.
xmlNode *FindSignatureNode(xmlNode *root);

// An xmlsec key holding the certificate's private key and the certificate.
// Throws SignError when the key is not available.
XmlSecKeyPtr signingKey(const StoredCertificate &certificate);

// The signature as one run of tags, long base64 texts wrapped; SignedInfo is
// left alone.
void layoutSignature(xmlNode *element);

// What an external service returned must be an XML document carrying a
// signature; throws SignError otherwise.
void requireSignedDocument(const QString &text, int id);

// Throws SignError unless signing service 3 at addr answered status 200.
void requireServiceStatus(const common::THttpsClient &client, const QString &addr);

// Fills the signature template with key (taken over); throws SignError.
void signTemplate(xmlNode *signature, XmlSecKeyPtr key, const XmlSecErrorScope &errors);

// The document's text as its own encoding writes it, declaration included.
QString documentText(xmlDoc *doc);

// The issuer's name as RFC 2253 text, as X509IssuerName carries it; empty
// when it cannot be written.
QByteArray issuerNameRfc2253(X509 *cert);

QString withoutTabsAndLineBreaks(QString text);

} // namespace norva::exchange::detail
