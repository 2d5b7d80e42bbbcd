/*
 * Runs answer files against DSs stored in a test database and checks what is left behind: list
 * rows, number, date, state, record type, stored errors and associations. A typical case stores a
 * DS with guardoDs, builds records with registroDs or registroAso, wraps them with respuesta,
 * writes them through archivo and passes the path to proceso_archivo or proceso_archivo_aso_dst.
 * Results are mostly read back through a fresh ds_cabezal or plain SQL, so they show what reached
 * the database. One connection and one temporary directory serve the whole run, while init sets up
 * the schema before each case. The last cases exercise doy_carpeta_estado, limpiarTipoRegs and
 * limpioListaDeEnvios without a file.
 */
#include "ds_fixture.h"
#include "support/address_space_bound.h"
#include "support/fixed_clock.h"
#include "support/test_main.h"

#include <model/catalogs/ds_tipos_operacion.h>
#include <model/ds_cabezal.h>
#include <model/dss_errores.h>

#include <common/db/db_error.h>
#include <common/http/https_client.h>
#include <common/registry_store.h>
#include <common/settings.h>
#include <common/text_routines.h>
#include <common/xml/xml_doc.h>

#include <QFile>
#include <QTemporaryDir>

#include <new>

using namespace norva::model;
using namespace norva::test;
using norva::common::DBConn;

namespace {

// Later than the dates in the records, so a DS numbered "today" cannot be confused with one that
// took its date from the answer.
const QDateTime ahora(QDate(2026, 12, 17), QTime(9, 30));

// The tests that change the answer limit write it under this key and cleanup deletes it there, so
// both must get the key from here.
QString userKey()
{
    return QStringLiteral("Software\\Tramacorp\\") + norva::common::programName();
}

// One record of an answer to a DS message; a null date leaves its element out.
QString registroDs(int nroEnvio, const QString &codigo, int nroDs, const QString &fecha,
                   const QString &descripcion = QString(), const QString &tipo = QStringLiteral("S"))
{
    // Each arg call fills the lowest markers left: %1, then %2 to %4 together, then %5, so the
    // calls must keep this order. The year is fixed at 2024 to match what guardoDs stores. The
    // spaces around the texts are deliberate input: the stored values are expected without them.
    QString r = QStringLiteral("<REGISTRO><ANO_ENVIO>2024</ANO_ENVIO><NRO_ENVIO>%1</NRO_ENVIO>"
                               "<CODIGO_ERROR>%2</CODIGO_ERROR><NRO_LINEA>0</NRO_LINEA>"
                               "<DESCRIPCION_ERROR> %3 </DESCRIPCION_ERROR>"
                               "<ESPECIFICACION_ERROR> Ver manual </ESPECIFICACION_ERROR>"
                               "<TIPO_ERROR>%4</TIPO_ERROR><NRO_DS>%5</NRO_DS>")
                    .arg(nroEnvio)
                    .arg(codigo, descripcion.toHtmlEscaped(), tipo)
                    .arg(nroDs);
    // The test is for null, not empty: an empty but non-null date would still write the element,
    // holding only spaces.
    if (!fecha.isNull())
        r += QStringLiteral("<FECHA_NUMERACION> %1 </FECHA_NUMERACION>").arg(fecha);
    return r + QStringLiteral("</REGISTRO>");
}

// One record of an answer to a DST association message.
QString registroAso(int nroDs, int lineaDs, int conoc, int linea, int codigo, const QString &error,
                    const QString &descripcion = QString())
{
    // The calls follow the order of the markers, not that of the parameters: bill and bill line
    // come first, then DS number and DS line. The DS year is fixed at 2024, the year of the DSs
    // that guardoDs stores.
    return QStringLiteral("<FILA><YCGTPOTRAN>1</YCGTPOTRAN><YCGTPOMIC>E</YCGTPOMIC><YCGNROMIC>123</YCGNROMIC>"
                          "<YRGDEPID>14</YRGDEPID><YCGFCHARR>20240301</YCGFCHARR>"
                          "<YCGSECCON>%1</YCGSECCON><YCGNROLIN>%2</YCGNROLIN><YCGRESDOAN>2024</YCGRESDOAN>"
                          "<YCGRESDONR>%3</YCGRESDONR><YCGRESDOSE>%4</YCGRESDOSE><YCGCODERR>%5</YCGCODERR>"
                          "<YCGDSCERR>%6</YCGDSCERR><YCGERROR>%7</YCGERROR></FILA>")
        .arg(conoc)
        .arg(linea)
        .arg(nroDs)
        .arg(lineaDs)
        .arg(codigo)
        .arg(descripcion.toHtmlEscaped(), error);
}

// Wraps REGISTRO and FILA records alike. The records go in as given, so their text must already be
// escaped.
QString respuesta(const QString &registros)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><RESPUESTA><REGISTROS>") + registros
           + QStringLiteral("</REGISTROS></RESPUESTA>");
}

// Each row as "image|caption|text".
QStringList filas(const QList<ListRow> &rows)
{
    // Caption and text go in through one arg call, so a marker inside the caption is not filled by
    // the text. value(0) gives an empty string for a row without subitems instead of failing on
    // the index.
    QStringList result;
    for (const ListRow &r : rows)
        result << QStringLiteral("%1|%2|%3").arg(r.imageIndex).arg(r.caption, r.subItems.value(0));
    return result;
}

} // namespace

