#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace norva::common {

// An element of a document read from outside, as code above this library
// reads it without libxml2's tree: its name, its text and its child elements.
struct XmlElement
{
    QString name; // qualified, as written
    // The text of its own text and CDATA children, as it stands; a value
    // element holds its value there.
    QString text;
    // Child nodes of any kind (elements, text, comments, processing
    // instructions); text of blanks only is no node, as a DOM that does not
    // keep blanks counts it.
    int childNodes = 0;
    QList<XmlElement> children;

    // The first child element with exactly that qualified name; null when none.
    const XmlElement *child(QStringView childName) const;
};

// The root element of data, parsed by parseXml's rules (no document type, no
// entities, nothing fetched). Throws XmlError.
XmlElement parseXmlElement(const QByteArray &data, const QString &what = QString());

} // namespace norva::common
