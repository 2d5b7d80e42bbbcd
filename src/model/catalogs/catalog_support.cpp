/*
 * Tells the user that a catalog table could not be updated and that work continues with its
 * present data.
 */
#include "catalog_support.h"

#include <common/presenter.h>

namespace norva::model::detail {

void reportRepairFailure(const QString &table, const common::DbError &error)
{
    // Both places are filled in one pass, so a "%2" within the inserted texts stays untouched.
    common::ShowError(QStringLiteral("No se pudo actualizar la tabla %1 de la base de aduana; "
                                     "se trabaja con los datos que tiene.\n%2")
                          .arg(table, error.message()));
}

} // namespace norva::model::detail
