#include "ds_cabezal.h"

#include "ds_sql.h"

#include <common/clock.h>
#include <common/db/db_error.h>
#include <common/settings.h>

namespace norva::model {

using common::DbError;
using common::TKorQuery;
using detail::ejecuto;
using detail::sentencia;

namespace {

QString textoFecha(const QDate &fecha)
{
    return (fecha.isValid() ? fecha : ds_cabezal::dia_cero()).toString(QStringLiteral("yyyyMMdd"));
}

QDate fechaDeTexto(const QString &texto)
{
    const QDate fecha = TKorQuery::strYYYYMMDDtodate(texto);
    return fecha.isValid() ? fecha : ds_cabezal::dia_cero();
}

} // namespace

ds_cabezal::ds_cabezal(common::DBConn &dbName)
    : origen(common::programName())
    , lineas(dbName)
    , contenedores(dbName)
    , errores(dbName)
    , asociaciones_dst(dbName)
    , documentos(dbName)
    , m_db(dbName)
    , Cons(dbName)
{
    actualizo_esquema();
}

void ds_cabezal::actualizo_esquema()
{
    // The upgrade ladder and the repairs of older databases come here; a new
    // database gets its whole schema from Crear_Tablas.
}

void ds_cabezal::Inicializar()
{
    Id = 0;
    ds = 0;
    AnoEnv = 0;
    NroEnv = 0;
    CodAdu = 0;
    estado = 0;
    numerado = dia_cero();
    NombreDcl = QStringLiteral(" ");
    DepDest = QStringLiteral(" ");
    ManDes = QStringLiteral(" ");
    Transportista.clear();
    TpoTmt.clear();
    TpoRgC.clear();
    numero.clear();
    FechaManDes.clear();
    Cliente.clear();
    idtransaccion.clear();
    lineas.Clear();
    contenedores.Clear();
    asociaciones_dst.Clear();
    documentos.Clear();
    fechaIngresado = common::now().date();
}

bool ds_cabezal::Cargo(int Cod)
{
    sentencia(Cons, {"Select * from ds000001", "where id=:id"});
    Cons.ParamByName(QStringLiteral("id"), Cod);
    Cons.Open();
    if (Cons.Eof()) {
        Cons.Close();
        return false;
    }
    auto texto = [this](const char *columna) { return Cons.FieldByName(QString::fromLatin1(columna)).AsString(); };
    auto entero = [this](const char *columna) { return Cons.FieldByName(QString::fromLatin1(columna)).AsInteger(); };
    Id = Cod;
    numero = texto("Numero");
    ds = entero("DS");
    numerado = fechaDeTexto(texto("numerado"));
    NombreDcl = texto("NombreDcl");
    AnoEnv = entero("AnoEnv");
    NroEnv = entero("NroEnv");
    CodAdu = entero("CodAdu");
    TpoTmt = texto("TpoTmt");
    Transportista = texto("Transportista");
    TpoRgC = texto("TpoRgC");
    DepDest = texto("DepDes");
    ManDes = texto("ManDes");
    FechaManDes = texto("FechaManDes");
    estado = entero("estado");
    Cliente = texto("cliente");
    tipo_manif = entero("tipo_manif");
    tipo_transp = entero("tipo_transp");
    depo_manif = entero("depo_manif");
    MatTractor = texto("MatTractor");
    MatSemi = texto("MatSemi");
    MatZorra = texto("MatZorra");
    empresa_destinataria = texto("empresa_destinataria");
    fechaIngresado = fechaDeTexto(texto("fechaIngresado"));
    idtransaccion = texto("idtransaccion");
    tipomodificacion = texto("tipomodificacion");
    Cons.Close();

    contenedores.Cargo(Cod, Cons);
    lineas.Cargo(Cod, Cons);
    errores.cargo(Cod);
    asociaciones_dst.cargo(Cod);
    documentos.cargo(Cod);
    elimino_contenedores_de_lineas_que_no_estan_en_contenedores();
    return true;
}

void ds_cabezal::Salvo()
{
    const int idAntes = Id;
    try {
        detail::ds_transaccion tx(m_db);
        salvo_en_transaccion();
        tx.commit();
    } catch (const DbError &e) {
        Id = idAntes;
        throw e.withContext(QStringLiteral("saving DS ") + numero);
    } catch (...) {
        Id = idAntes;
        throw;
    }
}

void ds_cabezal::bloqueo_numeracion()
{
    // A write first: PostgreSQL keeps the row locked and SQLite the database
    // until the commit, so a second writer waits and then sees our new row.
    ejecuto(Cons, {"update configds set ult_act=ult_act", "where 1=1"});
}

void ds_cabezal::salvo_en_transaccion()
{
    if (Id == 0) {
        bloqueo_numeracion();
        sentencia(Cons, {"Select max(id) from ds000001"});
        Cons.Open();
        const int max = Cons.Eof() ? 0 : Cons.FieldByName(Cons.GetFieldNames().value(0)).AsInteger();
        Cons.Close();
        Id = max + 1;
        sentencia(Cons, {"Insert into ds000001 (id) values (:id)"});
        Cons.ParamByName(QStringLiteral("id"), Id);
        Cons.ExecSQL();
    }

    sentencia(Cons, {"Update ds000001 set ",
                     "Numero=:Numero,",
                     "DS=:DS,",
                     "Numerado=:Numerado,",
                     "NombreDcl=:NombreDcl,",
                     "AnoEnv=:AnoEnv,",
                     "NroEnv=:NroEnv,",
                     "CodAdu=:CodAdu,",
                     "estado=:estado,",
                     "cliente=:cliente,",
                     "TpoTmt=:TpoTmt,",
                     "Transportista=:Transportista,",
                     "TpoRgC=:TpoRgC,",
                     "DepDes=:DepDes,",
                     "ManDes=:ManDes,",
                     "tipo_manif=1,",
                     "tipo_transp=:tipo_transp,",
                     "depo_manif=:depo_manif,",
                     "FechaManDes=:FechaManDes,",
                     "MatTractor=:MatTractor,",
                     "MatSemi=:MatSemi,",
                     "empresa_destinataria=:empresa_destinataria,",
                     "MatZorra=:MatZorra,",
                     "tipomodificacion=:tipomodificacion,",
                     "idtransaccion=:idtransaccion,",
                     "fechaIngresado = :fechaIngresado",
                     "where Id=:Id"});
    Cons.ParamByName(QStringLiteral("Numero"), numero);
    Cons.ParamByName(QStringLiteral("DS"), ds);
    Cons.ParamByName(QStringLiteral("Numerado"), textoFecha(numerado));
    Cons.ParamByName(QStringLiteral("NombreDcl"), NombreDcl);
    Cons.ParamByName(QStringLiteral("AnoEnv"), AnoEnv);
    Cons.ParamByName(QStringLiteral("NroEnv"), NroEnv);
    Cons.ParamByName(QStringLiteral("CodAdu"), CodAdu);
    Cons.ParamByName(QStringLiteral("estado"), estado);
    Cons.ParamByName(QStringLiteral("cliente"), Cliente);
    Cons.ParamByName(QStringLiteral("TpoTmt"), TpoTmt);
    Cons.ParamByName(QStringLiteral("Transportista"), Transportista);
    Cons.ParamByName(QStringLiteral("TpoRgC"), TpoRgC);
    Cons.ParamByName(QStringLiteral("DepDes"), DepDest);
    Cons.ParamByName(QStringLiteral("ManDes"), ManDes);
    Cons.ParamByName(QStringLiteral("tipo_transp"), tipo_transp);
    Cons.ParamByName(QStringLiteral("depo_manif"), depo_manif);
    Cons.ParamByName(QStringLiteral("FechaManDes"), FechaManDes);
    Cons.ParamByName(QStringLiteral("MatTractor"), MatTractor);
    Cons.ParamByName(QStringLiteral("MatSemi"), MatSemi);
    Cons.ParamByName(QStringLiteral("empresa_destinataria"), empresa_destinataria);
    Cons.ParamByName(QStringLiteral("MatZorra"), MatZorra);
    Cons.ParamByName(QStringLiteral("tipomodificacion"), tipomodificacion);
    Cons.ParamByName(QStringLiteral("idtransaccion"), idtransaccion);
    Cons.ParamByName(QStringLiteral("fechaIngresado"), textoFecha(fechaIngresado));
    Cons.ParamByName(QStringLiteral("Id"), Id);
    Cons.ExecSQL();

    lineas.Salvo(Id, Cons);
    contenedores.Salvo(Id, Cons);
    asociaciones_dst.salvo(Id);
    documentos.salvo(Id);
}

void ds_cabezal::eliminar()
{
    detail::ds_transaccion tx(m_db);
    lineas.Eliminar(Id, Cons);
    contenedores.Eliminar(Id, Cons);
    // Every other row under the id too, so a later DS given the same id starts with none.
    for (const char *tabla : {"delete from ds000010 where id_ds=:id", "delete from ds000011 where id_ds=:id",
                              "Delete from ds000012 where id_ds=:id"}) {
        sentencia(Cons, {tabla});
        Cons.ParamByName(QStringLiteral("id"), Id);
        Cons.ExecSQL();
    }
    sentencia(Cons, {"Delete From ds000001 where id=:id"});
    Cons.ParamByName(QStringLiteral("id"), Id);
    Cons.ExecSQL();
    tx.commit();
}

void ds_cabezal::SetTipoReg(const QString &Tipo)
{
    TpoRgC = Tipo;
    for (int i = 0; i < lineas.Count(); ++i)
        lineas.GetItem(i)->SetTipoReg(Tipo);
    for (int i = 0; i < contenedores.Count(); ++i)
        contenedores.GetItem(i)->SetTipoReg(Tipo);
}

void ds_cabezal::numerar_ds(int ID, int Numero_DS, const QDate &Fecha_Numerado)
{
    detail::ds_transaccion tx(m_db);
    sentencia(Cons, {" Update ds000001 set DS=:ds,", "Numerado=:numerado,", "AnoEnv=:anoenv,", "NroEnv=:nroenv,",
                     "Estado=3,"});
    Cons.SQL << QStringLiteral("idtransaccion=") + Cons.StrQuoted(QString()) << QStringLiteral("Where id=:id");
    Cons.ParamByName(QStringLiteral("ds"), Numero_DS);
    Cons.ParamByName(QStringLiteral("numerado"), textoFecha(Fecha_Numerado));
    Cons.ParamByName(QStringLiteral("anoenv"), AnoEnv);
    Cons.ParamByName(QStringLiteral("nroenv"), NroEnv);
    Cons.ParamByName(QStringLiteral("id"), ID);
    Cons.ExecSQL();
    lineas.marcoTodasSinTipoReg(ID);
    tx.commit();
}

void ds_cabezal::seteo_estado(int id, int estado)
{
    sentencia(Cons, {" Update ds000001 set ", " Estado=:estado", " Where id=:id"});
    Cons.ParamByName(QStringLiteral("estado"), estado);
    Cons.ParamByName(QStringLiteral("id"), id);
    Cons.ExecSQL();
}

bool ds_cabezal::existe_numero(const QString &nro, int cod)
{
    sentencia(Cons, {"select numero from ds000001 where numero=:nro"});
    if (cod > 0)
        Cons.SQL << QStringLiteral("and id<>:cod");
    Cons.ParamByName(QStringLiteral("nro"), nro);
    if (cod > 0)
        Cons.ParamByName(QStringLiteral("cod"), cod);
    Cons.Open();
    const bool existe = !Cons.Eof();
    Cons.Close();
    return existe;
}

int ds_cabezal::doy_id_por_numero(const QString &num)
{
    sentencia(Cons, {"select id from ds000001 where numero=:num"});
    Cons.ParamByName(QStringLiteral("num"), num);
    Cons.Open();
    const int id = Cons.Eof() ? 0 : Cons.FieldByName(QStringLiteral("id")).AsInteger();
    Cons.Close();
    return id;
}

int ds_cabezal::doy_codigo_ds_por_nro_ano(int nro, int ano)
{
    sentencia(Cons, {"Select * from ds000001 where ", "AnoEnv=:ano and ", "ds=:nro"});
    Cons.ParamByName(QStringLiteral("ano"), ano);
    Cons.ParamByName(QStringLiteral("nro"), nro);
    Cons.Open();
    const int id = Cons.Eof() ? 0 : Cons.FieldByName(QStringLiteral("id")).AsInteger();
    Cons.Close();
    return id;
}

QString ds_cabezal::texto_de_la_operacion(const QString &tipo_reg)
{
    if (tipo_reg == QLatin1String("A"))
        return QStringLiteral("Alta");
    if (tipo_reg == QLatin1String("B"))
        return QStringLiteral("Baja");
    if (tipo_reg == QLatin1String("M"))
        return QStringLiteral("Modificacion");
    return QStringLiteral("Sin Operacion");
}

void ds_cabezal::eliminar_contenedor(const QString &contenedor)
{
    const bool numerada = ds != 0;
    for (int i = 0; i < lineas.Count(); ++i) {
        ds_asociaciones &asociaciones = lineas.GetItem(i)->asociaciones;
        for (int j = 0; j < asociaciones.Count(); ++j) {
            ds_contenedores_asoc &links = asociaciones.getitem(j)->contenedores;
            int k = 0;
            while (k < links.Count()) {
                if (links.getitem(k)->numero != contenedor) {
                    ++k;
                } else if (numerada) {
                    links.getitem(k)->tipo_reg = QStringLiteral("B");
                    ++k;
                } else {
                    links.Delete(k);
                }
            }
        }
    }
    ds_contenedor *c = contenedores.doy_item(contenedor);
    if (!c)
        return;
    if (numerada)
        c->tipo_reg = QStringLiteral("B");
    else
        contenedores.Remove(c);
}

void ds_cabezal::desasociar_contenedor(const QString &contenedor)
{
    for (int i = 0; i < lineas.Count(); ++i) {
        ds_asociaciones &asociaciones = lineas.GetItem(i)->asociaciones;
        for (int j = 0; j < asociaciones.Count(); ++j) {
            ds_contenedores_asoc &links = asociaciones.getitem(j)->contenedores;
            for (int k = 0; k < links.Count(); ++k) {
                if (links.getitem(k)->numero == contenedor) {
                    links.Delete(k);
                    break;
                }
            }
        }
    }
}

void ds_cabezal::elimino_contenedores_de_lineas_que_no_estan_en_contenedores()
{
    for (int i = 0; i < lineas.Count(); ++i) {
        ds_asociaciones &asociaciones = lineas.GetItem(i)->asociaciones;
        for (int j = 0; j < asociaciones.Count(); ++j) {
            ds_contenedores_asoc &links = asociaciones.getitem(j)->contenedores;
            int k = 0;
            while (k < links.Count()) {
                if (contenedores.doy_item(links.getitem(k)->numero))
                    ++k;
                else
                    links.Delete(k);
            }
        }
    }
}

void ds_cabezal::Crear_Tablas(const std::function<void()> &tiposOperacion,
                              const std::function<void()> &tablasDelPrograma)
{
    ejecuto(Cons, {"create table configds (ult_act integer,ruc varchar(12), nombre varchar(100), nro_envio integer, "
                   "nro_mensaje integer,cap_trans varchar(200),cap_consig varchar(200))"});
    const QString vacio = Cons.StrQuoted(QString());
    sentencia(Cons, {});
    Cons.SQL << QStringLiteral("insert into configds values (1,") + vacio + QLatin1Char(',') + vacio
                    + QStringLiteral(",1,1,") + vacio + QLatin1Char(',') + vacio + QLatin1Char(')');
    Cons.ExecSQL();
    ejecuto(Cons, {"create table ds000001 (id integer,", "Numero varchar(30),", "NombreDcl varchar(30),",
                   "AnoEnv integer,", "NroEnv integer,", "CodAdu integer,", "TpoTmt varchar(1),",
                   "Transportista varchar(30),", "TpoRgC varchar(1),", "DepDes varchar(4),", "ManDes varchar(8),",
                   "FechaManDes varchar(8),", "DS integer,", "estado integer,", "numerado varchar(8),",
                   "MatTractor varchar(25),", "MatSemi varchar(25),", "MatZorra varchar(25))"});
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
    const QString dbl = Cons.DoubleDef();
    ejecuto(Cons, {" ALTER TABLE ds000001 ADD CLIENTE VARCHAR(200)"});
    ejecuto(Cons, {"ALTER TABLE ds000002 ADD YMDDPARARA VARCHAR(10)"});
    ejecuto(Cons, {"ALTER TABLE ds000001 ADD tipo_manif integer"});
    ejecuto(Cons, {"ALTER TABLE ds000001 ADD tipo_transp integer"});
    ejecuto(Cons, {"ALTER TABLE ds000001 ADD depo_manif integer"});
    sentencia(Cons, {});
    Cons.SQL << QStringLiteral("CREATE TABLE ds000010 (id_ds integer, linea_ds integer, orden integer, conoc integer, "
                               "linea integer, bultos ")
                    + dbl + QStringLiteral(", estado integer, numerado integer, operacion varchar(1))");
    Cons.ExecSQL();
    ejecuto(Cons, {"create table ds000011(id_ds integer, linea_ds integer, orden integer, coddocumento varchar(4), "
                   "numdocumnento varchar(25), imagen integer, tiporeg varchar(1))"});
    ejecuto(Cons, {"alter table ds000007 add precintoA varchar(20)"});
    ejecuto(Cons, {"alter table ds000001 add empresa_destinataria varchar(100)"});
    ejecuto(Cons, {"alter table  ds000006 add contenedor varchar(20)"});
    for (const char *indice : {"CREATE UNIQUE INDEX DS000001PX ON DS000001 (ID)",
                               "CREATE INDEX DS000001X01 ON DS000001 (numero)",
                               "CREATE INDEX DS000001X02 ON DS000001 (nombredcl,estado)",
                               "CREATE INDEX DS000001X03 ON DS000001 (anoenv,nroenv)",
                               "CREATE UNIQUE INDEX DS000002PX ON DS000002 (id,nrolin)",
                               "CREATE UNIQUE INDEX DS000004PX ON DS000004 (id,linea,orden)",
                               "CREATE UNIQUE INDEX DS000005PX ON DS000005 (id,orden)",
                               "CREATE UNIQUE INDEX DS000006PX ON DS000006 (id,linea,linea_asoc,orden)",
                               "CREATE UNIQUE INDEX DS000007PX ON DS000007 (id,id_contenedor,orden)"})
        ejecuto(Cons, {indice});
    ejecuto(Cons, {"alter table ds000001 add fechaingresado varchar(8)"});
    ejecuto(Cons, {"alter table ds000001 add idtransaccion varchar(100)"});
    ejecuto(Cons, {"alter table ds000001 add tipomodificacion varchar(3)"});
    ejecuto(Cons, {"create table ds000013 (codigo varchar(3), nombre varchar(200), tipo varchar(1))"});
    ejecuto(Cons, {"create unique index ds000013PX ON ds000013 (codigo)"});
    for (const auto &[codigo, nombre] : {std::pair{"M", "MODIFICACION DE MANIFIESTO DE SALIDA"},
                                         std::pair{"E", "BAJA DE CONTENEDORES DE LA MS"}}) {
        sentencia(Cons, {});
        Cons.SQL << QStringLiteral("insert into ds000013 values (") + Cons.StrQuoted(QString::fromLatin1(codigo))
                        + QLatin1Char(',') + Cons.StrQuoted(QString::fromLatin1(nombre)) + QLatin1Char(',')
                        + Cons.StrQuoted(QStringLiteral("R")) + QLatin1Char(')');
        Cons.ExecSQL();
    }
    ejecuto(Cons, {"alter table ds000002 add paisdestino integer"});
    ejecuto(Cons, {"alter table ds000002 add puertodescarga varchar(20)"});
    ejecuto(Cons, {"alter table configds add idlugar varchar(4)"});
    ejecuto(Cons, {"alter table  configds add fchmanif integer"});
}

} // namespace norva::model
