/*
 * Drives send runs of stored DSs against a scripted relay and checks each from three sides: the
 * rows the run returns or the dialog shows, the messages the relay recorded, and what a new read
 * of the database finds. A test stores its DSs with guardo, scripts the relay with queued answers
 * or a handler, then sends through EnvioDs directly or through the dialog Tdsenviows. The
 * database, the certificate store and the pass phrase are made once and shared; init empties the
 * DS tables and renews the relay and its client before each test. Settings such as HTTPTIMEOUT
 * outlive init, so a test that changes them has to put them back.
 */
#include "fakes/fake_relay.h"
#include "fakes/scripted_pass_phrase.h"
#include "fakes/test_pki.h"
#include "support/clic_que_lanza.h"
#include "support/celdas.h"
#include "support/controles.h"
#include "support/espera_corta.h"
#include "support/recording_presenter.h"
#include "support/small_disk.h"
#include "support/sql_helpers.h"
#include "support/test_database.h"
#include "support/test_main.h"
#include "support/ui_fixture.h"
#include "support/usuario_clave.h"

#include <common/db/transaction.h>
#include <common/registry_store.h>
#include <common/settings.h>
#include <common/widgets/qt_pass_phrase_prompt.h>
#include <common/widgets/list_view_ex.h>
#include <common/xml/xml_doc.h>
#include <exchange/certificate_store.h>
#include <exchange/stored_certificate.h>
#include <exchange/ds_configuracion.h>
#include <exchange/library_guard.h>
#include <exchange/soap_dna.h>
#include <exchange/x509_certificate.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <model/ds_mensaje.h>
#include <model/dss_errores.h>
#include <ui/send/ds_formevio_ws.h>
#include <ui/send/envio_ds.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QContextMenuEvent>
#include <QMenu>
#include <QProgressBar>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using norva::test::control;

using namespace norva;
using common::TListItemEx;
using common::TListViewEx;
using test::PresenterCall;
using ui::send::Desenlace;
using ui::send::FilaEnvio;

namespace {

// Used in three places that must agree: the serialNumber of the certificate's subject, the ruc of
// the stored configuration, and the name of the setting ("CERT" plus this number) that says which
// certificate signs.
const QString kRuc = QStringLiteral("211234560018");
const QString kDeclarante = QStringLiteral("DESPACHANTE SA");
// Every newly drawn transaction number starts with these four digits, and several tests use that
// to tell a drawn number from an empty or foreign one.
const QString kLugar = QStringLiteral("0123");
// Common name of the signing certificate and value of the CERT setting. The expected texts about
// the pass phrase spell the name out, so changing it here means changing them too.
const QString kCertificado = QStringLiteral("Despachante");
const QString kEnProceso = QStringLiteral("Mensaje en proceso, consulte m\u00e1s tarde");

// One response of a scripted relay answer.
struct Resp
{
    // "S" gets a response stored among the DS's errors, except with the codes DD13 and 2599, as
    // the rows of codigos_data show. The other responses use "A".
    QString tipo;
    QString codigo;
    QString descripcion;
    QString ayuda;
    // An empty string is a different case from "-": it writes the NRO_DS reference with nothing
    // but blanks as its value.
    QString nroDs; // "-": no references at all
};
using Resps = QList<Resp>;

// Builds the XML of one relay answer, its responses in the order given, since a run applies them
// in that order. The texts go in as Latin-1 bytes, to match the encoding the XML declares, and
// unescaped, so a test must not put < or & in them.
QByteArray respuesta(const Resps &rs)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<DAERespuesta><Respuestas>";
    for (const Resp &r : rs) {
        x += "<Respuesta><Tipo>" + r.tipo.toLatin1() + "</Tipo><Codigo>" + r.codigo.toLatin1() + "</Codigo>"
             + "<Descripcion>" + r.descripcion.toLatin1() + "</Descripcion><Ayuda>" + r.ayuda.toLatin1()
             + "</Ayuda>";
        // The OTRA reference stands before the NRO_DS one so that a reader taking the first
        // reference would get 9 instead of the number. The blanks around the value make the reader
        // trim it.
        if (r.nroDs != QLatin1String("-"))
            x += "<Referencias><Referencia><Codigo>OTRA</Codigo><Valor>9</Valor></Referencia>"
                 "<Referencia><Codigo>NRO_DS</Codigo><Valor> "
                 + r.nroDs.toLatin1() + " </Valor></Referencia></Referencias>";
        x += "</Respuesta>";
    }
    return x + "</Respuestas></DAERespuesta>";
}

// An answer with status 200 that comes at once: the last field is a delay, 0 here and 2500 in the
// tests that need a time-out.
test::ScriptedAnswer xml(const QByteArray &body)
{
    return test::ScriptedAnswer{200, body, QStringLiteral("text/xml"), 0};
}

// The value of an element of a posted message.
QString valor(const QString &mensaje, const QString &elemento)
{
    // Finds the first such element, written without attributes and holding only text. A missing
    // element and an empty one both give an empty string, and blanks around the value stay, which
    // is why the callers trim NRO_ENVIO before reading it as a number.
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(elemento));
    return re.match(mensaje).captured(1);
}

// Permission bits of a path, or -1 if there is nothing there. It asks lstat, not stat, so a
// symbolic link reports its own mode and not that of the file it points to; depuracion relies on
// this to see that a link was replaced.
int modo(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// A file that cannot be opened reads the same as an empty one, so a caller has to compare with
// content that is not empty.
QByteArray leo(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The captions from top to bottom as the list now stands, so a comparison checks the sort order
// along with the content.
QStringList captions(const TListViewEx *lista)
{
    QStringList texts;
    for (int i = 0; i < lista->ItemCount(); ++i)
        texts << lista->Item(i)->Caption();
    return texts;
}

// The first row with this caption, or null. Most callers use the result at once, so the DS must be
// in the list; looking a row up again after a sort is what keeps a test on the same DS.
TListItemEx *filaDe(const TListViewEx *lista, const QString &caption)
{
    for (int i = 0; i < lista->ItemCount(); ++i) {
        if (lista->Item(i)->Caption() == caption)
            return lista->Item(i);
    }
    return nullptr;
}

// Where a row of the list shows, in its viewport.
QPoint centroDe(const TListViewEx *lista, const QString &caption)
{
    // The place is computed at each call and not kept, because a sort or a removal moves the rows.
    return lista->visualItemRect(filaDe(lista, caption)).center();
}

// The user's way to an entry of the list's menu: the right button on a row
// (its press, then the menu request the window system makes of it), then a
// click on the entry.
void eligoDelMenu(QMenu *menu, TListViewEx *lista, const QString &caption, QAction *entrada)
{
    // One point serves both the press and the menu request, so the two fall on the same row.
    const QPoint punto = centroDe(lista, caption);
    QTest::mouseClick(lista->viewport(), Qt::RightButton, {}, punto);
    // A click made by QTest brings no menu request with it, so the request is sent by hand. It
    // needs the point twice: in the viewport's coordinates to find the row, and in the screen's to
    // place the menu.
    QContextMenuEvent pedido(QContextMenuEvent::Mouse, punto, lista->viewport()->mapToGlobal(punto));
    QApplication::sendEvent(lista->viewport(), &pedido);
    // The menu may take a few turns of the event loop to show, hence the waiting form. A check
    // that fails here returns from this helper only: the calling test goes on, already marked as
    // failed.
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entrada).center());
    // Waiting for the menu to close lets the chosen action finish before the caller looks at its
    // effect.
    QTRY_VERIFY(!menu->isVisible());
}

// A click on the row primera, a click with tecla held on otra, and the list's
// menu checks what they selected.
void marcoConElMenu(ui::Tdsenviows &d, const QString &primera, Qt::KeyboardModifier tecla, const QString &otra)
{
    // The key decides what lies between the two rows: Shift from OP-1 to OP-3 would take OP-2 as
    // well, Ctrl leaves it out.
    TListViewEx *lista = control<TListViewEx>(d, "Lista");
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, centroDe(lista, primera));
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, tecla, centroDe(lista, otra));
    // The menu is opened on otra, which is already selected, because a right press on a selected
    // row leaves the selection alone; on another row it would replace it.
    eligoDelMenu(d.PopupMenu1, lista, otra, control<QAction>(d, "Marcarseleccionados1"));
}

// A port of 127.0.0.1 on which nothing listens.
int puertoCerrado()
{
    // Binding to port 0 lets the system choose a free port, and getsockname tells which one it
    // was. The socket never listens, so once it is closed a connection to that port is refused. On
    // failure the result is 0.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof a;
    int puerto = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &largo) == 0)
        puerto = ntohs(a.sin_port);
    ::close(s);
    return puerto;
}

// Which copy of an exchange cannot be written, and how it fails.
enum class Copia { ArchivoPedido, ArchivoRespuesta, CopiaMensaje, CopiaRespuesta };
// CarpetaEnElCamino puts a folder where the file should go, so that the file cannot be opened for
// writing; DiscoLleno fills a small disk mounted on the debug folder.
enum class Falla { CarpetaEnElCamino, DiscoLleno };
// How the relay cannot be reached.
enum class Inalcanzable { Rechazada, ServidorDesconocido, Tls, TiempoAgotado };
// How the first message of a DS ends, before the next one is sent.
enum class Primero { Error, EnProceso, TiempoAgotado, Numerada, Eliminada, Modificada };

} // namespace

// Lets the enums travel as columns of the test tables, which hold their cells as QVariant. The
// macro specializes a Qt template and so has to stand outside the unnamed namespace, after the
// types are defined.
Q_DECLARE_METATYPE(Copia)
Q_DECLARE_METATYPE(Falla)
Q_DECLARE_METATYPE(Inalcanzable)
Q_DECLARE_METATYPE(Primero)

namespace {
} // namespace

// Needed by the respuestas column of codigos, which holds the whole list of responses as one cell.
Q_DECLARE_METATYPE(Resps)

class EnvioTest : public QObject
{
    Q_OBJECT

private:
    // Made before anything else and dropped after everything else, so that it spans every use of
    // the certificate and relay objects.
    std::unique_ptr<exchange::LibraryGuard> m_guard;
    // Owns the database connection and the shared objects that objetos() and db() hand out;
    // references taken from them end with it.
    std::unique_ptr<test::UiBase> m_base;
    std::unique_ptr<test::TestPki> m_pki;
    // Answers the pass-phrase question with "f" for all tests that do not care about it. The tests
    // of the question itself put another prompt in its place while they run.
    std::unique_ptr<test::ScopedPassPhrase> m_prompt;
    // A new one for each test, so requests().at(0) is the first message of the current test and no
    // queued answer is left over from the last one.
    std::unique_ptr<test::FakeRelay> m_relay;
    QTemporaryDir m_dir;
    // PEM file of the authority that issues the test certificates. It is written once and given to
    // each relay made.
    QString m_caFile;

    ui::ObjetosCompartidos &objetos() { return m_base->objetos(); }
    common::DBConn &db() { return m_base->conn(); }

    // Defaults describe a DS never sent: no customs number, state 0, record type A. The callers
    // fill it by position, as in {"OP-1", 55, 1, "M"}, so a new field belongs at the end.
    struct NuevaDs
    {
        QString numero;
        // Number given by customs; 0 means not numbered yet, and guardo fills in the numbering
        // data only above 0.
        int ds = 0;
        // States seen in these tests: 0 for a new DS or one deleted at customs, 1 for a numbered
        // one waiting to go again, 3 for sent, 4 for answered with an error. The dialog lists 0, 1
        // and 4.
        int estado = 0;
        QString tporgc = QStringLiteral("A");
        QString declarante = kDeclarante;
    };

    // Stores a DS with one line and returns its id.
    int guardo(const NuevaDs &n)
    {
        // This is the header object the application itself shares, so Inicializar must come first:
        // without it the fields and lines of the DS stored before would carry over.
        model::ds_cabezal &c = *objetos().ds_cabezal;
        c.Inicializar();
        c.numero = n.numero;
        c.NombreDcl = n.declarante;
        c.TpoTmt = QStringLiteral("D");
        c.CodAdu = 1;
        c.TpoRgC = n.tporgc;
        c.ds = n.ds;
        // A numbered DS also needs its numbering date and send number, because its next message
        // draws no new send number and goes out with the stored one.
        if (n.ds > 0) {
            c.numerado = QDate(2025, 5, 2);
            c.AnoEnv = 2025;
            c.NroEnv = 77;
        }
        c.estado = n.estado;
        // The line takes the header's record type, so that codigos can see a numbering clear it on
        // the lines.
        model::ds_linea *l = c.lineas.Add();
        l->TipoReg = n.tporgc;
        c.Salvo();
        // The id is read after Salvo, since a new DS gets it by being stored.
        return c.Id;
    }

    // A fresh header with the stored DS.
    std::unique_ptr<model::ds_cabezal> cargo(int id)
    {
        // Reading into a new object shows what the database holds; the shared header could still
        // carry values that a run set in memory and never stored. qFatal ends the program because
        // the check macros cannot return from a function that has a result.
        auto c = std::make_unique<model::ds_cabezal>(db());
        if (!c->Cargo(id))
            qFatal("DS %d not stored", id);
        return c;
    }

