/*
 * Builds a database as it stood at an old schema step and reads schemas back as sorted lists of
 * strings, so that a test can compare an upgraded database with another one. creoBaseAntigua()
 * replays the script up to the step wanted and records that step in configds, from where pasoDe()
 * reads it. esquemaDe() and columnasDe() ask the catalog of whichever engine is connected and
 * bring the answers to one lower-case form.
 */
#pragma once

#include "support/test_database.h"

#include <common/db/kor_query.h>
#include <common/db/transaction.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

namespace norva::test {

// Empties db and builds in it the DS database that an older program left at
// schema step paso (tests/data/schema/ds_antigua.sql).
inline void creoBaseAntigua(common::DBConn &db, int paso)
{
    TestEnvironment::dropAllTables(db);
    QFile file(QStringLiteral(NORVA_TEST_DATA_DIR "/schema/ds_antigua.sql"));
    // On failure QVERIFY2 returns from this function only: the caller goes on, with a database
    // that has already been emptied.
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.fileName()));
    // Matches a whole trimmed line such as "-- paso 12" and captures 12. Other lines that begin
    // with two dashes are dropped as comments.
    const QRegularExpression seccion(QStringLiteral("^--\\s*paso\\s+(\\d+)\\s*$"));
    QStringList sentencias;
    // Statements ahead of the first marker count as step 0, so a paso of 0 or more includes them.
    int pasoSeccion = 0;
    QString actual;
    for (const QString &linea : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString t = linea.trimmed();
        if (t.startsWith(QLatin1String("--"))) {
            const QRegularExpressionMatch m = seccion.match(t);
            if (m.hasMatch())
                pasoSeccion = m.captured(1).toInt();
            continue;
        }
        if (t.isEmpty())
            continue;
        // Lines are joined with a space so that words do not run together. A statement ends only
        // where a line ends with a semicolon, so the script must not put a comment after it on the
        // same line.
        actual += (actual.isEmpty() ? QString() : QStringLiteral(" ")) + t;
        if (actual.endsWith(QLatin1Char(';'))) {
            // With paso 3, the sections 0 to 3 are kept. Later ones are still read to their end,
            // so that actual is cleared for the next statement.
            if (pasoSeccion <= paso)
                sentencias << actual.chopped(1);
            actual.clear();
        }
    }
    common::Transaction tx(db);
    common::TKorQuery q(db);
    for (const QString &sql : sentencias) {
        q.Close();
        q.SQL = QStringList{sql};
        q.ExecSQL();
    }
    q.Close();
    // Needs configds to exist with a row by step paso; without a row the update changes nothing
    // and pasoDe() gives 0.
    q.SQL = QStringList{QStringLiteral("update configds set ult_act=:paso where 1=1")};
    q.ParamByName(QStringLiteral("paso"), paso);
    q.ExecSQL();
    tx.commit();
}

// The schema of a database, in lower case and sorted: each table, each
// "table.column" and each "index:name".
inline QStringList esquemaDe(common::DBConn &db)
{
    QStringList tablas;
    db.GetTableNames(tablas);
    QStringList esquema;
    common::TKorQuery q(db);
    for (const QString &tabla : tablas) {
        esquema << tabla.toLower();
        q.Close();
        // The condition is never true: the query brings the column names and no rows.
        q.SQL = QStringList{QStringLiteral("select * from ") + tabla + QStringLiteral(" where 1=0")};
        q.Open();
        for (const QString &columna : q.GetFieldNames())
            esquema << tabla.toLower() + QLatin1Char('.') + columna.toLower();
    }
    q.Close();
    // SQLite keeps a null sql for the indexes it makes itself for primary keys and unique
    // constraints, and these are left out. pg_indexes does list such indexes, so compare lists
    // from the same engine.
    q.SQL = QStringList{db.dbmsName() == QLatin1String("PostgreSQL")
                            ? QStringLiteral("select indexname from pg_indexes where schemaname = current_schema()")
                            : QStringLiteral("select name from sqlite_master where type='index' and sql is not null")};
    q.Open();
    // The column is read by position because its name differs between the two queries.
    for (; !q.Eof(); q.Next())
        esquema << QStringLiteral("index:") + q.FieldByName(q.GetFieldNames().value(0)).AsString().toLower();
    q.Close();
    esquema.sort();
    return esquema;
}

// Every column of every table, as "table.column type" in lower case and
// sorted, the type with its width ("varchar(30)", "integer", "double
// precision"), as the database itself describes it.
inline QStringList columnasDe(common::DBConn &db)
{
    QStringList tablas;
    db.GetTableNames(tablas);
    QStringList columnas;
    common::TKorQuery q(db);
    const bool postgres = db.dbmsName() == QLatin1String("PostgreSQL");
    for (const QString &tabla : tablas) {
        q.Close();
        if (postgres) {
            q.SQL = QStringList{QStringLiteral("select column_name, data_type, character_maximum_length "
                                               "from information_schema.columns "
                                               "where table_schema = current_schema() and table_name = :tabla")};
            // PostgreSQL folds unquoted names to lower case, and this comparison is
            // case-sensitive.
            q.ParamByName(QStringLiteral("tabla"), tabla.toLower());
        } else {
            // The table name comes from the driver's own list.
            q.SQL = QStringList{QStringLiteral("pragma table_info(%1)").arg(tabla)};
        }
        q.Open();
        for (; !q.Eof(); q.Next()) {
            QString nombre;
            QString tipo;
            if (postgres) {
                nombre = q.FieldByName(QStringLiteral("column_name")).AsString();
                tipo = q.FieldByName(QStringLiteral("data_type")).AsString();
                // PostgreSQL gives the width in a column of its own: "character varying" with 30
                // becomes "varchar(30)", the form a SQLite declaration has.
                if (tipo == QLatin1String("character varying"))
                    tipo = QStringLiteral("varchar(%1)").arg(q.FieldByName(QStringLiteral("character_maximum_length")).AsInteger());
            } else {
                nombre = q.FieldByName(QStringLiteral("name")).AsString();
                // SQLite returns the type as it was declared, so "VARCHAR (30)" loses its space
                // here. That also joins "double precision", which the next line splits again.
                tipo = q.FieldByName(QStringLiteral("type")).AsString().simplified().remove(QLatin1Char(' '));
                tipo.replace(QLatin1String("doubleprecision"), QLatin1String("double precision"), Qt::CaseInsensitive);
            }
            columnas << QStringLiteral("%1.%2 %3").arg(tabla.toLower(), nombre.toLower(), tipo.toLower());
        }
    }
    q.Close();
    columnas.sort();
    return columnas;
}

// The first column of the first row, or 0 when the query gives no rows.
inline int enteroDe(common::DBConn &db, const QString &sql)
{
    common::TKorQuery q(db);
    q.SQL << sql;
    q.Open();
    return q.Eof() ? 0 : q.FieldByName(q.GetFieldNames().value(0)).AsInteger();
}

inline int pasoDe(common::DBConn &db)
{
    return enteroDe(db, QStringLiteral("select ult_act from configds"));
}

} // namespace norva::test
