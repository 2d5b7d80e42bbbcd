#include "nth_field.h"

#include "text_routines.h"
#include <QStringList>

namespace norva::common {

QString NthField(const QString &text, int n, QChar separator, bool trim)
{
    if (text.isEmpty() || n < 1)
        return QString();

    // Separators outside quotes become "|", so a "|" already in the text
    // splits too, quoted or not: callers rely on that.
    QString marked = text;
    bool inQuotes = false;
    for (QChar &c : marked) {
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (c == separator && !inQuotes)
            c = QLatin1Char('|');
    }

    const QStringList pieces = marked.split(QLatin1Char('|'));
    if (n > pieces.size())
        return QString();
    QString field = pieces.at(n - 1);
    field.remove(QLatin1Char('"'));
    return trim ? TrimControls(field) : field;
}

} // namespace norva::common
