#include "xml_doc.h"
#include "xml_handles.h"

#include <libxml/parserInternals.h>

namespace norva::common {

void XmlDocDeleter::operator()(xmlDoc *doc) const noexcept
{
    xmlFreeDoc(doc);
}

namespace {

struct ParseState
{
    bool doctype = false;
};

// Called as soon as a DOCTYPE's name is read, before any declaration inside
// it: entities (the "billion laughs"), external subsets and parameter
// entities never get a chance to be read or expanded.
void refuseDoctype(void *userData, const xmlChar *, const xmlChar *, const xmlChar *)
{
    auto *ctxt = static_cast<xmlParserCtxt *>(userData);
    static_cast<ParseState *>(ctxt->_private)->doctype = true;
    xmlStopParser(ctxt);
}

} // namespace

XmlDocPtr parseXml(const QByteArray &data, const QString &what)
{
    const QString context = what.isEmpty() ? QStringLiteral("reading XML") : what;
    auto fail = [&context](const xmlError *err) -> XmlError {
        QString message = err && err->message ? QString::fromUtf8(err->message).trimmed()
                                              : QStringLiteral("not well-formed");
        if (err && err->line > 0)
            message += QStringLiteral(" (line %1)").arg(err->line);
        return XmlError((context + QStringLiteral(": ") + message).toStdString());
    };

    xmlResetLastError();
    if (data.isEmpty())
        throw fail(nullptr);
    XmlParserCtxtPtr ctxt(xmlCreateMemoryParserCtxt(data.constData(), int(data.size())));
    if (!ctxt || !ctxt->sax)
        throw fail(xmlGetLastError());
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // The context starts from the process-wide defaults, which xmlsec's usual
    // set-up turns permissive (entity substitution, DTD loading): whatever
    // they say, nothing is substituted or loaded, every blank is kept and
    // libxml2's size limits hold.
    ctxt->replaceEntities = 0;
    ctxt->loadsubset = 0;
    ctxt->validate = 0;
    ctxt->keepBlanks = 1;
    ctxt->sax->ignorableWhitespace = ctxt->sax->characters;
    ctxt->options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID
                       | XML_PARSE_XINCLUDE | XML_PARSE_NOBLANKS | XML_PARSE_HUGE);
    // What we read never needs a document type: one is refused outright.
    ParseState state;
    ctxt->_private = &state;
    ctxt->sax->internalSubset = refuseDoctype;

    xmlParseDocument(ctxt.get());
    XmlDocPtr doc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    if (state.doctype)
        throw XmlError((context + QStringLiteral(": a document type declaration (DOCTYPE) is not accepted"))
                           .toStdString());
    if (!ctxt->wellFormed || !doc)
        throw fail(&ctxt->lastError);
    return doc;
}

QByteArray serializeXml(xmlDoc *doc, bool withDeclaration)
{
    XmlBufferPtr buffer(xmlBufferCreate());
    if (!buffer)
        throw XmlError("serializing XML: out of memory");
    const char *encoding = doc->encoding ? reinterpret_cast<const char *>(doc->encoding) : nullptr;
    {
        XmlSaveCtxtPtr ctxt(xmlSaveToBuffer(buffer.get(), encoding, withDeclaration ? 0 : XML_SAVE_NO_DECL));
        if (!ctxt)
            throw XmlError("serializing XML: cannot create the writer");
        xmlSaveDoc(ctxt.get(), doc);
        // Closing flushes into the buffer.
    }
    return QByteArray(reinterpret_cast<const char *>(xmlBufferContent(buffer.get())), xmlBufferLength(buffer.get()));
}

} // namespace norva::common
