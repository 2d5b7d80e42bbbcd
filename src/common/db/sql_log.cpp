/*
 * Keeps the log in one static list, where each call adds a time stamp and then the statement's
 * lines joined into one text.
 */
#include "sql_log.h"

#include <common/clock.h>

namespace norva::common {

static QStringList &log()
{
    static QStringList entries;
    return entries;
}

void LogSql(const QStringList &lines)
{
    QStringList &entries = log();
    // Trimming comes before the two appends.
    while (entries.size() > 500)
        entries.removeFirst();
    entries.append(now().toString(QStringLiteral("dd/MM/yyyy - HH:mm:ss")));
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    entries.append(text);
}

QStringList sqlLog() { return log(); }

void clearSqlLog() { log().clear(); }

} // namespace norva::common
