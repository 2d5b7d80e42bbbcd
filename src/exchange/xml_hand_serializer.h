#pragma once

#include <libxml/tree.h>

#include <QString>

namespace norva::exchange {

// A hand-made XML writer whose output the hand-built SignedInfo digests.
// Attributes come sorted without regard to letter case, namespace
// declarations first; texts and values are escaped so the output stays XML.

// A double quote (and "&", "<") escaped; tab, CR LF, CR and LF each one blank.
QString EscapeAttributeValue(const QString &value);
// CR LF, then any other CR, become LF.
QString NormalizeLineBreaks(const QString &text);
// " name=\"value\"" for each namespace declaration (unless omitNamespaces),
// then for each other attribute.
QString SerializeAttributes(const xmlNode *element, bool omitNamespaces);
// Start tag, text or children, end tag. The document element always writes
// its namespace declarations.
QString SerializeElement(const xmlNode *element, bool omitNamespaces = false);
// As SerializeElement, but a text element with empty text and any element
// without children, the document element excepted, as one "<name .../>".
QString SerializeElementCompact(const xmlNode *element, bool omitNamespaces = false);

} // namespace norva::exchange
