/*
 * Checks how the answers of two HTTPS lookup services, one for warehouse stock movements and one
 * for manifest bill lines, become lines, containers and associations of the shared DS. The two
 * processing functions are tested directly first, then through the dialogs that call them. Free
 * helpers build sample answers and flatten the resulting objects into bar-separated text, so one
 * comparison covers a whole object. initTestCase builds the database fixture, fake service, memory
 * clipboard and fixed clock; init restores default answers, time-out and an empty DS ahead of each
 * slot and data row, but does not clear the database. One long test goes from pasted rows in the
 * main window to the stored DS and its message.
 */
#include "fakes/fake_http_server.h"
#include "fakes/fake_lookup_services.h"
#include "fakes/test_pki.h"
#include "support/controles.h"
#include "support/fixed_clock.h"
#include "support/modal_script.h"
#include "support/espera_corta.h"
#include "support/recording_presenter.h"
#include "support/sql_helpers.h"
#include "support/test_main.h"
#include "support/ui_fixture.h"

#include <common/combo_items.h>
#include <common/db/transaction.h>
#include <common/desktop_services.h>
#include <common/http/curl_global.h>
#include <common/http/https_client.h>
#include <common/registry_store.h>
#include <common/settings.h>
#include <common/widgets/list_view_ex.h>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/lugares.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/config_ds.h>
#include <model/ds_mensaje.h>
#include <model/ds_cabezal.h>
#include <ui/generate/ds_formGNManif.h>
#include <ui/generate/ds_frmgeneromanif.h>
#include <ui/generate/ds_frmgeneromov.h>
#include <ui/generate/ds_frmnuevomov.h>
#include <ui/generate/generacion.h>
#include <ui/principal.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <optional>

using namespace norva;
using norva::test::BillLineAnswer;
using norva::test::control;
using norva::test::LookupAnswer;
using norva::test::LookupService;
using norva::test::PresenterCall;
using norva::test::StockAnswer;
using norva::test::XmlValue;
using norva::ui::generate::FilaManifiesto;
using norva::ui::generate::Movimiento;

namespace {

// Key under which the tests write HTTPTIMEOUT, the client's wait in seconds. init puts it back to
// 20, so a test may lower it to 1 without restoring it.
const QString kUserKey = QStringLiteral("Software\\Tramacorp\\NORVA");
const QString kPuerto = QStringLiteral("DEPOSITO EJEMPLO PUERTO"); // 101, office 1
const QString kColonia = QStringLiteral("DEPOSITO COLONIA");       // 201, office 2
// Document number of the declarant. initTestCase stores it in the configuration, and a line
// generated from stock must then carry it as its consignee, with document type 4.
const QString kRuc = QStringLiteral("210000000018");
const QString kDeclarante = QStringLiteral("DESPACHANTE EJEMPLO");
const QString kFrigorifico = QStringLiteral("Frigorifico Este");
const QString kTransportista = QStringLiteral("TRANSPORTES DEL NORTE");

// Wraps a body as an immediate success. The last member is the delay in milliseconds before the
// service answers; the time-out tests set it to 8000 instead of 0.
LookupAnswer xml(const QByteArray &body)
{
    return LookupAnswer{200, body, 0};
}

// A stock answer with every value the processing reads.
StockAnswer stock(const QString &total = QStringLiteral("10"), const QString &used = QStringLiteral("4"),
                  const QString &state = QStringLiteral("ACT"))
{
    // With the defaults, 10 packages held less 4 used leave 6, and the weight follows in
    // proportion: 1000 * 6 / 10 = 600. The expected lines below rest on these two results.
    StockAnswer a;
    a.total = total;
    a.used = used;
    a.state = state;
    // DESCRIPCION must stay the first entry: the row of stockAnswers_data without a description
    // drops it with removeFirst. The other values are changed by name through cambioValor.
    a.extra = {{"DESCRIPCION", "Cajas de fruta"}, {"TIPO_BULTO", "CAJ"}, {"PESO", "1000"}, {"DEPOSITO", "101"},
               {"MOVIMIENTO", "345"}, {"ANO_MOV", "2024"}};
    // The two containers differ on purpose. The first has blanks around its number and seal, which
    // must be trimmed, and a tare of 2200 that ends up as its linked weight. The second has no
    // type and no tare, so its size stays empty and its weight is 0, but it has two seals.
    a.rawExtra = "<CONTENEDORES><C><NUMERO> CSQU3054383 </NUMERO><TIPO>22G1</TIPO><PRECINTO1> S-1 </PRECINTO1>"
                 "<TARA>2200</TARA></C><C><NUMERO>MSKU9070323</NUMERO><PRECINTO1>P1</PRECINTO1>"
                 "<PRECINTO2>P2</PRECINTO2></C></CONTENEDORES>";
    return a;
}

// Builds the default answer and lets the caller edit it before it is turned into XML, so a data
// row states just its difference from the normal case.
StockAnswer stockCon(std::function<void(StockAnswer &)> cambio)
{
    StockAnswer a = stock();
    cambio(a);
    return a;
}

void cambioValor(QList<XmlValue> &valores, const QString &nombre, const QString &valor)
{
    // Overwrites every pair with that name and adds nothing: a name that is not in the list leaves
    // the answer as it was, and the test would then run on the default value.
    for (XmlValue &v : valores)
        if (v.first == nombre)
            v.second = valor;
}

// A bill-line answer with every value the processing reads.
BillLineAnswer bill(std::function<void(BillLineAnswer &)> cambio = {})
{
    // Here 10 less 5 leaves 5 packages, and 500 * 5 / 10 = 250 of weight. These are the amounts in
    // the expected manifest lines.
    BillLineAnswer a;
    a.total = QStringLiteral("10");
    a.used = QStringLiteral("5");
    // CGNroMic comes with blanks around it, and the association must hold the trimmed 2024M01.
    // RGDepId 101 is a warehouse of office 1, which is why the DS ends on office 1 whatever office
    // it began with.
    a.manifestExtra = {{"CGTpoTrans", "6"}, {"CGTpoMic", "1"}, {"CGNroMic", " 2024M01 "}, {"RGDepId", "101"},
                       {"CGFchArr", "20240105"}};
    // CGConConsig is the document number of the consignee that initTestCase stores, so by default
    // the name comes from the catalog; this answer carries no name of its own.
    a.billExtra = {{"CGPtoEmbar", "BR RIG"}, {"CGDestFMer", "PY ASU"}, {"CGConConsig", "210011220019"},
                   {"CGCodDoc", "4"}, {"CGNroConDNA", "AB12"}};
    a.lineExtra = {{"CGDesc", "Bobinas de acero"}, {"CGLinTipBul", "BOB"}, {"CGLinPesBru", "500"}, {"CGNroLin", "7"}};
    // The line gives just the container's number. Its size and seals are in the CONTENEDOR block
    // under the root, so the processing has to join the two by number after trimming the blanks
    // given here.
    a.lineRaw = "<LINEA_CONTENEDORES><F><CGNroConLin> TGHU1234567 </CGNroConLin></F></LINEA_CONTENEDORES>";
    a.rootExtra = "<CONTENEDOR><F><CGNroConte>TGHU1234567</CGNroConte><CGCodTamId>45G1</CGCodTamId>"
                  "<CGConPrec1>A1</CGConPrec1><CGConPrec2></CGConPrec2></F></CONTENEDOR>";
    // The default argument is an empty std::function, and calling one throws
    // std::bad_function_call, so plain bill() has to skip the call.
    if (cambio)
        cambio(a);
    return a;
}

QString n(double v)
{
    // The default format keeps six significant digits: 600 becomes "600" and 2200 becomes "2200",
    // but 1234567 would become "1.23457e+06". Test amounts with more digits would be compared
    // rounded.
    return QString::number(v);
}

QString lineaTexto(const model::ds_linea &l)
{
    // Order of the fields: loading, destination and unloading ports, destination country,
    // description, package type, package count, gross weight, marks and record type. The expected
    // strings in both answer tables follow it, so a change here means rewriting them.
    return QStringList{l.PuerEmb, l.PuerDestino, l.PuerDescarga, QString::number(l.PaisDestino), l.Descripcion,
                       l.TpoBul, n(l.CntBul), n(l.PesBru), l.Marcas, l.TipoReg}
        .join(u'|');
}

QString consignatarioTexto(const model::ds_linea &l)
{
    // Gives name, document number and document type. manifestConsignee cuts the number back out as
    // section 1, so the order matters beyond the comparison itself.
    return QStringList{l.NbCons, l.NDCons, QString::number(l.DTDCons)}.join(u'|');
}

QString asociacionTexto(const model::ds_asociacion &a)
{
    // The linked containers go into one field as number:weight pairs separated by commas, which
    // keeps the count of bar-separated fields fixed however many containers there are.
    QStringList vinculos;
    for (int i = 0; i < a.contenedores.Count(); ++i)
        vinculos << a.contenedores.getitem(i)->numero + u':' + n(a.contenedores.getitem(i)->peso_bruto);
    // There are 15 fields, counted from 0. The shared-container tests pick the stock number as
    // section 9 and the container links as section 14, so a field added or moved here must be
    // followed there.
    return QStringList{QString::number(a.tipo),        QString::number(a.tipo_transporte),
                       QString::number(a.tipo_manifiesto), a.numero_manif,
                       a.cod_recinto,                  a.arribo,
                       a.numero_conoc,                 QString::number(a.numero_linea),
                       a.cod_depo,                     n(a.nro_stock),
                       QString::number(a.ano_mov),     n(a.cant_bultos),
                       n(a.bruto),                     a.tipo_reg,
                       vinculos.join(u',')}
        .join(u'|');
}

QStringList contenedoresTexto(const model::ds_cabezal &ds)
{
    // Gives one entry per container as number|size|seals|record type, in DS order. Seals are
    // joined by commas, so MSKU9070323 without a size reads "MSKU9070323||P1,P2|A".
    QStringList lista;
    for (int i = 0; i < ds.contenedores.Count(); ++i) {
        const model::ds_contenedor *c = ds.contenedores.GetItem(i);
        QStringList sellos;
        for (int j = 0; j < c->precintos.Count(); ++j)
            sellos << c->precintos.getitem(j)->precinto;
        lista << c->Numero + u'|' + c->Tamano + u'|' + sellos.join(u',') + u'|' + c->tipo_reg;
    }
    return lista;
}

QStringList filasError(common::TListViewEx *lista)
{
    // Collects the caption of each error row in display order. An empty result means that the run
    // reported no failure in the list.
    QStringList filas;
    for (int i = 0; i < lista->ItemCount(); ++i)
        filas << lista->Item(i)->Caption();
    return filas;
}

QList<QByteArray> consultas(const QList<test::LookupRequest> &pedidos)
{
    // Takes the query as it travelled, before decoding, so the tests can check the
    // percent-encoding and the order of the parameters as well as their values.
    QList<QByteArray> lista;
    for (const test::LookupRequest &p : pedidos)
        lista << p.rawQuery;
    return lista;
}

} // namespace

