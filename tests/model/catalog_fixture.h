/*
 * Runs SQL through TKorQuery for the catalog tests and turns results into plain strings that
 * compare easily. Both count and opens are built on rows, so they read a query the same way.
 * Database errors pass through to the caller, except in opens, which turns them into false.
 */
#pragma once

#include <common/db/db_conn.h>
#include <common/db/db_error.h>
#include <common/db/kor_query.h>

#include <QStringList>

// Small helpers of the catalog tests: statements and table contents as text.
namespace catalog_fixture {

inline void exec(norva::common::DBConn &db, const QString &sql)
{
    norva::common::TKorQuery q(db);
    q.SQL << sql;
    q.ExecSQL();
}

inline void execAll(norva::common::DBConn &db, const QStringList &statements)
{
    for (const QString &s : statements)
        exec(db, s);
}

// Each row as its columns joined by "|" (NULL shows as "~").
inline QStringList rows(norva::common::DBConn &db, const QString &select)
{
    norva::common::TKorQuery q(db);
    q.SQL << select;
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next()) {
        QStringList cells;
        for (const QString &field : q.GetFieldNames()) {
            const norva::common::TField f = q.FieldByName(field);
            // Trimming hides the padding of fixed-width columns. An empty text gives an empty
            // cell, so it stays distinct from NULL.
            cells.append(f.IsNull() ? QStringLiteral("~") : f.AsString().trimmed());
        }
        out.append(cells.join(QLatin1Char('|')));
    }
    return out;
}

inline int count(norva::common::DBConn &db, const QString &table)
{
    return rows(db, QStringLiteral("select count(*) from ") + table).value(0).toInt();
}

// A query that works but finds no rows still counts as true, so this tests that tables and columns
// exist.
inline bool opens(norva::common::DBConn &db, const QString &select)
{
    try {
        rows(db, select);
        return true;
    } catch (const norva::common::DbError &) {
        return false;
    }
}

} // namespace catalog_fixture
