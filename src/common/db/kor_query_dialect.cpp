/*
 * Builds literals and a column type as text for the engine named in Driver; nothing here runs a
 * statement. The helpers that depend on the engine compare Driver with exact upper-case names, so
 * it must be set before they are called. FloatToStr and strYYYYMMDDtodate are static and do not
 * look at it.
 */
#include "kor_query.h"

#include <common/number_format.h>
#include <common/text_routines.h>

namespace norva::common {

// Literals and column types as each engine writes them.

QString TKorQuery::StrQuoted(const QString &s, bool, bool) const
{
    // Neither flag has any effect here.
    QString text = s;
    if (text.isEmpty() && Driver == QLatin1String("ACCESS"))
        text = QStringLiteral(" ");
    // Doubling stops an inner quote from ending the literal: O'Neil becomes 'O''Neil'.
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString TKorQuery::DoubleDef() const
{
    return Driver == QLatin1String("ACCESS") ? QStringLiteral("DOUBLE") : QStringLiteral("DOUBLE PRECISION");
}

QString TKorQuery::FloatToStr(double valor)
{
    return formatFixed(valor, 6);
}

QString TKorQuery::fecha_sql(const QDateTime &f) const
{
    // Midnight counts as no time, so engines that test this get the date alone.
    const bool hasTime = f.time().isValid() && f.time() != QTime(0, 0);
    auto quoted = [&](const QString &pattern) { return QLatin1Char('\'') + f.toString(pattern) + QLatin1Char('\''); };
    if (Driver == QLatin1String("INTERBASE") || Driver == QLatin1String("SQLSERVER"))
        return quoted(hasTime ? QStringLiteral("MM/dd/yyyy HH:mm:ss") : QStringLiteral("MM/dd/yyyy"));
    if (Driver == QLatin1String("SYBASE") || Driver == QLatin1String("MYSQL"))
        return quoted(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (Driver == QLatin1String("ORACLE"))
        return quoted(hasTime ? QStringLiteral("dd/MM/yy HH:mm:ss") : QStringLiteral("dd/MM/yy"));
    if (Driver == QLatin1String("ACCESS")) {
        // Day count with the time as a fraction: noon on 1 January 1900 gives 2 + 0.5 = 2.5,
        // returned without quotes.
        const double days = double(QDate(1899, 12, 30).daysTo(f.date()))
                            + double(f.time().msecsSinceStartOfDay()) / 86400000.0;
        return formatFixed(days, 10);
    }
    // Any other Driver gets a null string, not a quoted one.
    return QString();
}

QString TKorQuery::bool_sql(bool valor) const
{
    if (Driver == QLatin1String("INTERBASE") || Driver == QLatin1String("SQLSERVER")
        || Driver == QLatin1String("ORACLE") || Driver == QLatin1String("MYSQL"))
        return valor ? QStringLiteral("'T'") : QStringLiteral("'F'");
    if (Driver == QLatin1String("DEFAULT"))
        return valor ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (Driver == QLatin1String("ACCESS"))
        return valor ? QStringLiteral("-1") : QStringLiteral("0");
    return QString();
}

QDate TKorQuery::strYYYYMMDDtodate(const QString &s)
{
    return YyyymmddToDate(s);
}

} // namespace norva::common
