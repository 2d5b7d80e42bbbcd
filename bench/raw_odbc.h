/*
 * Wraps the ODBC environment, connection and statement handles in objects that free them, and
 * turns failed calls into exceptions through check. A Connection is opened first, a Statement is
 * prepared on it, and then either bind and execute write a row or fetchAll runs a select and
 * returns its rows as Values. ODBC keeps the addresses given to bind, so the row and its lengths
 * must outlive execute. A Statement must be destroyed before the Connection it was prepared on.
 * When ServidorFijo is pinning, each new connection also reports its server process to it.
 */
#pragma once

// Plain unixODBC for the floors of the benchmarks: what the driver manager and
// driver cost on their own, with no project code on the way.
#include "servidor_fijo.h"

#include <sql.h>
#include <sqlext.h>

#include <QString>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace norva::bench::raw {

inline bool ok(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Throws with the first diagnostic record of the handle. SQL_NO_DATA passes because ODBC 3 returns
// it for a delete or update that touches no row, such as emptying a table that is already empty.
inline void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h, const char *what)
{
    if (ok(rc) || rc == SQL_NO_DATA)
        return;
    // Zeroed so that both texts are terminated even if no diagnostic record is found; a state is
    // five characters plus the terminator.
    SQLCHAR state[6] = {}, text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len);
    throw std::runtime_error(std::string(what) + ": " + reinterpret_cast<char *>(state) + " "
                             + reinterpret_cast<char *>(text));
}

// Sole owner of one ODBC handle; a copy would free the same handle twice, so copying is deleted.
class Handle
{
public:
    Handle(SQLSMALLINT type, SQLHANDLE parent)
        : m_type(type)
    {
        if (!ok(SQLAllocHandle(type, parent, &m_h)))
            throw std::runtime_error("SQLAllocHandle");
    }
    ~Handle() { SQLFreeHandle(m_type, m_h); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    SQLHANDLE get() const { return m_h; }

private:
    SQLSMALLINT m_type;
    SQLHANDLE m_h = SQL_NULL_HANDLE;
};

// One connection on a data source, in autocommit until begin().
class Connection
{
public:
    // The inner parentheses make the comma an operator: the environment is set to ODBC 3 first,
    // which must happen before a connection handle can be allocated from it.
    explicit Connection(const std::string &dsn)
        : m_env(SQL_HANDLE_ENV, SQL_NULL_HANDLE)
        , m_dbc((SQLSetEnvAttr(m_env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                 SQL_HANDLE_DBC),
                m_env.get())
    {
        // No user or password is passed, so the data source itself has to supply whatever the
        // server asks for.
        check(SQLConnect(m_dbc.get(), (SQLCHAR *)dsn.c_str(), SQL_NTS, nullptr, 0, nullptr, 0), SQL_HANDLE_DBC,
              m_dbc.get(), "connect");
        if (ServidorFijo::fijando())
            ubicoServidor();
    }
    // Disconnects before the members are destroyed, as a connection handle can only be freed once
    // disconnected.
    ~Connection() { SQLDisconnect(m_dbc.get()); }

    SQLHDBC dbc() const { return m_dbc.get(); }
    void begin()
    {
        check(SQLSetConnectAttr(dbc(), SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0), SQL_HANDLE_DBC,
              dbc(), "autocommit off");
    }
    // Autocommit comes back on after the commit, so later statements stand alone again;
    // list_bench.cpp relies on this for its vacuum, which cannot run inside a transaction.
    void commit()
    {
        check(SQLEndTran(SQL_HANDLE_DBC, dbc(), SQL_COMMIT), SQL_HANDLE_DBC, dbc(), "commit");
        check(SQLSetConnectAttr(dbc(), SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_ON, 0), SQL_HANDLE_DBC,
              dbc(), "autocommit on");
    }

private:
    // Defined after Statement.
    void ubicoServidor();

    // Must stay above m_dbc, which is allocated from it and has to be freed before it.
    Handle m_env;
    Handle m_dbc;
};

// A column value as the floor keeps it: integers and doubles natively, text as UTF-16.
struct Value
{
    enum Kind { Integer, Double, Text } kind = Text;
    bool null = false;
    SQLBIGINT integer = 0;
    double real = 0;
    std::u16string text;
};

inline Value entero(SQLBIGINT n)
{
    return Value{Value::Integer, false, n, 0, {}};
}

inline Value texto(const QString &t)
{
    return Value{Value::Text, false, 0, 0, t.toStdU16String()};
}

// Reads only the text member, so an Integer, Double or null value gives an empty string.
inline QString textoDe(const Value &v)
{
    return QString::fromStdU16String(v.text);
}

struct Column
{
    std::string name;
    Value::Kind kind;
};

// Exact decimals are read as doubles, and types not listed, dates among them, are read as text.
inline Value::Kind kindOf(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_BIGINT:
    case SQL_TINYINT:
        return Value::Integer;
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return Value::Double;
    default:
        return Value::Text;
    }
}

// A statement prepared once and run many times, parameters bound by position.
class Statement
{
public:
    Statement(Connection &c, const std::string &sql)
        : m_stmt(SQL_HANDLE_STMT, c.dbc())
    {
        check(SQLPrepare(m_stmt.get(), (SQLCHAR *)sql.c_str(), SQL_NTS), SQL_HANDLE_STMT, m_stmt.get(), "prepare");
    }
    SQLHSTMT get() const { return m_stmt.get(); }

