/*
 * Parses XML and copies it into a tree of plain values that no longer needs the libxml2 document;
 * parseXmlElement parses, copyOf copies the root and, by recursion, its descendants, and child()
 * looks through one level of the result.
 */
#include "xml_element.h"

#include "xml_handles.h"
#include "xml_nodes.h"

namespace norva::common {

namespace {

bool isBlank(const xmlChar *text)
{
    for (const xmlChar *c = text; c && *c; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n')
            return false;
    }
    return true;
}

XmlElement copyOf(const xmlNode *node)
{
    XmlElement element;
    element.name = qualifiedName(node);
    for (const xmlNode *child = node->children; child; child = child->next) {
        switch (child->type) {
        case XML_ELEMENT_NODE:
            ++element.childNodes;
            element.children.append(copyOf(child));
            break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            element.text += fromXmlChar(child->content);
            // Blank text joins the element's text without being counted: a blank, a child element
            // and another blank give a text of two blanks and childNodes 1. CDATA counts even when
            // blank.
            if (child->type == XML_CDATA_SECTION_NODE || !isBlank(child->content))
                ++element.childNodes;
            break;
        default:
            ++element.childNodes;
            break;
        }
    }
    return element;
}

} // namespace

const XmlElement *XmlElement::child(QStringView childName) const
{
    for (const XmlElement &c : children) {
        if (c.name == childName)
            return &c;
    }
    return nullptr;
}

XmlElement parseXmlElement(const QByteArray &data, const QString &what)
{
    const XmlDocPtr doc = parseXml(data, what);
    const xmlNode *root = XmlRootElement(doc.get());
    if (!root)
        throw XmlError(((what.isEmpty() ? QStringLiteral("reading XML") : what)
                        + QStringLiteral(": no root element"))
                           .toStdString());
    // The document is freed on return, so the copy must hold its own strings.
    return copyOf(root);
}

} // namespace norva::common