    QStringList erroresDe(int id)
    {
        // Each row comes back as its columns joined with bars, for example E7|Mal|Corrija|S, in
        // the order the errors were given.
        return test::rows(db(), QStringLiteral("select codigoerror, descripcion, ayuda, tipo_error from ds000012 "
                                               "where id_ds=%1 order by orden")
                                    .arg(id));
    }

    std::optional<QList<FilaEnvio>> envio(const QStringList &numeros)
    {
        // The result is empty when the run as a whole was stopped, for instance with no
        // certificate or no pass phrase. Otherwise it has a row for each DS the run got to, even
        // if that DS failed.
        ui::send::EnvioDs e(ui::fuentesEnvio(objetos()));
        return e.enviar(kDeclarante, numeros);
    }

    // A certificate object that has loaded nothing, as at start.
    void certificadoSinCargar()
    {
        objetos().TX509Certificate = std::make_unique<exchange::TX509Certificate>();
    }

private Q_SLOTS:
    // Makes what all tests share, in an order that matters: the guard first, then the database,
    // then the authority's file that init needs for its relay, and the certificate with its phrase
    // before anything is signed.
    void initTestCase()
    {
        // Proxy variables of the machine running the tests could send the requests elsewhere than
        // to the relay, so they go before any client is made.
        test::clearProxyEnvironment();
        m_guard = std::make_unique<exchange::LibraryGuard>();
        m_base = std::make_unique<test::UiBase>(QStringLiteral("ENVIO"));
        QVERIFY(m_dir.isValid());
        m_pki = std::make_unique<test::TestPki>();
        m_caFile = m_dir.filePath(QStringLiteral("ca.pem"));
        QVERIFY(test::TestPki::writeFile(m_caFile, m_pki->authority().pem()));
        test::CertSpec spec;
        // The common name is what the CERT setting looks the certificate up by; the serial number
        // carries kRuc with the prefix RUC.
        spec.subject = {{"C", "UY"}, {"serialNumber", "RUC" + kRuc}, {"CN", kCertificado}};
        const test::TestCertificate cert = m_pki->issue(spec);
        const QString p12 = m_dir.filePath(QStringLiteral("d.p12"));
        QVERIFY(test::TestPki::writeFile(p12, test::TestPki::pkcs12(cert, cert.key, "f", kCertificado, false)));
        // The store keeps the key under the phrase "f", the same one the prompt below answers and
        // the one matoEnElPost passes to the child process.
        exchange::CertificateStore().importPkcs12(p12, QStringLiteral("f"));
        m_prompt = std::make_unique<test::ScopedPassPhrase>(QStringLiteral("f"));

        common::WriteIniSetting(QString(), QLatin1String(model::ds_mensaje::seccionNamespace),
                                QLatin1String(model::ds_mensaje::claveNamespace), QStringLiteral("urn:norva:test:dae"));
        model::config_ds &config = *objetos().config_ds;
        // Loaded before it is changed, so that salvo writes the remaining fields back as they were
        // read and only these three differ.
        config.cargo();
        config.ruc = kRuc;
        config.nombre = kDeclarante;
        config.idlugar = kLugar;
        config.salvo();
    }

    // Undoes initTestCase from the outside in. TSoapDNA lives inside the shared objects, so it has
    // to be dropped while m_base still exists, and it goes before the relay it may still be
    // connected to.
    void cleanupTestCase()
    {
        objetos().TSoapDNA.reset();
        m_relay.reset();
        m_base.reset();
        m_prompt.reset();
        m_pki.reset();
        m_guard.reset();
    }

    void init()
    {
        // The tables are emptied but the counters in configds are not reset, so tests read them
        // before a run and compare, instead of expecting fixed numbers.
        test::execAll(db(), {QStringLiteral("delete from ds000001"), QStringLiteral("delete from ds000002"),
                             QStringLiteral("delete from ds000012")});
        // The relay client's kept-alive connection goes first, so the old relay stops at once.
        objetos().TSoapDNA.reset();
        // The new relay has an address of its own, which is why a new client is made and the
        // SERVIDOR setting written again for each test.
        m_relay = std::make_unique<test::FakeRelay>(m_caFile);
        objetos().TSoapDNA = std::make_unique<exchange::TSoapDNA>();
        common::WriteIniSetting(QString(), "CONEXION", "SERVIDOR", m_relay->baseUrl());
        // Written for every test because certificadoSinNombre blanks it.
        common::WriteUserSetting(QStringLiteral("CERT") + kRuc, kCertificado);
        *objetos().configuracion = exchange::ds_configuracion();
        // Removes the ws.dat switch along with the copies. If it stayed, the next run would be in
        // debug mode and ask for a confirmation that its test does not expect.
        QDir(ui::send::EnvioDs::carpetaDepuracion()).removeRecursively();
    }

    // Every code of the answer table, alone and mixed in one answer, as
    // applied to the DS through a run against the relay.
    void codigos_data()
    {
        // Customs number before the run. Any value but 0 stores the DS as numbered, in state 1 and
        // with record type M, which is what the answers 2598 and 3225 apply to.
        QTest::addColumn<int>("dsAntes");
        QTest::addColumn<Resps>("respuestas");
        QTest::addColumn<int>("desenlace");
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<int>("ds");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("tporgc");
        // Whether the DS still holds its transaction number afterwards, that is, whether its next
        // message would repeat it.
        QTest::addColumn<bool>("conTransaccion");
        QTest::addColumn<QStringList>("errores");

        const Resp dd13{"A", "DD13", "En proceso", "Espere", "-"};
        const Resp error{"S", "E101", "Falta dato", "Complete el campo", "-"};
        const Resp numerada{"A", "2599", "Numerada", "", "4711"};
        const Resp eliminada{"A", "2598", "Eliminada", "", "-"};
        const Resp modificada{"A", "3225", "Modificada", "", "-"};
        // The row's text for an error joins the description and the help with a dash; the three
        // texts here are shared by the rows that mix several responses.
        const QString textoError = QStringLiteral("Error: Falta dato - Complete el campo");
        const QString textoNumerada = QStringLiteral("Numerado OK -  Nro DNA: 4711");
        const QStringList unError{QStringLiteral("E101|Falta dato|Complete el campo|S")};
        // The outcome is carried as a plain int, so the table needs no further type declaration
        // and a failed comparison prints the value.
        const auto d = [](Desenlace x) { return int(x); };

        // DD13 only tells the user to wait: number, state and record type stay as they were, and
        // the transaction stays open.
        QTest::newRow("DD13") << 0 << Resps{dd13} << d(Desenlace::EnProceso) << kEnProceso << 0 << 0 << "A" << true
                              << QStringList();
        QTest::newRow("DD13 marked S stores no error")
            << 0 << Resps{{"S", "DD13", "x", "y", "-"}} << d(Desenlace::EnProceso) << kEnProceso << 0 << 0 << "A"
            << true << QStringList();
        // An error puts the DS in state 4 and stores the response, but does not close the
        // transaction.
        QTest::newRow("error") << 0 << Resps{error} << d(Desenlace::ConError) << textoError << 0 << 4 << "A" << true
                               << unError;
        // The number comes from the NRO_DS reference. It sets state 3 and closes the transaction.
        QTest::newRow("2599") << 0 << Resps{numerada} << d(Desenlace::Numerado) << textoNumerada << 4711 << 3 << "A"
                              << false << QStringList();
        // After a deletion the DS is new again: number 55 becomes 0, the state 0 and the record
        // type A.
        QTest::newRow("2598") << 55 << Resps{eliminada} << d(Desenlace::Eliminado) << "Eliminado OK" << 0 << 0 << "A"
                              << false << QStringList();
        // A modification keeps the number 55, sets state 3 and leaves the record type empty.
        QTest::newRow("3225") << 55 << Resps{modificada} << d(Desenlace::Modificado) << "Modificado OK" << 55 << 3
                              << "" << false << QStringList();
        // An answer that closes nothing leaves the transaction open: the next message repeats it.
        QTest::newRow("other code") << 0 << Resps{{"A", "1234", "Aviso", "", "-"}} << d(Desenlace::SinEfecto) << ""
                                    << 0 << 0 << "A" << true << QStringList();
        QTest::newRow("no responses") << 0 << Resps{} << d(Desenlace::SinEfecto) << "" << 0 << 0 << "A" << true
                                      << QStringList();
        // Responses are applied in order and the last one with an effect gives the outcome and the
        // text. The error that came first no longer shows there, but stays stored.
        QTest::newRow("error then 2599") << 0 << Resps{error, numerada} << d(Desenlace::Numerado) << textoNumerada
                                         << 4711 << 3 << "A" << false << unError;
        // The number stays: the DS in memory was brought in step after the numbering.
        QTest::newRow("2599 then error") << 0 << Resps{numerada, error} << d(Desenlace::ConError) << textoError
                                         << 4711 << 4 << "A" << false << unError;
        // The later DD13 changes only what the row says; the number 4711 and the closed
        // transaction stand.
        QTest::newRow("2599 then DD13") << 0 << Resps{numerada, dd13} << d(Desenlace::EnProceso) << kEnProceso
                                        << 4711 << 3 << "A" << false << QStringList();
        QTest::newRow("DD13 then 3225") << 55 << Resps{dd13, modificada} << d(Desenlace::Modificado)
                                        << "Modificado OK" << 55 << 3 << "" << false << QStringList();
        // With 2599 the "S" stores nothing, while the next two rows, with 3225 and 2598, do store
        // their response as an error.
        QTest::newRow("error and 2599 in one response")
            << 0 << Resps{{"S", "2599", "Con aviso", "Ver", "4711"}} << d(Desenlace::Numerado) << textoNumerada
            << 4711 << 3 << "A" << false << QStringList();
        QTest::newRow("error and 3225 in one response")
            << 55 << Resps{{"S", "3225", "Con aviso", "Ver", "-"}} << d(Desenlace::Modificado) << "Modificado OK" << 55
            << 3 << "" << false << QStringList{QStringLiteral("3225|Con aviso|Ver|S")};
        QTest::newRow("error and 2598 in one response")
            << 55 << Resps{{"S", "2598", "Con aviso", "Ver", "-"}} << d(Desenlace::Eliminado) << "Eliminado OK" << 0
            << 0 << "A" << false << QStringList{QStringLiteral("2598|Con aviso|Ver|S")};
        QTest::newRow("error then 2598") << 55 << Resps{error, eliminada} << d(Desenlace::Eliminado) << "Eliminado OK"
                                         << 0 << 0 << "A" << false << unError;
        QTest::newRow("3225 then error") << 55 << Resps{modificada, error} << d(Desenlace::ConError) << textoError
                                         << 55 << 4 << "" << false << unError;
        QTest::newRow("DD13 then error") << 0 << Resps{dd13, error} << d(Desenlace::ConError) << textoError << 0 << 4
                                         << "A" << true << unError;
        // Traced through: DD13 changes nothing, the error stores E101 and sets state 4, 2599 gives
        // number 4711 with state 3 and closes the transaction, and 3225 empties the record type
        // and has the last word in the text.
        QTest::newRow("DD13, error, 2599 and 3225 in one answer")
            << 0 << Resps{dd13, error, numerada, modificada} << d(Desenlace::Modificado) << "Modificado OK" << 4711
            << 3 << "" << false << unError;
        // No usable number: no reference at all, blank, zero, negative, not whole, not a number,
        // and 99999999999, which is beyond the 2147483647 of a 32-bit int. In each case the DS
        // stays unnumbered in state 0 with its transaction open, and no error is stored.
        for (const char *malo : {"-", "", "0", "-5", "12.5", "abc", "99999999999"}) {
            QTest::newRow(qPrintable(QStringLiteral("2599 without a usable NRO_DS \"%1\"").arg(malo)))
                << 0 << Resps{{"A", "2599", "Numerada", "", QString::fromLatin1(malo)}} << d(Desenlace::ConError)
                << "Error: respuesta de numeracion sin NRO_DS valido" << 0 << 0 << "A" << true << QStringList();
        }
    }