    // Binds the values of one row; the buffers stay with the row until execute().
    void bind(std::vector<Value> &row, std::vector<SQLLEN> &lengths)
    {
        // Sized before the loop because the driver is given the address of each element; growing
        // the vector afterwards could move them.
        lengths.resize(row.size());
        for (size_t i = 0; i < row.size(); ++i) {
            Value &v = row[i];
            SQLUSMALLINT n = SQLUSMALLINT(i + 1);
            SQLRETURN rc;
            switch (v.kind) {
            case Value::Integer:
                // For fixed-size types the indicator only tells null from not null; the 0 is not
                // read as a length.
                lengths[i] = v.null ? SQL_NULL_DATA : 0;
                rc = SQLBindParameter(get(), n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &v.integer, 0,
                                      &lengths[i]);
                break;
            case Value::Double:
                lengths[i] = v.null ? SQL_NULL_DATA : 0;
                rc = SQLBindParameter(get(), n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &v.real, 0,
                                      &lengths[i]);
                break;
            case Value::Text:
            default:
                // The length is in bytes, not characters: DS-12 has 5 UTF-16 units and is sent as
                // 10.
                lengths[i] = v.null ? SQL_NULL_DATA : SQLLEN(v.text.size() * sizeof(char16_t));
                // An empty text declares a column size of 1, since a driver may reject a size of
                // zero.
                rc = SQLBindParameter(get(), n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                      v.text.empty() ? 1 : v.text.size(), 0, v.text.data(),
                                      SQLLEN(v.text.size() * sizeof(char16_t)), &lengths[i]);
                break;
            }
            check(rc, SQL_HANDLE_STMT, get(), "bind");
        }
    }

    void execute() { check(SQLExecute(get()), SQL_HANDLE_STMT, get(), "execute"); }

    // Runs the prepared select and reads every row in memory, each column in its own kind.
    std::vector<std::vector<Value>> fetchAll(std::vector<Column> *columns = nullptr)
    {
        // Callers do not call execute themselves; any parameters must already be bound and their
        // buffers still alive.
        execute();
        SQLSMALLINT count = 0;
        SQLNumResultCols(get(), &count);
        std::vector<Column> cols(static_cast<size_t>(count));
        for (SQLSMALLINT c = 0; c < count; ++c) {
            SQLCHAR name[128] = {};
            SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(get(), SQLUSMALLINT(c + 1), name, sizeof name, &nameLen, &type, &size, &digits, &nullable);
            cols[size_t(c)] = {reinterpret_cast<char *>(name), kindOf(type)};
        }
        std::vector<std::vector<Value>> rows;
        char16_t buffer[1024];
        while (ok(SQLFetch(get()))) {
            std::vector<Value> row(static_cast<size_t>(count));
            // Columns are read from left to right, the order SQLGetData requires unless a driver
            // offers more.
            for (SQLSMALLINT c = 0; c < count; ++c) {
                Value &v = row[size_t(c)];
                v.kind = cols[size_t(c)].kind;
                SQLLEN len = 0;
                switch (v.kind) {
                case Value::Integer:
                    SQLGetData(get(), SQLUSMALLINT(c + 1), SQL_C_SBIGINT, &v.integer, 0, &len);
                    break;
                case Value::Double:
                    SQLGetData(get(), SQLUSMALLINT(c + 1), SQL_C_DOUBLE, &v.real, 0, &len);
                    break;
                default:
                    SQLGetData(get(), SQLUSMALLINT(c + 1), SQL_C_WCHAR, buffer, sizeof buffer, &len);
                    // len is the full byte length even when the text was cut to fit the buffer,
                    // hence the cap at 1023 units plus terminator: 3,000 characters report 6000
                    // bytes and 1023 are kept. A null has a negative len and leaves the text
                    // empty.
                    if (len > 0)
                        v.text.assign(buffer, std::min<size_t>(size_t(len) / sizeof(char16_t), 1023));
                    break;
                }
                v.null = len == SQL_NULL_DATA;
            }
            rows.push_back(std::move(row));
        }
        // Closes the cursor but keeps the prepared statement, so the next fetchAll can execute it
        // again; with the cursor still open that would fail.
        SQLFreeStmt(get(), SQL_CLOSE);
        if (columns)
            *columns = std::move(cols);
        return rows;
    }

private:
    Handle m_stmt;
};

// The floor's connections have their server processes placed as the path's.
inline void Connection::ubicoServidor()
{
    // These functions belong to PostgreSQL, so pinning may be on only when the data source is one.
    // Run on this very connection, the query names the process serving it.
    Statement s(*this, "select pg_backend_pid(), current_database()");
    const std::vector<std::vector<Value>> filas = s.fetchAll();
    if (!filas.empty())
        ServidorFijo::fijo(pid_t(filas[0][0].integer), QString::fromStdU16String(filas[0][1].text).toStdString());
}

} // namespace norva::bench::raw
