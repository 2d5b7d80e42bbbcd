/*
 * Trims, pads, escapes and folds texts, reads yyyymmdd dates and gives files a new extension. The
 * text routines return changed copies, except foldSpanishText, which works in place as the first
 * stage of CleanText. Both date readers go through readYyyymmdd, which reports bad input as an
 * invalid QDate. The only lasting state is the process-wide short date format: it starts as the
 * system locale's and becomes "dd/MM/yyyy" once UseDayMonthYearDates or YyyymmddToDate has run.
 */
#include "text_routines.h"

#include <QFile>
#include <QLocale>

#include <string_view>

namespace norva::common {

namespace {

// Returned by reference so that UseDayMonthYearDates can overwrite it; the locale is asked only on
// the first call.
QString &shortDateFormat()
{
    static QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    return format;
}

// Upper-cases unit by unit, so that positions in the result match the input
// (QString::toUpper may lengthen a text, "ß" -> "SS").
QString upperSameLength(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        c = c.toUpper();
    return result;
}

// One number of a date text: blanks around it allowed, digits only.
int datePiece(const QString &piece)
{
    const QString digits = piece.trimmed();
    if (digits.isEmpty())
        return -1;
    // toInt alone would also take a sign, so "-5" or "+5" is refused here; " 5" has been trimmed
    // and gives 5.
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? value : -1;
}

// Characters 7-8, 5-6 and 1-4 read as day, month and year.
QDate readYyyymmdd(const QString &text)
{
    // A text that is too short leaves a piece empty, which datePiece turns into -1 and so into no
    // date. Characters after the eighth are ignored: "202403151200" reads as 15 March 2024.
    const int day = datePiece(text.mid(6, 2));
    const int month = datePiece(text.mid(4, 2));
    const int year = datePiece(text.left(4));
    if (day < 0 || month < 0 || year < 1)
        return QDate();
    // QDate itself rejects impossible days, so "20240231" or a day of 00 comes out invalid.
    return QDate(year, month, day);
}

} // namespace

QString TrimControls(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= u' ')
        ++start;
    // For a text of blanks only, start has already reached end, so this loop does not run and the
    // result is empty.
    while (end > start && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(start, end - start);
}

QString PadZeros(const QString &text, int length, bool left)
{
    // A longer text is returned whole, never cut. With length 3, "7" becomes "007" on the left or
    // "700" on the right.
    if (text.size() >= length)
        return text;
    const QString zeros(length - text.size(), QLatin1Char('0'));
    return left ? zeros + text : text + zeros;
}

QString BlanksToZeros(const QString &text)
{
    QString result = text;
    return result.replace(QLatin1Char(' '), QLatin1Char('0'));
}

bool IsUpperAlphanumeric(const QString &text)
{
    for (QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool upper = c >= QLatin1Char('A') && c <= QLatin1Char('Z');
        if (!digit && !upper)
            return false;
    }
    return true;
}

QString ReplaceText(const QString &text, const QString &pattern, const QString &replacement,
                    int flags)
{
    // An empty pattern would match without moving from forward, and with ReplaceAll the loop would
    // never end.
    if (pattern.isEmpty())
        return text;
    const bool all = flags & ReplaceAll;
    const bool ignoreCase = flags & ReplaceIgnoreCase;
    // The search runs on upper-cased copies, but the output is cut from text, so untouched parts
    // keep their case. This works only because upperSameLength keeps every position the same.
    const QString haystack = ignoreCase ? upperSameLength(text) : text;
    const QString needle = ignoreCase ? upperSameLength(pattern) : pattern;

    QString result;
    qsizetype from = 0;
    while (from <= haystack.size()) {
        const qsizetype at = haystack.indexOf(needle, from);
        if (at < 0)
            break;
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        // The search resumes after the match in the input, so inserted text is never searched
        // again; that is what lets "&" be replaced by "&amp;".
        from = at + needle.size();
        if (!all)
            break;
    }
    result += QStringView(text).mid(from);
    return result;
}

QString XmlEscape(const QString &text)
{
    const int flags = ReplaceAll | ReplaceIgnoreCase;
    // "&" has to go first, or the "&" of the later entities would be escaped again. "<a&b>" gives
    // "&lt;a&amp;b&gt;", and a text already escaped is escaped once more.
    QString result = ReplaceText(text, QStringLiteral("&"), QStringLiteral("&amp;"), flags);
    result = ReplaceText(result, QStringLiteral("\""), QStringLiteral("&quot;"), flags);
    result = ReplaceText(result, QStringLiteral("<"), QStringLiteral("&lt;"), flags);
    result = ReplaceText(result, QStringLiteral(">"), QStringLiteral("&gt;"), flags);
    result = ReplaceText(result, QStringLiteral("'"), QStringLiteral("&apos;"), flags);
    result.remove(QLatin1Char('\r'));
    result.remove(QLatin1Char('\n'));
    return TrimControls(result);
}

namespace detail {

void foldSpanishText(QString &result)
{
    result.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    result.remove(QLatin1Char('<'));
    result.remove(QLatin1Char('>'));

    static const struct {
        char16_t from;
        char16_t to;
    } letters[] = {
        {u'Á', u'A'}, {u'É', u'E'}, {u'Í', u'I'}, {u'Ó', u'O'}, {u'Ú', u'U'},
        {u'á', u'a'}, {u'é', u'e'}, {u'í', u'i'}, {u'ó', u'o'}, {u'ú', u'u'},
        {u'Ñ', u'N'}, {u'ñ', u'n'},
    };
    for (const auto &l : letters)
        result.replace(QChar(l.from), QChar(l.to));

    // UTF-8 text that was read as Windows-1252.
    static const struct {
        const char16_t *from;
        char16_t to;
    } mojibake[] = {
        {u"\u00C3\u00B1", u'n'},
        {u"\u00C3\u00B3", u'o'},
        {u"\u00C3\u00AD", u'i'},
        {u"\u00C3\u2018", u'N'},
    };
    // Each pair is two UTF-16 units starting with U+00C3, so the pairs must be folded before the
    // last step turns a lone U+00C3 into "A".
    for (const auto &m : mojibake)
        result.replace(QString::fromUtf16(m.from, 2), QString(QChar(m.to)));

    result.remove(QLatin1Char('\n'));
    result.remove(QLatin1Char('\r'));
    result.replace(QChar(0x00C3), QLatin1Char('A'));
}

} // namespace detail

QString CleanText(const QString &text, int max)
{
    QString result = text;
    detail::foldSpanishText(result);
    result.remove(QLatin1Char('?'));
    result.remove(QChar(0x0081));
    // Runs after the folding, so "ñ" has already become "n" and is not dropped; characters above
    // U+00FF stay.
    result.removeIf([](QChar c) { return c.unicode() >= 0x008B && c.unicode() <= 0x00FF; });

    // The limit counts the folded text, where an "&" takes five characters.
    if (max > 0)
        result.truncate(max);
    return result;
}

QString HtmlAccentEntities(const QString &text)
{
    QString result = text;
    // Done before the letters, whose references contain "&" themselves: "á" becomes "&#225;".
    result.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    for (char16_t c : std::u16string_view(u"áéíóúÁÉÍÓÚÑñ"))
        result.replace(QChar(c), QStringLiteral("&#%1;").arg(int(c)));
    return result;
}

QString HtmlNumericEntities(const QString &text)
{
    // One pass gives what replacing "$", then U+00A1..U+00FF, then U+00A0 gives:
    // no replacement brings back a character that a later one replaces.
    QString result;
    result.reserve(text.size());
    // "&" passes through unchanged here, unlike in HtmlAccentEntities.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (c == QLatin1Char('$'))
            result += QStringLiteral("&#036;");
        else if (u >= 0x00A0 && u <= 0x00FF && u != 0x00AD)
            result += QStringLiteral("&#%1;").arg(int(u));
        else
            result += c;
    }
    return result;
}

QDate YyyymmddToDate(const QString &text)
{
    // The format changes even when the text turns out to be no date; FormatYyyymmdd reads the same
    // texts without touching it.
    UseDayMonthYearDates();
    return readYyyymmdd(text);
}

void UseDayMonthYearDates()
{
    shortDateFormat() = QStringLiteral("dd/MM/yyyy");
}

QString ShortDateFormat()
{
    return shortDateFormat();
}

QString FormatYyyymmdd(const QString &text, const QString &format)
{
    const QDate date = readYyyymmdd(text);
    // Day 0 of the old date numbers is 30/12/1899; it and earlier days mean no date.
    if (!date.isValid() || date <= QDate(1899, 12, 30))
        return QString();
    return date.toString(format);
}

bool RenameWithExtension(const QString &fileName, const QString &extension)
{
    // The extension starts at the last "." of the name part; none: appended.
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder name does not count: "/a.b/file" gets the extension appended, while
    // "sql.exe" loses ".exe" first. QFile::rename does not overwrite, so an existing target gives
    // false.
    const QString stem = dot > slash ? fileName.left(dot) : fileName;
    return QFile::rename(fileName, stem + extension);
}

} // namespace norva::common
