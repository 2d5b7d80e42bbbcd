#pragma once

#include <common/db/db_conn.h>
#include <common/db/kor_query.h>
#include <common/db/transaction.h>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

namespace norva::model {

// The work a lock time-out stopped: each is told to the user in its own words.
enum class TrabajoOcupado {
    Contadores,    // a draw of the DS counters (configds)
    Ds,            // a save, change or deletion of one DS, by its number
    PrimerInicio,  // the first start, which makes the database
    Tabla,         // schema work of a start on one table, by its name
    Configuracion, // the configuration row (configds)
    Transportista, // a carrier, by its name
    Consignatario, // a consignee, by its name or document
    Lugar,         // a place reference, by its code
};

// A lock time-out (another workstation holds, past LOCKTIMEOUT, what the work
// needs) in the program's words for that work, with what to do; nombre names
// what is held where the work has one. The driver's text goes to the log and
// stays as the error's detail. Any other error, and one told already, comes
// back as it is.
common::DbError ocupado(const common::DbError &e, TrabajoOcupado trabajo, const QString &nombre = QString());

// Runs a write a user started as one transaction, or as part of the caller's
// when one is open: all of it is stored or none. A wait for what another
// workstation holds ends after LOCKTIMEOUT, told as ocupado(trabajo, nombre).
void escribo(common::DBConn &db, TrabajoOcupado trabajo, const QString &nombre,
             const std::function<void()> &escritura);

} // namespace norva::model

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
// Runs the statement set on the query that takes the row of the DS counters
// (configds). When another workstation holds that row past LOCKTIMEOUT, it
// raises a DbError that says so (ocupado); the caller's transaction then keeps nothing.
void tomoContadores(common::TKorQuery &q);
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
