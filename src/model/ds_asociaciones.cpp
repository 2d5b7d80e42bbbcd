#include "ds_asociaciones.h"

#include "ds_sql.h"
#include "tablas.h"

namespace norva::model {

using common::TKorQuery;
using detail::setStatement;

void ds_asociacion::SetTipoReg(const QString &Tipo)
{
    tipo_reg = Tipo;
    for (int i = 0; i < contenedores.Count(); ++i)
        contenedores.getitem(i)->tipo_reg = Tipo;
}

ds_contenedor_asoc *ds_asociacion::get_contenedor(const QString &numero) const
{
    ds_contenedor_asoc *found = nullptr;
    for (int i = 0; i < contenedores.Count(); ++i) {
        if (contenedores.getitem(i)->numero == numero)
            found = contenedores.getitem(i);
    }
    return found;
}

bool ds_asociacion::algunoBaja() const
{
    for (int i = 0; i < contenedores.Count(); ++i) {
        if (contenedores.getitem(i)->tipo_reg == QLatin1String("B"))
            return true;
    }
    return false;
}

ds_asociaciones::ds_asociaciones(common::DBConn &dbname)
    : base_sql(dbname)
{
}

ds_asociacion *ds_asociaciones::add()
{
    return append(std::make_unique<ds_asociacion>(base_sql));
}

void ds_asociaciones::cargo(int cod, int linea, TKorQuery &cons)
{
    TKorQuery links(base_sql);
    cargo(cod, linea, cons, links);
}

void ds_asociaciones::cargo(int cod, int linea, TKorQuery &cons, TKorQuery &links)
{
    Clear();
    setStatement(cons, {"select * from ds000004 where id=:id", " and linea=:linea", " order by orden"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.Open();
    while (!cons.Eof()) {
        ds_asociacion *a = add();
        a->tipo_transporte = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000004, "tipo_transporte"))).AsInteger();
        a->tipo_manifiesto = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000004, "tipo_manif"))).AsInteger();
        a->numero_manif = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000004, "numero_manif"))).AsString();
        a->cod_recinto = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000004, "cod_Recinto"))).AsString();
        a->arribo = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000004, "arribo"))).AsString();
        a->numero_conoc = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000004, "numero_conoc"))).AsString();
        a->numero_linea = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000004, "numero_linea"))).AsInteger();
        a->cod_depo = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000004, "cod_depo"))).AsString();
        a->ano_mov = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000004, "ano_mov"))).AsInteger();
        a->nro_stock = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000004, "nro_stock"))).AsFloat();
        a->cant_bultos = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000004, "cant_bultos"))).AsFloat();
        a->bruto = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000004, "bruto"))).AsFloat();
        a->tipo_reg = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000004, "tipo_reg"))).AsString();
        a->tipo = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000004, "tipo"))).AsInteger();
        a->estado = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000004, "estado"))).AsInteger();
        a->contenedores.cargo(cod, linea, Count() - 1, links);
        cons.Next();
    }
    cons.Close();
}

void ds_asociaciones::salvo(int cod, int linea, TKorQuery &cons)
{
    setStatement(cons, {"delete from ds000004 where id=:id", " and linea=:linea"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.ExecSQL();
    // Links of association positions that no longer exist go as well.
    setStatement(cons, {"delete from ds000006 where Id=:id", " and linea=:linea"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.ExecSQL();
    TKorQuery links(base_sql);
    inserto(cod, linea, cons, links);
}

void ds_asociaciones::inserto(int cod, int linea, TKorQuery &cons, TKorQuery &links) const
{
    for (int j = 0; j < Count(); ++j) {
        const ds_asociacion *a = getitem(j);
        tablas::Fila fila(tablas::ds000004);
        fila.pongo("ID", cod)
            .pongo("LINEA", linea)
            .pongo("ORDEN", j)
            .pongo("TIPO_TRANSPORTE", a->tipo_transporte)
            .pongo("TIPO_MANIF", a->tipo_manifiesto)
            .pongo("NUMERO_MANIF", a->numero_manif)
            .pongo("COD_RECINTO", a->cod_recinto)
            .pongo("ARRIBO", a->arribo)
            .pongo("NUMERO_CONOC", a->numero_conoc)
            .pongo("NUMERO_LINEA", a->numero_linea)
            .pongo("COD_DEPO", a->cod_depo)
            .pongo("ANO_MOV", a->ano_mov)
            .pongo("NRO_STOCK", a->nro_stock)
            .pongo("CANT_BULTOS", a->cant_bultos)
            .pongo("BRUTO", a->bruto)
            .pongo("TIPO_REG", a->tipo_reg)
            .pongo("TIPO", a->tipo)
            .pongo("ESTADO", a->estado);
        setStatement(cons, fila.insert());
        fila.asigno(cons);
        cons.ExecSQL();
        a->contenedores.inserto(cod, linea, j, links);
    }
}

void ds_asociaciones::eliminar(int cod, int linea, TKorQuery &cons)
{
    setStatement(cons, {"delete from ds000006 where Id=:id", " and linea=:linea"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.ExecSQL();
    setStatement(cons, {"Delete from ds000004 where id=:id", " and linea=:linea"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.ExecSQL();
}

void ds_asociaciones::lista_de_contenedores(QStringList &l) const
{
    l.clear();
    for (int i = 0; i < Count(); ++i) {
        const ds_contenedores_asoc &links = getitem(i)->contenedores;
        for (int k = 0; k < links.Count(); ++k) {
            const QString &numero = links.getitem(k)->numero;
            if (!l.contains(numero, Qt::CaseInsensitive))
                l.append(numero);
        }
    }
}

} // namespace norva::model
