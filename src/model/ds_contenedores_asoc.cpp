#include "ds_contenedores_asoc.h"

#include "ds_sql.h"

namespace norva::model {

using common::TKorQuery;
using detail::sentencia;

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
    sentencia(q, {" Select * from ds000006 where Id=:id", " and linea=:linea and linea_asoc=:asoc", " order by orden"});
    q.ParamByName(QStringLiteral("id"), cod);
    q.ParamByName(QStringLiteral("linea"), linea);
    q.ParamByName(QStringLiteral("asoc"), asoc);
    q.Open();
    while (!q.Eof()) {
        ds_contenedor_asoc *c = add();
        c->numero = q.FieldByName(QStringLiteral("contenedor")).AsString();
        c->cant_bultos = q.FieldByName(QStringLiteral("cant_bultos")).AsFloat();
        c->peso_bruto = q.FieldByName(QStringLiteral("peso_bruto")).AsFloat();
        c->tipo_reg = q.FieldByName(QStringLiteral("tipo_reg")).AsString();
        c->estado = q.FieldByName(QStringLiteral("estado")).AsInteger();
        q.Next();
    }
    q.Close();
}

void ds_contenedores_asoc::salvo(int cod, int linea, int asoc)
{
    sentencia(cons, {"delete from ds000006 where Id=:id", " and linea=:linea and linea_asoc=:asoc"});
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
        sentencia(q, {" insert into ds000006", " (ID,LINEA,LINEA_ASOC,ORDEN,contenedor,CANT_BULTOS,PESO_BRUTO,TIPO_REG,ESTADO)",
                      " values (", ":id,", ":linea,", ":asoc,", ":orden,", ":numero,", ":cant_bultos,", ":peso_bruto,",
                      ":tipo_reg,", ":estado)"});
        q.ParamByName(QStringLiteral("id"), cod);
        q.ParamByName(QStringLiteral("linea"), linea);
        q.ParamByName(QStringLiteral("asoc"), asoc);
        q.ParamByName(QStringLiteral("orden"), k);
        q.ParamByName(QStringLiteral("numero"), c->numero);
        q.ParamByName(QStringLiteral("cant_bultos"), c->cant_bultos);
        q.ParamByName(QStringLiteral("peso_bruto"), c->peso_bruto);
        q.ParamByName(QStringLiteral("tipo_reg"), c->tipo_reg);
        q.ParamByName(QStringLiteral("estado"), c->estado);
        q.ExecSQL();
    }
}

void ds_contenedores_asoc::eliminar(int cod, int linea, int asoc)
{
    sentencia(cons, {"delete from ds000006 where Id=:id", " and linea=:linea and linea_asoc=:asoc"});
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
