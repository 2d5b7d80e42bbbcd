#pragma once

#include "../ds_sql.h"

#include <common/db/db_error.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace norva::model {

// Rows for a list view: the caption, then the sub-items.
using ListRows = QList<QStringList>;

namespace detail {

// Start-up repairs of the customs database: the first failure (an account
// that may only read) is shown once and the catalog goes on with what is there.
void reportRepairFailure(const QString &table, const common::DbError &error);

} // namespace detail
} // namespace norva::model
