/*
 * Exercises the window that associates the lines of a DST with the bill lines of a manifest, from
 * the plain functions behind it up to real clicks and keys. The tests that need a DS share one,
 * held by the fixture, so they begin by refilling it through dst(). The lookup answers come either
 * from a function given to setPedido() or from local fake servers whose answers are queued before
 * the window asks for them. A download first asks for the bill lines of the DST, then for the
 * balance of each distinct one, and shares the free packages out in order. Tests that save reload
 * the DS by its Id, so that they compare stored data and not what memory still holds.
 */
#include "fakes/fake_http_server.h"
#include "fakes/fake_lookup_services.h"
#include "support/controles.h"
#include "support/modal_script.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"
#include "support/ui_fixture.h"

#include <common/http/curl_global.h>
#include <common/http/https_client.h>
#include <common/settings.h>
#include <common/widgets/list_view_ex.h>
#include <model/catalogs/deposito.h>
#include <model/catalogs/tipo_transp.h>
#include <model/ds_cabezal.h>
#include <ui/consulta_servicio.h>
#include <ui/dst/dst_aso_checks.h>
#include <ui/dst/frm_aso_dst_manif.h>
#include <ui/dst/frm_detalle_aso_dst.h>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include <memory>

using norva::test::control;
using norva::test::nombreFoco;
using norva::test::tipeo;

using namespace norva;
using test::LookupAnswer;
using test::LookupService;
using test::PresenterCall;

namespace {

// How a lookup of "Descargar DNA" fails.
enum class Falla { Estado500, NoXml, Rechazada, TiempoAgotado, SinLineas };

// A proxy's own page, answered with 200 in place of the service's XML.
const QByteArray kPaginaProxy = "<html>\r\n<head><title>403 Forbidden</title></head>\r\n<body>\r\n"
                                "<center><h1>403 Forbidden</h1></center>\r\n<hr><center>nginx</center>\r\n"
                                "</body>\r\n</html>\r\n";

// Shows the dialog, asks for activation and handles the pending events, so that it is laid out and
// can take focus before a test clicks or types in it.
void muestro(QDialog &d)
{
    d.show();
    d.activateWindow();
    QApplication::processEvents();
}

// An association as "linea_ds/orden conocimiento-linea bultos tipo_reg".
QString describo(const model::ds_asociacion_dst &a)
{
    // Packages are printed in the shortest form, so 6 gives "6" and 4.5 gives "4.5". An empty
    // tipo_reg leaves a trailing blank, as in "0/0 12-3 4.5 " of detalle().
    return QStringLiteral("%1/%2 %3-%4 %5 %6")
        .arg(a.linea_ds)
        .arg(a.orden)
        .arg(a.conocimiento)
        .arg(a.linea)
        .arg(a.bultos)
        .arg(a.tipo_reg);
}

// Starting at desde leaves out the associations that existed before a step, so that distribucion()
// can compare just the ones added.
QStringList describo(const model::ds_asociaciones_dst &asos, int desde = 0)
{
    QStringList r;
    for (int i = desde; i < asos.Count(); ++i)
        r.append(describo(*asos.getitem(i)));
    return r;
}

// The DST data answer listing bill lines (conocimiento, linea) of warehouse
// 1402 and transport type 7.
QByteArray respuestaDst(const QList<std::pair<int, int>> &lineas)
{
    // An empty list still gives a well-formed answer whose ROWSET_ASOCCAB has no rows, which is
    // the case descargaSinLineas() needs.
    QByteArray filas;
    for (const auto &[conoc, linea] : lineas)
        filas += QStringLiteral("<ROW><RECINTO>1402</RECINTO><TIPO_TRANSPORTE>7</TIPO_TRANSPORTE>"
                                "<CONOCIMIENTO>%1</CONOCIMIENTO><LINEA_CONOCIMIENTO>%2</LINEA_CONOCIMIENTO></ROW>")
                     .arg(conoc)
                     .arg(linea)
                     .toUtf8();
    return "<DATOS><DST><ROW_CABEZAL><ROWSET_ASOCCAB>" + filas + "</ROWSET_ASOCCAB></ROW_CABEZAL></DST></DATOS>";
}

// The balance answer for one bill line: its total packages and the used ones. The free balance is
// the difference, so "8" and "2" leave 6. Both are passed as text to keep a value such as "9.5"
// exactly as written.
QByteArray respuestaManifiesto(const QString &total, const QString &usados)
{
    return QStringLiteral("<R><FILA_MANIFIESTO><CONOCIMIENTO><FILA><LINEA_CONOCIMIENTO><FILA>"
                          "<CGLinTotBul>%1</CGLinTotBul><CGLinBulUsa>%2</CGLinBulUsa>"
                          "</FILA></LINEA_CONOCIMIENTO></FILA></CONOCIMIENTO></FILA_MANIFIESTO></R>")
        .arg(total, usados)
        .toUtf8();
}

// Builds the result that a function given to setPedido() returns for a request that went well.
ui::PedidoServicio ok(const QByteArray &cuerpo)
{
    ui::PedidoServicio p;
    p.estado = 200;
    p.cuerpo = cuerpo;
    return p;
}

// Chooses a DST line by its number, which starts at 1 while the items start at 0. Selecting an
// item from code does not emit itemClicked, so the signal is emitted by hand to make the window
// list that line's associations.
void elijoLinea(ui::TfrmAsoDstManif &w, int linea)
{
    common::TListViewEx *lista = control<common::TListViewEx>(w, "lineas_ds");
    QTreeWidgetItem *item = lista->Item(linea - 1);
    lista->setCurrentItem(item);
    item->setSelected(true);
    Q_EMIT lista->itemClicked(item, 0);
}

// The rows of the association list as "conocimiento-linea bultos operacion".
QStringList filasAsociaciones(ui::TfrmAsoDstManif &w)
{
    QStringList r;
    for (int i = 0; i < control<common::TListViewEx>(w, "asociaciones")->ItemCount(); ++i) {
        const QTreeWidgetItem *item = control<common::TListViewEx>(w, "asociaciones")->Item(i);
        r.append(item->text(0) + u'-' + item->text(1) + u' ' + item->text(2) + u' ' + item->text(3));
    }
    return r;
}

// The queries are kept as they arrived, still percent-encoded, so a test can see that a "," inside
// a value was sent as %2C.
QList<QByteArray> consultas(const QList<test::LookupRequest> &pedidos)
{
    QList<QByteArray> r;
    for (const test::LookupRequest &p : pedidos)
        r.append(p.rawQuery);
    return r;
}

// An answer with status 200, the form the fake services queue for a lookup that works.
LookupAnswer xml(const QByteArray &cuerpo)
{
    return LookupAnswer{200, cuerpo, 0};
}

// The same kind of balance answer as respuestaManifiesto(), but for the queue of the fake
// services.
LookupAnswer saldo(const QString &total, const QString &usados)
{
    test::BillLineBalanceAnswer a;
    a.total = total;
    a.used = usados;
    return xml(a.xml());
}

// Selects a row of the association list by position, counted from 1. The position equals the
// association's orden because the list shows one DST line at a time, in order. No click signal is
// emitted, since the actions called afterwards work on the selection.
void elijoAsociacion(ui::TfrmAsoDstManif &w, int orden)
{
    common::TListViewEx *lista = control<common::TListViewEx>(w, "asociaciones");
    QTreeWidgetItem *item = lista->Item(orden - 1);
    lista->setCurrentItem(item);
    item->setSelected(true);
}

} // namespace