// Qt Test runs each private slot as a test, feeding it the rows of the slot with the same name
// plus _data. The helpers above the slots section are not run by themselves.
class DsRespuestasArchivoTest : public QObject
{
    Q_OBJECT

private:
    // Opened once in initTestCase. The ds_cabezal and dss_errores objects of the tests are built
    // on it, so it must outlive them.
    std::unique_ptr<DBConn> m_db;
    // Deleted with its contents when the test object goes.
    QTemporaryDir m_dir;

    // Uses the same path each time, so a call replaces the file of the call before. A test can
    // therefore hold only one answer file at a time.
    QString archivo(const QByteArray &contenido)
    {
        const QString path = m_dir.filePath(QStringLiteral("respuesta.xml"));
        QFile f(path);
        // QVERIFY cannot be used here because it returns without a value, and this function
        // returns a path. qFatal ends the whole run instead.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the answer file");
        // The destructor of f closes the file on return, so the content is flushed before the
        // caller has the path read.
        f.write(contenido);
        return path;
    }

    // A stored DS of send 17 (or nroEnv) of 2024 with one line, one association
    // with a container link, and the container with a seal.
    int guardoDs(const QString &numero, int nroDs, const QString &tipoReg, int estado, int nroEnv = 17)
    {
        // Send 17 of 2024 is what most records answer. A test that stores several DSs gives each
        // its own send number, since the answer is matched by year and send.
        ds_cabezal c(*m_db);
        c.Inicializar();
        c.numero = numero;
        c.AnoEnv = 2024;
        c.NroEnv = nroEnv;
        c.ds = nroDs;
        // A DS number of 0 means not numbered, and such a DS carries dia_cero as its date. A
        // numbered one gets 10 January 2024, which dsAnswers uses to see that a date was left
        // alone.
        c.numerado = nroDs ? QDate(2024, 1, 10) : ds_cabezal::dia_cero();
        c.estado = estado;
        ds_contenedor *k = c.contenedores.Add();
        k->Numero = QStringLiteral("ABCU-123456-7");
        k->precintos.add()->precinto = QStringLiteral("P1");
        ds_linea *l = c.lineas.Add();
        l->Descripcion = QStringLiteral("Cajas");
        ds_asociacion *a = l->asociaciones.add();
        a->numero_conoc = QStringLiteral("BL-1");
        // The link holds the container's number, so it must be the same text as the Numero set
        // above.
        a->contenedores.add()->numero = k->Numero;
        // Set once the line, association, container and seal exist, so that the letter can reach
        // them too: dsAnswers reads it on the association and limpiarTipoRegs in the child tables.
        c.SetTipoReg(tipoReg);
        c.Salvo();
        return c.Id;
    }

