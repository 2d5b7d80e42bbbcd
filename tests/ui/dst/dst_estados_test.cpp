/*
 * Checks the refresh that asks a web service for the state of the numbered DSTs and moves those
 * answered "ARC" to state 7. The first tests call its parts directly (reading an answer, building
 * the address, running a list of ids); the later ones open the dialog that runs it. A test stores
 * rows in ds000001, queues answers on a fake https service in the order the requests will come,
 * runs the refresh and compares the results, the requests received and the stored states. The
 * database, the ds_cabezal object and the fake service are shared by the tests, so init() has to
 * reset them before each one.
 */
#include "fakes/fake_http_server.h"
#include "fakes/fake_lookup_services.h"
#include "fakes/test_pki.h"
#include "support/controles.h"
#include "support/modal_script.h"
#include "support/espera_corta.h"
#include "support/recording_presenter.h"
#include "support/sql_helpers.h"
#include "support/test_main.h"
#include "support/ui_fixture.h"

#include <common/db/transaction.h>
#include <common/http/curl_global.h>
#include <common/http/https_client.h>
#include <common/registry_store.h>
#include <common/settings.h>
#include <common/widgets/list_view_ex.h>
#include <common/xml/xml_doc.h>
#include <model/ds_cabezal.h>
#include <ui/dst/dst_estados_proceso.h>
#include <ui/dst/frm_actualizo_estados.h>
#include <ui/modal_runner.h>

#include <QLabel>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace norva;
using norva::test::control;
using norva::test::DstStateAnswer;
using norva::test::LookupAnswer;
using norva::test::LookupService;
using norva::test::PresenterCall;
using norva::ui::dst::ResultadoDst;

