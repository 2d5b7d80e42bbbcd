#pragma once

#include "ds_coleccion.h"

#include <common/db/kor_query.h>

#include <QString>

namespace norva::model {

// An association of a DST line with a line of a bill of lading of the
// destination manifest. linea_ds and orden count from 1.
class ds_asociacion_dst
{
public:
    int linea_ds = 0;
    int orden = 0;
    int conocimiento = 0;
    int linea = 0;
    QString tipo_reg;
    int estado = 0;
    bool numerado = false;
    double bultos = 0;
};

// The DST associations of a DS (table ds000010), keyed by their own line and order.
class ds_asociaciones_dst : public detail::ds_coleccion<ds_asociacion_dst>
{
public:
    explicit ds_asociaciones_dst(common::DBConn &dbname);

    ds_asociacion_dst *add();
    ds_asociacion_dst *getitem(int i) const { return at(i); }

    void cargo(int cod);
    void salvo(int cod);

    // The last item of DS line item_ds with this order; nullptr when none.
    ds_asociacion_dst *getAso(int item_ds, int orden) const;
    // The last item of the DS line with this bill and bill line; nullptr when none.
    ds_asociacion_dst *getAsoPorConocLinea(int Linea_ds, int Conocimiento, int linea) const;
    int cant_asos_de_la_linea(int item_ds) const;
    // The largest order among the items of the DS line; 0 when it has none.
    int mayor_orden_de_la_linea(int item_ds) const;
    double bultos_aso_de_la_linea(int item_ds) const;

    // The state of the stored association with this key, bill and bill line.
    void seteo_estado(int estado, int id_ds, int linea_ds, int orden, int conocimiento, int linea);
    // Deletes the stored associations of DS line linea (from 1) of DS cod; memory stays as it is.
    void eliminar(int cod, int linea);

private:
    common::TKorQuery cons;
};

} // namespace norva::model
