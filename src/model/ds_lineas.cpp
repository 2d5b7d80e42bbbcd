#include "ds_lineas.h"

#include "ds_sql.h"
#include "tablas.h"

namespace norva::model {

using common::TKorQuery;
using detail::execStatement;
using detail::setStatement;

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
    // Older tables lack valor and moneda; a database without the table gets
    // it whole when the schema is made.
    tablas::agregoColumnas(Cons, tablas::ds000002, tablas::Reparacion::ValorMoneda);
}

ds_linea *ds_lineas::Add()
{
    return append(std::make_unique<ds_linea>(base_sql));
}

void ds_lineas::Cargo(int Cod, TKorQuery &cons)
{
    Clear();
    setStatement(cons, {"Select * from ds000002", "where id=:id", "order by nrolin"});
    cons.ParamByName(QStringLiteral("id"), Cod);
    cons.Open();
    while (!cons.Eof()) {
        ds_linea *l = Add();
        l->PuerEmb = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000002, "PuerEmb"))).AsString();
        l->PuerDestino = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000002, "PuerDes"))).AsString();
        l->Marcas = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000002, "marcas"))).AsString();
        l->Descripcion = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000002, "Descripcion"))).AsString();
        l->TpoBul = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000002, "TpoBul"))).AsString();
        l->CntBul = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000002, "CntBul"))).AsFloat();
        l->PesBru = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000002, "PesBru"))).AsFloat();
        l->DTDCons = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000002, "DTDCons"))).AsInteger();
        l->NDCons = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000002, "NdCons"))).AsString();
        l->NbCons = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000002, "NbCons"))).AsString();
        l->TipoReg = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000002, "tiporeg"))).AsString();
        l->estado = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000002, "estado"))).AsInteger();
        l->ncm = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000002, "YMDDPARARA"))).AsString();
        l->valor = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000002, "valor"))).AsFloat();
        l->moneda = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000002, "moneda"))).AsInteger();
        l->PaisDestino = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000002, "paisdestino"))).AsInteger();
        l->PuerDescarga = cons.FieldByName(QLatin1String(tablas::col(tablas::ds000002, "puertodescarga"))).AsString();
        cons.Next();
    }
    cons.Close();
    TKorQuery links(base_sql);
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->asociaciones.cargo(Cod, i, cons, links);
}

void ds_lineas::Salvo(int Cod, TKorQuery &cons)
{
    setStatement(cons, {"Delete from ds000002", " where id=:id"});
    cons.ParamByName(QStringLiteral("id"), Cod);
    cons.ExecSQL();
    // Every association and link row of the DS goes before the lines write
    // theirs, so no row of a removed line or association position stays.
    setStatement(cons, {"delete from ds000004 where id=:id"});
    cons.ParamByName(QStringLiteral("id"), Cod);
    cons.ExecSQL();
    setStatement(cons, {"delete from ds000006 where Id=:id"});
    cons.ParamByName(QStringLiteral("id"), Cod);
    cons.ExecSQL();

    TKorQuery update(base_sql);
    for (int i = 0; i < Count(); ++i) {
        const ds_linea *l = GetItem(i);
        setStatement(cons, {"Insert into ds000002 (id,nrolin) values (:id,:nrolin)"});
        cons.ParamByName(QStringLiteral("id"), Cod);
        cons.ParamByName(QStringLiteral("nrolin"), i);
        cons.ExecSQL();

        tablas::Fila fila(tablas::ds000002);
        fila.pongo("PuerEmb", l->PuerEmb)
            .pongo("PuerDes", l->PuerDestino)
            .pongo("MARCAS", l->Marcas)
            .pongo("Descripcion", l->Descripcion)
            .pongo("TpoBul", l->TpoBul)
            .pongo("CntBul", l->CntBul)
            .pongo("PesBru", l->PesBru)
            .pongo("DTDCons", l->DTDCons)
            .pongo("NdCons", l->NDCons)
            .pongo("NbCons", l->NbCons)
            .pongo("tiporeg", l->TipoReg)
            .pongo("ESTADO", l->estado)
            .pongo("YMDDPARARA", l->ncm)
            .pongo("valor", l->valor)
            .pongo("paisdestino", l->PaisDestino)
            .pongo("puertodescarga", l->PuerDescarga)
            .pongo("moneda", l->moneda)
            .pongo("id", Cod)
            .pongo("NroLin", i);
        setStatement(update, fila.update({"id", "NroLin"}));
        fila.asigno(update);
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
    setStatement(cons, {"delete from ds000006 where Id=:id"});
    cons.ParamByName(QStringLiteral("id"), Cod);
    cons.ExecSQL();
    setStatement(cons, {"Delete from ds000004 where id=:id"});
    cons.ParamByName(QStringLiteral("id"), Cod);
    cons.ExecSQL();
    setStatement(cons, {"Delete from ds000002", " where id=:id"});
    cons.ParamByName(QStringLiteral("id"), Cod);
    cons.ExecSQL();
}

void ds_lineas::Crear_Tablas()
{
    for (const tablas::Tabla *t : {&tablas::ds000002, &tablas::ds000004, &tablas::ds000006}) {
        detail::execStatement(Cons, {tablas::creoTabla(*t, Cons)});
    }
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
    setStatement(Cons, {"update ds000002"});
    Cons.SQL << QStringLiteral("set tiporeg =") + Cons.StrQuoted(QString()) << QStringLiteral("where id =:id");
    Cons.ParamByName(QStringLiteral("id"), id);
    Cons.ExecSQL();
}

} // namespace norva::model
