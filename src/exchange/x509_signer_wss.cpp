/*
 * Signs SOAP messages with WS-Security and encrypts the fiscal complement of an invoice, both by
 * building an xmlsec template and letting the library fill it in. SignSoap needs a certificate in
 * X509KeyData; it works on a copy of the message, completes the Security header first, signs last,
 * and then replaces the caller's document. Encrypt_Complemento is static and needs no signing
 * certificate, only the recipient's certificate file. Both open an XmlSecErrorScope before their
 * xmlsec template calls, so that the library's messages can go into the exception text.
 */
#include "x509_signer.h"

#include "certificate_internals.h"
#include "openssl_handles.h"
#include "signer_internals.h"
#include "xmlsec_errors.h"

#include <common/folders.h>
#include <common/settings.h>
#include <common/text_routines.h>
#include <common/xml/xml_handles.h>

#include <libxml/c14n.h>
#include <libxml/valid.h>
#include <xmlsec/crypto.h>
#include <xmlsec/xmlenc.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmltree.h>

namespace norva::exchange {

namespace {

// SignSoap accepts an envelope in either of these two namespaces; the one found also decides how
// mustUnderstand is written.
const xmlChar *const kSoap11Ns = BAD_CAST "http://schemas.xmlsoap.org/soap/envelope/";
const xmlChar *const kSoap12Ns = BAD_CAST "http://www.w3.org/2003/05/soap-envelope";
const xmlChar *const kWsseNs =
    BAD_CAST "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
const xmlChar *const kWsuNs =
    BAD_CAST "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
const xmlChar *const kBase64Binary =
    BAD_CAST "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary";
const xmlChar *const kX509v3 =
    BAD_CAST "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-x509-token-profile-1.0#X509v3";
// SignSoap writes the reference to this token as the literal "#X509Token", so the two have to be
// changed together.
const xmlChar *const kTokenId = BAD_CAST "X509Token";
// Used only for a Body that brings no wsu:Id of its own.
const xmlChar *const kBodyId = BAD_CAST "Body";

// The recipient key is registered under this name and the template's KeyName asks for it by the
// same name. The literal in the EncryptedKey's recipient repeats it after "name:", so all have to
// stay equal.
const char *const kRecipientName = "CERT_DGI_EFACTURA";

// Destroying the context also destroys the content key stored in its encKey, which is why that key
// has no handle of its own.
struct XmlSecEncCtxDeleter
{
    void operator()(xmlSecEncCtxPtr ctx) const noexcept { xmlSecEncCtxDestroy(ctx); }
};
using XmlSecEncCtxPtr = std::unique_ptr<xmlSecEncCtx, XmlSecEncCtxDeleter>;

// Compares the local name and the namespace URI, so the prefix a sender chose does not matter. An
// element without a namespace does not match, and a null parent gives null.
xmlNode *childElement(xmlNode *parent, const xmlChar *name, const xmlChar *ns)
{
    for (xmlNode *child = parent ? parent->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, name) && child->ns
            && xmlStrEqual(child->ns->href, ns))
            return child;
    return nullptr;
}

xmlNode *firstElement(xmlNode *parent)
{
    for (xmlNode *child = parent->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            return child;
    return nullptr;
}

// A declaration already in scope is reused with whatever prefix it has; the given prefix counts
// only when a new declaration is made on the node.
xmlNs *namespaceOn(xmlNode *node, const xmlChar *href, const char *prefix)
{
    if (xmlNs *ns = xmlSearchNsByHref(node->doc, node, href))
        return ns;
    return xmlNewNs(node, href, BAD_CAST prefix);
}

// The Body's wsu:Id, given one when it has none, known to the document as an ID.
QByteArray bodyId(xmlDoc *doc, xmlNode *body)
{
    // Without a DTD libxml2 does not know that wsu:Id is an ID, so it is registered here;
    // otherwise the reference "#Body" would not find the element when the signature is computed.
    xmlAttr *attribute = xmlHasNsProp(body, BAD_CAST "Id", kWsuNs);
    if (!attribute)
        attribute = xmlSetNsProp(body, namespaceOn(body, kWsuNs, "wsu"), BAD_CAST "Id", kBodyId);
    const common::XmlCharPtr id(xmlNodeListGetString(doc, attribute->children, 1));
    // xmlAddID refuses a value that is already registered, so it is called only when the lookup
    // finds nothing.
    if (!id || (!xmlGetID(doc, id.get()) && !xmlAddID(nullptr, doc, id.get(), attribute)))
        throw SignError("the SOAP Body's wsu:Id cannot serve as its reference");
    // The registered attribute has to be the Body's own. If another element holds the same value,
    // the reference would lead there and the signature would cover the wrong element.
    if (xmlGetID(doc, id.get()) != attribute)
        throw SignError("the SOAP Body's wsu:Id is used by another element");
    return QByteArray(reinterpret_cast<const char *>(id.get()));
}

QString certificateBase64(X509 *x509)
{
    // With a null pointer passed in, i2d_X509 allocates the buffer itself; the handle takes it
    // before the length is checked. The result is the DER form as base64 on one line, without PEM
    // header lines.
    unsigned char *encoded = nullptr;
    const int length = i2d_X509(x509, &encoded);
    const OpenSslMemPtr<unsigned char> der(encoded);
    if (length <= 0)
        throw SignError("encoding the certificate");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(der.get()), length).toBase64());
}

