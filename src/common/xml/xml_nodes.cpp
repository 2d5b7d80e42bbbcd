/*
 * Finds child elements in a libxml2 tree and turns their text into strings, numbers and dates. A
 * value reader looks up the child, takes its text if it holds nothing but text, trims or cleans it
 * and converts its leading part. A null node passes through the look-ups as null and becomes empty
 * text, so a missing value ends as an empty string, 0 or an invalid date and not as an error. The
 * text helpers at the end also work without a tree.
 */
#include "xml_nodes.h"

#include "xml_handles.h"

#include <common/leading_number.h>
#include <common/nth_field.h>
#include <common/text_routines.h>

#include <libxml/entities.h>

#include <limits>

namespace norva::common {

namespace {

// The first child element with that qualified name.
xmlNode *childByName(const xmlNode *node, const QString &name)
{
    if (!node)
        return nullptr;
    for (xmlNode *child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        // Compared as the document holds it: no text made per child.
        if (!(child->ns && child->ns->prefix)) {
            if (QAnyStringView::equal(QUtf8StringView(reinterpret_cast<const char *>(child->name)), name))
                return child;
        } else if (qualifiedName(child) == name) {
            return child;
        }
    }
    return nullptr;
}

// The text of an element that holds text only (text, CDATA, entity
// references); empty for one that holds elements, comments or other nodes.
// Only entities declared in the document itself count: a reference to an
// outside entity adds nothing.
QString textOfTextElement(const xmlNode *element)
{
    if (!element)
        return QString();
    QString text;
    for (const xmlNode *child = element->children; child; child = child->next) {
        switch (child->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            text += fromXmlChar(child->content);
            break;
        case XML_ENTITY_REF_NODE: {
            const xmlEntity *entity = xmlGetDocEntity(element->doc, child->name);
            // A name the document does not declare is passed over, and the text around it is still
            // read.
            if (!entity)
                break;
            if (entity->etype == XML_INTERNAL_GENERAL_ENTITY
                || entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
                text += XmlNodeText(child);
            }
            break;
        }
        default:
            // Text gathered so far is dropped too: "12" followed by a child element reads as
            // empty, not as "12".
            return QString();
        }
    }
    return text;
}

bool isDigit(QChar c)
{
    // Plain ASCII digits only. QChar::isDigit also accepts the digits of other scripts, for which
    // subtracting '0' would give a wrong value.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int hexValue(QChar c)
{
    if (isDigit(c))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// The value of the integer a text starts with. Reading stops at the first
// character that is no digit, or at a digit that would leave the range of int.
int leadingInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == QLatin1Char('$')) {
        // The sign comes before the base mark: "-$1F" reads as -31.
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == QLatin1Char('0')
               && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }

    // The largest magnitude allowed, one higher for negative numbers: 2147483648 against
    // 2147483647. It needs 64 bits, as does the product in the loop.
    const qint64 limit = negative ? -qint64(std::numeric_limits<int>::min())
                                  : qint64(std::numeric_limits<int>::max());
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = base == 16 ? hexValue(text[i]) : (isDigit(text[i]) ? text[i].unicode() - '0' : -1);
        // A digit too many is left out, not wrapped: "2147483648" stops before its 8 and gives
        // 214748364, while "-2147483648" is read whole. "12abc" gives 12.
        if (digit < 0 || value * base + digit > limit)
            break;
        value = value * base + digit;
    }
    return int(negative ? -value : value);
}

} // namespace

QString XmlChildText(const xmlNode *node, const QString &name)
{
    return TrimControls(textOfTextElement(XmlValueChild(node, name)));
}

int XmlChildInt(const xmlNode *node, const QString &name)
{
    // A max of 0 means the text is not cut before it is read.
    return leadingInteger(XmlCleanText(textOfTextElement(XmlValueChild(node, name)), 0));
}

double XmlChildFloat(const xmlNode *node, const QString &name)
{
    return leadingNumber(XmlCleanText(textOfTextElement(XmlValueChild(node, name)), 0));
}

