/*
 * Holds the goods lines of a DS in memory and moves them to and from the database together with
 * their associations and container links. A line's position in the list is its key: Salvo deletes
 * what is stored and writes each line and its associations under that position, and Cargo reads
 * the lines in the same order and hands the associations back by it. Cargo, Salvo and Eliminar
 * work on the query the caller passes and open no transaction, so a caller that needs all or
 * nothing must hold one.
 */
#include "ds_lineas.h"

#include "ds_carga.h"
#include "ds_sql.h"
#include "tablas.h"

namespace norva::model {

using common::TKorQuery;
using detail::execStatement;
using detail::setStatement;

// Passes the type down to each association, so that a line and what hangs from it carry the same
// one. Assigning TipoReg directly, as Cargo does, changes the line alone.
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

namespace {

// The sum of one value over the associations in state 0.
double sumaEnEstadoCero(const ds_asociaciones &asociaciones, double ds_asociacion_datos::*valor)
{
    // The member pointer picks the field, so both totals share one rule on what counts. With
    // packages 10 and 2.5 in state 0 and 5 in state 1, the sum is 12.5; with no association in
    // state 0 it is 0.
    double total = 0;
    for (int i = 0; i < asociaciones.Count(); ++i) {
        if (asociaciones.getitem(i)->estado == 0)
            total += asociaciones.getitem(i)->*valor;
    }
    return total;
}

} // namespace

// Adds up the associations at each call; the line's own CntBul is neither read nor changed.
double ds_linea::doy_total_bultos() const
{
    return sumaEnEstadoCero(asociaciones, &ds_asociacion_datos::cant_bultos);
}

// The same sum for the gross weight, apart from the line's own PesBru.
double ds_linea::doy_total_bruto() const
{
    return sumaEnEstadoCero(asociaciones, &ds_asociacion_datos::bruto);
}

// Cons runs the collection's own statements, while base_sql is the connection given to each new
// line and to the extra queries of Salvo.
ds_lineas::ds_lineas(common::DBConn &dbName)
    : Cons(dbName)
    , base_sql(dbName)
{
    // Older tables lack valor and moneda; a database without the table gets
    // it whole when the schema is made.
    tablas::agregoColumnas(Cons, tablas::ds000002, tablas::Reparacion::ValorMoneda);
}

// The collection owns the new line; the returned pointer is only for use while the line stays in
// it.
ds_linea *ds_lineas::Add()
{
    return append(std::make_unique<ds_linea>(base_sql));
}

// Replaces whatever the list held with the stored lines of DS Cod; an id with no rows leaves it
// empty. The caller's query is used first for the lines and then for the associations.
void ds_lineas::Cargo(int Cod, TKorQuery &cons)
{
    using tablas::col;
    constexpr const tablas::Tabla &t = tablas::ds000002;
    Clear();
    setStatement(cons, {detail::selectDe(t, {col(t, "PuerEmb"), col(t, "PuerDes"), col(t, "MARCAS"),
                                             col(t, "Descripcion"), col(t, "TpoBul"), col(t, "CntBul"),
                                             col(t, "PesBru"), col(t, "DTDCons"), col(t, "NdCons"), col(t, "NbCons"),
                                             col(t, "tiporeg"), col(t, "ESTADO"), col(t, "YMDDPARARA"),
                                             col(t, "valor"), col(t, "moneda"), col(t, "paisdestino"),
                                             col(t, "puertodescarga")}),
                        "where id=:id", "order by nrolin"});
    cons.ParamByName(QStringLiteral("id"), Cod);
    cons.Open();
    detail::Lector f(cons);
    while (!cons.Eof()) {
        ds_linea *l = Add();
        l->PuerEmb = f.texto(col(t, "PuerEmb"));
        l->PuerDestino = f.texto(col(t, "PuerDes"));
        l->Marcas = f.texto(col(t, "marcas"));
        l->Descripcion = f.texto(col(t, "Descripcion"));
        l->TpoBul = f.texto(col(t, "TpoBul"));
        l->CntBul = f.real(col(t, "CntBul"));
        l->PesBru = f.real(col(t, "PesBru"));
        l->DTDCons = f.entero(col(t, "DTDCons"));
        l->NDCons = f.texto(col(t, "NdCons"));
        l->NbCons = f.texto(col(t, "NbCons"));
        l->TipoReg = f.texto(col(t, "tiporeg"));
        l->estado = f.entero(col(t, "estado"));
        l->ncm = f.texto(col(t, "YMDDPARARA"));
        l->valor = f.real(col(t, "valor"));
        l->moneda = f.entero(col(t, "moneda"));
        l->PaisDestino = f.entero(col(t, "paisdestino"));
        l->PuerDescarga = f.texto(col(t, "puertodescarga"));
        cons.Next();
    }
    // The result must be closed here because the same query goes on to read the associations.
    cons.Close();
    // A line's associations are those stored under its position.
    std::vector<ds_asociaciones *> porLinea;
    // Entry i points to the associations of the line at position i, which matches the stored
    // nrolin because Salvo numbers from 0 without gaps. The pointers are taken only after the last
    // Add, when the list no longer grows.
    porLinea.reserve(size_t(Count()));
    for (int i = 0; i < Count(); ++i)
        porLinea.push_back(&GetItem(i)->asociaciones);
    ds_asociaciones::cargo(Cod, cons, porLinea);
}

// Rewrites the DS from memory: all its line, association and link rows are deleted, then written
// anew. Lines must therefore be loaded before a save, since saving an empty list leaves the DS
// with none.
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
        // The row is created with its key alone and filled by the update below. The key is the
        // position, so three lines are stored as 0, 1 and 2, and removing the first renumbers the
        // others at the next save.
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
        // id and NroLin pick the row just inserted, which is why they are put in fila too. The
        // values are assigned after the statement is set, as they go to its parameters.
        setStatement(update, fila.update({"id", "NroLin"}));
        fila.asigno(update);
        update.ExecSQL();
    }

    TKorQuery asociaciones(base_sql);
    TKorQuery links(base_sql);
    // Uses the same i as the line rows above; another numbering would give the associations to the
    // wrong line at the next Cargo.
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->asociaciones.inserto(Cod, i, asociaciones, links);
}

// Deletes from the links up to the lines, so no link or association outlives its line if a later
// step is not reached. The list in memory is not touched.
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

// Creates the tables without asking whether they exist, so it is meant for a new schema.
// ds_cabezal::Crear_Tablas calls it and adds the indexes afterwards.
void ds_lineas::Crear_Tablas()
{
    for (const tablas::Tabla *t : {&tablas::ds000002, &tablas::ds000004, &tablas::ds000006}) {
        detail::execStatement(Cons, {tablas::creoTabla(*t, Cons)});
    }
}

// Links the container to each association that lacks it, in memory only; Salvo stores the links.
// With three associations of which one has the number, two links are added, and a second call adds
// none.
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

// Changes the stored rows only. Lines already loaded keep their TipoReg, and a later Salvo would
// write it back.
void ds_lineas::marcoTodasSinTipoReg(int id)
{
    setStatement(Cons, {"update ds000002"});
    Cons.SQL << QStringLiteral("set tiporeg =") + Cons.StrQuoted(QString()) << QStringLiteral("where id =:id");
    // The id is bound once the text is complete, because its parameter stands in the last piece
    // added.
    Cons.ParamByName(QStringLiteral("id"), id);
    Cons.ExecSQL();
}

} // namespace norva::model
