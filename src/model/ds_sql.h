#pragma once

#include <common/db/db_conn.h>
#include <common/db/kor_query.h>
#include <common/db/transaction.h>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <optional>
#include <utility>

// The SQL helpers of the model, for the DS and its collections and for the catalogs.
namespace norva::model::detail {

using Params = std::initializer_list<std::pair<QString, QVariant>>;

// Closes the query, gives it the lines and binds the values. A query given the
// same lines again keeps its prepared statement.
void setStatement(common::TKorQuery &q, const QStringList &lines, Params params = {});
// The same, then opens it.
void openStatement(common::TKorQuery &q, const QStringList &lines, Params params = {});
// The same, then runs it.
void execStatement(common::TKorQuery &q, const QStringList &lines, Params params = {});
// True when the select opens, false when it names a missing table, column or
// index; any other failure raises. The query is closed afterwards.
bool probe(common::TKorQuery &q, const QStringList &lines, Params params = {});
// Runs a statement whose failure leaves the schema as it was (an object
// already there, a statement the database does not take): that failure is
// dropped, a lost connection raises. Never inside a transaction: a failed
// statement ends a PostgreSQL one.
void ignorado(common::TKorQuery &q, const QStringList &lines);
// The field of the first row as text, or the miss value when no row resulted.
QString firstText(const common::TKorQuery &q, const QString &field);
int firstInteger(const common::TKorQuery &q, const QString &field);

// Whether the database has the table, asked of the driver's table list (no
// failing statement, so it is safe inside a transaction). A closed connection raises.
bool tableExists(common::DBConn &db, const QString &table);

// Whether the table has every one of the columns, asked of the database's
// catalog (it waits for no lock another workstation holds on the table). A
// closed connection raises.
bool hasColumns(common::DBConn &db, const QString &table, const QStringList &columns);

// A text that stands for an integer code; none when it is no number, so a
// lookup of an integer column by such a text finds nothing on every engine.
std::optional<int> integerKey(const QString &text);

} // namespace norva::model::detail
