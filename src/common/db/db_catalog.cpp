#include "db_catalog.h"

#include "db_conn.h"
#include "db_error.h"
#include "kor_query.h"

#include <common/registry_store.h>
#include <common/settings.h>

namespace norva::common {

namespace {

constexpr int kDefaultLockTimeout = 10;

bool isPostgres(const DBConn &db)
{
    return db.dbmsName() == QLatin1String("PostgreSQL");
}

// The sql must name its parameter :tabla. The result column is called differently in each query,
// so its name is read after Open. No rows give an empty list.
QStringList firstColumn(DBConn &db, const QString &sql, const QString &table)
{
    TKorQuery q(db);
    q.SQL = QStringList{sql};
    q.ParamByName(QStringLiteral("tabla"), table);
    q.Open();
    QStringList names;
    const QString field = q.GetFieldNames().value(0);
    for (; !q.Eof(); q.Next())
        names << q.FieldByName(field).AsString().toLower();
    q.Close();
    return names;
}

QString selectOne(DBConn &db, const QString &sql, const QString &param = QString())
{
    TKorQuery q(db);
    q.SQL = QStringList{sql};
    // Only a null param means that the query has no :valor; an empty text that is not null is
    // still bound.
    if (!param.isNull())
        q.ParamByName(QStringLiteral("valor"), param);
    q.Open();
    const QString value = q.Eof() ? QString() : q.FieldByName(q.GetFieldNames().value(0)).AsString();
    q.Close();
    return value;
}

} // namespace

QStringList columnNames(DBConn &db, const QString &table)
{
    // Unquoted names are folded to lower case by PostgreSQL; SQLite compares without case.
    if (isPostgres(db))
        return firstColumn(db,
                           QStringLiteral("select column_name from information_schema.columns "
                                          "where table_schema = current_schema() and table_name = :tabla "
                                          "order by ordinal_position"),
                           table.toLower());
    return firstColumn(db, QStringLiteral("select name from pragma_table_info(:tabla)"), table);
}

QStringList indexNames(DBConn &db, const QString &table)
{
    if (isPostgres(db))
        return firstColumn(db,
                           QStringLiteral("select indexname from pg_indexes "
                                          "where schemaname = current_schema() and tablename = :tabla"),
                           table.toLower());
    return firstColumn(db, QStringLiteral("select name from pragma_index_list(:tabla)"), table);
}

int schemaLockTimeoutSeconds()
{
    try {
        RegistryStore store;
        const QString key = QStringLiteral("Software\\Tramacorp\\") + programName();
        const QString name = QStringLiteral("LOCKTIMEOUT");
        // A missing setting is written with the default, so that it is there for a user to change.
        if (!store.valueKind(key, name)) {
            store.writeInt(key, name, kDefaultLockTimeout);
            return kDefaultLockTimeout;
        }
        const int value = store.readInt(key, name).value_or(0);
        // In PostgreSQL a lock_timeout of 0 means waiting without end, so zero and negative values
        // fall back to the default.
        return value > 0 ? value : kDefaultLockTimeout;
    } catch (const std::exception &) {
        // A store that cannot be read or written still leaves the start a limit.
        return kDefaultLockTimeout;
    }
}

ScopedLockTimeout::ScopedLockTimeout(DBConn &db, int seconds)
    : m_db(db)
{
    if (!isPostgres(db))
        return;
    // The old value is kept as the text PostgreSQL returns, unit included, which set_config
    // accepts back unchanged.
    m_previous = selectOne(db, QStringLiteral("select current_setting('lock_timeout')"));
    // The value is in milliseconds: 10 seconds go as "10000", multiplied in 64 bits so that a
    // large number cannot overflow. The false makes the setting last beyond the current
    // transaction, hence the restore in the destructor.
    selectOne(db, QStringLiteral("select set_config('lock_timeout', :valor, false)"),
              QString::number(qint64(seconds) * 1000));
    m_active = true;
}

ScopedLockTimeout::~ScopedLockTimeout() noexcept
{
    if (!m_active)
        return;
    // An exception leaving a noexcept destructor would end the program.
    try {
        selectOne(m_db, QStringLiteral("select set_config('lock_timeout', :valor, false)"), m_previous);
    } catch (...) {
        // A connection lost meanwhile has no setting left to restore.
    }
}

void limitTransactionLockWait(DBConn &db)
{
    // The true ties the setting to the current transaction; PostgreSQL drops it at commit or
    // rollback, so nothing has to be restored.
    if (isPostgres(db))
        selectOne(db, QStringLiteral("select set_config('lock_timeout', :valor, true)"),
                  QString::number(qint64(schemaLockTimeoutSeconds()) * 1000));
}

} // namespace norva::common
