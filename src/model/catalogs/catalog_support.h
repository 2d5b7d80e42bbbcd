#pragma once

#include <common/db/db_error.h>
#include <common/db/kor_query.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <optional>
#include <utility>

namespace norva::model {

// Rows for a list view: the caption, then the sub-items.
using ListRows = QList<QStringList>;

namespace detail {

using Params = std::initializer_list<std::pair<QString, QVariant>>;

// Closes the query, gives it the lines and binds the values.
void setStatement(common::TKorQuery &q, const QStringList &lines, Params params = {});
// The same, then opens it.
void openStatement(common::TKorQuery &q, const QStringList &lines, Params params = {});
// The same, then runs it.
void execStatement(common::TKorQuery &q, const QStringList &lines, Params params = {});
// True when the select opens, false when it names a missing table, column or
// index; any other failure raises. The query is closed afterwards.
bool probe(common::TKorQuery &q, const QStringList &lines, Params params = {});
// The field of the first row as text, or the miss value when no row resulted.
QString firstText(const common::TKorQuery &q, const QString &field);
int firstInteger(const common::TKorQuery &q, const QString &field);

// Whether the database has the table, asked of the driver's table list (no
// failing statement, so it is safe inside a transaction).
bool tableExists(common::DBConn &db, const QString &table);

// A text that stands for an integer code; none when it is no number, so a
// lookup of an integer column by such a text finds nothing on every engine.
std::optional<int> integerKey(const QString &text);

// Start-up repairs of the customs database: the first failure (an account
// that may only read) is shown once and the catalog goes on with what is there.
void reportRepairFailure(const QString &table, const common::DbError &error);

} // namespace detail
} // namespace norva::model
