/*
 * Signs an XML document in place with an enveloped RSA-SHA1 signature made by xmlsec, or has an
 * external service sign its text. A certificate must be assigned before SignXml, which takes out
 * an earlier signature, lets appendSignature build, sign and lay out the new one, and returns the
 * document in canonical form. If a step up to the canonical form throws, SignatureRollback
 * restores the document. The external route sends the text as one line to one of three services
 * and accepts an answer only if it parses as XML and carries a signature. Failures are reported as
 * SignError.
 */
#include "x509_signer.h"

#include "openssl_handles.h"
#include "signer_internals.h"
#include "signing_services.h"
#include "xmlsec_errors.h"
#include "xmlsec_handles.h"

#include <common/cp1252.h>
#include <common/text_routines.h>
#include <common/http/https_client.h>
#include <common/xml/xml_handles.h>
#include <common/xml/xml_nodes.h>

#include <libxml/c14n.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmltree.h>

#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringView>

#include <algorithm>

namespace norva::exchange {

namespace {

constexpr int kBase64Columns = 64;
const xmlChar *const kDsigNs = BAD_CAST "http://www.w3.org/2000/09/xmldsig#";

void removeNode(xmlNode *node)
{
    xmlUnlinkNode(node);
    const common::XmlNodePtr unlinked(node);
}

// Null and empty texts count as whitespace too.
bool isWhitespace(const xmlChar *text)
{
    for (; text && *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r')
            return false;
    return true;
}

// Base64 longer than a line becomes a line feed and lines of 64 characters,
// each followed by a line feed; shorter texts stay as they are.
void wrapBase64(xmlNode *element)
{
    // Blanks and line breaks already in the text go first, so lines are counted on pure base64. A
    // text of 130 characters becomes a line feed and lines of 64, 64 and 2.
    QByteArray text = common::XmlNodeText(element).toUtf8().simplified().replace(' ', "");
    if (text.size() <= kBase64Columns)
        return;
    QByteArray wrapped = "\n";
    for (qsizetype i = 0; i < text.size(); i += kBase64Columns)
        wrapped += text.mid(i, kBase64Columns) + '\n';
    xmlNodeSetContent(element, nullptr);
    xmlNodeAddContentLen(element, reinterpret_cast<const xmlChar *>(wrapped.constData()), int(wrapped.size()));
}

// KeyInfo lies outside what is signed: the issuer and serial are written
// after signing (this xmlsec leaves a template's X509IssuerSerial empty).
void addIssuerSerial(xmlNode *signature, X509 *cert)
{
    xmlNode *keyInfo = xmlSecFindChild(signature, xmlSecNodeKeyInfo, xmlSecDSigNs);
    xmlNode *x509Data = keyInfo ? xmlSecFindChild(keyInfo, xmlSecNodeX509Data, xmlSecDSigNs) : nullptr;
    if (!x509Data)
        throw SignError("the signature has no X509Data");

    const QByteArray issuer = detail::issuerNameRfc2253(cert);
    // The serial number is written in decimal, as XML Signature defines X509SerialNumber:
    // hexadecimal 1F becomes 31.
    const BignumPtr serial(ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr));
    const OpenSslStringPtr decimal(serial ? BN_bn2dec(serial.get()) : nullptr);
    const QByteArray number(decimal ? decimal.get() : "");

    xmlNode *issuerSerial = xmlSecAddChild(x509Data, xmlSecNodeX509IssuerSerial, xmlSecDSigNs);
    xmlNode *name = xmlSecAddChild(issuerSerial, xmlSecNodeX509IssuerName, xmlSecDSigNs);
    xmlNode *value = xmlSecAddChild(issuerSerial, xmlSecNodeX509SerialNumber, xmlSecDSigNs);
    // xmlNodeAddContent takes raw text, so an "&" in the issuer's name is escaped when the
    // document is written.
    xmlNodeAddContent(name, BAD_CAST issuer.constData());
    xmlNodeAddContent(value, BAD_CAST number.constData());
}

// Characters the ISO-8859-1 body cannot carry, as character references. A
// text without any comes back as it is, not copied.
QString latin1Safe(QString text)
{
    // The references are put in after signing. In text and attribute values a parser turns them
    // back into the same characters, so the canonical form that was signed does not change. U+00F1
    // stays as it is, and U+20AC becomes "&#8364;".
    const auto *begin = reinterpret_cast<const char16_t *>(text.constData());
    const auto *end = begin + text.size();
    const auto *wide = std::find_if(begin, end, [](char16_t c) { return c > 0xFF; });
    if (wide == end)
        return text;

    const QStringView view(text);
    QString out;
    out.reserve(text.size() + 64);
    out += view.first(wide - begin);
    for (qsizetype i = wide - begin; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() <= 0xFF) {
            out += c;
            continue;
        }
        char32_t code = c.unicode();
        // A surrogate pair is one character and needs one reference: D83D DE00 becomes
        // "&#128512;". The increment skips the low half.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text.at(++i));
        out += QStringLiteral("&#%1;").arg(uint(code));
    }
    return out;
}

// Puts the caller's document back as it was when signing fails half-way: the
// new signature out, the earlier one back in its place.
class SignatureRollback
{
public:
    explicit SignatureRollback(xmlNode *root)
        : m_root(root)
    {
    }
    // Does nothing after commit, apart from m_old freeing the replaced signature. Otherwise the
    // new signature leaves first, then the old one returns before its former neighbour, or at the
    // end of the root if it had none.
    ~SignatureRollback()
    {
        if (m_committed)
            return;
        if (m_added)
            removeNode(m_added);
        if (m_old) {
            xmlNode *old = m_old.release();
            if (m_oldNext)
                xmlAddPrevSibling(m_oldNext, old);
            else
                xmlAddChild(m_root, old);
        }
    }
    SignatureRollback(const SignatureRollback &) = delete;
    SignatureRollback &operator=(const SignatureRollback &) = delete;

