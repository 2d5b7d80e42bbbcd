#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

// libxml2's own declaration, repeated so that a document can be handed
// through other modules' headers without libxml2's.
typedef struct _xmlDoc xmlDoc;

namespace norva::common {

class XmlError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The document owner; the rest of libxml2's owners are in xml_handles.h, for
// the code that works on libxml2's tree.
struct XmlDocDeleter
{
    void operator()(xmlDoc *doc) const noexcept;
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;

// Parses XML we read from outside, the one routine every reader uses: a
// document type declaration is refused, nothing is fetched, no entity is
// substituted, every blank is kept. Throws XmlError with the parser's message.
XmlDocPtr parseXml(const QByteArray &data, const QString &what = QString());

// The document as text in its own encoding; without the XML declaration when asked.
QByteArray serializeXml(xmlDoc *doc, bool withDeclaration = true);

} // namespace norva::common
