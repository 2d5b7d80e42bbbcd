/*
 * Builds database failures and sorts them into kinds as they are made, so a caller branches on the
 * kind and not on driver text. The SQLSTATE decides first; the native code and the driver's
 * message count only under the generic states. A failure can later be retold in other words or
 * given context, each time as a copy with the same state and kind.
 */
#include "db_error.h"

namespace norva::common {

DbError::DbError(const QString &message, const QString &sqlState)
    : DbError(message, sqlState, kindOf(sqlState))
{
}

DbError::DbError(const QString &message, const QString &sqlState, DbErrorKind kind)
    : std::runtime_error(message.toStdString())
    , m_sqlState(sqlState)
    , m_kind(kind)
{
}

DbError DbError::toldAs(const QString &words) const
{
    DbError told(words, m_sqlState, m_kind);
    // An error told twice keeps its first technical text: the old detail is carried on, and the
    // earlier wording is dropped.
    told.m_detail = isTold() ? m_detail : message();
    return told;
}

DbError DbError::withContext(const QString &context) const
{
    if (isTold()) {
        DbError told = *this;
        told.m_detail = context + QStringLiteral(": ") + m_detail;
        return told;
    }
    return DbError(context + QStringLiteral(": ") + message(), m_sqlState, m_kind);
}

bool DbError::isStalePlan() const
{
    // PostgreSQL uses this state for other unsupported features too, so the caller must know that
    // it ran a kept statement.
    return m_sqlState == QLatin1String("0A000");
}

DbErrorKind DbError::kindOf(const QString &sqlState, int nativeError, const QString &driverText)
{
    const QString cls = sqlState.left(2);
    // The 57P0 prefix takes in PostgreSQL's shutdown states such as 57P01, which lie outside class
    // 08 although the session is gone.
    if (cls == QLatin1String("08") || sqlState.startsWith(QLatin1String("57P0")))
        return DbErrorKind::LostConnection;
    if (cls == QLatin1String("23"))
        return DbErrorKind::Constraint;
    // PostgreSQL's lock_timeout ended the wait.
    if (sqlState == QLatin1String("55P03"))
        return DbErrorKind::LockTimeout;
    // ODBC's "not found" states and PostgreSQL's undefined table, column and object.
    static const char *const missing[] = {"42S02", "42S12", "42S22", "42P01", "42703", "42704"};
    for (const char *state : missing) {
        if (sqlState == QLatin1String(state))
            return DbErrorKind::MissingObject;
    }
    // A specific state that matched nothing above, such as 42601, ends here whatever the native
    // code says.
    if (sqlState != QLatin1String("HY000") && sqlState != QLatin1String("S1000"))
        return DbErrorKind::Other;

    // SQLite's driver: the native code is SQLite's result code and the text its message.
    constexpr int sqliteError = 1;
    constexpr int sqliteBusy = 5;
    constexpr int sqliteLocked = 6;
    constexpr int sqliteConstraint = 19;
    if (nativeError == sqliteConstraint)
        return DbErrorKind::Constraint;
    // The busy time-out of the data source ended the wait for another writer.
    if (nativeError == sqliteBusy || nativeError == sqliteLocked)
        return DbErrorKind::LockTimeout;
    // Code 1 is SQLite's general error and covers bad syntax as well, so only the message tells a
    // missing object apart.
    if (nativeError == sqliteError) {
        for (const char *marker : {"no such table", "no such column", "no such index", "has no column named"}) {
            if (driverText.contains(QLatin1String(marker), Qt::CaseInsensitive))
                return DbErrorKind::MissingObject;
        }
    }
    return DbErrorKind::Other;
}

} // namespace norva::common
