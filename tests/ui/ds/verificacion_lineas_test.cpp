/*
 * Runs the line checks of a DS against fake stock and manifest services over https and compares
 * the error rows they give, word for word. The lowest tests call the check of one association with
 * a prepared answer; the next run the whole DS through a callback; the last go through the windows
 * that show the rows. Answers are queued per service before the check runs, and the requests the
 * fake recorded are counted afterwards. The fake, the database base and the registry settings are
 * shared by all tests, so each test starts by putting them back to a known state.
 */
#include "fakes/fake_http_server.h"
#include "fakes/fake_lookup_services.h"
#include "fakes/test_pki.h"
#include "support/controles.h"
#include "support/modal_script.h"
#include "support/test_main.h"
#include "support/ui_fixture.h"

#include <common/http/curl_global.h>
#include <common/http/https_client.h>
#include <common/list_row.h>
#include <common/registry_store.h>
#include <common/settings.h>
#include <common/widgets/list_view_ex.h>
#include <model/ds_cabezal.h>
#include <ui/ds/ds_formerrores.h>
#include <ui/ds/ds_ppal.h>
#include <ui/shared_objects.h>
#include <ui/ds/verificacion_lineas.h>

#include <QTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace norva;
using norva::test::BillLineAnswer;
using norva::test::LookupAnswer;
using norva::test::LookupService;
using norva::test::StockAnswer;
using norva::ui::ds::AsociacionConErrores;
using norva::ui::ds::FilaError;
using norva::ui::ds::FilasError;

namespace {

// Holds the HTTPTIMEOUT and HTTPMAXANSWER values that the tests change to provoke a time-out or an
// answer that is too long.
const QString kUserKey = QStringLiteral("Software\\Tramacorp\\NORVA");
// Start of the message in a row that reports a failed lookup or an unreadable value. The reason
// follows it, so the tests also ask for a message longer than this text.
const QString kFallo = QStringLiteral("No se pudo consultar el servicio: ");

// A row as "place|message|kind", so that a table states it in one string.
QStringList texto(const FilasError &filas)
{
    QStringList lista;
    for (const FilaError &f : filas)
        lista << f.lugar + u'|' + f.mensaje + u'|' + f.tipo;
    return lista;
}

// Wraps a body as an answer with status 200 and no delay, so a test that needs another status or a
// delay builds its LookupAnswer itself.
LookupAnswer xml(const QByteArray &body)
{
    return LookupAnswer{200, body, 0};
}

// Starts from the default answer, which gives no findings for a quantity up to 10, and lets the
// caller change only the fields its row is about. Whatever a row leaves alone therefore cannot be
// the cause of its findings.
BillLineAnswer bill(std::function<void(BillLineAnswer &)> change)
{
    BillLineAnswer a;
    change(a);
    return a;
}

// The state defaults to ACT, which gives no finding, so the rows about balances need only the two
// counts. The counts are texts because some rows send blanks or values that are no number.
StockAnswer stockAnswer(const QString &total, const QString &used, const QString &state = QStringLiteral("ACT"))
{
    StockAnswer a;
    a.total = total;
    a.used = used;
    a.state = state;
    return a;
}

// A manifest association whose every value is given.
void manifiesto(model::ds_asociacion &a, double bultos)
{
    // Type 0 marks a manifest association and type 1 a stock one. The values set here come back
    // literally in the query that requestQueries expects, so a change here must be made there too.
    a.tipo = 0;
    a.numero_manif = QStringLiteral("2024001");
    a.cod_recinto = QStringLiteral("0012");
    a.arribo = QStringLiteral("20240105");
    a.numero_conoc = QStringLiteral("AB12");
    a.numero_linea = 7;
    a.tipo_transporte = 6;
    a.cant_bultos = bultos;
}

// Sets only the fields of a stock association. An association already filled as a manifest one can
// be turned into a stock one by this call, as hostileValuesArriveEncoded does.
void stock(model::ds_asociacion &a, double bultos)
{
    a.tipo = 1;
    a.cod_depo = QStringLiteral("0012");
    a.nro_stock = 345;
    a.ano_mov = 2024;
    a.cant_bultos = bultos;
}

} // namespace

