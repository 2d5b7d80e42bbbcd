#pragma once

// Only common/db includes this: its public headers keep the ODBC types out.

#include "db_error.h"

#include <sql.h>
#include <sqlext.h>

#include <QString>

#include <utility>

namespace norva::common::detail {

// A move-only ODBC handle freed with SQLFreeHandle.
class OdbcHandle
{
public:
    OdbcHandle() = default;
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);
    ~OdbcHandle() noexcept { reset(); }

    OdbcHandle(OdbcHandle &&other) noexcept
        : m_type(other.m_type)
        , m_handle(std::exchange(other.m_handle, nullptr))
    {}
    OdbcHandle &operator=(OdbcHandle &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_type = other.m_type;
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }
    OdbcHandle(const OdbcHandle &) = delete;
    OdbcHandle &operator=(const OdbcHandle &) = delete;

    SQLHANDLE get() const { return m_handle; }
    SQLSMALLINT type() const { return m_type; }
    explicit operator bool() const { return m_handle != SQL_NULL_HANDLE; }
    void reset() noexcept;
    // Forgets a handle that its parent's release already freed.
    void forget() noexcept { m_handle = SQL_NULL_HANDLE; }

private:
    SQLSMALLINT m_type = 0;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

// The ODBC side of a DBConn.
struct OdbcConnection
{
    OdbcHandle dbc;
};

// The diagnostic records of a handle: first SQLSTATE and all messages.
struct OdbcDiagnostic
{
    QString sqlState;
    QString text;
    int nativeError = 0; // of the first record
};
OdbcDiagnostic diagnostics(SQLSMALLINT type, SQLHANDLE handle);

// The error of a failed call: what was being done, the SQLSTATE and the driver's text.
DbError errorOf(const QString &what, const OdbcDiagnostic &d);

inline bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Throws DbError with the handle's diagnostics when rc is a failure.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const QString &what);

// QString <-> SQLWCHAR (UTF-16 in unixODBC).
inline SQLWCHAR *wide(const QString &s)
{
    return reinterpret_cast<SQLWCHAR *>(const_cast<ushort *>(s.utf16()));
}
inline QString fromWide(const SQLWCHAR *s, qsizetype chars)
{
    return QString(reinterpret_cast<const QChar *>(s), chars);
}

// The shared ODBC environment of the process (ODBC 3).
SQLHENV environment();

} // namespace norva::common::detail