QDate XmlChildDate(const xmlNode *node, const QString &name, const QString &format)
{
    // Looked up by exact name alone, without the case-blind second try of the other value readers.
    // The cut to ten characters also drops a time: "2024-03-15T10:00" becomes "2024-03-15".
    QString text = textOfTextElement(childByName(node, name)).left(10);
    // Takes the digits by position, giving "20240315"; the separators themselves are not checked.
    if (format == QLatin1String("yyyy-MM-dd") || format == QLatin1String("yyyy/MM/dd"))
        text = text.mid(0, 4) + text.mid(5, 2) + text.mid(8, 2);
    return XmlYyyymmddToDate(text);
}

xmlNode *XmlFindChild(const xmlNode *node, const QString &name)
{
    if (!node)
        return nullptr;
    const QString wanted = name.toUpper();
    xmlNode *found = nullptr;
    for (xmlNode *child = node->children; child; child = child->next) {
        // A later match replaces an earlier one, unlike childByName, which stops at the first.
        // With children "Name" and then "name", XmlValueChild gives the first for "Name" but the
        // second for "NAME".
        if (child->type == XML_ELEMENT_NODE && XmlLocalName(qualifiedName(child)).toUpper() == wanted)
            found = child;
    }
    return found;
}

xmlNode *XmlValueChild(const xmlNode *node, const QString &name)
{
    xmlNode *child = childByName(node, name);
    return child ? child : XmlFindChild(node, name);
}

xmlNode *XmlRootElement(const xmlDoc *doc)
{
    return doc ? xmlDocGetRootElement(doc) : nullptr;
}

xmlNode *XmlFirstChildElement(const xmlNode *node)
{
    for (xmlNode *child = node ? node->children : nullptr; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            return child;
    }
    return nullptr;
}

QString XmlNamespaceUri(const xmlNode *node)
{
    return node && node->ns ? fromXmlChar(node->ns->href) : QString();
}

QString XmlNodeText(const xmlNode *node)
{
    if (!node)
        return QString();
    // xmlNodeGetContent allocates its result, so the owner has to free it after the copy into a
    // QString.
    const XmlCharPtr content(xmlNodeGetContent(node));
    return fromXmlChar(content);
}

QString XmlCleanText(const QString &text, int max)
{
    QString result = text;
    detail::foldSpanishText(result);
    result.remove(QChar(0x0081));

    // Cut after the folding, so max counts characters of the folded text, and before the trim,
    // which may shorten it further.
    if (max > 0)
        result.truncate(max);
    return TrimControls(result);
}

QDate XmlYyyymmddToDate(const QString &text)
{
    // Each part digits only, blanks around it allowed, as a date reads elsewhere.
    auto part = [](const QString &piece) {
        const QString digits = piece.trimmed();
        if (digits.isEmpty())
            return -1;
        for (QChar c : digits) {
            if (!isDigit(c))
                return -1;
        }
        return digits.toInt();
    };
    // Past the end of the text mid() gives an empty piece, hence -1 and an invalid date. "2024
    // 315" is read as 15 March 2024, its month being " 3".
    const int day = part(text.mid(6, 2));
    const int month = part(text.mid(4, 2));
    const int year = part(text.left(4));
    // A day or month of 0 gets past this test, but QDate makes it invalid, as it does 30 February.
    if (day < 0 || month < 0 || year < 1)
        return QDate();
    return QDate(year, month, day);
}

QString XmlLocalName(const QString &name)
{
    // The second field is the part after the prefix: "soap:Body" gives "Body". A name without a
    // colon has no second field and is returned whole.
    if (name.contains(QLatin1Char(':')))
        return XmlField(name, 2, QLatin1Char(':'), false);
    return name;
}

QString XmlField(const QString &text, int n, QChar separator, bool trim)
{
    return NthField(text, n, separator, trim);
}

QString XmlSpacesToZeros(const QString &text)
{
    return BlanksToZeros(text);
}

} // namespace norva::common
