#pragma once

#include <libxml/tree.h>

#include <QChar>
#include <QDate>
#include <QString>

namespace norva::common {

// Readers of values in XML answers. A node may be null: it has no children.
// A date is invalid when the text holds none.

// Trimmed text of the child element name: looked up by its qualified name,
// else by XmlFindChild; empty when missing or when it holds more than text.
QString XmlChildText(const xmlNode *node, const QString &name);
// The child's text, cleaned, as a number: the value of its leading numeric
// part, 0 when there is none. Integers are decimal, or hexadecimal after
// "$" or "0x"; reals use "." whatever the user's settings.
int XmlChildInt(const xmlNode *node, const QString &name);
double XmlChildFloat(const xmlNode *node, const QString &name);
// The text of the child with exactly that qualified name as a date: the
// first 10 characters, read as yyyy-MM-dd or yyyy/MM/dd when format says
// so, else as yyyymmdd.
QDate XmlChildDate(const xmlNode *node, const QString &name, const QString &format);

// The last child element whose local name equals name ignoring case.
xmlNode *XmlFindChild(const xmlNode *node, const QString &name);
// The child the value readers take: by qualified name, else as XmlFindChild.
xmlNode *XmlValueChild(const xmlNode *node, const QString &name);

// The document's root element; null for no document.
xmlNode *XmlRootElement(const xmlDoc *doc);
// The first child element of node; null when it has none.
xmlNode *XmlFirstChildElement(const xmlNode *node);
// The namespace name (URI) of the element; empty when it has none.
QString XmlNamespaceUri(const xmlNode *node);
// Every text the node holds, its descendants' included, as it stands
// (not trimmed); empty for no node.
QString XmlNodeText(const xmlNode *node);

// Text that came through a wrong code page: "&" escaped, "<" ">" dropped,
// Spanish accents and mis-decoded UTF-8 folded, line breaks dropped, cut to
// max characters when max > 0, trimmed.
QString XmlCleanText(const QString &text, int max);
// A yyyymmdd text as a date.
QDate XmlYyyymmddToDate(const QString &text);
// The part of a qualified name after its prefix.
QString XmlLocalName(const QString &name);
// The n-th field (from 1) of text split at separator outside double quotes.
QString XmlField(const QString &text, int n, QChar separator, bool trim);
// Every blank becomes the digit 0.
QString XmlSpacesToZeros(const QString &text);

} // namespace norva::common
