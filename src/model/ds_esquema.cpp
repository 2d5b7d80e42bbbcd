// The DS schema: its creation, the upgrade ladder and the repairs of older
// databases, all run by the DS header.

#include "ds_cabezal.h"
#include "ds_esquema.h"
#include "ds_sql.h"
#include "tablas.h"

#include "catalogs/ds_tipos_operacion.h"

#include <common/clock.h>
#include <common/db/db_error.h>
#include <common/db/transaction.h>

namespace norva::model {

using common::DbError;
using common::TKorQuery;
using detail::execStatement;
using namespace tablas;

namespace {

bool existeColumna(TKorQuery &q, const Tabla &t, const char *nombre)
{
    return tablas::existe(q, t, columna(t, QString::fromLatin1(nombre)));
}

bool existeTabla(TKorQuery &q, const Tabla &t)
{
    return detail::tableExists(q.database(), QLatin1String(t.nombre));
}

// The indexes that the repair brings and the catalog lacks, table by table.
void creoIndices(TKorQuery &q, Reparacion r)
{
    for (const Tabla *t : tablasDs) {
        for (const Indice &i : t->indices) {
            if (i.reparacion == r && !tieneIndice(q, *t, i.nombre))
                ddl(q, *t, creoIndice(*t, i));
        }
    }
}

// The modification types of a numbered DS: "M" and "E", both of operation "R".
void agregoFilasDs000013(TKorQuery &q, bool soloFaltantes)
{
    for (const auto &[codigo, nombre] : {std::pair{"M", "MODIFICACION DE MANIFIESTO DE SALIDA"},
                                         std::pair{"E", "BAJA DE CONTENEDORES DE LA MS"}}) {
        // The unique index refuses a code already there; a table without it must not get the row twice.
        if (soloFaltantes) {
            detail::openStatement(q, {"select codigo from ds000013 where codigo=:codigo"}, {{"codigo", codigo}});
            const bool esta = !q.Eof();
            q.Close();
            if (esta)
                continue;
        }
        Fila fila(ds000013);
        fila.pongo("codigo", QString::fromLatin1(codigo))
            .pongo("nombre", QString::fromLatin1(nombre))
            .pongo("tipo", QStringLiteral("R"));
        detail::setStatement(q, fila.insert());
        fila.asigno(q);
        q.ExecSQL();
    }
}

// The repairs of an older database, each run when its probe finds the thing missing.

void agrego_precintoA(TKorQuery &q)
{
    agregoColumnas(q, ds000007, Reparacion::PrecintoA);
    execStatement(q, {QStringLiteral("update ds000007 set precintoA=precinto"), QStringLiteral("where 1=1")});
}

void agrego_empresa_destinataria(TKorQuery &q)
{
    agregoColumnas(q, ds000001, Reparacion::EmpresaDestinataria, true);
    // With the column came the empty-container transfer, inserted by the
    // catalog with every column of ds000003 and only once. A table older than
    // its column asocia gets the row from the catalog itself, later in the
    // same start, after the catalog has added the column.
    if (existeTabla(q, ds000003) && existeColumna(q, ds000003, "asocia"))
        ds_tipos_operacion::agrego_traslado_vacios(q);
}

void creoTablaFaltante(TKorQuery &q, const Tabla &t)
{
    if (!existeTabla(q, t))
        ddl(q, t, creoTabla(t, q));
}

void agrego_contenedor_asoc(TKorQuery &q)
{
    agregoColumnas(q, ds000006, Reparacion::ContenedorAsoc);
    creoIndices(q, Reparacion::ContenedorAsoc);
    // Links kept by the container's position get its number; one transaction,
    // so that a failure leaves no half of them rewritten.
    TKorQuery Cons1(q.database());
    common::JoinableTransaction tx(q.database());
    detail::openStatement(q, {QStringLiteral("select id, orden,numero from ds000005")});
    for (; !q.Eof(); q.Next()) {
        execStatement(Cons1,
                      {QStringLiteral("update ds000006 set"), QStringLiteral("contenedor=:numero"),
                       QStringLiteral("where id=:id"), QStringLiteral("and linea_contenedor=:orden")},
                      {{QStringLiteral("numero"), cortado(ds000006, "contenedor", q.FieldByName("numero").AsString())},
                       {QStringLiteral("id"), q.FieldByName(QStringLiteral("id")).AsInteger()},
                       {QStringLiteral("orden"), q.FieldByName(QStringLiteral("orden")).AsInteger()}});
    }
    q.Close();
    tx.commit();
}

// The unique index of ds000001 serves as the mark that the indexes exist.
bool existen_indices(TKorQuery &q)
{
    return tieneIndice(q, ds000001, ds000001.indices.front().nombre);
}

void agrego_fechaingresado(TKorQuery &q)
{
    agregoColumnas(q, ds000001, Reparacion::FechaIngresado);
    ddl(q, ds000001,
        QStringLiteral("update ds000001 set fechaingresado=numerado where numerado>") + q.StrQuoted(QStringLiteral("2")));
    ddl(q, ds000001,
        QStringLiteral("update ds000001 set fechaingresado=")
            + q.StrQuoted(common::now().date().toString(QStringLiteral("yyyyMMdd")))
            + QStringLiteral(" where numerado is null"));
}

void agrego_tipos_modificacion(TKorQuery &q)
{
    agregoColumnas(q, ds000001, Reparacion::TiposModificacion);
    creoTablaFaltante(q, ds000013);
    if (!existeTabla(q, ds000013))
        return;
    for (const Indice &i : ds000013.indices) {
        if (!tieneIndice(q, ds000013, i.nombre))
            ddl(q, ds000013, creoIndice(ds000013, i));
    }
    agregoFilasDs000013(q, true);
}

void agrego_paisdestino(TKorQuery &q)
{
    agregoColumnas(q, ds000002, Reparacion::PaisDestino);
}

} // namespace

namespace esquema {

EsquemaMasNuevo::EsquemaMasNuevo(int paso)
    : std::runtime_error(QStringLiteral("La base de datos DS esta en el paso de esquema %1 y este programa conoce "
                                        "hasta el paso %2: la escribio una version mas nueva del programa. "
                                        "No se usa, para no perder sus datos; abrala con esa version.")
                             .arg(paso)
                             .arg(pasoMaximo)
                             .toStdString())
    , m_paso(paso)
{}

bool creado(common::DBConn &db)
{
    return detail::tableExists(db, QLatin1String(configds.nombre));
}

} // namespace esquema

void ds_cabezal::actualizo_esquema()
{
    // Without the schema there is nothing to upgrade or repair: the start-up
    // creates it whole once the catalogs that own part of it exist.
    if (!tablas_creadas())
        return;

    TKorQuery &q = Cons;
    if (!existeColumna(q, ds000007, "precintoA"))
        agrego_precintoA(q);
    if (!existeColumna(q, ds000001, "empresa_destinataria"))
        agrego_empresa_destinataria(q);
    creoTablaFaltante(q, ds000010);
    creoTablaFaltante(q, ds000011);
    if (!existeColumna(q, ds000006, "contenedor"))
        agrego_contenedor_asoc(q);
    if (!existen_indices(q))
        creoIndices(q, Reparacion::Indices);
    if (!existeColumna(q, ds000001, "fechaingresado"))
        agrego_fechaingresado(q);
    if (!existeColumna(q, ds000001, "idtransaccion"))
        agrego_tipos_modificacion(q);
    if (!existeColumna(q, ds000002, "paisdestino"))
        agrego_paisdestino(q);
    if (!existeColumna(q, ds000001, "viaTransporte"))
        agregoColumnas(q, ds000001, Reparacion::ViaTransporte);
    creoIndices(q, Reparacion::Vinculos);
    creoIndices(q, Reparacion::IndicesIdDs);
    // Once more: the rows of ds000013 that a start left out.
    agrego_tipos_modificacion(q);
}

bool ds_cabezal::tablas_creadas()
{
    int paso = 0;
    // Inside a transaction (a first start makes the schema in one) the catalog
    // is asked first: a failing select would abort it. Outside one the select
    // itself answers.
    if (m_db.inTransaction() && !esquema::creado(m_db))
        return false;
    try {
        detail::openStatement(Cons, {QStringLiteral("select * from configds")});
    } catch (const DbError &e) {
        // No configuration table: no schema yet. Any other failure is the caller's.
        Cons.Close();
        if (!e.isMissingObject())
            throw;
        return false;
    }
    paso = Cons.Eof() ? 0 : Cons.FieldByName(QStringLiteral("ult_act")).AsInteger();
    Cons.Close();

    // A newer program's database is never written to: its saves would drop
    // the columns this program does not know.
    if (paso > pasoMaximo)
        throw esquema::EsquemaMasNuevo(paso);
    // Step 5 has no step after it, and step 7 is the last.
    if (paso < 0 || paso == pasoCompleto || paso >= pasoMaximo)
        return true;
    // Each step adds the tables and columns that came with it, where missing.
    for (const Tabla *t : tablasDs) {
        if (t->paso == paso && paso > 0) {
            creoTablaFaltante(Cons, *t);
            continue;
        }
        if (!existeTabla(Cons, *t))
            continue;
        for (const Columna &c : t->columnas) {
            if (c.paso == paso && paso > 0 && !tablas::existe(Cons, *t, c))
                ddl(Cons, *t, agregoColumna(*t, c, Cons));
        }
    }
    execStatement(Cons, {QStringLiteral("update configds set ult_act=:paso"), QStringLiteral("where 1=1")},
                  {{QStringLiteral("paso"), paso + 1}});
    return true;
}

void ds_cabezal::Crear_Tablas(const std::function<void()> &tiposOperacion,
                              const std::function<void()> &tablasDelPrograma)
{
    execStatement(Cons, {creoTabla(configds, Cons)});
    Fila fila(configds);
    fila.pongo("ult_act", 1)
        .pongo("ruc", QString(""))
        .pongo("nombre", QString(""))
        .pongo("nro_envio", 1)
        .pongo("nro_mensaje", 1)
        .pongo("cap_trans", QString(""))
        .pongo("cap_consig", QString(""));
    detail::setStatement(Cons, fila.insert());
    fila.asigno(Cons);
    Cons.ExecSQL();
    execStatement(Cons, {creoTabla(ds000001, Cons)});
    if (tiposOperacion)
        tiposOperacion();
    lineas.Crear_Tablas();
    contenedores.Crear_Tablas();
    if (origen == QLatin1String("NORVA") && tablasDelPrograma)
        tablasDelPrograma();
    completo_esquema_nuevo();
}

void ds_cabezal::completo_esquema_nuevo()
{
    // The tables that older databases get from the ladder and the repairs, the
    // indexes and the seed rows, so that a new database is complete after its
    // first start. Nothing here may fail: the caller may hold a transaction.
    TKorQuery &q = Cons;
    for (const Tabla *t : {&ds000010, &ds000011, &ds000013})
        tablas::creo(q, *t);
    agregoFilasDs000013(q, false);
    // The tables made above without their indexes; ds000003 is the operation-types
    // catalog's, and a caller that made no catalog has none.
    for (const Tabla *t : tablasDs) {
        if (t->reparacion != Reparacion::Ninguna || !existeTabla(q, *t))
            continue;
        for (const Indice &i : t->indices) {
            if (i.enEsquemaNuevo)
                execStatement(q, {creoIndice(*t, i)});
        }
    }
    ds_tipos_operacion::agrego_traslado_vacios(q);
    execStatement(q, {QStringLiteral("update configds set ult_act=:paso"), QStringLiteral("where 1=1")},
                  {{QStringLiteral("paso"), pasoCompleto}});
}

void ds_cabezal::cambio_tipo_de_dato(const QString &campo, const QString &tabla)
{
    // campo and tabla are identifiers from the program's own constants.
    const QString alter = QStringLiteral("alter table ") + tabla;
    const QString update = QStringLiteral("update ") + tabla;
    const QString copia = campo + QLatin1Char('1');
    const QString dbl = QStringLiteral(" double precision");
    const QString todas = QStringLiteral("where 1=1");
    execStatement(Cons, {alter, QStringLiteral("add ") + copia + dbl});
    execStatement(Cons, {update, QStringLiteral("set ") + copia + QLatin1Char('=') + campo, todas});
    execStatement(Cons, {alter, QStringLiteral("drop ") + campo});
    execStatement(Cons, {alter, QStringLiteral("add ") + campo + dbl});
    execStatement(Cons, {update, QStringLiteral("set ") + campo + QLatin1Char('=') + copia, todas});
    execStatement(Cons, {alter, QStringLiteral("drop ") + copia});
}

} // namespace norva::model
