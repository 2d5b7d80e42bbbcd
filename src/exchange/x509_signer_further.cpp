/*
 * Signs XML documents, writes SOAP envelopes and computes the digests and text encodings used with
 * them. The methods that call appendSignature share one path: take the document into a tree of
 * their own, set its encoding label, append the signature, then write the result out as text.
 * SignXmlEFact and SignXmlDGI also flatten the text before signing, and replace the caller's
 * document only at the end, once the signed text has parsed again. AddSignedInfo and
 * AddSignedInfoDAE instead write straight into the caller's document. Base64 SHA-1 digests go
 * through Sha1Base64, which hashes UTF-16LE code units and not the octets of the file.
 */
#include "x509_signer.h"

#include "signer_internals.h"
#include "xml_hand_serializer.h"

#include <common/clock.h>
#include <common/cp1252.h>
#include <common/presenter.h>
#include <common/text_routines.h>
#include <common/http/https_client.h>
#include <common/xml/xml_handles.h>
#include <common/xml/xml_nodes.h>

#include <libxml/c14n.h>

#include <QCryptographicHash>
#include <QRegularExpression>

#include <stdexcept>

namespace norva::exchange {

namespace {

// Bound without a prefix on Signature, so the elements below it are written without one too.
const xmlChar *const kDsigNs = BAD_CAST "http://www.w3.org/2000/09/xmldsig#";

// Low octet first whatever the byte order of the machine, and no byte-order mark: "A" gives 41 00.
// A character beyond U+FFFF is two code units and so gives four octets.
QByteArray utf16le(const QString &text)
{
    QByteArray octets;
    octets.reserve(text.size() * 2);
    for (const QChar c : text) {
        octets += char(c.unicode() & 0xFF);
        octets += char(c.unicode() >> 8);
    }
    return octets;
}

// A document held as text (its declaration, if any, no longer true of the
// characters) parsed from its characters.
common::XmlDocPtr parseText(const QString &text, const QString &what)
{
    // The declaration has to go before the text is turned into UTF-8. One that still said
    // ISO-8859-1 would make the parser read the two octets of "é" (C3 A9) as two characters.
    return common::parseXml(RemoveXmlDeclaration(text).toUtf8(), what);
}

// Changes only the label used when the document is written; libxml2 keeps the tree's text in
// UTF-8, so nothing is converted. The document owns the string and frees it with xmlFree, hence
// the xmlFree of the old label and the xmlStrdup of the new one.
void setEncoding(xmlDoc *doc, const char *encoding)
{
    if (doc->encoding)
        xmlFree(const_cast<xmlChar *>(doc->encoding));
    doc->encoding = xmlStrdup(BAD_CAST encoding);
}

// Octets that declare no encoding are read as defaultEncoding; a byte-order
// mark or a declared encoding is taken as it stands.
common::XmlDocPtr parseWithDefaultEncoding(const QByteArray &octets, const char *defaultEncoding,
                                           const QString &what)
{
    // The marks of UTF-8, UTF-16LE and UTF-16BE. A declaration put in front of one would move it
    // away from the start, where the parser looks for it.
    if (octets.startsWith("\xEF\xBB\xBF") || octets.startsWith("\xFF\xFE") || octets.startsWith("\xFE\xFF"))
        return common::parseXml(octets, what);
    // Starts with a space so that it can be joined directly to what comes before it.
    const QByteArray encoding = QByteArray(" encoding=\"") + defaultEncoding + '"';
    // An XML declaration may stand only at the very start, so leading blanks and control octets
    // are skipped before one is looked for or added.
    qsizetype start = 0;
    while (start < octets.size() && quint8(octets.at(start)) <= ' ')
        ++start;
    if (!octets.mid(start).startsWith("<?xml"))
        return common::parseXml("<?xml version=\"1.0\"" + encoding + "?>" + octets.mid(start), what);
    const qsizetype end = octets.indexOf("?>", start);
    // A declaration that is never closed cannot be completed here; the octets go to the parser
    // unchanged.
    if (end < 0)
        return common::parseXml(octets, what);
    const QByteArray declaration = octets.mid(start, end - start);
    if (declaration.contains("encoding"))
        return common::parseXml(octets, what);
    // Encoding goes before a standalone declaration.
    qsizetype at = declaration.indexOf("standalone");
    if (at < 0)
        at = declaration.size();
    // With ISO-8859-1 as default, version="1.0" standalone="yes" becomes version="1.0"
    // encoding="ISO-8859-1" standalone="yes". The trim drops the blank before standalone because
    // the encoding brings its own, and the octets appended afterwards begin with the closing "?>".
    QByteArray fixed = declaration.left(at).trimmed() + encoding;
    if (at < declaration.size())
        fixed += ' ' + declaration.mid(at);
    return common::parseXml(fixed + octets.mid(end), what);
}

// Turns the parser's exception into SignError, so that a caller has one type to catch for input
// that does not parse.
common::XmlDocPtr parseToSign(const QByteArray &octets, const char *defaultEncoding, const QString &what)
{
    try {
        return parseWithDefaultEncoding(octets, defaultEncoding, what);
    } catch (const common::XmlError &e) {
        throw SignError(e.what());
    }
}

QString canonicalText(xmlDoc *doc, int mode, int withComments)
{
    // The null node set selects the whole document. The buffer gets its owner before the result is
    // checked, so it is freed when this throws as well. Canonical XML is UTF-8 whatever encoding
    // label the document carries, which is why the result is decoded as UTF-8.
    xmlChar *dumped = nullptr;
    const int size = xmlC14NDocDumpMemory(doc, nullptr, mode, nullptr, withComments, &dumped);
    const common::XmlCharPtr c14n(dumped);
    if (size < 0 || !c14n)
        throw SignError("writing the signed document in canonical form");
    return QString::fromUtf8(reinterpret_cast<const char *>(c14n.get()), size);
}

// The last child element whose name as written, upper-cased, is name.
xmlNode *lastChildNamed(const xmlNode *node, const QString &name)
{
    // The loop runs to the end on purpose, so a later match replaces an earlier one. A null node
    // gives null, which lets callers chain lookups without checking each step. The prefix is part
    // of the compared name: "ds:Signature" does not match SIGNATURE.
    xmlNode *found = nullptr;
    for (xmlNode *child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && common::qualifiedName(child).toUpper() == name)
            found = child;
    return found;
}

// A null text makes an element with no content, while an empty but non-null text is still passed
// on as content. The new element becomes the last child of parent.
xmlNode *addElement(xmlNode *parent, xmlNs *ns, const char *name, const QString &text = QString())
{
    const QByteArray value = text.toUtf8();
    // xmlNewTextChild escapes the text.
    return xmlNewTextChild(parent, ns, BAD_CAST name, text.isNull() ? nullptr : BAD_CAST value.constData());
}

// A Signature holding only SignedInfo, in the signature namespace, appended to root.
void appendSignedInfo(xmlNode *root, const QString &uri, const QString &digest)
{
    // The element is made without a namespace because xmlNewNs needs a node to hang the
    // declaration on; xmlSetNs then puts the element itself in it. Callers must have computed
    // their digest before this runs, since the Signature becomes part of the root they digested.
    xmlNode *signature = xmlNewDocNode(root->doc, nullptr, BAD_CAST "Signature", nullptr);
    xmlNs *ns = xmlNewNs(signature, kDsigNs, nullptr);
    xmlSetNs(signature, ns);
    xmlAddChild(root, signature);
    xmlNode *signedInfo = addElement(signature, ns, "SignedInfo");
    xmlNewProp(addElement(signedInfo, ns, "CanonicalizationMethod"), BAD_CAST "Algorithm",
               BAD_CAST "http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
    xmlNewProp(addElement(signedInfo, ns, "SignatureMethod"), BAD_CAST "Algorithm",
               BAD_CAST "http://www.w3.org/2000/09/xmldsig#rsa-sha1");
    xmlNode *reference = addElement(signedInfo, ns, "Reference");
    // An empty uri is written as URI="", which in XML Signature means the document that holds the
    // signature. xmlNewProp copies the value, so the temporary octets may go at the end of the
    // statement.
    xmlNewProp(reference, BAD_CAST "URI", BAD_CAST uri.toUtf8().constData());
    xmlNode *transforms = addElement(reference, ns, "Transforms");
    xmlNewProp(addElement(transforms, ns, "Transform"), BAD_CAST "Algorithm",
               BAD_CAST "http://www.w3.org/2000/09/xmldsig#enveloped-signature");
    xmlNewProp(addElement(reference, ns, "DigestMethod"), BAD_CAST "Algorithm",
               BAD_CAST "http://www.w3.org/2000/09/xmldsig#sha1");
    addElement(reference, ns, "DigestValue", digest);
}

// Accepts a null document as well as an empty one, and throws for both. The returned node still
// belongs to the document.
xmlNode *requireRoot(const common::XmlDocPtr &xml)
{
    xmlNode *root = xml ? xmlDocGetRootElement(xml.get()) : nullptr;
    if (!root)
        throw SignError("nothing to sign: the document has no root element");
    return root;
}

} // namespace

void TX509Signer::AssignCert(TX509Certificate &X509Cert)
{
    // After this both objects hold the same certificate, and cargo_datos runs second so that it
    // works on the new one. X509KeyData, which SignSoap signs with, is not changed here.
    Cert.cert = X509Cert.cert;
    Cert.cargo_datos();
}

QString TX509Signer::SignCode(const QString &)
{
    if (!Cert.HasPrivateKey())
        common::ShowInfo(QStringLiteral("No hay Clave Privada Disponible para firmar."));
    return {};
}

QString TX509Signer::SignXml(const QByteArray &Ms)
{
    common::XmlDocPtr doc = parseToSign(Ms, "ISO-8859-1", QStringLiteral("document to sign"));
    xmlNode *root = requireRoot(doc);
    // The label is replaced even when the octets declared another encoding. It is set before the
    // signature is appended and the text written.
    setEncoding(doc.get(), "ISO-8859-1");
    // Any failure raises: nothing unsigned comes back as signed.
    appendSignature(doc.get(), root);
    QString text = detail::documentText(doc.get());
    // Position 0 needs no cut and -1 means that there is no such element; in both cases the text
    // stays whole, and a declaration still in front is removed below.
    const qsizetype dae = text.indexOf(QStringLiteral("<DAE"));
    if (dae > 0)
        text = text.mid(dae);
    return common::TrimControls(RemoveXmlDeclaration(text));
}

QString TX509Signer::SignXmlEFact(common::XmlDocPtr &xml)
{
    xmlNode *root = requireRoot(xml);
    // Checked before the stamp is added, so an invoice that is already signed gets neither a
    // second signature nor a new time.
    if (detail::FindSignatureNode(root))
        return detail::documentText(xml.get());

    // Stamped on a copy: the caller's document changes only once signed.
    common::XmlDocPtr stamped(xmlCopyDoc(xml.get(), 1));
    if (!stamped)
        throw SignError("copying the invoice: out of memory");
    xmlNode *first = common::XmlFirstChildElement(xmlDocGetRootElement(stamped.get()));
    // The stamp goes into the first element under the root, in that element's namespace. It is
    // left out when that element is a Caratula or already has a TmstFirma in any letter case, so a
    // time set earlier is kept. 11:07:09 in a zone three hours behind UTC is written as 14:07:09Z.
    if (first && common::qualifiedName(first) != QLatin1String("Caratula")
        && !lastChildNamed(first, QStringLiteral("TMSTFIRMA"))) {
        // A time that ends in Z is in UTC.
        addElement(first, first->ns, "TmstFirma",
                   common::now().toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
    }

    // Flattened before signing, so that taking the line breaks out of the
    // result leaves what was signed as it was.
    common::XmlDocPtr doc;
    try {
        doc = parseText(detail::withoutTabsAndLineBreaks(detail::documentText(stamped.get())), QStringLiteral("invoice"));
    } catch (const common::XmlError &e) {
        throw SignError(e.what());
    }
    // The octets written below are decoded as UTF-8, so the label has to agree with that.
    setEncoding(doc.get(), "UTF-8");
    xmlNode *signRoot = xmlDocGetRootElement(doc.get());
    // The last CFE child wins. The name is compared with its prefix and letter case, so a prefixed
    // CFE is not found and the signature goes under the root. The same happens when the root
    // itself is the CFE.
    xmlNode *cfe = nullptr;
    for (xmlNode *child = signRoot->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && common::qualifiedName(child) == QLatin1String("CFE"))
            cfe = child;
    appendSignature(doc.get(), cfe ? cfe : signRoot);

    // The same octets serve for the caller's new document and for the returned text, so the two
    // cannot drift apart. If parsing them throws, the assignment does not happen and xml keeps its
    // old document.
    const QByteArray written = common::serializeXml(doc.get(), true);
    xml = common::parseXml(written, QStringLiteral("signed invoice"));
    return common::TrimControls(detail::withoutTabsAndLineBreaks(RemoveXmlDeclaration(QString::fromUtf8(written))));
}

QString TX509Signer::SignXmlDGI(common::XmlDocPtr &xml)
{
    // Called only for its check; the root that gets signed belongs to the flattened copy made
    // below.
    requireRoot(xml);
    common::XmlDocPtr doc;
    try {
        // Tabs and line breaks between elements count in the digest, so they are taken out before
        // signing. Removing them only from the result would break the signature.
        doc = parseText(detail::withoutTabsAndLineBreaks(detail::documentText(xml.get())), QStringLiteral("document to sign"));
    } catch (const common::XmlError &e) {
        throw SignError(e.what());
    }
    setEncoding(doc.get(), "utf-8");
    appendSignature(doc.get(), xmlDocGetRootElement(doc.get()));
    // Written without comments, so the document the caller gets back through xml has lost its
    // comments as well. The text carries no declaration, and its UTF-8 octets therefore parse
    // without one.
    const QString text = canonicalText(doc.get(), XML_C14N_1_0, 0);
    xml = common::parseXml(text.toUtf8(), QStringLiteral("signed document"));
    return common::TrimControls(detail::withoutTabsAndLineBreaks(RemoveXmlDeclaration(text)));
}

QString TX509Signer::SignXmlDAE(common::XmlDocPtr &, const QString &)
{
    return {};
}

QString TX509Signer::SignHash(const QString &)
{
    return {};
}

QString TX509Signer::AddSignedInfo(common::XmlDocPtr &xml, const QString &Url)
{
    xmlNode *root = requireRoot(xml);
    // The digest is taken before the Signature is added, so it covers the root without it. It is
    // over the serialization after XmlEscape, not over the plain markup. A second call would
    // digest the first Signature too and add another one.
    const QString digest = TX509Signer::Sha1Base64(common::XmlEscape(SerializeElement(root)));
    appendSignedInfo(root, Url, digest);
    return SerializeElement(root);
}

QString TX509Signer::AddSignedInfoDAE(common::XmlDocPtr &xml)
{
    xmlNode *root = requireRoot(xml);
    // Unlike AddSignedInfo, this digests the trimmed text of the whole document, without escaping
    // it, and refers to it with an empty URI. Here too the digest has to come before the Signature
    // is added.
    const QString digest = TX509Signer::Sha1Base64(common::TrimControls(detail::documentText(xml.get())));
    appendSignedInfo(root, QString(), digest);
    return detail::documentText(xml.get());
}

QString TX509Signer::HashNode(const xmlNode *node)
{
    return TX509Signer::Sha1Base64(SerializeElementCompact(node));
}

QString TX509Signer::create_ENV_DGI(const QString &source, const QString &action, const QString &xmlns)
{
    // The action is written into a start tag and an end tag, so it has to be a plain element name
    // with at most one prefix: "ws:Send" passes, "1Send" and a name followed by attributes do not.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9._-]*(:[A-Za-z_][A-Za-z0-9._-]*)?$"));
    if (!name.match(action).hasMatch())
        throw std::invalid_argument(("not an XML element name: " + action).toStdString());
    // "a]]>b" becomes two sections, one holding "a]]" and the next ">b", which a parser joins back
    // to "a]]>b".
    QString data = source;
    // "]]>" would end the section early.
    data.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
    // An empty xmlns leaves the attribute out instead of writing an empty one. Escaping covers
    // double quotes, so the value cannot end the attribute early.
    const QString declaration = xmlns.isEmpty() ? QString()
                                                : QStringLiteral(" xmlns=\"%1\"").arg(xmlns.toHtmlEscaped());
    // All three values go into a single arg call, which fills the places at once. With chained
    // calls a "%1" inside the data would be taken for a place and replaced.
    return QStringLiteral("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                          "<SOAP-ENV:Body><%1%2><Datain><xmlData><![CDATA[%3]]></xmlData></Datain></%1>"
                          "</SOAP-ENV:Body></SOAP-ENV:Envelope>")
        .arg(action, declaration, data);
}

QString TX509Signer::create_ENV_RADE(const QString &source)
{
    // The source travels as escaped text and not as CDATA, so "<a>" is sent as "&lt;a&gt;" and the
    // receiver's parser gives back "<a>".
    return QStringLiteral("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                          "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                          "<NS1:Add xmlns:NS1=\"urn:WSRadeIntf-IWSRade\"><Data xsi:type=\"xsd:string\">%1</Data>"
                          "</NS1:Add></SOAP-ENV:Body></SOAP-ENV:Envelope>")
        .arg(source.toHtmlEscaped());
}

QString TX509Signer::Decode(const QString &texto)
{
    // Characters outside the base64 alphabet, such as line breaks, are skipped by fromBase64.
    // "gA==" decodes to the octet 80, which the code page reads as the euro sign.
    return common::fromCp1252(QByteArray::fromBase64(texto.toLatin1()));
}

QString TX509Signer::GetSignCertificateEnc(const xmlNode *node)
{
    const xmlNode *signature = lastChildNamed(node, QStringLiteral("SIGNATURE"));
    const xmlNode *keyInfo = lastChildNamed(signature, QStringLiteral("KEYINFO"));
    const xmlNode *x509Data = lastChildNamed(keyInfo, QStringLiteral("X509DATA"));
    const xmlNode *certificate = lastChildNamed(x509Data, QStringLiteral("X509CERTIFICATE"));
    // A missing element at any level ends up here as null. A certificate element holding anything
    // besides text and CDATA, such as a comment or a nested element, counts as missing too.
    if (!certificate)
        return {};
    for (const xmlNode *child = certificate->children; child; child = child->next)
        if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE)
            return {};
    return common::XmlNodeText(certificate);
}

QString TX509Signer::MemoryStreamToString(const QByteArray *M)
{
    return M ? common::fromCp1252(*M) : QString();
}

QString TX509Signer::Sha1Body(const QByteArray &Request)
{
    // The octets first become characters of the code page and are then hashed as UTF-16LE, so the
    // result differs from a SHA-1 of the octets themselves: the octet 80 becomes U+20AC and is
    // hashed as AC 20.
    return TX509Signer::Sha1Base64(MemoryStreamToString(&Request));
}

QString TX509Signer::get_Issuer_Info_node() const
{
    if (Cert.cert->isEmpty() || Cert.SerialNumberDec().isEmpty())
        throw SignError("no certificate to name in KeyInfo");
    // The lines are joined with CR LF, with none after the last. The text is put together by hand,
    // so the issuer name goes through CleanText first.
    return QStringList{QStringLiteral("<KeyInfo>"), QStringLiteral("<X509Data>"), QStringLiteral("<X509IssuerSerial>"),
                       QStringLiteral("<X509IssuerName>") + common::CleanText(Cert.Issuer().FullName, 0)
                           + QStringLiteral("</X509IssuerName>"),
                       QStringLiteral("<X509SerialNumber>") + Cert.SerialNumberDec()
                           + QStringLiteral("</X509SerialNumber>"),
                       QStringLiteral("</X509IssuerSerial>"), QStringLiteral("</X509Data>"),
                       QStringLiteral("</KeyInfo>")}
        .join(QStringLiteral("\r\n"));
}

QString TX509Signer::md5ENC(const QString &Input)
{
    // Not interchangeable with md5: "é" is hashed here as E9 00 and there as C3 A9, and the result
    // is 24 base64 characters here against 32 hexadecimal digits there.
    return QString::fromLatin1(QCryptographicHash::hash(utf16le(Input), QCryptographicHash::Md5).toBase64());
}

QString TX509Signer::md5(const QString &Input)
{
    return QString::fromLatin1(QCryptographicHash::hash(Input.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString TX509Signer::EscXmlFirmaIso(const QString &source)
{
    QString out;
    out.reserve(source.size());
    for (const QChar c : source) {
        const char16_t code = c.unicode();
        // "é" (233) becomes "&#233;". Markup characters such as "<" and "&" are below the range
        // and pass through, so the function can be run over a finished document.
        if (code >= 161 && code <= 255 && code != 173)
            out += QStringLiteral("&#%1;").arg(int(code));
        else
            out += c;
    }
    return out;
}

QString TX509Signer::Canonico(const QString &Source)
{
    // Both documents are complete before either member is replaced, so a parse error or a failed
    // copy leaves the earlier pair in place. The label is set before copying so that the copy
    // carries it too.
    common::XmlDocPtr work = parseText(detail::withoutTabsAndLineBreaks(Source), QStringLiteral("document"));
    setEncoding(work.get(), "ISO-8859-1");
    common::XmlDocPtr signing(xmlCopyDoc(work.get(), 1));
    if (!signing)
        throw common::XmlError("copying the document: out of memory");
    XML = std::move(work);
    FXMLDocument = std::move(signing);
    return {};
}

QString TX509Signer::Firmador_extermo(int id_Firmador, const QString &addr, const QString &filename,
                                      const QByteArray &Ms)
{
    // Any other service number is refused before anything is sent.
    if (id_Firmador != 3)
        throw SignError(
            QStringLiteral("there is no external signing service %1 for a file").arg(id_Firmador).toStdString());
    const QString name = filename.isEmpty() ? QStringLiteral("File") : filename;
    common::THttpsClient client;
    const QString answer = client.PostFile(addr, Ms, name);
    // The status is checked before the content, so an error status is reported as such and its
    // body is not judged as a document.
    detail::requireServiceStatus(client, addr);
    detail::requireSignedDocument(answer, id_Firmador);
    return answer;
}

// SHA-1 of the text's UTF-16LE code units, in one-line base64.
QString TX509Signer::Sha1Base64(const QString &text)
{
    // The 20 octets of the digest give 28 characters. AddSignedInfo, AddSignedInfoDAE, HashNode
    // and Sha1Body all rely on this, so another text encoding here would change every one of their
    // digests.
    return QString::fromLatin1(QCryptographicHash::hash(utf16le(text), QCryptographicHash::Sha1).toBase64());
}

} // namespace norva::exchange
