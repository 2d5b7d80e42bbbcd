#include "kor_query.h"

#include "db_probe.h"

#include <common/clock.h>

namespace norva::common {

// Change stamps per table: each write stamps its table, and a reader learns
// whether the table changed since it last looked.

QString TKorQuery::stamp() const
{
    return now().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

void TKorQuery::Seteo_Vigencia(const QString &tabla, const QString &vigencia)
{
    if (tabla.toUpper() == QLatin1String("TABLESUPDATE"))
        return;
    const QString value = vigencia.isEmpty() ? stamp() : vigencia;
    TKorQuery q(m_db);
    q.SQL << QStringLiteral("insert into TABLESUPDATE (tabla) values (:tabla)");
    q.ParamByName(QStringLiteral("tabla"), tabla);
    try {
        q.ExecSQL();
    } catch (const DbError &e) {
        // No stamps table yet: the first Datos_Vigentes makes it.
        if (e.isMissingObject())
            return;
        // The table's row is already there.
        if (!e.isConstraint())
            throw;
    }
    q.Close();
    q.SQL.clear();
    q.SQL << QStringLiteral("update TABLESUPDATE set vigencia=:vigencia");
    q.SQL << QStringLiteral("where tabla=:tabla");
    q.ParamByName(QStringLiteral("vigencia"), value);
    q.ParamByName(QStringLiteral("tabla"), tabla);
    q.ExecSQL();
}

// Makes the stamps table with its index. When another workstation made the
// table first, that one makes the index.
static void createStampsTable(DBConn &db)
{
    TKorQuery q(db);
    q.SQL << QStringLiteral("create table TABLESUPDATE (tabla varchar(100), vigencia varchar(20))");
    try {
        q.ExecSQL();
    } catch (const DbError &e) {
        // Fine when another workstation made it meanwhile.
        if (e.isLostConnection())
            throw;
        TKorQuery present(db);
        present.SQL << QStringLiteral("select tabla from TABLESUPDATE") << QStringLiteral("where 1=0");
        if (!probe(present))
            throw;
        return;
    }
    q.Close();
    q.SQL.clear();
    q.SQL << QStringLiteral("create unique index TABLESUPDATEpx on TABLESUPDATE (tabla)");
    q.ExecSQL();
}

bool TKorQuery::Datos_Vigentes(const QString &tabla)
{
    if (!ValidarUpdate)
        return true;
    if (tabla.isEmpty())
        return false;
    QString current;
    TKorQuery q(m_db);
    q.SQL << QStringLiteral("select vigencia from TABLESUPDATE");
    q.SQL << QStringLiteral("where tabla=:tabla");
    q.ParamByName(QStringLiteral("tabla"), tabla);
    bool hasTable = true;
    try {
        q.Open();
    } catch (const DbError &e) {
        if (!e.isMissingObject())
            throw;
        hasTable = false;
    }
    if (!hasTable) {
        createStampsTable(m_db);
        current = stamp();
    } else if (q.Eof()) {
        current = stamp();
        Seteo_Vigencia(tabla, current);
    } else {
        current = q.FieldByName(QStringLiteral("vigencia")).AsString();
    }
    if (current <= m_lastUpdate)
        return true;
    m_lastUpdate = current;
    return false;
}

QString TKorQuery::tableOfStatement(const QString &sql)
{
    QString text = sql;
    text.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\t'), QLatin1Char(' '));
    const QStringList words = text.simplified().toUpper().split(QLatin1Char(' '));
    if (words.value(0) == QLatin1String("UPDATE"))
        return words.value(1);
    if (words.value(0) == QLatin1String("DELETE") || words.value(0) == QLatin1String("INSERT"))
        return words.value(2);
    return QString();
}

} // namespace norva::common
