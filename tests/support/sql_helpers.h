#pragma once

#include <common/db/db_conn.h>

#include <QString>
#include <QStringList>

// SQL for test fixtures and checks: statements run as given, results as text.
namespace norva::test {

void exec(common::DBConn &db, const QString &sql);
void execAll(common::DBConn &db, const QStringList &statements);

// Each row as its columns joined by "|", trimmed (NULL shows as "~").
QStringList rows(common::DBConn &db, const QString &select);
// The rows of a table.
int count(common::DBConn &db, const QString &table);
// False when the select fails with a database error.
bool opens(common::DBConn &db, const QString &select);

// The first column of the first row: 0 or an empty text when there is no row.
int integerOf(common::DBConn &db, const QString &select);
QString textOf(common::DBConn &db, const QString &select);

// SQLite as on a full disk: the file's free pages are given back, then it may
// grow by two pages only, so a save fails with "database or disk is full".
void sqliteDiskFull(common::DBConn &db);
// SQLite with room again: the page limit lifted.
void sqliteRoomAgain(common::DBConn &db);

} // namespace norva::test
