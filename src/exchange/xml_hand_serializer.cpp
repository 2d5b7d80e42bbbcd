/*
 * Turns a libxml2 element into text by walking its tree and building the string by hand. Both
 * public entry points go through one recursive function that differs only in a compact flag, and a
 * null element gives an empty string. For each element the qualified name and the sorted
 * attributes are made first, then the content between the tags. Line breaks in text are normalized
 * before escaping. Only elements, text and CDATA reach the output; comments, processing
 * instructions and entity reference nodes leave no trace.
 */
#include "xml_hand_serializer.h"

#include <common/xml/xml_handles.h>

#include <QList>
#include <QPair>

#include <algorithm>

namespace norva::exchange {

namespace {

using Attribute = QPair<QString, QString>;

QString escapeText(const QString &text)
{
    QString out = text;
    // The ampersand has to go first: done last, it would turn a fresh "&lt;" into "&amp;lt;".
    out.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
    return out;
}

// An element that is not attached to a document has no such parent, so it counts as an inner
// element and loses its namespace declarations when they are to be omitted.
bool isDocumentElement(const xmlNode *element)
{
    return element->parent && element->parent->type == XML_DOCUMENT_NODE;
}

bool isText(const xmlNode *node)
{
    return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
}

// One text or CDATA child and nothing else.
bool isTextElement(const xmlNode *element)
{
    return element->children && element->children == element->last && isText(element->children);
}

QString nodeText(const xmlNode *node)
{
    return common::fromXmlChar(node->content);
}

void sortByName(QList<Attribute> &list)
{
    // Stable, so names that differ only in letter case keep their document order and the output
    // stays the same from run to run.
    std::stable_sort(list.begin(), list.end(), [](const Attribute &a, const Attribute &b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
}

QString serialize(const xmlNode *element, bool omitNamespaces, bool compact)
{
    const QString name = common::qualifiedName(element);
    const QString attributes = SerializeAttributes(element, omitNamespaces && !isDocumentElement(element));
    if (isTextElement(element)) {
        const QString text = nodeText(element->children);
        // This test does not look at the document element, so a root holding one empty text node
        // is shortened as well, while a root without children keeps both tags because of the check
        // further down.
        if (compact && text.isEmpty())
            return u'<' + name + attributes + QStringLiteral("/>");
        return u'<' + name + attributes + u'>' + escapeText(NormalizeLineBreaks(text)) + QStringLiteral("</") + name
               + u'>';
    }
    if (compact && !element->children && !isDocumentElement(element))
        return u'<' + name + attributes + QStringLiteral("/>");
    QString out = u'<' + name + attributes + u'>';
    // Mixed content: pieces are written in document order, and CDATA comes out as plain escaped
    // text without its section marks.
    for (const xmlNode *child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            out += serialize(child, omitNamespaces, compact);
        else if (isText(child))
            out += escapeText(NormalizeLineBreaks(nodeText(child)));
    }
    return out + QStringLiteral("</") + name + u'>';
}

} // namespace

QString EscapeAttributeValue(const QString &value)
{
    QString out = value;
    out.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'"', QStringLiteral("&quot;"));
    out.replace(u'\t', u' ');
    // The pair must be replaced before the single characters: "a\r\nb" becomes "a b", but with CR
    // and LF done one by one it would get two blanks.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    return out;
}

QString NormalizeLineBreaks(const QString &text)
{
    QString out = text;
    // Pairs first, or "\r\n" would end up as two line feeds.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

// Takes only the declarations written on this very element; namespaces inherited from an ancestor
// are not repeated. For example, B="1" a="2" xmlns:p="u" gives xmlns:p="u" a="2" B="1", since the
// two groups are sorted apart and letter case is ignored.
QString SerializeAttributes(const xmlNode *element, bool omitNamespaces)
{
    QList<Attribute> namespaces;
    QList<Attribute> others;
    for (const xmlNs *ns = element->nsDef; ns; ns = ns->next) {
        const QString name = ns->prefix ? QStringLiteral("xmlns:") + common::fromXmlChar(ns->prefix)
                                        : QStringLiteral("xmlns");
        namespaces.append({name, common::fromXmlChar(ns->href)});
    }
    for (const xmlAttr *attribute = element->properties; attribute; attribute = attribute->next) {
        QString name = common::fromXmlChar(attribute->name);
        if (attribute->ns && attribute->ns->prefix)
            name = common::fromXmlChar(attribute->ns->prefix) + u':' + name;
        // libxml2 returns a newly allocated string here, with entities substituted, and the handle
        // frees it at the end of each round.
        const common::XmlCharPtr value(xmlNodeListGetString(element->doc, attribute->children, 1));
        others.append({name, common::fromXmlChar(value)});
    }
    sortByName(namespaces);
    sortByName(others);

    QString out;
    if (!omitNamespaces)
        for (const auto &[name, value] : std::as_const(namespaces))
            out += u' ' + name + QStringLiteral("=\"") + EscapeAttributeValue(value) + u'"';
    for (const auto &[name, value] : std::as_const(others))
        out += u' ' + name + QStringLiteral("=\"") + EscapeAttributeValue(value) + u'"';
    return out;
}

QString SerializeElement(const xmlNode *element, bool omitNamespaces)
{
    return element ? serialize(element, omitNamespaces, false) : QString();
}

QString SerializeElementCompact(const xmlNode *element, bool omitNamespaces)
{
    return element ? serialize(element, omitNamespaces, true) : QString();
}

} // namespace norva::exchange