// Holds the fixture for the whole run. The slots work on one shared DS through m_base, so a helper
// or test that needs a clean DS empties it itself or relies on init.
class GenerateTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::UiBase> m_base;
    std::unique_ptr<common::CurlGlobal> m_curl;
    std::unique_ptr<test::HttpsLookupServices> m_fake;
    // Optional because the clock may be fixed only once initTestCase runs; emplace starts it and
    // the reset in cleanupTestCase ends it.
    std::optional<test::ScopedFixedClock> m_reloj;

    // These three accessors read through m_base and are valid only between initTestCase and
    // cleanupTestCase. ds() hands out the same object that the dialogs receive, so a test sees
    // their changes directly.
    ui::ObjetosCompartidos &objetos() { return m_base->objetos(); }
    model::ds_cabezal &ds() { return *objetos().ds_cabezal; }
    ui::generate::Fuentes fuentes() { return ui::fuentesGeneracion(objetos()); }

    QString stockSolo(const QByteArray &respuesta, int codAdu, const QString &destino, const QString &descarga,
                      const QStringList &lista = {})
    {
        // Emptying the DS first makes the counts checked afterwards belong to this one answer. A
        // test that needs two answers in one DS has to call proceso_xml itself.
        ds().Inicializar();
        ds().CodAdu = codAdu;
        // The fixed warehouse, number and year are what the error text quotes, as in "Deposito:
        // 0101 Stock: 345 Año: 2024". The result is that text, or an empty string when a line was
        // added.
        return ui::generate::proceso_xml(respuesta, ds(), fuentes(), QStringLiteral("0101"), QStringLiteral("345"),
                                         QStringLiteral("2024"), destino, descarga, lista);
    }

    QString manifSolo(const QByteArray &respuesta, int codAdu, const QString &destino, const QString &descarga)
    {
        ds().Inicializar();
        ds().CodAdu = codAdu;
        // The arrival date goes in as 20240105 and comes back in error texts as 05/01/2024. As
        // with stockSolo, an empty result means success.
        return ui::generate::procesoXmlManif(respuesta, ds(), fuentes(), QStringLiteral("2024M01"),
                                               QStringLiteral("20240105"), QStringLiteral("AB12"), QStringLiteral("7"),
                                               QStringLiteral("0101"), destino, descarga);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The fixture comes first because the catalogs filled further down are reached through it.
        // Qt Test runs none of the test slots if a check fails here.
        m_base = std::make_unique<test::UiBase>(QStringLiteral("GENERA"));
        m_curl = std::make_unique<common::CurlGlobal>();
        // Several expected values depend on this date: the entry dialog offers 2024 as the year,
        // and choosing AEREO sets 06/05/2024 as the arrival date.
        m_reloj.emplace(QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12)));
        // libcurl honours the proxy variables of the environment. Clearing them keeps the requests
        // to the local fake from being sent to a proxy of the machine that runs the tests.
        test::clearProxyEnvironment();
        // The services answer over https with a certificate of a test CA.
        m_fake = std::make_unique<test::HttpsLookupServices>();
        QVERIFY(m_fake->isRunning());

        // The one declarant, and a consignee the catalog already holds.
        model::config_ds &config = *objetos().config_ds;
        // The stored name and number are what the stock lines must show as their consignee.
        // generatedMessage also picks the declarant by this name in the DS window.
        config.cargo();
        config.nombre = kDeclarante;
        config.ruc = kRuc;
        config.salvo();
        model::consignatario &c = *objetos().consignatario;
        c.inicializo();
        c.nombre = kFrigorifico;
        // The catalog object has two spellings of type and number, and both are set so that they
        // agree before it is stored. cargo_numero(4, ...) later finds the record by this type and
        // number.
        c.tipo_doc = c.TipoDocumento = 4;
        c.nro_doc = c.NumeroDocumento = QStringLiteral("210011220019");
        c.salvo();
        // The dialogs read pasted rows through common::clipboard(). With the memory version the
        // paste tests set that text themselves and do not depend on the desktop's clipboard.
        common::setClipboard(std::make_shared<common::MemoryClipboard>());
        // The carrier must be in the catalog before generatedMessage opens the DS window, where it
        // is chosen from the list by this name.
        model::empresa_transportista &t = *objetos().empresa_transportista;
        t.nombre = kTransportista;
        t.ruc = QStringLiteral("215555550011");
        t.tipo_doc = 4;
        t.salvo();
    }

    // Qt Test calls this before each test slot and again before each data row, so a row may change
    // the server address, the time-out or the default answers without undoing it.
    void init()
    {
        // One row of stockDialogFailures points the server setting at an address that does not
        // answer and leaves it so. Directing the client to the fake again here is what lets the
        // next rows reach it.
        m_fake->use();
        common::RegistryStore().writeInt(kUserKey, QStringLiteral("HTTPTIMEOUT"), 20);
        // Forgets the requests recorded so far but not the default answers: stockDialog calls it
        // halfway through and its next request still gets the default stock answer.
        m_fake->clear();
        // A default answer serves a request for which nothing is queued. Answers given with
        // enqueue are used first and in order, one per request.
        m_fake->setDefaultAnswer(LookupService::Conoc, xml(bill().xml()));
        m_fake->setDefaultAnswer(LookupService::MovStock, xml(stock().xml()));
        ds().Inicializar();
    }

    void cleanupTestCase()
    {
        // The clipboard and the trusted roots are settings of the whole process, so they are put
        // back before the objects go. m_base was built first and is released last, so the fake and
        // the clock do not outlive it.
        common::setClipboard(nullptr);
        common::setTrustedRootsFile(QString());
        m_fake.reset();
        m_reloj.reset();
        m_base.reset();
    }

    // One stock answer turned into a line, or the row that says why not.
    void stockAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("codAdu");
        QTest::addColumn<QString>("destino");
        QTest::addColumn<QString>("descarga");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("linea");
        // The office expected in the DS afterwards. It follows the warehouse named in the answer,
        // not the office the DS began with, so the rows starting at office 14 or 2 with warehouse
        // 101 end at 1.
        QTest::addColumn<int>("codAduDespues");

        // The beginning that the refusals share. The test compares texts exactly, so the commas,
        // the blanks and the full stop at the end are part of what is expected.
        const QString cual = QStringLiteral("Deposito: 0101 Stock: 345 Año: 2024");
        const QString noExiste = cual + QStringLiteral(", No existe.");
        const QString errorXml = QStringLiteral("Error en XML: ") + noExiste;
        const QString sinSaldo = cual + QStringLiteral(", No tiene saldo.");
        // Loading, destination and unloading port of office 1 when neither the user nor the answer
        // names a place, followed by the country code that goes with a UY destination in these
        // rows.
        const QString mvd = QStringLiteral("UY MVD|UY MVD|UY MVD|858|");
        // The part after the ports is the same in most good rows: 10 - 4 = 6 packages and 1000 * 6
        // / 10 = 600 of weight, with the marks filled by a default text.
        const QString resto = QStringLiteral("Cajas de fruta|CAJ|6|600|S/M - S/N|A");

        QTest::newRow("normal: 10 less 4 of 1000") << stock().xml() << 1 << "" << "" << "" << mvd + resto << 1;
        // The state is trimmed and its case ignored before it is compared, so " anu " cancels. The
        // next row shows that the whole word must match: ANULADO is not the code ANU and the line
        // is generated.
        QTest::newRow("cancelled, blanks and lower case")
            << stock("10", "4", " anu ").xml() << 1 << "" << "" << cual + ", Esta ANULADO." << "" << 1;
        QTest::newRow("ANULADO is not ANU") << stock("10", "4", "ANULADO").xml() << 1 << "" << "" << "" << mvd + resto << 1;
        // A total of 0 counts as a movement that does not exist, not as one without balance. The
        // bill lines differ here: their total of 0 is reported as no balance.
        QTest::newRow("total 0") << stock("0", "0").xml() << 1 << "" << "" << noExiste << "" << 1;
        QTest::newRow("no children") << stockCon([](StockAnswer &a) { a.hasChildren = false; }).xml() << 1 << ""
                                     << "" << noExiste << "" << 1;
        // A body that cannot be parsed gets the "Error en XML" prefix in front of the text for a
        // missing movement, which sets it apart from a well-formed answer without content.
        QTest::newRow("not XML") << QByteArray("Service Unavailable") << 1 << "" << "" << errorXml << "" << 1;
        QTest::newRow("empty body") << QByteArray() << 1 << "" << "" << errorXml << "" << 1;
        // The entity would expand to 10 and give a readable total, but an answer with a document
        // type declaration is refused as a whole, as if it were not XML.
        QTest::newRow("document type refused")
            << QByteArray("<!DOCTYPE M [<!ENTITY a \"10\">]><M><TOTAL_BULTO>&a;</TOTAL_BULTO></M>") << 1 << "" << ""
            << errorXml << "" << 1;
        // The balance has to be above zero: 10 - 10 = 0 and 10 - 12 = -2 give the same refusal.
        QTest::newRow("no balance left") << stock("10", "10").xml() << 1 << "" << "" << sinSaldo << "" << 1;
        QTest::newRow("more used than held") << stock("10", "12").xml() << 1 << "" << "" << sinSaldo << "" << 1;
        // A number that cannot be read is an XML error and not a zero. That matters for "diez",
        // since a total of 0 would report a missing movement instead, and for "4,5", where the
        // decimal comma is not accepted.
        QTest::newRow("total unreadable") << stock("diez", "0").xml() << 1 << "" << "" << errorXml << "" << 1;
        QTest::newRow("used unreadable") << stock("10", "4,5").xml() << 1 << "" << "" << errorXml << "" << 1;
        QTest::newRow("weight unreadable")
            << stockCon([](StockAnswer &a) { cambioValor(a.extra, "PESO", "mil"); }).xml() << 1 << "" << ""
            << errorXml << "" << 1;
        // Office 14 has a default port of its own, UY NVP, used for all three places.
        QTest::newRow("office 14 without places") << stock().xml() << 14 << "" << ""
                                                  << "" << "UY NVP|UY NVP|UY NVP|858|" + resto << 1;
        // The typed places replace the defaults of destination and unloading, while loading keeps
        // the default of the office. The country follows the typed destination, so GY GEO turns
        // 858 into 328.
        QTest::newRow("office 14, places typed")
            << stock().xml() << 14 << "GY GEO" << "UY FZB" << "" << "UY NVP|GY GEO|UY FZB|328|" + resto << 1;
        // An office without a default port still gives a line: the three places stay empty and the
        // country is 0.
        QTest::newRow("other office, no default port") << stock().xml() << 2 << "" << "" << "" << "|||0|" + resto << 1;
        // DESCARGA of the answer becomes the port of loading, trimmed, and DESTINO_FINAL wins over
        // the typed UY FZB. The typed unloading place UY NVP stays, as the answer has nothing for
        // it.
        QTest::newRow("origin and destination from the answer")
            << stockCon([](StockAnswer &a) {
                   a.rawExtra += "<ORIGEN_DEST><DESCARGA> UY CYR </DESCARGA><DESTINO_FINAL>GY GEO</DESTINO_FINAL>"
                                 "</ORIGEN_DEST>";
               }).xml()
            << 1 << "UY FZB" << "UY NVP" << "" << "UY CYR|GY GEO|UY NVP|328|" + resto << 1;
        // Loading falls back on the default of the office, but unloading stays empty: once the
        // answer brings an ORIGEN_DEST block, an unloading place that was not typed gets no
        // default.
        QTest::newRow("origin without port of loading")
            << stockCon([](StockAnswer &a) {
                   a.rawExtra += "<ORIGEN_DEST><DESTINO_FINAL>GY GEO</DESTINO_FINAL></ORIGEN_DEST>";
               }).xml()
            << 1 << "UY FZB" << "" << "" << "UY MVD|GY GEO||328|" + resto << 1;
        // Without a description the line reads "Mercaderias". Warehouse 201 moves the DS to office
        // 2, yet the ports are still those of office 1, which was set when the answer was
        // processed.
        QTest::newRow("no description, warehouse of another office")
            << stockCon([](StockAnswer &a) {
                   a.extra.removeFirst();
                   cambioValor(a.extra, "DEPOSITO", "201");
               }).xml()
            << 1 << "" << "" << "" << mvd + "Mercaderias|CAJ|6|600|S/M - S/N|A" << 2;
        // The text has 87 characters: 84 x, a blank and yz. The cut takes the end off and the
        // blank must not remain, so exactly the 84 x are left.
        QTest::newRow("long description cut and trimmed")
            << stockCon([](StockAnswer &a) {
                   cambioValor(a.extra, "DESCRIPCION", QString(84, u'x') + QStringLiteral(" yz"));
               }).xml()
            << 1 << "" << "" << "" << mvd + QString(84, u'x') + "|CAJ|6|600|S/M - S/N|A" << 1;
    }

    void stockAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, codAdu);
        QFETCH(QString, destino);
        QFETCH(QString, descarga);
        QFETCH(QString, error);
        QFETCH(QString, linea);
        QFETCH(int, codAduDespues);
        QCOMPARE(stockSolo(answer, codAdu, destino, descarga), error);
        // A refused answer must leave nothing behind. The checks on lines and containers would
        // catch a processing that adds its objects before it has validated the answer.
        if (!error.isEmpty()) {
            QCOMPARE(ds().lineas.Count(), 0);
            QCOMPARE(ds().contenedores.Count(), 0);
            return;
        }
        QCOMPARE(ds().lineas.Count(), 1);
        const model::ds_linea &l = *ds().lineas.GetItem(0);
        QCOMPARE(lineaTexto(l), linea);
        // The consignee is the declarant from the configuration, because a stock answer names
        // none.
        QCOMPARE(consignatarioTexto(l), kDeclarante + u'|' + kRuc + QStringLiteral("|4"));
        QCOMPARE(l.asociaciones.Count(), 1);
        // The warehouse as the answer names it.
        const QString depo = codAduDespues == 2 ? QStringLiteral("201") : QStringLiteral("101");
        // Only the stock half of the association is filled: kind 1, warehouse, number and year,
        // with the manifest fields empty or 0. The packages and weight repeat those of the line,
        // and the first container brings its tare as weight.
        QCOMPARE(asociacionTexto(*l.asociaciones.getitem(0)),
                 QStringLiteral("1|0|0|||||0|%1|345|2024|6|600|A|CSQU3054383:2200,MSKU9070323:0").arg(depo));
        QCOMPARE(contenedoresTexto(ds()),
                 (QStringList{"CSQU3054383|22G1|S-1|A", "MSKU9070323||P1,P2|A"}));
        QCOMPARE(ds().CodAdu, codAduDespues);
    }

    // The declarant becomes the consignee, and the catalog learns it once.
    void stockConsigneeStoredOnce()
    {
        // This first run stores the declarant in the consignee catalog if an earlier test has not
        // done so already.
        QVERIFY(stockSolo(stock().xml(), 1, {}, {}).isEmpty());
        model::consignatario &c = *objetos().consignatario;
        // Emptying the object in memory proves that the name read afterwards comes from the
        // database and was not left over from the run above.
        c.inicializo();
        QVERIFY(c.cargo_numero(4, kRuc));
        QCOMPARE(c.nombre, kDeclarante);
        // The second run meets a consignee that is already stored. It must succeed and still put
        // the name on the line.
        QVERIFY(stockSolo(stock().xml(), 1, {}, {}).isEmpty());
        QCOMPARE(ds().lineas.GetItem(0)->NbCons, kDeclarante);
    }

    // Place codes read from an answer join the user's place references.
    void answerPlacesBecomeReferences()
    {
        StockAnswer a = stock();
        // These two codes are not used by the other tests, so finding them in the list means that
        // this answer put them there.
        a.rawExtra += "<ORIGEN_DEST><DESCARGA>UY RVY</DESCARGA><DESTINO_FINAL>UY CHY</DESTINO_FINAL></ORIGEN_DEST>";
        QVERIFY(stockSolo(a.xml(), 1, {}, {}).isEmpty());
        // The list is filled again from the catalog object after the run, which is the same way
        // the place combos of the dialogs get their entries.
        common::ComboItems lugares;
        objetos().lugares->cargo_combo(lugares);
        QVERIFY2(lugares.texts().contains(QStringLiteral("UY RVY")), qPrintable(lugares.texts().join(u',')));
        QVERIFY(lugares.texts().contains(QStringLiteral("UY CHY")));
    }

    // Two movements in one container: one DS container, linked to both.
    void stockSharedContainer()
    {
        // The DS is emptied once, before the loop. Calling stockSolo for each movement would empty
        // it in between, and the sharing of containers could not be seen.
        ds().Inicializar();
        ds().CodAdu = 1;
        for (const char *movimiento : {"345", "346"}) {
            StockAnswer a = stock();
            cambioValor(a.extra, "MOVIMIENTO", QString::fromLatin1(movimiento));
            QCOMPARE(ui::generate::proceso_xml(a.xml(), ds(), fuentes(), "0101", movimiento, "2024", {}, {}),
                     QString());
        }
        // Both answers name the same two containers, so four are read and two remain, each with
        // its seals once.
        QCOMPARE(contenedoresTexto(ds()), (QStringList{"CSQU3054383|22G1|S-1|A", "MSKU9070323||P1,P2|A"}));
        QCOMPARE(ds().lineas.Count(), 2);
        // Section 9 is the stock number, which shows that each line kept its own movement and that
        // they are in the order processed.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(asociacionTexto(*ds().lineas.GetItem(i)->asociaciones.getitem(0)).section(u'|', 9, 9),
                     i == 0 ? QStringLiteral("345") : QStringLiteral("346"));
        // Section 14 holds the links. The second line must point to the containers that the first
        // one created, with the same weights.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(asociacionTexto(*ds().lineas.GetItem(i)->asociaciones.getitem(0)).section(u'|', 14),
                     QStringLiteral("CSQU3054383:2200,MSKU9070323:0"));
    }

    // A list of containers keeps only those in the DS; the others are not linked.
    void stockContainerList()
    {
        // The last argument limits the containers by number. CSQU3054383 is in the answer but not
        // in the list, so it goes neither into the DS nor into the links of the line.
        QCOMPARE(stockSolo(stock().xml(), 1, {}, {}, {QStringLiteral("MSKU9070323")}), QString());
        QCOMPARE(contenedoresTexto(ds()), (QStringList{"MSKU9070323||P1,P2|A"}));
        QCOMPARE(asociacionTexto(*ds().lineas.GetItem(0)->asociaciones.getitem(0)).section(u'|', 14),
                 QStringLiteral("MSKU9070323:0"));
    }

    void manifestAnswers_data()
    {
        // There is no column for the office afterwards, unlike in the stock table: each answer
        // here names warehouse 101, so the test expects office 1 for every good row.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("codAdu");
        QTest::addColumn<QString>("destino");
        QTest::addColumn<QString>("descarga");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("linea");

        const QString cual = QStringLiteral("Manifiesto: 2024M01 Arribo: 05/01/2024 Conoc: AB12 Linea: 7");
        const QString noExiste = cual + QStringLiteral(", No existe.");
        const QString errorXml = QStringLiteral("Error en XML: ") + noExiste;
        // From the default answer, 10 - 5 = 5 packages and 500 * 5 / 10 = 250 of weight.
        const QString resto = QStringLiteral("Bobinas de acero|BOB|5|250|S/M - S/N|A");

        // Loading and destination come from the bill, and unloading from the default of the
        // office. The country is 858 although the bill's destination is PY ASU: it is not taken
        // from that port.
        QTest::newRow("normal: 10 less 5 of 500")
            << bill().xml() << 1 << "" << "" << "" << "BR RIG|PY ASU|UY MVD|858|" + resto;
        // A typed destination replaces the one in the bill, and a typed unloading place replaces
        // the default. The port of loading remains the bill's.
        QTest::newRow("destination typed wins") << bill().xml() << 1 << "UY FZB" << "UY NVP" << ""
                                                << "BR RIG|UY FZB|UY NVP|858|" + resto;
        QTest::newRow("office 14 default unloading place")
            << bill().xml() << 14 << "" << "" << "" << "BR RIG|PY ASU|UY NVP|858|" + resto;
        // In a bill line ORIGEN_DEST changes just the country: GY GEO gives 328, while the ports
        // stay as the bill has them. In a stock answer the same block also sets loading and
        // destination.
        QTest::newRow("origin gives the destination country")
            << bill([](BillLineAnswer &a) {
                   a.manifestRaw = "<ORIGEN_DEST><DESCARGA>UY CYR</DESCARGA><DESTINO_FINAL>GY GEO</DESTINO_FINAL>"
                                   "</ORIGEN_DEST>";
               }).xml()
            << 1 << "" << "UY NVP" << "" << "BR RIG|PY ASU|UY NVP|328|" + resto;
        // This row and the next two are different forms of an absent manifest: a root without
        // children, a root without the manifest row and a manifest row that is empty. They must
        // give the same text.
        QTest::newRow("no children") << bill([](BillLineAnswer &a) { a.hasChildren = false; }).xml() << 1 << "" << ""
                                     << noExiste << "";
        QTest::newRow("no FILA_MANIFIESTO") << bill([](BillLineAnswer &a) { a.hasManifest = false; }).xml() << 1
                                            << "" << "" << noExiste << "";
        QTest::newRow("empty FILA_MANIFIESTO") << bill([](BillLineAnswer &a) { a.manifestEmpty = true; }).xml() << 1
                                               << "" << "" << noExiste << "";
        // The state is trimmed and compared without regard to case, as for stock. This text has no
        // blank after the comma, unlike the others, and the comparison is exact.
        QTest::newRow("manifest cancelled")
            << bill([](BillLineAnswer &a) { a.manifestState = QStringLiteral(" Anu "); }).xml() << 1 << "" << ""
            << cual + ",Manifiesto esta ANULADO." << "";
        // The checks go down from manifest to bill to line, and each level has its own text, so
        // the user learns which part of the reference is wrong.
        QTest::newRow("no bill") << bill([](BillLineAnswer &a) { a.hasBill = false; }).xml() << 1 << "" << ""
                                 << cual + ", Conocimiento No existe." << "";
        QTest::newRow("bill cancelled") << bill([](BillLineAnswer &a) { a.billState = QStringLiteral("anu"); }).xml()
                                        << 1 << "" << "" << cual + ", Conocimiento esta ANULADO." << "";
        QTest::newRow("no line") << bill([](BillLineAnswer &a) { a.hasLine = false; }).xml() << 1 << "" << ""
                                 << cual + ", Linea No existe." << "";
        QTest::newRow("no balance left, 5 of 5")
            << bill([](BillLineAnswer &a) { a.total = a.used = QStringLiteral("5"); }).xml() << 1 << "" << ""
            << cual + ", No tiene saldo." << "";
        // For a bill line a total of 0 means no balance, where a stock total of 0 means that the
        // movement does not exist.
        QTest::newRow("totals 0") << bill([](BillLineAnswer &a) { a.total = a.used = QStringLiteral("0"); }).xml()
                                  << 1 << "" << "" << cual + ", No tiene saldo." << "";
        // 0 - (-3) = 3 would pass as a positive balance, but the weight is shared out by the
        // total, which is 0. The total must therefore be refused by itself.
        QTest::newRow("total 0, used negative")
            << bill([](BillLineAnswer &a) { a.total = QStringLiteral("0"); a.used = QStringLiteral("-3"); }).xml()
            << 1 << "" << "" << cual + ", No tiene saldo." << "";
        // With 10 - 10 = 0 left and the line cancelled as well, both refusals apply. The balance
        // is checked first and gives the text.
        QTest::newRow("balance before line state")
            << bill([](BillLineAnswer &a) { a.used = QStringLiteral("10"); a.lineState = QStringLiteral("ANU"); }).xml()
            << 1 << "" << "" << cual + ", No tiene saldo." << "";
        QTest::newRow("line cancelled") << bill([](BillLineAnswer &a) { a.lineState = QStringLiteral("ANU"); }).xml()
                                        << 1 << "" << "" << cual + ", Linea esta ANULADA." << "";
        // The XML breaks off in the middle of a tag, as a truncated answer would. Nothing is taken
        // from the part that could be read.
        QTest::newRow("not XML") << QByteArray("<MANIFIESTO><FILA") << 1 << "" << "" << errorXml << "";
        QTest::newRow("empty body") << QByteArray() << 1 << "" << "" << errorXml << "";
        QTest::newRow("weight unreadable")
            << bill([](BillLineAnswer &a) { cambioValor(a.lineExtra, "CGLinPesBru", "x"); }).xml() << 1 << "" << ""
            << errorXml << "";
        // "7b" begins with a digit but must be refused as a whole and not read as 7, which would
        // link the line to another line number.
        QTest::newRow("line number unreadable")
            << bill([](BillLineAnswer &a) { cambioValor(a.lineExtra, "CGNroLin", "7b"); }).xml() << 1 << "" << ""
            << errorXml << "";
    }

    void manifestAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, codAdu);
        QFETCH(QString, destino);
        QFETCH(QString, descarga);
        QFETCH(QString, error);
        QFETCH(QString, linea);
        QCOMPARE(manifSolo(answer, codAdu, destino, descarga), error);
        // On a refusal the transport field TpoTmt has to stay empty as well, not just the lists of
        // lines and containers.
        if (!error.isEmpty()) {
            QCOMPARE(ds().lineas.Count(), 0);
            QCOMPARE(ds().contenedores.Count(), 0);
            QCOMPARE(ds().TpoTmt, QString());
            return;
        }
        QCOMPARE(ds().lineas.Count(), 1);
        const model::ds_linea &l = *ds().lineas.GetItem(0);
        QCOMPARE(lineaTexto(l), linea);
        // The answer gives only the document number, so the name shows that the consignee was
        // found in the catalog.
        QCOMPARE(consignatarioTexto(l), kFrigorifico + QStringLiteral("|210011220019|4"));
        // This is the manifest half of the association: kind 0, transport 6, manifest type 1, then
        // the references. The warehouse field holds a single blank rather than nothing, and stock
        // number and year are 0. The container was given no weight, so its link shows 0.
        QCOMPARE(asociacionTexto(*l.asociaciones.getitem(0)),
                 QStringLiteral("0|6|1|2024M01|101|20240105|AB12|7| |0|0|5|250|A|TGHU1234567:0"));
        // Size and seal come from the block under the root. The second seal is present but empty
        // there and must not create a seal.
        QCOMPARE(contenedoresTexto(ds()), QStringList{"TGHU1234567|45G1|A1|A"});
        QCOMPARE(ds().TpoTmt, QStringLiteral("T"));
        // Holds for the row that starts at office 14 too, because warehouse 101 of the answer
        // belongs to office 1.
        QCOMPARE(ds().CodAdu, 1);
    }

    // The consignee: from the catalog, learnt from the answer, or no name at
    // all (never one left from an earlier lookup).
    void manifestConsignee_data()
    {
        // The column esperado is name|number|type, and guardado says whether the catalog must hold
        // that number after the run.
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("razon");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<bool>("guardado");
        // When the number is already in the catalog, the stored name wins over the one in the
        // answer.
        QTest::newRow("in the catalog") << "210011220019" << "Otro nombre" << kFrigorifico + "|210011220019|4" << true;
        // The number is cut from 15 to 12 digits, and the name loses its leading blanks and its
        // end, which leaves 27 characters. The catalog must hold the number in its short form,
        // since that is how the test looks it up.
        QTest::newRow("learnt from the answer") << "219999990011999" << "  Nuevo Cliente SA con nombre muy largo"
                                                << "Nuevo Cliente SA con nombre|219999990011|4" << true;
        // The number is kept on the line without a name, and nothing is stored, so the catalog
        // gains no nameless consignee.
        QTest::newRow("unknown, no name") << "218888880011" << "" << "|218888880011|4" << false;
        // Without a document number the name is ignored, the type stays 0 and nothing is stored.
        QTest::newRow("no document") << "" << "Sin documento" << "||0" << false;
    }

    void manifestConsignee()
    {
        QFETCH(QString, documento);
        QFETCH(QString, razon);
        QFETCH(QString, esperado);
        QFETCH(bool, guardado);
        // An earlier lookup left a consignee loaded.
        QVERIFY(objetos().consignatario->cargo_numero(4, QStringLiteral("210011220019")));
        BillLineAnswer a = bill();
        // The default number is removed first, so a case without a document has no such element at
        // all rather than an empty or a second one.
        a.billExtra.removeIf([](const XmlValue &v) { return v.first == QLatin1String("CGConConsig"); });
        if (!documento.isEmpty())
            a.billExtra.append({"CGConConsig", documento});
        if (!razon.isEmpty())
            a.billExtra.append({"CGRSocConsig", razon});
        QCOMPARE(manifSolo(a.xml(), 1, {}, {}), QString());
        QCOMPARE(consignatarioTexto(*ds().lineas.GetItem(0)), esperado);
        model::consignatario &c = *objetos().consignatario;
        // manifSolo worked with this same object, so it is emptied before the lookup that tells
        // whether the record is in the database.
        c.inicializo();
        // Section 1 of the expected text is the document number. For the case without a document
        // it is empty, and the lookup must then find nothing.
        QCOMPARE(c.cargo_numero(4, esperado.section(u'|', 1, 1)), guardado);
    }

    // Another workstation stopped in the middle of its own work holds the
    // consignees (SQLite: the whole file) while a run learns a new one: that
    // row fails within LOCKTIMEOUT in the program's words, nothing of it is
    // stored, and the run does not close.
    void manifestConsigneeHeldByAnotherWorkstation()
    {
        // The two engines lock differently: PostgreSQL can hold one table, SQLite holds the whole
        // file. The statement that blocks, the time limit and the expected text depend on this
        // flag.
        const bool postgres = test::TestEnvironment::instance().engine() == test::Engine::Postgresql;
        // Shortens the lock wait on the program's connection, to the 1 s that the limits below
        // assume, for as long as this object lives. It has to be there before generarClick runs.
        const test::EsperaCorta espera(m_base->conn());
        BillLineAnswer a = bill();
        a.billExtra.removeIf([](const XmlValue &v) { return v.first == QLatin1String("CGConConsig"); });
        // The number is not in the catalog, so the run has to insert it. A known consignee would
        // only be read and might not wait at all.
        a.billExtra.append(XmlValue{"CGConConsig", "217777770011"});
        a.billExtra.append(XmlValue{"CGRSocConsig", "Cliente Nuevo SA"});
        m_fake->setDefaultAnswer(LookupService::Conoc, xml(a.xml()));
        const QString consignatarios = QStringLiteral("select tipo, codigo, nombre from DUA00004 order by codigo");
        // Taken before the lock, to be compared with the table after the failed run.
        const QStringList antes = test::rows(m_base->conn(), consignatarios);
        ui::Tds_GenerarManif d(ds(), fuentes(), nullptr);
        d.agregoFila({"CARRETERO", "2024M01", "05/01/2024", "AB12", "7", kPuerto, "", ""});

        // A second connection to the same database plays the other workstation. On the program's
        // own connection the lock would not stand in its way.
        auto otro = test::TestEnvironment::instance().connect(m_base->conn().Alias);
        {
            // The transaction is not committed and ends with this block, so its lock is held for
            // the whole of generarClick and is gone when the table is read again.
            common::Transaction detenido(*otro);
            // In PostgreSQL a share lock lets others read the table but makes their writes wait,
            // so the run gets as far as the insert. In SQLite an update that changes no value is
            // enough to take the file's write lock.
            test::exec(*otro, postgres ? QStringLiteral("lock table DUA00004 in share mode")
                                       : QStringLiteral("update DUA00004 set nombre=nombre where 1=1"));
            test::ScopedRecordingPresenter mensajes;
            QElapsedTimer reloj;
            reloj.start();
            d.generarClick();
            // LOCKTIMEOUT is 1 s; SQLite's driver waits out the Timeout of its data source twice.
            QVERIFY2(reloj.elapsed() < (postgres ? 4000 : 15000), qPrintable(QString::number(reloj.elapsed())));
            // The failure is reported as one row of the error list. The two checks at the end of
            // the block confirm that no message box appeared and that the dialog was not accepted.
            const QStringList filas = filasError(control<common::TListViewEx>(d, "lista_errores"));
            QCOMPARE(filas.size(), 1);
            const QString cual = QStringLiteral("Manifiesto: 2024M01 Arribo: 05/01/2024 Conoc: AB12 Linea: 7, ");
            // SQLite holds the whole file: there a place reference the row records may be the first to wait.
            if (postgres)
                QCOMPARE(filas.first(), cual + QStringLiteral("Otro puesto tiene tomado el consignatario Cliente "
                                                             "Nuevo SA: no se guardo nada. Intente de nuevo cuando "
                                                             "termine."));
            else
                QVERIFY2(filas.first().startsWith(cual + QStringLiteral("Otro puesto tiene tomado el "))
                             && filas.first().endsWith(QStringLiteral(": no se guardo nada. Intente de nuevo cuando "
                                                                      "termine.")),
                         qPrintable(filas.first()));
            QCOMPARE(mensajes->calls().size(), 0);
            QVERIFY(d.result() != QDialog::Accepted);
        }
        // Read after the block, so the lock is released on either engine. Equal rows mean that the
        // waiting insert was not carried out later.
        QCOMPARE(test::rows(m_base->conn(), consignatarios), antes);
    }

    // Two bill lines in one container: one DS container, linked to both.
    void manifestSharedContainer()
    {
        // Emptied once for both lines, as in stockSharedContainer; manifSolo would empty the DS
        // between them.
        ds().Inicializar();
        for (const char *linea : {"7", "8"}) {
            BillLineAnswer a = bill();
            // Only the line number differs, so both answers describe the same container with the
            // same seal.
            cambioValor(a.lineExtra, "CGNroLin", QString::fromLatin1(linea));
            QCOMPARE(ui::generate::procesoXmlManif(a.xml(), ds(), fuentes(), "2024M01", "20240105", "AB12", linea,
                                                     "0101", {}, {}),
                     QString());
        }
        // The container and its seal A1 appear once, although two answers brought them.
        QCOMPARE(contenedoresTexto(ds()), QStringList{"TGHU1234567|45G1|A1|A"});
        for (int i = 0; i < 2; ++i)
            QCOMPARE(asociacionTexto(*ds().lineas.GetItem(i)->asociaciones.getitem(0)).section(u'|', 14),
                     QStringLiteral("TGHU1234567:0"));
    }

    void estaMovimiento_data()
    {
        QTest::addColumn<QString>("deposito");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("ano");
        QTest::addColumn<bool>("esta");
        // The two movements are added in the test below: CARRETERO|101|2024 and OTRO|7|2023.
        QTest::newRow("all three") << "CARRETERO" << "101" << "2024" << true;
        QTest::newRow("second movement") << "OTRO" << "7" << "2023" << true;
        // These rows mix values of the two movements. Each value occurs in the list, but not
        // together in one movement, so a search column by column would wrongly say yes.
        QTest::newRow("other year") << "CARRETERO" << "101" << "2023" << false;
        QTest::newRow("other number") << "CARRETERO" << "7" << "2024" << false;
        QTest::newRow("warehouse of another movement") << "OTRO" << "101" << "2024" << false;
        // The warehouse name is compared with its case.
        QTest::newRow("name in other case") << "carretero" << "101" << "2024" << false;
    }

    // A movement is in the list only with its warehouse, number and year together.
    void estaMovimiento()
    {
        QFETCH(QString, deposito);
        QFETCH(QString, stock);
        QFETCH(QString, ano);
        // Built again for each row, so the list holds exactly the two movements added here.
        ui::Tds_formGenerar d(ds(), fuentes(), *objetos().aduanas, nullptr);
        d.agregoMovimiento(Movimiento{"CARRETERO", "101", "2024", "UY MVD", "UY MVD"});
        d.agregoMovimiento(Movimiento{"OTRO", "7", "2023", "", ""});
        QTEST(d.esta_movimiento(deposito, stock, ano), "esta");
    }

    void pasteMovements_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("filas");
        QTest::addColumn<QStringList>("mensajes");
        // The order of the pasted columns is warehouse code, stock number, year, destination and
        // unloading place. The code 101 is shown as the warehouse's name, UYMVD gets its blank
        // after the country, and the Windows line end is dropped.
        QTest::newRow("one movement") << "101\t345\t2023\tUYMVD\tUY NVP\r\n"
                                      << QStringList{kPuerto + "|345|2023|UY MVD|UY NVP"} << QStringList();
        // Empty lines give neither a row nor a message, and blanks around a field are removed. The
        // unloading place after the last tab is empty and stays so.
        QTest::newRow("blank lines and fields trimmed")
            << "\n  201\t 12 \t2024\tUY FZB\t\n\n" << QStringList{kColonia + "|12|2024|UY FZB|"} << QStringList();
        // Rows with an unknown warehouse are left out. Only the first unknown code is named: 998
        // comes after 999 and adds no message.
        QTest::newRow("two unknown warehouses, one message")
            << "999\t1\t2024\n101\t2\t2024\n998\t3\t2024" << QStringList{kPuerto + "|2|2024||"}
            << QStringList{"No se encontro Deposito 999"};
        // The stock number must be a number above 0 and the year a readable one that is not too
        // early; entryChecks_data shows 1999 as accepted and 1998 as refused. Each bad row is
        // quoted in its message, and the good row after them is still taken.
        QTest::newRow("bad stock number and year skipped")
            << "101\tx12\t2024\n101\t0\t2024\n101\t5\t1998\n101\t6\t20x4\n101\t7\t2024"
            << QStringList{kPuerto + "|7|2024||"}
            << QStringList{"Numero de Stock incorrecto: 101\tx12\t2024", "Numero de Stock incorrecto: 101\t0\t2024",
                           "Año del movimiento incorrecto: 101\t5\t1998",
                           "Año del movimiento incorrecto: 101\t6\t20x4"};
    }

    void pasteMovements()
    {
        QFETCH(QString, texto);
        QFETCH(QStringList, filas);
        QFETCH(QStringList, mensajes);
        test::ScopedRecordingPresenter presentador;
        ui::Tds_formGenerar d(ds(), fuentes(), *objetos().aduanas, nullptr);
        common::clipboard().setText(texto);
        d.Pegar1Click();
        // The list is read back as movements and not from the widget, so the comparison covers the
        // places even where they are empty.
        QStringList obtenidas;
        for (const Movimiento &m : d.movimientos())
            obtenidas << QStringList{m.deposito, m.stock, m.ano, m.destino, m.descarga}.join(u'|');
        QCOMPARE(obtenidas, filas);
        const QStringList errores = presentador->texts(PresenterCall::Kind::Error);
        // However many rows are bad, the user gets one error box with the messages joined by line
        // breaks. If there are none, no box may appear.
        QCOMPARE(errores, mensajes.isEmpty() ? QStringList() : QStringList{mensajes.join(u'\n')});
        // The office combo is locked as soon as the list holds a movement and stays free when the
        // paste added none.
        QCOMPARE(control<QComboBox>(d, "aduanas")->isEnabled(), filas.isEmpty());
    }

    void pasteBillLines_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("filas");
        QTest::addColumn<QStringList>("mensajes");
        // The order of the pasted columns is manifest, transport type, arrival, bill, line,
        // warehouse, destination and unloading place. The type is a code, 6 for CARRETERO and 7
        // for MULTIMODAL, and the row read back has type and manifest the other way round.
        QTest::newRow("one bill line")
            << " 2024M01\t6\t05/01/2024\tAB12\t7\t101\tUY FZB\tUY NVP "
            << QStringList{"CARRETERO|2024M01|05/01/2024|AB12|7|" + kPuerto + "|UY FZB|UY NVP"} << QStringList();
        QTest::newRow("no transport type skipped in silence")
            << "2024M01\t\t05/01/2024\tAB12\t7\t101" << QStringList() << QStringList();
        // This differs from the stock paste: an unknown warehouse does not drop the bill line. The
        // row is kept with the warehouse empty, and no message is given.
        QTest::newRow("unknown warehouse kept without name")
            << "M2\t7\t06/01/2024\tCD\t3\t999" << QStringList{"MULTIMODAL|M2|06/01/2024|CD|3|||"} << QStringList();
        // 31 February has the right form but is no date, and "x" is no line number. Each gives its
        // message, and the third row is still added.
        QTest::newRow("bad date and line skipped")
            << "M1\t6\t31/02/2024\tAB\t1\t101\nM2\t6\t01/02/2024\tAB\tx\t101\nM3\t6\t01/02/2024\tAB\t2\t101"
            << QStringList{"CARRETERO|M3|01/02/2024|AB|2|" + kPuerto + "||"}
            << QStringList{"Fecha de Manifiesto invalida: M1\t6\t31/02/2024\tAB\t1\t101",
                           "Debe indicar numero de Linea: M2\t6\t01/02/2024\tAB\tx\t101"};
    }

    void pasteBillLines()
    {
        QFETCH(QString, texto);
        QFETCH(QStringList, filas);
        QFETCH(QStringList, mensajes);
        test::ScopedRecordingPresenter presentador;
        ui::Tds_GenerarManif d(ds(), fuentes(), nullptr);
        common::clipboard().setText(texto);
        d.Pegar1Click();
        QStringList obtenidas;
        for (const FilaManifiesto &f : d.filas())
            obtenidas << QStringList{f.tipoTransporte, f.manifiesto, f.arribo, f.conoc, f.linea, f.deposito,
                                     f.destino, f.descarga}
                             .join(u'|');
        // Rows are compared in the order pasted, without those that were skipped.
        QCOMPARE(obtenidas, filas);
        QCOMPARE(presentador->texts(PresenterCall::Kind::Error),
                 mensajes.isEmpty() ? QStringList() : QStringList{mensajes.join(u'\n')});
    }

    // The stock dialog against the service: one good and one failing movement,
    // then the failing one removed and the run repeated without duplicates.
    void stockDialog()
    {
        test::ScopedRecordingPresenter presentador;
        ui::Tds_formGenerar d(ds(), fuentes(), *objetos().aduanas, nullptr);
        QCOMPARE(d.windowTitle(), QStringLiteral("Generar NORVA por Stock"));
        // The combo shows the office of the DS by name, and the code in the DS is 1 once the
        // dialog is open.
        QCOMPARE(control<QComboBox>(d, "aduanas")->currentText(), QStringLiteral("MONTEVIDEO"));
        QCOMPARE(ds().CodAdu, 1);
        // Any control listed here would have no name for a screen reader, so the expected list is
        // empty.
        QCOMPARE(test::sinNombreAccesible(&d), QStringList());
        QCOMPARE(control<common::TListViewEx>(d, "lista")->headerItem()->text(2), QStringLiteral("Año"));
        QCOMPARE(control<common::TListViewEx>(d, "lista_errores")->columnWidth(0), 440);

        d.agregoMovimiento({kPuerto, "345", "2024", "", ""});
        // The year is given with two digits to see what is sent: it is padded to 0024, not
        // completed to 2024.
        d.agregoMovimiento({kPuerto, "346", "24", "UY FZB", ""});
        QVERIFY(!control<QComboBox>(d, "aduanas")->isEnabled());
        // The queue is served in the order of the movements: the first gets a good answer, the
        // second a 500 whose body is good. The body must be ignored, since the status already says
        // that the call failed.
        m_fake->enqueue(LookupService::MovStock, xml(stock().xml()));
        m_fake->enqueue(LookupService::MovStock, LookupAnswer{500, stock().xml(), 0});
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // The click returns when the whole run is over, so the requests and the error list can be
        // read right after it.
        QTest::mouseClick(control<QToolButton>(d, "generar"), Qt::LeftButton);

        // Warehouse codes travel with four digits, 101 as 0101. The service received one request
        // per movement, in list order.
        QCOMPARE(consultas(m_fake->requests(LookupService::MovStock)),
                 (QList<QByteArray>{"Depo=0101&Num_Mov=345&Ano_Mov=2024", "Depo=0101&Num_Mov=346&Ano_Mov=0024"}));
        QCOMPARE(filasError(control<common::TListViewEx>(d, "lista_errores")),
                 QStringList{"Deposito: 0101 Stock: 346 Año: 0024, Error de Conexion"});
        // One failure is enough to keep the dialog open, with the progress bar hidden and the
        // button free for another try.
        QVERIFY(d.isVisible());
        QVERIFY(control<QProgressBar>(d, "barra")->isHidden());
        QVERIFY(control<QToolButton>(d, "generar")->isEnabled());
        // The good movement's line is in the DS even though the run as a whole did not succeed.
        QCOMPARE(ds().lineas.Count(), 1);
        QCOMPARE(presentador->calls().size(), 0);
        test::guardoPantalla(&d, QStringLiteral("generar_stock"));

        // The failing movement is removed through the current row, as a user would do it. Row 1 is
        // the second movement.
        control<common::TListViewEx>(d, "lista")->setCurrentItem(control<common::TListViewEx>(d, "lista")->Item(1));
        d.Eliminar1Click();
        // Forgets the requests of the first run, so the count below shows only those of the
        // second. The default answer set in init still serves it.
        m_fake->clear();
        QTest::mouseClick(control<QToolButton>(d, "generar"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(m_fake->requests().size(), 1);
        // The second run fetches movement 345 again. One line and two containers mean that the run
        // began with an empty DS and did not add to what the first one had left.
        QCOMPARE(ds().lineas.Count(), 1);
        QCOMPARE(ds().contenedores.Count(), 2);
        QCOMPARE(ds().CodAdu, 1);
    }

    // A slow, failing or unreadable service gives the movement its row within
    // the time-out; the dialog never closes with an empty DS.
    // Opening the dialog leaves the shared DS alone: emptying it is the command's.
    void stockDialogKeepsTheDs()
    {
        // The DS gets a number and a line as if the user were working on it, so that a constructor
        // that empties it would be noticed.
        ds().Inicializar();
        ds().numero = QStringLiteral("EN CURSO");
        ds().lineas.Add()->Descripcion = QStringLiteral("REPUESTOS");
        ui::Tds_formGenerar d(ds(), fuentes(), *objetos().aduanas, nullptr);
        QCOMPARE(ds().numero, QStringLiteral("EN CURSO"));
        QCOMPARE(ds().lineas.Count(), 1);
    }

    void stockDialogFailures_data()
    {
        QTest::addColumn<QString>("fallo");
        QTest::addColumn<QString>("fila");
        // A slow service, an unreachable one and an error status give the same row. The user sees
        // a different text only when an answer came that could not be read or held nothing.
        QTest::newRow("slow") << "slow" << "Deposito: 0101 Stock: 345 Año: 2024, Error de Conexion";
        QTest::newRow("unreachable") << "unreachable" << "Deposito: 0101 Stock: 345 Año: 2024, Error de Conexion";
        QTest::newRow("status 404") << "404" << "Deposito: 0101 Stock: 345 Año: 2024, Error de Conexion";
        QTest::newRow("not XML") << "text" << "Error en XML: Deposito: 0101 Stock: 345 Año: 2024, No existe.";
        QTest::newRow("not found") << "empty root" << "Deposito: 0101 Stock: 345 Año: 2024, No existe.";
    }

    void stockDialogFailures()
    {
        QFETCH(QString, fallo);
        QFETCH(QString, fila);
        common::RegistryStore store;
        if (fallo == QLatin1String("slow")) {
            // The service waits 8 s and the client gives up after 1 s. The limit of 6 s below
            // tells the two apart: a wait for the answer would exceed it.
            store.writeInt(kUserKey, QStringLiteral("HTTPTIMEOUT"), 1);
            m_fake->setDefaultAnswer(LookupService::MovStock, LookupAnswer{200, stock().xml(), 8000});
        } else if (fallo == QLatin1String("unreachable")) {
            // A local port that is expected not to answer. The setting is left like this, and init
            // directs the client to the fake again before the next row.
            common::WriteIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"),
                                    QStringLiteral("https://127.0.0.1:9"));
        } else if (fallo == QLatin1String("404")) {
            // The body is a complete good answer, so this row would produce a line if the status
            // were not checked.
            m_fake->setDefaultAnswer(LookupService::MovStock, LookupAnswer{404, stock().xml(), 0});
        } else if (fallo == QLatin1String("text")) {
            m_fake->setDefaultAnswer(LookupService::MovStock, xml("Service Unavailable"));
        } else {
            // A well-formed answer whose root has no children, which means that the movement is
            // not known.
            m_fake->setDefaultAnswer(LookupService::MovStock,
                                     xml(stockCon([](StockAnswer &a) { a.hasChildren = false; }).xml()));
        }
        ui::Tds_formGenerar d(ds(), fuentes(), *objetos().aduanas, nullptr);
        d.agregoMovimiento({kPuerto, "345", "2024", "", ""});
        QElapsedTimer reloj;
        reloj.start();
        // Called directly and without showing the window; it returns when the run has ended.
        d.generarClick();
        QVERIFY2(reloj.elapsed() < 6000, qPrintable(QString::number(reloj.elapsed())));
        QCOMPARE(filasError(control<common::TListViewEx>(d, "lista_errores")), QStringList{fila});
        QVERIFY(d.result() != QDialog::Accepted);
        QVERIFY(control<QToolButton>(d, "generar")->isEnabled());
        // The sole movement failed, so the DS must be empty and the dialog must not have been
        // accepted.
        QCOMPARE(ds().lineas.Count(), 0);
    }

    // While the service is slow the window keeps painting, shows the busy
    // cursor and its progress, keeps the list locked and cannot be closed.
    void dialogWhileWaiting()
    {
        // The delay of 1500 ms leaves room for the timer below, which looks at the window after
        // 300 ms, well before the answer arrives.
        m_fake->enqueue(LookupService::MovStock, LookupAnswer{200, stock().xml(), 1500});
        ui::Tds_formGenerar d(ds(), fuentes(), *objetos().aduanas, nullptr);
        d.agregoMovimiento({kPuerto, "345", "2024", "", ""});
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QStringList visto;
        // The timer can fire only if generarClick handles events while it waits. If it blocked,
        // nothing would be noted in time and the comparison would fail. The references captured
        // stay valid, as generarClick does not return before the answer.
        QTimer::singleShot(300, &d, [&] {
            const QCursor *cursor = QGuiApplication::overrideCursor();
            visto << QStringLiteral("cursor %1").arg(cursor && cursor->shape() == Qt::WaitCursor)
                  << QStringLiteral("barra %1").arg(!control<QProgressBar>(d, "barra")->isHidden())
                  << QStringLiteral("lista %1").arg(control<common::TListViewEx>(d, "lista")->isEnabled())
                  << QStringLiteral("generar %1").arg(control<QToolButton>(d, "generar")->isEnabled());
            // Stands for the user closing the window during the run. The dialog has to ignore it
            // and stay visible.
            d.reject();
            visto << QStringLiteral("abierto %1").arg(d.isVisible());
        });
        d.generarClick();
        // Busy cursor shown, progress bar shown, list locked, button locked, window still open.
        // The order is that in which the timer notes them.
        QCOMPARE(visto, (QStringList{"cursor 1", "barra 1", "lista 0", "generar 0", "abierto 1"}));
        // The refused close must not spoil the run: it goes on, ends as accepted and gives back
        // the normal cursor.
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(ds().lineas.Count(), 1);
    }

    // The manifest dialog: a typed manifest number holding "&", "#", "=", ","
    // and a blank reaches the service as that value; a failing bill line gets its row.
    void manifestDialog()
    {
        ui::Tds_GenerarManif d(ds(), fuentes(), nullptr);
        QCOMPARE(d.windowTitle(), QStringLiteral("Generar NORVA por Manifiesto"));
        QCOMPARE(test::sinNombreAccesible(&d), QStringList());
        // Written unencoded into a query, "&" would start a new parameter and "#" would end the
        // query, so the service would receive a shortened number.
        const QString raro = QStringLiteral("A&B #=,C");
        d.agregoFila({"CARRETERO", raro, "05/01/2024", "AB12", "7", kPuerto, "", ""});
        d.agregoFila({"MULTIMODAL", "2024M02", "06/01/2024", "CD34", "3", kColonia, "UY FZB", ""});
        // One good answer and one 503 without a body, in the order of the two rows.
        m_fake->enqueue(LookupService::Conoc, xml(bill().xml()));
        m_fake->enqueue(LookupService::Conoc, LookupAnswer{503, QByteArray(), 0});
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(control<QToolButton>(d, "generar"), Qt::LeftButton);

        const QList<test::LookupRequest> pedidos = m_fake->requests(LookupService::Conoc);
        // In the first query "&" travels as %26, the blank as %20, "#" as %23, "=" as %3D and the
        // comma as %2C. The arrival date is turned round to 20240105, the warehouse has four
        // digits, and Tipo_Manif is the code of the transport type, 6 or 7.
        QCOMPARE(consultas(pedidos),
                 (QList<QByteArray>{"Num_Manif=A%26B%20%23%3D%2CC&Recinto=0101&Arribo=20240105&Conoc=AB12&Lin=7&Tipo_Manif=6",
                                    "Num_Manif=2024M02&Recinto=0201&Arribo=20240106&Conoc=CD34&Lin=3&Tipo_Manif=7"}));
        // Decoding the parameter gives back the typed value, which shows that it was encoded once
        // and not twice.
        QCOMPARE(pedidos.first().value(QStringLiteral("Num_Manif")), raro);
        QCOMPARE(filasError(control<common::TListViewEx>(d, "lista_errores")),
                 QStringList{"Manifiesto: 2024M02 Arribo: 06/01/2024 Conoc: CD34 Linea: 3, Error de Conexion"});
        QVERIFY(d.result() != QDialog::Accepted);
        QVERIFY(control<QToolButton>(d, "generar")->isEnabled());
        // The line of the good row stays in the DS while the dialog remains open with the failed
        // row listed.
        QCOMPARE(ds().lineas.Count(), 1);
        QCOMPARE(ds().TpoTmt, QStringLiteral("T"));
        test::guardoPantalla(&d, QStringLiteral("generar_manifiesto"));

        // Every bill line fails: no success with an empty DS.
        control<common::TListViewEx>(d, "lista")->setCurrentItem(control<common::TListViewEx>(d, "lista")->Item(0));
        // Removes the first row, the one that worked. Only 2024M02 is left for the runs that
        // follow.
        d.Eliminar1Click();
        m_fake->enqueue(LookupService::Conoc, xml("<MANIFIESTO/>"));
        d.generarClick();
        QCOMPARE(filasError(control<common::TListViewEx>(d, "lista_errores")),
                 QStringList{"Manifiesto: 2024M02 Arribo: 06/01/2024 Conoc: CD34 Linea: 3, No existe."});
        QVERIFY(d.result() != QDialog::Accepted);
        // The line from the first run is gone, so each run starts from an empty DS even when it
        // ends without a result.
        QCOMPARE(ds().lineas.Count(), 0);

        // A slow service: the client's time-out ends the wait.
        common::RegistryStore().writeInt(kUserKey, QStringLiteral("HTTPTIMEOUT"), 1);
        // The same margin as in stockDialogFailures: an answer after 8 s, a time-out of 1 s and a
        // limit of 6 s.
        m_fake->enqueue(LookupService::Conoc, LookupAnswer{200, bill().xml(), 8000});
        QElapsedTimer reloj;
        reloj.start();
        d.generarClick();
        QVERIFY2(reloj.elapsed() < 6000, qPrintable(QString::number(reloj.elapsed())));
        QCOMPARE(filasError(control<common::TListViewEx>(d, "lista_errores")),
                 QStringList{"Manifiesto: 2024M02 Arribo: 06/01/2024 Conoc: CD34 Linea: 3, Error de Conexion"});

        // The time-out is raised again so that the last run can complete. Nothing is queued now,
        // so the default bill answer serves it.
        common::RegistryStore().writeInt(kUserKey, QStringLiteral("HTTPTIMEOUT"), 20);
        d.generarClick();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(ds().lineas.Count(), 1);
        // The typed destination of the row wins over PY ASU, which the answer names.
        QCOMPARE(ds().lineas.GetItem(0)->PuerDestino, QStringLiteral("UY FZB"));
    }

    // "Agregar" through the entry dialog, with the first movement's places offered.
    void stockAddThroughEntryDialog()
    {
        test::ScopedModalScript script;
        ui::Tds_formGenerar d(ds(), fuentes(), *objetos().aduanas, nullptr);
        d.agregoMovimiento({kPuerto, "345", "2023", "UY MVD", "UY MVD"});
        QString ofrecido;
        // The step is registered before the dialog opens and runs when it appears. Agregar1Click
        // returns only after the entry dialog has closed, so the variable captured by reference is
        // still there.
        script->then([&ofrecido](QDialog &dlg) {
            auto &m = static_cast<ui::Tds_nuevo_mov &>(dlg);
            // The values are read before anything is typed, so they are what the dialog offers by
            // itself.
            ofrecido = control<QComboBox>(m, "deposito")->currentText() + u'|' + control<QComboBox>(m, "cod_Depo")->currentText() + u'|'
                       + control<QLineEdit>(m, "nro_stock")->text() + u'|' + control<QLineEdit>(m, "ano_mov")->text();
            control<QLineEdit>(m, "nro_stock")->setText(QStringLiteral("777"));
            control<QPushButton>(m, "BitBtn1")->click();
        });
        d.Agregar1Click();
        // The warehouse comes with its code, and the stock number is left empty. The year is 2024,
        // that of the fixed clock, although the listed movement is of 2023.
        QCOMPARE(ofrecido, kPuerto + QStringLiteral("|101||2024"));
        QCOMPARE(d.movimientos().size(), 2);
        QCOMPARE(d.movimientos().at(1).stock, QStringLiteral("777"));
    }

    // "Modificar" (double-click) shows every column of the bill line, the
    // unloading place included, and writes every one back.
    void manifestModifyThroughEntryDialog()
    {
        test::ScopedModalScript script;
        ui::Tds_GenerarManif d(ds(), fuentes(), nullptr);
        d.agregoFila({"CARRETERO", "M1", "05/01/2024", "AB", "7", kPuerto, "UY MVD", "UY MVD"});
        // The place must be known as a reference before the entry dialog opens, so that its lists
        // can show UY MVD as the current choice.
        objetos().lugares->alta_referencia(QStringLiteral("UY MVD"), QStringLiteral("UY MVD"), QStringLiteral("MONTEVIDEO"));
        QString mostrado;
        script->then([&mostrado](QDialog &dlg) {
            auto &m = static_cast<ui::Tds_frmGNManif &>(dlg);
            // The row is read as the dialog gives it back, which covers loading the eight columns
            // and collecting them again.
            const FilaManifiesto f = m.fila();
            mostrado = QStringList{f.tipoTransporte, f.manifiesto, f.arribo, f.conoc, f.linea, f.deposito, f.destino,
                                   f.descarga}
                           .join(u'|');
            control<QLineEdit>(m, "linea")->setText(QStringLiteral("9"));
            // Index -1 leaves nothing chosen. The row must then have an empty unloading place and
            // not keep the earlier one.
            control<QComboBox>(m, "descarga")->setCurrentIndex(-1);
            control<QPushButton>(m, "BitBtn1")->click();
        });
        // The row is made current before the signal is sent, so that current row and
        // double-clicked row are the same.
        control<common::TListViewEx>(d, "lista")->setCurrentItem(control<common::TListViewEx>(d, "lista")->Item(0));
        Q_EMIT control<common::TListViewEx>(d, "lista")->itemDoubleClicked(control<common::TListViewEx>(d, "lista")->Item(0), 0);
        QCOMPARE(script->shown(), QStringList{"Tds_frmGNManif"});
        QCOMPARE(mostrado, QStringLiteral("CARRETERO|M1|05/01/2024|AB|7|") + kPuerto + QStringLiteral("|UY MVD|UY MVD"));
        // One row remains: the edited bill line replaces the old one and is not added beside it.
        QCOMPARE(d.filas().size(), 1);
        QCOMPARE(d.filas().first().linea, QStringLiteral("9"));
        QCOMPARE(d.filas().first().descarga, QString());
        QCOMPARE(d.filas().first().destino, QStringLiteral("UY MVD"));
    }

    void entryChecks_data()
    {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("ano");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("foco");
        // The column foco names the control that must have the focus after a refusal; it is empty
        // where the entry is accepted.
        QTest::newRow("good") << "345" << "2024" << "" << "";
        QTest::newRow("stock 0") << "0" << "2024" << "Debe indicar numero de Stock del deposito" << "nro_stock";
        QTest::newRow("stock no number") << "3a" << "2024" << "Debe indicar numero de Stock del deposito" << "nro_stock";
        // This row and the next mark the limit of the year: 1998 is refused and 1999 is the first
        // accepted.
        QTest::newRow("year 1998") << "345" << "1998" << "Año del movimiento incorrecto" << "ano_mov";
        QTest::newRow("year 1999") << "345" << "1999" << "" << "";
    }

    void entryChecks()
    {
        QFETCH(QString, stock);
        QFETCH(QString, ano);
        QFETCH(QString, mensaje);
        QFETCH(QString, foco);
        test::ScopedRecordingPresenter presentador;
        ds().CodAdu = 1;
        ui::Tds_nuevo_mov d(ds().CodAdu, *objetos().deposito, *objetos().lugares, nullptr);
        QCOMPARE(test::sinNombreAccesible(&d), QStringList());
        d.show();
        // Fills the controls from a movement, as when an existing one is edited. Both places are
        // left empty, and that alone must not cause a refusal.
        d.cargo({kPuerto, stock, ano, {}, {}});
        // accept checks the entry itself. With a fault it shows the message and leaves the dialog
        // open, so the result must agree with whether a message is expected.
        d.accept();
        QCOMPARE(presentador->texts(PresenterCall::Kind::Error),
                 mensaje.isEmpty() ? QStringList() : QStringList{mensaje});
        QCOMPARE(d.result() == QDialog::Accepted, mensaje.isEmpty());
        if (!foco.isEmpty())
            QCOMPARE(d.focusWidget() ? d.focusWidget()->objectName() : QString(), foco);
    }

    void manifestEntryChecks_data()
    {
        QTest::addColumn<QString>("manif");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("conoc");
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("recinto");
        QTest::addColumn<QString>("mensaje");
        // The date is typed as digits alone, because the field supplies the separators: 05012024
        // reads 05/01/2024. The bill is typed in lower case to show that it is converted.
        QTest::newRow("good") << "M1" << "CARRETERO" << "05012024" << "ab" << "7" << kPuerto << "";
        QTest::newRow("no manifest") << "" << "CARRETERO" << "05012024" << "AB" << "7" << kPuerto
                                     << "Debe indicar numero de Manifiesto";
        QTest::newRow("no transport") << "M1" << "" << "05012024" << "AB" << "7" << kPuerto
                                      << "Debe seleccionar tipo de transporte";
        // The digits fill the field completely, but 31 February is no date.
        QTest::newRow("bad date") << "M1" << "CARRETERO" << "31022024" << "AB" << "7" << kPuerto
                                  << "Fecha de Manifiesto invalida";
        QTest::newRow("no bill") << "M1" << "CARRETERO" << "05012024" << "" << "7" << kPuerto
                                 << "Debe indicar numero de Conocimiento";
        QTest::newRow("line 0") << "M1" << "CARRETERO" << "05012024" << "AB" << "0" << kPuerto
                                << "Debe indicar numero de Linea";
        QTest::newRow("no warehouse") << "M1" << "CARRETERO" << "05012024" << "AB" << "7" << ""
                                      << "Debe indicar el codigo de Deposito";
    }

    void manifestEntryChecks()
    {
        QFETCH(QString, manif);
        QFETCH(QString, tipo);
        QFETCH(QString, fecha);
        QFETCH(QString, conoc);
        QFETCH(QString, linea);
        QFETCH(QString, recinto);
        QFETCH(QString, mensaje);
        test::ScopedRecordingPresenter presentador;
        ui::Tds_frmGNManif d(*objetos().deposito, *objetos().tipo_transp, *objetos().lugares, nullptr);
        QCOMPARE(test::sinNombreAccesible(&d), QStringList());
        d.show();
        // A text that is not in the list gives index -1, which leaves the combo without a choice.
        // The rows with an empty type or warehouse depend on this.
        control<QComboBox>(d, "tipo_trans")->setCurrentIndex(control<QComboBox>(d, "tipo_trans")->findText(tipo));
        control<QComboBox>(d, "dep_entr")->setCurrentIndex(control<QComboBox>(d, "dep_entr")->findText(recinto));
        QTest::keyClicks(control<QLineEdit>(d, "nro_manif"), manif);
        control<QLineEdit>(d, "fecha")->setFocus();
        // The field already holds a date and its separators, so typing has to begin at the first
        // position. From another position the digits would land in the wrong places.
        control<QLineEdit>(d, "fecha")->home(false);
        QTest::keyClicks(control<QLineEdit>(d, "fecha"), fecha);
        QTest::keyClicks(control<QLineEdit>(d, "nro_conoc"), conoc);
        QTest::keyClicks(control<QLineEdit>(d, "linea"), linea);
        d.accept();
        QCOMPARE(presentador->texts(PresenterCall::Kind::Error),
                 mensaje.isEmpty() ? QStringList() : QStringList{mensaje});
        QCOMPARE(d.result() == QDialog::Accepted, mensaje.isEmpty());
        if (mensaje.isEmpty()) {
            // The accepted row has the bill in upper case and the date with its separators.
            QCOMPARE(d.fila().conoc, conoc.toUpper());
            QCOMPARE(d.fila().arribo, QStringLiteral("05/01/2024"));
            // Offered again next time.
            ui::Tds_frmGNManif otro(*objetos().deposito, *objetos().tipo_transp, *objetos().lugares, nullptr);
            // A second dialog begins with the transport type and warehouse of the last accepted
            // entry, so these are kept outside the dialog object.
            QCOMPARE(control<QComboBox>(otro, "tipo_trans")->currentText(), tipo);
            QCOMPARE(control<QComboBox>(otro, "dep_entr")->currentText(), recinto);
        }
    }

    // The manifest entry checks without the dialog: the first failure and the
    // control it sends the user to.
    void manifestEntryRules_data()
    {
        QTest::addColumn<QString>("manif");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("linea");
        QTest::addColumn<int>("deposito");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("foco");
        // Transport type and warehouse are plain numbers here, and 0 stands for nothing chosen.
        // The blanks around the line number are accepted.
        QTest::newRow("good") << "M1" << 1 << "05/01/2024" << " 7 " << 9 << "" << "";
        QTest::newRow("blank manifest") << "  " << 1 << "05/01/2024" << "7" << 9
                                        << "Debe indicar numero de Manifiesto" << "nro_manif";
        QTest::newRow("no transport") << "M1" << 0 << "05/01/2024" << "7" << 9
                                      << "Debe seleccionar tipo de transporte" << "tipo_trans";
        // This is how a masked date field reads when the year has not been typed: blanks take its
        // place.
        QTest::newRow("half a date") << "M1" << 1 << "05/01/    " << "7" << 9 << "Fecha de Manifiesto invalida"
                                     << "fecha";
        QTest::newRow("line not a number") << "M1" << 1 << "05/01/2024" << "7a" << 9
                                           << "Debe indicar numero de Linea" << "linea";
        QTest::newRow("no warehouse") << "M1" << 1 << "05/01/2024" << "7" << 0
                                      << "Debe indicar el codigo de Deposito" << "dep_entr";
        // All the checked values are wrong at once. The manifest number comes first in the order
        // of checks, so its message and control are returned.
        QTest::newRow("first failure answers") << "" << 0 << "" << "" << 0 << "Debe indicar numero de Manifiesto"
                                               << "nro_manif";
    }
    void manifestEntryRules()
    {
        QFETCH(QString, manif);
        QFETCH(int, tipo);
        QFETCH(QString, fecha);
        QFETCH(QString, linea);
        QFETCH(int, deposito);
        QFETCH(QString, mensaje);
        QFETCH(QString, foco);
        // The bill number is fixed and good, so no row of this table tests its absence;
        // manifestEntryChecks_data has that case.
        const ui::generate::ManifiestoOk f{manif, tipo, fecha, QStringLiteral("AB"), linea, deposito};
        const std::optional<ui::Rechazo> r = ui::generate::controloManifiesto(f);
        // No value means that the entry is accepted. Otherwise both the text and the name of the
        // control must match.
        QCOMPARE(r, mensaje.isEmpty() ? std::optional<ui::Rechazo>() : ui::rechazo(mensaje, foco));
    }

    // The whole walk a user makes: "Desde Stock" or "Desde Manifiesto" of the
    // main window, rows pasted and generated against the services, the DS
    // window opened on the result and completed, "Aceptar"; the stored DS
    // gives the message of the golden file.
    void generatedMessage_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::newRow("stock") << "stock";
        QTest::newRow("manifiesto") << "manifiesto";
    }

    void generatedMessage()
    {
        QFETCH(QString, caso);
        const bool desdeStock = caso == QLatin1String("stock");
        test::ScopedRecordingPresenter presentador;
        test::ScopedModalScript script;
        ui::TPrincipal principal(objetos());
        QStringList errores;
        if (desdeStock) {
            // The second movement has 20 - 5 = 15 packages, so its weight is 1000 * 15 / 20 = 750.
            // It names the same containers as the first, which the stored DS must hold once.
            StockAnswer otro = stock("20", "5");
            cambioValor(otro.extra, "MOVIMIENTO", "346");
            // The characters "<", ">" and "&" have a meaning in XML, so the message has to escape
            // them.
            cambioValor(otro.extra, "DESCRIPCION", "Repuestos <motor> & juntas");
            // The answers are queued in the order of the pasted rows below; exchanged, each
            // movement would get the other's data.
            m_fake->enqueue(LookupService::MovStock, xml(stock().xml()));
            m_fake->enqueue(LookupService::MovStock, xml(otro.xml()));
            // The second row brings typed places, one of them without its blank, so the message
            // covers both default and typed ports.
            common::clipboard().setText(QStringLiteral("101\t345\t2024\n101\t346\t2024\tUYFZB\tUY NVP\n"));
        } else {
            // The second bill line shares the manifest, the bill and the container with the first
            // and differs in number, description and typed places.
            BillLineAnswer otra = bill();
            cambioValor(otra.lineExtra, "CGNroLin", "8");
            cambioValor(otra.lineExtra, "CGDesc", "Rollos de papel");
            m_fake->enqueue(LookupService::Conoc, xml(bill().xml()));
            m_fake->enqueue(LookupService::Conoc, xml(otra.xml()));
            common::clipboard().setText(QStringLiteral("2024M01\t6\t05/01/2024\tAB12\t7\t101\n"
                                                       "2024M01\t6\t05/01/2024\tAB12\t8\t101\tUY FZB\tUY NVP\n"));
        }
        // First step, the generation dialog. The steps run in this order as modal dialogs open, so
        // they must all be registered before the action that starts the walk is triggered.
        script->then([&](QDialog &d) {
            d.findChild<QAction *>(QStringLiteral("Pegar1"))->trigger();
            QTest::mouseClick(test::control<QToolButton>(d, "generar"), Qt::LeftButton);
            errores = filasError(test::control<common::TListViewEx>(d, "lista_errores"));
        });
        QString tipoOfrecido;
        // Second step, the DS window. The type is read before it is changed, because the default
        // offered after a manifest is checked at the end.
        script->then([&](QDialog &d) {
            tipoOfrecido = test::control<QComboBox>(d, "tipo")->currentText();
            test::tipeo(test::control<QLineEdit>(d, "numero"), QStringLiteral("GEN-") + caso);
            test::elijo(test::control<QComboBox>(d, "declarante"), kDeclarante);
            test::elijo(test::control<QComboBox>(d, "transportistas"), kTransportista);
            if (desdeStock) {
                test::elijo(test::control<QComboBox>(d, "tipo"), QStringLiteral("TRASLADO"));
                test::elijo(test::control<QComboBox>(d, "depositos"), QStringLiteral("ZONA FRANCA EJEMPLO"));
                // A container without its type stops the save: the user gives it one.
                auto *contenedores = test::control<common::TListViewEx>(d, "contenedores");
                QTreeWidgetItem *sinTipo = contenedores->findItems(QStringLiteral("MSKU9070323"), Qt::MatchExactly).value(0);
                // Inside the lambda this check returns from the lambda alone. The test is marked
                // as failed, but the code after the trigger still runs.
                QVERIFY(sinTipo);
                contenedores->setCurrentItem(sinTipo);
                // The double-click opens the container dialog on top of the DS window. The third
                // step handles it while this one waits, and the OK button below is clicked with
                // the size already given.
                Q_EMIT contenedores->itemDoubleClicked(sinTipo, 0);
            } else {
                test::tipeo(test::control<QLineEdit>(d, "manifiesto"), QStringLiteral("2024s09"));
                auto *fecha = test::control<QLineEdit>(d, "fecha_manif");
                fecha->setFocus();
                // Typing must start at the beginning of the date field, which already holds its
                // separators.
                fecha->home(false);
                QTest::keyClicks(fecha, QStringLiteral("20052024"));
            }
            QTest::mouseClick(test::control<QPushButton>(d, "botonOk"), Qt::LeftButton);
        });
        if (desdeStock) {
            script->then([](QDialog &d) {
                test::elijo(test::control<QComboBox>(d, "tamano"), QStringLiteral("40 PIES STANDARD"));
                QTest::mouseClick(test::control<QPushButton>(d, "OKBtn"), Qt::LeftButton);
            });
        }
        // Opens the generation dialog, followed by the DS window. The trigger returns when these
        // dialogs are closed, so what the steps noted can be compared from here on.
        principal.findChild<QAction *>(desdeStock ? QStringLiteral("ToolButton19") : QStringLiteral("ToolButton21"))
            ->trigger();

        QCOMPARE(errores, QStringList());
        QCOMPARE(presentador->calls().size(), 0);
        // No dialog may have opened without a step to handle it, and no step may be left over.
        QCOMPARE(script->unexpected(), 0);
        QCOMPARE(script->pending(), 0);
        QStringList esperados{desdeStock ? QStringLiteral("Tds_formGenerar") : QStringLiteral("Tds_GenerarManif"),
                              QStringLiteral("TDS")};
        if (desdeStock)
            esperados << QStringLiteral("Tds_frmcontenedor");
        // The container dialog is listed last although it closes before the DS window: the list
        // follows the order of opening.
        QCOMPARE(script->shown(), esperados);
        if (!desdeStock)
            QCOMPARE(tipoOfrecido, QStringLiteral("TRASBORDO"));
        QVERIFY(ds().Id > 0);

        // A separate object loads the record from the database, so the comparison with the DS in
        // memory shows what was really stored.
        model::ds_cabezal guardado(m_base->conn());
        QVERIFY(guardado.Cargo(ds().Id));
        // The number was typed as "GEN-" and the case name in lower case, and it is stored in
        // upper case.
        QCOMPARE(guardado.numero, QStringLiteral("GEN-") + caso.toUpper());
        QCOMPARE(guardado.lineas.Count(), 2);
        for (int i = 0; i < ds().lineas.Count(); ++i) {
            QCOMPARE(lineaTexto(*guardado.lineas.GetItem(i)), lineaTexto(*ds().lineas.GetItem(i)));
            QCOMPARE(asociacionTexto(*guardado.lineas.GetItem(i)->asociaciones.getitem(0)),
                     asociacionTexto(*ds().lineas.GetItem(i)->asociaciones.getitem(0)));
        }
        QCOMPARE(contenedoresTexto(guardado), contenedoresTexto(ds()));
        // The message takes its namespace from the settings. It is given a fixed test value so
        // that it matches the golden file.
        common::WriteIniSetting(QString(), QLatin1String(model::ds_mensaje::seccionNamespace),
                                QLatin1String(model::ds_mensaje::claveNamespace), QStringLiteral("urn:norva:test:dae"));
        // The counters for sending and messages advance with use. Setting them here makes the
        // numbers in the message the same whichever tests ran before.
        test::exec(m_base->conn(), QStringLiteral("update configds set nro_envio=41, nro_mensaje=7 where 1=1"));
        const model::ds_mensaje_fuentes fuentes{*objetos().config_ds, *objetos().empresa_transportista,
                                                *objetos().consignatario, *objetos().ds_declarantes};
        const QByteArray obtenido = guardado.DAE_Ms(4, kRuc, QStringLiteral("0123"), fuentes).toUtf8();

        const QString archivo = QStringLiteral(NORVA_TEST_DATA_DIR "/generate/") + caso + QStringLiteral("/expected.xml");
        QFile f(archivo);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(archivo));
        const QByteArray esperado = f.readAll();
        // The comparison is byte by byte, so a difference in line ends or blanks counts too. On a
        // mismatch the message is written to the temporary folder, where it can be compared with
        // the golden file.
        if (obtenido != esperado) {
            const QString salida = QDir::temp().filePath(QStringLiteral("generate_%1.xml").arg(caso));
            QFile o(salida);
            if (o.open(QIODevice::WriteOnly))
                o.write(obtenido);
            QFAIL(qPrintable(QStringLiteral("the message differs from %1 (output in %2)").arg(archivo, salida)));
        }
    }

    void nuevoLugarInTheEntryDialogs_data()
    {
        QTest::addColumn<QString>("generacion");
        QTest::addColumn<QString>("boton");
        // When false, the places dialog is cancelled, and both lists must stay as they were.
        QTest::addColumn<bool>("acepta"); // the places dialog
        QTest::newRow("stock, destination") << "stock" << "SpeedButton1" << true;
        QTest::newRow("stock, unloading place") << "stock" << "SpeedButton2" << true;
        QTest::newRow("stock, cancelled") << "stock" << "SpeedButton1" << false;
        QTest::newRow("manifest, destination") << "manifiesto" << "SpeedButton1" << true;
        QTest::newRow("manifest, unloading place") << "manifiesto" << "SpeedButton2" << true;
        QTest::newRow("manifest, cancelled") << "manifiesto" << "SpeedButton2" << false;
    }

    // "Nuevo" beside a place of an entry dialog defines a place reference: the
    // list beside the button shows it at once, the other keeps its choice and
    // offers it too, and the entries already listed in the generation stay.
    void nuevoLugarInTheEntryDialogs()
    {
        QFETCH(QString, generacion);
        QFETCH(QString, boton);
        QFETCH(bool, acepta);
        static int vez = 0;
        // New references remain in the database from one row to the next, so the counter gives
        // each row a code of its own, NUEVO1, NUEVO2 and so on. With a repeated code, finding it
        // in the lists would prove nothing.
        const QString codigo = QStringLiteral("NUEVO%1").arg(++vez);
        const QString mvd = QStringLiteral("UY MVD");
        objetos().lugares->alta_referencia(mvd, mvd, QStringLiteral("MONTEVIDEO"));
        const bool stock = generacion == u"stock";
        const bool destino = boton == u"SpeedButton1";

        test::ScopedRecordingPresenter presentador;
        test::ScopedModalScript script;
        QString mostrado, pista;
        bool ofrecido = false;
        // Two steps that overlap: the click on the button in the first opens the places dialog,
        // the second step handles it, and only then does the first go on.
        script
            ->then([&](QDialog &entrada) {
                auto *lugarDestino = test::control<QComboBox>(entrada, "destino");
                auto *lugarDescarga = test::control<QComboBox>(entrada, "descarga");
                test::elijo(lugarDestino, mvd);
                test::elijo(lugarDescarga, mvd);
                QTest::mouseClick(test::control<QPushButton>(entrada, boton.toLatin1().constData()), Qt::LeftButton);
                // SpeedButton1 belongs to the destination and SpeedButton2 to the unloading place.
                // The other combo is watched to see that its choice does not change.
                QComboBox *pulsado = destino ? lugarDestino : lugarDescarga;
                QComboBox *otro = destino ? lugarDescarga : lugarDestino;
                mostrado = pulsado->currentText() + u'|' + otro->currentText();
                // The new code has to be offered in both lists, because both draw on the same
                // references.
                ofrecido = pulsado->findText(codigo) >= 0 && otro->findText(codigo) >= 0;
                pista = pulsado->toolTip();
                // The user is back in the entry dialog and completes it.
                entrada.activateWindow();
                // The input that follows is meant for this window, so it has to be active again
                // after the places dialog has closed.
                QVERIFY(QTest::qWaitForWindowActive(&entrada));
                if (stock) {
                    test::tipeo(test::control<QLineEdit>(entrada, "nro_stock"), QStringLiteral("778"));
                } else {
                    test::tipeo(test::control<QLineEdit>(entrada, "nro_manif"), QStringLiteral("M9"));
                    test::elijo(test::control<QComboBox>(entrada, "tipo_trans"), QStringLiteral("MARITIMO"));
                    test::tipeo(test::control<QLineEdit>(entrada, "nro_conoc"), QStringLiteral("CD"));
                    test::tipeo(test::control<QLineEdit>(entrada, "linea"), QStringLiteral("3"));
                    test::elijo(test::control<QComboBox>(entrada, "dep_entr"), kPuerto);
                }
                // One picture per kind of generation is enough, so just the row with the
                // destination accepted takes it.
                if (acepta && destino)
                    test::guardoPantalla(&entrada, stock ? QStringLiteral("nuevo_movimiento")
                                                         : QStringLiteral("nuevo_manifiesto"));
                QTest::mouseClick(test::control<QPushButton>(entrada, "BitBtn1"), Qt::LeftButton);
            })
            .then([&](QDialog &lugar) {
                if (!acepta) {
                    // Cancelling leaves the place list as it was; the entry dialog is then
                    // completed all the same.
                    QTest::mouseClick(test::control<QPushButton>(lugar, "boton2"), Qt::LeftButton);
                    return;
                }
                test::elijo(test::control<QComboBox>(lugar, "pais"), QStringLiteral("URUGUAY"));
                test::elijo(test::control<QComboBox>(lugar, "lugares"), QStringLiteral("COLONIA"));
                // Typed in lower case, while the lists, the tooltip and the table are expected to
                // hold it in upper case.
                test::tipeo(test::control<QLineEdit>(lugar, "codigo"), codigo.toLower());
                QTest::mouseClick(test::control<QPushButton>(lugar, "boton1"), Qt::LeftButton);
            });

        QStringList destinos, descargas;
        if (stock) {
            ui::Tds_formGenerar d(ds(), fuentes(), *objetos().aduanas, nullptr);
            // An entry that is already listed, with places of its own. It must come out unchanged
            // after the new place is defined and the second entry added.
            d.agregoMovimiento({kPuerto, "345", "2024", "UY FZB", "UY NVP"});
            test::control<QAction>(d, "Agregar1")->trigger();
            for (const Movimiento &m : d.movimientos())
                destinos << m.destino, descargas << m.descarga;
        } else {
            ui::Tds_GenerarManif d(ds(), fuentes(), nullptr);
            d.agregoFila({"CARRETERO", "M1", "05/01/2024", "AB", "7", kPuerto, "UY FZB", "UY NVP"});
            test::control<QAction>(d, "Agregar1")->trigger();
            for (const FilaManifiesto &f : d.filas())
                destinos << f.destino, descargas << f.descarga;
        }

        QCOMPARE(script->shown(),
                 (QStringList{stock ? QStringLiteral("Tds_nuevo_mov") : QStringLiteral("Tds_frmGNManif"),
                              QStringLiteral("Tlugar")}));
        QCOMPARE(script->pending(), 0);
        QCOMPARE(presentador->calls().size(), 0);
        // The value expected beside the button: the new code if it was accepted, otherwise the UY
        // MVD chosen before.
        const QString nuevo = acepta ? codigo : mvd;
        QCOMPARE(mostrado, nuevo + u'|' + mvd);
        QCOMPARE(ofrecido, acepta);
        // The tooltip of the combo shows the new reference's code, and after a cancel it stays
        // empty.
        QCOMPARE(pista, acepta ? codigo : QString());
        // The first value is the entry already listed, the second the one just added. With
        // SpeedButton1 accepted as NUEVO1, the destinations are UY FZB and NUEVO1 and the
        // unloading places UY NVP and UY MVD.
        QCOMPARE(destinos, (QStringList{"UY FZB", destino ? nuevo : mvd}));
        QCOMPARE(descargas, (QStringList{"UY NVP", destino ? mvd : nuevo}));
        if (acepta) {
            const QStringList referencia =
                test::rows(m_base->conn(), QStringLiteral("select lugar from DS000008 where codigo='%1'").arg(codigo));
            // The reference ties the user's own code to the official place: choosing URUGUAY and
            // COLONIA stores UY CYR.
            QCOMPARE(referencia, QStringList{QStringLiteral("UY CYR")});
        }
    }

    void transportTypeSetsTheDate()
    {
        ui::Tds_frmGNManif d(*objetos().deposito, *objetos().tipo_transp, *objetos().lugares, nullptr);
        QCOMPARE(control<QLineEdit>(d, "fecha")->displayText(), QStringLiteral("01/01/2024"));
        // AEREO sets the date to the day of the fixed clock, 6 May 2024, and CARRETERO to the
        // first day of that year. CARRETERO comes second, so the date is seen to change back as
        // well.
        for (const auto &[tipo, fecha] : {std::pair{"AEREO", "06/05/2024"}, std::pair{"CARRETERO", "01/01/2024"}}) {
            const int i = control<QComboBox>(d, "tipo_trans")->findText(QString::fromLatin1(tipo));
            // findText gives -1 for a type missing from the catalog. The check stops the test
            // there, before an empty choice could confuse the result.
            QVERIFY(i >= 0);
            control<QComboBox>(d, "tipo_trans")->setCurrentIndex(i);
            // setCurrentIndex does not send activated, which stands for a choice made by the user,
            // so the signal is sent by hand.
            Q_EMIT control<QComboBox>(d, "tipo_trans")->activated(i);
            QCOMPARE(control<QLineEdit>(d, "fecha")->displayText(), QString::fromLatin1(fecha));
        }
    }
};

// The macro supplies the main function that runs the class. The moc output is included after it
// because a class with Q_OBJECT defined in a .cpp needs its generated code in the same translation
// unit.
NORVA_DB_WIDGET_TEST_MAIN(GenerateTest)
#include "generate_test.moc"
