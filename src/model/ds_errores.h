#pragma once

#include "ds_coleccion.h"

#include <common/db/kor_query.h>
#include <common/list_row.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace norva::model {

// An error or warning of a customs answer.
class ds_error
{
public:
    QString cod_error;
    QString descripcion;
    QString ayuda;
    QString tipo_error;
};

using common::ListRow;

// The answer errors of one DS (table ds000012).
class ds_errores : public detail::ds_coleccion<ds_error>
{
public:
    explicit ds_errores(common::DBConn &dbname);

    ds_error *add();
    ds_error *getitem(int i) const { return at(i); }

    // Loads the stored errors of DS ds, in their saved order.
    void cargo(int ds);
    // Appends one row per error: caption "Cabezal DS", then the description and
    // the help; image 1 for a warning ("W", "A"), 0 for an error.
    void cargo_lista(QList<ListRow> &lista) const;
    // True when an answer confirms the DS: code "2599" (numbered), "2598"
    // (deleted) or "3225" (modified). False for an empty list.
    bool esta_codigo_ok() const;

    int id_ds = 0;

private:
    common::TKorQuery cons;
};

} // namespace norva::model
