/*
 * Runs SQL given as lines with named values. setStatement is the base of the open, run and probe
 * helpers: it closes the query, gives it the text and only then binds. openStatement leaves the
 * query on its first row, where firstText and firstInteger read without moving it. The catalog
 * checks compare names without regard to case.
 */
#include "ds_sql.h"

#include <common/db/db_catalog.h>

#include <algorithm>

#include <common/db/db_error.h>
#include <common/db/db_probe.h>

namespace norva::model::detail {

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

void ignorado(TKorQuery &q, const QStringList &lines)
{
    try {
        execStatement(q, lines);
    } catch (const common::DbError &e) {
        // Closed before the failure is dropped or raised again, so the caller gets its query back
        // closed either way.
        q.Close();
        if (e.isLostConnection())
            throw;
    }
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
    // A closed connection lists no tables; that is no answer about this one.
    if (!db.IsConnected())
        throw common::DbError(QStringLiteral("listing tables: the connection is closed"), QStringLiteral("08003"));
    QStringList tables;
    db.GetTableNames(tables);
    return tables.contains(table, Qt::CaseInsensitive);
}

bool hasColumns(common::DBConn &db, const QString &table, const QStringList &columns)
{
    const QStringList present = common::columnNames(db, table);
    // An empty list of columns gives true.
    return std::all_of(columns.cbegin(), columns.cend(),
                       [&](const QString &c) { return present.contains(c, Qt::CaseInsensitive); });
}

std::optional<int> integerKey(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // The flag separates "0", a real code, from text that is no number, as toInt returns 0 for
    // both. " 12 " gives 12; "12a", an empty text or a value beyond int gives none.
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace norva::model::detail
