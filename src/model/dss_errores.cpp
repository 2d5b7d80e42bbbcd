/*
 * Gathers answer errors in memory, one list per DS id, and writes them to ds000012, which the
 * constructor creates when its key columns are not found. agrego_error finds or makes the list of
 * a DS, and either salvo later replaces the stored rows with what the lists hold. Both go through
 * salvoLista, which opens no transaction itself: its callers do, so the delete and the inserts
 * stand or fall together.
 */
#include "dss_errores.h"

#include "ds_sql.h"
#include "tablas.h"

namespace norva::model {

using common::TKorQuery;
using detail::setStatement;

dss_errores::dss_errores(common::DBConn &db)
    : cons(db)
    , base(db)
{
    if (!existe_tabla())
        crear_tabla_errores();
}

bool dss_errores::existe_tabla()
{
    return detail::hasColumns(cons.database(), QStringLiteral("ds000012"), {QStringLiteral("id_ds"), QStringLiteral("orden")});
}

void dss_errores::crear_tabla_errores()
{
    tablas::creo(cons, tablas::ds000012);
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
    for (int i = 0; i < Count(); ++i)
        salvoLista(getitem(i)->item);
    tx.commit();
}

void dss_errores::salvo(int cod_ds)
{
    const ds_errores *lista = doy_item_ds(cod_ds);
    if (!lista)
        return;
    common::JoinableTransaction tx(base);
    salvoLista(*lista);
    tx.commit();
}

void dss_errores::salvoLista(const ds_errores &lista)
{
    // Runs even when the list holds nothing to store, so a DS whose only code is 2599 ends with no
    // stored errors.
    setStatement(cons, {"Delete from ds000012 where id_ds=:id"});
    cons.ParamByName(QStringLiteral("id"), lista.id_ds);
    cons.ExecSQL();
    // The update has its own query so that it and the insert each keep their text, and their
    // prepared statement, from one error to the next.
    TKorQuery update(base);
    for (int j = 0; j < lista.Count(); ++j) {
        const ds_error *e = lista.getitem(j);
        // orden is the position in the list, so a skipped entry leaves a gap: with 2599 in the
        // middle of three errors, the rows stored have orden 0 and 2.
        if (e->cod_error == QLatin1String("2599"))
            continue;
        // The row is created with its key alone; the update below finds it by that key and fills
        // in the texts.
        setStatement(cons, {"Insert into ds000012 (id_ds, orden) values (", ":id,", ":orden)"});
        cons.ParamByName(QStringLiteral("id"), lista.id_ds);
        cons.ParamByName(QStringLiteral("orden"), j);
        cons.ExecSQL();
        // A text longer than its column is cut rather than failing the save.
        tablas::Fila fila(tablas::ds000012);
        fila.pongo("CODIGOERROR", e->cod_error)
            .pongo("DESCRIPCION", e->descripcion)
            .pongo("AYUDA", e->ayuda)
            .pongo("TIPO_ERROR", e->tipo_error)
            .pongo("iD_dS", lista.id_ds)
            .pongo("orden", j);
        setStatement(update, fila.update({"iD_dS", "orden"}));
        fila.asigno(update);
        update.ExecSQL();
    }
}

} // namespace norva::model
