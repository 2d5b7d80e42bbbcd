#include "ds_precintos.h"

#include "ds_sql.h"
#include "tablas.h"

namespace norva::model {

using common::TKorQuery;
using detail::setStatement;

ds_precinto *ds_precintos::add()
{
    return append(std::make_unique<ds_precinto>());
}

void ds_precintos::cargo(int id, int contenedor, TKorQuery &cons)
{
    Clear();
    setStatement(cons, {" Select * from ds000007 where Id=:id", " and id_contenedor=:contenedor", " order by orden"});
    cons.ParamByName(QStringLiteral("id"), id);
    cons.ParamByName(QStringLiteral("contenedor"), contenedor);
    cons.Open();
    while (!cons.Eof()) {
        ds_precinto *p = add();
        p->precinto = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000007, "precintoA"))).AsString();
        p->tipo_reg = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000007, "tipo_reg"))).AsString();
        p->estado = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000007, "estado"))).AsInteger();
        cons.Next();
    }
    cons.Close();
}

void ds_precintos::salvo(int id, int contenedor, TKorQuery &cons)
{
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
