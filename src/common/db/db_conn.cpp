#include "db_conn.h"

#include "odbc_handle.h"
#include "odbc_ini.h"

#include <common/settings.h>
#include <common/text_routines.h>

#include <atomic>

namespace norva::common {

using detail::check;
using detail::fromWide;
using detail::OdbcHandle;
using detail::succeeded;
using detail::wide;

DBConn::DBConn()
    : Host(ReadIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"))
           + QStringLiteral("/ws/wsdata.exe"))
    , m_odbc(std::make_unique<detail::OdbcConnection>())
{
}

DBConn::~DBConn() noexcept
{
    try {
        DeConnect();
    } catch (...) {
    }
}

bool DBConn::Connect(const TDBParameters &parameters, const QString &dbName)
{
    Q_UNUSED(dbName);
    tipo = parameters.Tipo;
    TipoMotor = dialectOfDescription(dataSourceDescription(parameters.Alias));
    if (tipo == TDBAccess::BDParadox)
        TipoMotor = QStringLiteral("PARADOX");
    Alias = parameters.Alias;
    Usuario = parameters.Username;
    Password = parameters.Password;
    UniDirectional = parameters.UniDirectional;
    m_lastError.clear();

    if (tipo == TDBAccess::BdWebData)
        return connectRemote();

    // Only ODBC data sources exist here: an Access file path, dbExpress, FireDAC,
    // Paradox and BDE have no back end on this platform.
    if (tipo != TDBAccess::BDAdo || !parameters.Path.isEmpty()) {
        m_lastError = QStringLiteral("back end not available");
        return false;
    }

    DeConnect();
    try {
        OdbcHandle dbc(SQL_HANDLE_DBC, detail::environment());
        SQLSetConnectAttr(dbc.get(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
        // The alias, user name and password go as separate arguments, so none of
        // them can add connection attributes.
        SQLRETURN rc = SQLConnectW(dbc.get(), wide(parameters.Alias), SQL_NTS,
                                   wide(parameters.Username), SQL_NTS,
                                   wide(parameters.Password), SQL_NTS);
        check(rc, SQL_HANDLE_DBC, dbc.get(), QStringLiteral("connecting to ") + parameters.Alias);
        m_odbc->dbc = std::move(dbc);
        m_connected = true;
        ++m_session;
    } catch (const DbError &e) {
        m_lastError = e.message();
        return false;
    }
    return true;
}

bool DBConn::connectRemote()
{
    DeConnect();
    Request.Alias = Alias;
    Request.UserName = Usuario;
    Request.Password = Password;
    Request.Host = Host;
    Request.Query.clear();
    QByteArray ms;
    Request.CreateRequest(TDBAction::DbConnect, ms);
    const int error = detail::readRemoteConnectError(Request.Execute(ms));
    if (error != 0) {
        m_lastError = QStringLiteral("the remote data service refused the connection (Error %1)").arg(error);
        return false;
    }
    m_remoteConnected = true;
    ++m_session;
    return true;
}

void DBConn::DeConnect()
{
    if (m_remoteConnected) {
        m_remoteConnected = false;
        ++m_session;
    }
    if (!m_odbc->dbc)
        return;
    Rollback();
    if (m_connected)
        SQLDisconnect(m_odbc->dbc.get());
    m_connected = false;
    ++m_session;
    m_odbc->dbc.reset();
}

bool DBConn::IsConnected() const
{
    return tipo == TDBAccess::BdWebData ? m_remoteConnected : m_connected;
}

void DBConn::GetTableNames(QStringList &list)
{
    list.clear();
    if (!m_connected)
        return;
    OdbcHandle stmt(SQL_HANDLE_STMT, m_odbc->dbc.get());
    static const QString tableType = QStringLiteral("TABLE");
    check(SQLTablesW(stmt.get(), nullptr, 0, nullptr, 0, nullptr, 0, wide(tableType), SQL_NTS),
          SQL_HANDLE_STMT, stmt.get(), QStringLiteral("listing tables"));
    while (succeeded(SQLFetch(stmt.get()))) {
        SQLWCHAR name[512];
        SQLLEN len = 0;
        if (succeeded(SQLGetData(stmt.get(), 3, SQL_C_WCHAR, name, sizeof name, &len)) && len > 0)
            list.append(fromWide(name, qMin<SQLLEN>(len / SQLLEN(sizeof(SQLWCHAR)), 511)));
    }
}

void DBConn::setAutocommit(bool on)
{
    check(SQLSetConnectAttr(m_odbc->dbc.get(), SQL_ATTR_AUTOCOMMIT,
                            reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF),
                            SQL_IS_UINTEGER),
          SQL_HANDLE_DBC, m_odbc->dbc.get(), QStringLiteral("setting autocommit"));
}

void DBConn::BeginTransaction()
{
    // Each request to the remote data service stands alone.
    if (m_remoteConnected)
        throw DbError(QStringLiteral("beginning a transaction: the remote data service has none"));
    if (!m_connected)
        throw DbError(QStringLiteral("beginning a transaction: not connected"), QStringLiteral("08003"));
    if (m_inTransaction)
        throw DbError(QStringLiteral("beginning a transaction: one is already open"), QStringLiteral("25000"));
    setAutocommit(false);
    m_inTransaction = true;
}

void DBConn::EndTransaction()
{
    if (!m_inTransaction)
        return;
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_odbc->dbc.get(), SQL_COMMIT);
    if (!succeeded(rc)) {
        const detail::OdbcDiagnostic d = detail::diagnostics(SQL_HANDLE_DBC, m_odbc->dbc.get());
        Rollback();
        throw detail::errorOf(QStringLiteral("committing"), d);
    }
    m_inTransaction = false;
    setAutocommit(true);
}

void DBConn::Rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (!succeeded(SQLEndTran(SQL_HANDLE_DBC, m_odbc->dbc.get(), SQL_ROLLBACK))
        && dbmsName() == QLatin1String("SQLite"))
        rollBackWhatTheEngineEnded();
    SQLSetConnectAttr(m_odbc->dbc.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      SQL_IS_UINTEGER);
}

