/*
 * Runs a write inside a transaction and turns a lock timeout into an error worded for the user.
 * escribo commits once the callback returns; a DbError from the callback or the commit passes
 * through ocupado, which rewords it or hands it back unchanged. Exceptions of other types go to
 * the caller as they are. The kind of work picks the words, and nombre fills in those that name a
 * record or a table.
 */
#include "escribo.h"

#include <common/db/transaction.h>

namespace norva::model {

common::DbError ocupado(const common::DbError &e, TrabajoOcupado trabajo, const QString &nombre)
{
    // Calls of escribo can be nested. An error already told keeps the words of the inner call,
    // which is closest to the write that had to wait; failures other than a lock timeout keep
    // their own text.
    if (!e.isLockTimeout() || e.isTold())
        return e;
    QString palabras;
    switch (trabajo) {
    case TrabajoOcupado::Contadores:
        palabras = QStringLiteral("Otro puesto tiene tomados los contadores de DS (una grabacion o un envio sin "
                                  "terminar): no se guardo nada. Intente de nuevo cuando el otro puesto termine.");
        break;
    case TrabajoOcupado::Ds:
        palabras = QStringLiteral("Otro puesto tiene tomada la DS %1: no se guardo nada. Intente de nuevo cuando "
                                  "termine.")
                       .arg(nombre);
        break;
    case TrabajoOcupado::PrimerInicio:
        palabras = QStringLiteral("Otro puesto est\u00e1 creando la base de datos: intente de nuevo.");
        break;
    case TrabajoOcupado::Tabla:
        palabras = QStringLiteral("La tabla %1 esta en uso en otro puesto (una transaccion abierta): el inicio no "
                                  "pudo actualizar su estructura. Intente de nuevo cuando el otro puesto termine.")
                       .arg(nombre);
        break;
    case TrabajoOcupado::Configuracion:
        palabras = QStringLiteral("Otro puesto tiene tomada la configuracion (una grabacion o un envio sin "
                                  "terminar): no se guardo nada. Intente de nuevo cuando el otro puesto termine.");
        break;
    case TrabajoOcupado::Transportista:
        palabras = QStringLiteral("Otro puesto tiene tomado el transportista %1: no se guardo nada. Intente de "
                                  "nuevo cuando termine.")
                       .arg(nombre);
        break;
    case TrabajoOcupado::Consignatario:
        palabras = QStringLiteral("Otro puesto tiene tomado el consignatario %1: no se guardo nada. Intente de "
                                  "nuevo cuando termine.")
                       .arg(nombre);
        break;
    case TrabajoOcupado::Lugar:
        palabras = QStringLiteral("Otro puesto tiene tomado el lugar %1: no se guardo nada. Intente de nuevo "
                                  "cuando termine.")
                       .arg(nombre);
        break;
    }
    // The log pairs the user's words with the database's own message.
    qWarning("norva: %s (%s)", qPrintable(palabras), qPrintable(e.message()));
    return e.toldAs(palabras);
}

void escribo(common::DBConn &db, TrabajoOcupado trabajo, const QString &nombre,
             const std::function<void()> &escritura)
{
    try {
        // Declared inside the try, so it is already destroyed when the handler runs and the error
        // is worded after the transaction object is gone.
        common::JoinableTransaction tx(db);
        escritura();
        tx.commit();
    } catch (const common::DbError &e) {
        // Callers catch a DbError whether or not it was reworded.
        throw ocupado(e, trabajo, nombre);
    }
}

} // namespace norva::model
