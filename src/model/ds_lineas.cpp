#include "ds_lineas.h"

#include "ds_sql.h"

#include <common/db/db_error.h>

namespace norva::model {

using common::DbError;
using common::TKorQuery;
using detail::ejecuto;
using detail::sentencia;

void ds_linea::SetTipoReg(const QString &Tipo)
{
    TipoReg = Tipo;
    for (int i = 0; i < asociaciones.Count(); ++i)
        asociaciones.getitem(i)->SetTipoReg(Tipo);
}

bool ds_linea::todosLosContenedoresDeBaja() const
{
    bool hayLinks = false;
    bool hayBaja = false;
    for (int i = 0; i < asociaciones.Count(); ++i) {
        const ds_contenedores_asoc &links = asociaciones.getitem(i)->contenedores;
        for (int k = 0; k < links.Count(); ++k) {
            hayLinks = true;
            if (links.getitem(k)->tipo_reg == QLatin1String("B"))
                hayBaja = true;
        }
    }
    return hayLinks && hayBaja;
}

ds_lineas::ds_lineas(common::DBConn &dbName)
    : Cons(dbName)
    , base_sql(dbName)
{
    if (!existe_campo_valor())
        agrego_campos_valor_moneda();
}

ds_linea *ds_lineas::Add()
{
    return append(std::make_unique<ds_linea>(base_sql));
}

bool ds_lineas::existe_campo_valor()
{
    try {
        sentencia(Cons, {"select valor from ds000002", "where id=0"});
        Cons.Open();
        Cons.Close();
        return true;
    } catch (const DbError &) {
        Cons.Close();
        return false;
    }
}

void ds_lineas::agrego_campos_valor_moneda()
{
    // Either column may already be there, or the table not yet made.
    try {
        sentencia(Cons, {});
        Cons.SQL << QStringLiteral("alter table ds000002 add valor ") + Cons.DoubleDef();
        Cons.ExecSQL();
    } catch (const DbError &) {
    }
    try {
        ejecuto(Cons, {"alter table ds000002 add moneda integer"});
    } catch (const DbError &) {
    }
}

void ds_lineas::Cargo(int Cod, TKorQuery &cons)
{
    Clear();
    sentencia(cons, {"Select * from ds000002", "where id=:id", "order by nrolin"});
    cons.ParamByName(QStringLiteral("id"), Cod);
    cons.Open();
    while (!cons.Eof()) {
        ds_linea *l = Add();
        l->PuerEmb = cons.FieldByName(QStringLiteral("PuerEmb")).AsString();
        l->PuerDestino = cons.FieldByName(QStringLiteral("PuerDes")).AsString();
        l->Marcas = cons.FieldByName(QStringLiteral("marcas")).AsString();
        l->Descripcion = cons.FieldByName(QStringLiteral("Descripcion")).AsString();
        l->TpoBul = cons.FieldByName(QStringLiteral("TpoBul")).AsString();
        l->CntBul = cons.FieldByName(QStringLiteral("CntBul")).AsFloat();
        l->PesBru = cons.FieldByName(QStringLiteral("PesBru")).AsFloat();
        l->DTDCons = cons.FieldByName(QStringLiteral("DTDCons")).AsInteger();
        l->NDCons = cons.FieldByName(QStringLiteral("NdCons")).AsString();
        l->NbCons = cons.FieldByName(QStringLiteral("NbCons")).AsString();
        l->TipoReg = cons.FieldByName(QStringLiteral("tiporeg")).AsString();
        l->estado = cons.FieldByName(QStringLiteral("estado")).AsInteger();
        l->ncm = cons.FieldByName(QStringLiteral("YMDDPARARA")).AsString();
        l->valor = cons.FieldByName(QStringLiteral("valor")).AsFloat();
        l->moneda = cons.FieldByName(QStringLiteral("moneda")).AsInteger();
        l->PaisDestino = cons.FieldByName(QStringLiteral("paisdestino")).AsInteger();
        l->PuerDescarga = cons.FieldByName(QStringLiteral("puertodescarga")).AsString();
        cons.Next();
    }
    cons.Close();
    TKorQuery links(base_sql);
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->asociaciones.cargo(Cod, i, cons, links);
}

void ds_lineas::Salvo(int Cod, TKorQuery &cons)
{
    sentencia(cons, {"Delete from ds000002", " where id=:id"});
    cons.ParamByName(QStringLiteral("id"), Cod);
    cons.ExecSQL();
    // Every association and link row of the DS goes before the lines write
    // theirs, so no row of a removed line or association position stays.
    sentencia(cons, {"delete from ds000004 where id=:id"});
    cons.ParamByName(QStringLiteral("id"), Cod);
    cons.ExecSQL();
    sentencia(cons, {"delete from ds000006 where Id=:id"});
    cons.ParamByName(QStringLiteral("id"), Cod);
    cons.ExecSQL();

    TKorQuery update(base_sql);
    for (int i = 0; i < Count(); ++i) {
        const ds_linea *l = GetItem(i);
        sentencia(cons, {"Insert into ds000002 (id,nrolin) values (:id,:nrolin)"});
        cons.ParamByName(QStringLiteral("id"), Cod);
        cons.ParamByName(QStringLiteral("nrolin"), i);
        cons.ExecSQL();

        sentencia(update, {"update ds000002 set", "PuerEmb=:PuerEmb,", "PuerDes=:PuerDes,", "MARCAS=:MARCAS,",
                           "Descripcion=:Descripcion,", "TpoBul=:TpoBul,", "CntBul=:CntBul,", "PesBru=:PesBru,",
                           "DTDCons=:DTDCons,", "NdCons=:NdCons,", "NbCons=:NbCons,", "tiporeg=:tiporeg,",
                           "ESTADO=:ESTADO,", "YMDDPARARA=:YMDDPARARA,", "valor=:valor,", "paisdestino=:paisdestino,",
                           "puertodescarga=:puertodescarga,", "moneda=:moneda", "where id=:id", "and nrolin=:nrolin"});
        update.ParamByName(QStringLiteral("PuerEmb"), l->PuerEmb);
        update.ParamByName(QStringLiteral("PuerDes"), l->PuerDestino);
        update.ParamByName(QStringLiteral("MARCAS"), l->Marcas);
        update.ParamByName(QStringLiteral("Descripcion"), l->Descripcion);
        update.ParamByName(QStringLiteral("TpoBul"), l->TpoBul);
        update.ParamByName(QStringLiteral("CntBul"), l->CntBul);
        update.ParamByName(QStringLiteral("PesBru"), l->PesBru);
        update.ParamByName(QStringLiteral("DTDCons"), l->DTDCons);
        update.ParamByName(QStringLiteral("NdCons"), l->NDCons);
        update.ParamByName(QStringLiteral("NbCons"), l->NbCons);
        update.ParamByName(QStringLiteral("tiporeg"), l->TipoReg);
        update.ParamByName(QStringLiteral("ESTADO"), l->estado);
        update.ParamByName(QStringLiteral("YMDDPARARA"), l->ncm);
        update.ParamByName(QStringLiteral("valor"), l->valor);
        update.ParamByName(QStringLiteral("paisdestino"), l->PaisDestino);
        update.ParamByName(QStringLiteral("puertodescarga"), l->PuerDescarga);
        update.ParamByName(QStringLiteral("moneda"), l->moneda);
        update.ParamByName(QStringLiteral("id"), Cod);
        update.ParamByName(QStringLiteral("nrolin"), i);
        update.ExecSQL();
    }

    TKorQuery asociaciones(base_sql);
    TKorQuery links(base_sql);
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->asociaciones.inserto(Cod, i, asociaciones, links);
}

void ds_lineas::Eliminar(int Cod, TKorQuery &cons)
{
    // Every row under the DS id, not only those of the positions in memory.
    sentencia(cons, {"delete from ds000006 where Id=:id"});
    cons.ParamByName(QStringLiteral("id"), Cod);
    cons.ExecSQL();
    sentencia(cons, {"Delete from ds000004 where id=:id"});
    cons.ParamByName(QStringLiteral("id"), Cod);
    cons.ExecSQL();
    sentencia(cons, {"Delete from ds000002", " where id=:id"});
    cons.ParamByName(QStringLiteral("id"), Cod);
    cons.ExecSQL();
}

void ds_lineas::Crear_Tablas()
{
    const QString dbl = Cons.DoubleDef();
    sentencia(Cons, {"create table ds000002 (", "id integer,", "NroLin integer,", "PuerEmb VARCHAR(6),",
                     "PuerDes VARCHAR(6),", "MARCAS VARCHAR(60),", "Descripcion VARCHAR(85),", "TpoBul VARCHAR(3),"});
    Cons.SQL << QStringLiteral("CntBul ") + dbl + QLatin1Char(',') << QStringLiteral("PesBru ") + dbl + QLatin1Char(',')
             << QStringLiteral("DTDCons integer,") << QStringLiteral("NdCons VARCHAR(12),")
             << QStringLiteral("NbCons VARCHAR(60),") << QStringLiteral("tiporeg VARCHAR(1),")
             << QStringLiteral("ESTADO INTEGER)");
    Cons.ExecSQL();

    sentencia(Cons, {" CREATE TABLE ds000004 (ID INTEGER, LINEA INTEGER, ORDEN INTEGER,",
                     " TIPO_TRANSPORTE INTEGER, TIPO_MANIF INTEGER, NUMERO_MANIF VARCHAR(8), ",
                     " COD_RECINTO VARCHAR(4), ARRIBO VARCHAR(8), NUMERO_CONOC VARCHAR(25), NUMERO_LINEA INTEGER,"});
    Cons.SQL << QStringLiteral(" COD_DEPO VARCHAR(4), ANO_MOV INTEGER, NRO_STOCK ") + dbl + QStringLiteral(", CANT_BULTOS ")
                    + dbl + QStringLiteral(", BRUTO ") + dbl + QStringLiteral(", ")
             << QStringLiteral(" TIPO_REG VARCHAR(1), TIPO INTEGER, ESTADO INTEGER)");
    Cons.ExecSQL();

    sentencia(Cons, {" CREATE TABLE ds000006 (ID INTEGER, LINEA INTEGER, ",
                     " LINEA_ASOC INTEGER, ORDEN INTEGER, LINEA_CONTENEDOR INTEGER, "});
    Cons.SQL << QStringLiteral(" CANT_BULTOS ") + dbl + QStringLiteral(", PESO_BRUTO ") + dbl
                    + QStringLiteral(" , TIPO_REG VARCHAR(1), ESTADO INTEGER)");
    Cons.ExecSQL();

    // The table just made lacks valor and moneda, which the constructor adds
    // to older databases; no probe, so that this can run inside a transaction.
    sentencia(Cons, {});
    Cons.SQL << QStringLiteral("alter table ds000002 add valor ") + dbl;
    Cons.ExecSQL();
    ejecuto(Cons, {"alter table ds000002 add moneda integer"});
}

void ds_lineas::contenedor_a_todas(const QString &numero)
{
    for (int i = 0; i < Count(); ++i) {
        ds_asociaciones &asociaciones = GetItem(i)->asociaciones;
        for (int j = 0; j < asociaciones.Count(); ++j) {
            ds_asociacion *a = asociaciones.getitem(j);
            if (a->get_contenedor(numero))
                continue;
            ds_contenedor_asoc *c = a->contenedores.add();
            c->numero = numero;
            c->tipo_reg = QStringLiteral("A");
        }
    }
}

void ds_lineas::marcoTodasSinTipoReg(int id)
{
    sentencia(Cons, {"update ds000002"});
    Cons.SQL << QStringLiteral("set tiporeg =") + Cons.StrQuoted(QString()) << QStringLiteral("where id =:id");
    Cons.ParamByName(QStringLiteral("id"), id);
    Cons.ExecSQL();
}

} // namespace norva::model
