#pragma once

#include "db_error.h"
#include "db_request.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace norva::common {

namespace detail {
struct OdbcConnection;
}

// Back-end kinds a connection request may name. BDAdo (ODBC) and BdWebData
// (the remote data service) open here.
enum class TDBAccess { BDAdo, BDSqlConn, BDFireDac, BDParadox, BDBDE, BDUnDefined, BdWebData };

struct TDBParameters
{
    QString Alias;
    QString Username;
    QString Password;
    TDBAccess Tipo = TDBAccess::BDAdo;
    QString Server;
    QString Path;
    bool UniDirectional = false;
};

// One open database connection over an ODBC data source, or on the remote data service.
class DBConn
{
public:
    DBConn();
    ~DBConn() noexcept;
    DBConn(const DBConn &) = delete;
    DBConn &operator=(const DBConn &) = delete;

    // True when the back end is open; the failure text is kept in lastError().
    // On the remote data service an answer that is none (no status 200, no
    // XML) raises DbError; one whose Error is not 0 answers false.
    bool Connect(const TDBParameters &parameters, const QString &dbName = QString());
    void DeConnect();
    bool IsConnected() const;
    void GetTableNames(QStringList &list);

    // Explicit transactions; prefer the Transaction guard.
    void BeginTransaction();
    void EndTransaction();
    void Rollback();
    bool inTransaction() const { return m_inTransaction; }

    const QString &lastError() const { return m_lastError; }
    // The driver side, known only to the statements of this folder.
    detail::OdbcConnection &odbc() const { return *m_odbc; }
    // Changes at every connect and disconnect; statements of an older session are gone.
    quint64 session() const { return m_session; }
    // Changes whenever a statement of this process changes a schema, on any
    // connection (two connections may share one database), so kept statements
    // are prepared again.
    static quint64 schemaGeneration();
    static void noteSchemaChange();
    // The DBMS name reported by the driver ("SQLite", "PostgreSQL").
    QString dbmsName() const;

    QString Usuario;
    QString Password;
    QString Alias;
    QString TipoMotor;
    int version = 0;
    int IDExterno = 0;
    TDBAccess tipo = TDBAccess::BDFireDac;
    bool UniDirectional = false;
    // The remote data service: its address and the request its queries share.
    QString Host;
    TDBRequest Request;

private:
    bool connectRemote();
    void setAutocommit(bool on);
    void rollBackWhatTheEngineEnded() noexcept;

    std::unique_ptr<detail::OdbcConnection> m_odbc;
    bool m_connected = false;
    bool m_remoteConnected = false;
    quint64 m_session = 0;
    bool m_inTransaction = false;
    QString m_lastError;
};

// A text literal between single quotes, with every quote and grave accent removed.
QString QuoteSqlText(const QString &s, bool replaceQuotes, bool trim);
QString SpacesToZeros(const QString &s);

} // namespace norva::common