// Lets Falla travel in the QVariant columns of the data table. The macro specialises a template of
// Qt, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Falla)

class DstAsoTest : public QObject
{
    Q_OBJECT

private:
    // Declared in the order of creation: members are destroyed in reverse, so even without
    // cleanupTestCase() the services would go before curl, and curl before the base.
    std::unique_ptr<test::UiBase> m_base;
    std::unique_ptr<common::CurlGlobal> m_curl;
    std::unique_ptr<test::HttpsLookupServices> m_fake;

    // Reaches into m_base, so it can be used only between initTestCase() and cleanupTestCase().
    ui::ObjetosCompartidos &objetos() { return m_base->objetos(); }
    // One header serves all the tests that need a shared DS, and what one leaves in it is seen by
    // the next until dst() starts over.
    model::ds_cabezal &ds() { return *objetos().ds_cabezal; }

    // A numbered DST of the given lines (their packages).
    void dst(const QList<double> &bultos)
    {
        // Clears the shared header first; otherwise the lines and associations of an earlier test
        // would mix with the ones added here.
        ds().Inicializar();
        ds().numero = QStringLiteral("DST-77");
        ds().ds = 77;
        ds().AnoEnv = 2026;
        ds().CodAdu = test::semilla::aduanaCatorce;
        ds().TpoTmt = QStringLiteral("Z");
        // The comma and the blank are deliberate test material: the balance query separates its
        // fields with commas, so this value shows whether it is encoded.
        ds().ManDes = QStringLiteral("M,1 2");
        // The header keeps the date as year, month and day; the window shows this one as
        // 10/03/2026.
        ds().FechaManDes = QStringLiteral("20260310");
        // Differs from the transport type 7 that the fake answers name, so a test can tell whether
        // the header kept its own value or took the service's.
        ds().tipo_transp = 6;
        ds().depo_manif = test::semilla::depositoCatorceA;
        for (int i = 0; i < bultos.size(); ++i) {
            model::ds_linea *l = ds().lineas.Add();
            l->Descripcion = QStringLiteral("MERCADERIA %1").arg(i + 1);
            l->CntBul = bultos.at(i);
        }
    }

private Q_SLOTS:
    // The fixture comes first because settings and shared objects depend on it, and curl is
    // initialised before anything makes a request. The proxy variables are cleared because libcurl
    // reads them and could send the local requests elsewhere.
    void initTestCase()
    {
        m_base = std::make_unique<test::UiBase>(QStringLiteral("DSTASO"));
        m_curl = std::make_unique<common::CurlGlobal>();
        test::clearProxyEnvironment();
        // The lookup services over https with a certificate of a test CA.
        m_fake = std::make_unique<test::HttpsLookupServices>();
        // A failure here makes Qt Test skip the test functions, so they do not each fail for want
        // of a server.
        QVERIFY(m_fake->isRunning());
    }

    // Runs before each test function and each data row. descargaDnaFallida() writes another server
    // address and a time-out of 1, so the shared services and the time-out of 20 are put back, and
    // recorded requests are dropped to let counts start at zero.
    void init()
    {
        m_fake->use();
        m_fake->clear();
        common::WriteUserSettingInt(QStringLiteral("HTTPTIMEOUT"), 20);
    }

    // Releases in the reverse order of initTestCase(): services, curl, then the fixture whose
    // objects the tests borrowed.
    void cleanupTestCase()
    {
        common::setTrustedRootsFile(QString());
        m_fake.reset();
        m_curl.reset();
        m_base.reset();
    }

    // What "Asociaciones" of the main window asks of the DS before it opens the window.
    void controloAsociar_data()
    {
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("mensaje");
        // An empty message in the table means that the association is allowed.
        QTest::newRow("numbered DST") << 77 << "Z" << "";
        QTest::newRow("unnumbered DST") << 0 << "Z" << "DS debe estar numerada para asociar";
        QTest::newRow("numbered, other type") << 77 << "D" << "DS debe ser DST para asociar";
        // With both conditions broken only one message is expected, the one about the number,
        // which fixes the order of the two checks.
        QTest::newRow("neither: the number first") << 0 << "D" << "DS debe estar numerada para asociar";
        // Only zero counts as not numbered; a negative number passes the check.
        QTest::newRow("negative number: numbered") << -1 << "Z" << "";
    }
    void controloAsociar()
    {
        QFETCH(int, numero);
        QFETCH(QString, tipo);
        QFETCH(QString, mensaje);
        model::ds_cabezal c(m_base->conn());
        c.ds = numero;
        c.TpoTmt = tipo;
        // The table's empty message becomes an empty optional, which is how controloAsociar()
        // reports that it has no objection.
        QCOMPARE(ui::dst::controloAsociar(c),
                 mensaje.isEmpty() ? std::optional<ui::Rechazo>() : ui::rechazo(mensaje));
    }

    // The manifest the association window copies back into the DS header.
    void copioManifiesto_data()
    {
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("guardada");
        // Day, month and year are turned round and the slashes dropped: 05/03/2026 becomes
        // 20260305.
        QTest::newRow("whole date") << "05/03/2026" << "20260305";
        // The positions are moved without being checked, so four blanks of year, two of month and
        // two of day give eight blanks and not an empty text.
        QTest::newRow("blank mask: blanks kept") << "  /  /    " << "        ";
        // The missing year keeps its four places in front of month and day, so the stored text
        // still has eight characters.
        QTest::newRow("half typed") << "05/03/    " << "    0305";
    }
    void copioManifiesto()
    {
        QFETCH(QString, fecha);
        QFETCH(QString, guardada);
        model::ds_cabezal c(m_base->conn());
        // The braces hold transport type, manifest, warehouse and the date as the window shows it.
        ui::dst::copioManifiesto({6, QStringLiteral("M,1 2"), test::semilla::depositoCatorceA, fecha}, c);
        QCOMPARE(c.tipo_transp, 6);
        QCOMPARE(c.ManDes, QStringLiteral("M,1 2"));
        QCOMPARE(c.depo_manif, test::semilla::depositoCatorceA);
        QCOMPARE(c.FechaManDes, guardada);
    }

