#pragma once

#include "ds_coleccion.h"
#include "ds_errores.h"
#include "ds_esquema.h"

#include <common/db/kor_query.h>

#include <QString>

namespace norva::model {

// The error list of one DS inside the holder.
class dss_error
{
public:
    explicit dss_error(common::DBConn &db) : item(db) {}

    ds_errores item;
};

// The answer errors of several DSs, keyed by DS id; filled during a send run.
// Creates ds000012 when it is missing.
class dss_errores : public detail::ds_coleccion<dss_error>
{
public:
    // Column widths of ds000012.
    static constexpr int anchoCodigo = esquema::anchoCodigoError;
    static constexpr int anchoDescripcion = esquema::anchoDescripcionError;
    static constexpr int anchoAyuda = esquema::anchoAyudaError;
    static constexpr int anchoTipo = esquema::anchoTipoError;

    explicit dss_errores(common::DBConn &db);

    dss_error *add();
    dss_error *getitem(int i) const { return at(i); }

    // The list of DS cod_ds, the last one when several; nullptr when none.
    ds_errores *doy_item_ds(int cod_ds) const;
    // Appends one error to the list of DS cod_ds, making that list when needed.
    void agrego_error(int cod_ds, const QString &cod_error, const QString &descripcion, const QString &ayuda,
                      const QString &Tipo_error);
    // Replaces the stored errors of every DS held, all in one transaction.
    // Code "2599" (numbered) is not stored; texts are cut to their columns.
    void salvo();
    // The same for DS cod_ds alone, inside the caller's transaction when one
    // is open; nothing when the holder has no list for it.
    void salvo(int cod_ds);

    // The connection the errors are stored on.
    common::DBConn &conexion() const { return base; }

private:
    bool existe_tabla();
    void crear_tabla_errores();
    void salvoLista(const ds_errores &lista);

    common::TKorQuery cons;
    common::DBConn &base;
};

} // namespace norva::model
