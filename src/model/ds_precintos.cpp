/*
 * Loads and stores the seals of containers as rows of ds000007, keyed by DS id, container position
 * and place in the list. Both loads share one select and one row reader, leo, so a seal is filled
 * the same way whether one container is read or a whole DS is dealt out to many lists. Saving
 * deletes the container's rows and inserts the list again. The methods use the query they are lent
 * and open no transaction of their own.
 */
#include "ds_precintos.h"

#include "ds_carga.h"
#include "ds_sql.h"
#include "tablas.h"

namespace norva::model {

using common::TKorQuery;
using detail::setStatement;

ds_precinto *ds_precintos::add()
{
    return append(std::make_unique<ds_precinto>());
}

namespace {

void leo(ds_precinto &p, detail::Lector &f)
{
    p.precinto = f.texto(tablas::col(tablas::ds000007, "precintoA"));
    p.tipo_reg = f.texto(tablas::col(tablas::ds000007, "tipo_reg"));
    p.estado = f.entero(tablas::col(tablas::ds000007, "estado"));
}

// The key that places a row, then the seal's own columns.
QString selectPrecintos()
{
    using tablas::col;
    constexpr const tablas::Tabla &t = tablas::ds000007;
    return detail::selectDe(t, {col(t, "ID_Contenedor"), col(t, "precintoA"), col(t, "tipo_reg"), col(t, "estado")});
}

} // namespace

void ds_precintos::cargo(int id, int contenedor, TKorQuery &cons)
{
    Clear();
    // Sorting by orden gives back the list order, since inserto writes the list position there.
    setStatement(cons, {selectPrecintos(), " where Id=:id and id_contenedor=:contenedor", " order by orden"});
    cons.ParamByName(QStringLiteral("id"), id);
    cons.ParamByName(QStringLiteral("contenedor"), contenedor);
    cons.Open();
    detail::leoFilas(cons, *this, [](ds_precinto &x, detail::Lector &f) { leo(x, f); });
}

void ds_precintos::cargo(int id, TKorQuery &cons, const std::vector<ds_precintos *> &porContenedor)
{
    constexpr const char *cContenedor = tablas::col(tablas::ds000007, "ID_Contenedor");
    // Every list is emptied first, so a container without rows ends with no seals instead of those
    // of an earlier load.
    for (ds_precintos *p : porContenedor)
        p->Clear();
    setStatement(cons, {selectPrecintos(), " where Id=:id", " order by id_contenedor, orden"});
    cons.ParamByName(QStringLiteral("id"), id);
    cons.Open();
    detail::reparto(cons, cContenedor, porContenedor, [](ds_precinto &p, detail::Lector &f) { leo(p, f); });
}

void ds_precintos::salvo(int id, int contenedor, TKorQuery &cons)
{
    // The old rows must go first: a list that shrank from three seals to one would otherwise leave
    // the rows with orden 1 and 2 behind.
    eliminar(id, contenedor, cons);
    inserto(id, contenedor, cons);
}

void ds_precintos::inserto(int id, int contenedor, TKorQuery &cons) const
{
    for (int j = 0; j < Count(); ++j) {
        const ds_precinto *p = getitem(j);
        tablas::Fila fila(tablas::ds000007);
        fila.pongo("id", id)
            .pongo("id_contenedor", contenedor)
            .pongo("orden", j)
            .pongo("precintoA", p->precinto) // the whole seal number, up to the width of its column
            .pongo("tipo_reg", p->tipo_reg)
            .pongo("estado", p->estado);
        setStatement(cons, fila.insert());
        // The values are bound to the statement's parameters, so the text has to be set before
        // this.
        fila.asigno(cons);
        cons.ExecSQL();
    }
}

void ds_precintos::eliminar(int id, int contenedor, TKorQuery &cons)
{
    setStatement(cons, {" delete from ds000007 where Id=:id", " and id_contenedor=:contenedor"});
    cons.ParamByName(QStringLiteral("id"), id);
    cons.ParamByName(QStringLiteral("contenedor"), contenedor);
    cons.ExecSQL();
}

} // namespace norva::model
