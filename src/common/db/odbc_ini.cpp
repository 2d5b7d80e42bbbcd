/*
 * Looks up ODBC data sources by reading the ini files as text, without calling the driver manager.
 * Both look-ups try the user's file before the system's, and a file that cannot be opened counts
 * as one that names nothing. Nothing is cached, so a changed file is seen at the next call. The
 * description found can then be mapped to a dialect name.
 */
#include "odbc_ini.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace norva::common {

QString userOdbcIniPath()
{
    const QString env = qEnvironmentVariable("ODBCINI");
    if (!env.isEmpty())
        return env;
    return QDir::homePath() + QStringLiteral("/.odbc.ini");
}

void pinUserOdbcIni()
{
    // An empty ODBCINI counts as unset, as it does in userOdbcIniPath, so both settle on the same
    // file.
    if (qEnvironmentVariable("ODBCINI").isEmpty())
        qputenv("ODBCINI", (QDir::homePath() + QStringLiteral("/.odbc.ini")).toLocal8Bit());
}

QString systemOdbcIniPath()
{
    const QString env = qEnvironmentVariable("ODBCSYSINI");
    return (env.isEmpty() ? QStringLiteral("/etc") : env) + QStringLiteral("/odbc.ini");
}

static QString descriptionIn(const QString &path, const QString &alias)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&file);
    bool inList = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each header switches the flag on or off, so a key of the same name in another
            // section is not taken.
            inList = line.compare(QLatin1String("[ODBC Data Sources]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inList || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only the first '=' splits the line: "Stock = Oracle;x=1" gives "Oracle;x=1" for the
        // alias STOCK. With eq at 0 the name would be empty, so the line is passed over.
        if (eq > 0 && line.left(eq).trimmed().compare(alias, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

QString dataSourceDescription(const QString &alias)
{
    const QString name = alias.toUpper();
    QString description = descriptionIn(userOdbcIniPath(), name);
    // An entry with nothing after its '=' counts as not found, and the system's file is asked.
    if (description.isEmpty())
        description = descriptionIn(systemOdbcIniPath(), name);
    return description;
}

static bool hasSection(const QString &path, const QString &name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))
            && line.mid(1, line.size() - 2).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool dataSourceDefined(const QString &alias)
{
    return hasSection(userOdbcIniPath(), alias) || hasSection(systemOdbcIniPath(), alias);
}

QString dialectOfDescription(const QString &description)
{
    static const struct { const char *needle; const char *dialect; } rules[] = {
        {"ACCESS", "ACCESS"},   {"INTERBASE", "INTERBASE"}, {"ADAPTIVE", "SYBASE"},
        {"IB7", "INTERBASE"},   {"SQL SERVER", "SQLSERVER"}, {"ORACLE", "ORACLE"},
        {"MYSQL", "MYSQL"},     {"DBASE", "DBF"},
    };
    const QString upper = description.toUpper();
    QString dialect;
    // The loop has no break, so the order of the rules matters: "Adaptive SQL Server" first gives
    // SYBASE, then SQLSERVER. Without a match the dialect stays empty.
    for (const auto &rule : rules) {
        if (upper.contains(QLatin1String(rule.needle)))
            dialect = QLatin1String(rule.dialect);
    }
    return dialect;
}

} // namespace norva::common
