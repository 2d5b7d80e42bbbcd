#include "xml_doc.h"

#include <libxml/xmlsave.h>

namespace norva::common {

XmlDocPtr parseXml(const QByteArray &data, const QString &what)
{
    xmlResetLastError();
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDoc *doc = xmlReadMemory(data.constData(), int(data.size()), nullptr, nullptr, options);
    if (!doc) {
        const xmlError *err = xmlGetLastError();
        QString message = err && err->message ? QString::fromUtf8(err->message).trimmed()
                                              : QStringLiteral("not well-formed");
        if (err)
            message += QStringLiteral(" (line %1)").arg(err->line);
        throw XmlError(((what.isEmpty() ? QStringLiteral("reading XML") : what) + QStringLiteral(": ") + message)
                           .toStdString());
    }
    return XmlDocPtr(doc);
}

QByteArray serializeXml(xmlDoc *doc, bool withDeclaration)
{
    xmlBuffer *buffer = xmlBufferCreate();
    const char *encoding = doc->encoding ? reinterpret_cast<const char *>(doc->encoding) : nullptr;
    xmlSaveCtxt *ctxt = xmlSaveToBuffer(buffer, encoding, withDeclaration ? 0 : XML_SAVE_NO_DECL);
    if (!ctxt) {
        xmlBufferFree(buffer);
        throw XmlError("serializing XML: cannot create the writer");
    }
    xmlSaveDoc(ctxt, doc);
    xmlSaveClose(ctxt);
    QByteArray out(reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return out;
}

} // namespace norva::common