    void takeOut(xmlNode *old)
    {
        // Read before unlinking, because xmlUnlinkNode clears the node's sibling pointers.
        m_oldNext = old->next;
        xmlUnlinkNode(old);
        m_old.reset(old);
    }
    void added(xmlNode *signature) { m_added = signature; }
    void commit() { m_committed = true; }

private:
    xmlNode *m_root;
    common::XmlNodePtr m_old;
    xmlNode *m_oldNext = nullptr;
    // Stays null while appendSignature runs. If that method throws from its guarded part, it has
    // already removed the node itself, and the destructor must not do so again.
    xmlNode *m_added = nullptr;
    bool m_committed = false;
};

QString certificateName(const StoredCertificate &certificate)
{
    return certificate.friendlyName().isEmpty() ? certificate.commonName() : certificate.friendlyName();
}

// Searches node, its following siblings and all their descendants, so the signature may sit at any
// depth and have any prefix. It counts only in the XML Signature namespace and with a
// SignatureValue child that is not blank; an unfilled template is passed over.
bool hasSignature(xmlNode *node)
{
    for (xmlNode *child = node; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrEqual(child->name, BAD_CAST "Signature") && child->ns && xmlStrEqual(child->ns->href, kDsigNs)) {
            for (xmlNode *part = child->children; part; part = part->next) {
                if (part->type == XML_ELEMENT_NODE && xmlStrEqual(part->name, BAD_CAST "SignatureValue")) {
                    const QByteArray value = common::XmlNodeText(part).toUtf8();
                    if (!isWhitespace(reinterpret_cast<const xmlChar *>(value.constData())))
                        return true;
                }
            }
        }
        if (hasSignature(child->children))
            return true;
    }
    return false;
}

// application/x-www-form-urlencoded: blanks as "+", the rest of what is not
// a letter, digit or one of "*-._" as percent-escaped UTF-8 octets.
QByteArray formUrlEncoded(const QString &text)
{
    QByteArray out;
    for (const char octet : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(octet);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-'
            || c == '.' || c == '_')
            out += char(c);
        else if (c == ' ')
            out += '+';
        else
            out += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

QString signThroughFormService(const QString &addr, const QString &text)
{
    // Reduced to the 8-bit code page first: what it cannot hold becomes "?".
    const QString reduced = common::fromCp1252(common::toCp1252(text));
    // Escaped first and base64 second: "a b" becomes "a+b" and is sent as "YSti". The service has
    // to undo the two in reverse order.
    const QByteArray body = formUrlEncoded(reduced).toBase64();
    common::THttpsClient client;
    const QString answer = client.Post(addr, QStringList{QString::fromLatin1(body)});
    detail::requireServiceStatus(client, addr);
    return answer;
}

} // namespace