// Qt Test calls the slots by name: initTestCase once, init before each test function and each of
// its data rows, cleanupTestCase once at the end. A slot ending in _data fills the table for the
// slot of the same name, which fetches the columns by their exact names and types.
class VerificacionLineasTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_base = std::make_unique<test::UiBase>(QStringLiteral("VERIFICA"));
        m_curl = std::make_unique<common::CurlGlobal>();
        // A proxy set in the environment would take the requests away from the local fake server,
        // so it is cleared before the first lookup.
        test::clearProxyEnvironment();
        // The services answer over https with a certificate of a test CA.
        m_fake = std::make_unique<test::HttpsLookupServices>();
        QVERIFY(m_fake->isRunning());
    }

    void init()
    {
        // Rows of failingServiceGivesOneRow change the server setting, the trusted roots or the
        // time-out and do not undo it. Pointing everything at the fake again before each row keeps
        // one failure from spreading to the next.
        m_fake->use();
        common::RegistryStore().writeInt(kUserKey, QStringLiteral("HTTPTIMEOUT"), 20);
        // Tests compare exact request counts, so requests and answers left by an earlier row must
        // go first. The two default answers set next serve the lookups for which a test queues
        // nothing.
        m_fake->clear();
        m_fake->setDefaultAnswer(LookupService::Conoc, xml(BillLineAnswer().xml()));
        m_fake->setDefaultAnswer(LookupService::MovStock, xml(StockAnswer().xml()));
    }

    void cleanupTestCase()
    {
        common::setTrustedRootsFile(QString());
        m_fake.reset();
        m_base.reset();
    }

    void manifestRules_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<double>("bultos");
        QTest::addColumn<QStringList>("rows");
        // This place is written without blanks after the colons and the message ends in a blank,
        // unlike the other manifest rows. The comparison is exact, so both details are part of
        // what is tested.
        const QString noExiste = QStringLiteral("Linea:2 Asoc:3|Manifiesto No existe |E");
        const QString saldo = QStringLiteral("Linea: 2 Asoc: 3|Saldo de la linea menor a cantidad de bultos|E");
        const QString manifAnulado = QStringLiteral("Linea: 2 Asoc: 3|Manifiesto esta ANULADO|E");
        const QString noOficial = QStringLiteral("Linea: 2 Asoc: 3|Manifiesto no está Oficializado|W");
        const QString sinConoc = QStringLiteral("Linea: 2 Asoc: 3|Conocimiento no existe|E");
        const QString conocAnulado = QStringLiteral("Linea: 2 Asoc: 3|Conocimiento esta ANULADO|E");
        const QString sinLinea = QStringLiteral("Linea: 2 Asoc: 3|Linea de Manifiesto No existe|E");
        const QString lineaAnulada = QStringLiteral("Linea: 2 Asoc: 3|Linea esta ANULADA|E");
        auto used4 = [](BillLineAnswer &a) { a.used = QStringLiteral("4"); };

        // The balance is total less used, 10 - 4 = 6. A quantity equal to the balance passes, so 6
        // gives no row, while 7 in the next row is more than 6 and gives the balance error.
        QTest::newRow("10 less 4 passes 6") << bill(used4).xml() << 6.0 << QStringList();
        QTest::newRow("10 less 4 fails 7") << bill(used4).xml() << 7.0 << QStringList{saldo};
        QTest::newRow("empty root stops") << bill([](BillLineAnswer &a) { a.hasChildren = false; }).xml() << 99.0
                                          << QStringList{noExiste};
        // A root that holds only blanks, a line end and a tab has no child elements and must count
        // as empty, not as a manifest with text.
        QTest::newRow("root of blanks is empty") << QByteArray("<MANIFIESTO>\n  \t</MANIFIESTO>") << 99.0
                                                 << QStringList{noExiste};
        QTest::newRow("no FILA_MANIFIESTO stops") << bill([](BillLineAnswer &a) { a.hasManifest = false; }).xml()
                                                  << 99.0 << QStringList{noExiste};
        // An empty element differs from a missing one. The missing element above stops the check
        // after one row; the empty one gives the same row but the check goes on and finds no bill
        // either.
        QTest::newRow("empty FILA_MANIFIESTO goes on")
            << bill([](BillLineAnswer &a) { a.manifestEmpty = true; }).xml() << 99.0
            << QStringList{noExiste, sinConoc};
        // The state comes with blanks and in lower case, so it must be trimmed and upper-cased
        // before it is compared with ANU. The quantity 10 still fits the default balance, which
        // leaves the cancelled state as the only finding.
        QTest::newRow("cancelled manifest goes on")
            << bill([](BillLineAnswer &a) { a.manifestState = QStringLiteral(" anu "); }).xml() << 10.0
            << QStringList{manifAnulado};
        // A numbering value of 0, blanks around it ignored, gives a warning of kind W and does not
        // end the check: the balance 10 - 4 = 6 is still compared with 7 and adds its error.
        QTest::newRow("not numbered warns and goes on")
            << bill([](BillLineAnswer &a) { a.numbered = QStringLiteral(" 0 "); a.used = QStringLiteral("4"); }).xml()
            << 7.0 << QStringList{noOficial, saldo};
        // The line is cancelled in this answer as well, yet no row may say so, because the check
        // ends at the missing bill before it gets to the line.
        QTest::newRow("no CONOCIMIENTO stops")
            << bill([](BillLineAnswer &a) { a.hasBill = false; a.lineState = QStringLiteral("ANU"); }).xml() << 99.0
            << QStringList{sinConoc};
        // Findings made before the stop are kept: the cancelled manifest is listed first and the
        // missing bill ends the list.
        QTest::newRow("CONOCIMIENTO without its row stops")
            << bill([](BillLineAnswer &a) { a.hasBillRow = false; a.manifestState = QStringLiteral("ANU"); }).xml()
            << 99.0 << QStringList{manifAnulado, sinConoc};
        QTest::newRow("cancelled bill goes on")
            << bill([](BillLineAnswer &a) { a.billState = QStringLiteral("Anu"); }).xml() << 1.0
            << QStringList{conocAnulado};
        QTest::newRow("no LINEA_CONOCIMIENTO stops")
            << bill([](BillLineAnswer &a) { a.hasLine = false; a.billState = QStringLiteral("ANU"); }).xml() << 99.0
            << QStringList{conocAnulado, sinLinea};
        QTest::newRow("LINEA_CONOCIMIENTO without its row stops")
            << bill([](BillLineAnswer &a) { a.hasLineRow = false; }).xml() << 99.0 << QStringList{sinLinea};
        QTest::newRow("cancelled line goes on")
            << bill([](BillLineAnswer &a) { a.lineState = QStringLiteral("anu"); a.used = QStringLiteral("10"); }).xml()
            << 1.0 << QStringList{lineaAnulada, saldo};
        // Fixes the order of the rows: manifest state, numbering, bill state, line state, balance.
        // The balance is 10 - 9.5 = 0.5, less than the quantity 1.
        QTest::newRow("every finding in order")
            << bill([](BillLineAnswer &a) {
                   a.manifestState = a.billState = a.lineState = QStringLiteral("ANU");
                   a.numbered = QStringLiteral("0");
                   a.used = QStringLiteral("9.5");
               }).xml()
            << 1.0 << QStringList{manifAnulado, noOficial, conocAnulado, lineaAnulada, saldo};
        // The state is compared as a whole, so a longer word that merely begins with ANU gives no
        // finding.
        QTest::newRow("ANULADO is not ANU")
            << bill([](BillLineAnswer &a) { a.manifestState = a.billState = a.lineState = QStringLiteral("ANULADO"); })
                   .xml()
            << 1.0 << QStringList();
        // The numbering value is compared as text with 0. Read as a number, 00 would also be zero
        // and would wrongly give the warning.
        QTest::newRow("numbering date 00 is numbered")
            << bill([](BillLineAnswer &a) { a.numbered = QStringLiteral("00"); }).xml() << 1.0 << QStringList();
        // 10.5 - 4.25 = 6.25 passes a quantity of 6.25, and the next row fails 6.5. These
        // fractions are exact in binary, so the test at the limit does not depend on rounding.
        QTest::newRow("counts with a point")
            << bill([](BillLineAnswer &a) { a.total = QStringLiteral("10.5"); a.used = QStringLiteral("4.25"); }).xml()
            << 6.25 << QStringList();
        QTest::newRow("counts with a point, short")
            << bill([](BillLineAnswer &a) { a.total = QStringLiteral("10.5"); a.used = QStringLiteral("4.25"); }).xml()
            << 6.5 << QStringList{saldo};
        // Two empty counts give the balance 0 - 0 = 0, which still covers a quantity of 0 but not
        // the 0.5 of the next row. An empty count is thus not treated as an unreadable one.
        QTest::newRow("empty counts are 0")
            << bill([](BillLineAnswer &a) { a.total = a.used = QString(); }).xml() << 0.0 << QStringList();
        QTest::newRow("empty counts are 0, short")
            << bill([](BillLineAnswer &a) { a.total = a.used = QString(); }).xml() << 0.5 << QStringList{saldo};
        // The decimal comma is refused instead of being cut to 10. The warning found earlier stays
        // in the list, and the row with the failure names the field and quotes its text, in place
        // of a balance row.
        QTest::newRow("count with a comma is no number")
            << bill([](BillLineAnswer &a) { a.numbered = QStringLiteral("0"); a.total = QStringLiteral("10,5"); }).xml()
            << 1.0
            << QStringList{noOficial,
                           QStringLiteral("Linea: 2 Asoc: 3|") + kFallo
                               + QStringLiteral("el valor de CGLinTotBul no es un número (\"10,5\")|E")};
        // The bytes f3 and f1 are letters in ISO-8859-1 but no valid UTF-8 here, one of them
        // inside element names, so the answer can be read only if its declared encoding is
        // followed. The letters after the escapes are no hex digits, which ends each escape in
        // time.
        QTest::newRow("Latin-1 answer")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><MANIFIESTO><FILA_MANIFIESTO>"
                          "<CGMICEst>ANU</CGMICEst><CGFchNum>0</CGFchNum><Descripci\xf3n>a\xf1o</Descripci\xf3n>"
                          "</FILA_MANIFIESTO></MANIFIESTO>")
            << 1.0 << QStringList{manifAnulado, noOficial, sinConoc};
        // XML names are case-sensitive, so the lower-case element counts as missing and its
        // cancelled state is not read.
        QTest::newRow("names are exact")
            << QByteArray("<MANIFIESTO><fila_manifiesto><CGMICEst>ANU</CGMICEst></fila_manifiesto></MANIFIESTO>")
            << 1.0 << QStringList{noExiste};
    }

    void manifestRules()
    {
        QFETCH(QByteArray, answer);
        QFETCH(double, bultos);
        QFETCH(QStringList, rows);
        m_fake->enqueue(LookupService::Conoc, xml(answer));
        model::ds_asociacion a(m_base->conn());
        manifiesto(a, bultos);
        QCOMPARE(texto(ui::ds::verifico_aso_manifiesto(2, a, 3)), rows);
        // All findings of an association must come from a single answer; a second request would
        // get the default answer and hide a mistake.
        QCOMPARE(m_fake->requests(LookupService::Conoc).size(), 1);
    }

    void stockRules_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<double>("bultos");
        QTest::addColumn<QStringList>("rows");
        // Stock findings write the place without blanks after the colons, whereas the row for an
        // unreadable count, further down, writes it with blanks.
        const QString saldo = QStringLiteral("Linea:2 Asoc:3|Saldo de stock menor a cantidad de bultos|E");
        const QString anulado = QStringLiteral("Linea:2 Asoc:3|Nro. Stock Esta ANULADO|E");
        const QString noExiste = QStringLiteral("Linea:2 Asoc:3|Nro. Stock no existe|E");

        QTest::newRow("10 less 4 passes 6") << stockAnswer("10", "4").xml() << 6.0 << QStringList();
        QTest::newRow("10 less 4 fails 7") << stockAnswer("10", "4").xml() << 7.0 << QStringList{saldo};
        QTest::newRow("10 less 10 fails 1") << stockAnswer("10", "10").xml() << 1.0 << QStringList{saldo};
        QTest::newRow("10 less 10 passes 0") << stockAnswer("10", "10").xml() << 0.0 << QStringList();
        QTest::newRow("10 less 3 passes 7") << stockAnswer("10", "3").xml() << 7.0 << QStringList();
        QTest::newRow("10 less 3 fails 8") << stockAnswer("10", "3").xml() << 8.0 << QStringList{saldo};
        // For stock the balance is compared before the state, the reverse of the manifest check,
        // where the states come first.
        QTest::newRow("cancelled and short: balance first")
            << stockAnswer("10", "10", "ANU").xml() << 1.0 << QStringList{saldo, anulado};
        QTest::newRow("cancelled, trimmed and upper-cased")
            << stockAnswer("10", "0", " anu ").xml() << 1.0 << QStringList{anulado};
        // stockAnswer cannot leave out the children, so a lambda called on the spot builds this
        // answer. With 99 as quantity, the single row shows that no balance was worked out.
        QTest::newRow("empty root") << [] { StockAnswer a; a.hasChildren = false; return a.xml(); }() << 99.0 << QStringList{noExiste};
        QTest::newRow("empty counts are 0") << stockAnswer("", "").xml() << 0.5 << QStringList{saldo};
        QTest::newRow("counts with a point") << stockAnswer(" 10.75 ", "3.25").xml() << 7.5 << QStringList();
        // An unreadable count replaces the balance row with a failure row but does not end the
        // check: the state is read afterwards and adds its own row.
        QTest::newRow("count no number, state still read")
            << stockAnswer("10", "x", "ANU").xml() << 1.0
            << QStringList{QStringLiteral("Linea: 2 Asoc: 3|") + kFallo
                               + QStringLiteral("el valor de USADOS no es un número (\"x\")|E"),
                           anulado};
    }

    void stockRules()
    {
        QFETCH(QByteArray, answer);
        QFETCH(double, bultos);
        QFETCH(QStringList, rows);
        m_fake->enqueue(LookupService::MovStock, xml(answer));
        model::ds_asociacion a(m_base->conn());
        stock(a, bultos);
        QCOMPARE(texto(ui::ds::verifico_aso_stock(2, a, 3)), rows);
        QCOMPARE(m_fake->requests(LookupService::MovStock).size(), 1);
    }

    // What the services receive: their keys in order and the association's values.
    void requestQueries_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<double>("nroStock");
        QTest::addColumn<int>("anoMov");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("manifest") << 0 << 0.0 << 0 << "/ws/wsConoc.exe"
                                  << QByteArray("Num_Manif=2024001&Recinto=0012&Arribo=20240105&Conoc=AB12&Lin=7&Tipo_Manif=6");
        QTest::newRow("stock") << 1 << 345.0 << 2024 << "/ws/wsMovStock.exe"
                               << QByteArray("Depo=0012&Num_Mov=345&Ano_Mov=2024");
        // The year is padded with zeros to four digits, 24 becoming 0024. The stock number is a
        // double and is written with a point only when it has decimals: 345.5 here, but 345 in the
        // row above.
        QTest::newRow("stock, short year, decimals") << 1 << 345.5 << 24 << "/ws/wsMovStock.exe"
                                                     << QByteArray("Depo=0012&Num_Mov=345.5&Ano_Mov=0024");
    }

    void requestQueries()
    {
        QFETCH(int, tipo);
        QFETCH(double, nroStock);
        QFETCH(int, anoMov);
        QFETCH(QString, path);
        QFETCH(QByteArray, query);
        model::ds_asociacion a(m_base->conn());
        if (tipo == 0) {
            manifiesto(a, 1);
            ui::ds::verifico_aso_manifiesto(1, a, 1);
        } else {
            stock(a, 1);
            // Must follow stock(), which writes its own number and year into the same fields.
            a.nro_stock = nroStock;
            a.ano_mov = anoMov;
            ui::ds::verifico_aso_stock(1, a, 1);
        }
        const QList<test::LookupRequest> requests = m_fake->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().path, path);
        // The raw query is compared, not the decoded values, so the order of the keys and the way
        // each value is written are both fixed.
        QCOMPARE(requests.first().rawQuery, query);
    }

    // Each value reaches the service as that one value: none adds, ends or
    // changes a parameter.
    void hostileValuesArriveEncoded_data()
    {
        QTest::addColumn<QString>("value");
        // Among these, x&Lin=9 would add a second Lin if its & went out as it is, and A%20B must
        // arrive with its percent sign and digits, not as a blank.
        for (const char *v : {"A&B", "A#B", "A=B", "A,B", "A B", "A+B", "A%20B", "x&Lin=9", "#", "a\xc3\xb1o/?"})
            QTest::newRow(v) << QString::fromUtf8(v);
    }

    void hostileValuesArriveEncoded()
    {
        QFETCH(QString, value);
        model::ds_asociacion a(m_base->conn());
        manifiesto(a, 1);
        a.numero_manif = value;
        a.numero_conoc = value;
        ui::ds::verifico_aso_manifiesto(1, a, 1);
        stock(a, 1);
        a.cod_depo = value;
        ui::ds::verifico_aso_stock(1, a, 1);

        const QList<test::LookupRequest> conoc = m_fake->requests(LookupService::Conoc);
        QCOMPARE(conoc.size(), 1);
        // The full list of names is compared, so a parameter that is added, lost or moved by a
        // value fails here even if the values checked below are right.
        QCOMPARE(conoc.first().names(), (QStringList{"Num_Manif", "Recinto", "Arribo", "Conoc", "Lin", "Tipo_Manif"}));
        QCOMPARE(conoc.first().value("Num_Manif"), value);
        QCOMPARE(conoc.first().value("Conoc"), value);
        QCOMPARE(conoc.first().value("Lin"), QStringLiteral("7"));
        const QList<test::LookupRequest> movStock = m_fake->requests(LookupService::MovStock);
        QCOMPARE(movStock.size(), 1);
        QCOMPARE(movStock.first().names(), (QStringList{"Depo", "Num_Mov", "Ano_Mov"}));
        QCOMPARE(movStock.first().value("Depo"), value);
        for (const test::LookupRequest &r : {conoc.first(), movStock.first()}) {
            // Looks at the query before decoding. A raw # would end the query, and a raw + may be
            // read as a blank, so a blank must not be sent as a + either.
            for (char c : {'#', ',', ' ', '+'})
                QVERIFY2(!r.rawQuery.contains(c), r.rawQuery.constData());
        }
    }

    // A service that fails gives one row for that association, within the
    // time-out, and the next associations are still checked.
    void failingServiceGivesOneRow_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        // False where the failure lies in the connection and so hits all three associations; true
        // where only the first queued answer is bad and the later lookups get good ones.
        QTest::addColumn<bool>("othersAnswer");
        QTest::newRow("unreachable") << "unreachable" << "" << false;
        QTest::newRow("untrusted certificate") << "untrusted" << "" << false;
        QTest::newRow("status 500") << "500" << "el servicio respondió con el estado HTTP 500" << true;
        QTest::newRow("status 404") << "404" << "el servicio respondió con el estado HTTP 404" << true;
        QTest::newRow("slow") << "slow" << "" << true;
        QTest::newRow("not XML") << "text" << "respuesta XML no válida" << true;
        QTest::newRow("empty answer") << "empty" << "respuesta XML no válida" << true;
        QTest::newRow("document type") << "doctype" << "DOCTYPE" << true;
        QTest::newRow("undeclared entity") << "entity" << "respuesta XML no válida" << true;
        QTest::newRow("over the size limit") << "large" << "HTTPMAXANSWER" << true;
    }

    void failingServiceGivesOneRow()
    {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        QFETCH(bool, othersAnswer);
        common::RegistryStore store;
        if (failure == QLatin1String("unreachable"))
            common::WriteIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"),
                                    QStringLiteral("https://127.0.0.1:9"));
        else if (failure == QLatin1String("untrusted"))
            common::setTrustedRootsFile(QString()); // the system's roots
        else if (failure == QLatin1String("slow"))
            store.writeInt(kUserKey, QStringLiteral("HTTPTIMEOUT"), 1);
        else if (failure == QLatin1String("large"))
            store.writeInt(kUserKey, QStringLiteral("HTTPMAXANSWER"), 4096);

        // This empty body with status 200 is itself the answer for the empty row, which has no
        // branch below. The 500 and 404 answers carry a valid body, so only the status can make
        // them fail. The large answer holds 8192 blanks against a limit of 4096.
        LookupAnswer bad = xml(QByteArray());
        if (failure == QLatin1String("500") || failure == QLatin1String("404"))
            bad = LookupAnswer{failure.toInt(), BillLineAnswer().xml(), 0};
        else if (failure == QLatin1String("slow"))
            bad = LookupAnswer{200, BillLineAnswer().xml(), 8000};
        else if (failure == QLatin1String("text"))
            bad = xml("Service Unavailable, try later");
        else if (failure == QLatin1String("doctype"))
            bad = xml("<?xml version=\"1.0\"?><!DOCTYPE MANIFIESTO [<!ENTITY a \"ANU\">]>"
                      "<MANIFIESTO><FILA_MANIFIESTO><CGMICEst>&a;</CGMICEst></FILA_MANIFIESTO></MANIFIESTO>");
        else if (failure == QLatin1String("entity"))
            bad = xml("<MANIFIESTO><FILA_MANIFIESTO><CGMICEst>&a;</CGMICEst></FILA_MANIFIESTO></MANIFIESTO>");
        else if (failure == QLatin1String("large"))
            bad = xml("<MANIFIESTO>" + QByteArray(8192, ' ') + "</MANIFIESTO>");
        m_fake->enqueue(LookupService::Conoc, bad);
        // The third association has nothing queued and gets the default manifest answer, which
        // gives no findings.
        m_fake->enqueue(LookupService::MovStock, xml(stockAnswer("10", "10", "ANU").xml()));

        // Line 1: the failing manifest association, then a stock one with two
        // findings; line 2: a manifest association without findings.
        model::ds_cabezal ds(m_base->conn());
        manifiesto(*ds.lineas.Add()->asociaciones.add(), 1);
        stock(*ds.lineas.GetItem(0)->asociaciones.add(), 1);
        manifiesto(*ds.lineas.Add()->asociaciones.add(), 1);

        QList<AsociacionConErrores> vistas;
        QElapsedTimer timer;
        timer.start();
        ui::ds::validoLineas(ds, [&](const AsociacionConErrores &a) { vistas.append(a); });
        const qint64 elapsed = timer.elapsed();
        // Put back before the first check below, because a failed QVERIFY or QCOMPARE returns from
        // the function at once, and init does not reset this value.
        store.writeInt(kUserKey, QStringLiteral("HTTPMAXANSWER"), common::kDefaultMaxAnswer);

        // The slow answer takes 8000 ms, so a run that waited for it instead of obeying the
        // time-out would go over this limit.
        QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
        QVERIFY(!vistas.isEmpty());
        QCOMPARE(vistas.first().linea, 1);
        QCOMPARE(vistas.first().posicion, 1);
        QCOMPARE(vistas.first().filas.size(), 1);
        const FilaError &fila = vistas.first().filas.first();
        QCOMPARE(fila.lugar, QStringLiteral("Linea: 1 Asoc: 1"));
        QCOMPARE(fila.tipo, QStringLiteral("E"));
        QVERIFY2(fila.mensaje.startsWith(kFallo) && fila.mensaje.size() > kFallo.size(), qPrintable(fila.mensaje));
        QVERIFY2(fila.mensaje.contains(reason), qPrintable(fila.mensaje));

        if (othersAnswer) {
            // The run went on: the stock association was checked, and the
            // last one, without findings, gave nothing.
            QCOMPARE(vistas.size(), 2);
            QCOMPARE(vistas.at(1).linea, 1);
            QCOMPARE(vistas.at(1).posicion, 2);
            QCOMPARE(texto(vistas.at(1).filas),
                     (QStringList{"Linea:1 Asoc:2|Saldo de stock menor a cantidad de bultos|E",
                                  "Linea:1 Asoc:2|Nro. Stock Esta ANULADO|E"}));
            // Three requests but two calls of the callback: the last association was looked up
            // and, having no rows, was not reported.
            QCOMPARE(m_fake->requests().size(), 3);
        } else {
            // Every association asked and got its own row.
            QCOMPARE(vistas.size(), 3);
            for (const AsociacionConErrores &a : vistas) {
                QCOMPARE(a.filas.size(), 1);
                QVERIFY(a.filas.first().mensaje.startsWith(kFallo));
            }
            QCOMPARE(vistas.at(2).linea, 2);
            QCOMPARE(vistas.at(2).posicion, 1);
        }
    }

    // The window lists the rows with the kind's image and its columns.
    void errorsWindow()
    {
        ui::Tdserrores window;
        QCOMPARE(window.objectName(), QStringLiteral("Tdserrores"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Errores"));
        common::TListViewEx *lista = window.lista();
        QCOMPARE(lista->objectName(), QStringLiteral("lista"));
        QCOMPARE(lista->columnCount(), 3);
        const QList<std::pair<QString, int>> columnas = {{"Tipo", 118}, {"Error", 320}, {"Descripcion", 150}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(lista->headerItem()->text(i), columnas.at(i).first);
            QCOMPARE(lista->columnWidth(i), columnas.at(i).second);
        }
        QCOMPARE(lista->editTriggers(), QAbstractItemView::NoEditTriggers);

        window.agrego_error("Linea:1 Asoc:1", "Manifiesto No existe ", "E");
        window.agrego_error("Linea: 1 Asoc: 1", "Manifiesto no está Oficializado", "W");
        window.agrego_error("Linea: 1 Asoc: 1", "aviso", "A");
        // X is a kind the window has no special image for; it is expected to get image 0, the same
        // as E, while W and A get image 1.
        window.agrego_error("Linea: 1 Asoc: 1", "otro", "X");
        common::ListRow respuesta;
        respuesta.caption = QStringLiteral("Cabezal DS");
        respuesta.subItems << QStringLiteral("Descripcion del error") << QStringLiteral("Ayuda");
        respuesta.imageIndex = 1;
        // A row handed over whole brings its own image index and both sub-items. Rows made by
        // agrego_error have the place as caption, the message as first sub-item and an empty
        // second one.
        window.agregoFilas({respuesta});

        QCOMPARE(lista->ItemCount(), 5);
        QCOMPARE(lista->Item(0)->Caption(), QStringLiteral("Linea:1 Asoc:1"));
        QCOMPARE(lista->Item(0)->SubItems(), (QStringList{"Manifiesto No existe ", ""}));
        QCOMPARE(lista->Item(4)->Caption(), QStringLiteral("Cabezal DS"));
        QCOMPARE(lista->Item(4)->SubItems(), (QStringList{"Descripcion del error", "Ayuda"}));
        const QList<int> imagenes = {0, 1, 1, 0, 1};
        for (int i = 0; i < imagenes.size(); ++i)
            QCOMPARE(lista->Item(i)->ImageIndex(), imagenes.at(i));
        // Two pictures that differ.
        QVERIFY(!lista->SmallImage(0).isNull() && !lista->SmallImage(1).isNull());
        QVERIFY(lista->SmallImage(0).pixmap(16).toImage() != lista->SmallImage(1).pixmap(16).toImage());
        QVERIFY(!lista->Item(0)->data(0, Qt::DecorationRole).isNull());

        QCOMPARE(test::sinNombreAccesible(&window), QStringList());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        test::guardoPantalla(&window, QStringLiteral("errores"));
        window.findChild<QPushButton *>(QStringLiteral("cerrar"))->click();
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QVERIFY(window.isHidden());
    }

    // "Validar Lineas": one window per association with findings, each shown
    // before the next association is looked up; none for one without findings.
    void oneWindowPerAssociationWithFindings()
    {
        // Each service has its own queue, used in order. The stock answer gives two findings, the
        // first manifest answer none and the second one warning, so two windows are expected for
        // three associations.
        m_fake->enqueue(LookupService::MovStock, xml(stockAnswer("10", "10", "ANU").xml()));
        m_fake->enqueue(LookupService::Conoc, xml(BillLineAnswer().xml()));
        m_fake->enqueue(LookupService::Conoc,
                        xml(bill([](BillLineAnswer &a) { a.numbered = QStringLiteral("0"); }).xml()));

        model::ds_cabezal ds(m_base->conn());
        stock(*ds.lineas.Add()->asociaciones.add(), 1);
        manifiesto(*ds.lineas.GetItem(0)->asociaciones.add(), 1);
        manifiesto(*ds.lineas.Add()->asociaciones.add(), 1);

        struct Vista
        {
            QStringList captions;
            QStringList mensajes;
            QList<int> imagenes;
            // Number of requests the fake had received when the window was up, which shows how far
            // the check had got by then.
            int pedidos = 0;
        };
        QList<Vista> vistas;
        // Copies what the window shows while it is open and then accepts it, as the check waits in
        // the modal window until it is closed. The cast to a reference throws if another kind of
        // dialog appears.
        auto miro = [&](QDialog &d) {
            auto &window = dynamic_cast<ui::Tdserrores &>(d);
            Vista v;
            for (int i = 0; i < window.lista()->ItemCount(); ++i) {
                v.captions << window.lista()->Item(i)->Caption();
                v.mensajes << window.lista()->Item(i)->SubItems().value(0);
                v.imagenes << window.lista()->Item(i)->ImageIndex();
            }
            v.pedidos = int(m_fake->requests().size());
            vistas.append(v);
            d.accept();
        };
        test::ScopedModalScript script;
        // The steps must be in place before the check starts, since the call below returns only
        // after its windows have been closed.
        script->then(miro).then(miro);
        ui::validoLineasConVentanas(ds, nullptr);

        QCOMPARE(script->shown(), (QStringList{"Tdserrores", "Tdserrores"}));
        QCOMPARE(script->pending(), 0);
        QCOMPARE(script->unexpected(), 0);
        QCOMPARE(vistas.size(), 2);
        QCOMPARE(vistas.at(0).captions, (QStringList{"Linea:1 Asoc:1", "Linea:1 Asoc:1"}));
        QCOMPARE(vistas.at(0).mensajes,
                 (QStringList{"Saldo de stock menor a cantidad de bultos", "Nro. Stock Esta ANULADO"}));
        QCOMPARE(vistas.at(0).imagenes, (QList<int>{0, 0}));
        // One request only: the first window was shown before the second association was looked
        // up. The second window then counts 3, because the association between them was checked
        // without a window.
        QCOMPARE(vistas.at(0).pedidos, 1);
        QCOMPARE(vistas.at(1).captions, QStringList{"Linea: 2 Asoc: 1"});
        QCOMPARE(vistas.at(1).mensajes, QStringList{"Manifiesto no está Oficializado"});
        QCOMPARE(vistas.at(1).imagenes, QList<int>{1});
        QCOMPARE(vistas.at(1).pedidos, 3);
        // The check changes nothing in the DS.
        QCOMPARE(ds.lineas.Count(), 2);
        QCOMPARE(ds.lineas.GetItem(0)->asociaciones.Count(), 2);
    }

    void noWindowWithoutFindings()
    {
        model::ds_cabezal ds(m_base->conn());
        // The quantity 10 just fits the balance of the default answers, so both associations are
        // looked up and neither has a row.
        manifiesto(*ds.lineas.Add()->asociaciones.add(), 10);
        stock(*ds.lineas.GetItem(0)->asociaciones.add(), 10);
        test::ScopedModalScript script;
        ui::validoLineasConVentanas(ds, nullptr);
        QCOMPARE(script->shown(), QStringList());
        QCOMPARE(m_fake->requests().size(), 2);
    }

    // While a service is slow the window keeps turning its events but takes
    // no command; it takes them again when the check ends.
    void windowRepaintsButTakesNoCommandWhileWaiting()
    {
        model::ds_cabezal ds(m_base->conn());
        stock(*ds.lineas.Add()->asociaciones.add(), 10);
        LookupAnswer lenta;
        // The balance 20 - 0 = 20 covers the quantity 10, so no window of errors opens and the
        // test sees the waiting alone.
        lenta.body = QByteArrayLiteral("<MOV><TOTAL_BULTO>20</TOTAL_BULTO><USADOS>0</USADOS><ESTADO>ACT</ESTADO></MOV>");
        lenta.delayMs = 400;
        m_fake->enqueue(LookupService::MovStock, lenta);
        QWidget ventana;
        ventana.show();
        QList<bool> habilitadaMientras;
        QTimer reloj;
        // Samples the window every 50 ms. The timer can fire during the 400 ms wait only if the
        // check runs an event loop, so the samples prove that events turn and record whether the
        // window took commands.
        QObject::connect(&reloj, &QTimer::timeout, [&] { habilitadaMientras << ventana.isEnabled(); });
        reloj.start(50);
        test::ScopedModalScript script;
        ui::validoLineasConVentanas(ds, &ventana);
        reloj.stop();
        QVERIFY2(habilitadaMientras.size() >= 2, "the event loop did not turn while the service waited");
        QVERIFY(!habilitadaMientras.contains(true));
        QVERIFY(ventana.isEnabled());
        QCOMPARE(script->shown(), QStringList());
    }

    // A close from the window system while "Validar Lineas" waits on a lookup
    // leaves the DS window open, so nothing can clear the DS under the check;
    // once the check has ended the window closes as before.
    void dsWindowStaysOpenWhileChecking()
    {
        // Uses the DS shared with the window rather than a local one, and empties it first because
        // other code may have left lines in it.
        model::ds_cabezal &ds = *m_base->objetos().ds_cabezal;
        ds.Inicializar();
        ds.TpoTmt = QStringLiteral("D");
        ds.CodAdu = test::semilla::aduanaMontevideo;
        stock(*ds.lineas.Add()->asociaciones.add(), 10);
        stock(*ds.lineas.Add()->asociaciones.add(), 10);
        LookupAnswer lenta;
        lenta.body = QByteArrayLiteral("<MOV><TOTAL_BULTO>20</TOTAL_BULTO><USADOS>0</USADOS><ESTADO>ACT</ESTADO></MOV>");
        lenta.delayMs = 400;
        // Both lookups are slow. The close at 150 ms falls inside the first wait of 400 ms, and
        // the second lookup shows that the check went on after it.
        m_fake->enqueue(LookupService::MovStock, lenta);
        m_fake->enqueue(LookupService::MovStock, lenta);

        ui::TDS w = m_base->ventanaDs();
        w.cargo_form(false);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Stays -1 if the timer did not fire during the check, which the comparison with 1 below
        // would catch.
        int pedidosAlCerrar = -1;
        // Must be started before the click, because the click runs the whole check and returns
        // only when it is over. Closing through the window handle takes the same way as a close
        // from the window system.
        QTimer::singleShot(150, &w, [&] {
            pedidosAlCerrar = int(m_fake->requests().size());
            w.windowHandle()->close();
        });
        test::ScopedModalScript script;
        QTest::mouseClick(test::control<QPushButton>(w, "SpeedButton2"), Qt::LeftButton);

        // The close came while the first lookup was waiting.
        QCOMPARE(pedidosAlCerrar, 1);
        QVERIFY(w.isVisible());
        QCOMPARE(m_fake->requests().size(), 2);
        QCOMPARE(ds.lineas.Count(), 2);
        QCOMPARE(script->shown(), QStringList());
        // The same close as before, now with no check running: the window must go and report
        // Rejected, so the refusal lasted only as long as the check.
        w.windowHandle()->close();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }

private:
    // Members are destroyed in reverse order, so the curl setup is still there when the fake goes,
    // even if cleanupTestCase did not run.
    std::unique_ptr<test::UiBase> m_base;
    std::unique_ptr<common::CurlGlobal> m_curl;
    std::unique_ptr<test::HttpsLookupServices> m_fake;
};

// Supplies the main function of the test program. The moc file is included after it because the
// class with Q_OBJECT is declared in a source file, and its generated code needs the full class.
NORVA_DB_WIDGET_TEST_MAIN(VerificacionLineasTest)
#include "verificacion_lineas_test.moc"