    void codigos()
    {
        QFETCH(int, dsAntes);
        QFETCH(Resps, respuestas);
        QFETCH(int, desenlace);
        QFETCH(QString, resultado);
        QFETCH(int, ds);
        QFETCH(int, estado);
        QFETCH(QString, tporgc);
        QFETCH(bool, conTransaccion);
        QFETCH(QStringList, errores);

        // For dsAntes 55 this stores {"OP-1", 55, 1, "M"}, for 0 it stores {"OP-1", 0, 0, "A"}.
        const int id = guardo({QStringLiteral("OP-1"), dsAntes, dsAntes ? 1 : 0, dsAntes ? "M" : "A"});
        m_relay->enqueue(xml(respuesta(respuestas)));
        const std::optional<QList<FilaEnvio>> filas = envio({QStringLiteral("OP-1")});
        QVERIFY(filas);
        QCOMPARE(filas->size(), 1);
        QCOMPARE(filas->at(0).id, id);
        QCOMPARE(int(filas->at(0).desenlace), desenlace);
        // The empty text needs an exact comparison of its own, since every string starts with the
        // empty one.
        if (resultado.isEmpty())
            QCOMPARE(filas->at(0).resultado, QString());
        else
            QVERIFY2(filas->at(0).resultado.startsWith(resultado), qPrintable(filas->at(0).resultado));

        // Read again from the database: the run worked on another object, and only what it stored
        // counts.
        const auto c = cargo(id);
        QCOMPARE(c->ds, ds);
        QCOMPARE(c->estado, estado);
        QCOMPARE(c->TpoRgC, tporgc);
        QCOMPARE(!c->idtransaccion.isEmpty(), conTransaccion);
        QCOMPARE(erroresDe(id), errores);
        // True only if this run did the numbering. With 3225 the DS already had its 55, so it
        // keeps its old date and is left out.
        if (ds && !dsAntes) {
            QCOMPARE(c->numerado, QDate::currentDate());
            // The numbering cleared the lines' record type, in the database and in memory alike.
            QCOMPARE(c->lineas.GetItem(0)->TipoReg, QString());
        }
    }

    // The reader: names exact, texts trimmed, a reference taken only from text elements.
    void lectura()
    {
        // The root's name does not matter, but the element names do: the lower-case codigo is
        // passed over for E1. A Descripcion with an element inside gives an empty text, and a
        // Valor holding an element gives no number.
        const QList<ui::send::RespuestaRelay> r = ui::send::leoRespuesta(
            "<Otro><Respuestas><R><Tipo> S </Tipo><codigo>2599</codigo><Codigo>E1</Codigo>"
            "<Descripcion>d <b>x</b></Descripcion><Ayuda>\n a \n</Ayuda><Referencias>"
            "<Ref><Codigo>NRO_DS</Codigo><Valor><v>1</v></Valor></Ref></Referencias></R>"
            "<R><Codigo>2599</Codigo><Referencias><Ref><Valor>5</Valor></Ref>"
            "<Ref><Codigo> NRO_DS </Codigo><Valor> 12 </Valor></Ref></Referencias></R></Respuestas></Otro>");
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[0].Tipo, QStringLiteral("S"));
        QCOMPARE(r[0].Codigo, QStringLiteral("E1"));
        QCOMPARE(r[0].Descripcion, QString());
        QCOMPARE(r[0].Ayuda, QStringLiteral("a"));
        QCOMPARE(r[0].nroDs, QString());
        // The first reference has a value but no code, so its 5 is not taken; the second one
        // matches once both texts are trimmed.
        QCOMPARE(r[1].nroDs, QStringLiteral("12"));
        // A readable answer without responses is an empty list. Only text that cannot be read as
        // an XML document throws, and the run turns that into a failed row.
        QVERIFY(ui::send::leoRespuesta("<DAERespuesta><Otra/></DAERespuesta>").isEmpty());
        QVERIFY_THROWS_EXCEPTION(common::XmlError, ui::send::leoRespuesta(""));
        QVERIFY_THROWS_EXCEPTION(common::XmlError, ui::send::leoRespuesta("<html><body>Error"));
    }

    // An unreadable, empty or failed answer shows in its row; the run goes on
    // and the errors of the other DSs are saved; the DS keeps its numbers.
    void respuestaInservible_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QString>("resultado");
        QTest::newRow("empty") << 200 << QByteArray() << "Error: respuesta vacia de Aduana (HTTP 200)";
        // The status 200 does not make an answer good: the body has to be readable as well, and
        // the row gives the status in both cases.
        QTest::newRow("not xml") << 200 << QByteArray("OK") << "Error: respuesta ilegible de Aduana (HTTP 200)";
        QTest::newRow("server error") << 500 << QByteArray("<html><body>Internal error")
                                      << "Error: respuesta ilegible de Aduana (HTTP 500)";
    }

    void respuestaInservible()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(QString, resultado);
        const int uno = guardo({QStringLiteral("OP-1")});
        const int dos = guardo({QStringLiteral("OP-2")});
        const int tres = guardo({QStringLiteral("OP-3")});
        const QByteArray error = respuesta({{"S", "E7", "Mal", "Corrija", "-"}});
        // The answers are used in the order the DSs are sent, so the bad one goes to OP-2, with a
        // good one on either side to show that the run went past it.
        m_relay->enqueue(xml(error));
        m_relay->enqueue(test::ScriptedAnswer{status, cuerpo, QStringLiteral("text/html"), 0});
        m_relay->enqueue(xml(error));
        // Records the windows the run would open. None is expected: a fault of one DS belongs in
        // its row.
        test::ScopedRecordingPresenter presenter;
        const auto filas = envio({QStringLiteral("OP-1"), QStringLiteral("OP-2"), QStringLiteral("OP-3")});
        QVERIFY(filas);
        QCOMPARE(filas->size(), 3);
        QCOMPARE(int(filas->at(1).desenlace), int(Desenlace::Fallido));
        QVERIFY2(filas->at(1).resultado.startsWith(resultado), qPrintable(filas->at(1).resultado));
        QCOMPARE(presenter->calls().size(), 0);
        QCOMPARE(erroresDe(uno), QStringList{QStringLiteral("E7|Mal|Corrija|S")});
        QCOMPARE(erroresDe(tres), QStringList{QStringLiteral("E7|Mal|Corrija|S")});
        QCOMPARE(erroresDe(dos), QStringList());
        // The unreadable answer lost nothing: the numbers it went out with are stored.
        const QString enviado = m_relay->requests().at(1).text();
        const auto c = cargo(dos);
        QCOMPARE(c->idtransaccion, valor(enviado, QStringLiteral("NroTransaccion")));
        // The send number is trimmed because the message may carry blanks around it. Together with
        // the transaction it shows that the stored DS matches the message that left.
        QCOMPARE(c->NroEnv, valor(enviado, QStringLiteral("NRO_ENVIO")).trimmed().toInt());
        QCOMPARE(c->estado, 0);
    }

    // A post that ends without an answer may have reached customs: the DS
    // keeps its transaction, the row says so, and the next send repeats it
    // under a send number of its own.
    void sinRespuesta()
    {
        // Kept to compare the stored DS with the message the relay got, before and after the
        // time-out.
        const int id = guardo({QStringLiteral("OP-1")});
        common::WriteUserSettingInt(QStringLiteral("HTTPTIMEOUT"), 1);
        // The client is made anew after each change of the time-out setting, here and when the
        // setting is taken away again.
        objetos().TSoapDNA = std::make_unique<exchange::TSoapDNA>();
        // The answer comes 2500 ms late, when the client has already given up. It would number the
        // DS 1, so the check that ds is still 0 also proves that a late answer is not applied.
        m_relay->enqueue(test::ScriptedAnswer{200, respuesta({{"A", "2599", "", "", "1"}}), "text/xml", 2500});
        auto filas = envio({QStringLiteral("OP-1")});
        // Taken away before the first check, because a failing check returns at once and would
        // leave the short time-out to the tests that follow.
        common::RegistryStore().deleteValue(QStringLiteral("Software\\Tramacorp\\NORVA"), QStringLiteral("HTTPTIMEOUT"));
        objetos().TSoapDNA = std::make_unique<exchange::TSoapDNA>();
        QVERIFY(filas);
        QCOMPARE(int(filas->at(0).desenlace), int(Desenlace::Desconocido));
        const QString servidor = QUrl(m_relay->baseUrl()).authority();
        QCOMPARE(filas->at(0).resultado,
                 QStringLiteral("Sin respuesta de %1 (tiempo agotado): resultado desconocido, reenv\u00ede la DS")
                     .arg(servidor));
        // Waits, because the relay may record the request only after the client has stopped
        // waiting for it.
        QTRY_COMPARE(m_relay->requests().size(), 1);
        const QString primero = m_relay->requests().at(0).text();
        {
            const auto c = cargo(id);
            QCOMPARE(c->ds, 0);
            QCOMPARE(c->idtransaccion, valor(primero, QStringLiteral("NroTransaccion")));
            // The prefix shows that a real transaction number was drawn and stored, not merely
            // that two empty texts are equal.
            QVERIFY(c->idtransaccion.startsWith(kLugar));
            QCOMPARE(c->NroEnv, valor(primero, QStringLiteral("NRO_ENVIO")).trimmed().toInt());
        }
        // The stored counter is the next number to hand out: if it reads 5 here, the second
        // message must go out with 5 and leave 6.
        const int envios = test::integerOf(db(), QStringLiteral("select nro_envio from configds"));
        const int mensajes = test::integerOf(db(), QStringLiteral("select nro_mensaje from configds"));

        m_relay->enqueue(xml(respuesta({{"A", "DD13", "", "", "-"}})));
        filas = envio({QStringLiteral("OP-1")});
        QCOMPARE(filas->at(0).resultado, kEnProceso);
        // The transaction is repeated; the send number that got no answer is used up.
        const QString segundo = m_relay->requests().at(1).text();
        QCOMPARE(valor(segundo, QStringLiteral("NroTransaccion")), valor(primero, QStringLiteral("NroTransaccion")));
        QCOMPARE(valor(segundo, QStringLiteral("NRO_ENVIO")).trimmed().toInt(), envios);
        QCOMPARE(test::integerOf(db(), QStringLiteral("select nro_envio from configds")), envios + 1);
        // The message counter does not move, since repeating a transaction draws no new one.
        QCOMPARE(test::integerOf(db(), QStringLiteral("select nro_mensaje from configds")), mensajes);
    }

    // A copy of the exchange that cannot be written never stops an answer from
    // being applied, nor the run: before the post that DS is not sent, after
    // it the answer is applied; the row says so and the others go on.
    void copiaQueFalla_data()
    {
        QTest::addColumn<Copia>("copia");
        QTest::addColumn<Falla>("falla");
        const std::pair<const char *, Copia> copias[] = {{"exchange archive of the request", Copia::ArchivoPedido},
                                                          {"exchange archive of the answer", Copia::ArchivoRespuesta},
                                                          {"debug copy of the message", Copia::CopiaMensaje},
                                                          {"debug copy of the answer", Copia::CopiaRespuesta}};
        // Four copies times two faults: eight rows.
        for (const auto &[nombre, copia] : copias) {
            QTest::newRow(qPrintable(QStringLiteral("%1, full disk").arg(QLatin1String(nombre))))
                << copia << Falla::DiscoLleno;
            QTest::newRow(qPrintable(QStringLiteral("%1, folder in the way").arg(QLatin1String(nombre))))
                << copia << Falla::CarpetaEnElCamino;
        }
    }

    void copiaQueFalla()
    {
        QFETCH(Copia, copia);
        QFETCH(Falla, falla);
        // The copies of the request are written before the post, those of the answer after it.
        // This one distinction decides below when the fault is made and what is expected of OP-2.
        const bool antesDelEnvio = copia == Copia::ArchivoPedido || copia == Copia::CopiaMensaje;
        // The two kinds of copy have separate switches: the archive goes by the SAVEREQUESTWS
        // setting, the debug copies by the file ws.dat in the folder.
        const bool archivo = copia == Copia::ArchivoPedido || copia == Copia::ArchivoRespuesta;
        const QString carpeta = ui::send::EnvioDs::carpetaDepuracion();
        QVERIFY(QDir().mkpath(carpeta));
        std::unique_ptr<test::SmallDisk> disco;
        if (falla == Falla::DiscoLleno) {
            disco = std::make_unique<test::SmallDisk>(carpeta);
            // Mounting needs rights that not every machine gives, so the full-disk rows are
            // skipped there; the folder rows test the same paths without it.
            if (!disco->mounted())
                QSKIP(qPrintable("this machine cannot mount a small tmpfs: " + disco->error()));
        }
        const QString clave = QStringLiteral("Software\\Tramacorp\\NORVA");
        // Written also as 0, so that in the debug rows only the debug copy can fail.
        common::RegistryStore().writeInt(clave, QStringLiteral("SAVEREQUESTWS"), archivo ? 1 : 0);
        // A scope guard, because any check that fails leaves the function at once and the archive
        // would stay on for later tests.
        const auto fin = qScopeGuard([&] {
            common::RegistryStore().writeInt(clave, QStringLiteral("SAVEREQUESTWS"), 0);
        });
        // Has to come after the disk is mounted: the mount covers the folder, and a file written
        // earlier would no longer be seen.
        if (!archivo)
            QVERIFY(test::TestPki::writeFile(carpeta + QStringLiteral("/ws.dat"), ""));
        const QString nombre = carpeta + u'/'
                               + (copia == Copia::ArchivoPedido      ? QStringLiteral("MS_OU.xml")
                                  : copia == Copia::ArchivoRespuesta ? QStringLiteral("MS_IN.xml")
                                  : copia == Copia::CopiaMensaje     ? QStringLiteral("DAEMS.xml")
                                                                     : QStringLiteral("DAEMSRESP.xml"));
        // The earlier DS left its copy there: the folder takes its place.
        const auto rompo = [&] {
            if (disco)
                disco->fill();
            else if (!QFile::exists(nombre) || QFile::remove(nombre))
                QDir().mkpath(nombre);
        };
        // Runs once OP-2 has its row, so that OP-3 can show the run working normally again.
        const auto arreglo = [&] {
            if (disco)
                disco->empty();
            else
                QDir(nombre).removeRecursively();
        };

        const int uno = guardo({QStringLiteral("OP-1")});
        const int dos = guardo({QStringLiteral("OP-2")});
        const int tres = guardo({QStringLiteral("OP-3")});
        // The second DS meets the fault: before its message is written, or while it is posted.
        QList<QByteArray> respuestas{respuesta({{"S", "E7", "Mal", "Corrija", "-"}})};
        // There must be one answer per post that arrives. If the fault comes before the post, OP-2
        // never reaches the relay and two answers do, for OP-1 and OP-3; otherwise OP-2 takes 4712
        // in between.
        if (!antesDelEnvio)
            respuestas << respuesta({{"A", "2599", "", "", "4712"}});
        respuestas << respuesta({{"A", "2599", "", "", "4713"}});
        // Shared with the handler, which gets a copy of the pointer, so the count lives as long as
        // either needs it.
        auto pedidos = std::make_shared<std::atomic_int>(0);
        m_relay->setHandler([respuestas, pedidos, antesDelEnvio, &rompo](const test::RecordedRequest &) {
            const int n = (*pedidos)++;
            // The second post is OP-2's. Breaking things at this point lets its request copies be
            // written and makes the copy of its answer fail.
            if (n == 1 && !antesDelEnvio)
                rompo();
            return xml(respuestas.value(n));
        });
        test::ScopedRecordingPresenter presenter;
        // In debug mode the run asks before each post whether to go on; three answers are enough
        // for three DSs.
        for (int i = 0; i < 3; ++i)
            presenter->queueConfirm(true);
        ui::send::EnvioDs envio(ui::fuentesEnvio(objetos()));
        // Called with the index of a DS when its row is done. Index 0 is therefore the last moment
        // before OP-2 is handled, and index 1 the moment before OP-3.
        envio.alAvanzar = [&](int i, const FilaEnvio &) {
            if (i == 0 && antesDelEnvio)
                rompo();
            if (i == 1)
                arreglo();
        };
        const auto filas = envio.enviar(kDeclarante, {QStringLiteral("OP-1"), QStringLiteral("OP-2"),
                                                      QStringLiteral("OP-3")});
        // The handler refers to the local rompo, so it is taken out before this function can
        // return.
        m_relay->setHandler({});
        QVERIFY(filas);
        QCOMPARE(filas->size(), 3);
        QCOMPARE(presenter->texts(PresenterCall::Kind::Error), QStringList());
        const FilaEnvio &segunda = filas->at(1);
        if (antesDelEnvio) {
            // Only OP-1 and OP-3 were posted: a message whose copy cannot be written does not go
            // out.
            QCOMPARE(m_relay->requests().size(), 2);
            QCOMPARE(int(segunda.desenlace), int(Desenlace::Fallido));
            QVERIFY2(segunda.resultado.startsWith(QStringLiteral("Error: ")), qPrintable(segunda.resultado));
            QCOMPARE(cargo(dos)->ds, 0);
        } else {
            QCOMPARE(m_relay->requests().size(), 3);
            QCOMPARE(int(segunda.desenlace), int(Desenlace::Numerado));
            // The answer was applied in full and the lost copy is only added to the text; had it
            // counted as a failure, a DS numbered by customs would show as not sent.
            QCOMPARE(segunda.resultado, QStringLiteral("Numerado OK -  Nro DNA: 4712 - no se guard\u00f3 la copia de la "
                                                       "respuesta"));
            QVERIFY2(segunda.detalle.contains(QFileInfo(nombre).fileName()), qPrintable(segunda.detalle));
            // The whole text opens with the row's own.
            QCOMPARE(segunda.textoEntero().section(u'\n', 0, 0), segunda.resultado);
            QCOMPARE(cargo(dos)->ds, 4712);
            QCOMPARE(cargo(dos)->estado, 3);
        }
        QCOMPARE(erroresDe(uno), QStringList{QStringLiteral("E7|Mal|Corrija|S")});
        QCOMPARE(cargo(tres)->ds, 4713);
    }

