/*
 * Short helpers through which tests run SQL and read results as plain strings and numbers, each
 * call with a query of its own.
 */
#include "sql_helpers.h"

#include <common/db/db_error.h>
#include <common/db/kor_query.h>

namespace norva::test {

void exec(common::DBConn &db, const QString &sql)
{
    common::TKorQuery q(db);
    q.SQL << sql;
    q.ExecSQL();
}

void execAll(common::DBConn &db, const QStringList &statements)
{
    for (const QString &s : statements)
        exec(db, s);
}

QStringList rows(common::DBConn &db, const QString &select)
{
    common::TKorQuery q(db);
    q.SQL << select;
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next()) {
        QStringList cells;
        for (const QString &field : q.GetFieldNames()) {
            const common::TField f = q.FieldByName(field);
            // A null shows as "~" to tell it from an empty text: null and "a " give "~|a".
            cells.append(f.IsNull() ? QStringLiteral("~") : f.AsString().trimmed());
        }
        out.append(cells.join(QLatin1Char('|')));
    }
    return out;
}

int count(common::DBConn &db, const QString &table)
{
    return rows(db, QStringLiteral("select count(*) from ") + table).value(0).toInt();
}

// Reads all the rows too, and turns only a DbError into false; other exceptions pass through.
bool opens(common::DBConn &db, const QString &select)
{
    try {
        rows(db, select);
        return true;
    } catch (const common::DbError &) {
        return false;
    }
}

int integerOf(common::DBConn &db, const QString &select)
{
    common::TKorQuery q(db);
    q.SQL << select;
    q.Open();
    return q.Eof() ? 0 : q.FieldByName(q.GetFieldNames().value(0)).AsInteger();
}

QString textOf(common::DBConn &db, const QString &select)
{
    common::TKorQuery q(db);
    q.SQL << select;
    q.Open();
    return q.Eof() ? QString() : q.FieldByName(q.GetFieldNames().value(0)).AsString();
}

void sqliteDiskFull(common::DBConn &db)
{
    // Vacuum removes the free pages inside the file, which could otherwise take new rows. A file
    // of 40 pages may then grow to 42. SQLite refuses vacuum inside a transaction.
    exec(db, QStringLiteral("vacuum"));
    exec(db, QStringLiteral("pragma max_page_count=%1").arg(integerOf(db, QStringLiteral("pragma page_count")) + 2));
}

void sqliteRoomAgain(common::DBConn &db)
{
    // Lifts the limit set by sqliteDiskFull() on this same connection.
    exec(db, QStringLiteral("pragma max_page_count=1073741823"));
}

} // namespace norva::test
