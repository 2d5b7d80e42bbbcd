#pragma once

#include <QString>
#include <QStringList>

namespace norva::common {

class DBConn;

// What the database's own catalog says about a table. Reading the catalog
// waits for no lock that another connection holds on the table, where a
// statement on the table itself (a probe, an attempted DDL) would wait for
// it to end. Names come in lower case; a missing table has none.
QStringList columnNames(DBConn &db, const QString &table);
QStringList indexNames(DBConn &db, const QString &table);

// The seconds schema work at start, and a statement of a transaction, wait for
// a table or row that another workstation holds: the per-user setting
// "LOCKTIMEOUT", created with its default of 10 when missing.
int schemaLockTimeoutSeconds();

// Inside an open transaction: until it ends, a statement that waits for a lock
// longer than schemaLockTimeoutSeconds() fails (SQLSTATE 55P03). Only
// PostgreSQL has the setting; SQLite's data source has its own busy time-out.
void limitTransactionLockWait(DBConn &db);

// For its lifetime, a statement of the connection that waits for a lock
// longer than the given seconds fails (SQLSTATE 55P03) instead of waiting
// without end; the connection's own setting comes back afterwards. Only
// PostgreSQL has the setting; elsewhere it does nothing.
class ScopedLockTimeout
{
public:
    ScopedLockTimeout(DBConn &db, int seconds);
    ~ScopedLockTimeout() noexcept;
    ScopedLockTimeout(const ScopedLockTimeout &) = delete;
    ScopedLockTimeout &operator=(const ScopedLockTimeout &) = delete;

private:
    DBConn &m_db;
    bool m_active = false;
    QString m_previous;
};

} // namespace norva::common
