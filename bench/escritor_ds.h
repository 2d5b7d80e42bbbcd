#pragma once

// The 1,000-line DS with what its message reads (configuration row, carriers,
// consignees, declarants), numbered and with a transaction number, so writing
// its message draws no counter.
#include "ds_grande.h"

#include <model/catalogs/consignatario.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <model/ds_declarantes.h>
#include <model/ds_mensaje.h>

namespace norva::bench {

struct Escritor
{
    explicit Escritor(common::DBConn &db)
        : config(db)
        , transportistas(db)
        , consignatarios(db)
        , declarantes(config, QStringLiteral("NORVA"))
        , ds(db)
    {
        llenar(ds);
        ds.ds = 1;
        ds.idtransaccion = QStringLiteral("01230000000001");
    }
    QString mensaje() { return ds.DAE_Ms(4, QStringLiteral("211234560018"), QStringLiteral("0123"), fuentes()); }
    model::ds_mensaje_fuentes fuentes() { return {config, transportistas, consignatarios, declarantes}; }

    model::config_ds config;
    model::empresa_transportista transportistas;
    model::consignatario consignatarios;
    model::ds_declarantes declarantes;
    model::ds_cabezal ds;
};

} // namespace norva::bench
