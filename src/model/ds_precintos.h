#pragma once

#include "ds_coleccion.h"
#include "ds_esquema.h"

#include <common/db/kor_query.h>

#include <QString>

#include <vector>

namespace norva::model {

// A seal of a container.
class ds_precinto
{
public:
    QString precinto;
    QString tipo_reg;
    int estado = 0;
};

// The seals of one container (table ds000007); works through the query its caller lends.
class ds_precintos : public detail::ds_coleccion<ds_precinto>
{
public:
    // Width of the seal column, precintoA.
    static constexpr int anchoPrecinto = esquema::anchoPrecinto;

    ds_precinto *add();
    ds_precinto *getitem(int i) const { return at(i); }

    // Rows of container position contenedor of DS id.
    void cargo(int id, int contenedor, common::TKorQuery &cons);
    void salvo(int id, int contenedor, common::TKorQuery &cons);
    void eliminar(int id, int contenedor, common::TKorQuery &cons);

    // The seals of every container of DS id in one select: a row goes to
    // porContenedor[its container position] (none there: dropped), in seal order.
    static void cargo(int id, common::TKorQuery &cons, const std::vector<ds_precintos *> &porContenedor);
    // Adds the rows without deleting any.
    void inserto(int id, int contenedor, common::TKorQuery &cons) const;
};

} // namespace norva::model
