#include "ds_contenedores_asoc.h"

#include "ds_sql.h"
#include "tablas.h"

namespace norva::model {

using common::TKorQuery;
using detail::setStatement;

ds_contenedores_asoc::ds_contenedores_asoc(common::DBConn &db)
    : cons(db)
{
}

ds_contenedor_asoc *ds_contenedores_asoc::add()
{
    return append(std::make_unique<ds_contenedor_asoc>());
}

void ds_contenedores_asoc::cargo(int cod, int linea, int asoc)
{
    cargo(cod, linea, asoc, cons);
}

void ds_contenedores_asoc::cargo(int cod, int linea, int asoc, TKorQuery &q)
{
    Clear();
    setStatement(q, {" Select * from ds000006 where Id=:id", " and linea=:linea and linea_asoc=:asoc", " order by orden"});
    q.ParamByName(QStringLiteral("id"), cod);
    q.ParamByName(QStringLiteral("linea"), linea);
    q.ParamByName(QStringLiteral("asoc"), asoc);
    q.Open();
    while (!q.Eof()) {
        ds_contenedor_asoc *c = add();
        c->numero = q.FieldByName(QLatin1String(tablas::col(tablas::ds000006, "contenedor"))).AsString();
        c->cant_bultos = q.FieldByName(QLatin1String(tablas::col(tablas::ds000006, "cant_bultos"))).AsFloat();
        c->peso_bruto = q.FieldByName(QLatin1String(tablas::col(tablas::ds000006, "peso_bruto"))).AsFloat();
        c->tipo_reg = q.FieldByName(QLatin1String(tablas::col(tablas::ds000006, "tipo_reg"))).AsString();
        c->estado = q.FieldByName(QLatin1String(tablas::col(tablas::ds000006, "estado"))).AsInteger();
        q.Next();
    }
    q.Close();
}

void ds_contenedores_asoc::salvo(int cod, int linea, int asoc)
{
    setStatement(cons, {"delete from ds000006 where Id=:id", " and linea=:linea and linea_asoc=:asoc"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.ParamByName(QStringLiteral("asoc"), asoc);
    cons.ExecSQL();
    inserto(cod, linea, asoc, cons);
}

void ds_contenedores_asoc::inserto(int cod, int linea, int asoc, TKorQuery &q) const
{
    for (int k = 0; k < Count(); ++k) {
        const ds_contenedor_asoc *c = getitem(k);
        tablas::Fila fila(tablas::ds000006);
        fila.pongo("ID", cod)
            .pongo("LINEA", linea)
            .pongo("LINEA_ASOC", asoc)
            .pongo("ORDEN", k)
            .pongo("contenedor", c->numero)
            .pongo("CANT_BULTOS", c->cant_bultos)
            .pongo("PESO_BRUTO", c->peso_bruto)
            .pongo("TIPO_REG", c->tipo_reg)
            .pongo("ESTADO", c->estado);
        setStatement(q, fila.insert());
        fila.asigno(q);
        q.ExecSQL();
    }
}

void ds_contenedores_asoc::eliminar(int cod, int linea, int asoc)
{
    setStatement(cons, {"delete from ds000006 where Id=:id", " and linea=:linea and linea_asoc=:asoc"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.ParamByName(QStringLiteral("asoc"), asoc);
    cons.ExecSQL();
}

bool ds_contenedores_asoc::existe(const QString &cont) const
{
    for (int i = 0; i < Count(); ++i) {
        if (getitem(i)->numero == cont)
            return true;
    }
    return false;
}

} // namespace norva::model
