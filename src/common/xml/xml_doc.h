#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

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
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;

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

} // namespace norva::common