// Walks the node, its following siblings and everything below them depth first, so the first match
// in document order is returned. The name is compared as written, prefix included.
xmlNode *findElement(xmlNode *node, const QString &name)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (common::qualifiedName(node) == name)
            return node;
        if (xmlNode *found = findElement(node->children, name))
            return found;
    }
    return nullptr;
}

} // namespace

QString TX509Signer::SignSoap(common::XmlDocPtr &xml)
{
    if (!xml || !xmlDocGetRootElement(xml.get()))
        throw SignError("nothing to sign: the message has no root element");
    // The key comes from X509KeyData and not from Cert, so a certificate handed over with
    // AssignCert alone does not satisfy this check.
    if (!X509KeyData || !X509KeyData->certificate || X509KeyData->certificate->isEmpty())
        throw SignError("no signing certificate has been assigned");
    const StoredCertificate &certificate = *X509KeyData->certificate;

    // Writing the message out and parsing it again gives a separate tree, so a failure in any
    // later step leaves the caller's document untouched.
    common::XmlDocPtr message;
    try {
        message = common::parseXml(common::serializeXml(xml.get()), QStringLiteral("SOAP message"));
    } catch (const common::XmlError &e) {
        throw SignError(e.what());
    }
    xmlDoc *doc = message.get();
    xmlNode *envelope = xmlDocGetRootElement(doc);
    const xmlChar *soapNs = envelope->ns ? envelope->ns->href : nullptr;
    if (!xmlStrEqual(envelope->name, BAD_CAST "Envelope") || !soapNs
        || !(xmlStrEqual(soapNs, kSoap11Ns) || xmlStrEqual(soapNs, kSoap12Ns)))
        throw SignError("the document is no SOAP envelope");
    xmlNode *body = childElement(envelope, BAD_CAST "Body", soapNs);
    if (!body)
        throw SignError("the SOAP envelope has no Body");
    // Fetched before the tree is changed, so a key that cannot be had ends the call before any
    // building is done.
    XmlSecKeyPtr key = detail::signingKey(certificate);

    xmlNode *header = childElement(envelope, BAD_CAST "Header", soapNs);
    // SOAP requires the Header in front of the Body. firstElement cannot return null here, because
    // the Body has already been found under the envelope.
    if (!header) {
        header = xmlNewDocNode(doc, envelope->ns, BAD_CAST "Header", nullptr);
        xmlAddPrevSibling(firstElement(envelope), header);
    }
    // Made without a namespace first, since the wsse and wsu declarations need the element to hang
    // on. It is added after whatever the Header already holds.
    xmlNode *security = xmlNewDocNode(doc, nullptr, BAD_CAST "Security", nullptr);
    xmlAddChild(header, security);
    xmlNs *wsse = xmlNewNs(security, kWsseNs, BAD_CAST "wsse");
    xmlNs *wsu = xmlNewNs(security, kWsuNs, BAD_CAST "wsu");
    xmlSetNs(security, wsse);
    // The attribute belongs to the envelope's SOAP namespace. SOAP 1.1 allows only 0 and 1 as its
    // value, while SOAP 1.2 defines it as a boolean.
    xmlSetNsProp(security, envelope->ns, BAD_CAST "mustUnderstand",
                 BAD_CAST(xmlStrEqual(soapNs, kSoap11Ns) ? "1" : "true"));

    const QByteArray certificateText = certificateBase64(certificate.x509()).toLatin1();
    xmlNode *token = xmlNewTextChild(security, wsse, BAD_CAST "BinarySecurityToken",
                                     BAD_CAST certificateText.constData());
    xmlNewProp(token, BAD_CAST "EncodingType", kBase64Binary);
    xmlNewProp(token, BAD_CAST "ValueType", kX509v3);
    xmlSetNsProp(token, wsu, BAD_CAST "Id", kTokenId);

    // Has to run before signing, because it may add the wsu:Id attribute to the Body that is about
    // to be digested. A Body without an Id gives "#Body".
    const QByteArray reference = '#' + bodyId(doc, body);
    detail::XmlSecErrorScope errors;
    // Exclusive canonicalization leaves out namespaces that are declared further up but not used
    // in the signed part, so the signature does not depend on unrelated declarations around it.
    xmlNode *signature = xmlSecTmplSignatureCreateNsPref(doc, xmlSecTransformExclC14NId, xmlSecTransformRsaSha1Id,
                                                         nullptr, BAD_CAST "ds");
    if (!signature)
        throw SignError(errors.describe("building the signature"));
    xmlAddChild(security, signature);
    xmlNode *referenceNode = xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha1Id, nullptr,
                                                             BAD_CAST reference.constData(), nullptr);
    if (!referenceNode || !xmlSecTmplReferenceAddTransform(referenceNode, xmlSecTransformExclC14NId))
        throw SignError(errors.describe("building the signature reference"));
    xmlNode *keyInfo = xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr);
    if (!keyInfo)
        throw SignError(errors.describe("building the key information"));
    // KeyInfo does not repeat the certificate; it points to the BinarySecurityToken placed in the
    // same Security header.
    xmlNode *tokenReference = xmlNewChild(keyInfo, wsse, BAD_CAST "SecurityTokenReference", nullptr);
    xmlNode *tokenLink = xmlNewChild(tokenReference, wsse, BAD_CAST "Reference", nullptr);
    xmlNewProp(tokenLink, BAD_CAST "URI", BAD_CAST "#X509Token");
    xmlNewProp(tokenLink, BAD_CAST "ValueType", kX509v3);

    // Fills in the digest and signature values, so it has to come after everything that touches
    // the Body or SignedInfo. The key is moved in and is not available afterwards.
    detail::signTemplate(signature, std::move(key), errors);

    xmlChar *dumped = nullptr;
    const int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_1, nullptr, 1, &dumped);
    const common::XmlCharPtr c14n(dumped);
    if (size < 0 || !c14n)
        throw SignError("writing the signed message in canonical form");
    const QByteArray text(reinterpret_cast<const char *>(c14n.get()), size);
    // The caller gets a document parsed from the same octets that are returned as text. It is
    // assigned only when that parse succeeds.
    xml = common::parseXml(text, QStringLiteral("signed SOAP message"));
    return QString::fromUtf8(text);
}

