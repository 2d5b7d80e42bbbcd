#include "catalog_support.h"

#include <common/db/db_probe.h>
#include <common/presenter.h>

namespace norva::model::detail {

using common::DbError;
using common::TKorQuery;

void setStatement(TKorQuery &q, const QStringList &lines, Params params)
{
    q.Close();
    q.SQL = lines;
    for (const auto &[name, value] : params)
        q.ParamByName(name, value);
}

void openStatement(TKorQuery &q, const QStringList &lines, Params params)
{
    setStatement(q, lines, params);
    q.Open();
}

void execStatement(TKorQuery &q, const QStringList &lines, Params params)
{
    setStatement(q, lines, params);
    q.ExecSQL();
}

bool probe(TKorQuery &q, const QStringList &lines, Params params)
{
    setStatement(q, lines, params);
    return common::probe(q);
}

QString firstText(const TKorQuery &q, const QString &field)
{
    return q.Eof() ? QString() : q.FieldByName(field).AsString();
}

int firstInteger(const TKorQuery &q, const QString &field)
{
    return q.Eof() ? 0 : q.FieldByName(field).AsInteger();
}

bool tableExists(common::DBConn &db, const QString &table)
{
    QStringList tables;
    db.GetTableNames(tables);
    return tables.contains(table, Qt::CaseInsensitive);
}

std::optional<int> integerKey(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

void reportRepairFailure(const QString &table, const DbError &error)
{
    common::ShowError(QStringLiteral("No se pudo actualizar la tabla %1 de la base de aduana; "
                                     "se trabaja con los datos que tiene.\n%2")
                          .arg(table, error.message()));
}

} // namespace norva::model::detail