// SQLite ends a transaction by itself when a statement fails for a full or
// failing disk or want of memory, and so the rollback fails. Its driver still
// counts the transaction open, and while it does it begins no other: every
// later statement would commit alone, and the connection cannot close. The
// driver forgets a transaction only when its rollback succeeds, so it is
// given one to roll back, before autocommit comes back on (which would have
// it commit instead).
void DBConn::rollBackWhatTheEngineEnded() noexcept
{
    try {
        OdbcHandle stmt(SQL_HANDLE_STMT, m_odbc->dbc.get());
        static const QString begin = QStringLiteral("begin");
        SQLExecDirectW(stmt.get(), wide(begin), SQL_NTS);
    } catch (const std::exception &) {
        // No handle: the rollback below says what is left.
    }
    if (!succeeded(SQLEndTran(SQL_HANDLE_DBC, m_odbc->dbc.get(), SQL_ROLLBACK)))
        qWarning("norva: the transaction on %s could not be ended: %s", qPrintable(Alias),
                 qPrintable(detail::diagnostics(SQL_HANDLE_DBC, m_odbc->dbc.get()).text));
}

QString DBConn::dbmsName() const
{
    if (!m_connected)
        return QString();
    SQLWCHAR name[128] = {};
    SQLSMALLINT len = 0;
    if (!succeeded(SQLGetInfoW(m_odbc->dbc.get(), SQL_DBMS_NAME, name, sizeof name, &len)))
        return QString();
    return fromWide(name, qMin<qsizetype>(len / qsizetype(sizeof(SQLWCHAR)), 127));
}

static std::atomic<quint64> schemaChanges{0};

quint64 DBConn::schemaGeneration()
{
    return schemaChanges.load();
}

void DBConn::noteSchemaChange()
{
    ++schemaChanges;
}

QString QuoteSqlText(const QString &s, bool replaceQuotes, bool trim)
{
    QString text = s;
    text.remove(QChar(0x60)).remove(QLatin1Char('\''));
    if (replaceQuotes)
        text.replace(QLatin1Char('"'), QLatin1Char(' '));
    if (trim) {
        const QString trimmed = TrimControls(text);
        if (!trimmed.isEmpty())
            text = trimmed;
    }
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString SpacesToZeros(const QString &s)
{
    QString text = s;
    return text.replace(QLatin1Char(' '), QLatin1Char('0'));
}

} // namespace norva::common
