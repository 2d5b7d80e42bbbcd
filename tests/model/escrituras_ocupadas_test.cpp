/*
 * Runs the writes a user can start while a second connection holds the rows they need, and checks
 * that they give up in time, with the right words and without leaving anything behind. A data row
 * pairs a locking statement with a write, the selects that show its effect and the expected
 * message. The test reads the selects, locks through the second connection, runs the write, and
 * compares message, time and stored data. Then the lock ends and the same write runs again, this
 * time having to succeed and change the data.
 */
#include "ds_fixture.h"
#include "support/espera_corta.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"

#include <model/catalogs/consignatario.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/catalogs/lugares.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <model/dss_errores.h>

#include <common/db/db_error.h>
#include <common/db/transaction.h>
#include <common/settings.h>

#include <optional>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

using namespace norva::model;
using namespace norva::test;
using norva::common::DBConn;

namespace {

// A write a user starts, and what another workstation did to the rows it
// needs in a transaction it left open.
struct Escritura
{
    // The statement the other connection runs and leaves uncommitted. The updates used here set a
    // column to itself, which locks the row but leaves its values as they were, so they cannot
    // disturb the comparison with guardado.
    QString retencion;
    // An insert waits for no row: on PostgreSQL the other workstation holds
    // the table, as its start does while it changes the table.
    QString retencionPostgres;
    // Called twice per data row, first against the lock and then without it, so it builds its
    // objects anew and must not depend on anything left by the first call.
    std::function<void(DBConn &, const QString &carpeta)> opero;
    // What the write changes, read before and after.
    QStringList guardado;
};

// Writes the answer file under one fixed name, so the second run of a write replaces the file of
// the first. The file closes when f goes out of scope, which puts the content on disk before the
// caller uses the path.
QString archivoRespuesta(const QString &carpeta, const QString &registro)
{
    const QString ruta = carpeta + QStringLiteral("/respuesta.xml");
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(ruta));
    f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><RESPUESTA><REGISTROS>%1</REGISTROS>"
                           "</RESPUESTA>")
                .arg(registro)
                .toUtf8());
    return ruta;
}

// One record of an answer file about the DS sent as number 17 of 2024.
QString registro(const QString &codigo, int nroDs)
{
    // registro("2599", 4711) gives a record with DS number 4711 and a numbering date;
    // registro("E55", 0) gives an error record with number 0 and no date.
    QString r = QStringLiteral("<REGISTRO><ANO_ENVIO>2024</ANO_ENVIO><NRO_ENVIO>17</NRO_ENVIO>"
                               "<CODIGO_ERROR>%1</CODIGO_ERROR><DESCRIPCION_ERROR>Mal</DESCRIPCION_ERROR>"
                               "<ESPECIFICACION_ERROR>Ver</ESPECIFICACION_ERROR><TIPO_ERROR>S</TIPO_ERROR>"
                               "<NRO_DS>%2</NRO_DS>")
                    .arg(codigo)
                    .arg(nroDs);
    if (nroDs > 0)
        r += QStringLiteral("<FECHA_NUMERACION>05/03/2024</FECHA_NUMERACION>");
    return r + QStringLiteral("</REGISTRO>");
}

// The number is text because a DS without one is named by its reference: the rows below expect
// REF-7, not the id 1.
QString palabrasDs(const QString &numero)
{
    return QStringLiteral("Otro puesto tiene tomada la DS %1: no se guardo nada. Intente de nuevo cuando termine.")
        .arg(numero);
}

} // namespace

// Needed because addColumn and QFETCH carry the value in a QVariant. It stands outside the unnamed
// namespace since the macro specialises a Qt template.
Q_DECLARE_METATYPE(Escritura)