private:
    // Runs a send of numeros in a child process; the relay answers the first
    // posts with antes and stalls the next one until the child is killed there.
    void matoEnElPost(const QStringList &numeros, const QList<test::ScriptedAnswer> &antes)
    {
        // Lets the stalled handler go. It is shared and atomic because the handler waits on it
        // while this function sets it.
        auto soltar = std::make_shared<std::atomic_bool>(false);
        auto pedidos = std::make_shared<std::atomic_int>(0);
        m_relay->setHandler([soltar, pedidos, antes](const test::RecordedRequest &) {
            // The first posts get the prepared answers: with one in antes, post 0 is answered and
            // post 1 is held.
            if (const int n = (*pedidos)++; n < antes.size())
                return antes.at(n);
            QElapsedTimer espera;
            espera.start();
            // The wait ends by itself after 60 seconds, so a test that fails before the release
            // cannot hold the relay for good.
            while (!*soltar && espera.elapsed() < 60000)
                QThread::msleep(10);
            return xml(respuesta({{"A", "2599", "", "", "5"}}));
        });
        // A process of its own can be killed for real: no destructor runs and nothing is rolled
        // back or saved on the way out, as in a crash.
        QProcess hijo;
        // The child's messages on the error output appear in the test's own, which is where the
        // cause shows if it fails before posting.
        hijo.setProcessChannelMode(QProcess::ForwardedChannels);
        // The order of arguments is the one envio_hijo reads: alias, declarant, phrase, and from
        // the fourth on the DS numbers.
        hijo.start(QStringLiteral(NORVA_ENVIO_HIJO),
                   QStringList{QStringLiteral("ENVIO"), kDeclarante, QStringLiteral("f")} + numeros);
        QVERIFY(hijo.waitForStarted());
        // One request more than was answered means that the child is now waiting inside its post,
        // which is where it must be killed.
        QTRY_COMPARE_WITH_TIMEOUT(m_relay->requests().size(), antes.size() + 1, 30000);
        hijo.kill();
        // The result is kept and checked later, so that the handler is released whatever it is.
        const bool termino = hijo.waitForFinished();
        *soltar = true;
        m_relay->setHandler({});
        QVERIFY(termino);
        // Tells a killed child from one that ended by itself, for instance because it could not
        // connect; then nothing would have been tested.
        QCOMPARE(hijo.exitStatus(), QProcess::CrashExit);
    }