QString TX509Signer::RecipientCertificateFile()
{
    const QString configured =
        common::ReadIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("CertificadoDGI"));
    // A setting that is present but empty counts as not set, and the default file is used.
    return configured.isEmpty() ? common::ProgramDataFolder() + QStringLiteral("/dgi/cert/dgi.pem") : configured;
}

// Works in two layers: a fresh Triple-DES key encrypts the element, and the recipient's RSA key
// encrypts that key, so only the holder of the matching private key can read the data. The work is
// done on a document parsed from the text, so a failure leaves nothing half changed.
QString TX509Signer::Encrypt_Complemento(const QString &s)
{
    // Gives the failures from the keys manager onwards a common wording; an invoice that does not
    // parse or lacks the element is reported without it.
    auto failed = [](const std::string &why) {
        return SignError("Encrypted data saving failed. (" + why + ')');
    };
    common::XmlDocPtr doc;
    try {
        doc = common::parseXml(RemoveXmlDeclaration(s).toUtf8(), QStringLiteral("invoice"));
    } catch (const common::XmlError &e) {
        throw SignError(e.what());
    }
    // The search starts at the document's top-level nodes, so the root itself can match as well.
    xmlNode *data = findElement(doc->children, QStringLiteral("Compl_Fiscal_Data"));
    if (!data)
        throw SignError("the invoice has no Compl_Fiscal_Data element");

    detail::XmlSecErrorScope errors;
    XmlSecKeysMngrPtr manager(xmlSecKeysMngrCreate());
    if (!manager || xmlSecCryptoAppDefaultKeysMngrInit(manager.get()) < 0)
        throw failed(errors.describe("making the keys manager"));
    QByteArray pem;
    try {
        pem = detail::readCertificateFile(RecipientCertificateFile());
    } catch (const CertificateError &e) {
        throw failed(std::string("no recipient certificate: ") + e.what());
    }
    // A certificate holds just the public key, which is enough here because the key is only used
    // to encrypt.
    XmlSecKeyPtr recipient(xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte *>(pem.constData()),
                                                        static_cast<xmlSecSize>(pem.size()), xmlSecKeyDataFormatCertPem,
                                                        nullptr, nullptr, nullptr));
    if (!recipient || xmlSecKeySetName(recipient.get(), BAD_CAST kRecipientName) < 0)
        throw failed(errors.describe("reading the recipient certificate"));
    // The manager owns the key only after this succeeds. Releasing it earlier would leak it on
    // failure, and not releasing it afterwards would free it twice. The name is set beforehand,
    // since the manager looks the key up by it.
    if (xmlSecCryptoAppDefaultKeysMngrAdoptKey(manager.get(), recipient.get()) < 0)
        throw failed(errors.describe("taking the recipient certificate"));
    recipient.release();

    // The template is not yet part of the tree, so it needs an owner of its own until the
    // encryption puts it there. The element type means that the whole element is encrypted, its
    // tags included, and not only its content.
    common::XmlNodePtr encrypted(
        xmlSecTmplEncDataCreate(doc.get(), xmlSecTransformDes3CbcId, nullptr, xmlSecTypeEncElement, nullptr, nullptr));
    if (!encrypted || !xmlSecTmplEncDataEnsureCipherValue(encrypted.get()))
        throw failed(errors.describe("building the encrypted data"));
    xmlNode *keyInfo = xmlSecTmplEncDataEnsureKeyInfo(encrypted.get(), nullptr);
    // The nesting is EncryptedData, KeyInfo, EncryptedKey, and inside that a second KeyInfo with
    // the KeyName. A null from a failed step is carried along, so the single check at the end
    // catches each of them.
    xmlNode *encryptedKey = keyInfo ? xmlSecTmplKeyInfoAddEncryptedKey(keyInfo, xmlSecTransformRsaPkcs1Id, nullptr,
                                                                       nullptr, BAD_CAST "name:CERT_DGI_EFACTURA")
                                    : nullptr;
    xmlNode *keyKeyInfo = encryptedKey && xmlSecTmplEncDataEnsureCipherValue(encryptedKey)
                              ? xmlSecTmplEncDataEnsureKeyInfo(encryptedKey, nullptr)
                              : nullptr;
    if (!keyKeyInfo || !xmlSecTmplKeyInfoAddKeyName(keyKeyInfo, BAD_CAST kRecipientName))
        throw failed(errors.describe("building the encrypted key"));

    XmlSecEncCtxPtr ctx(xmlSecEncCtxCreate(manager.get()));
    if (!ctx)
        throw failed(errors.describe("making the encryption context"));
    // 192 bits are the three 64-bit keys of Triple-DES, parity bits included. The key is made anew
    // for each call and belongs to the context from here on.
    ctx->encKey = xmlSecKeyGenerate(xmlSecKeyDataDesId, 192, xmlSecKeyDataTypeSession);
    if (!ctx->encKey)
        throw failed(errors.describe("making the content key"));
    // On failure the template still belongs to its handle and is freed there. On success the data
    // element has left the tree, so its pointer must not be used after this call.
    if (xmlSecEncCtxXmlEncrypt(ctx.get(), encrypted.get(), data) < 0)
        throw failed(errors.describe("encrypting"));
    // The data element has been replaced by the encrypted one, which the
    // document now owns.
    encrypted.release();

    // The text was parsed without its declaration, so the document may carry no encoding label;
    // one is set before it is written.
    if (!doc->encoding)
        doc->encoding = xmlStrdup(BAD_CAST "UTF-8");
    const QString text = detail::documentText(doc.get());
    // Flattening after encryption does no harm to the cipher values, because base64 decoding
    // ignores line breaks inside them.
    return common::TrimControls(detail::withoutTabsAndLineBreaks(RemoveXmlDeclaration(text)));
}

} // namespace norva::exchange
