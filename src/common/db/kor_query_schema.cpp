#include "kor_query.h"

#include "db_probe.h"

namespace norva::common {

// Columns added where missing, and one value set in every row.

static QString columnType(const TKorQuery &q, TFieldType tipoDato, int largo)
{
    switch (tipoDato) {
    case TFieldType::ftString:
        return QStringLiteral("varchar(%1)").arg(largo);
    case TFieldType::ftInteger:
        return QStringLiteral("integer");
    case TFieldType::ftFloat:
        return q.DoubleDef();
    case TFieldType::ftDateTime:
        return QStringLiteral("date");
    case TFieldType::ftUnknown:
        break;
    }
    return QString();
}

// True when the table has the column; false when the table or the column is missing.
static bool columnPresent(DBConn &db, const QString &campo, const QString &tabla)
{
    TKorQuery q(db);
    q.SQL << QStringLiteral("select ") + campo + QStringLiteral(" from ") + tabla;
    q.SQL << QStringLiteral("where 1=0");
    return probe(q);
}

bool TKorQuery::verificar_campo(const QString &campo, const QString &tabla, TFieldType tipoDato, int largo,
                                const QString &)
{
    const QString type = columnType(*this, tipoDato, largo);
    if (type.isEmpty())
        return false;
    Close();
    SQL.clear();
    SQL << QStringLiteral("alter table ") + tabla + QStringLiteral(" add ") + campo + QLatin1Char(' ') + type;
    try {
        ExecSQL();
        return true;
    } catch (const DbError &e) {
        // Not added because the table is missing or the column is already
        // there; any other failure (a lost connection, a refused type) raises.
        if (e.isMissingObject())
            return false;
        if (e.isLostConnection() || !columnPresent(m_db, campo, tabla))
            throw;
        return false;
    }
}

bool TKorQuery::verificar_campo_existencia(const QString &campo, const QString &tabla, TFieldType tipoDato,
                                           int largo, const QString &condicionWhere)
{
    Close();
    SQL.clear();
    SQL << QStringLiteral("select ") + campo + QStringLiteral(" from ") + tabla;
    SQL << QStringLiteral("where 1=0");
    if (probe(*this))
        return true;
    return verificar_campo(campo, tabla, tipoDato, largo, condicionWhere);
}

bool TKorQuery::set_value_for_all(const QString &campo, const QString &tabla, const QString &value,
                                  TFieldType tipoDato)
{
    QVariant bound;
    switch (tipoDato) {
    case TFieldType::ftString:
        bound = value;
        break;
    case TFieldType::ftInteger:
        bound = value.trimmed().toLongLong();
        break;
    case TFieldType::ftFloat:
        bound = value.trimmed().toDouble();
        break;
    default:
        return false;
    }
    Close();
    SQL.clear();
    SQL << QStringLiteral("update ") + tabla + QStringLiteral(" set ") + campo + QStringLiteral(" = :value");
    SQL << QStringLiteral("where 1=1");
    ParamByName(QStringLiteral("value"), bound);
    try {
        ExecSQL();
        return true;
    } catch (const DbError &e) {
        // The table or the column is missing, or a constraint refuses the value.
        if (e.isMissingObject() || e.isConstraint())
            return false;
        throw;
    }
}

} // namespace norva::common
