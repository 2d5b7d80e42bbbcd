/*
 * Loads, saves, numbers and deletes a whole DS: its row in ds000001 and the collections stored
 * under its id. Writes run as callbacks of escribo, while Cargo reads under one transaction of its
 * own. The query Cons is shared by nearly every method here and lent to the lines and containers,
 * so each select is closed before another statement is set. Id ties it together: 0 means not
 * stored yet, and Salvo turns it into a real id. Some methods write only the database and others
 * change only memory, so a caller must know which side it has to bring up to date.
 */
#include "ds_cabezal.h"

#include "ds_carga.h"
#include "ds_sql.h"
#include "escribo.h"
#include "tablas.h"

#include <common/clock.h>
#include <common/db/db_error.h>
#include <common/settings.h>

#include <QScopeGuard>
#include <QSet>

namespace norva::model {

using common::DbError;
using common::TKorQuery;
using detail::execStatement;
using detail::setStatement;

namespace {

// An invalid date is written as day zero, so the column always gets eight digits for ordinary
// years: 5 March 2024 gives 20240305 and no date gives 18991230.
QString textoFecha(const QDate &fecha)
{
    return (fecha.isValid() ? fecha : ds_cabezal::dia_cero()).toString(QStringLiteral("yyyyMMdd"));
}

// The way back from textoFecha: a text that yields no valid date becomes day zero, so code that
// tests for "no date" has a single value to compare with.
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
    // Runs in the body, when every member including Cons has been built. Creating a ds_cabezal
    // therefore already works on the database.
    actualizo_esquema();
}

void ds_cabezal::Inicializar()
{
    // With Id 0 the next Salvo inserts a new row instead of updating the DS that was loaded
    // before.
    Id = 0;
    ds = 0;
    AnoEnv = 0;
    NroEnv = 0;
    CodAdu = 0;
    estado = 0;
    numerado = dia_cero();
    // These three start as one space, not as an empty text, so isEmpty() is false for them on a
    // new DS.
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
    viaTransporte = 0;
    lineas.Clear();
    contenedores.Clear();
    asociaciones_dst.Clear();
    documentos.Clear();
    fechaIngresado = common::now().date();
}

bool ds_cabezal::Cargo(int Cod)
{
    using tablas::col;
    constexpr const tablas::Tabla &t = tablas::ds000001;
    // One transaction for every select of the load: SQLite takes its file lock
    // once, and every table is read as one state of the database.
    common::JoinableTransaction tx(m_db);
    setStatement(Cons, {detail::selectDe(t, {col(t, "Numero"), col(t, "DS"), col(t, "numerado"), col(t, "NombreDcl"),
                                             col(t, "AnoEnv"), col(t, "NroEnv"), col(t, "CodAdu"), col(t, "TpoTmt"),
                                             col(t, "Transportista"), col(t, "TpoRgC"), col(t, "DepDes"),
                                             col(t, "ManDes"), col(t, "FechaManDes"), col(t, "estado"),
                                             col(t, "cliente"), col(t, "tipo_manif"), col(t, "tipo_transp"),
                                             col(t, "depo_manif"), col(t, "MatTractor"), col(t, "MatSemi"),
                                             col(t, "MatZorra"), col(t, "empresa_destinataria"),
                                             col(t, "fechaIngresado"), col(t, "idtransaccion"),
                                             col(t, "tipomodificacion"), col(t, "viaTransporte")}),
                        "where id=:id"});
    Cons.ParamByName(QStringLiteral("id"), Cod);
    Cons.Open();
    // Tested before any member is assigned, which is how a missing DS leaves the object as it was.
    if (Cons.Eof()) {
        Cons.Close();
        tx.commit();
        return false;
    }
    detail::Lector f(Cons);
    Id = Cod;
    numero = f.texto(col(t, "Numero"));
    ds = f.entero(col(t, "DS"));
    numerado = fechaDeTexto(f.texto(col(t, "numerado")));
    NombreDcl = f.texto(col(t, "NombreDcl"));
    AnoEnv = f.entero(col(t, "AnoEnv"));
    NroEnv = f.entero(col(t, "NroEnv"));
    CodAdu = f.entero(col(t, "CodAdu"));
    TpoTmt = f.texto(col(t, "TpoTmt"));
    Transportista = f.texto(col(t, "Transportista"));
    TpoRgC = f.texto(col(t, "TpoRgC"));
    DepDest = f.texto(col(t, "DepDes"));
    ManDes = f.texto(col(t, "ManDes"));
    FechaManDes = f.texto(col(t, "FechaManDes"));
    estado = f.entero(col(t, "estado"));
    Cliente = f.texto(col(t, "cliente"));
    tipo_manif = f.entero(col(t, "tipo_manif"));
    tipo_transp = f.entero(col(t, "tipo_transp"));
    depo_manif = f.entero(col(t, "depo_manif"));
    MatTractor = f.texto(col(t, "MatTractor"));
    MatSemi = f.texto(col(t, "MatSemi"));
    MatZorra = f.texto(col(t, "MatZorra"));
    empresa_destinataria = f.texto(col(t, "empresa_destinataria"));
    fechaIngresado = fechaDeTexto(f.texto(col(t, "fechaIngresado")));
    idtransaccion = f.texto(col(t, "idtransaccion"));
    tipomodificacion = f.texto(col(t, "tipomodificacion"));
    // A row saved before the column existed holds none: 0.
    viaTransporte = f.entero(col(t, "viaTransporte"));
    // Closed here because the containers and lines are loaded through this same query.
    Cons.Close();

    contenedores.Cargo(Cod, Cons);
    lineas.Cargo(Cod, Cons);
    errores.cargo(Cod);
    asociaciones_dst.cargo(Cod);
    documentos.cargo(Cod);
    tx.commit();
    // Needs both the containers and the lines in memory, so it comes after their loads. It drops
    // links from memory only; the stored rows aren't touched here.
    elimino_contenedores_de_lineas_que_no_estan_en_contenedores();
    return true;
}

void ds_cabezal::Salvo()
{
    // A failed save leaves the id as it was, whatever fails.
    auto idAntes = qScopeGuard([this, id = Id] { Id = id; });
    // Only database errors get the DS reference added to their text. Other exceptions pass through
    // unchanged, and the guard above still restores Id for them.
    try {
        escribo(m_db, TrabajoOcupado::Ds, numero, [this] { salvo_en_transaccion(); });
    } catch (const DbError &e) {
        throw e.withContext(QStringLiteral("saving DS ") + numero);
    }
    // Reached only when escribo has returned without throwing. Say a new DS draws id 58 and its
    // documents then fail: Id goes back to 0, so the next Salvo inserts again instead of updating
    // a row that was never committed.
    idAntes.dismiss();
}

// Must be called inside the transaction that goes on to read max(id). Run by itself, its lock
// would end with its own commit, before the new id is drawn.
void ds_cabezal::bloqueo_numeracion()
{
    // A write first: PostgreSQL keeps the row locked and SQLite the database
    // until the commit, so a second writer waits and then sees our new row.
    escribo(m_db, TrabajoOcupado::Contadores, QString(), [this] {
        setStatement(Cons, {"update configds set ult_act=ult_act", "where 1=1"});
        Cons.ExecSQL();
    });
}

void ds_cabezal::salvo_en_transaccion()
{
    // Texts are cut to their columns in memory too, so that the object holds
    // what every engine stores (PostgreSQL would refuse a longer text that SQLite keeps).
    for (auto [campo, columna] : {std::pair{&numero, "Numero"}, std::pair{&NombreDcl, "NombreDcl"},
                                  std::pair{&TpoTmt, "TpoTmt"}, std::pair{&Transportista, "Transportista"},
                                  std::pair{&TpoRgC, "TpoRgC"}, std::pair{&DepDest, "DepDes"},
                                  std::pair{&ManDes, "ManDes"}, std::pair{&FechaManDes, "FechaManDes"},
                                  std::pair{&Cliente, "CLIENTE"}, std::pair{&MatTractor, "MatTractor"},
                                  std::pair{&MatSemi, "MatSemi"}, std::pair{&MatZorra, "MatZorra"},
                                  std::pair{&empresa_destinataria, "empresa_destinataria"},
                                  std::pair{&tipomodificacion, "tipomodificacion"},
                                  std::pair{&idtransaccion, "idtransaccion"}})
        *campo = tablas::cortado(tablas::ds000001, columna, *campo);

    if (Id == 0) {
        // The lock comes before the read. In the other order two workstations could both read 57
        // as the highest id and both try to insert 58.
        bloqueo_numeracion();
        setStatement(Cons, {"Select max(id) from ds000001"});
        Cons.Open();
        // The column is fetched by whatever name the result gives it, because engines name an
        // unaliased max(id) differently.
        const int max = Cons.Eof() ? 0 : Cons.FieldByName(Cons.GetFieldNames().value(0)).AsInteger();
        Cons.Close();
        // The highest id comes free again when its DS is deleted: after 58 is removed, the next
        // new DS gets 58. That is why eliminar also clears the other tables under the id.
        Id = max + 1;
        // A bare row with just the id, so that the one update below serves new and existing DSs
        // alike.
        setStatement(Cons, {"Insert into ds000001 (id) values (:id)"});
        Cons.ParamByName(QStringLiteral("id"), Id);
        Cons.ExecSQL();
    }

    tablas::Fila fila(tablas::ds000001);
    fila.pongo("Numero", numero)
        .pongo("DS", ds)
        .pongo("numerado", textoFecha(numerado))
        .pongo("NombreDcl", NombreDcl)
        .pongo("AnoEnv", AnoEnv)
        .pongo("NroEnv", NroEnv)
        .pongo("CodAdu", CodAdu)
        .pongo("estado", estado)
        .pongo("CLIENTE", Cliente)
        .pongo("TpoTmt", TpoTmt)
        .pongo("Transportista", Transportista)
        .pongo("TpoRgC", TpoRgC)
        .pongo("DepDes", DepDest)
        .pongo("ManDes", ManDes)
        .pongo("tipo_manif", 1) // always stored as 1
        .pongo("tipo_transp", tipo_transp)
        .pongo("depo_manif", depo_manif)
        .pongo("FechaManDes", FechaManDes)
        .pongo("MatTractor", MatTractor)
        .pongo("MatSemi", MatSemi)
        .pongo("empresa_destinataria", empresa_destinataria)
        .pongo("MatZorra", MatZorra)
        .pongo("tipomodificacion", tipomodificacion)
        .pongo("idtransaccion", idtransaccion)
        .pongo("viaTransporte", viaTransporte)
        .pongo("fechaingresado", textoFecha(fechaIngresado))
        .pongo("id", Id);
    // id is named as the key that picks the row. The statement is set first and the values are
    // bound to it afterwards.
    setStatement(Cons, fila.update({"id"}));
    fila.asigno(Cons);
    Cons.ExecSQL();

    // The collections are written last because they are stored under Id, which a new DS has only
    // from this point on.
    lineas.Salvo(Id, Cons);
    contenedores.Salvo(Id, Cons);
    asociaciones_dst.salvo(Id);
    documentos.salvo(Id);
}

void ds_cabezal::eliminar()
{
    escribo(m_db, TrabajoOcupado::Ds, numero, [this] {
        lineas.Eliminar(Id, Cons);
        contenedores.Eliminar(Id, Cons);
        // Every other row under the id too, so a later DS given the same id starts with none.
        for (const char *tabla : {"delete from ds000010 where id_ds=:id", "delete from ds000011 where id_ds=:id",
                                  "Delete from ds000012 where id_ds=:id"}) {
            setStatement(Cons, {tabla});
            Cons.ParamByName(QStringLiteral("id"), Id);
            Cons.ExecSQL();
        }
        setStatement(Cons, {"Delete From ds000001 where id=:id"});
        Cons.ParamByName(QStringLiteral("id"), Id);
        Cons.ExecSQL();
    });
}

void ds_cabezal::vuelvo_a_nueva()
{
    ds = 0;
    numerado = dia_cero();
    estado = 0;
    // The letter is put back on every line and container, not just on the header, because
    // numerar_ds clears it on the stored lines.
    SetTipoReg(QStringLiteral("A"));
    // Kept, it would send the next addition as a modification without its goods.
    tipomodificacion.clear();
    // The next message is a new transaction.
    idtransaccion.clear();
}

// The header's TpoRgC and the parts are set in memory only. The DST associations have a tipo_reg
// of their own, which stays as it is.
void ds_cabezal::SetTipoReg(const QString &Tipo)
{
    TpoRgC = Tipo;
    for (int i = 0; i < lineas.Count(); ++i)
        lineas.GetItem(i)->SetTipoReg(Tipo);
    for (int i = 0; i < contenedores.Count(); ++i)
        contenedores.GetItem(i)->SetTipoReg(Tipo);
}

// Writes the database only: ds, numerado and estado in memory keep their values, so reload the DS
// to see the numbering.
void ds_cabezal::numerar_ds(int ID, int Numero_DS, const QDate &Fecha_Numerado)
{
    escribo(m_db, TrabajoOcupado::Ds, numero, [&] {
        setStatement(Cons, {" Update ds000001 set DS=:ds,", "Numerado=:numerado,", "AnoEnv=:anoenv,",
                            "NroEnv=:nroenv,", "Estado=3,"});
        Cons.SQL << QStringLiteral("idtransaccion=") + Cons.StrQuoted(QString()) << QStringLiteral("Where id=:id");
        Cons.ParamByName(QStringLiteral("ds"), Numero_DS);
        Cons.ParamByName(QStringLiteral("numerado"), textoFecha(Fecha_Numerado));
        // The send year and number come from this object and not from the row of ID, so DS ID must
        // be the one loaded here.
        Cons.ParamByName(QStringLiteral("anoenv"), AnoEnv);
        Cons.ParamByName(QStringLiteral("nroenv"), NroEnv);
        Cons.ParamByName(QStringLiteral("id"), ID);
        Cons.ExecSQL();
        // In the same callback as the header update, so the number and the cleared lines are
        // stored together.
        lineas.marcoTodasSinTipoReg(ID);
    });
}

void ds_cabezal::seteo_estado(int id, int estado, QString numeroDs)
{
    // The number is read first: another workstation's row lock holds up no
    // read, and after a failed write a PostgreSQL transaction reads nothing.
    if (numeroDs.isEmpty()) {
        // Only the number is wanted; the other three are there to satisfy the call. When there is
        // no such DS, numeroDs stays empty.
        int estadoAntes = 0;
        QString tipoReg;
        int nroDna = 0;
        doy_carpeta_estado(id, numeroDs, estadoAntes, tipoReg, nroDna);
    }
    escribo(m_db, TrabajoOcupado::Ds, numeroDs, [&] {
        // Here estado is the parameter, which hides the member. The member isn't changed, even
        // when id is the loaded DS.
        setStatement(Cons, {" Update ds000001 set ", " Estado=:estado", " Where id=:id"});
        Cons.ParamByName(QStringLiteral("estado"), estado);
        Cons.ParamByName(QStringLiteral("id"), id);
        Cons.ExecSQL();
    });
}

// Passes no number, so each call also costs the select that reads it.
void ds_cabezal::Cambio_Estado(int cod, int estado)
{
    seteo_estado(cod, estado);
}

bool ds_cabezal::existe_numero(const QString &nro, int cod)
{
    setStatement(Cons, {"select numero from ds000001 where numero=:nro"});
    if (cod > 0)
        Cons.SQL << QStringLiteral("and id<>:cod");
    Cons.ParamByName(QStringLiteral("nro"), nro);
    // The same test as above: the parameter may be bound only when the text contains it. Saving DS
    // 12 under its own reference passes cod 12, so its own row doesn't count as a duplicate.
    if (cod > 0)
        Cons.ParamByName(QStringLiteral("cod"), cod);
    Cons.Open();
    const bool existe = !Cons.Eof();
    Cons.Close();
    return existe;
}

// 0 can stand for "none" because an Id of 0 marks a DS that isn't stored.
int ds_cabezal::doy_id_por_numero(const QString &num)
{
    setStatement(Cons, {"select id from ds000001 where numero=:num"});
    Cons.ParamByName(QStringLiteral("num"), num);
    Cons.Open();
    const int id = Cons.Eof() ? 0 : Cons.FieldByName(QStringLiteral("id")).AsInteger();
    Cons.Close();
    return id;
}

// The year is compared with AnoEnv, the send year, and not with the year of numerado. A DS sent in
// 2023 and numbered in January 2024 is found under 2023.
int ds_cabezal::doy_codigo_ds_por_nro_ano(int nro, int ano)
{
    setStatement(Cons, {"Select * from ds000001 where ", "AnoEnv=:ano and ", "ds=:nro"});
    Cons.ParamByName(QStringLiteral("ano"), ano);
    Cons.ParamByName(QStringLiteral("nro"), nro);
    Cons.Open();
    const int id = Cons.Eof() ? 0 : Cons.FieldByName(QStringLiteral("id")).AsInteger();
    Cons.Close();
    return id;
}

int ds_cabezal::doy_codigo_ds(int nro_envio, int ano_envio)
{
    // 0 is what NroEnv holds before a send number is drawn, so a search for it could return some
    // unsent DS. When several rows match another number, the order by picks the lowest id.
    if (nro_envio == 0)
        return 0;
    setStatement(Cons, {" Select id from ds000001 where ", " anoEnv=:ano and ", " nroEnv=:nro", " order by id"});
    Cons.ParamByName(QStringLiteral("ano"), ano_envio);
    Cons.ParamByName(QStringLiteral("nro"), nro_envio);
    Cons.Open();
    const int id = Cons.Eof() ? 0 : Cons.FieldByName(QStringLiteral("id")).AsInteger();
    Cons.Close();
    return id;
}

// Salvo writes idtransaccion from memory over this value, so a caller that saves the DS later must
// set the field too.
void ds_cabezal::guardoIdTransaccion(const QString &idTran)
{
    escribo(m_db, TrabajoOcupado::Ds, numero, [&] {
        setStatement(Cons, {"update ds000001 set ", "idtransaccion = :idtran", "where id = :id"});
        Cons.ParamByName(QStringLiteral("idtran"), tablas::cortado(tablas::ds000001, "idtransaccion", idTran));
        Cons.ParamByName(QStringLiteral("id"), Id);
        Cons.ExecSQL();
    });
}

QString ds_cabezal::mensaje_para_envio(int tipo_decla, const QString &Nro_Decla, const QString &idLugar,
                                       const ds_mensaje_fuentes &fuentes)
{
    QString mensaje;
    escribo(m_db, TrabajoOcupado::Ds, numero, [&] {
        // Has to come before the update, since it draws the numbers into idtransaccion, AnoEnv and
        // NroEnv, which are bound below. If it throws, the update isn't reached and no message is
        // returned.
        mensaje = DAE_Ms(tipo_decla, Nro_Decla, idLugar, fuentes);
        // Stores just these three columns; other changes in memory still need a Salvo.
        setStatement(Cons, {"update ds000001 set ", "idtransaccion = :idtran,", "AnoEnv = :anoenv,",
                            "NroEnv = :nroenv", "where id = :id"});
        Cons.ParamByName(QStringLiteral("idtran"), tablas::cortado(tablas::ds000001, "idtransaccion", idtransaccion));
        Cons.ParamByName(QStringLiteral("anoenv"), AnoEnv);
        Cons.ParamByName(QStringLiteral("nroenv"), NroEnv);
        Cons.ParamByName(QStringLiteral("id"), Id);
        Cons.ExecSQL();
    });
    return mensaje;
}

// i must be a valid line index. If the links are A1, X9 and B2 and the DS has no container X9, the
// result is "A1/ B2". A container linked by two associations appears twice.
QString ds_cabezal::doy_desc_contenedores(int i) const
{
    QStringList numeros;
    const ds_asociaciones &asociaciones = lineas.GetItem(i)->asociaciones;
    for (int j = 0; j < asociaciones.Count(); ++j) {
        const ds_contenedores_asoc &links = asociaciones.getitem(j)->contenedores;
        for (int k = 0; k < links.Count(); ++k) {
            if (const ds_contenedor *c = contenedores.doy_item(links.getitem(k)->numero))
                numeros << c->Numero;
        }
    }
    return numeros.join(QStringLiteral("/ "));
}

// The parameter ds is the id of the DS row, not its customs number, and hides the member of that
// name.
int ds_cabezal::doy_linea_asociada_segun_contenedor(const QString &num, int ds)
{
    // Ordered, so that "the first" is the same row on every engine.
    setStatement(Cons, {"select linea from ds000006", "where contenedor = :num", "and id = :ds",
                        "order by linea, linea_asoc, orden"});
    Cons.ParamByName(QStringLiteral("num"), num);
    Cons.ParamByName(QStringLiteral("ds"), ds);
    Cons.Open();
    const int linea = Cons.Eof() ? 0 : Cons.FieldByName(QStringLiteral("linea")).AsInteger();
    Cons.Close();
    return linea;
}

// The comparison is exact, so an empty type, as well as a lower-case "a", gives "Sin Operacion".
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

// Works in memory, and the change is stored by the next Salvo. The links are handled first and in
// any case, even when the DS has no container of that number.
void ds_cabezal::eliminar_contenedor(const QString &contenedor)
{
    const bool numerada = ds != 0;
    cada_vinculos([&](ds_contenedores_asoc &links) {
        int k = 0;
        while (k < links.Count()) {
            if (links.getitem(k)->numero != contenedor) {
                ++k;
            } else if (numerada) {
                links.getitem(k)->tipo_reg = QStringLiteral("B");
                ++k;
            } else {
                // k stays put, because the next link moves into the freed place. With links X, X,
                // Y and container X, position 0 is deleted twice before Y moves k on.
                links.Delete(k);
            }
        }
    });
    ds_contenedor *c = contenedores.doy_item(contenedor);
    if (!c)
        return;
    if (numerada)
        c->tipo_reg = QStringLiteral("B");
    else
        contenedores.Remove(c);
}

// Leaves the container itself in the DS, and deletes the link even when the DS is numbered, where
// eliminar_contenedor would mark it "B".
void ds_cabezal::desasociar_contenedor(const QString &contenedor)
{
    cada_vinculos([&](ds_contenedores_asoc &links) {
        for (int k = 0; k < links.Count(); ++k) {
            if (links.getitem(k)->numero == contenedor) {
                links.Delete(k);
                // One link per association is enough. Going on would also need k held back, since
                // the links after the deleted one have moved down.
                break;
            }
        }
    });
}

void ds_cabezal::elimino_contenedores_de_lineas_que_no_estan_en_contenedores()
{
    // One lookup for the whole DS: a link per container scan made a large
    // DS's load grow with links x containers.
    QSet<QString> numeros;
    numeros.reserve(contenedores.Count());
    for (int i = 0; i < contenedores.Count(); ++i)
        numeros.insert(contenedores.GetItem(i)->Numero);
    // Numbers are compared exactly, case included. With no containers in memory every link goes,
    // so call this only once they are loaded.
    cada_vinculos([&](ds_contenedores_asoc &links) {
        links.RemoveIf([&](const ds_contenedor_asoc &c) { return !numeros.contains(c.numero); });
    });
}

// accion may delete links from the collection it gets, because the loops here count only lines and
// associations. It must not add or remove those.
void ds_cabezal::cada_vinculos(const std::function<void(ds_contenedores_asoc &)> &accion)
{
    for (int i = 0; i < lineas.Count(); ++i) {
        ds_asociaciones &asociaciones = lineas.GetItem(i)->asociaciones;
        for (int j = 0; j < asociaciones.Count(); ++j)
            accion(asociaciones.getitem(j)->contenedores);
    }
}

} // namespace norva::model