    // Each DST line takes what it still lacks from the bill lines in order,
    // as long as they have a free balance; existing associations count.
    void distribucion_data()
    {
        QTest::addColumn<QList<double>>("lineas");
        QTest::addColumn<QList<double>>("saldos");          // bill lines 100-1, 101-1, ...
        QTest::addColumn<QList<double>>("existentes");      // packages already associated, line 1 then 2
        QTest::addColumn<QStringList>("nuevas");
        QTest::addColumn<QList<double>>("saldosFinales");

        QTest::newRow("saldos menores") << QList<double>{10} << QList<double>{6, 8} << QList<double>{}
                                        << QStringList{QStringLiteral("1/1 100-1 6 A"), QStringLiteral("1/2 101-1 4 A")}
                                        << QList<double>{0, 4};
        // The balance is used up exactly, so the one association covers the line and leaves 0.
        QTest::newRow("saldo igual") << QList<double>{10} << QList<double>{10} << QList<double>{}
                                     << QStringList{QStringLiteral("1/1 100-1 10 A")} << QList<double>{0};
        // Only what the line lacks is taken: 25 drops to 15, and the second bill line is not
        // touched once the line is full.
        QTest::newRow("saldo mayor") << QList<double>{10} << QList<double>{25, 5} << QList<double>{}
                                     << QStringList{QStringLiteral("1/1 100-1 10 A")} << QList<double>{15, 5};
        QTest::newRow("varias lineas") << QList<double>{10, 5} << QList<double>{6, 8} << QList<double>{}
                                       << QStringList{QStringLiteral("1/1 100-1 6 A"), QStringLiteral("1/2 101-1 4 A"),
                                                      QStringLiteral("2/1 101-1 4 A")}
                                       << QList<double>{0, 0};
        // With 7 of 10 already associated only 3 are taken, leaving 3 of the 6. The new
        // association gets orden 2, after the existing one.
        QTest::newRow("asociada en parte") << QList<double>{10} << QList<double>{6} << QList<double>{7}
                                           << QStringList{QStringLiteral("1/2 100-1 3 A")} << QList<double>{3};
        QTest::newRow("ya completa") << QList<double>{10, 4} << QList<double>{6} << QList<double>{10, 0}
                                     << QStringList{QStringLiteral("2/1 100-1 4 A")} << QList<double>{2};
        // A balance of zero or below gives no association, and the negative one stays at -2
        // instead of being brought to zero.
        QTest::newRow("sin saldo") << QList<double>{10} << QList<double>{0, -2} << QList<double>{}
                                   << QStringList() << QList<double>{0, -2};
    }

    // Runs distribuyoBultos() without window or services: the balances are put straight into the
    // TLineas that a download would otherwise fill.
    void distribucion()
    {
        QFETCH(QList<double>, lineas);
        QFETCH(QList<double>, saldos);
        QFETCH(QList<double>, existentes);
        QFETCH(QStringList, nuevas);
        QFETCH(QList<double>, saldosFinales);

        dst(lineas);
        for (int i = 0; i < existentes.size(); ++i) {
            if (existentes.at(i) <= 0)
                continue;
            model::ds_asociacion_dst *a = ds().asociaciones_dst.add();
            a->linea_ds = i + 1;
            a->orden = 1;
            a->conocimiento = 99;
            a->linea = 9;
            a->bultos = existentes.at(i);
        }
        // Taken before the distribution, because new associations are appended and describo() must
        // start at the first of them.
        const int antes = ds().asociaciones_dst.Count();
        ui::dst::TLineas manif;
        for (int j = 0; j < saldos.size(); ++j)
            manif.get_linea(100 + j, 1).saldo = saldos.at(j);

        ui::dst::distribuyoBultos(ds(), manif);
        QCOMPARE(describo(ds().asociaciones_dst, antes), nuevas);
        QList<double> finales;
        for (int j = 0; j < manif.Count(); ++j)
            finales.append(manif.get_item(j).saldo);
        // The balances are compared as well as the associations, since the distribution subtracts
        // from manif what it gives.
        QCOMPARE(finales, saldosFinales);

        // A second run finds nothing more to give.
        const int despues = ds().asociaciones_dst.Count();
        ui::dst::distribuyoBultos(ds(), manif);
        QCOMPARE(ds().asociaciones_dst.Count(), despues);
    }

    // "Descargar DNA" through the window: the services are asked with every
    // value encoded, the header shows the last row's warehouse and transport.
    void descargaDna()
    {
        dst({10});
        test::ScopedRecordingPresenter mensajes;
        ui::TfrmAsoDstManif w(ds(), *objetos().tipo_transp, *objetos().deposito);
        w.cargo_form();
        QStringList urls;
        // Takes the place of the HTTP request: each address is recorded and answered at once, and
        // the service is told apart by the path in the address.
        w.setPedido([&urls](const QString &url) {
            urls.append(url);
            if (url.contains(QLatin1String("/ws/wsnorva.exe?")))
                return ok(respuestaDst({{12, 1}, {12, 2}, {12, 1}}));
            return ok(url.endsWith(QLatin1String(",12,1")) ? respuestaManifiesto(QStringLiteral("8"), QStringLiteral("2"))
                                                           : respuestaManifiesto(QStringLiteral("9.5"), QStringLiteral("0")));
        });
        w.SpeedButton1Click();

        QVERIFY(mensajes->calls().isEmpty());
        // One request for the DST and one for each of the two distinct bill lines.
        QCOMPARE(urls.size(), 3);
        // The year and number come from AnoEnv and ds, not from the text "DST-77" in numero.
        QVERIFY2(urls.at(0).endsWith(QLatin1String("/ws/wsnorva.exe?ano_ds=2026&num_ds=77&dest=SI")), qPrintable(urls.at(0)));
        // A "," or blank in the manifest cannot shift the positional fields.
        QVERIFY2(urls.at(1).endsWith(QLatin1String("/ws/afMicXml.exe?7,1,M%2C1%202,1402,20260310,12,1")), qPrintable(urls.at(1)));
        QVERIFY2(urls.at(2).endsWith(QLatin1String("/ws/afMicXml.exe?7,1,M%2C1%202,1402,20260310,12,2")), qPrintable(urls.at(2)));
        QCOMPARE(describo(ds().asociaciones_dst), (QStringList{QStringLiteral("1/1 12-1 6 A"), QStringLiteral("1/2 12-2 4 A")}));
        QCOMPARE(control<QComboBox>(w, "cod_depo")->currentText(), QStringLiteral("1402"));
        // Image 2 goes with a line whose packages are all associated. A line that is only partly
        // covered has image 1, as manualYBaja() checks with 9 of 10.
        QCOMPARE(control<common::TListViewEx>(w, "lineas_ds")->Item(0)->ImageIndex(), 2);
    }

