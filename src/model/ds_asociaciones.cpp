#include "ds_asociaciones.h"

#include "ds_sql.h"

namespace norva::model {

using common::TKorQuery;
using detail::sentencia;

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
    sentencia(cons, {"select * from ds000004 where id=:id", " and linea=:linea", " order by orden"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.Open();
    while (!cons.Eof()) {
        ds_asociacion *a = add();
        a->tipo_transporte = cons.FieldByName(QStringLiteral("tipo_transporte")).AsInteger();
        a->tipo_manifiesto = cons.FieldByName(QStringLiteral("tipo_manif")).AsInteger();
        a->numero_manif = cons.FieldByName(QStringLiteral("numero_manif")).AsString();
        a->cod_recinto = cons.FieldByName(QStringLiteral("cod_Recinto")).AsString();
        a->arribo = cons.FieldByName(QStringLiteral("arribo")).AsString();
        a->numero_conoc = cons.FieldByName(QStringLiteral("numero_conoc")).AsString();
        a->numero_linea = cons.FieldByName(QStringLiteral("numero_linea")).AsInteger();
        a->cod_depo = cons.FieldByName(QStringLiteral("cod_depo")).AsString();
        a->ano_mov = cons.FieldByName(QStringLiteral("ano_mov")).AsInteger();
        a->nro_stock = cons.FieldByName(QStringLiteral("nro_stock")).AsFloat();
        a->cant_bultos = cons.FieldByName(QStringLiteral("cant_bultos")).AsFloat();
        a->bruto = cons.FieldByName(QStringLiteral("bruto")).AsFloat();
        a->tipo_reg = cons.FieldByName(QStringLiteral("tipo_reg")).AsString();
        a->tipo = cons.FieldByName(QStringLiteral("tipo")).AsInteger();
        a->estado = cons.FieldByName(QStringLiteral("estado")).AsInteger();
        a->contenedores.cargo(cod, linea, Count() - 1, links);
        cons.Next();
    }
    cons.Close();
}

void ds_asociaciones::salvo(int cod, int linea, TKorQuery &cons)
{
    sentencia(cons, {"delete from ds000004 where id=:id", " and linea=:linea"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.ExecSQL();
    // Links of association positions that no longer exist go as well.
    sentencia(cons, {"delete from ds000006 where Id=:id", " and linea=:linea"});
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
        sentencia(cons, {"insert into ds000004",
                         " (ID,LINEA,ORDEN,TIPO_TRANSPORTE,TIPO_MANIF,NUMERO_MANIF,COD_RECINTO,ARRIBO,NUMERO_CONOC,"
                         "NUMERO_LINEA,COD_DEPO,ANO_MOV,NRO_STOCK,CANT_BULTOS,BRUTO,TIPO_REG,TIPO,ESTADO)",
                         " values(:id", ",:linea", ",:orden", ",:tipo_transporte", ",:tipo_manifiesto", ",:numero_manif",
                         ",:cod_recinto", ",:arribo", ",:numero_conoc", ",:numero_linea", ",:cod_depo", ",:ano_mov",
                         ",:nro_stock", ",:cant_bultos", ",:bruto", ",:tipo_reg", ",:tipo", ",:estado)"});
        cons.ParamByName(QStringLiteral("id"), cod);
        cons.ParamByName(QStringLiteral("linea"), linea);
        cons.ParamByName(QStringLiteral("orden"), j);
        cons.ParamByName(QStringLiteral("tipo_transporte"), a->tipo_transporte);
        cons.ParamByName(QStringLiteral("tipo_manifiesto"), a->tipo_manifiesto);
        cons.ParamByName(QStringLiteral("numero_manif"), a->numero_manif);
        cons.ParamByName(QStringLiteral("cod_recinto"), a->cod_recinto);
        cons.ParamByName(QStringLiteral("arribo"), a->arribo);
        cons.ParamByName(QStringLiteral("numero_conoc"), a->numero_conoc);
        cons.ParamByName(QStringLiteral("numero_linea"), a->numero_linea);
        cons.ParamByName(QStringLiteral("cod_depo"), a->cod_depo);
        cons.ParamByName(QStringLiteral("ano_mov"), a->ano_mov);
        cons.ParamByName(QStringLiteral("nro_stock"), a->nro_stock);
        cons.ParamByName(QStringLiteral("cant_bultos"), a->cant_bultos);
        cons.ParamByName(QStringLiteral("bruto"), a->bruto);
        cons.ParamByName(QStringLiteral("tipo_reg"), a->tipo_reg);
        cons.ParamByName(QStringLiteral("tipo"), a->tipo);
        cons.ParamByName(QStringLiteral("estado"), a->estado);
        cons.ExecSQL();
        a->contenedores.inserto(cod, linea, j, links);
    }
}

void ds_asociaciones::eliminar(int cod, int linea, TKorQuery &cons)
{
    sentencia(cons, {"delete from ds000006 where Id=:id", " and linea=:linea"});
    cons.ParamByName(QStringLiteral("id"), cod);
    cons.ParamByName(QStringLiteral("linea"), linea);
    cons.ExecSQL();
    sentencia(cons, {"Delete from ds000004 where id=:id", " and linea=:linea"});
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