private Q_SLOTS:
    // A run killed while its post is in flight leaves the DS with the
    // transaction customs may have: its next message repeats it.
    void muerteDuranteElEnvio()
    {
        const int id = guardo({QStringLiteral("OP-1")});
        matoEnElPost({QStringLiteral("OP-1")}, {});
        // The checks inside matoEnElPost return from that function only, so the test has to ask
        // whether they failed before it reads a request that may not be there.
        if (QTest::currentTestFailed())
            return;

        const QString primero = m_relay->requests().at(0).text();
        QVERIFY2(valor(primero, QStringLiteral("NroTransaccion")).startsWith(kLugar), qPrintable(primero));
        // The killed run had no chance to store anything later, so the transaction must have been
        // in the database before the post went out.
        QCOMPARE(cargo(id)->idtransaccion, valor(primero, QStringLiteral("NroTransaccion")));
        QCOMPARE(cargo(id)->ds, 0);

        m_relay->enqueue(xml(respuesta({{"A", "DD13", "", "", "-"}})));
        QVERIFY(envio({QStringLiteral("OP-1")}));
        const QString segundo = m_relay->requests().at(1).text();
        QCOMPARE(valor(segundo, QStringLiteral("NroTransaccion")), valor(primero, QStringLiteral("NroTransaccion")));
        // The transaction is repeated but the send number is not: that one was used up by the
        // message that was cut off.
        QVERIFY(valor(segundo, QStringLiteral("NRO_ENVIO")) != valor(primero, QStringLiteral("NRO_ENVIO")));
    }

    // A run killed while a later DS's post is at the relay keeps what customs
    // said of the earlier one: its state in error and the errors that say why.
    void muerteTrasUnError()
    {
        const int uno = guardo({QStringLiteral("OP-1")});
        const int dos = guardo({QStringLiteral("OP-2")});
        // OP-1 gets its two errors at once, OP-2 is the post that is held.
        matoEnElPost({QStringLiteral("OP-1"), QStringLiteral("OP-2")},
                     {xml(respuesta({{"S", "E7", "Mal", "Corrija", "-"}, {"S", "E8", "Peor", "Revise", "-"}}))});
        if (QTest::currentTestFailed())
            return;

        // State and errors of OP-1 are there although the run never ended, so they are stored when
        // its answer is applied and not at the end of the run.
        QCOMPARE(cargo(uno)->estado, 4);
        QCOMPARE(erroresDe(uno), (QStringList{QStringLiteral("E7|Mal|Corrija|S"), QStringLiteral("E8|Peor|Revise|S")}));
        // OP-2 had no answer, so its state is still the one it was sent with.
        QCOMPARE(cargo(dos)->estado, 0);
        QCOMPARE(erroresDe(dos), QStringList());
    }

    // The state an answer sets and the errors it gives are stored together or
    // not at all: errors that cannot be stored leave the DS as it went out.
    void estadoYErroresJuntos()
    {
        const int id = guardo({QStringLiteral("OP-1")});
        // Another workstation takes the errors' table away while the post is at the relay.
        std::unique_ptr<common::DBConn> otra = test::TestEnvironment::instance().connect(QStringLiteral("ENVIO"));
        // The handler gets the bare pointer while otra keeps the ownership; the handler is taken
        // out before otra goes.
        common::DBConn *otraConn = otra.get();
        // Tells whether the rename worked. The handler swallows the exception, as it must still
        // give an answer, and the test checks this afterwards.
        auto quitada = std::make_shared<std::atomic_bool>(false);
        m_relay->setHandler([otraConn, quitada](const test::RecordedRequest &) {
            try {
                test::exec(*otraConn, QStringLiteral("alter table ds000012 rename to ds000012_fuera"));
                *quitada = true;
            } catch (const std::exception &) {
            }
            return xml(respuesta({{"S", "E7", "Mal", "Corrija", "-"}}));
        });
        test::ScopedRecordingPresenter presenter;
        const auto filas = envio({QStringLiteral("OP-1")});
        m_relay->setHandler({});
        // Checked before the table is renamed back, since there would be nothing to rename if the
        // first step had failed.
        QVERIFY(*quitada);
        test::exec(db(), QStringLiteral("alter table ds000012_fuera rename to ds000012"));
        QVERIFY(filas);
        QCOMPARE(int(filas->at(0).desenlace), int(Desenlace::Fallido));
        QVERIFY2(filas->at(0).resultado.startsWith(QStringLiteral("Error: ")), qPrintable(filas->at(0).resultado));
        QCOMPARE(presenter->calls().size(), 0);
        const auto c = cargo(id);
        // The error answer would have set state 4. With its errors impossible to store, that
        // change is undone as well, and the DS is as it was when the message left.
        QCOMPARE(c->estado, 0);
        QCOMPARE(erroresDe(id), QStringList());
        // The message customs answered is repeated by the next send.
        QCOMPARE(c->idtransaccion, valor(m_relay->requests().at(0).text(), QStringLiteral("NroTransaccion")));
    }

    // The numbers of a DS's next message after each way its message can end:
    // a send number drawn for every message of an unnumbered DS, the
    // transaction repeated until an answer closes it.
    void numeracion_data()
    {
        QTest::addColumn<Primero>("primero");
        // Whether the second message must carry the same transaction number as the first; the next
        // column says the same of the send number.
        QTest::addColumn<bool>("mismaTransaccion");
        QTest::addColumn<bool>("mismoEnvio");
        QTest::newRow("error") << Primero::Error << true << false;
        QTest::newRow("DD13") << Primero::EnProceso << true << false;
        QTest::newRow("time-out") << Primero::TiempoAgotado << true << false;
        // A numbered DS draws no send number.
        QTest::newRow("2599") << Primero::Numerada << false << true;
        // After a deletion the DS is new again, so both its transaction and its send number are
        // drawn afresh.
        QTest::newRow("2598") << Primero::Eliminada << false << false;
        QTest::newRow("3225") << Primero::Modificada << false << true;
    }

    void numeracion()
    {
        QFETCH(Primero, primero);
        QFETCH(bool, mismaTransaccion);
        QFETCH(bool, mismoEnvio);
        // A deletion or a modification can only be answered for a DS that already has a number, so
        // these two start with 55, state 1 and record type M.
        const bool numerada = primero == Primero::Eliminada || primero == Primero::Modificada;
        guardo({QStringLiteral("OP-1"), numerada ? 55 : 0, numerada ? 1 : 0, numerada ? "M" : "A"});
        if (primero == Primero::TiempoAgotado) {
            common::WriteUserSettingInt(QStringLiteral("HTTPTIMEOUT"), 1);
            objetos().TSoapDNA = std::make_unique<exchange::TSoapDNA>();
        }
        // The time-out case falls to the last branch: a numbering that arrives too late to be
        // applied, so the DS stays unnumbered.
        const QByteArray primera = primero == Primero::Error        ? respuesta({{"S", "E1", "Mal", "", "-"}})
                                   : primero == Primero::EnProceso  ? respuesta({{"A", "DD13", "", "", "-"}})
                                   : primero == Primero::Numerada   ? respuesta({{"A", "2599", "", "", "31"}})
                                   : primero == Primero::Eliminada  ? respuesta({{"A", "2598", "", "", "-"}})
                                   : primero == Primero::Modificada ? respuesta({{"A", "3225", "", "", "-"}})
                                                                    : respuesta({{"A", "2599", "", "", "31"}});
        m_relay->enqueue(test::ScriptedAnswer{200, primera, "text/xml",
                                              primero == Primero::TiempoAgotado ? 2500 : 0});
        // The first message, ended in the way of this row.
        QVERIFY(envio({QStringLiteral("OP-1")}));
        if (primero == Primero::TiempoAgotado) {
            common::RegistryStore().deleteValue(QStringLiteral("Software\\Tramacorp\\NORVA"),
                                                QStringLiteral("HTTPTIMEOUT"));
            objetos().TSoapDNA = std::make_unique<exchange::TSoapDNA>();
        }
        // A send number drawn now cannot be one the first message had.
        test::exec(db(), QStringLiteral("update configds set nro_envio=900001 where 1=1"));
        m_relay->enqueue(xml(respuesta({{"A", "DD13", "", "", "-"}})));
        // The direct call sends the DS whatever its state. After 2599 it is in state 3, which the
        // dialog would not list.
        QVERIFY(envio({QStringLiteral("OP-1")}));
        // Waits for both, because the request that timed out may be recorded late.
        QTRY_COMPARE(m_relay->requests().size(), 2);
        const QString uno = m_relay->requests().at(0).text();
        const QString dos = m_relay->requests().at(1).text();
        // Both sides are truth values, so a number that is repeated when it should not be fails
        // just like one that is not repeated when it should.
        QCOMPARE(valor(dos, QStringLiteral("NroTransaccion")) == valor(uno, QStringLiteral("NroTransaccion")),
                 mismaTransaccion);
        QCOMPARE(valor(dos, QStringLiteral("NRO_ENVIO")) == valor(uno, QStringLiteral("NRO_ENVIO")), mismoEnvio);
    }

    // A database error loading a later DS: its row says why it was skipped,
    // the run goes on and the errors gathered before are saved.
    void errorDeBaseAlCargar()
    {
        const int uno = guardo({QStringLiteral("OP-1")});
        guardo({QStringLiteral("OP-2")});
        const int tres = guardo({QStringLiteral("OP-3")});
        // Two answers for three DSs: OP-2 is never posted, so the second answer goes to OP-3.
        m_relay->enqueue(xml(respuesta({{"S", "E7", "Mal", "Corrija", "-"}})));
        m_relay->enqueue(xml(respuesta({{"S", "E8", "Peor", "Revise", "-"}})));
        test::ScopedRecordingPresenter presenter;
        ui::send::EnvioDs envio(ui::fuentesEnvio(objetos()));
        // The documents' table is gone while the second DS loads.
        envio.alAvanzar = [this](int i, const FilaEnvio &) {
            // The table is renamed when OP-1's row is done, so OP-2 is the one that cannot be
            // loaded; it is renamed back after OP-2's row, in time for OP-3.
            if (i == 0)
                test::exec(db(), QStringLiteral("alter table ds000011 rename to ds000011_fuera"));
            if (i == 1)
                test::exec(db(), QStringLiteral("alter table ds000011_fuera rename to ds000011"));
        };
        const auto filas = envio.enviar(kDeclarante, {QStringLiteral("OP-1"), QStringLiteral("OP-2"),
                                                      QStringLiteral("OP-3")});
        QVERIFY(filas);
        QCOMPARE(filas->size(), 3);
        QCOMPARE(int(filas->at(1).desenlace), int(Desenlace::Fallido));
        QVERIFY2(filas->at(1).resultado.startsWith(QStringLiteral("Error: no se pudo cargar la DS: ")),
                 qPrintable(filas->at(1).resultado));
        // The name of the table may be in the short text or in the detail, depending on how the
        // cause is split; the user has to find it in one of them.
        QVERIFY2((filas->at(1).resultado + filas->at(1).detalle).contains(QLatin1String("ds000011")),
                 qPrintable(filas->at(1).detalle));
        QCOMPARE(m_relay->requests().size(), 2);
        // The error gathered before the failure is stored, and so is the one after it.
        QCOMPARE(erroresDe(uno), QStringList{QStringLiteral("E7|Mal|Corrija|S")});
        QCOMPARE(erroresDe(tres), QStringList{QStringLiteral("E8|Peor|Revise|S")});
        QCOMPARE(presenter->calls().size(), 0);
    }

    // Another workstation stopped in the middle of a save of the DS keeps its
    // row locked while the send stores the message's numbers: the DS's row
    // says so in the program's words, nothing is posted and the DS keeps what
    // it had. SQLite locks the whole file: there the first write of the send,
    // the draw of a new DS's counters, is the one that waits.
    void dsTomadaPorOtroPuesto_data()
    {
        QTest::addColumn<bool>("numerada");
        QTest::newRow("new DS") << false;
        QTest::newRow("numbered DS resent with its transaction number") << true;
    }
    void dsTomadaPorOtroPuesto()
    {
        QFETCH(bool, numerada);
        // Shortens the wait for a lock, so that the run gives up soon.
        const test::EsperaCorta espera(db());
        const int id = numerada ? guardo({QStringLiteral("OP-1"), 55, 1, "M"}) : guardo({QStringLiteral("OP-1")});
        // With a customs number and a transaction already there, the message needs nothing from
        // the counters. The first lock it meets is then that of the DS itself, with either
        // database.
        if (numerada)
            test::exec(db(), QStringLiteral("update ds000001 set idtransaccion='01230000000009' where id=%1").arg(id));
        const QString guardado = QStringLiteral("select idtransaccion from ds000001 where id=%1").arg(id);
        const QString antes = test::textOf(db(), guardado);
        // Puts both counters into one number to compare: 5 and 7 give 5007.
        const QString contadores = QStringLiteral("select nro_envio * 1000 + nro_mensaje from configds");
        const int contadoresAntes = test::integerOf(db(), contadores);
        // Must stay unused. If the message went out in spite of the lock, this answer would number
        // the DS and the checks below would notice.
        m_relay->enqueue(xml(respuesta({{"A", "2599", "Numerada", "", "4711"}})));

        auto otro = test::TestEnvironment::instance().connect(db().Alias);
        // Left open during the whole run: this is the other workstation, stopped halfway through
        // its save.
        common::Transaction detenido(*otro);
        // Changes no value, but as an update it takes the lock that a real save would take.
        test::exec(*otro, QStringLiteral("update ds000001 set estado=estado where id=%1").arg(id));
        test::ScopedRecordingPresenter presenter;
        const auto filas = envio({QStringLiteral("OP-1")});
        QVERIFY(filas);
        QCOMPARE(filas->size(), 1);
        QCOMPARE(int(filas->at(0).desenlace), int(Desenlace::Fallido));
        // The one combination that stops at the counters: a new DS has to draw them, and SQLite
        // has the whole file locked. With PostgreSQL only the DS's row is held, so the draw works
        // and the DS is the one that waits.
        const bool esperaContadores = !numerada && test::TestEnvironment::instance().engine() == test::Engine::Sqlite;
        const QString palabras =
            esperaContadores ? QStringLiteral("Error: Otro puesto tiene tomados los contadores de DS")
                             : QStringLiteral("Error: Otro puesto tiene tomada la DS OP-1: no se guardo nada. "
                                              "Intente de nuevo cuando termine.");
        QVERIFY2(filas->at(0).resultado.startsWith(palabras), qPrintable(filas->at(0).resultado));
        const QString mostrado = filas->at(0).resultado + filas->at(0).detalle;
        // The name of the table would mean that the driver's own message reached the user.
        QVERIFY2(!mostrado.contains(QLatin1String("ds000001"), Qt::CaseInsensitive), qPrintable(mostrado));
        QCOMPARE(m_relay->requests().size(), 0);
        QCOMPARE(presenter->calls().size(), 0);
        // Lets the lock go before the stored values are read.
        detenido.commit();
        QCOMPARE(test::textOf(db(), guardado), antes);
        // With PostgreSQL a new DS had already drawn its numbers when it met the lock, so equal
        // counters show that the draw was undone with the rest.
        QCOMPARE(test::integerOf(db(), contadores), contadoresAntes);
    }

    // The pass phrase is asked for the run, not for each DS: cancelled, the
    // run stops at once with one message; refused, after its tries.
    void frase_data()
    {
        // One entry for each time the phrase is asked: a text is what the user types, no value is
        // the window being cancelled.
        QTest::addColumn<QList<std::optional<QString>>>("respuestas");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("cancelled") << QList<std::optional<QString>>{std::nullopt}
                                   << QStringLiteral("Env\u00edo cancelado: no se ingres\u00f3 la clave del "
                                                     "certificado Despachante");
        // As many wrong answers as there are tries. The message spells out 3, so it is tied to the
        // value of kPassPhraseTries.
        QTest::newRow("wrong every try")
            << QList<std::optional<QString>>(exchange::kPassPhraseTries, QStringLiteral("otra"))
            << QStringLiteral("Env\u00edo cancelado: la clave del certificado Despachante no es correcta (3 intentos)");
    }

    void frase()
    {
        QFETCH(QList<std::optional<QString>>, respuestas);
        QFETCH(QString, mensaje);
        guardo({QStringLiteral("OP-1")});
        guardo({QStringLiteral("OP-2")});
        // Keys unlocked by earlier tests are remembered, and with one at hand the run would not
        // ask at all.
        exchange::CertificateStore::forgetUnlockedKeys();
        test::ScopedPassPhrase prompt;
        for (const std::optional<QString> &r : respuestas)
            prompt->script.enqueue(r);
        const int envios = test::integerOf(db(), QStringLiteral("select nro_envio from configds"));
        test::ScopedRecordingPresenter presenter;
        QVERIFY(!envio({QStringLiteral("OP-1"), QStringLiteral("OP-2")}));
        // There are two DSs to send, yet the number of questions is exactly that of the scripted
        // answers: the phrase is not asked again for OP-2.
        QCOMPARE(prompt->asked.size(), respuestas.size());
        QCOMPARE(presenter->texts(PresenterCall::Kind::Error), QStringList{mensaje});
        QCOMPARE(m_relay->requests().size(), 0);
        // The run stopped before any number was drawn, so no send number is lost.
        QCOMPARE(test::integerOf(db(), QStringLiteral("select nro_envio from configds")), envios);
    }

    // The user at the pass-phrase window: a run stopped there leaves "Enviar"
    // ready for another try, and a refused phrase brings the window back
    // saying so, with the tries left.
    void claveOtroIntento_data()
    {
        QTest::addColumn<QList<std::optional<QString>>>("respuestas");
        // What the window says above its question, once for each time it opens; an empty entry is
        // the first opening, which has nothing to report.
        QTest::addColumn<QStringList>("avisos");
        QTest::addColumn<QString>("mensaje");
        const QString incorrecta2 = QStringLiteral("Clave incorrecta. Quedan 2 intentos.");
        const QString incorrecta1 = QStringLiteral("Clave incorrecta. Queda 1 intento.");
        QTest::newRow("cancelled") << QList<std::optional<QString>>{std::nullopt} << QStringList{QString()}
                                   << QStringLiteral("Env\u00edo cancelado: no se ingres\u00f3 la clave del "
                                                     "certificado Despachante");
        // Three openings for three wrong phrases: the first without notice, the next with 2 tries
        // left, the last with 1. After the third there is no further window, only the message.
        QTest::newRow("wrong every try")
            << QList<std::optional<QString>>(exchange::kPassPhraseTries, QStringLiteral("otra"))
            << QStringList{QString(), incorrecta2, incorrecta1}
            << QStringLiteral("Env\u00edo cancelado: la clave del certificado Despachante no es correcta (3 intentos)");
        QTest::newRow("wrong, cancelled") << QList<std::optional<QString>>{QStringLiteral("otra"), std::nullopt}
                                          << QStringList{QString(), incorrecta2}
                                          << QStringLiteral("Env\u00edo cancelado: no se ingres\u00f3 la clave del "
                                                            "certificado Despachante");
        // Right at the second try: the run sends, once per opening.
        QTest::newRow("wrong, then right") << QList<std::optional<QString>>{QStringLiteral("otra"), QStringLiteral("f")}
                                           << QStringList{QString(), incorrecta2} << QString();
    }

    void claveOtroIntento()
    {
        QFETCH(QList<std::optional<QString>>, respuestas);
        QFETCH(QStringList, avisos);
        QFETCH(QString, mensaje);
        guardo({QStringLiteral("OP-1")});
        exchange::CertificateStore::forgetUnlockedKeys();
        // Replaces the scripted prompt by the real window, since the window's text and its return
        // are what is tested here. The guard below puts the former one back even if a check fails.
        auto anterior = common::setPassPhrasePrompt(std::make_shared<common::QtPassPhrasePrompt>());
        const auto fin = qScopeGuard([&] { common::setPassPhrasePrompt(anterior); });
        // One answer is enough for every row: where the first run is stopped, nothing is posted
        // and the answer waits for the second try.
        m_relay->enqueue(xml(respuesta({{"A", "2599", "Numerada", "", "4711"}})));
        test::ScopedRecordingPresenter presenter;
        ui::Tdsenviows d(ui::fuentesEnvio(objetos()), *objetos().ds_tipos_operacion, nullptr);
        QVERIFY(test::muestroActiva(d));
        TListViewEx *l = control<TListViewEx>(d, "Lista");
        filaDe(l, "OP-1")->setChecked(true);
        auto *enviar = control<QPushButton>(d, "BitBtn1");
        const QString pregunta = QStringLiteral("Clave del certificado Despachante:");
        QStringList textos;
        // The expected text of each opening: the question alone, or the notice, a line break and
        // the question.
        for (const QString &aviso : avisos)
            textos << (aviso.isEmpty() ? pregunta : aviso + u'\n' + pregunta);

        test::UsuarioClave usuario(respuestas);
        // The simulated user has to be ready before the click: the click does not return until the
        // run has ended, with the pass-phrase window opened and answered inside it.
        usuario.atiendo();
        QTest::mouseClick(enviar, Qt::LeftButton);
        // No answer left over, so the window opened as often as the row expects.
        QCOMPARE(usuario.pendientes(), 0);
        QCOMPARE(usuario.textos, textos);
        // An empty message marks the row where the second phrase is right. The run went through,
        // and the button is off because each opening of the dialog allows one run.
        if (mensaje.isEmpty()) {
            QCOMPARE(presenter->calls().size(), 0);
            QCOMPARE(m_relay->requests().size(), 1);
            QCOMPARE(filaDe(l, "OP-1")->text(5), QStringLiteral("Numerado OK -  Nro DNA: 4711"));
            QVERIFY(!enviar->isEnabled());
            return;
        }
        QCOMPARE(presenter->texts(PresenterCall::Kind::Error), QStringList{mensaje});
        QCOMPARE(m_relay->requests().size(), 0);
        // A run stopped at the phrase does not count as the one run of this opening.
        QVERIFY(enviar->isEnabled());

        // Another try, without closing the window: the right phrase sends.
        test::UsuarioClave otraVez({QStringLiteral("f")});
        otraVez.atiendo();
        QTest::mouseClick(enviar, Qt::LeftButton);
        QCOMPARE(otraVez.textos, QStringList{pregunta});
        // Still the one message of the first try: the recorder keeps everything since it was made,
        // so the second try added none.
        QCOMPARE(presenter->texts(PresenterCall::Kind::Error), QStringList{mensaje});
        QCOMPARE(m_relay->requests().size(), 1);
        QCOMPARE(filaDe(l, "OP-1")->text(5), QStringLiteral("Numerado OK -  Nro DNA: 4711"));
        QVERIFY(!enviar->isEnabled());
    }

    // A relay that cannot be reached: the row names the cause and the
    // address in a few words; its tool tip has the whole text.
    void relayInalcanzable_data()
    {
        QTest::addColumn<Inalcanzable>("caso");
        QTest::newRow("refused") << Inalcanzable::Rechazada;
        QTest::newRow("unknown host") << Inalcanzable::ServidorDesconocido;
        QTest::newRow("TLS failure") << Inalcanzable::Tls;
        QTest::newRow("time-out") << Inalcanzable::TiempoAgotado;
    }

    void relayInalcanzable()
    {
        QFETCH(Inalcanzable, caso);
        guardo({QStringLiteral("OP-1")});
        // Declared outside the switch because the secure relay has to keep running until the send
        // further down.
        std::unique_ptr<test::FakeRelay> seguro;
        QString servidor;
        QString base;
        QString resultado;
        switch (caso) {
        case Inalcanzable::Rechazada:
            // The port was free a moment ago and nobody listens there, so the system refuses the
            // connection at once.
            servidor = QStringLiteral("127.0.0.1:%1").arg(puertoCerrado());
            base = QStringLiteral("http://") + servidor;
            resultado = QStringLiteral("Error: conexi\u00f3n rechazada por ") + servidor;
            break;
        case Inalcanzable::ServidorDesconocido:
            // A label too long for any name: refused by the resolver before any query.
            servidor = QString(70, u'a') + QStringLiteral(".invalid");
            base = QStringLiteral("http://") + servidor;
            resultado = QStringLiteral("Error: no se encontr\u00f3 el servidor ") + servidor;
            break;
        case Inalcanzable::Tls: {
            // A server whose certificate no trusted authority issued.
            test::CertSpec spec;
            spec.subject = {{"CN", "127.0.0.1"}};
            // The address matches the certificate, which leaves its unknown issuer as the reason
            // for the refusal.
            spec.ipAddresses = {QStringLiteral("127.0.0.1")};
            spec.newKey = true;
            const test::TestCertificate cert = m_pki->issue(spec);
            const QString certFile = m_dir.filePath(QStringLiteral("relay.pem"));
            const QString keyFile = m_dir.filePath(QStringLiteral("relay.key"));
            QVERIFY(test::TestPki::writeFile(certFile, cert.pem()));
            QVERIFY(test::TestPki::writeFile(keyFile, cert.key.pem()));
            seguro = std::make_unique<test::FakeRelay>(m_caFile, certFile, keyFile);
            QVERIFY(seguro->isRunning());
            base = seguro->baseUrl();
            // The row shows only host and port, without the scheme.
            servidor = QUrl(base).authority();
            resultado = QStringLiteral("Error: fall\u00f3 la conexi\u00f3n segura con ") + servidor;
            break;
        }
        case Inalcanzable::TiempoAgotado:
            common::WriteUserSettingInt(QStringLiteral("HTTPTIMEOUT"), 1);
            m_relay->enqueue(test::ScriptedAnswer{200, respuesta({{"A", "DD13", "", "", "-"}}), "text/xml", 2500});
            base = m_relay->baseUrl();
            servidor = QUrl(base).authority();
            // The only case not worded as an error: the message did get out, so customs may have
            // it. In the other three the connection was never made.
            resultado = QStringLiteral("Sin respuesta de %1 (tiempo agotado): resultado desconocido, reenv\u00ede la DS")
                            .arg(servidor);
            break;
        }
        // A new client, made after the time-out setting may have changed, so that nothing of the
        // former connection remains.
        objetos().TSoapDNA = std::make_unique<exchange::TSoapDNA>();
        common::WriteIniSetting(QString(), "CONEXION", "SERVIDOR", base);
        test::ScopedRecordingPresenter presenter;
        {
            ui::Tdsenviows d(ui::fuentesEnvio(objetos()), *objetos().ds_tipos_operacion, nullptr);
            QVERIFY(test::muestroActiva(d));
            TListViewEx *l = control<TListViewEx>(d, "Lista");
            filaDe(l, "OP-1")->setChecked(true);
            QTest::mouseClick(control<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            // Column 5 is the result column; lista checks its heading.
            QCOMPARE(filaDe(l, "OP-1")->text(5), resultado);
            // Resting the mouse on the cell, or a screen reader, gets the result whole and its cause.
            const QString ayuda = test::tipAlPasar(l, filaDe(l, "OP-1"), 5);
            // The tip holds two lines: the text of the row, and the cause with the full address.
            const QStringList lineas = ayuda.split(u'\n');
            QCOMPARE(lineas.size(), 2);
            QCOMPARE(lineas.at(0), resultado);
            QVERIFY2(lineas.at(1).startsWith(QStringLiteral("No lleg\u00f3 respuesta de Aduana a ") + base
                                             + QStringLiteral("/soap/asMS.exe: ")),
                     qPrintable(ayuda));
            // The fixed words and the path add 47 characters to the base address, so more than 50
            // means that some text of the cause follows the colon.
            QVERIFY2(lineas.at(1).size() > base.size() + 50, qPrintable(ayuda));
            QCOMPARE(test::descripcionAccesible(l, filaDe(l, "OP-1"), 5), ayuda);
        }
        // The time-out is put back here; the SERVIDOR setting is written anew by init.
        common::RegistryStore().deleteValue(QStringLiteral("Software\\Tramacorp\\NORVA"), QStringLiteral("HTTPTIMEOUT"));
        objetos().TSoapDNA = std::make_unique<exchange::TSoapDNA>();
        QCOMPARE(presenter->calls().size(), 0);
    }

    // A result longer than its column: resting the mouse on the cell shows it
    // whole and a screen reader reads it whole, on the row it belongs to after
    // a sort too.
    void resultadoEnteroEnLaCelda()
    {
        guardo({QStringLiteral("OP-1")});
        guardo({QStringLiteral("OP-2")});
        // Long enough not to fit the column, which cabeEnLaCelda confirms below; in a wider column
        // the test would prove nothing.
        const QString descripcion = QStringLiteral("El transportista declarado no tiene habilitacion vigente para "
                                                   "el regimen de transito en la aduana de salida indicada");
        const QString ayuda = QStringLiteral("Revise el RUT del transportista");
        m_relay->enqueue(xml(respuesta({{"S", "E12", descripcion, ayuda, "-"}})));
        m_relay->enqueue(xml(respuesta({{"A", "2599", "Numerada", "", "4711"}})));
        test::ScopedRecordingPresenter presenter;
        ui::Tdsenviows d(ui::fuentesEnvio(objetos()), *objetos().ds_tipos_operacion, nullptr);
        QVERIFY(test::muestroActiva(d));
        TListViewEx *l = control<TListViewEx>(d, "Lista");
        // Checks both rows, so OP-1 gets the long error and OP-2 the number, in the order of the
        // answers.
        control<QAction>(d, "Marcartodos1")->trigger();
        QTest::mouseClick(control<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
        QCOMPARE(presenter->calls().size(), 0);

        const QString error = QStringLiteral("Error: ") + descripcion + QStringLiteral(" - ") + ayuda;
        const QString numerada = QStringLiteral("Numerado OK -  Nro DNA: 4711");
        QCOMPARE(filaDe(l, "OP-1")->text(5), error);
        QVERIFY(!test::cabeEnLaCelda(l, filaDe(l, "OP-1"), 5));
        QCOMPARE(test::tipAlPasar(l, filaDe(l, "OP-1"), 5), error);
        QCOMPARE(test::descripcionAccesible(l, filaDe(l, "OP-1"), 5), error);

        // The list starts sorted up by its caption: a click on that header sorts it down.
        QHeaderView *cabecera = l->header();
        // Ten pixels inside the section, away from its edge, where a press would start a resize.
        QTest::mouseClick(cabecera->viewport(), Qt::LeftButton, {},
                          QPoint(cabecera->sectionViewportPosition(0) + 10, cabecera->height() / 2));
        QCOMPARE(captions(l), (QStringList{"OP-2", "OP-1"}));
        // OP-1 is now the second row. If the full text were kept by position and not with the row,
        // it would show the other DS's result.
        QCOMPARE(test::tipAlPasar(l, l->Item(1), 5), error);
        QCOMPARE(test::descripcionAccesible(l, l->Item(1), 5), error);
        QCOMPARE(test::tipAlPasar(l, l->Item(0), 5), numerada);
        QCOMPARE(test::descripcionAccesible(l, l->Item(0), 5), numerada);
    }

    // A DS deleted at customs after a modification is new again: its next
    // send is a whole addition, goods included, with no modification type.
    void eliminadaSeReenviaComoNueva()
    {
        // A numbered DS with record type B. The modification type is written straight to the table
        // because guardo does not set it.
        const int id = guardo({QStringLiteral("OP-1"), 55, 0, QStringLiteral("B")});
        test::exec(db(), QStringLiteral("update ds000001 set tipomodificacion='M' where id=%1").arg(id));
        m_relay->enqueue(xml(respuesta({{"A", "2598", "Eliminada", "", "-"}})));
        QVERIFY(envio({QStringLiteral("OP-1")}));
        // Cleared by the deletion answer; left in place, it would go out again with the new DS.
        QCOMPARE(cargo(id)->tipomodificacion, QString());

        m_relay->enqueue(xml(respuesta({{"A", "2599", "Numerada", "", "56"}})));
        QVERIFY(envio({QStringLiteral("OP-1")}));
        const QString mensaje = m_relay->requests().at(1).text();
        // Three signs that the second message is a new DS: record type A, no modification element,
        // and its goods line included.
        QCOMPARE(valor(mensaje, QStringLiteral("TIPO_REGISTRO")), QStringLiteral("A"));
        QVERIFY2(!mensaje.contains(QLatin1String("<TIPO_MODIFICACION>")), qPrintable(mensaje));
        QVERIFY2(mensaje.contains(QLatin1String("<LINEA>")), qPrintable(mensaje));
        QCOMPARE(cargo(id)->ds, 56);
    }

    // An empty certificate name finds no certificate, even one without common name.
    void certificadoSinNombre()
    {
        // This certificate has no common name, so a search that compares names only would find it
        // when the configured name is empty.
        test::CertSpec spec;
        spec.subject = {{"C", "UY"}, {"O", "Sin nombre comun"}};
        spec.serialHex = QStringLiteral("0A");
        const test::TestCertificate cert = m_pki->issue(spec);
        const QString p12 = m_dir.filePath(QStringLiteral("sin_cn.p12"));
        QVERIFY(test::TestPki::writeFile(p12, test::TestPki::pkcs12(cert, cert.key, "f", QString(), false)));
        exchange::CertificateStore().importPkcs12(p12, QStringLiteral("f"));

        guardo({QStringLiteral("OP-1")});
        // The object used by earlier tests may already hold a loaded certificate, and then the run
        // would not need to look for one.
        certificadoSinCargar();
        common::WriteUserSetting(QStringLiteral("CERT") + kRuc, QString());
        test::ScopedRecordingPresenter presenter;
        QVERIFY(!envio({QStringLiteral("OP-1")}));
        QCOMPARE(presenter->texts(PresenterCall::Kind::Error),
                 QStringList{QStringLiteral("No se encontro certificado Digital de ")});
        QCOMPARE(m_relay->requests().size(), 0);
        // Nothing was loaded by the failed search, so no certificate remains to sign a later run.
        QVERIFY(objetos().TX509Certificate->SerialNumber().isEmpty());

        // With the name configured the same run signs and posts.
        common::WriteUserSetting(QStringLiteral("CERT") + kRuc, kCertificado);
        m_relay->enqueue(xml(respuesta({{"A", "DD13", "", "", "-"}})));
        QVERIFY(envio({QStringLiteral("OP-1")}));
        QCOMPARE(m_relay->requests().size(), 1);
        // The relay checked the signature of what it got, so this covers the whole way from the
        // configured name to a signed message.
        QVERIFY2(m_relay->requests().at(0).signatureValid, qPrintable(m_relay->requests().at(0).signatureDetail));
        QCOMPARE(m_relay->requests().at(0).path, QStringLiteral("/soap/asMS.exe"));
    }

    // What an external signing service returns without a signature is never posted.
    void firmaExternaSinFirma()
    {
        const int id = guardo({QStringLiteral("OP-1")});
        test::FakeHttpServer servicio;
        // A well-formed document that only lacks the signature, so the refusal cannot come from
        // unreadable XML.
        servicio.setDefaultAnswer(test::ScriptedAnswer{200, "<DAE><sinFirma/></DAE>", "text/xml", 0});
        exchange::ds_configuracion &conf = *objetos().configuracion;
        // These changes need no clean-up, because init gives the configuration object its default
        // values.
        conf.usar_firmador_externo = true;
        conf.Id_firmador_externo = 3;
        conf.Addr_firmador_externo = servicio.baseUrl() + QStringLiteral("/firmar");
        const auto filas = envio({QStringLiteral("OP-1")});
        QVERIFY(filas);
        // The service was called once, so the row failed over what it returned and not before.
        QCOMPARE(servicio.requests().size(), 1);
        QCOMPARE(int(filas->at(0).desenlace), int(Desenlace::Fallido));
        QVERIFY2(filas->at(0).resultado.startsWith(QStringLiteral("Error: ")), qPrintable(filas->at(0).resultado));
        QCOMPARE(m_relay->requests().size(), 0);
        // The DS holds the transaction drawn for the message: its next message repeats it.
        QVERIFY(cargo(id)->idtransaccion.startsWith(kLugar));
    }

    // The debug switch and copies live in the user's own folder; a link is never followed.
    void depuracion()
    {
        guardo({QStringLiteral("OP-1")});
        guardo({QStringLiteral("OP-2")});
        const QString carpeta = ui::send::EnvioDs::carpetaDepuracion();
        QVERIFY(QDir().mkpath(carpeta));
        // Set wider than allowed on purpose; the check after the run expects 0700.
        QVERIFY(::chmod(QFile::encodeName(carpeta).constData(), 0755) == 0);
        // A link as the switch does not turn debug mode on.
        const QString ajeno = m_dir.filePath(QStringLiteral("ajeno.txt"));
        QVERIFY(test::TestPki::writeFile(ajeno, "intacto"));
        // The target exists and can be read, so a test that followed links would take the switch
        // as present.
        QVERIFY(QFile::link(ajeno, carpeta + QStringLiteral("/ws.dat")));
        QVERIFY(!ui::send::EnvioDs::modoDepuracion());
        QVERIFY(QFile::remove(carpeta + QStringLiteral("/ws.dat")));
        QVERIFY(test::TestPki::writeFile(carpeta + QStringLiteral("/ws.dat"), ""));
        QVERIFY(ui::send::EnvioDs::modoDepuracion());
        // Waiting where the copy of the message goes: writing through the link would overwrite
        // ajeno.txt.
        QVERIFY(QFile::link(ajeno, carpeta + QStringLiteral("/DAEMS.xml")));

        const QByteArray numerada = respuesta({{"A", "2599", "", "", "31"}});
        m_relay->enqueue(xml(numerada));
        test::ScopedRecordingPresenter presenter;
        // The first question, for OP-1, gets a yes and the second a no, so one answer from the
        // relay is enough.
        presenter->queueConfirm(true);
        presenter->queueConfirm(false);
        const auto filas = envio({QStringLiteral("OP-1"), QStringLiteral("OP-2")});
        QVERIFY(filas);
        // No to "Continuar con el envio": the second message is not posted.
        QCOMPARE(filas->size(), 1);
        QCOMPARE(presenter->texts(PresenterCall::Kind::Confirm),
                 (QStringList{QStringLiteral("Continuar con el envio"), QStringLiteral("Continuar con el envio")}));
        QCOMPARE(m_relay->requests().size(), 1);

        QCOMPARE(modo(carpeta), 0700);
        // The mode is read without following links, so 0600 also shows that a plain file has taken
        // the place of the link.
        QCOMPARE(modo(carpeta + QStringLiteral("/DAEMS.xml")), 0600);
        QCOMPARE(modo(carpeta + QStringLiteral("/DAEMSRESP.xml")), 0600);
        QCOMPARE(leo(ajeno), QByteArray("intacto"));
        // The copy has the answer byte for byte. It is still OP-1's, since OP-2 was not posted.
        QCOMPARE(leo(carpeta + QStringLiteral("/DAEMSRESP.xml")), numerada);
        // The copy of the second message, which was not posted.
        const QByteArray copia = leo(carpeta + QStringLiteral("/DAEMS.xml"));
        // The copy is written after signing and before the question, so it exists although the
        // message did not go out.
        QVERIFY(copia.contains("<Signature"));
        QVERIFY(copia.endsWith("</DAE>\r\n"));
        // The three are ws.dat, DAEMS.xml and DAEMSRESP.xml; hidden files are counted too, so no
        // temporary file was left behind.
        QCOMPARE(QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
    }

    // The list holds the declarant's DSs waiting to be sent, in id order.
    void lista()
    {
        // Stored out of caption order, so the expected OP-3, OP-1, OP-2 can only come from the
        // ids. OP-9 stays out by its state 3 and OP-8 by its declarant.
        guardo({QStringLiteral("OP-3"), 0, 0});
        guardo({QStringLiteral("OP-1"), 12, 1, QStringLiteral("M")});
        guardo({QStringLiteral("OP-2"), 0, 4});
        guardo({QStringLiteral("OP-9"), 13, 3});
        guardo({QStringLiteral("OP-8"), 0, 0, QStringLiteral("A"), QStringLiteral("OTRO")});
        ui::Tdsenviows d(ui::fuentesEnvio(objetos()), *objetos().ds_tipos_operacion, nullptr);
        QCOMPARE(d.objectName(), QStringLiteral("Tdsenviows"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Envio de MS via WS a Aduana"));
        auto *combo = control<QComboBox>(d, "declarantes");
        // OTRO has a DS as well and is not offered here.
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->currentText(), kDeclarante);
        TListViewEx *l = control<TListViewEx>(d, "Lista");
        QCOMPARE(captions(l), (QStringList{"OP-3", "OP-1", "OP-2"}));
        // The customs number is padded with blanks to eight characters, which makes a sort by text
        // agree with the order of the numbers.
        QCOMPARE(l->Item(1)->SubItems(), (QStringList{"      12", "TRASLADO", "Modificacion", "", ""}));
        QCOMPARE(l->headerItem()->text(5), QStringLiteral("Resultado"));
        QVERIFY(l->Checkboxes());
        // Names the controls that a screen reader could not announce; there must be none.
        QCOMPARE(test::sinNombreAccesible(&d), QStringList());

        // The popup's entries.
        QStringList entradas;
        // Separators are written as a dash, so the comparison covers the grouping of the menu as
        // well as its entries.
        for (QAction *a : d.PopupMenu1->actions())
            entradas << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(entradas, (QStringList{"Marcar como enviado", "-", "Marcar todos", "Desmarcar todos",
                                        "Marcar seleccionados", "-", "Quitar de lista"}));
        control<QAction>(d, "Marcartodos1")->trigger();
        QVERIFY(l->Item(0)->Checked() && l->Item(1)->Checked() && l->Item(2)->Checked());
        control<QAction>(d, "Desmarcartodos1")->trigger();
        QVERIFY(!l->Item(0)->Checked() && !l->Item(1)->Checked() && !l->Item(2)->Checked());
        // Rows 0 and 2 are selected and row 1 is not, to show that the action goes by the
        // selection and not by a range.
        l->Item(0)->setSelected(true);
        l->Item(2)->setSelected(true);
        control<QAction>(d, "Marcarseleccionados1")->trigger();
        QVERIFY(l->Item(0)->Checked() && !l->Item(1)->Checked() && l->Item(2)->Checked());
        control<QAction>(d, "Quitardelista1")->trigger();
        QCOMPARE(l->ItemCount(), 3);

        // A sort by the caption keeps each row's id and check mark with it.
        QHash<QString, int> ids;
        // ImageIndex carries the id of the DS and not a picture, so it must move with its row; the
        // ids noted here also serve to load the DSs after their rows are gone.
        for (int i = 0; i < l->ItemCount(); ++i)
            ids.insert(l->Item(i)->Caption(), l->Item(i)->ImageIndex());
        // The header has to be laid out before a click can hit one of its sections.
        d.show();
        QApplication::processEvents();
        QHeaderView *cabecera = l->header();
        QTest::mouseClick(cabecera->viewport(), Qt::LeftButton, {},
                          QPoint(cabecera->sectionViewportPosition(0) + 10, cabecera->height() / 2));
        // The list starts as sorted up by its caption, so the first click sorts down.
        QCOMPARE(captions(l), (QStringList{"OP-3", "OP-2", "OP-1"}));
        for (int i = 0; i < l->ItemCount(); ++i)
            QCOMPARE(l->Item(i)->ImageIndex(), objetos().ds_cabezal->doy_id_por_numero(l->Item(i)->Caption()));
        QVERIFY(!filaDe(l, "OP-1")->Checked() && filaDe(l, "OP-2")->Checked() && filaDe(l, "OP-3")->Checked());

        // "Marcar como enviado": the checked DSs go to state 3 and leave the list.
        control<QAction>(d, "Marcarcomoenviado1")->trigger();
        // OP-1 was the only row without a check mark.
        QCOMPARE(captions(l), QStringList{"OP-1"});
        QCOMPARE(control<QProgressBar>(d, "barra")->value(), 0);
        QCOMPARE(cargo(ids.value("OP-3"))->estado, 3);
        QCOMPARE(cargo(ids.value("OP-2"))->estado, 3);
        // Its state is still the 1 it was stored with.
        QCOMPARE(cargo(ids.value("OP-1"))->estado, 1);
    }

    // Another workstation stopped in the middle of a save of one checked DS
    // holds its row: "Marcar como enviado" ends within LOCKTIMEOUT with the
    // program's words naming that DS, marks none of the checked DSs, and
    // leaves the list as it was.
    void marcarComoEnviadoConUnaDsTomada()
    {
        // The two databases lock differently, a row or the whole file, which changes both the
        // longest wait and the DS that gets named.
        const bool postgres = test::TestEnvironment::instance().engine() == test::Engine::Postgresql;
        const test::EsperaCorta espera(db());
        guardo({QStringLiteral("OP-1")});
        const int tomada = guardo({QStringLiteral("OP-2")});
        guardo({QStringLiteral("OP-3")});
        // State of every stored DS in id order, taken before and after, to compare all of them at
        // once.
        const QString estados = QStringLiteral("select numero, estado from ds000001 order by id");
        const QStringList antes = test::rows(db(), estados);
        ui::Tdsenviows d(ui::fuentesEnvio(objetos()), *objetos().ds_tipos_operacion, nullptr);
        QVERIFY(test::muestroActiva(d));
        TListViewEx *l = control<TListViewEx>(d, "Lista");
        // OP-1 and OP-2 selected with Shift and checked through the menu, as a user does.
        const auto marcoDosPrimeras = [&] {
            // A check that fails inside this lambda leaves the lambda only, with the test marked
            // as failed.
            marcoConElMenu(d, QStringLiteral("OP-1"), Qt::ShiftModifier, QStringLiteral("OP-2"));
            QVERIFY(filaDe(l, "OP-1")->Checked() && filaDe(l, "OP-2")->Checked() && !filaDe(l, "OP-3")->Checked());
        };
        marcoDosPrimeras();

        auto otro = test::TestEnvironment::instance().connect(db().Alias);
        {
            // Lives until the end of the block, where the lock is released; the second try comes
            // after that.
            common::Transaction detenido(*otro);
            test::exec(*otro, QStringLiteral("update ds000001 set estado=estado where id=%1").arg(tomada));
            test::ScopedRecordingPresenter presenter;
            QElapsedTimer reloj;
            reloj.start();
            eligoDelMenu(d.PopupMenu1, l, "OP-2", control<QAction>(d, "Marcarcomoenviado1"));
            // LOCKTIMEOUT is 1 s; SQLite's driver waits out the Timeout of its data source twice.
            QVERIFY2(reloj.elapsed() < (postgres ? 4000 : 15000), qPrintable(QString::number(reloj.elapsed())));
            // SQLite holds the whole file: there the first checked DS is the one that waits.
            QCOMPARE(presenter->texts(PresenterCall::Kind::Error),
                     QStringList{QStringLiteral("Otro puesto tiene tomada la DS %1: no se guardo nada. Intente de "
                                                "nuevo cuando termine.")
                                     .arg(postgres ? QStringLiteral("OP-2") : QStringLiteral("OP-1"))});
            // One window for the whole action, not one for each checked DS.
            QCOMPARE(presenter->calls().size(), 1);
            QCOMPARE(captions(l), (QStringList{"OP-1", "OP-2", "OP-3"}));
            QCOMPARE(control<QProgressBar>(d, "barra")->value(), 0);
        }
        // With PostgreSQL OP-1 could be updated before OP-2 met the lock, so its unchanged state
        // shows that the marking is undone as a whole.
        QCOMPARE(test::rows(db(), estados), antes);

        // Once the other workstation is done, both go.
        marcoDosPrimeras();
        // The rows are still there, so the same action can simply be repeated.
        eligoDelMenu(d.PopupMenu1, l, "OP-2", control<QAction>(d, "Marcarcomoenviado1"));
        QCOMPARE(captions(l), QStringList{"OP-3"});
    }

    void fallaQueNoEsBloqueo_data()
    {
        QTest::addColumn<bool>("marcar"); // "Marcar como enviado", else "Enviar"
        // A piece of the database's own message that must appear in the window.
        QTest::addColumn<QString>("causa");
        QTest::newRow("a DS refused while marking") << true << QStringLiteral("refused by a check");
        QTest::newRow("the configuration gone when sending") << false << QStringLiteral("configds");
    }

    // A database failure that is no lock, of the marking or of the send run
    // itself (not of one DS's row), reaches the system-error window; the DSs
    // keep their state, nothing is posted, and the window stays.
    void fallaQueNoEsBloqueo()
    {
        QFETCH(bool, marcar);
        QFETCH(QString, causa);
        const bool postgres = test::TestEnvironment::instance().engine() == test::Engine::Postgresql;
        guardo({QStringLiteral("OP-1")});
        guardo({QStringLiteral("OP-2")});
        guardo({QStringLiteral("OP-3")});
        const QString estados = QStringLiteral("select numero, estado from ds000001 order by id");
        const QStringList antes = test::rows(db(), estados);
        const test::ClicQueLanza clic;
        ui::Tdsenviows d(ui::fuentesEnvio(objetos()), *objetos().ds_tipos_operacion, nullptr);
        QVERIFY(test::muestroActiva(d));
        TListViewEx *l = control<TListViewEx>(d, "Lista");
        // Ctrl leaves OP-2 unchecked, so it must stay as it is for a reason other than the
        // failure.
        marcoConElMenu(d, QStringLiteral("OP-1"), Qt::ControlModifier, QStringLiteral("OP-3"));

        // The statements that undo the fault, in the order they must run: PostgreSQL does not drop
        // a function that a trigger still uses.
        QStringList deshacer;
        // The trigger refuses only OP-3, the second checked DS. OP-1 has been accepted by then,
        // which makes the marking prove that it undoes what it already did.
        if (marcar && postgres) {
            test::execAll(db(), {QStringLiteral("create function rechazo() returns trigger as $$ begin "
                                                "raise exception 'refused by a check'; end $$ language plpgsql"),
                                 QStringLiteral("create trigger rechazo before update on ds000001 for each row "
                                                "when (new.numero = 'OP-3') execute function rechazo()")});
            deshacer << QStringLiteral("drop trigger rechazo on ds000001") << QStringLiteral("drop function rechazo()");
        } else if (marcar) {
            test::exec(db(), QStringLiteral("create trigger rechazo before update on ds000001 when new.numero = 'OP-3' "
                                            "begin select raise(abort, 'refused by a check'); end"));
            deshacer << QStringLiteral("drop trigger rechazo");
        } else {
            // Without this table the run cannot read its configuration, so it fails before it gets
            // to any DS.
            test::exec(db(), QStringLiteral("alter table configds rename to configds_fuera"));
            deshacer << QStringLiteral("alter table configds_fuera rename to configds");
        }
        {
            // Runs when the block ends, also after a failed check; without it the later tests
            // would find the trigger in place or configds gone.
            const auto vuelve = qScopeGuard([&] { test::execAll(db(), deshacer); });
            test::ScopedRecordingPresenter presenter;
            if (marcar)
                eligoDelMenu(d.PopupMenu1, l, "OP-3", control<QAction>(d, "Marcarcomoenviado1"));
            else
                QTest::mouseClick(control<QPushButton>(d, "BitBtn1"), Qt::LeftButton);

            // The ordinary error message is for causes the program can word itself, such as a
            // lock. This failure has to come by the other way.
            QCOMPARE(presenter->texts(PresenterCall::Kind::Error), QStringList());
            const QStringList fallas = presenter->texts(PresenterCall::Kind::SystemError);
            QCOMPARE(fallas.size(), 1);
            QVERIFY2(fallas.first().contains(causa, Qt::CaseInsensitive), qPrintable(fallas.first()));
            QVERIFY(d.isVisible());
            QCOMPARE(captions(l), (QStringList{"OP-1", "OP-2", "OP-3"}));
            QCOMPARE(control<QProgressBar>(d, "barra")->value(), 0);
        }
        // Read after the guard has put the tables back.
        QCOMPARE(test::rows(db(), estados), antes);
        QCOMPARE(m_relay->requests().size(), 0);
    }

    // With nothing checked a run posts nothing and keeps the stored errors; one run per opening all the same.
    void envioSinMarcar()
    {
        // In state 4 with a stored error, so there is something that a run could wrongly clear.
        const int id = guardo({QStringLiteral("OP-1"), 0, 4});
        test::exec(db(), QStringLiteral("insert into ds000012 (id_ds, orden, codigoerror) values (%1, 0, 'E1')").arg(id));
        test::ScopedRecordingPresenter presenter;
        ui::Tdsenviows d(ui::fuentesEnvio(objetos()), *objetos().ds_tipos_operacion, nullptr);
        auto *enviar = control<QPushButton>(d, "BitBtn1");
        QTest::mouseClick(enviar, Qt::LeftButton);
        // The button is off although nothing was sent: the run took place, and only a run stopped
        // at its start leaves it on.
        QVERIFY(!enviar->isEnabled());
        QCOMPARE(presenter->calls().size(), 0);
        QCOMPARE(m_relay->requests().size(), 0);
        QCOMPARE(test::count(db(), QStringLiteral("ds000012")), 1);
    }

    // As a user works the dialog: a click and a Ctrl+click select two rows,
    // the list's menu (right button) checks them, Tab reaches "Enviar" and
    // Space runs it.
    void usuarioMarcaYEnvia()
    {
        guardo({QStringLiteral("OP-1")});
        guardo({QStringLiteral("OP-2")});
        guardo({QStringLiteral("OP-3")});
        // Used in list order: 4711 goes to OP-1 and 4712 to OP-3.
        m_relay->enqueue(xml(respuesta({{"A", "2599", "Numerada", "", "4711"}})));
        m_relay->enqueue(xml(respuesta({{"A", "2599", "Numerada", "", "4712"}})));
        test::ScopedRecordingPresenter presenter;
        ui::Tdsenviows d(ui::fuentesEnvio(objetos()), *objetos().ds_tipos_operacion, nullptr);
        QVERIFY(test::muestroActiva(d));
        TListViewEx *l = control<TListViewEx>(d, "Lista");
        marcoConElMenu(d, QStringLiteral("OP-1"), Qt::ControlModifier, QStringLiteral("OP-3"));
        QVERIFY(filaDe(l, "OP-1")->Checked() && !filaDe(l, "OP-2")->Checked() && filaDe(l, "OP-3")->Checked());

        // The focus starts on the list, so one press of Tab also checks that "Enviar" comes next
        // in the tab order.
        l->setFocus();
        QTest::keyClick(l, Qt::Key_Tab);
        auto *enviar = control<QPushButton>(d, "BitBtn1");
        QCOMPARE(QApplication::focusWidget(), enviar);
        QTest::keyClick(enviar, Qt::Key_Space);
        QVERIFY(!enviar->isEnabled());
        QCOMPARE(presenter->calls().size(), 0);
        QCOMPARE(m_relay->requests().size(), 2);
        QCOMPARE(filaDe(l, "OP-1")->text(5), QStringLiteral("Numerado OK -  Nro DNA: 4711"));
        // The row that was not checked takes no part in the run, and its result stays empty.
        QCOMPARE(filaDe(l, "OP-2")->text(5), QString());
        QCOMPARE(filaDe(l, "OP-3")->text(5), QStringLiteral("Numerado OK -  Nro DNA: 4712"));
    }

    // A run from the dialog: one DS numbered, one refused, one not checked.
    void envioDesdeElDialogo()
    {
        guardo({QStringLiteral("OP-1")});
        guardo({QStringLiteral("OP-2")});
        guardo({QStringLiteral("OP-3")});
        // OP-2 is not checked, so the second answer, the refusal, goes to OP-3.
        m_relay->enqueue(xml(respuesta({{"A", "2599", "Numerada", "", "4711"}})));
        m_relay->enqueue(xml(respuesta({{"S", "E12", "Transportista inexistente", "Revise el RUT", "-"}})));
        test::ScopedRecordingPresenter presenter;
        ui::Tdsenviows d(ui::fuentesEnvio(objetos()), *objetos().ds_tipos_operacion, nullptr);
        d.show();
        QApplication::processEvents();
        TListViewEx *l = control<TListViewEx>(d, "Lista");
        filaDe(l, "OP-1")->setChecked(true);
        filaDe(l, "OP-3")->setChecked(true);
        auto *enviar = control<QPushButton>(d, "BitBtn1");
        QTest::mouseClick(enviar, Qt::LeftButton);
        // A refusal by customs opens no window either; it is shown in the row.
        QCOMPARE(presenter->calls().size(), 0);
        QVERIFY(!enviar->isEnabled());
        QCOMPARE(m_relay->requests().size(), 2);
        QCOMPARE(filaDe(l, "OP-1")->text(5), QStringLiteral("Numerado OK -  Nro DNA: 4711"));
        QCOMPARE(filaDe(l, "OP-2")->text(5), QString());
        QCOMPARE(filaDe(l, "OP-3")->text(5), QStringLiteral("Error: Transportista inexistente - Revise el RUT"));
        // The bar ends full although one of the two DSs was refused: it measures how far the run
        // got, not how it went.
        QCOMPARE(control<QProgressBar>(d, "barra")->value(), 100);
        // The run leaves the declarant in the settings.
        QCOMPARE(common::ReadIniSetting(QString(), "DS", "DECLARANTEENVIO"), kDeclarante);
        // The list is not reloaded: the outcome stays in view.
        QCOMPARE(l->ItemCount(), 3);
        test::guardoPantalla(&d, QStringLiteral("envio"));
    }
};

// The macro supplies the entry point of the program. The include after it is needed because a
// class with Q_OBJECT declared in a .cpp file gets its meta-object code from the .moc file of the
// same name.
NORVA_DB_GUARDED_TEST_MAIN(EnvioTest)

#include "envio_test.moc"
