#pragma once

#include <QDate>
#include <QString>

namespace norva::common {

// Bits of ReplaceText's flags.
enum ReplaceFlag {
    ReplaceAll = 1,
    ReplaceIgnoreCase = 2,
};

// The program's trim: every character up to U+0020 (blanks and control
// characters) off both ends, nothing else. QString::trimmed() differs: it also
// takes a no-break space and the other Unicode spaces, and keeps U+0001.
QString TrimControls(const QString &text);

// "0" added on the left (left true) or on the right up to length characters.
QString PadZeros(const QString &text, int length, bool left);
// Every blank becomes the digit 0.
QString BlanksToZeros(const QString &text);
// True when every character is 0-9 or A-Z (an empty text included).
bool IsUpperAlphanumeric(const QString &text);

// Replaces pattern by replacement, the first occurrence or every one
// (ReplaceAll), optionally ignoring case. Occurrences do not overlap.
QString ReplaceText(const QString &text, const QString &pattern, const QString &replacement,
                    int flags);

// Text value for XML: the five markup characters escaped, line breaks dropped, trimmed.
QString XmlEscape(const QString &text);
// Plain ASCII letters: accents and mis-decoded UTF-8 folded, U+008B..U+00FF dropped,
// cut to max characters when max > 0.
QString CleanText(const QString &text, int max);
// "&" and the Spanish accented letters as HTML character references.
QString HtmlAccentEntities(const QString &text);
// "$" and U+00A0..U+00FF (soft hyphen kept) as HTML character references.
QString HtmlNumericEntities(const QString &text);

// A yyyymmdd text as a date; an invalid date stands for "no date".
// Sets the process-wide short date format to "dd/MM/yyyy".
QDate YyyymmddToDate(const QString &text);
// Sets the process-wide short date format to "dd/MM/yyyy", as the program
// runs from its start on.
void UseDayMonthYearDates();
// The process-wide short date format for display.
QString ShortDateFormat();
// A yyyymmdd text written with a Qt date format; empty when it is no date
// or not after 30/12/1899.
QString FormatYyyymmdd(const QString &text, const QString &format);

// Renames the file to the same name with its extension replaced (extension
// given with its dot, as ".xml"). False when the rename fails.
bool RenameWithExtension(const QString &fileName, const QString &extension);

namespace detail {
// The first steps shared by the text cleaners: "&" escaped, "<" and ">" dropped,
// Spanish accents and mis-decoded UTF-8 folded, line breaks dropped.
void foldSpanishText(QString &text);
} // namespace detail

} // namespace norva::common