    // The window as a user works it against the lookup services over https:
    // one association by hand, then "Descargar DNA" lists the manifest's bill
    // lines, asks each one's balance (the manifest number holding "," and a
    // blank reaches the service encoded, so it cannot shift the positional
    // fields) and distributes what the lines still lack; "Aceptar" saves both.
    void descargaDnaContraElServicio()
    {
        dst({10, 5});
        test::ScopedRecordingPresenter mensajes;
        test::ScopedModalScript script;
        test::DstBillLinesAnswer lineasManif;
        // Each row holds warehouse, transport type, bill and bill line; the third repeats the
        // first.
        lineasManif.rows = {{1402, 7, 12, 1}, {1402, 7, 12, 2}, {1402, 7, 12, 1}};
        // Answers are queued before the click, because the requests are made while the click is
        // being handled. The balances follow the order in which the bill lines first appear.
        m_fake->enqueue(LookupService::Norva, xml(lineasManif.xml()));
        m_fake->enqueue(LookupService::AfMic, saldo(QStringLiteral("8"), QStringLiteral("2")));
        m_fake->enqueue(LookupService::AfMic, saldo(QStringLiteral("9.5"), QStringLiteral("0")));

        ui::TfrmAsoDstManif w(ds(), *objetos().tipo_transp, *objetos().deposito);
        w.cargo_form();
        muestro(w);
        elijoLinea(w, 1);
        // Has to be registered before the action is triggered: the detail dialog is modal, so
        // trigger() does not return until this function has filled it in and pressed OK.
        script->then([](QDialog &d) {
            tipeo(test::control<QLineEdit>(d, "conoc"), QStringLiteral("12"));
            tipeo(test::control<QLineEdit>(d, "linea"), QStringLiteral("1"));
            tipeo(test::control<QLineEdit>(d, "bultos"), QStringLiteral("3"));
            QTest::mouseClick(test::control<QPushButton>(d, "botonOk"), Qt::LeftButton);
        });
        w.Agregar1->trigger();
        QCOMPARE(script->shown(), QStringList{QStringLiteral("Tfrmdetalle_aso_dst")});
        // The list pads the bill to four digits and its line to three.
        QCOMPARE(filasAsociaciones(w), QStringList{QStringLiteral("0012-001 3 A")});
        // Adding by hand must not contact either service, so the requests counted below belong to
        // the download alone.
        QVERIFY(m_fake->requests().isEmpty());

        QTest::mouseClick(control<QToolButton>(w, "SpeedButton1"), Qt::LeftButton);

        QCOMPARE(mensajes->calls().size(), 0);
        QCOMPARE(consultas(m_fake->requests(LookupService::Norva)),
                 QList<QByteArray>{"ano_ds=2026&num_ds=77&dest=SI"});
        const QList<test::LookupRequest> saldos = m_fake->requests(LookupService::AfMic);
        QCOMPARE(consultas(saldos), (QList<QByteArray>{"7,1,M%2C1%202,1402,20260310,12,1",
                                                      "7,1,M%2C1%202,1402,20260310,12,2"}));
        // After decoding, the manifest is still a single field with its comma and blank, and the
        // warehouse, date and bill line keep their places.
        QCOMPARE(saldos.first().fields(),
                 (QStringList{"7", "1", "M,1 2", "1402", "20260310", "12", "1"}));
        QCOMPARE(m_fake->requests().size(), 3);
        // The header shows the warehouse and transport of the service's rows.
        QCOMPARE(control<QComboBox>(w, "cod_depo")->currentText(), QStringLiteral("1402"));
        // The fixture's own transport type is 6, so the name of type 7 can only come from the
        // service's rows.
        QCOMPARE(control<QComboBox>(w, "tipo_transp")->currentText(), objetos().tipo_transp->doy_nombre(7));
        QCOMPARE(control<common::TListViewEx>(w, "lineas_ds")->Item(0)->ImageIndex(), 2);
        QCOMPARE(control<common::TListViewEx>(w, "lineas_ds")->Item(1)->ImageIndex(), 2);
        // The association list shows the chosen DST line only, so the line is clicked again to
        // list what the download added.
        elijoLinea(w, 1);
        QCOMPARE(filasAsociaciones(w), (QStringList{QStringLiteral("0012-001 3 A"), QStringLiteral("0012-001 6 A"),
                                                   QStringLiteral("0012-002 1 A")}));
        elijoLinea(w, 2);
        QCOMPARE(filasAsociaciones(w), QStringList{QStringLiteral("0012-002 5 A")});

        QTest::mouseClick(control<QPushButton>(w, "botonOk"), Qt::LeftButton);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(mensajes->calls().size(), 0);
        // The Id is read before Inicializar() empties the header, since it is the key for loading
        // the DS again.
        const int id = ds().Id;
        QVERIFY(id > 0);
        ds().Inicializar();
        QVERIFY(ds().Cargo(id));
        QCOMPARE(describo(ds().asociaciones_dst),
                 (QStringList{QStringLiteral("1/1 12-1 3 A"), QStringLiteral("1/2 12-1 6 A"),
                              QStringLiteral("1/3 12-2 1 A"), QStringLiteral("2/1 12-2 5 A")}));
        // Saving also stores the warehouse that the service chose, replacing the one set by dst().
        QCOMPARE(ds().depo_manif, test::semilla::depositoCatorceB);
        QCOMPARE(ds().tipo_transp, 7);
        QCOMPARE(ds().ManDes, QStringLiteral("M,1 2"));
        QCOMPARE(ds().FechaManDes, QStringLiteral("20260310"));
    }

