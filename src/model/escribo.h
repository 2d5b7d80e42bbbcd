#pragma once

#include <common/db/db_conn.h>
#include <common/db/db_error.h>

#include <QString>

#include <functional>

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
// nombre is read when the write fails, so a write over several DSs may name
// the one it reached last.
void escribo(common::DBConn &db, TrabajoOcupado trabajo, const QString &nombre,
             const std::function<void()> &escritura);

} // namespace norva::model
