// The DS schema: its creation, the upgrade ladder and the repairs of older
// databases, all run by the DS header.

#include "ds_cabezal.h"
#include "ds_esquema.h"
#include "ds_sql.h"

#include "catalogs/catalog_support.h"
#include "catalogs/ds_tipos_operacion.h"

#include <common/clock.h>
#include <common/db/db_error.h>
#include <common/db/transaction.h>

namespace norva::model {

using common::DbError;
using common::TKorQuery;
using detail::execStatement;
using namespace esquema;

namespace {

// A lost connection is never taken for a missing table or a refused statement.
bool conexionPerdida(const DbError &e)
{
    return e.sqlClass() == QLatin1String("08");
}

// A statement whose failure means that its column, table or index is already
// there (or that the database does not take it): the failure is dropped.
// Never inside a transaction: a failed statement ends a PostgreSQL one.
void ignorado(TKorQuery &q, const QStringList &lineas)
{
    try {
        execStatement(q, lineas);
    } catch (const DbError &e) {
        q.Close();
        if (conexionPerdida(e))
            throw;
    }
}

// True when the select opens.
bool existe(TKorQuery &q, const QStringList &lineas)
{
    return detail::probe(q, lineas);
}

QString creoDs000010(const TKorQuery &q)
{
    return QStringLiteral("CREATE TABLE ds000010 (id_ds integer, linea_ds integer, orden integer, conoc integer, "
                          "linea integer, bultos ")
           + q.DoubleDef() + QStringLiteral(", estado integer, numerado integer, operacion varchar(1))");
}

const QString creoDs000011 = QStringLiteral("create table ds000011(id_ds integer, linea_ds integer, orden integer, "
                                            "coddocumento varchar(4), numdocumnento varchar(25), imagen integer, "
                                            "tiporeg varchar(1))");

// The unique index of ds000001 serves as the mark that the indexes exist.
const QString indiceMarca = QStringLiteral("CREATE UNIQUE INDEX ds000001PX ON ds000001 (ID)");

// The indexes of the header and the collections. The repair that adds the
// container numbers to the links runs first and takes the name DS000006PX, so
// the unique index of that name only exists on a database that had the
// numbers before it got its indexes.
const char *const indices[] = {"CREATE UNIQUE INDEX DS000001PX ON DS000001 (ID)",
                               "CREATE INDEX DS000001X01 ON DS000001 (numero)",
                               "CREATE INDEX DS000001X02 ON DS000001 (nombredcl,estado)",
                               "CREATE INDEX DS000001X03 ON DS000001 (anoenv,nroenv)",
                               "CREATE UNIQUE INDEX DS000002PX ON DS000002 (id,nrolin)",
                               "CREATE INDEX DS000003X01 ON DS000003 (codigo)",
                               "CREATE UNIQUE INDEX DS000004PX ON DS000004 (id,linea,orden)",
                               "CREATE UNIQUE INDEX DS000005PX ON DS000005 (id,orden)",
                               "CREATE UNIQUE INDEX DS000006PX ON DS000006 (id,linea,linea_asoc,orden)",
                               "CREATE UNIQUE INDEX DS000007PX ON DS000007 (id,id_contenedor,orden)"};
const QString indiceContenedorAsoc = QStringLiteral("create index ds000006PX on ds000006 (id,linea_contenedor)");
// The links are read per association; with the name above taken, no index
// would serve that read and a large DS would load in quadratic time.
const QString indiceVinculos = QStringLiteral("CREATE INDEX DS000006X01 ON DS000006 (id,linea,linea_asoc,orden)");

QStringList tiposModificacion(const TKorQuery &q)
{
    QStringList inserts;
    for (const auto &[codigo, nombre] : {std::pair{"M", "MODIFICACION DE MANIFIESTO DE SALIDA"},
                                         std::pair{"E", "BAJA DE CONTENEDORES DE LA MS"}})
        inserts << QStringLiteral("insert into ds000013 values (") + q.StrQuoted(QString::fromLatin1(codigo))
                       + QLatin1Char(',') + q.StrQuoted(QString::fromLatin1(nombre)) + QLatin1Char(',')
                       + q.StrQuoted(QStringLiteral("R")) + QLatin1Char(')');
    return inserts;
}

// The statements of the modification types, in order: the two columns of
// ds000001, the table ds000013 with its unique index, then its two rows.
QStringList sentenciasTiposModificacion(const TKorQuery &q)
{
    return QStringList{
               QStringLiteral("alter table ds000001 add idtransaccion ") + varchar(anchoIdtransaccion),
               QStringLiteral("alter table ds000001 add tipomodificacion ") + varchar(anchoTipomodificacion),
               QStringLiteral("create table ds000013 (codigo varchar(3), nombre varchar(200), tipo varchar(1))"),
               QStringLiteral("create unique index ds000013PX ON ds000013 (codigo)")}
           + tiposModificacion(q);
}

// The repairs of an older database, each run when its probe finds the thing missing.

void agrego_precintoA(TKorQuery &q)
{
    ignorado(q, {QStringLiteral("alter table ds000007 add precintoA varchar(20)")});
    execStatement(q, {QStringLiteral("update ds000007 set precintoA=precinto"), QStringLiteral("where 1=1")});
}

void agrego_empresa_destinataria(TKorQuery &q)
{
    const QString columna = QStringLiteral("empresa_destinataria ") + varchar(anchoEmpresaDestinataria);
    execStatement(q, {QStringLiteral("alter table ds000001 add ") + columna});
    // With the column came the empty-container transfer, inserted by the
    // catalog with every column of ds000003 and only once. A table older than
    // its column asocia gets the row from the catalog itself, later in the
    // same start, after the catalog has added the column.
    if (existe(q, {QStringLiteral("select asocia from ds000003"), QStringLiteral("where 1=0")}))
        ds_tipos_operacion::agrego_traslado_vacios(q);
}

void agrego_contenedor_asoc(TKorQuery &q)
{
    ignorado(q, {QStringLiteral("alter table  ds000006 add contenedor varchar(20)")});
    ignorado(q, {indiceContenedorAsoc});
    // Links kept by the container's position get its number; one transaction,
    // so that a failure leaves no half of them rewritten.
    TKorQuery Cons1(q.database());
    common::JoinableTransaction tx(q.database());
    detail::openStatement(q, {QStringLiteral("select id, orden,numero from ds000005")});
    for (; !q.Eof(); q.Next()) {
        detail::execStatement(Cons1,
                              {QStringLiteral("update ds000006 set"), QStringLiteral("contenedor=:numero"),
                               QStringLiteral("where id=:id"), QStringLiteral("and linea_contenedor=:orden")},
                              {{QStringLiteral("numero"), q.FieldByName(QStringLiteral("numero")).AsString()},
                               {QStringLiteral("id"), q.FieldByName(QStringLiteral("id")).AsInteger()},
                               {QStringLiteral("orden"), q.FieldByName(QStringLiteral("orden")).AsInteger()}});
    }
    q.Close();
    tx.commit();
}

bool existen_indices(TKorQuery &q)
{
    try {
        execStatement(q, {indiceMarca});
        return false;
    } catch (const DbError &e) {
        q.Close();
        if (conexionPerdida(e))
            throw;
        return true;
    }
}

void creo_indices(TKorQuery &q)
{
    for (const char *indice : indices)
        ignorado(q, {QString::fromLatin1(indice)});
}

void agrego_fechaingresado(TKorQuery &q)
{
    ignorado(q, {QStringLiteral("alter table ds000001 add fechaingresado ") + varchar(anchoFechaIngresado)});
    ignorado(q, {QStringLiteral("update ds000001 set fechaingresado=numerado"),
                 QStringLiteral("where numerado>") + q.StrQuoted(QStringLiteral("2"))});
    ignorado(q, {QStringLiteral("update ds000001 set fechaingresado=")
                     + q.StrQuoted(common::now().date().toString(QStringLiteral("yyyyMMdd"))),
                 QStringLiteral("where numerado is null")});
}

void agrego_tipos_modificacion(TKorQuery &q)
{
    for (const QString &sql : sentenciasTiposModificacion(q))
        ignorado(q, {sql});
}

void agrego_paisdestino(TKorQuery &q)
{
    ignorado(q, {QStringLiteral("alter table ds000002 add paisdestino integer")});
    ignorado(q, {QStringLiteral("alter table ds000002 add puertodescarga varchar(20)")});
}

} // namespace

void ds_cabezal::actualizo_esquema()
{
    // Without the schema there is nothing to upgrade or repair: the start-up
    // creates it whole once the catalogs that own part of it exist.
    if (!tablas_creadas())
        return;

    TKorQuery &q = Cons;
    if (!existe(q, {QStringLiteral("Select precintoA from ds000007"), QStringLiteral("where id=0")}))
        agrego_precintoA(q);
    if (!existe(q, {QStringLiteral("select empresa_destinataria from ds000001"), QStringLiteral("where id=0")}))
        agrego_empresa_destinataria(q);
    if (!existe(q, {QStringLiteral("select * from ds000010"), QStringLiteral("where id_ds=0")}))
        ignorado(q, {creoDs000010(q)});
    if (!existe(q, {QStringLiteral("select * from ds000011"), QStringLiteral("where id_ds=0")}))
        ignorado(q, {creoDs000011});
    if (!existe(q, {QStringLiteral("select contenedor from ds000006"), QStringLiteral("where id=0")}))
        agrego_contenedor_asoc(q);
    if (!existen_indices(q))
        creo_indices(q);
    if (!existe(q, {QStringLiteral("select fechaingresado from ds000001"), QStringLiteral("where id=0")}))
        agrego_fechaingresado(q);
    if (!existe(q, {QStringLiteral("select idtransaccion from ds000001"), QStringLiteral("where id=0")}))
        agrego_tipos_modificacion(q);
    if (!existe(q, {QStringLiteral("select paisdestino from ds000002"), QStringLiteral("where id=0")}))
        agrego_paisdestino(q);
    ignorado(q, {indiceVinculos});
    // Once more: the unique index of ds000013 refuses rows it already holds.
    agrego_tipos_modificacion(q);
}

bool ds_cabezal::tablas_creadas()
{
    int paso = 0;
    try {
        detail::openStatement(Cons, {QStringLiteral("select * from configds")});
        paso = Cons.Eof() ? 0 : Cons.FieldByName(QStringLiteral("ult_act")).AsInteger();
        Cons.Close();
    } catch (const DbError &e) {
        Cons.Close();
        if (conexionPerdida(e))
            throw;
        return false;
    }

    QStringList sentencias;
    int nuevo = paso;
    switch (paso) {
    case 0:
        nuevo = 1;
        break;
    case 1:
        sentencias << QStringLiteral(" ALTER TABLE ds000001 ADD CLIENTE VARCHAR(%1)").arg(anchoCliente);
        nuevo = 2;
        break;
    case 2:
        sentencias << QStringLiteral("ALTER TABLE ds000002 ADD YMDDPARARA VARCHAR(10)");
        nuevo = 3;
        break;
    case 3:
        sentencias << QStringLiteral("ALTER TABLE ds000001 ADD tipo_manif integer")
                   << QStringLiteral("ALTER TABLE ds000001 ADD tipo_transp integer")
                   << QStringLiteral("ALTER TABLE ds000001 ADD depo_manif integer") << creoDs000010(Cons);
        nuevo = 4;
        break;
    case 4:
        sentencias << creoDs000011 << QStringLiteral("ALTER TABLE ds000001 ADD MatTractor ") + varchar(anchoMatricula)
                   << QStringLiteral("ALTER TABLE ds000001 ADD MatSemi ") + varchar(anchoMatricula)
                   << QStringLiteral("ALTER TABLE ds000001 ADD MatZorra ") + varchar(anchoMatricula)
                   << QStringLiteral("ALTER TABLE ds000012 ADD viaje integer");
        nuevo = 5;
        break;
    case 6:
        // PostgreSQL has no type datetime; its timestamp is the same thing.
        sentencias << QStringLiteral("ALTER TABLE ds000001 ADD fechaIngreso ")
                          + (m_db.dbmsName() == QLatin1String("PostgreSQL") ? QStringLiteral("timestamp")
                                                                             : QStringLiteral("datetime"));
        nuevo = 7;
        break;
    default:
        // Step 5 has no step after it, and later steps are not this program's.
        return true;
    }
    for (const QString &sql : sentencias)
        ignorado(Cons, {sql});
    execStatement(Cons, {QStringLiteral("update configds set ult_act=:paso"), QStringLiteral("where 1=1")},
                  {{QStringLiteral("paso"), nuevo}});
    return true;
}

void ds_cabezal::Crear_Tablas(const std::function<void()> &tiposOperacion,
                              const std::function<void()> &tablasDelPrograma)
{
    execStatement(Cons, {QStringLiteral("create table configds (ult_act integer,ruc %1, nombre %2, nro_envio integer, "
                                        "nro_mensaje integer,cap_trans %3,cap_consig %3)")
                             .arg(varchar(anchoRuc), varchar(anchoNombre), varchar(anchoCaption))});
    const QString vacio = Cons.StrQuoted(QString());
    execStatement(Cons, {QStringLiteral("insert into configds values (1,") + vacio + QLatin1Char(',') + vacio
                         + QStringLiteral(",1,1,") + vacio + QLatin1Char(',') + vacio + QLatin1Char(')')});
    auto columna = [](const char *nombre, int ancho, const char *fin = ",") {
        return QString::fromLatin1(nombre) + QLatin1Char(' ') + varchar(ancho) + QString::fromLatin1(fin);
    };
    execStatement(Cons, {QStringLiteral("create table ds000001 (id integer,"),
                         columna("Numero", anchoNumero),
                         columna("NombreDcl", anchoNombreDcl),
                         QStringLiteral("AnoEnv integer,"),
                         QStringLiteral("NroEnv integer,"),
                         QStringLiteral("CodAdu integer,"),
                         columna("TpoTmt", anchoTpoTmt),
                         columna("Transportista", anchoTransportista),
                         columna("TpoRgC", anchoTpoRgC),
                         columna("DepDes", anchoDepDes),
                         columna("ManDes", anchoManDes),
                         columna("FechaManDes", anchoFechaManDes),
                         QStringLiteral("DS integer,"),
                         QStringLiteral("estado integer,"),
                         columna("numerado", anchoNumerado),
                         columna("MatTractor", anchoMatricula),
                         columna("MatSemi", anchoMatricula),
                         columna("MatZorra", anchoMatricula, ")")});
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
    // What the ladder and the repairs would add to the schema just made, in
    // their order, so that a new database is complete after its first start.
    // Nothing here may fail: the caller may hold a transaction.
    TKorQuery &q = Cons;
    QStringList sentencias;
    sentencias << QStringLiteral(" ALTER TABLE ds000001 ADD CLIENTE VARCHAR(%1)").arg(anchoCliente)
               << QStringLiteral("ALTER TABLE ds000002 ADD YMDDPARARA VARCHAR(10)")
               << QStringLiteral("ALTER TABLE ds000001 ADD tipo_manif integer")
               << QStringLiteral("ALTER TABLE ds000001 ADD tipo_transp integer")
               << QStringLiteral("ALTER TABLE ds000001 ADD depo_manif integer") << creoDs000010(q) << creoDs000011
               << QStringLiteral("alter table ds000007 add precintoA varchar(20)")
               << QStringLiteral("alter table ds000001 add empresa_destinataria ") + varchar(anchoEmpresaDestinataria)
               << QStringLiteral("alter table  ds000006 add contenedor varchar(20)") << indiceContenedorAsoc
               << indiceVinculos;
    // ds000003 is the operation-types catalog's; a caller that made no catalog has none.
    const bool hayTiposOperacion = detail::tableExists(q.database(), QStringLiteral("ds000003"));
    for (const char *indice : indices) {
        const QString sql = QString::fromLatin1(indice);
        if (!sql.contains(QLatin1String("DS000006PX"))
            && (hayTiposOperacion || !sql.contains(QLatin1String("DS000003"))))
            sentencias << sql;
    }
    sentencias << QStringLiteral("alter table ds000001 add fechaingresado ") + varchar(anchoFechaIngresado);
    sentencias << sentenciasTiposModificacion(q);
    sentencias << QStringLiteral("alter table ds000002 add paisdestino integer")
               << QStringLiteral("alter table ds000002 add puertodescarga varchar(20)")
               << QStringLiteral("alter table configds add idlugar ") + varchar(anchoIdlugar)
               << QStringLiteral("alter table  configds add fchmanif integer");
    for (const QString &sql : sentencias)
        execStatement(q, {sql});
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
