#pragma once

// Owners of what libxml2 allocates, for the code that works on its tree.
#include "xml_doc.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <QString>

#include <memory>

namespace norva::common {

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
using XmlNodePtr = std::unique_ptr<xmlNode, XmlNodeDeleter>;
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharDeleter>;
using XmlBufferPtr = std::unique_ptr<xmlBuffer, XmlBufferDeleter>;
using XmlSaveCtxtPtr = std::unique_ptr<xmlSaveCtxt, XmlSaveCtxtDeleter>;
using XmlParserCtxtPtr = std::unique_ptr<xmlParserCtxt, XmlParserCtxtDeleter>;

// libxml2 strings <-> QString.
inline QString fromXmlChar(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}
inline QString fromXmlChar(const XmlCharPtr &text)
{
    return fromXmlChar(text.get());
}

// An element's name with its namespace prefix, "prefix:local" or "local".
inline QString qualifiedName(const xmlNode *node)
{
    const QString local = fromXmlChar(node->name);
    if (node->ns && node->ns->prefix)
        return fromXmlChar(node->ns->prefix) + QLatin1Char(':') + local;
    return local;
}

} // namespace norva::common