    // A warehouse that the DS's customs office does not have, or a transport
    // type the table lacks, named by the DST data service, is said and leaves
    // the window's choice as it was; the distribution goes on with the
    // service's codes, and "Aceptar" keeps the DS's warehouse and transport.
    void recintoAjeno_data()
    {
        QTest::addColumn<QList<int>>("recintos");    // of the service's rows, all of bill line 12-1
        QTest::addColumn<QList<int>>("transportes"); // of the same rows
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<int>("transporte");         // stored by "Aceptar"
        // One warehouse belongs to customs office 14 and the other to a different office, so the
        // second has a valid code and is still refused.
        const int propio = test::semilla::depositoCatorceA;
        const int otro = test::semilla::depositoColonia;
        const QString uno = QStringLiteral("El servicio de datos de la DST indica el recinto %1, que no es de la "
                                           "aduana 14: el recinto no cambia");
        const QString transporte = QStringLiteral("El servicio de datos de la DST indica el tipo de transporte 99, que "
                                                  "no est\u00e1 en la tabla: el transporte no cambia");
        // The two codes are judged separately: the warehouse is refused while transport type 7,
        // which the table has, is accepted and stored.
        QTest::newRow("unknown code") << QList<int>{999} << QList<int>{7} << uno.arg(999) << 7;
        QTest::newRow("of another office") << QList<int>{otro} << QList<int>{7} << uno.arg(otro) << 7;
        // The message uses the plural and names each refused warehouse once, in the order of the
        // rows, although 999 comes twice.
        QTest::newRow("two, one twice") << QList<int>{999, otro, 999} << QList<int>{7, 7, 7}
                                        << QStringLiteral("El servicio de datos de la DST indica los recintos 999, %1, "
                                                          "que no son de la aduana 14: el recinto no cambia")
                                               .arg(otro)
                                        << 7;
        // The reverse case: the warehouse is the DS's own, and the unknown type leaves the 6 set
        // by dst() in place.
        QTest::newRow("unknown transport type") << QList<int>{propio} << QList<int>{99} << transporte << 6;
        // Two refusals still make one message, with the warehouse's line before the transport's.
        QTest::newRow("both unknown") << QList<int>{999} << QList<int>{99} << uno.arg(999) + u'\n' + transporte
                                      << 6;
    }

    void recintoAjeno()
    {
        QFETCH(QList<int>, recintos);
        QFETCH(QList<int>, transportes);
        QFETCH(QString, mensaje);
        QFETCH(int, transporte);
        dst({10});
        test::ScopedRecordingPresenter mensajes;
        test::DstBillLinesAnswer lineasManif;
        for (qsizetype i = 0; i < recintos.size(); ++i)
            lineasManif.rows.append({recintos.at(i), transportes.at(i), 12, 1});
        m_fake->enqueue(LookupService::Norva, xml(lineasManif.xml()));
        m_fake->enqueue(LookupService::AfMic, saldo(QStringLiteral("8"), QStringLiteral("2")));
        ui::TfrmAsoDstManif w(ds(), *objetos().tipo_transp, *objetos().deposito);
        w.cargo_form();
        muestro(w);

        QTest::mouseClick(control<QToolButton>(w, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(mensajes->calls().size(), 1);
        // The refusal is given as information and not as an error, because the download goes on.
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Info), QStringList{mensaje});
        // Code and name are two combos for the same warehouse, and both must still show the DS's
        // own.
        QCOMPARE(control<QComboBox>(w, "cod_depo")->currentText(), QString::number(test::semilla::depositoCatorceA));
        QCOMPARE(control<QComboBox>(w, "deposito")->currentText(),
                 objetos().deposito->doy_nombre(test::semilla::depositoCatorceA));
        QCOMPARE(control<QComboBox>(w, "tipo_transp")->currentText(), objetos().tipo_transp->doy_nombre(transporte));
        QCOMPARE(m_fake->requests(LookupService::AfMic).size(), 1);
        // The balance is asked with the last row's codes, as the service gave them.
        const QStringList campos = m_fake->requests(LookupService::AfMic).first().fields();
        // The query follows the service even where the window does not: for the row with type 99
        // the first field is 99 while the combo still shows type 6.
        QCOMPARE(campos.at(0), QString::number(transportes.last()));
        QCOMPARE(campos.at(3), QString::number(recintos.last()));
        QCOMPARE(describo(ds().asociaciones_dst), QStringList{QStringLiteral("1/1 12-1 6 A")});

        QTest::mouseClick(control<QPushButton>(w, "botonOk"), Qt::LeftButton);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // The count stays at one, so saving does not repeat the refusal or add another message.
        QCOMPARE(mensajes->calls().size(), 1);
        const int id = ds().Id;
        ds().Inicializar();
        QVERIFY(ds().Cargo(id));
        // What is stored is the choice shown in the window, not the code that was used for asking
        // the balance.
        QCOMPARE(ds().depo_manif, test::semilla::depositoCatorceA);
        QCOMPARE(ds().tipo_transp, transporte);
        QCOMPARE(describo(ds().asociaciones_dst), QStringList{QStringLiteral("1/1 12-1 6 A")});
    }

    // A lookup that fails, or answers what does not read, stops the
    // distribution with one message that names the service, its server and
    // the address asked (then the client's own text, when it has one); the
    // associations made before stay. An answer that reads but lists no bill
    // line says so. The requests wait under the busy cursor.
    void descargaDnaFallida_data()
    {
        QTest::addColumn<Falla>("falla");
        QTest::addColumn<bool>("enManifiesto"); // the manifest data service fails, after the DST's answered
        QTest::addColumn<QString>("mensaje");   // its first line; %1 the server
        QTest::addColumn<bool>("tecnico");      // the address is followed by the client's own text

        const QString dst = QStringLiteral("servicio de datos de la DST");
        const QString manifiesto = QStringLiteral("servicio de datos del manifiesto");
        // Filled in two steps: the service's name goes in first, and the server's %1 is appended
        // afterwards. If they were joined before arg(), both marks would receive the service's
        // name.
        const QString consulta = QStringLiteral("No se pudo consultar el %1: ");
        const QString lectura = QStringLiteral("No se pudo leer la respuesta del %1 en %2");
        const QString estado = QStringLiteral("el servidor %1 respondi\u00f3 con el estado HTTP 500");
        const QString rechazada = QStringLiteral("conexi\u00f3n rechazada por %1");
        const QString agotado = QStringLiteral("sin respuesta de %1 (tiempo agotado)");
        // The same four failures are repeated for each service, so the first and the later request
        // are held to the same wording.
        for (const bool enManifiesto : {false, true}) {
            const QString servicio = enManifiesto ? manifiesto : dst;
            const char *cual = enManifiesto ? "manifest data: " : "DST data: ";
            // Status 500 is a complete HTTP answer, so there is no client text and the second line
            // of the message is the bare address.
            QTest::addRow("%sHTTP 500", cual) << Falla::Estado500 << enManifiesto << consulta.arg(servicio) + estado
                                              << false;
            // Here arg() puts in the service and turns %2 into %1, the mark that the test later
            // replaces with the server.
            QTest::addRow("%sa proxy's page", cual) << Falla::NoXml << enManifiesto
                                                    << lectura.arg(servicio, QStringLiteral("%1")) << true;
            QTest::addRow("%srefused", cual) << Falla::Rechazada << enManifiesto << consulta.arg(servicio) + rechazada
                                             << true;
            QTest::addRow("%stime-out", cual) << Falla::TiempoAgotado << enManifiesto
                                              << consulta.arg(servicio) + agotado << true;
        }
        QTest::newRow("no bill line") << Falla::SinLineas << false
                                      << QStringLiteral("No hay asociaciones al cabezal de esta DST") << false;
    }

