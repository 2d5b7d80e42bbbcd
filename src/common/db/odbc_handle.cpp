/*
 * Allocates and frees ODBC handles and turns failed ODBC calls into DbError. A failing return code
 * goes through check, which reads the diagnostic records of the handle it is given and has errorOf
 * build the exception. The constructor takes a similar path with the parent handle, because a
 * failed allocation leaves no handle of its own to ask. The environment is made on first use and
 * then shared by the process.
 */
#include "odbc_handle.h"

namespace norva::common::detail {

OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent)
    : m_type(type)
{
    SQLRETURN rc = SQLAllocHandle(type, parent, &m_handle);
    if (!succeeded(rc)) {
        // A statement's parent is a connection; for the other types the parent is asked as an
        // environment.
        OdbcDiagnostic d = parent != SQL_NULL_HANDLE
                               ? diagnostics(type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV, parent)
                               : OdbcDiagnostic{};
        m_handle = SQL_NULL_HANDLE;
        throw errorOf(QStringLiteral("allocating an ODBC handle"), d);
    }
}

void OdbcHandle::reset() noexcept
{
    if (m_handle != SQL_NULL_HANDLE) {
        SQLFreeHandle(m_type, m_handle);
        m_handle = SQL_NULL_HANDLE;
    }
}

OdbcDiagnostic diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    OdbcDiagnostic result;
    // Records count from 1, and the call past the last one answers SQL_NO_DATA, which ends the
    // loop.
    for (SQLSMALLINT rec = 1;; ++rec) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[1024];
        SQLSMALLINT len = 0;
        SQLRETURN rc = SQLGetDiagRecW(type, handle, rec, state, &native, text,
                                      SQLSMALLINT(std::size(text)), &len);
        if (!succeeded(rc))
            break;
        if (result.sqlState.isEmpty()) {
            result.sqlState = fromWide(state, 5);
            result.nativeError = int(native);
        }
        if (!result.text.isEmpty())
            result.text += QLatin1Char(' ');
        // The driver gives the full message length even when the buffer cut the text, so it is
        // capped at the 1023 characters stored.
        result.text += fromWide(text, qMin<qsizetype>(len, qsizetype(std::size(text)) - 1)).trimmed();
    }
    return result;
}

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const QString &what)
{
    if (succeeded(rc) || rc == SQL_NO_DATA)
        return;
    OdbcDiagnostic d = diagnostics(type, handle);
    if (d.text.isEmpty())
        d.text = QStringLiteral("ODBC error %1").arg(rc);
    throw errorOf(what, d);
}

DbError errorOf(const QString &what, const OdbcDiagnostic &d)
{
    const QString state = d.sqlState.isEmpty() ? QString() : d.sqlState + QLatin1Char(' ');
    return DbError(what + QStringLiteral(": ") + state + d.text, d.sqlState,
                   DbError::kindOf(d.sqlState, d.nativeError, d.text));
}

SQLHENV environment()
{
    // Never freed: connections held by statics may outlive any owner of it.
    static SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HANDLE;
        if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h)))
            throw DbError(QStringLiteral("the ODBC driver manager cannot be loaded"));
        // ODBC wants the version set before a connection is allocated from the environment.
        SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return h;
    }();
    return env;
}

} // namespace norva::common::detail