namespace {

// Registry key under which init() and runFailure() write HTTPTIMEOUT, so both change the same
// time-out for the client.
const QString kUserKey = QStringLiteral("Software\\Tramacorp\\NORVA");

// A 200 answer sent without delay. It starts from a default DstStateAnswer, which by itself closes
// a DST, and changes just the state. The third member of LookupAnswer is the delay in
// milliseconds, used by the tests that need a slow service.
LookupAnswer estado(const QString &valor)
{
    DstStateAnswer a;
    a.state = valor;
    return LookupAnswer{200, a.xml(), 0};
}

// Queries as they arrived, before any decoding and in order of arrival, so one comparison covers
// the encoding, the order and the number of requests.
QList<QByteArray> consultas(const QList<test::LookupRequest> &pedidos)
{
    QList<QByteArray> lista;
    for (const test::LookupRequest &p : pedidos)
        lista << p.rawQuery;
    return lista;
}

// One string for each row, the caption and the subitems joined with "|": "DST-A|11|2024M01" is the
// number, the ds and the manifest of a DST.
QStringList filas(common::TListViewEx *lista)
{
    QStringList texto;
    for (int i = 0; i < lista->ItemCount(); ++i)
        texto << (QStringList{lista->Item(i)->Caption()} + lista->Item(i)->SubItems()).join(u'|');
    return texto;
}

// Result kinds in processing order, cast to int so that they compare directly with a QList<int>
// written in the test.
QList<int> tipos(const ui::dst::ActualizacionDst &r)
{
    QList<int> lista;
    for (const ResultadoDst &f : r.resultados)
        lista << int(f.tipo);
    return lista;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before each one and
// before each data row. A slot ending in _data fills the table for the slot of the same name.
class DstEstadosTest : public QObject
{
    Q_OBJECT

private:
    // Owns the database connection and the shared objects that objetos() and ds() hand out, so
    // those two work only between initTestCase() and cleanupTestCase().
    std::unique_ptr<test::UiBase> m_base;
    std::unique_ptr<common::CurlGlobal> m_curl;
    std::unique_ptr<test::HttpsLookupServices> m_fake;

    ui::ObjetosCompartidos &objetos() { return m_base->objetos(); }
    // A single object, shared by the tests and the code they call: each Inicializar() or Cargo()
    // replaces what it held. A reference taken before a run may show another DS after it.
    model::ds_cabezal &ds() { return *objetos().ds_cabezal; }

    // Stores a DS and returns its id. The default type "Z" and state 3 give one the refresh asks
    // about; tresDst() changes either of them to get one it leaves out. Inicializar() comes first
    // because the shared object still holds the previous DS.
    int nuevaDs(const QString &numero, int nro, const QString &manifiesto, const QString &tipo = QStringLiteral("Z"),
                int est = 3)
    {
        ds().Inicializar();
        ds().numero = numero;
        ds().ds = nro;
        ds().AnoEnv = 2024;
        ds().ManDes = manifiesto;
        ds().TpoTmt = tipo;
        ds().estado = est;
        ds().Salvo();
        return ds().Id;
    }

    // Reads the state with its own select, so a test sees what was stored and the shared object
    // keeps what it holds.
    int estadoDe(int id)
    {
        return test::integerOf(m_base->conn(), QStringLiteral("select estado from ds000001 where id=%1").arg(id));
    }

    // Three numbered DSTs and two DSs the refresh must not ask about.
    QList<int> tresDst()
    {
        // DS 12 is left out for its type "T" and DS 14 for its state 7, one reason each. They are
        // stored between the other three, so requests for 11, 13 and 15, in that order, show that
        // both were passed over. The ids returned are those of the three that are asked about.
        const int a = nuevaDs(QStringLiteral("DST-A"), 11, QStringLiteral("2024M01"));
        nuevaDs(QStringLiteral("TRANSITO"), 12, QStringLiteral("2024M01"), QStringLiteral("T"));
        const int b = nuevaDs(QStringLiteral("DST-B"), 13, QStringLiteral("2024M02"));
        nuevaDs(QStringLiteral("CUMPLIDA"), 14, QStringLiteral("2024M02"), QStringLiteral("Z"), 7);
        const int c = nuevaDs(QStringLiteral("DST-C"), 15, QStringLiteral("2024M03"));
        return {a, b, c};
    }

    // Ids as strings, not DST numbers, queried again at each call. That lets run() call it a
    // second time and see that the closed DSTs have left the list.
    QStringList ids()
    {
        QStringList l;
        ds().cargo_lista_dst_numeradas(l);
        return l;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_base = std::make_unique<test::UiBase>(QStringLiteral("DSTESTADOS"));
        m_curl = std::make_unique<common::CurlGlobal>();
        // The client honours proxy settings taken from the environment, and one of them would
        // divert the requests from the fake service.
        test::clearProxyEnvironment();
        // The services answer over https with a certificate of a test CA.
        m_fake = std::make_unique<test::HttpsLookupServices>();
        // A failure here makes Qt Test skip the remaining tests, which would otherwise each fail
        // waiting for the service.
        QVERIFY(m_fake->isRunning());
    }

    void init()
    {
        // Undoes what the previous test may have left: runFailure() points SERVIDOR elsewhere and
        // lowers HTTPTIMEOUT to 1, and a run that stops early leaves answers in the queue, which
        // would go to the first requests of the next test.
        m_fake->use();
        common::RegistryStore().writeInt(kUserKey, QStringLiteral("HTTPTIMEOUT"), 20);
        m_fake->clear();
        // Given when the queue is empty. "ABI" leaves a DST open, so a test queues just the
        // answers that matter to it: runSkips() queues two for three requests and the last DST
        // gets this one.
        m_fake->setDefaultAnswer(LookupService::Norva, estado(QStringLiteral("ABI")));
        // The refresh takes its list from the whole table, so rows of an earlier test would add
        // requests and use up queued answers.
        test::exec(m_base->conn(), QStringLiteral("delete from ds000001"));
    }

    void cleanupTestCase()
    {
        common::setTrustedRootsFile(QString());
        m_fake.reset();
        m_base.reset();
    }

    // Only "ARC", exactly, at root / first child / ROW_CABEZAL / ESTADO_CABEZAL closes a DST.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("closed");
        // Builds an answer from the closing one with a single change, so a row made with it that
        // expects false can fail to close only because of that change.
        const auto con = [](std::function<void(DstStateAnswer &)> cambio) {
            DstStateAnswer a;
            cambio(a);
            return a.xml();
        };
        QTest::newRow("ARC") << DstStateAnswer().xml() << true;
        QTest::newRow("arc") << con([](DstStateAnswer &a) { a.state = QStringLiteral("arc"); }) << false;
        QTest::newRow("ARC with a blank") << con([](DstStateAnswer &a) { a.state = QStringLiteral("ARC "); }) << false;
        QTest::newRow("other state") << con([](DstStateAnswer &a) { a.state = QStringLiteral("ABI"); }) << false;
        QTest::newRow("empty state") << con([](DstStateAnswer &a) { a.state.clear(); }) << false;
        QTest::newRow("root without child") << con([](DstStateAnswer &a) { a.hasRow = false; }) << false;
        QTest::newRow("no ROW_CABEZAL") << con([](DstStateAnswer &a) { a.hasHeader = false; }) << false;
        QTest::newRow("no ESTADO_CABEZAL") << con([](DstStateAnswer &a) { a.hasState = false; }) << false;
        // The first child, OTRA, has no ROW_CABEZAL. The "ARC" lies under the second child, where
        // a search by name through the whole document would find it and close the DST wrongly.
        QTest::newRow("only the first child counts")
            << QByteArray("<DST><OTRA/><ROW><ROW_CABEZAL><ESTADO_CABEZAL>ARC</ESTADO_CABEZAL></ROW_CABEZAL></ROW></DST>")
            << false;
        // The root and its first child are taken by position, so X and Y serve as well as any
        // names; ROW_CABEZAL and ESTADO_CABEZAL are matched by name.
        QTest::newRow("any name for the row")
            << QByteArray("<X><Y><ROW_CABEZAL><ESTADO_CABEZAL>ARC</ESTADO_CABEZAL></ROW_CABEZAL></Y></X>") << true;
    }

    void answers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, closed);
        QCOMPARE(ui::dst::dstCerrada(answer), closed);
    }

    void answerNotXml()
    {
        // It throws instead of returning false, so that the run can tell an unreadable answer
        // (ErrorXml) from a DST that is still open (SinCambio).
        QVERIFY_THROWS_EXCEPTION(common::XmlError, ui::dst::dstCerrada("Service Unavailable"));
    }

    // A "," "&" or "=" inside a value stays inside it.
    void address()
    {
        // The blank before the server address is dropped. In the value "," becomes %2C, "&"
        // becomes %26 and "=" becomes %3D; left as it is, the "&" would end num_ds at "5,6" and
        // start a parameter x.
        QCOMPARE(ui::dst::urlEstadoDst(QStringLiteral(" https://h:1"), QStringLiteral("2024"), QStringLiteral("5,6&x=1")),
                 QStringLiteral("https://h:1/ws/wsnorva.exe?ano_ds=2024&num_ds=5%2C6%26x%3D1"));
    }

    // Three numbered DSTs, two closed: both move to state 7, in list order,
    // with the progress after each; the others are never asked about.
    void run()
    {
        const QList<int> dst = tresDst();
        // The queue follows the list order: DST-A gets "ARC", DST-B "arc" and DST-C "ARC". The
        // lower-case answer in the middle shows that an open DST does not stop the ones after it.
        m_fake->enqueue(LookupService::Norva, estado(QStringLiteral("ARC")));
        m_fake->enqueue(LookupService::Norva, estado(QStringLiteral("arc")));
        m_fake->enqueue(LookupService::Norva, estado(QStringLiteral("ARC")));
        QList<int> progreso;
        QStringList vistas;
        const ui::dst::ActualizacionDst r = ui::dst::actualizoEstadosDst(
            ds(), ids(), [&](int p) { progreso << p; },
            [&](const ui::dst::DstActualizada &d) { vistas << d.numero; });

        QCOMPARE(consultas(m_fake->requests(LookupService::Norva)),
                 (QList<QByteArray>{"ano_ds=2024&num_ds=11", "ano_ds=2024&num_ds=13", "ano_ds=2024&num_ds=15"}));
        // Whole percentages, rounded down: 1 of 3 gives 33, 2 of 3 gives 66, 3 of 3 gives 100.
        // DST-B counts too, though it was not updated.
        QCOMPARE(progreso, (QList<int>{33, 66, 100}));
        QCOMPARE(tipos(r), (QList<int>{ResultadoDst::Actualizada, ResultadoDst::SinCambio, ResultadoDst::Actualizada}));
        QCOMPARE(r.actualizadas.size(), 2);
        // DST-B did not close, so it has no entry in actualizadas: the second entry is the third
        // DST of the list. The vistas callback likewise hears of DST-A and DST-C alone.
        QCOMPARE(r.actualizadas.at(1).id, dst.at(2));
        QCOMPARE(r.actualizadas.at(1).ds, 15);
        QCOMPARE(r.actualizadas.at(1).ManDes, QStringLiteral("2024M03"));
        QCOMPARE(vistas, (QStringList{"DST-A", "DST-C"}));
        QVERIFY(r.fallo.isEmpty());
        QCOMPARE((QList<int>{estadoDe(dst[0]), estadoDe(dst[1]), estadoDe(dst[2])}), (QList<int>{7, 3, 7}));
        // Closed DSTs leave the list.
        QCOMPARE(ids(), QStringList{QString::number(dst.at(1))});
    }

    // A DS gone since the list was read and an answer that is not XML are
    // skipped; the rest of the list still runs.
    void runSkips()
    {
        const QList<int> dst = tresDst();
        m_fake->enqueue(LookupService::Norva, LookupAnswer{200, "Service Unavailable", 0});
        m_fake->enqueue(LookupService::Norva, estado(QStringLiteral("ARC")));
        QStringList l = ids();
        // No stored DS has this id. It makes no request and uses up no answer, so the queued "ARC"
        // goes to DST-B and DST-C gets the default "ABI": four results from three requests.
        l.insert(1, QStringLiteral("9999"));
        const ui::dst::ActualizacionDst r = ui::dst::actualizoEstadosDst(ds(), l);
        QCOMPARE(tipos(r), (QList<int>{ResultadoDst::ErrorXml, ResultadoDst::NoCargada, ResultadoDst::Actualizada,
                                       ResultadoDst::SinCambio}));
        QVERIFY(!r.resultados.first().detalle.isEmpty());
        QCOMPARE((QList<int>{estadoDe(dst[0]), estadoDe(dst[1]), estadoDe(dst[2])}), (QList<int>{3, 7, 3}));
    }

    // A closed DST is stored whole, as a save of the DS stores it, from the DS
    // as it is stored when the answer comes: what another workstation changed
    // while the request waited stays, and so do the lines and associations.
    void runSavesWholeDst()
    {
        model::ds_cabezal &d = ds();
        d.Inicializar();
        d.numero = QStringLiteral("DST-A");
        d.ds = 11;
        d.AnoEnv = 2024;
        d.ManDes = QStringLiteral("2024M01");
        d.TpoTmt = QStringLiteral("Z");
        d.estado = 3;
        d.lineas.Add()->CntBul = 10;
        // One association as an accepted one is stored (numbered, state 2, no tipo_reg) and one
        // still waiting ("A", not numbered). Both must come back as they were, so a save that
        // reset or dropped either would show.
        for (const auto &[orden, numerado] : {std::pair{1, true}, std::pair{2, false}}) {
            model::ds_asociacion_dst *a = d.asociaciones_dst.add();
            a->linea_ds = 1;
            a->orden = orden;
            a->conocimiento = 7;
            a->linea = orden;
            a->bultos = 5;
            a->numerado = numerado;
            a->estado = numerado ? 2 : 0;
            a->tipo_reg = numerado ? QString() : QStringLiteral("A");
        }
        d.Salvo();
        const int id = d.Id;
        // A row as an older version left it: the save stores the manifest type 1.
        test::exec(m_base->conn(), QStringLiteral("update ds000001 set tipo_manif=0 where id=%1").arg(id));

        // The last argument takes the place of the http request. It runs where the wait would be,
        // changes ManDes as another workstation would, and then returns a closing answer. Had the
        // run written back the DS it read before asking, the stored ManDes would return to
        // 2024M01.
        const ui::dst::ActualizacionDst r = ui::dst::actualizoEstadosDst(
            d, ids(), {}, {}, [&](const QString &) {
                test::exec(m_base->conn(),
                           QStringLiteral("update ds000001 set ManDes='2024M09' where id=%1").arg(id));
                return ui::PedidoServicio{200, DstStateAnswer().xml(), QString()};
            });

        QCOMPARE(tipos(r), QList<int>{ResultadoDst::Actualizada});
        QCOMPARE(r.actualizadas.first().ManDes, QStringLiteral("2024M09"));
        QCOMPARE(estadoDe(id), 7);
        // The row held 0 before the run. An update of the state column alone would have left that
        // 0, so the 1 shows that the DS went through its normal save.
        QCOMPARE(test::integerOf(m_base->conn(), QStringLiteral("select tipo_manif from ds000001 where id=%1").arg(id)),
                 1);
        QCOMPARE(test::textOf(m_base->conn(), QStringLiteral("select ManDes from ds000001 where id=%1").arg(id)),
                 QStringLiteral("2024M09"));
        model::ds_cabezal &leida = ds();
        // leida is the same shared object as d. Cargo() has to replace its content first, or the
        // checks below would look at what this test put there itself.
        QVERIFY(leida.Cargo(id));
        QCOMPARE(leida.lineas.Count(), 1);
        QCOMPARE(leida.asociaciones_dst.Count(), 2);
        const model::ds_asociacion_dst *numerada = leida.asociaciones_dst.getAso(1, 1);
        QVERIFY(numerada && numerada->numerado && numerada->estado == 2 && numerada->tipo_reg.isEmpty());
        const model::ds_asociacion_dst *nueva = leida.asociaciones_dst.getAso(1, 2);
        QVERIFY(nueva && !nueva->numerado && nueva->tipo_reg == QLatin1String("A") && nueva->bultos == 5);
    }

    // An answer that is not XML leaves its DST unchanged and is reported,
    // with the DST it was about; the run goes on.
    void runNotXmlReported()
    {
        const QList<int> dst = tresDst();
        m_fake->enqueue(LookupService::Norva, LookupAnswer{200, "Service Unavailable", 0});
        m_fake->enqueue(LookupService::Norva, estado(QStringLiteral("ARC")));
        m_fake->enqueue(LookupService::Norva, LookupAnswer{200, "<html><body>Mantenimiento", 0});
        test::ScopedRecordingPresenter mensajes;
        ui::Testados_dst d(ds(), nullptr);
        d.cargo_form();
        d.show();
        // Waits for results first because a dialog whose refresh has not started yet is not
        // running either; the second wait alone could pass too soon.
        QTRY_VERIFY(!d.resultado().resultados.isEmpty());
        QTRY_VERIFY(!d.corriendo());
        const QStringList errores = mensajes->texts(PresenterCall::Kind::Error);
        // The two unreadable answers share one error box with a line for each DST, so the user
        // does not have to dismiss a box for each.
        QCOMPARE(errores.size(), 1);
        const QStringList lineas = errores.first().split(u'\n');
        QCOMPARE(lineas.size(), 2);
        QVERIFY2(lineas.at(0).startsWith(QStringLiteral("Respuesta ilegible del servicio para la DST DST-A (11): ")),
                 qPrintable(lineas.at(0)));
        QVERIFY2(lineas.at(1).startsWith(QStringLiteral("Respuesta ilegible del servicio para la DST DST-C (15): ")),
                 qPrintable(lineas.at(1)));
        QCOMPARE(filas(control<common::TListViewEx>(d, "lista")), QStringList{"DST-B|13|2024M02"});
        QCOMPARE((QList<int>{estadoDe(dst[0]), estadoDe(dst[1]), estadoDe(dst[2])}), (QList<int>{3, 7, 3}));
    }

    // A service that fails or is too slow stops the run at that DST within the
    // client's time-out; the DSTs updated before keep state 7.
    void runFailure_data()
    {
        QTest::addColumn<QString>("fallo");
        QTest::newRow("status 503") << "503";
        QTest::newRow("slow") << "slow";
        QTest::newRow("unreachable") << "unreachable";
    }

    void runFailure()
    {
        QFETCH(QString, fallo);
        const QList<int> dst = tresDst();
        m_fake->enqueue(LookupService::Norva, estado(QStringLiteral("ARC")));
        if (fallo == QLatin1String("503")) {
            m_fake->enqueue(LookupService::Norva, LookupAnswer{503, QByteArray(), 0});
        } else if (fallo == QLatin1String("slow")) {
            // One second of time-out against an answer held back for 8000 ms. The limit of 6000 ms
            // checked below lies between the two, so the test passes only if the client itself
            // gives up.
            common::RegistryStore().writeInt(kUserKey, QStringLiteral("HTTPTIMEOUT"), 1);
            m_fake->enqueue(LookupService::Norva, LookupAnswer{200, DstStateAnswer().xml(), 8000});
        }
        const QStringList l = ids();
        // The list is already read when the server changes, and the new address is one where no
        // service is expected to answer. The very first request fails, so the "ARC" queued above
        // is not used and DST-A keeps state 3.
        if (fallo == QLatin1String("unreachable"))
            common::WriteIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"),
                                    QStringLiteral("https://127.0.0.1:9"));
        QElapsedTimer reloj;
        reloj.start();
        const ui::dst::ActualizacionDst r = ui::dst::actualizoEstadosDst(ds(), l);
        QVERIFY2(reloj.elapsed() < 6000, qPrintable(QString::number(reloj.elapsed())));
        QVERIFY(!r.fallo.isEmpty());
        QCOMPARE(r.resultados.last().tipo, ResultadoDst::Fallo);
        if (fallo == QLatin1String("unreachable")) {
            QCOMPARE(r.procesadas(), 1);
            QCOMPARE(estadoDe(dst[0]), 3);
        } else {
            // DST-A closed and DST-B failed, which makes two processed. The service saw two
            // requests, so DST-C was not asked about after the failure.
            QCOMPARE(r.procesadas(), 2);
            QCOMPARE(m_fake->requests(LookupService::Norva).size(), 2);
            QCOMPARE(r.actualizadas.size(), 1);
            QCOMPARE((QList<int>{estadoDe(dst[0]), estadoDe(dst[1]), estadoDe(dst[2])}), (QList<int>{7, 3, 3}));
        }
    }

    // Another workstation stopped in the middle of a save of a closed DST
    // holds its row: the refresh stops there within LOCKTIMEOUT and says so in
    // the program's words; that DST and the ones after it keep their state.
    void dialogDstHeldByAnotherWorkstation()
    {
        const bool postgres = test::TestEnvironment::instance().engine() == test::Engine::Postgresql;
        const test::EsperaCorta espera(m_base->conn());
        const QList<int> dst = tresDst();
        for (int i = 0; i < 3; ++i)
            m_fake->enqueue(LookupService::Norva, estado(QStringLiteral("ARC")));

        // A second connection to the same data source plays the other workstation.
        auto otro = test::TestEnvironment::instance().connect(m_base->conn().Alias);
        {
            common::Transaction detenido(*otro);
            // Setting the column to its own value changes no data but takes the lock on the row,
            // which lasts as long as the transaction detenido is open.
            test::exec(*otro, QStringLiteral("update ds000001 set estado=estado where id=%1").arg(dst[1]));
            test::ScopedRecordingPresenter mensajes;
            ui::Testados_dst d(ds(), nullptr);
            d.cargo_form();
            QElapsedTimer reloj;
            reloj.start();
            d.show();
            QTRY_VERIFY(!d.resultado().resultados.isEmpty());
            QTRY_VERIFY(!d.corriendo());
            // LOCKTIMEOUT is 1 s; SQLite's driver waits out the Timeout of its data source twice.
            QVERIFY2(reloj.elapsed() < (postgres ? 4000 : 15000), qPrintable(QString::number(reloj.elapsed())));
            // SQLite holds the whole file: there the first DST is the one that waits.
            const QString tomada = postgres ? QStringLiteral("DST-B") : QStringLiteral("DST-A");
            QCOMPARE(mensajes->texts(PresenterCall::Kind::Error),
                     QStringList{QStringLiteral("Otro puesto tiene tomada la DS %1: no se guardo nada. Intente de "
                                                "nuevo cuando termine.")
                                     .arg(tomada)});
            QCOMPARE(mensajes->calls().size(), 1);
            QCOMPARE(d.resultado().resultados.last().tipo, ResultadoDst::Fallo);
        }
        // On PostgreSQL DST-A was saved before the run reached the locked DST-B, and it keeps its
        // 7. On SQLite the first save already waits for the file, so none of the three changes.
        QCOMPARE((QList<int>{estadoDe(dst[0]), estadoDe(dst[1]), estadoDe(dst[2])}),
                 postgres ? (QList<int>{7, 3, 3}) : (QList<int>{3, 3, 3}));
    }

    // The dialog as the menu opens it: the refresh starts when it shows, lists
    // the updated DSTs, and runs once per opening.
    void dialog()
    {
        tresDst();
        m_fake->enqueue(LookupService::Norva, estado(QStringLiteral("ARC")));
        m_fake->enqueue(LookupService::Norva, estado(QStringLiteral("ABI")));
        m_fake->enqueue(LookupService::Norva, estado(QStringLiteral("ARC")));
        test::ScopedModalScript script;
        test::ScopedRecordingPresenter mensajes;
        ui::Testados_dst d(ds(), nullptr);
        QCOMPARE(d.windowTitle(), QStringLiteral("Actualizando estados de la DST"));
        QCOMPARE(test::sinNombreAccesible(&d), QStringList());
        d.cargo_form();
        QString visto;
        // These steps run while runModal() holds the dialog open, and d.reject() at their end lets
        // it return. The label text is kept in visto and compared once the dialog has closed.
        script->then([&](QDialog &) {
            QTRY_VERIFY(!d.resultado().resultados.isEmpty());
            visto = control<QLabel>(d, "Label2")->text();
            QVERIFY(!control<QToolButton>(d, "ver")->isHidden());
            QCOMPARE(control<QProgressBar>(d, "barra")->value(), 100);
            QCOMPARE(filas(control<common::TListViewEx>(d, "lista")), (QStringList{"DST-A|11|2024M01", "DST-C|15|2024M03"}));
            control<QToolButton>(d, "ver")->click();
            QVERIFY(!control<common::TListViewEx>(d, "lista")->isHidden());
            // Opening the list makes the dialog 250 high, or as high as its contents need when
            // that is more.
            QCOMPARE(d.height(), qMax(250, d.minimumSizeHint().height()));
            test::guardoPantalla(&d, QStringLiteral("estados_dst"));
            // A later activation does not start it again.
            QVERIFY(!d.actualizo());
            // The refresh starts when the window shows, so a later activation could start it
            // again. The count of three requests after the dialog closes proves that it did not.
            d.activateWindow();
            QApplication::processEvents();
            d.reject();
        });
        ui::runModal(d);
        QCOMPARE(script->unexpected(), 0);
        QCOMPARE(visto, QStringLiteral("2 DST actualizadas"));
        QCOMPARE(control<QLabel>(d, "Label1")->text(), QStringLiteral("Procesando Informacion..."));
        QCOMPARE(m_fake->requests(LookupService::Norva).size(), 3);
        QVERIFY(mensajes->calls().isEmpty());
    }

    void dialogNothingToDo()
    {
        // The only DS is of type "T", so the list comes out empty: the label says so, the button
        // that opens the list stays hidden and no request goes to any of the services.
        nuevaDs(QStringLiteral("TRANSITO"), 12, QStringLiteral("2024M01"), QStringLiteral("T"));
        ui::Testados_dst d(ds(), nullptr);
        d.cargo_form();
        d.show();
        QTRY_COMPARE(control<QLabel>(d, "Label1")->text(), QStringLiteral("No hay DSTs para actualizar"));
        QVERIFY(control<QToolButton>(d, "ver")->isHidden());
        QVERIFY(m_fake->requests().isEmpty());
    }

    // While a request waits the window paints, a second refresh is refused
    // and the dialog cannot be closed; each DST is asked about once.
    void dialogWhileWaiting()
    {
        tresDst();
        m_fake->enqueue(LookupService::Norva, LookupAnswer{200, DstStateAnswer().xml(), 1500});
        ui::Testados_dst d(ds(), nullptr);
        d.cargo_form();
        QStringList visto;
        // Fires about 1200 ms before the first answer, held back for 1500 ms, can arrive. That
        // works only if waiting for the request lets events through. The timer is tied to d, so it
        // cannot fire on a destroyed dialog.
        QTimer::singleShot(300, &d, [&] {
            // arg() writes a bool as 1 or 0: "corriendo 1" is a refresh under way and "otra 0" a
            // second one refused.
            visto << QStringLiteral("corriendo %1").arg(d.corriendo())
                  << QStringLiteral("otra %1").arg(d.actualizo());
            d.reject();
            d.close();
            visto << QStringLiteral("abierto %1").arg(d.isVisible());
        });
        d.show();
        // The delayed answer adds to the run, so the limit is raised to ten seconds from the five
        // that QTRY_VERIFY allows.
        QTRY_VERIFY_WITH_TIMEOUT(!d.resultado().resultados.isEmpty(), 10000);
        QCOMPARE(visto, (QStringList{"corriendo 1", "otra 0", "abierto 1"}));
        QVERIFY(!d.corriendo());
        QCOMPARE(m_fake->requests(LookupService::Norva).size(), 3);
        // Only the delayed answer closes its DST; the other two get the default "ABI". After the
        // run the same reject() that was ignored during it closes the dialog.
        QCOMPARE(control<QLabel>(d, "Label2")->text(), QStringLiteral("1 DST actualizadas"));
        d.reject();
        QVERIFY(!d.isVisible());
    }

    // A failing service is reported in the error box; the DSTs updated
    // before it stay updated.
    void dialogFailure()
    {
        const QList<int> dst = tresDst();
        m_fake->enqueue(LookupService::Norva, estado(QStringLiteral("ARC")));
        m_fake->enqueue(LookupService::Norva, LookupAnswer{503, QByteArray(), 0});
        test::ScopedRecordingPresenter mensajes;
        ui::Testados_dst d(ds(), nullptr);
        d.cargo_form();
        d.show();
        QTRY_VERIFY(!d.resultado().resultados.isEmpty());
        // The box carries the service's failure alone. DST-A was closed before DST-B got the 503,
        // so it stays in the list of updated DSTs and keeps its 7.
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error),
                 QStringList{"el servicio respondió con el estado HTTP 503"});
        QCOMPARE(filas(control<common::TListViewEx>(d, "lista")), QStringList{"DST-A|11|2024M01"});
        QCOMPARE(estadoDe(dst[0]), 7);
    }
};

// The class with Q_OBJECT is declared in this .cpp and not in a header, so its generated .moc has
// to be included here, after the class.
NORVA_DB_WIDGET_TEST_MAIN(DstEstadosTest)
#include "dst_estados_test.moc"