    void descargaDnaFallida()
    {
        QFETCH(Falla, falla);
        QFETCH(bool, enManifiesto);
        QFETCH(QString, mensaje);
        QFETCH(bool, tecnico);
        dst({10});
        // An association of 3 packages made beforehand, which must come through the failed
        // download unchanged.
        model::ds_asociacion_dst *hecha = ds().asociaciones_dst.add();
        hecha->linea_ds = 1;
        hecha->orden = 1;
        hecha->conocimiento = 12;
        hecha->linea = 1;
        hecha->bultos = 3;
        hecha->tipo_reg = QStringLiteral("A");
        test::ScopedRecordingPresenter mensajes;

        // Services of this run alone, so that nothing listens on their port once they stop.
        auto servicios = std::make_unique<test::FakeLookupServices>();
        QVERIFY(servicios->isRunning());
        // Built while the services exist, because the refused cases destroy them before the
        // message is compared.
        const QString servidor = QStringLiteral("127.0.0.1:%1").arg(servicios->port());
        // Points the lookups at these services instead of the shared ones; init() undoes it before
        // the next row.
        common::WriteIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"),
                                servicios->baseUrl());
        test::DstBillLinesAnswer lineasManif;
        if (falla != Falla::SinLineas)
            lineasManif.rows = {{1402, 7, 12, 1}};
        // Begins as the proper answer of the service under test, so that a case below changes only
        // what makes it fail.
        LookupAnswer falladas = saldo(QStringLiteral("8"), QStringLiteral("0"));
        if (!enManifiesto)
            falladas = xml(lineasManif.xml());
        switch (falla) {
        case Falla::Estado500:
            falladas = LookupAnswer{500, "<error>interno</error>", 0};
            break;
        case Falla::NoXml:
            // Status 200 lets the page through as an answer, so the failure shows only when it is
            // read as XML.
            falladas = LookupAnswer{200, kPaginaProxy, 0};
            break;
        case Falla::TiempoAgotado:
            // The body is still the proper one but arrives after 2500 ms, later than the time-out
            // set here, so lateness is the only thing wrong.
            common::WriteUserSettingInt(QStringLiteral("HTTPTIMEOUT"), 1);
            falladas.delayMs = 2500;
            break;
        // Neither case needs a changed answer: a refused connection comes from stopping the
        // services, and the list without rows was already left empty above.
        case Falla::Rechazada:
        case Falla::SinLineas:
            break;
        }
        // When the manifest service is the one to fail, the DST service must answer properly
        // first, or its balance would never be asked.
        servicios->enqueue(LookupService::Norva, enManifiesto ? xml(lineasManif.xml()) : falladas);
        servicios->enqueue(LookupService::AfMic, falladas);
        const bool rechaza = falla == Falla::Rechazada;
        // For the first request to be refused the services have to be gone before the window asks
        // anything.
        if (rechaza && !enManifiesto)
            servicios.reset();

        ui::TfrmAsoDstManif w(ds(), *objetos().tipo_transp, *objetos().deposito);
        w.cargo_form();
        muestro(w);
        // Each request waits under the busy cursor; the message does not.
        QStringList urls;
        QList<bool> ocupado;
        // Wraps the real request instead of replacing it, so the failures come from the real
        // client while addresses and cursor are recorded.
        w.setPedido([&](const QString &url) {
            urls.append(url);
            // overrideCursor() returns null when no cursor has been set, hence the check before
            // looking at its shape.
            const QCursor *cursor = QGuiApplication::overrideCursor();
            ocupado.append(cursor && cursor->shape() == Qt::WaitCursor);
            const ui::PedidoServicio p = ui::pidoServicio(url);
            // Nothing listens there any more when the balance is asked.
            if (rechaza)
                servicios.reset();
            return p;
        });
        QTest::mouseClick(control<QToolButton>(w, "SpeedButton1"), Qt::LeftButton);