// Another workstation stopped in the middle of its own work keeps the rows it
// changed locked (SQLite: the whole file). Every write a user starts ends
// within LOCKTIMEOUT with the program's words naming what is held, keeps
// nothing of itself, and goes through once the other one ends.
class EscriturasOcupadasTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DBConn> m_db;
    // Optional because it is built from the connection, which does not exist until initTestCase;
    // cleanupTestCase drops it while m_db is still open.
    std::optional<norva::test::EsperaCorta> m_espera;
    QTemporaryDir m_carpeta;

    // Turns each select into one string with its rows joined by semicolons, so an added, removed
    // or altered row shows up in a plain comparison of two lists.
    QStringList leo(const QStringList &selects)
    {
        QStringList valores;
        for (const QString &s : selects)
            valores << rows(*m_db, s).join(QLatin1Char(';'));
        return valores;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_db = TestEnvironment::instance().connect();
        m_espera.emplace(*m_db);
    }
    void cleanupTestCase()
    {
        m_espera.reset();
    }
    // Runs before each data row, so a write that went through in one row does not change the
    // starting data of the next.
    void init()
    {
        crearEsquemaDs(*m_db);
        empresa_transportista(*m_db).Crear_Tablas();
        consignatario(*m_db).crear_tabla();
        lugares(*m_db, *m_db).CrearTablas();
        ds_cabezal c(*m_db);
        llenarDs(c, QStringLiteral("REF-7"));
        c.Salvo();
        // The locking statements and selects below name id 1 literally; with another id they would
        // hold and read nothing.
        QCOMPARE(c.Id, 1);
        // These rows are what the writes need to find: an error of DS 1, a carrier, a consignee,
        // and places where MVD and FBE are codes that differ from the place they stand for.
        for (const char *sql :
             {"insert into ds000012 (id_ds, orden, codigoerror) values (1, 0, 'E1')",
              "insert into DUA00062 (nombre, ruc) values ('ACME', '210000010011')",
              "insert into DUA00004 (tipo, codigo, nombre) values (4, '211', 'CONS SA')",
              "insert into DS000008 (codigo, lugar, nombre) values ('MVD', 'UY MVD', 'MONTEVIDEO')",
              "insert into DS000008 (codigo, lugar, nombre) values ('UY MVD', 'UY MVD', 'MONTEVIDEO')",
              "insert into DS000008 (codigo, lugar, nombre) values ('FBE', 'UY FZB', 'FRAY BENTOS')",
              // The customs list of places, with the one place a line names.
              "create table DUA00132 (pais varchar(2), lugar varchar(3), nombre varchar(50))",
              "insert into DUA00132 (pais, lugar, nombre) values ('UY', 'FZB', 'FRAY BENTOS')"})
            ejecutar(*m_db, QString::fromLatin1(sql));
    }

    void heldByAnotherWorkstation_data()
    {
        QTest::addColumn<Escritura>("escritura");
        QTest::addColumn<QString>("palabras");

        const QString ds = QStringLiteral("update ds000001 set estado=estado where id=1");
        const QStringList cabezal{QStringLiteral("select estado, ds, idtransaccion from ds000001 where id=1")};
        // The three counts cover the DS and the rows that hang from it, so a delete that stopped
        // halfway would show.
        QTest::newRow("Eliminar of an unnumbered DS")
            << Escritura{ds, QString(),
                         [](DBConn &db, const QString &) {
                             ds_cabezal c(db);
                             // A failed QVERIFY marks the test as failed but returns from this
                             // lambda alone; the test function goes on.
                             QVERIFY(c.Cargo(1));
                             c.eliminar();
                         },
                         {QStringLiteral("select count(*) from ds000001 where id=1"),
                          QStringLiteral("select count(*) from ds000002 where id=1"),
                          QStringLiteral("select count(*) from ds000012 where id_ds=1")}}
            << palabrasDs(QStringLiteral("REF-7"));
        QTest::newRow("state mark of Marcar como enviado")
            << Escritura{ds, QString(), [](DBConn &db, const QString &) { ds_cabezal(db).seteo_estado(1, 3); },
                         cabezal}
            << palabrasDs(QStringLiteral("REF-7"));
        QTest::newRow("the DS window's transaction number")
            << Escritura{ds, QString(),
                         [](DBConn &db, const QString &) {
                             ds_cabezal c(db);
                             QVERIFY(c.Cargo(1));
                             c.guardoIdTransaccion(QStringLiteral("01230000000009"));
                         },
                         cabezal}
            << palabrasDs(QStringLiteral("REF-7"));
        QTest::newRow("answer file numbering the DS")
            << Escritura{ds, QString(),
                         [](DBConn &db, const QString &carpeta) {
                             ds_cabezal c(db);
                             dss_errores errores(db);
                             QList<ListRow> lista;
                             c.proceso_archivo(archivoRespuesta(carpeta, registro(QStringLiteral("2599"), 4711)),
                                               errores, lista);
                         },
                         cabezal}
            << palabrasDs(QStringLiteral("REF-7"));
        // On PostgreSQL this lock leaves the DS row itself free, so the write stops at the error
        // rows. Reading cabezal as well shows that a change already made to the DS is undone with
        // it.
        QTest::newRow("answer file with errors of the DS")
            << Escritura{QStringLiteral("update ds000012 set orden=orden where id_ds=1"), QString(),
                         [](DBConn &db, const QString &carpeta) {
                             ds_cabezal c(db);
                             dss_errores errores(db);
                             QList<ListRow> lista;
                             c.proceso_archivo(archivoRespuesta(carpeta, registro(QStringLiteral("E55"), 0)),
                                               errores, lista);
                         },
                         cabezal + QStringList{QStringLiteral("select codigoerror from ds000012 where id_ds=1")}}
            << palabrasDs(QStringLiteral("REF-7"));
        // The condition takes in every row of configds. The write loads the configuration first,
        // so ruc is the one field it alters.
        QTest::newRow("configuration")
            << Escritura{QStringLiteral("update configds set ult_act=ult_act where 1=1"), QString(),
                         [](DBConn &db, const QString &) {
                             config_ds k(db);
                             k.cargo();
                             k.ruc = QStringLiteral("219999990019");
                             k.salvo();
                         },
                         {QStringLiteral("select ruc from configds")}}
            << QStringLiteral("Otro puesto tiene tomada la configuracion (una grabacion o un envio sin terminar): "
                              "no se guardo nada. Intente de nuevo cuando el otro puesto termine.");

        // Both carrier rows use this lock and these words; the message names the carrier by its
        // name, which is also the key given to borro_empresa.
        const QString acme = QStringLiteral("update DUA00062 set ruc=ruc where nombre='ACME'");
        const QString transportistas = QStringLiteral("select nombre, ruc from DUA00062 order by nombre");
        const QString palabrasAcme = QStringLiteral("Otro puesto tiene tomado el transportista ACME: no se guardo "
                                                    "nada. Intente de nuevo cuando termine.");
        QTest::newRow("carrier changed")
            << Escritura{acme, QString(),
                         [](DBConn &db, const QString &) {
                             empresa_transportista t(db);
                             QVERIFY(t.cargo(QStringLiteral("ACME")));
                             t.ruc = QStringLiteral("219999990019");
                             t.salvo();
                         },
                         {transportistas}}
            << palabrasAcme;
        QTest::newRow("carrier deleted")
            << Escritura{acme, QString(),
                         [](DBConn &db, const QString &) {
                             empresa_transportista(db).borro_empresa(QStringLiteral("ACME"));
                         },
                         {transportistas}}
            << palabrasAcme;

        const QString cons = QStringLiteral("update DUA00004 set nombre=nombre where codigo='211'");
        const QString consignatarios = QStringLiteral("select tipo, codigo, nombre from DUA00004 order by codigo");
        // On SQLite the update of consignee 211 is enough, as it locks the file. On PostgreSQL a
        // new row would pass it, while share mode lets others read the table but conflicts with
        // the lock an insert takes.
        QTest::newRow("new consignee")
            << Escritura{cons, QStringLiteral("lock table DUA00004 in share mode"),
                         [](DBConn &db, const QString &) {
                             consignatario k(db);
                             k.inicializo();
                             k.nombre = QStringLiteral("NUEVO SA");
                             k.tipo_doc = 4;
                             k.nro_doc = QStringLiteral("999");
                             k.salvo();
                         },
                         {consignatarios}}
            << QStringLiteral("Otro puesto tiene tomado el consignatario NUEVO SA: no se guardo nada. Intente de "
                              "nuevo cuando termine.");
        // The words name 211 and not CONS SA, matching what eliminar is given: the number and the
        // type.
        QTest::newRow("consignee deleted from the list")
            << Escritura{cons, QString(),
                         [](DBConn &db, const QString &) {
                             consignatario(db).eliminar(QStringLiteral("211"), 4);
                         },
                         {consignatarios}}
            << QStringLiteral("Otro puesto tiene tomado el consignatario 211: no se guardo nada. Intente de nuevo "
                              "cuando termine.");
        // The lock is on the row with code MVD, though the write brings the code MONT. On
        // PostgreSQL it is held up because altaLugar also touches the row that already stands for
        // UY MVD.
        QTest::newRow("place of the place dialog")
            << Escritura{QStringLiteral("update DS000008 set nombre=nombre where codigo='MVD'"), QString(),
                         [](DBConn &db, const QString &) {
                             lugares(db, db).altaLugar(QStringLiteral("MONT"), QStringLiteral("UY MVD"),
                                                       QStringLiteral("MONTEVIDEO"));
                         },
                         {QStringLiteral("select codigo, lugar from DS000008 order by codigo")}}
            << QStringLiteral("Otro puesto tiene tomado el lugar UY MVD: no se guardo nada. Intente de nuevo cuando "
                              "termine.");
        // Looking up a place can write too: resolving UYFZB to UY FZB must leave DS000008 changed,
        // so it needs the row with code FBE.
        QTest::newRow("place typed in a line")
            << Escritura{QStringLiteral("update DS000008 set nombre=nombre where codigo='FBE'"), QString(),
                         [](DBConn &db, const QString &) {
                             // This exception is not a DbError, so the handler in the test does
                             // not take it for a held row.
                             if (lugares(db, db).doy_cod_lugar(QStringLiteral("UYFZB")) != QLatin1String("UY FZB"))
                                 throw std::runtime_error("UYFZB names no place");
                         },
                         {QStringLiteral("select codigo, lugar from DS000008 order by codigo")}}
            << QStringLiteral("Otro puesto tiene tomado el lugar UY FZB: no se guardo nada. Intente de nuevo cuando "
                              "termine.");
    }

    void heldByAnotherWorkstation()
    {
        QFETCH(Escritura, escritura);
        QFETCH(QString, palabras);
        const bool postgres = TestEnvironment::instance().engine() == Engine::Postgresql;
        // Read before the other connection locks anything, as the state that both later
        // comparisons start from.
        const QStringList antes = leo(escritura.guardado);
        const auto opero = [&] { escritura.opero(*m_db, m_carpeta.path()); };

        // A connection is not stopped by its own locks, so the holder needs a second one. It is
        // declared outside the block to outlive the transaction that uses it.
        auto otro = TestEnvironment::instance().connect();
        {
            // Never committed, it lasts until the end of the block. A check that fails and returns
            // early also leaves the block, so the lock does not reach the next data row.
            norva::common::Transaction detenido(*otro);
            // The table lock applies when the engine is PostgreSQL and the row gives one; in the
            // other cases the row update is used.
            ejecutar(*otro, postgres && !escritura.retencionPostgres.isEmpty() ? escritura.retencionPostgres
                                                                             : escritura.retencion);
            ScopedRecordingPresenter presentador;
            QElapsedTimer reloj;
            reloj.start();
            QString mensaje;
            try {
                opero();
            } catch (const norva::common::DbError &e) {
                // Another database error, such as a missing table, must not pass for a held row.
                QVERIFY2(e.isLockTimeout(), e.what());
                mensaje = e.message();
            }
            // LOCKTIMEOUT is 1 s. SQLite's driver waits out the Timeout of its data source (5 s)
            // inside SQLite and once more around it.
            QVERIFY2(reloj.elapsed() < (postgres ? 4000 : 15000), qPrintable(QString::number(reloj.elapsed())));
            // A write that reports its own failure (the consignee list) says it once.
            const QStringList mostrados = presentador->texts(PresenterCall::Kind::Error);
            // With no exception and exactly one error shown, that text is the message. If the
            // write reports nothing, or shows two errors, mensaje stays empty and the comparison
            // with palabras fails.
            if (mensaje.isEmpty() && mostrados.size() == 1)
                mensaje = mostrados.first();
            QCOMPARE(mensaje, palabras);
            // Counts calls of every kind, so a question or notice beside the error fails the test,
            // and so does any call when no error was shown.
            QCOMPARE(presentador->calls().size(), mostrados.isEmpty() ? 0 : 1);
            // A transaction left open here would keep its own locks and mix into the reads and the
            // second run below.
            QVERIFY(!m_db->inTransaction());
        }
        // Nothing of it was kept.
        QCOMPARE(leo(escritura.guardado), antes);

        // A new recorder, so that calls of the held attempt are not counted against the free one.
        ScopedRecordingPresenter presentador;
        // Outside any try: an exception now, with the lock gone, is a failure.
        opero();
        QCOMPARE(presentador->calls().size(), 0);
        // Without this a write that does nothing would satisfy the comparison with antes above and
        // prove nothing about the lock.
        QVERIFY(leo(escritura.guardado) != antes);
    }
};

NORVA_DB_TEST_MAIN(EscriturasOcupadasTest)
#include "escrituras_ocupadas_test.moc"