    // The association of DS line 1 with bill 1001, bill line 2.
    void guardoAsociacion(int id, const QString &tipoReg, bool numerado)
    {
        // A failing QVERIFY returns from this helper only and the calling test goes on, so the
        // caller has to check QTest::currentTestFailed() afterwards.
        ds_cabezal c(*m_db);
        QVERIFY(c.Cargo(id));
        ds_asociacion_dst *a = c.asociaciones_dst.add();
        a->linea_ds = 1;
        a->orden = 1;
        a->conocimiento = 1001;
        a->linea = 2;
        // The tests read this letter back from column operacion: an association stored with A and
        // left unanswered gives "0|A|0".
        a->tipo_reg = tipoReg;
        a->numerado = numerado;
        a->bultos = 4;
        c.Salvo();
    }

private Q_SLOTS:
    // Qt Test runs this once, before the first test.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The answers write day first: 05/03/2024 must be read as 5 March, while 2024-03-05 stands
        // for a date that does not parse.
        norva::common::UseDayMonthYearDates();
        m_db = TestEnvironment::instance().connect();
    }
    // Runs before every test and every data row. Cases rely on fresh tables: some read ds000001
    // without a filter, and failureLeavesTheDatabaseAsItWas leaves its trigger or constraint on
    // ds000012.
    void init() { crearEsquemaDs(*m_db); }
    // Runs after every case, failed ones included, so that a limit written by one test does not
    // decide whether the next one's file is accepted.
    void cleanup() { norva::common::RegistryStore().deleteValue(userKey(), norva::common::kMaxAnswerValue.toString()); }

    // The first three columns describe the stored DS, registro is the answer to it, and the rest
    // is what must be found afterwards. Stored errors are written as "code|description".
    void dsAnswers_data()
    {
        QTest::addColumn<int>("nroDs");
        QTest::addColumn<QString>("tipoReg");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("registro");
        QTest::addColumn<int>("dsEsperado");
        QTest::addColumn<QDate>("numeradoEsperado");
        QTest::addColumn<int>("estadoEsperado");
        QTest::addColumn<QString>("tipoRegEsperado");
        QTest::addColumn<QStringList>("filasEsperadas");
        QTest::addColumn<QStringList>("erroresGuardados");

        // The date guardoDs gives a numbered DS. A row that expects it says that the answer did
        // not touch the date.
        const QDate antes(2024, 1, 10);
        const QDate cero = ds_cabezal::dia_cero();
        // The list of stored errors is empty because 2599 reports success and is not kept as an
        // error, unlike 3225 and 2598 below.
        QTest::newRow("2599, parseable date: numbered on that date")
            << 0 << "A" << 0 << registroDs(17, "2599", 1234, "05/03/2024") << 1234 << QDate(2024, 3, 5) << 3 << "A"
            << QStringList{"0|REF-1|Numerado OK - 1234"} << QStringList{};
        QTest::newRow("2599, date that does not parse: numbered today")
            << 0 << "A" << 0 << registroDs(17, "2599", 1234, "2024-03-05") << 1234 << ahora.date() << 3 << "A"
            << QStringList{"0|REF-1|Numerado OK - 1234"} << QStringList{};
        // The record offers number 1234 and another date, but the DS must keep 900 and its own
        // date, and no row is listed.
        QTest::newRow("2599 for a DS with record type M: nothing but the errors")
            << 900 << "M" << 1 << registroDs(17, "2599", 1234, "05/03/2024") << 900 << antes << 1 << "M"
            << QStringList{} << QStringList{};
        QTest::newRow("2599 without a numbering date: nothing")
            << 0 << "A" << 0 << registroDs(17, "2599", 1234, QString()) << 0 << cero << 0 << "A" << QStringList{}
            << QStringList{};
        // Only the state changes, from 1 to 3. The date in the answer, 10 March, does not replace
        // the 10 January already stored.
        QTest::newRow("3225 for a modified DS: state 3")
            << 900 << "M" << 1 << registroDs(17, "3225", 900, "10/03/2024") << 900 << antes << 3 << "M"
            << QStringList{"0|REF-1|Modificado OK - 900"} << QStringList{"3225|"};
        QTest::newRow("3225 for a DS never numbered: nothing")
            << 0 << "A" << 0 << registroDs(17, "3225", 900, "10/03/2024") << 0 << cero << 0 << "A" << QStringList{}
            << QStringList{"3225|"};
        // Number 900 goes to 0, the date to dia_cero and the record type from B to A, which leaves
        // the DS as one that was never sent.
        QTest::newRow("2598: back to new")
            << 900 << "B" << 0 << registroDs(17, "2598", 0, QString()) << 0 << cero << 0 << "A"
            << QStringList{"0|REF-1|Eliminado OK"} << QStringList{"2598|"};
        // The row in the list only says that there are errors. The description, with its quotes
        // intact, goes to ds000012.
        QTest::newRow("error code: state 4")
            << 0 << "A" << 0 << registroDs(17, "1234", 0, QString(), "Falta el 'precinto'") << 0 << cero << 4 << "A"
            << QStringList{"1|REF-1|Con Errores"} << QStringList{"1234|Falta el 'precinto'"};
        QTest::newRow("no stored DS of that send: nothing, and a row that says so")
            << 0 << "A" << 0 << registroDs(18, "2599", 1234, "05/03/2024") << 0 << cero << 0 << "A"
            << QStringList{"1|Envio 18/2024|No coincide con ninguna DS - 2599"} << QStringList{};
        QTest::newRow("error for no stored DS: nothing stored under id 0")
            << 0 << "A" << 0 << registroDs(0, "1234", 0, QString(), "Sin envio") << 0 << cero << 0 << "A"
            << QStringList{"1|Envio 0/2024|No coincide con ninguna DS - 1234"} << QStringList{};
    }

    void dsAnswers()
    {
        QFETCH(int, nroDs);
        QFETCH(QString, tipoReg);
        QFETCH(int, estado);
        QFETCH(QString, registro);
        QFETCH(int, dsEsperado);
        QFETCH(QDate, numeradoEsperado);
        QFETCH(int, estadoEsperado);
        QFETCH(QString, tipoRegEsperado);
        QFETCH(QStringList, filasEsperadas);
        QFETCH(QStringList, erroresGuardados);
        // Needed by the row whose date does not parse, which must end up with the date of ahora.
        // It holds until the end of the test.
        ScopedFixedClock reloj(ahora);
        // Send 16 is answered by no row, so this DS must come out of each case unchanged.
        const int otra = guardoDs(QStringLiteral("OTRA"), 0, QStringLiteral("A"), 0, 16);
        const int id = guardoDs(QStringLiteral("REF-1"), nroDs, tipoReg, estado);
        // Stored errors of an earlier answer: replaced only where this file answers.
        ejecutar(*m_db, QStringLiteral("insert into ds000012 (id_ds,orden,codigoerror) values (%1,0,'OLD')").arg(otra));

        // Nothing is loaded into c: proceso_archivo finds the DS of each record by its year and
        // send number.
        ds_cabezal c(*m_db);
        dss_errores errores(*m_db);
        // An error already in the collection for a DS that the file does not answer. It must not
        // be saved: the query for otra below still expects only OLD.
        errores.agrego_error(otra, QStringLiteral("9"), QStringLiteral("de otra corrida"), QString(),
                             QStringLiteral("S"));
        // The list starts with a row of its own to show that proceso_archivo appends. That row is
        // skipped when the outcome is compared.
        QList<ListRow> lista{ListRow{QStringLiteral("anterior"), {}, 0, -1}};
        c.proceso_archivo(archivo(respuesta(registro).toUtf8()), errores, lista);

        QCOMPARE(filas(lista.mid(1)), filasEsperadas);
        QCOMPARE(lista.first().caption, QStringLiteral("anterior"));
        ds_cabezal leida(*m_db);
        QVERIFY(leida.Cargo(id));
        QCOMPARE(leida.ds, dsEsperado);
        QCOMPARE(leida.numerado, numeradoEsperado);
        QCOMPARE(leida.estado, estadoEsperado);
        QCOMPARE(leida.TpoRgC, tipoRegEsperado);
        // Looks at an association as well as the header, because a change of record type has to
        // reach the parts of the DS.
        QCOMPARE(leida.lineas.GetItem(0)->asociaciones.getitem(0)->tipo_reg, tipoRegEsperado);
        const QString guardados = QStringLiteral("select codigoerror, descripcion from ds000012 where id_ds=%1 order by orden");
        QCOMPARE(rows(*m_db, guardados.arg(id)), erroresGuardados);
        // Covers the record of send 0, which matches no DS: its error must not be stored under an
        // id of 0.
        QCOMPARE(entero(*m_db, QStringLiteral("select count(*) from ds000012 where id_ds=0")), 0);
        // The other DS keeps its stored errors, its state and everything else.
        QCOMPARE(rows(*m_db, QStringLiteral("select codigoerror from ds000012 where id_ds=%1").arg(otra)),
                 QStringList{"OLD"});
        QCOMPARE(entero(*m_db, QStringLiteral("select estado from ds000001 where id=%1").arg(otra)), 0);
    }

    // The answers that close a DS's transaction clear its number, so that its
    // next message draws a new one; the others leave it for the next message to repeat.
    void transactionNumber_data()
    {
        // conTransaccion is true where the number must survive the answer: after an error, and
        // after a 3225 that does not apply because the DS has no number.
        QTest::addColumn<int>("nroDs");
        QTest::addColumn<QString>("tipoReg");
        QTest::addColumn<QString>("registro");
        QTest::addColumn<bool>("conTransaccion");
        QTest::newRow("2599 numbered") << 0 << "A" << registroDs(17, "2599", 1234, "05/03/2024") << false;
        QTest::newRow("3225 modified") << 900 << "M" << registroDs(17, "3225", 900, "10/03/2024") << false;
        QTest::newRow("2598 deleted") << 900 << "B" << registroDs(17, "2598", 0, QString()) << false;
        QTest::newRow("error") << 0 << "A" << registroDs(17, "1234", 0, QString(), "Falta") << true;
        QTest::newRow("3225 not applied") << 0 << "A" << registroDs(17, "3225", 900, "10/03/2024") << true;
    }

    void transactionNumber()
    {
        QFETCH(int, nroDs);
        QFETCH(QString, tipoReg);
        QFETCH(QString, registro);
        QFETCH(bool, conTransaccion);
        ScopedFixedClock reloj(ahora);
        const int id = guardoDs(QStringLiteral("REF-1"), nroDs, tipoReg, 1);
        // Written by SQL after the save, since guardoDs does not set it.
        ejecutar(*m_db, QStringLiteral("update ds000001 set idtransaccion='01230000000057' where id=%1").arg(id));
        ds_cabezal c(*m_db);
        dss_errores errores(*m_db);
        QList<ListRow> lista;
        c.proceso_archivo(archivo(respuesta(registro).toUtf8()), errores, lista);
        ds_cabezal leida(*m_db);
        QVERIFY(leida.Cargo(id));
        // A cleared number passes as either null or empty, since the two compare equal in QString.
        QCOMPARE(leida.idtransaccion, conTransaccion ? QStringLiteral("01230000000057") : QString());
    }

    // A DS deleted at customs goes back to new without the modification type
    // of its numbered life, so its next send is a whole addition.
    void deletedDsLosesItsModificationType()
    {
        ScopedFixedClock reloj(ahora);
        const int id = guardoDs(QStringLiteral("REF-1"), 900, QStringLiteral("B"), 0);
        {
            // The block ends this c before the answer is processed, so the object that applies it
            // has never held the DS and must work from the stored modification type.
            ds_cabezal c(*m_db);
            QVERIFY(c.Cargo(id));
            c.tipomodificacion = QStringLiteral("1");
            c.Salvo();
        }
        ds_cabezal c(*m_db);
        dss_errores errores(*m_db);
        QList<ListRow> lista;
        c.proceso_archivo(archivo(respuesta(registroDs(17, "2598", 0, QString())).toUtf8()), errores, lista);
        ds_cabezal leida(*m_db);
        QVERIFY(leida.Cargo(id));
        QCOMPARE(leida.ds, 0);
        QCOMPARE(leida.tipomodificacion, QString());
    }

    // Several DSs in one file: each gets its outcome, the errors are stored per
    // DS (without the numbered code) and a record of no stored DS is reported.
    void mixedFile()
    {
        ScopedFixedClock reloj(ahora);
        const int uno = guardoDs(QStringLiteral("UNO"), 0, QStringLiteral("A"), 0, 17);
        const int dos = guardoDs(QStringLiteral("DOS"), 0, QStringLiteral("A"), 0, 18);
        const int tres = guardoDs(QStringLiteral("TRES"), 700, QStringLiteral("B"), 0, 19);
        // Send 17 gets a success and a warning of type W, which must not turn it into a DS with
        // errors. The two errors of send 18 are split by a record of send 99, so they have to be
        // gathered by DS and not by position.
        const QString registros = registroDs(17, "2599", 1234, "05/03/2024")
                                  + registroDs(17, "W01", 0, QString(), "Aviso de <peso>", "W")
                                  + registroDs(18, "0101", 0, QString(), "Error uno")
                                  + registroDs(99, "2599", 55, "05/03/2024")
                                  + registroDs(18, "0102", 0, QString(), "Error dos")
                                  + registroDs(19, "2598", 0, QString());
        ds_cabezal c(*m_db);
        dss_errores errores(*m_db);
        QList<ListRow> lista;
        c.proceso_archivo(archivo(respuesta(registros).toUtf8()), errores, lista);

        // Successes and unmatched records are listed in file order. The error row comes last and
        // only once, although DOS has two errors and the first stands before the record of send
        // 99.
        QCOMPARE(filas(lista), (QStringList{"0|UNO|Numerado OK - 1234",
                                            "1|Envio 99/2024|No coincide con ninguna DS - 2599",
                                            "0|TRES|Eliminado OK", "1|DOS|Con Errores"}));
        QCOMPARE(rows(*m_db, QStringLiteral("select id, ds, estado from ds000001 order by id")),
                 (QStringList{QStringLiteral("%1|1234|3").arg(uno), QStringLiteral("%1|0|4").arg(dos),
                              QStringLiteral("%1|0|0").arg(tres)}));
        // orden counts the records of each DS from 0. W01 has 1 because the 2599 before it took 0
        // without being stored, and 0102 has 1 although another DS's record lies between it and
        // 0101.
        QCOMPARE(rows(*m_db, QStringLiteral("select id_ds, orden, codigoerror, descripcion, ayuda, tipo_error "
                                            "from ds000012 order by id_ds, orden")),
                 (QStringList{QStringLiteral("%1|1|W01|Aviso de <peso>|Ver manual|W").arg(uno),
                              QStringLiteral("%1|0|0101|Error uno|Ver manual|S").arg(dos),
                              QStringLiteral("%1|1|0102|Error dos|Ver manual|S").arg(dos),
                              QStringLiteral("%1|0|2598||Ver manual|S").arg(tres)}));
    }

    // The file is applied whole or not at all.
    void failureLeavesTheDatabaseAsItWas()
    {
        const int id = guardoDs(QStringLiteral("REF-1"), 0, QStringLiteral("A"), 0);
        ds_cabezal c(*m_db);
        dss_errores errores(*m_db);
        // The database refuses the second record's error when the errors are saved, after the numbering.
        if (TestEnvironment::instance().engine() == Engine::Postgresql)
            ejecutar(*m_db, QStringLiteral("alter table ds000012 add constraint rechazo check (codigoerror <> '0101')"));
        else
            ejecutar(*m_db, QStringLiteral("create trigger rechazo before update on ds000012 "
                                           "when new.codigoerror = '0101' begin select raise(abort, 'rechazado'); end"));
        QList<ListRow> lista;
        // Both records answer send 17: the first numbers the DS as 1234, the second carries the
        // code that the database refuses. The numbering must be undone along with the errors.
        QVERIFY_THROWS_EXCEPTION(norva::common::DbError,
                                 c.proceso_archivo(archivo(respuesta(registroDs(17, "2599", 1234, "05/03/2024")
                                                                     + registroDs(17, "0101", 0, QString()))
                                                               .toUtf8()),
                                                   errores, lista));
        // The list must not announce a numbering that was rolled back.
        QVERIFY(lista.isEmpty());
        // 18991230 is dia_cero as stored, 30 December 1899, so the DS still counts as not
        // numbered.
        QCOMPARE(rows(*m_db, QStringLiteral("select ds, estado, numerado from ds000001 where id=%1").arg(id)),
                 QStringList{"0|0|18991230"});
    }

    void associationAnswers_data()
    {
        QTest::addColumn<QString>("tipoReg");
        QTest::addColumn<QString>("registro");
        QTest::addColumn<QString>("filaEsperada");
        QTest::addColumn<QString>("asociacionEsperada"); // estado|operacion|numerado

        // Start of the text for the stored association. The row for an unknown one spells out bill
        // 1002 instead.
        const QString asoc = QStringLiteral("Asoc Linea Dst: 1 Conoc: 1001 Lin: 2");
        // Code 1450 with error flag N is an acceptance. The record type then decides the outcome:
        // A and M end in state 2 and numbered, B in state 0 and not numbered.
        QTest::newRow("A accepted") << "A" << registroAso(555, 1, 1001, 2, 1450, "N")
                                    << "0|DST-1 - (555)|" + asoc + " Alta OK" << "2||1";
        QTest::newRow("M accepted") << "M" << registroAso(555, 1, 1001, 2, 1450, "N")
                                    << "0|DST-1 - (555)|" + asoc + " Modificacion OK" << "2||1";
        QTest::newRow("B accepted") << "B" << registroAso(555, 1, 1001, 2, 1450, "N")
                                    << "0|DST-1 - (555)|" + asoc + " Baja OK" << "0||0";
        QTest::newRow("S error") << "A" << registroAso(555, 1, 1001, 2, 2001, "S", "Linea 'inexistente'")
                                 << "1|DST-1 - (555)|" + asoc + " - Linea 'inexistente'" << "4||0";
        // Code 2001 without the S flag is neither outcome, so the association stays as it was. The
        // null QString stands for no row in the list.
        QTest::newRow("neither accepted nor error: unchanged")
            << "A" << registroAso(555, 1, 1001, 2, 2001, "N") << QString() << "0|A|0";
        QTest::newRow("unknown DS") << "A" << registroAso(556, 1, 1001, 2, 1450, "N")
                                    << "1|DS 556/2024|No coincide con ninguna DS" << "0|A|0";
        // An unnumbered DS is stored with number 0, so a plain search for DS 0 of 2024 would find
        // NUEVA.
        QTest::newRow("no DS number: never an unnumbered DS")
            << "A" << registroAso(0, 1, 1001, 2, 1450, "N") << "1|DS 0/2024|No coincide con ninguna DS" << "0|A|0";
        QTest::newRow("unknown association")
            << "A" << registroAso(555, 1, 1002, 2, 1450, "N")
            << "1|DST-1 - (555)|Asoc Linea Dst: 1 Conoc: 1002 Lin: 2 - No coincide con ninguna asociacion" << "0|A|0";
    }

    void associationAnswers()
    {
        QFETCH(QString, tipoReg);
        QFETCH(QString, registro);
        QFETCH(QString, filaEsperada);
        QFETCH(QString, asociacionEsperada);
        const int id = guardoDs(QStringLiteral("DST-1"), 555, QString(), 3);
        // An unnumbered DS of the same year, which a record without DS number must not reach.
        const int nueva = guardoDs(QStringLiteral("NUEVA"), 0, QStringLiteral("A"), 0, 18);
        // M and B start as numbered because they change or remove an association that customs
        // already has. A starts as not numbered.
        guardoAsociacion(id, tipoReg, tipoReg != QLatin1String("A"));
        guardoAsociacion(nueva, QStringLiteral("A"), false);
        // Stops here if a QVERIFY failed inside guardoAsociacion, which by itself does not end
        // this test.
        if (QTest::currentTestFailed())
            return;
        // Starts the deletion from state 2, so that the expected state 0 shows a change and not
        // the value it was stored with.
        if (tipoReg == QLatin1String("B"))
            ejecutar(*m_db, QStringLiteral("update ds000010 set estado=2 where id_ds=%1").arg(id));

        ds_cabezal c(*m_db);
        QList<ListRow> lista;
        c.proceso_archivo_aso_dst(archivo(respuesta(registro).toUtf8()), lista);

        // A null expectation means an empty list, which differs from a list holding one empty row.
        QCOMPARE(filas(lista), filaEsperada.isNull() ? QStringList{} : QStringList{filaEsperada});
        QCOMPARE(rows(*m_db, QStringLiteral("select estado, operacion, numerado from ds000010 where id_ds=%1").arg(id)),
                 QStringList{asociacionEsperada});
        QCOMPARE(rows(*m_db, QStringLiteral("select estado, operacion, numerado from ds000010 where id_ds=%1")
                                 .arg(nueva)),
                 QStringList{"0|A|0"});
        // The rest of the DS is saved as it was.
        ds_cabezal leida(*m_db);
        QVERIFY(leida.Cargo(id));
        QCOMPARE(leida.ds, 555);
        QCOMPARE(leida.estado, 3);
        // Applying an answer saves the DS, so a save that lost its lines or seals would show here.
        QCOMPARE(leida.lineas.Count(), 1);
        QCOMPARE(leida.contenedores.GetItem(0)->precintos.Count(), 1);
    }

    void hostileFilesAreRefused_data()
    {
        QTest::addColumn<bool>("asociaciones");
        QTest::addColumn<QByteArray>("contenido");

        // &b; stands for ten times &a;, which makes 100 letters. That is little text, so the
        // refusal has to come from the entities and not from the size.
        const QByteArray entidades = "<?xml version=\"1.0\"?><!DOCTYPE R [<!ENTITY a \"aaaaaaaaaa\">"
                                     "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                                     "<R><S><REGISTRO><NRO_ENVIO>&b;</NRO_ENVIO></REGISTRO></S></R>";
        const QByteArray externa = "<?xml version=\"1.0\"?><!DOCTYPE R [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                   "<R><S><REGISTRO><DESCRIPCION_ERROR>&x;</DESCRIPCION_ERROR></REGISTRO></S></R>";
        const QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE R SYSTEM \"http://127.0.0.1:9/r.dtd\"><R/>";
        // Each content goes through both readers, the one for DS answers and the one for
        // associations.
        for (bool aso : {false, true}) {
            const char *que = aso ? "associations" : "DS";
            QTest::addRow("%s: nested entities", que) << aso << entidades;
            QTest::addRow("%s: outside entity", que) << aso << externa;
            QTest::addRow("%s: outside DTD", que) << aso << dtd;
            QTest::addRow("%s: not XML", que) << aso << QByteArray("NRO_ENVIO=17;CODIGO_ERROR=2599");
            // Breaks off inside a closing tag, after a send number that matches the stored DS, so
            // applying records while reading could have reached it.
            QTest::addRow("%s: cut short", que) << aso << QByteArray("<R><S><REGISTRO><NRO_ENVIO>17</NRO_");
            QTest::addRow("%s: empty file", que) << aso << QByteArray();
        }
    }

    void hostileFilesAreRefused()
    {
        QFETCH(bool, asociaciones);
        QFETCH(QByteArray, contenido);
        const int id = guardoDs(QStringLiteral("REF-1"), 0, QStringLiteral("A"), 0);
        ds_cabezal c(*m_db);
        dss_errores errores(*m_db);
        QList<ListRow> lista;
        const QString path = archivo(contenido);
        if (asociaciones)
            QVERIFY_THROWS_EXCEPTION(norva::common::XmlError, c.proceso_archivo_aso_dst(path, lista));
        else
            QVERIFY_THROWS_EXCEPTION(norva::common::XmlError, c.proceso_archivo(path, errores, lista));
        // A refusal must leave no trace: no row in the list, no stored error and the DS still in
        // state 0.
        QVERIFY(lista.isEmpty());
        QCOMPARE(count(*m_db, QStringLiteral("ds000012")), 0);
        QCOMPARE(entero(*m_db, QStringLiteral("select estado from ds000001 where id=%1").arg(id)), 0);
    }

    // An answer file is bounded as an answer over the network: one octet over
    // the limit is refused before anything of it is applied.
    void answerFileOverTheLimitIsRefused_data()
    {
        // Number of octets by which the file exceeds the limit.
        QTest::addColumn<int>("sobrante");
        QTest::addColumn<bool>("aplicado");
        QTest::newRow("at the limit") << 0 << true;
        QTest::newRow("one octet over") << 1 << false;
    }

    void answerFileOverTheLimitIsRefused()
    {
        QFETCH(int, sobrante);
        QFETCH(bool, aplicado);
        const int id = guardoDs(QStringLiteral("REF-1"), 0, QStringLiteral("A"), 0);
        const QByteArray contenido = respuesta(registroDs(17, "2599", 1234, "05/03/2024")).toUtf8();
        // The limit is derived from the file itself: its size for sobrante 0, which is accepted,
        // and one less for sobrante 1, which is refused. The size is that of the UTF-8 bytes, not
        // of the characters.
        norva::common::RegistryStore().writeInt(userKey(), norva::common::kMaxAnswerValue.toString(),
                                                int(contenido.size()) - sobrante);
        ds_cabezal c(*m_db);
        dss_errores errores(*m_db);
        QList<ListRow> lista;
        if (aplicado)
            c.proceso_archivo(archivo(contenido), errores, lista);
        else
            QVERIFY_THROWS_EXCEPTION(norva::common::XmlError, c.proceso_archivo(archivo(contenido), errores, lista));
        QCOMPARE(lista.size(), aplicado ? 1 : 0);
        QCOMPARE(entero(*m_db, QStringLiteral("select ds from ds000001 where id=%1").arg(id)), aplicado ? 1234 : 0);
    }

    // The file is read at its own size, not at the limit.
    void answerFileTakesNoMemoryOfTheLimit()
    {
        const int id = guardoDs(QStringLiteral("REF-1"), 0, QStringLiteral("A"), 0);
        // Written before the memory bound is in force, so that only the reading is measured.
        const QString ruta = archivo(respuesta(registroDs(17, "2599", 1234, "05/03/2024")).toUtf8());
        // A limit of 1 GiB, four times the 256 MiB bound set below, so a buffer of the limit's
        // size cannot be allocated.
        norva::common::RegistryStore().writeInt(userKey(), norva::common::kMaxAnswerValue.toString(), 1 << 30);
        ds_cabezal c(*m_db);
        dss_errores errores(*m_db);
        QList<ListRow> lista;
        {
            // Lasts until the end of this block, so the checks after it run without the bound.
            const AddressSpaceBound bound(qint64(1) << 28);
            // Without this catch, running out of memory would show as an unexpected exception
            // instead of naming the cause.
            try {
                c.proceso_archivo(ruta, errores, lista);
            } catch (const std::bad_alloc &) {
                QFAIL("the answer file was read into a buffer the size of the limit");
            }
        }
        QCOMPARE(lista.size(), 1);
        QCOMPARE(entero(*m_db, QStringLiteral("select ds from ds000001 where id=%1").arg(id)), 1234);
    }

    void missingFileRaises()
    {
        ds_cabezal c(*m_db);
        dss_errores errores(*m_db);
        QList<ListRow> lista;
        // A file that cannot be opened raises the same type as one that cannot be parsed, so a
        // caller has one exception to handle for both.
        QVERIFY_THROWS_EXCEPTION(norva::common::XmlError,
                                 c.proceso_archivo(m_dir.filePath(QStringLiteral("no-existe.xml")), errores, lista));
    }

    void fileWithoutRecordsChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("contenido");
        // Here even the element that holds the records is absent; the next row has it, but empty.
        QTest::newRow("root alone") << QByteArray("<RESPUESTA/>");
        QTest::newRow("empty record list") << QByteArray("<RESPUESTA><REGISTROS/></RESPUESTA>");
    }

    void fileWithoutRecordsChangesNothing()
    {
        QFETCH(QByteArray, contenido);
        guardoDs(QStringLiteral("REF-1"), 0, QStringLiteral("A"), 0);
        ds_cabezal c(*m_db);
        dss_errores errores(*m_db);
        QList<ListRow> lista;
        c.proceso_archivo(archivo(contenido), errores, lista);
        // The file is written again with the same content and given to the other reader. Both add
        // to the same list, which must stay empty after the two calls.
        c.proceso_archivo_aso_dst(archivo(contenido), lista);
        QVERIFY(lista.isEmpty());
        QCOMPARE(errores.Count(), 0);
    }

    void doyCarpetaEstado()
    {
        // The quotes in the reference must come back unchanged.
        const int id = guardoDs(QStringLiteral("REF-'1'"), 4321, QStringLiteral("M"), 1);
        ds_cabezal c(*m_db);
        // Values that the stored DS does not have, to show that a failed search leaves the
        // caller's variables alone.
        QString numero = QStringLiteral("antes");
        int estado = -9;
        QString tipoReg = QStringLiteral("X");
        int nroDna = -9;
        // Only one DS is stored, so id + 1 belongs to none.
        QVERIFY(!c.doy_carpeta_estado(id + 1, numero, estado, tipoReg, nroDna));
        QCOMPARE(numero, QStringLiteral("antes"));
        QCOMPARE(estado, -9);
        QCOMPARE(tipoReg, QStringLiteral("X"));
        QCOMPARE(nroDna, -9);
        QVERIFY(c.doy_carpeta_estado(id, numero, estado, tipoReg, nroDna));
        QCOMPARE(numero, QStringLiteral("REF-'1'"));
        QCOMPARE(estado, 1);
        QCOMPARE(tipoReg, QStringLiteral("M"));
        QCOMPARE(nroDna, 4321);
    }

    void limpiarTipoRegs_data()
    {
        QTest::addColumn<int>("nroDs");
        QTest::addColumn<QString>("esperado");
        // The empty text is still one row for each table: the letter is cleared and the record
        // stays.
        QTest::newRow("numbered DS: every A cleared") << 4321 << "";
        QTest::newRow("DS not numbered: nothing") << 0 << "A";
    }

    // Only letters "A" of the loaded DS go; another letter and another DS stay.
    void limpiarTipoRegs()
    {
        QFETCH(int, nroDs);
        QFETCH(QString, esperado);
        // Numbered and in state 3 as well, so only its id keeps it from being cleared.
        const int otra = guardoDs(QStringLiteral("OTRA"), 99, QStringLiteral("A"), 3, 16);
        const int id = guardoDs(QStringLiteral("REF-1"), nroDs, QStringLiteral("A"), 3);
        ds_cabezal c(*m_db);
        QVERIFY(c.Cargo(id));
        // A second line whose letter is M, set after guardoDs put A on everything else. It has to
        // be saved before limpiarTipoRegs runs, since the checks read the tables.
        ds_linea *l = c.lineas.Add();
        l->SetTipoReg(QStringLiteral("M"));
        c.Salvo();
        c.limpiarTipoRegs();

        // Table and column go together, because ds000002 spells the column tiporeg and the others
        // tipo_reg.
        const QString tablas[][2] = {{"ds000002", "tiporeg"},  {"ds000004", "tipo_reg"}, {"ds000005", "tipo_reg"},
                                     {"ds000006", "tipo_reg"}, {"ds000007", "tipo_reg"}};
        for (const auto &t : tablas) {
            // Leaving out M drops the added line, so each table gives exactly one row for this DS.
            QCOMPARE(rows(*m_db, QStringLiteral("select %2 from %1 where id=%3 and %2 <> 'M'").arg(t[0], t[1]).arg(id)),
                     QStringList{esperado});
            QCOMPARE(rows(*m_db, QStringLiteral("select %2 from %1 where id=%3").arg(t[0], t[1]).arg(otra)),
                     QStringList{"A"});
        }
        // Lines are numbered from 0, so nrolin 1 is the added line, whose M must remain.
        QCOMPARE(rows(*m_db, QStringLiteral("select tiporeg from ds000002 where id=%1 and nrolin=1").arg(id)),
                 QStringList{"M"});
    }

    // DSs waiting to be sent (states 0 and 4) leave the send list with state -1.
    void limpioListaDeEnvios()
    {
        // Each DS has its state in its reference and its own send number, from 20 to 27, so a
        // wrong change can be traced to its state.
        for (int estado : {0, 1, 3, 4, 5, 7})
            guardoDs(QStringLiteral("E%1").arg(estado), 0, QStringLiteral("A"), estado, 20 + estado);
        ds_cabezal c(*m_db);
        c.limpioListaDeEnvios();
        QCOMPARE(rows(*m_db, QStringLiteral("select numero, estado from ds000001 order by id")),
                 (QStringList{"E0|-1", "E1|1", "E3|3", "E4|-1", "E5|5", "E7|7"}));
        ds_tipos_operacion tipos(*m_db);
        QList<ListRow> envios;
        c.cargo_lista_envios(envios, QStringLiteral(" "), tipos);
        // Of the six, only E1 is still listed: the two taken out have state -1, and states 3, 5
        // and 7 are not shown.
        QCOMPARE(envios.size(), 1);
        QCOMPARE(envios.first().caption, QStringLiteral("E1"));
    }
};

// The moc include has to follow the class, because a class with Q_OBJECT is declared here in a
// .cpp file and not in a header.
NORVA_DB_TEST_MAIN(DsRespuestasArchivoTest)
#include "ds_respuestas_archivo_test.moc"