        QCOMPARE(mensajes->calls().size(), 1);
        const QStringList errores = mensajes->texts(PresenterCall::Kind::Error);
        QCOMPARE(errores.size(), 1);
        const QStringList lineas = errores.first().split(u'\n');
        // Uses replace() and not arg(), because the text for no bill lines has no mark to fill.
        QCOMPARE(lineas.first(), QString(mensaje).replace(QStringLiteral("%1"), servidor));
        // A failed DST lookup ends the download at once, while a failing manifest service is
        // reached only by the second request.
        QCOMPARE(urls.size(), enManifiesto ? 2 : 1);
        if (falla == Falla::SinLineas) {
            QCOMPARE(lineas.size(), 1);
        } else {
            QCOMPARE(lineas.size(), 2);
            // The client's wording is not fixed here; it is enough that some text follows the
            // address and the ": ". The last address recorded is the one that failed.
            if (tecnico)
                QVERIFY2(lineas.at(1).startsWith(urls.last() + QStringLiteral(": "))
                             && lineas.at(1).size() > urls.last().size() + 2,
                         qPrintable(lineas.at(1)));
            else
                QCOMPARE(lineas.at(1), urls.last());
        }
        QCOMPARE(ocupado, QList<bool>(urls.size(), true));
        // The busy cursor must be taken off after a failure too, or it would stay over the whole
        // application.
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(describo(ds().asociaciones_dst), QStringList{QStringLiteral("1/1 12-1 3 A")});
        // With 3 of 10 packages associated the line keeps the image for partly covered.
        QCOMPARE(control<common::TListViewEx>(w, "lineas_ds")->Item(0)->ImageIndex(), 1);
    }

    // Calls the button's handler with an answer that has no rows. The count of one shows that no
    // balance is asked when there is no bill line to ask about.
    void descargaSinLineas()
    {
        dst({10});
        test::ScopedRecordingPresenter mensajes;
        ui::TfrmAsoDstManif w(ds(), *objetos().tipo_transp, *objetos().deposito);
        w.cargo_form();
        int pedidos = 0;
        w.setPedido([&pedidos](const QString &) {
            ++pedidos;
            return ok(respuestaDst({}));
        });
        w.SpeedButton1Click();
        QCOMPARE(pedidos, 1);
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error),
                 QStringList{QStringLiteral("No hay asociaciones al cabezal de esta DST")});
        QCOMPARE(ds().asociaciones_dst.Count(), 0);
    }

    // OK of the detail dialog takes only positive numbers, checked in the
    // order of the controls.
    void detalle_data()
    {
        QTest::addColumn<QString>("conoc");
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("bultos");
        QTest::addColumn<QString>("foco");
        // An empty focus name marks the row that OK must accept; the others name the control that
        // has to get the focus.
        const QString ninguno;
        // Packages may have decimals, unlike the bill line, which is refused as 1.5 further down.
        QTest::newRow("correcto") << QStringLiteral("12") << QStringLiteral("3") << QStringLiteral("4.5") << ninguno;
        QTest::newRow("conocimiento vacio") << QString() << QStringLiteral("3") << QStringLiteral("4") << QStringLiteral("conoc");
        QTest::newRow("conocimiento cero") << QStringLiteral("0") << QStringLiteral("3") << QStringLiteral("4") << QStringLiteral("conoc");
        QTest::newRow("conocimiento negativo") << QStringLiteral("-5") << QStringLiteral("3") << QStringLiteral("4") << QStringLiteral("conoc");
        QTest::newRow("conocimiento texto") << QStringLiteral("12a") << QStringLiteral("3") << QStringLiteral("4") << QStringLiteral("conoc");
        QTest::newRow("linea vacia") << QStringLiteral("12") << QString() << QStringLiteral("4") << QStringLiteral("linea");
        QTest::newRow("linea con decimales") << QStringLiteral("12") << QStringLiteral("1.5") << QStringLiteral("4") << QStringLiteral("linea");
        QTest::newRow("bultos cero") << QStringLiteral("12") << QStringLiteral("3") << QStringLiteral("0") << QStringLiteral("bultos");
        QTest::newRow("bultos negativos") << QStringLiteral("12") << QStringLiteral("3") << QStringLiteral("-1") << QStringLiteral("bultos");
        QTest::newRow("bultos texto") << QStringLiteral("12") << QStringLiteral("3") << QStringLiteral("x") << QStringLiteral("bultos");
    }

    void detalle()
    {
        QFETCH(QString, conoc);
        QFETCH(QString, linea);
        QFETCH(QString, bultos);
        QFETCH(QString, foco);

        test::ScopedRecordingPresenter mensajes;
        model::ds_asociacion_dst aso;
        // Three values that no row types in, so a refused OK can be seen to leave the association
        // as it was.
        aso.conocimiento = 7;
        aso.linea = 8;
        aso.bultos = 9;
        ui::Tfrmdetalle_aso_dst d;
        d.cargo_form(aso);
        QCOMPARE(control<QLineEdit>(d, "bultos")->text(), QStringLiteral("          9.000"));
        muestro(d);
        tipeo(control<QLineEdit>(d, "conoc"), conoc);
        tipeo(control<QLineEdit>(d, "linea"), linea);
        tipeo(control<QLineEdit>(d, "bultos"), bultos);
        QTest::mouseClick(control<QPushButton>(d, "botonOk"), Qt::LeftButton);

        if (foco.isEmpty()) {
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QVERIFY(mensajes->calls().isEmpty());
            // The dialog edits only bill, line and packages; linea_ds and orden stay 0 and
            // tipo_reg stays empty.
            QCOMPARE(describo(d.asociacion()), QStringLiteral("0/0 12-3 4.5 "));
        } else {
            // A refused OK keeps the dialog open, gives one error and moves the focus to the
            // control at fault, without copying even the fields that were correct.
            QVERIFY(d.isVisible());
            QCOMPARE(mensajes->texts(PresenterCall::Kind::Error).size(), 1);
            QCOMPARE(nombreFoco(d), foco);
            QCOMPARE(describo(d.asociacion()), QStringLiteral("0/0 7-8 9 "));
        }
    }

    // Adding by hand, cancelling an addition, marking, deleting (a numbered
    // one is kept as "B", the others renumbered) and saving with "Aceptar".
    void manualYBaja()
    {
        dst({10, 5});
        test::ScopedRecordingPresenter mensajes;
        test::ScopedModalScript script;
        ui::TfrmAsoDstManif w(ds(), *objetos().tipo_transp, *objetos().deposito);
        w.cargo_form();
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Asociaciones Dst-Manifiesto - DST: DST-77"));
        QCOMPARE(control<QLineEdit>(w, "fecha")->displayText(), QStringLiteral("10/03/2026"));

        // Nothing without a selected line.
        w.Agregar1Click();
        // No dialog was opened, so the action ended before asking for any data.
        QCOMPARE(script->shown().size(), 0);

        elijoLinea(w, 1);
        // Queues the script and then opens the dialog, in that order because the call returns only
        // once the dialog is closed. The fields must be empty each time, with no values left from
        // the addition before.
        auto agrego = [&](const QString &conoc, const QString &linea, const QString &bultos) {
            script->then([=](QDialog &d) {
                auto &det = static_cast<ui::Tfrmdetalle_aso_dst &>(d);
                QVERIFY(control<QLineEdit>(det, "conoc")->text().isEmpty());
                control<QLineEdit>(det, "conoc")->setText(conoc);
                control<QLineEdit>(det, "linea")->setText(linea);
                control<QLineEdit>(det, "bultos")->setText(bultos);
                det.accept();
            });
            w.Agregar1Click();
        };
        agrego(QStringLiteral("11"), QStringLiteral("1"), QStringLiteral("3"));
        agrego(QStringLiteral("12"), QStringLiteral("2"), QStringLiteral("4"));
        agrego(QStringLiteral("13"), QStringLiteral("3"), QStringLiteral("2"));
        // The fourth addition is cancelled. That the script has nothing pending proves the dialog
        // did open, and the list below must still hold three.
        script->thenReject();
        w.Agregar1Click();
        QCOMPARE(script->pending(), 0);
        QCOMPARE(describo(ds().asociaciones_dst),
                 (QStringList{QStringLiteral("1/1 11-1 3 A"), QStringLiteral("1/2 12-2 4 A"), QStringLiteral("1/3 13-3 2 A")}));
        QCOMPARE(control<common::TListViewEx>(w, "asociaciones")->ItemCount(), 3);
        QCOMPARE(control<common::TListViewEx>(w, "asociaciones")->Item(0)->text(0), QStringLiteral("0011"));
        // 3 + 4 + 2 make 9 of the 10 packages, so the line is only partly covered.
        QCOMPARE(control<common::TListViewEx>(w, "lineas_ds")->Item(0)->ImageIndex(), 1);

        // The first is registered; deleting it keeps it for cancelling at customs.
        elijoAsociacion(w, 1);
        w.Numerada1Click();
        // Marking an association as registered clears the "A" it got when it was added.
        QCOMPARE(ds().asociaciones_dst.getitem(0)->tipo_reg, QString());
        elijoAsociacion(w, 1);
        w.Eliminar1Click();
        // The second is not: it goes, the third becomes the second.
        elijoAsociacion(w, 2);
        w.Eliminar1Click();
        QCOMPARE(describo(ds().asociaciones_dst),
                 (QStringList{QStringLiteral("1/1 11-1 3 B"), QStringLiteral("1/2 13-3 2 A")}));
        QCOMPARE(control<common::TListViewEx>(w, "asociaciones")->ItemCount(), 2);
        QCOMPARE(control<common::TListViewEx>(w, "asociaciones")->Item(0)->text(3), QStringLiteral("B"));

        // Cancelling a change leaves the association as it was.
        elijoAsociacion(w, 2);
        script->then([](QDialog &d) {
            auto &det = static_cast<ui::Tfrmdetalle_aso_dst &>(d);
            // The edit shows the bill padded with blanks to four places, where the list pads it
            // with zeros.
            QCOMPARE(control<QLineEdit>(det, "conoc")->text(), QStringLiteral("  13"));
            control<QLineEdit>(det, "conoc")->setText(QStringLiteral("99"));
            det.reject();
        });
        w.Modificar1Click();
        QCOMPARE(describo(*ds().asociaciones_dst.getitem(1)), QStringLiteral("1/2 13-3 2 A"));

        QTest::mouseClick(control<QPushButton>(w, "botonOk"), Qt::LeftButton);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(mensajes->calls().isEmpty());
        const int id = ds().Id;
        QVERIFY(id > 0);
        ds().Inicializar();
        QVERIFY(ds().Cargo(id));
        QCOMPARE(describo(ds().asociaciones_dst),
                 (QStringList{QStringLiteral("1/1 11-1 3 B"), QStringLiteral("1/2 13-3 2 A")}));
        // The registered mark must survive both the deletion and the save, as it is what separates
        // this row from one that is simply removed.
        QVERIFY(ds().asociaciones_dst.getitem(0)->numerado);
        QCOMPARE(ds().asociaciones_dst.getitem(0)->estado, 2);
        QCOMPARE(ds().ManDes, QStringLiteral("M,1 2"));
        QCOMPARE(ds().FechaManDes, QStringLiteral("20260310"));
        QCOMPARE(ds().depo_manif, test::semilla::depositoCatorceA);
        QCOMPARE(ds().tipo_transp, 6);
    }

    // As a user works the window: a click on a DST line lists its
    // associations; a click in the manifest, Ctrl+A and typing replace it;
    // Tab reaches the date, typed from a click at its start; Enter saves.
    void usuarioEditaElManifiesto()
    {
        dst({10, 5});
        model::ds_asociacion_dst *a = ds().asociaciones_dst.add();
        a->linea_ds = 2;
        a->orden = 1;
        a->conocimiento = 12;
        a->linea = 1;
        a->bultos = 5;
        a->tipo_reg = QStringLiteral("A");
        test::ScopedRecordingPresenter mensajes;
        ui::TfrmAsoDstManif w(ds(), *objetos().tipo_transp, *objetos().deposito);
        w.cargo_form();
        muestro(w);

        auto *lineas = control<common::TListViewEx>(w, "lineas_ds");
        // Item views receive the mouse in their viewport, so the click goes there, at the centre
        // of the row. Unlike elijoLinea(), it goes through the real selection and signals.
        QTest::mouseClick(lineas->viewport(), Qt::LeftButton, {}, lineas->visualItemRect(lineas->Item(0)).center());
        QCOMPARE(filasAsociaciones(w), QStringList());
        QTest::mouseClick(lineas->viewport(), Qt::LeftButton, {}, lineas->visualItemRect(lineas->Item(1)).center());
        QCOMPARE(filasAsociaciones(w), QStringList{QStringLiteral("0012-001 5 A")});

        auto *manifiesto = control<QLineEdit>(w, "manifiesto");
        QTest::mouseClick(manifiesto, Qt::LeftButton);
        QTest::keyClick(manifiesto, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(manifiesto, QStringLiteral("M,9 9"));
        QTest::keyClick(manifiesto, Qt::Key_Tab);
        auto *fecha = control<QLineEdit>(w, "fecha");
        QCOMPARE(QApplication::focusWidget(), fecha);
        // Clicks three pixels from the left edge to put the cursor at the first place of the mask;
        // from elsewhere the digits would not fill it from the start.
        QTest::mouseClick(fecha, Qt::LeftButton, {}, QPoint(3, fecha->height() / 2));
        // Only the eight digits are typed, as the mask already supplies the slashes.
        QTest::keyClicks(fecha, QStringLiteral("01042026"));
        QCOMPARE(fecha->displayText(), QStringLiteral("01/04/2026"));
        // Return is pressed in the date field itself, so it has to reach the default button for
        // the window to close as accepted.
        QTest::keyClick(fecha, Qt::Key_Return);

        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(mensajes->calls().isEmpty());
        const int id = ds().Id;
        ds().Inicializar();
        QVERIFY(ds().Cargo(id));
        QCOMPARE(ds().ManDes, QStringLiteral("M,9 9"));
        QCOMPARE(ds().FechaManDes, QStringLiteral("20260401"));
        QCOMPARE(describo(ds().asociaciones_dst), QStringList{QStringLiteral("2/1 12-1 5 A")});
    }

    void nombresAccesiblesYPantalla()
    {
        dst({10, 5});
        model::ds_asociacion_dst *a = ds().asociaciones_dst.add();
        a->linea_ds = 1;
        a->orden = 1;
        a->conocimiento = 12;
        a->linea = 1;
        a->bultos = 6;
        a->tipo_reg = QStringLiteral("A");
        ui::TfrmAsoDstManif w(ds(), *objetos().tipo_transp, *objetos().deposito);
        w.cargo_form();
        w.show();
        // Choosing the line fills the association list, so the window is checked and its picture
        // kept with rows in both lists.
        elijoLinea(w, 1);
        // The helper returns the controls that lack an accessible name, so an empty list is a pass
        // and a failure shows which ones are wanting.
        QCOMPARE(test::sinNombreAccesible(&w), QStringList());
        ui::Tfrmdetalle_aso_dst d;
        QCOMPARE(test::sinNombreAccesible(&d), QStringList());
        test::guardoPantalla(&w, QStringLiteral("asociaciones_dst"));
    }
};

// Q_OBJECT is used inside a .cpp here, so the code that moc makes for the class has to be included
// at the end, after its declaration.
NORVA_DB_WIDGET_TEST_MAIN(DstAsoTest)
#include "dst_aso_test.moc"