namespace detail {

// These defaults are global to xmlsec, so the old values are kept here and the destructor puts
// them back, also when an exception leaves the scope. With an empty line feed, xmlsec adds no line
// breaks of its own to the signature.
LayoutScope::LayoutScope()
    : m_lineFeed(xmlSecGetDefaultLineFeed())
    , m_columns(xmlSecBase64GetDefaultLineSize())
{
    xmlSecSetDefaultLineFeed(BAD_CAST "");
    // Unbroken here (xmlsec wants a positive size); wrapped after signing.
    xmlSecBase64SetDefaultLineSize(1 << 24);
}

LayoutScope::~LayoutScope()
{
    xmlSecSetDefaultLineFeed(m_lineFeed);
    xmlSecBase64SetDefaultLineSize(m_columns);
}

// The last child element of the root whose name as written, prefix included,
// is "Signature" in any letter case.
xmlNode *FindSignatureNode(xmlNode *root)
{
    // SignXml replaces the node found here. A null root, or one without such a child, gives null.
    xmlNode *found = nullptr;
    for (xmlNode *child = root ? root->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && common::qualifiedName(child).toUpper() == QLatin1String("SIGNATURE"))
            found = child;
    return found;
}

QByteArray issuerNameRfc2253(X509 *cert)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    // The RFC 2253 form lists the components last to first, as in "CN=Root,O=Org,C=UY". Without
    // ESC_MSB, letters outside ASCII stay as UTF-8 octets instead of becoming backslash escapes.
    if (!bio || X509_NAME_print_ex(bio.get(), X509_get_issuer_name(cert), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return QByteArray();
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The octets belong to the BIO, so they are copied before it is freed.
    return QByteArray(data, qsizetype(size));
}

// The signature as one run of tags, long base64 texts wrapped. SignedInfo is
// left alone: it is signed as written.
void layoutSignature(xmlNode *element)
{
    // Known before anything is removed: blank text is dropped only between elements, while an
    // element that holds just text keeps it.
    bool hasElements = false;
    for (xmlNode *child = element->children; child; child = child->next)
        hasElements = hasElements || child->type == XML_ELEMENT_NODE;
    for (xmlNode *child = element->children; child;) {
        // Fetched first, because removeNode frees child.
        xmlNode *next = child->next;
        if (child->type == XML_TEXT_NODE && hasElements && isWhitespace(child->content)) {
            removeNode(child);
        } else if (child->type == XML_ELEMENT_NODE) {
            // These two lie outside SignedInfo, so breaking their lines after signing leaves the
            // signature valid. A changed blank within SignedInfo would break it. X509Certificate
            // is reached by recursion through KeyInfo and X509Data.
            if (xmlStrEqual(child->name, BAD_CAST "SignatureValue")
                || xmlStrEqual(child->name, BAD_CAST "X509Certificate"))
                wrapBase64(child);
            else if (!xmlStrEqual(child->name, BAD_CAST "SignedInfo"))
                layoutSignature(child);
        }
        child = next;
    }
}

// What an external service returned must be an XML document carrying a
// signature; anything else (an error page, the text unsigned) stops the send.
void requireSignedDocument(const QString &text, int id)
{
    // Only judges the answer. The text is neither changed nor returned, so Firmador_extermo passes
    // on exactly what the service sent.
    const QString service = QStringLiteral("signing service %1").arg(id);
    if (common::TrimControls(text).isEmpty())
        throw SignError((service + QStringLiteral(" returned nothing")).toStdString());
    common::XmlDocPtr doc;
    try {
        // Parsed from its characters: a declared encoding would no longer be true.
        doc = common::parseXml(RemoveXmlDeclaration(common::TrimControls(text)).toUtf8(), service);
    } catch (const common::XmlError &e) {
        throw SignError((service + QStringLiteral(" returned no XML document: ") + QString::fromUtf8(e.what()))
                            .toStdString());
    }
    if (!hasSignature(xmlDocGetRootElement(doc.get())))
        throw SignError((service + QStringLiteral(" returned a document without signature")).toStdString());
}

XmlSecKeyPtr signingKey(const StoredCertificate &certificate)
{
    EVP_PKEY *privateKey = certificate.privateKey();
    if (!privateKey)
        throw SignError(("the private key of the certificate " + certificateName(certificate)
                         + " is not available")
                            .toStdString());
    XmlSecErrorScope errors;
    XmlSecKeyPtr key(xmlSecKeyCreate());
    if (!key)
        throw SignError(errors.describe("making the signing key"));
    // Each reference passes to xmlsec only once it has been adopted.
    EVP_PKEY_up_ref(privateKey);
    // Owns the extra reference just taken. If adoption fails it is given back here; if it
    // succeeds, xmlsec frees it later and the stored certificate keeps its own.
    EvpPkeyPtr keyReference(privateKey);
    XmlSecKeyDataPtr value(xmlSecOpenSSLEvpKeyAdopt(keyReference.get()));
    if (!value)
        throw SignError(errors.describe("taking the private key"));
    keyReference.release();
    if (xmlSecKeySetValue(key.get(), value.get()) < 0)
        throw SignError(errors.describe("taking the private key"));
    value.release();
    // The certificate travels with the key, because xmlsec fills the X509Certificate element from
    // the key's X509 data.
    xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(key.get(), xmlSecOpenSSLKeyDataX509Id);
    X509Ptr copy = shareX509(certificate.x509());
    if (!x509 || xmlSecOpenSSLKeyDataX509AdoptCert(x509, copy.get()) < 0)
        throw SignError(errors.describe("taking the certificate"));
    copy.release();
    return key;
}

QString documentText(xmlDoc *doc)
{
    const QByteArray bytes = common::serializeXml(doc, true);
    // Upper-cased so that "iso-8859-1" matches as well. A document that names no encoding is read
    // as UTF-8, and so is one whose encoding Qt cannot decode.
    const QByteArray encoding = doc && doc->encoding ? QByteArray(reinterpret_cast<const char *>(doc->encoding)).toUpper()
                                                     : QByteArray("UTF-8");
    if (encoding == "ISO-8859-1" || encoding == "LATIN1" || encoding == "ISO_8859-1")
        return QString::fromLatin1(bytes);
    if (encoding == "UTF-8" || encoding == "UTF8")
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(encoding.constData());
    return decoder.isValid() ? QString(decoder(bytes)) : QString::fromUtf8(bytes);
}

void requireServiceStatus(const common::THttpsClient &client, const QString &addr)
{
    // Other success codes and redirects are refused too: a 204 or a 302 stops the signing like a
    // 500.
    if (client.httpRes != 200)
        throw SignError(QStringLiteral("signing service 3 at %1 answered status %2 %3")
                            .arg(addr)
                            .arg(client.httpRes)
                            .arg(client.errorText())
                            .trimmed()
                            .toStdString());
}

void signTemplate(xmlNode *signature, XmlSecKeyPtr key, const XmlSecErrorScope &errors)
{
    XmlSecDSigCtxPtr ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx)
        throw SignError(errors.describe("making the signature context"));
    // The context owns the key from here on and frees it when it is destroyed.
    ctx->signKey = key.release();
    // Fills the template in place: the digest, the SignatureValue and the key information are
    // written into the nodes under signature.
    if (xmlSecDSigCtxSign(ctx.get(), signature) < 0)
        throw SignError(errors.describe("signing"));
}

QString withoutTabsAndLineBreaks(QString text)
{
    text.remove(u'\t');
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

} // namespace detail

QString RemoveXmlDeclaration(const QString &text)
{
    // Only a real declaration, with nothing but blanks before it:
    // "<?xml-stylesheet ...?>" is a processing instruction of the document,
    // covered by its signature.
    qsizetype at = 0;
    while (at < text.size() && text.at(at).unicode() <= u' ')
        ++at;
    // The character after "<?xml" decides, so at least one must follow. In "<?xml-stylesheet" it
    // is a hyphen, and the text comes back whole, leading blanks included.
    if (!QStringView(text).mid(at).startsWith(QLatin1String("<?xml")) || at + 5 >= text.size())
        return text;
    const QChar after = text.at(at + 5);
    if (after != u' ' && after != u'\t' && after != u'\r' && after != u'\n' && after != u'?')
        return text;
    // The declaration ends at the first ">", so "<?xml version="1.0"?><a/>" becomes "<a/>".
    // Without a ">" nothing is cut.
    const qsizetype end = text.indexOf(u'>', at);
    return end < 0 ? text : text.mid(end + 1);
}

TX509Signer::TX509Signer() = default;
TX509Signer::~TX509Signer() = default;

// Replaces an earlier assignment along with its options. An empty certificate is not refused here;
// appendSignature throws when it comes to sign.
int TX509Signer::AssignX509Certificate(TX509Certificate &Certificate, bool IncludeX509Cert,
                                       bool IncludeIssuerSerial)
{
    X509KeyData = std::make_unique<KeyData>();
    X509KeyData->certificate = Certificate.cert;
    X509KeyData->x509Certificate = IncludeX509Cert;
    X509KeyData->issuerSerial = IncludeIssuerSerial;
    return 0;
}

xmlNode *TX509Signer::appendSignature(xmlDoc *doc, xmlNode *parent)
{
    if (!X509KeyData || !X509KeyData->certificate || X509KeyData->certificate->isEmpty())
        throw SignError("no signing certificate has been assigned");
    const StoredCertificate &certificate = *X509KeyData->certificate;
    // Made before the document is touched, so a missing private key leaves nothing to undo.
    XmlSecKeyPtr key = detail::signingKey(certificate);

    detail::XmlSecErrorScope errors;
    xmlNodePtr signature = nullptr;
    {
        detail::LayoutScope layout;
        signature = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
        if (!signature)
            throw SignError(errors.describe("building the signature"));
        // Attached before signing, because the reference covers the document the signature stands
        // in.
        xmlAddChild(parent, signature);
        // Until dismissed, removes and frees the half-made signature when one of the steps below
        // throws.
        auto takeBack = qScopeGuard([signature] { removeNode(signature); });
        // The empty URI refers to the whole document. The enveloped transform added next leaves
        // this signature out of the digest; otherwise the digest would depend on its own value.
        xmlNodePtr reference = xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha1Id, nullptr,
                                                               BAD_CAST "", nullptr);
        if (!reference || !xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId))
            throw SignError(errors.describe("building the signature reference"));
        xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr);
        xmlNodePtr x509Data = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
        if (!x509Data || (X509KeyData->x509Certificate && !xmlSecTmplX509DataAddCertificate(x509Data)))
            throw SignError(errors.describe("building the key information"));

        detail::signTemplate(signature, std::move(key), errors);
        // Has to follow signTemplate, since xmlsec leaves such an element in a template empty.
        // KeyInfo is not covered by SignedInfo, so the addition does no harm.
        if (X509KeyData->issuerSerial)
            addIssuerSerial(signature, certificate.x509());
        takeBack.dismiss();
    }
    // Comes after signing, when the base64 texts exist and can be wrapped.
    detail::layoutSignature(signature);
    return signature;
}

