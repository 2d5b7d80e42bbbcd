#include "dss_errores.h"

#include "ds_sql.h"

#include <common/db/db_error.h>

namespace norva::model {

using common::DbError;
using common::TKorQuery;
using detail::ancho;
using detail::sentencia;

dss_errores::dss_errores(common::DBConn &db)
    : cons(db)
    , base(db)
{
    if (!existe_tabla())
        crear_tabla_errores();
}

bool dss_errores::existe_tabla()
{
    try {
        sentencia(cons, {"select id_ds, orden from ds000012", "where id_ds=0"});
        cons.Open();
        cons.Close();
        return true;
    } catch (const DbError &) {
        cons.Close();
        return false;
    }
}

void dss_errores::crear_tabla_errores()
{
    detail::ejecuto(cons, {"CREATE TABLE ds000012 (iD_dS INTEGER, orden integer, CODIGOERROR VARCHAR(4), "
                           "DESCRIPCION VARCHAR(200), AYUDA VARCHAR(200), TIPO_ERROR VARCHAR(1), VIAJE INTEGER)"});
    detail::ejecuto(cons, {"CREATE UNIQUE INDEX ds000012PX ON ds000012 (iD_dS,orden)"});
}

dss_error *dss_errores::add()
{
    return append(std::make_unique<dss_error>(base));
}

ds_errores *dss_errores::doy_item_ds(int cod_ds) const
{
    ds_errores *found = nullptr;
    for (int i = 0; i < Count(); ++i) {
        if (getitem(i)->item.id_ds == cod_ds)
            found = &getitem(i)->item;
    }
    return found;
}

void dss_errores::agrego_error(int cod_ds, const QString &cod_error, const QString &descripcion,
                               const QString &ayuda, const QString &Tipo_error)
{
    ds_errores *lista = doy_item_ds(cod_ds);
    if (!lista) {
        lista = &add()->item;
        lista->id_ds = cod_ds;
    }
    ds_error *e = lista->add();
    e->cod_error = cod_error;
    e->descripcion = descripcion;
    e->ayuda = ayuda;
    e->tipo_error = Tipo_error;
}

void dss_errores::salvo()
{
    common::JoinableTransaction tx(base);
    TKorQuery update(base);
    for (int i = 0; i < Count(); ++i) {
        const ds_errores &lista = getitem(i)->item;
        sentencia(cons, {"Delete from ds000012 where id_ds=:id"});
        cons.ParamByName(QStringLiteral("id"), lista.id_ds);
        cons.ExecSQL();
        for (int j = 0; j < lista.Count(); ++j) {
            const ds_error *e = lista.getitem(j);
            if (e->cod_error == QLatin1String("2599"))
                continue;
            sentencia(cons, {"Insert into ds000012 (id_ds, orden) values (", ":id,", ":orden)"});
            cons.ParamByName(QStringLiteral("id"), lista.id_ds);
            cons.ParamByName(QStringLiteral("orden"), j);
            cons.ExecSQL();
            // A text longer than its column is cut rather than failing the save.
            sentencia(update, {"update ds000012 set", "codigoerror=:codigoerror,", "descripcion=:descripcion,",
                               "ayuda=:ayuda,", "tipo_error=:tipo_error", "where id_ds=:id and ", "orden=:orden"});
            update.ParamByName(QStringLiteral("codigoerror"), ancho(e->cod_error, anchoCodigo));
            update.ParamByName(QStringLiteral("descripcion"), ancho(e->descripcion, anchoDescripcion));
            update.ParamByName(QStringLiteral("ayuda"), ancho(e->ayuda, anchoAyuda));
            update.ParamByName(QStringLiteral("tipo_error"), ancho(e->tipo_error, anchoTipo));
            update.ParamByName(QStringLiteral("id"), lista.id_ds);
            update.ParamByName(QStringLiteral("orden"), j);
            update.ExecSQL();
        }
    }
    tx.commit();
}

} // namespace norva::model
