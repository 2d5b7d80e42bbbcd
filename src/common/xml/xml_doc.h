#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

namespace norva::common {

class XmlError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct XmlDocDeleter
{
    void operator()(xmlDoc *doc) const noexcept { xmlFreeDoc(doc); }
};
// A node unlinked from its document.
struct XmlNodeDeleter
{
    void operator()(xmlNode *node) const noexcept { xmlFreeNode(node); }
};
// A string libxml2 allocated (xmlGetProp, xmlNodeGetContent, xmlDocDumpMemory...).
struct XmlCharDeleter
{
    void operator()(xmlChar *text) const noexcept { xmlFree(text); }
};
struct XmlBufferDeleter
{
    void operator()(xmlBuffer *buffer) const noexcept { xmlBufferFree(buffer); }
};
struct XmlSaveCtxtDeleter
{
    void operator()(xmlSaveCtxt *ctxt) const noexcept { xmlSaveClose(ctxt); }
};
struct XmlParserCtxtDeleter
{
    void operator()(xmlParserCtxt *ctxt) const noexcept { xmlFreeParserCtxt(ctxt); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;
using XmlNodePtr = std::unique_ptr<xmlNode, XmlNodeDeleter>;
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharDeleter>;
using XmlBufferPtr = std::unique_ptr<xmlBuffer, XmlBufferDeleter>;
using XmlSaveCtxtPtr = std::unique_ptr<xmlSaveCtxt, XmlSaveCtxtDeleter>;
using XmlParserCtxtPtr = std::unique_ptr<xmlParserCtxt, XmlParserCtxtDeleter>;

// Parses XML we read from outside: no network access, no external entities,
// no DTD loading. Throws XmlError with the parser's message.
XmlDocPtr parseXml(const QByteArray &data, const QString &what = QString());

// The document as text in its own encoding; without the XML declaration when asked.
QByteArray serializeXml(xmlDoc *doc, bool withDeclaration = true);

// libxml2 strings <-> QString.
inline QString fromXmlChar(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}
inline QString fromXmlChar(const XmlCharPtr &text)
{
    return fromXmlChar(text.get());
}

} // namespace norva::common