QString TX509Signer::SignXml(common::XmlDocPtr &xml)
{
    if (!xml || !xmlDocGetRootElement(xml.get()))
        throw SignError("nothing to sign: the document has no root element");

    // Signed in place: the caller's document becomes the signed one.
    xmlDoc *doc = xml.get();
    xmlNode *root = xmlDocGetRootElement(doc);
    SignatureRollback rollback(root);
    // The enveloped transform leaves out only the signature being made. An old one still in place
    // would be digested as content, and removing it later would invalidate the new signature.
    if (xmlNode *old = detail::FindSignatureNode(root))
        rollback.takeOut(old);
    rollback.added(appendSignature(doc, root));

    // The text is the signed document in canonical form. It has no XML
    // declaration and starts and ends with markup, so the two clean-ups
    // below only look at its ends.
    xmlChar *dumped = nullptr;
    // Inclusive canonical XML of the whole document, without comments. The output is UTF-8, and a
    // negative size means failure.
    const int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &dumped);
    const common::XmlCharPtr c14n(dumped);
    if (size < 0 || !c14n)
        throw SignError("writing the signed document in canonical form");
    // Not before the text exists: had the canonical form failed, the caller would get the document
    // back with its earlier signature.
    rollback.commit();
    return common::TrimControls(
        RemoveXmlDeclaration(latin1Safe(QString::fromUtf8(reinterpret_cast<const char *>(c14n.get()), size))));
}

QString TX509Signer::Firmador_extermo(int id_Firmador, const QString &addr, const QString &Texto)
{
    // Carriage returns and then line feeds are removed, so the service receives one line: "<a>", a
    // line break and "<b/>" become "<a><b/>". Tabs and spaces stay.
    QString a = Texto;
    a.remove(u'\r');
    QString t = a;
    t.remove(u'\n');

    QString result;
    switch (id_Firmador) {
    case 1:
        result = ClienteGetFirma(addr)->firmarArchivo(t);
        break;
    case 2:
        result = ClienteFirma(addr)->firmarArchivo(t);
        break;
    case 3:
        result = signThroughFormService(addr, t);
        break;
    default:
        // The text would go out unsigned.
        throw SignError(QStringLiteral("there is no external signing service %1").arg(id_Firmador).toStdString());
    }
    // One check for all three services, made before the caller sees the text.
    detail::requireSignedDocument(result, id_Firmador);
    return result;
}

} // namespace norva::exchange
