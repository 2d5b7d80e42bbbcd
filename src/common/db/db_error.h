#pragma once

#include <QString>

#include <stdexcept>

namespace norva::common {

// What a database failure means to its caller, decided once where the error is made.
enum class DbErrorKind {
    LostConnection, // the connection is gone or cannot be made (SQLSTATE class 08)
    Constraint,     // a key, unique or check constraint refused the row (class 23)
    MissingObject,  // the statement names a table, column or index the database lacks
    LockTimeout,    // it gave up waiting for a lock another connection holds
    Other
};

// A database failure with its SQLSTATE; gains context as it rises.
class DbError : public std::runtime_error
{
public:
    // The kind follows from the SQLSTATE alone.
    explicit DbError(const QString &message, const QString &sqlState = QString());
    DbError(const QString &message, const QString &sqlState, DbErrorKind kind);

    // The same failure told in the program's words; the technical text
    // becomes the detail, for the log.
    DbError toldAs(const QString &words) const;

    const QString &sqlState() const { return m_sqlState; }
    // The SQLSTATE class: "08" connection, "23" constraint, "42" syntax or missing object.
    QString sqlClass() const { return m_sqlState.left(2); }
    DbErrorKind kind() const { return m_kind; }
    bool isLostConnection() const { return m_kind == DbErrorKind::LostConnection; }
    bool isConstraint() const { return m_kind == DbErrorKind::Constraint; }
    bool isMissingObject() const { return m_kind == DbErrorKind::MissingObject; }
    bool isLockTimeout() const { return m_kind == DbErrorKind::LockTimeout; }
    // PostgreSQL's "cached plan must not change result type": another session
    // changed a table under a kept statement, which may be prepared again.
    bool isStalePlan() const;
    QString message() const { return QString::fromUtf8(what()); }
    // The driver's text behind a message told in the program's words; empty otherwise.
    const QString &detail() const { return m_detail; }
    bool isTold() const { return !m_detail.isEmpty(); }

    // A copy whose text starts with the given context ("saving DS 12: ...").
    // A message told in the program's words stays as it is: the context goes
    // to the detail.
    DbError withContext(const QString &context) const;

    // nativeError and driverText are the driver's own code and message, read
    // only where the SQLSTATE is the generic HY000 (SQLite's driver reports
    // every failure so, with SQLite's result code as the native one).
    static DbErrorKind kindOf(const QString &sqlState, int nativeError = 0, const QString &driverText = QString());

private:
    QString m_sqlState;
    DbErrorKind m_kind;
    QString m_detail;
};

} // namespace norva::common
