#include "xml_doc.h"
#include "xml_handles.h"

#include <libxml/parserInternals.h>

namespace norva::common {

void XmlDocDeleter::operator()(xmlDoc *doc) const noexcept
{
    xmlFreeDoc(doc);
}

XmlDocPtr parseXml(const QByteArray &data, const QString &what)
{
    auto fail = [&what](const xmlError *err) -> XmlError {
        QString message = err && err->message ? QString::fromUtf8(err->message).trimmed()
                                              : QStringLiteral("not well-formed");
        if (err && err->line > 0)
            message += QStringLiteral(" (line %1)").arg(err->line);
        return XmlError(((what.isEmpty() ? QStringLiteral("reading XML") : what) + QStringLiteral(": ") + message)
                            .toStdString());
    };

    xmlResetLastError();
    if (data.isEmpty())
        throw fail(nullptr);
    XmlParserCtxtPtr ctxt(xmlCreateMemoryParserCtxt(data.constData(), int(data.size())));
    if (!ctxt)
        throw fail(xmlGetLastError());
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // The process-wide defaults may ask for entity substitution and DTD
    // loading (xmlsec's usual set-up does): a document from outside never
    // pulls in a file or URL, whatever they say.
    ctxt->replaceEntities = 0;
    ctxt->loadsubset = 0;
    ctxt->validate = 0;
    ctxt->options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID
                       | XML_PARSE_XINCLUDE);

    xmlParseDocument(ctxt.get());
    XmlDocPtr doc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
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
