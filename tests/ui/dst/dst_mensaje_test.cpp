/*
 * Checks the sending of DST associations: the waiting rows a user marks become one signed message,
 * a fake relay receives it, and its answer is written back to the associations. The steps are
 * tested one at a time (armoManifiestos, escriboMensajeAso, aplicoRespuestaAso), together through
 * envioAsociaciones, and from the button of the Tdsenvio_aso dialog. The keys that armoManifiestos
 * collects link both halves, since an answer changes just the associations whose keys were sent.
 * The tests share a database, a certificate imported once and a fixed clock, while init() gives
 * each one a new relay, an empty exchange folder and a new DST-A.
 */
#include "fakes/fake_http_server.h"
#include "fakes/fake_relay.h"
#include "fakes/scripted_pass_phrase.h"
#include "fakes/signature_check.h"
#include "fakes/test_pki.h"
#include "support/celdas.h"
#include "support/controles.h"
#include "support/fixed_clock.h"
#include "support/espera_corta.h"
#include "support/recording_presenter.h"
#include "support/sql_helpers.h"
#include "support/test_main.h"
#include "support/ui_fixture.h"
#include "support/usuario_clave.h"

#include <common/db/transaction.h>
#include <common/http/curl_global.h>
#include <common/registry_store.h>
#include <common/settings.h>
#include <common/widgets/list_view_ex.h>
#include <common/widgets/qt_pass_phrase_prompt.h>
#include <common/xml/xml_doc.h>
#include <exchange/certificate_store.h>
#include <exchange/library_guard.h>
#include <exchange/private_files.h>
#include <exchange/soap_dna.h>
#include <exchange/x509_certificate.h>
#include <exchange/x509_signer.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <model/ds_mensaje.h>
#include <ui/dst/ds_formevio_aso.h>
#include <ui/dst/dst_envio_flujo.h>
#include <ui/dst/dst_mensaje.h>
#include <ui/master/master_checks.h>
#include <ui/shared_objects.h>


#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace norva;
using norva::test::control;
using norva::ui::dst::ClaveAso;
using norva::ui::dst::FilaAso;

namespace {

const QString kNamespace = QStringLiteral("urn:norva:test:dae");
// Ties three things together: the ruc stored in config_ds, the serial number in the test
// certificate's subject, and the user setting that holds the certificate's name. A send looks the
// certificate up through it.
const QString kRuc = QStringLiteral("211234560018");
const QString kDeclarante = QStringLiteral("DESPACHANTE EJEMPLO");
// Both the common name and the name inside the PKCS#12 file, and the value stored in the user
// setting. The pass-phrase question and the cancel message show it as well.
const QString kCertificado = QStringLiteral("Despachante");
// What the user reads when another workstation holds up the draw of the message number.
const QString kContadoresTomados = QStringLiteral("Otro puesto tiene tomados los contadores de DS (una grabacion o un "
                                                  "envio sin terminar): no se guardo nada. Intente de nuevo cuando el "
                                                  "otro puesto termine.");

// One association in the order its braces are written. tipo_reg says what waits to be sent: "A" an
// addition, "M" a modification, "B" a cancellation.
struct Aso
{
    int linea_ds;
    int orden;
    int conoc;
    int linea;
    double bultos;
    const char *tipo_reg;
};

// A file that cannot be opened gives an empty array, the same as an empty file. A comparison with
// it means something only if the other side is known to have content, which is why the golden file
// is checked for being non-empty.
QByteArray leo(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One response of the relay's answer with its references.
QString respuesta(const QString &tipo, const QString &codigo, const QString &descripcion,
                  const QList<std::pair<QString, QString>> &refs)
{
    // The texts go in as they are, without XML escaping, so a caller must not pass "<" or "&". The
    // three-argument arg() replaces in one pass, so a "%1" inside a description would stay as
    // text.
    QString r = QStringLiteral("<Respuesta><Tipo>%1</Tipo><Codigo>%2</Codigo><Descripcion>%3</Descripcion>"
                               "<Ayuda/><Referencias>")
                    .arg(tipo, codigo, descripcion);
    for (const auto &[c, v] : refs)
        r += QStringLiteral("<Referencia><Codigo>%1</Codigo><Valor>%2</Valor></Referencia>").arg(c, v);
    return r + QStringLiteral("</Referencias></Respuesta>");
}

QString documento(const QString &respuestas)
{
    return QStringLiteral("<DAE><Respuestas>") + respuestas + QStringLiteral("</Respuestas></DAE>");
}

// A null argument leaves its reference out of the answer; an empty but non-null one would still be
// written, with no value. RespuestaTipo is put first in every case.
QList<std::pair<QString, QString>> referencias(const QString &nro, const QString &ano, const QString &item,
                                               const QString &conoc, const QString &linea,
                                               const QString &tipo = QStringLiteral("A"))
{
    QList<std::pair<QString, QString>> r = {{"RespuestaTipo", tipo}};
    if (!nro.isNull())
        r.append({"DOCUMENTONUMERO", nro});
    if (!ano.isNull())
        r.append({"DOCUMENTOANO", ano});
    if (!item.isNull())
        r.append({"DocumentoItem", item});
    if (!conoc.isNull())
        r.append({"CONOCIMIENTONUMEROSECUENCIAL", conoc});
    if (!linea.isNull())
        r.append({"LINEANUMERO", linea});
    return r;
}

// The references of an answer about DST 123 of 2024, line 1, bill 10 line 3,
// with an agency reference before or after them.
QList<std::pair<QString, QString>> conAgencia(const QString &codigo, bool antes)
{
    // With antes the agency reference comes even before RespuestaTipo, otherwise after all the
    // others, so both orders of reading can be tried. The rest names a real association of DST-A,
    // which an answer about the agency must leave alone.
    QList<std::pair<QString, QString>> r = referencias("123", "2024", "1", "10", "3");
    const std::pair<QString, QString> agencia{codigo, QStringLiteral("2100")};
    if (antes)
        r.prepend(agencia);
    else
        r.append(agencia);
    return r;
}

} // namespace

class DstMensajeTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<exchange::LibraryGuard> m_guard;
    std::unique_ptr<test::UiBase> m_base;
    std::unique_ptr<common::CurlGlobal> m_curl;
    std::unique_ptr<test::ScopedPassPhrase> m_prompt;
    std::unique_ptr<test::FakeRelay> m_relay;
    std::optional<test::ScopedFixedClock> m_reloj;
    QTemporaryDir m_dir;
    // Certificate of the test authority. The relay and the xmlsec1 check both use it to verify
    // signatures.
    QString m_caFile;
    // Ids of the DSTs the last test stored, 0 for none. init() needs them to delete those DSTs
    // before it creates new ones.
    int m_dstA = 0;
    int m_dstB = 0;

    ui::ObjetosCompartidos &objetos() { return m_base->objetos(); }
    model::ds_cabezal &ds() { return *objetos().ds_cabezal; }

    // Stores a DST with one line for each entry of tiposBulto and returns its id. An association
    // refers to a line by its number, counted from 1, and nothing here checks that the line
    // exists; lineaDstInexistenteQuedaFuera() relies on that.
    int creoDst(const QString &numero, int nroDs, const QStringList &tiposBulto, const QList<Aso> &asos)
    {
        model::ds_cabezal &d = ds();
        d.Inicializar();
        d.numero = numero;
        d.NombreDcl = kDeclarante;
        d.ds = nroDs;
        d.AnoEnv = 2024;
        d.CodAdu = 1;
        d.estado = 3;
        d.ManDes = QStringLiteral("2024M01");
        d.FechaManDes = QStringLiteral("20240105");
        d.depo_manif = 101;
        d.tipo_transp = 6;
        d.tipo_manif = 1;
        for (const QString &tipo : tiposBulto)
            d.lineas.Add()->TpoBul = tipo;
        for (const Aso &a : asos) {
            model::ds_asociacion_dst *x = d.asociaciones_dst.add();
            x->linea_ds = a.linea_ds;
            x->orden = a.orden;
            x->conocimiento = a.conoc;
            x->linea = a.linea;
            x->bultos = a.bultos;
            x->tipo_reg = QString::fromLatin1(a.tipo_reg);
        }
        d.Salvo();
        return d.Id;
    }

    // Loads the DS again and returns a copy, because the shared object changes with the next load.
    // When the DS or the association is missing it returns a default one instead of failing, so a
    // test that expects "unchanged" should also check a field that was set, such as bultos.
    model::ds_asociacion_dst aso(int id, int linea_ds, int conoc, int linea)
    {
        if (!ds().Cargo(id))
            return {};
        const model::ds_asociacion_dst *a = ds().asociaciones_dst.getAsoPorConocLinea(linea_ds, conoc, linea);
        return a ? *a : model::ds_asociacion_dst{};
    }

    // Every waiting association, as the dialog lists it.
    QList<FilaAso> filasMarcadas()
    {
        // Uses a dialog that is never shown: it loads its rows, marks them all and hands back a
        // copy before it is destroyed. The tests thus start from the same rows, in the same order,
        // as the user sees.
        ui::Tdsenvio_aso d(fuentes());
        d.Marcartodos1Click();
        return d.filas();
    }

    ui::dst::EnvioAsoFuentes fuentes() { return ui::fuentesEnvioAso(objetos()); }

private Q_SLOTS:
    void initTestCase()
    {
        common::setProgramName("NORVA");
        m_guard = std::make_unique<exchange::LibraryGuard>();
        m_base = std::make_unique<test::UiBase>(QStringLiteral("DSTMSG"));
        m_curl = std::make_unique<common::CurlGlobal>();
        // The time goes into the message, and the golden file holds one fixed moment; with the
        // real clock the comparison would fail on each run.
        m_reloj.emplace(QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)));
        test::clearProxyEnvironment();
        QVERIFY(m_dir.isValid());

        test::TestPki pki;
        m_caFile = m_dir.filePath(QStringLiteral("ca.pem"));
        QVERIFY(test::TestPki::writeFile(m_caFile, pki.authority().pem()));
        test::CertSpec spec;
        // The certificate must carry the same RUC as config_ds below, written after the prefix
        // "RUC".
        spec.subject = {{"C", "UY"}, {"serialNumber", "RUC" + kRuc}, {"CN", kCertificado}};
        const test::TestCertificate cert = pki.issue(spec);
        const QString p12 = m_dir.filePath(QStringLiteral("d.p12"));
        QVERIFY(test::TestPki::writeFile(p12, test::TestPki::pkcs12(cert, cert.key, "f", kCertificado, false)));
        // Puts the certificate and its key in the store where a send will look for them by name.
        // The key stays locked with a pass phrase there, so the first signature has to ask for it.
        exchange::CertificateStore().importPkcs12(p12, "f");
        // Answers the question for the key's phrase by itself, so the tests that sign do not stop
        // at a window. claveOtroIntento() and fraseCanceladaNadaSeEnvia() put another prompt in
        // its place.
        m_prompt = std::make_unique<test::ScopedPassPhrase>(QStringLiteral("f"));
        common::WriteUserSetting(ui::master::claveCertificado(kRuc), kCertificado);
        common::WriteIniSetting(QString(), QLatin1String(model::ds_mensaje::seccionNamespace),
                                QLatin1String(model::ds_mensaje::claveNamespace), kNamespace);

        // A send takes the declarant, the RUC and the place code from here. The place code 0123
        // becomes the start of the transaction number that envioDesdeElDialogo() looks for.
        model::config_ds &config = *objetos().config_ds;
        config.cargo();
        config.nombre = kDeclarante;
        config.ruc = kRuc;
        config.idlugar = QStringLiteral("0123");
        config.salvo();
    }

    void init()
    {
        // A new relay starts with no requests and no queued answers, so the counts in a test are
        // its own. Its address is written to SERVIDOR again because it belongs to the new relay.
        m_relay = std::make_unique<test::FakeRelay>(m_caFile);
        common::WriteIniSetting(QString(), "CONEXION", "SERVIDOR", m_relay->baseUrl());
        // Copies and archives of an earlier test must be gone: copiaSinEnlaces() needs the
        // folder's own path free to put a link there.
        QDir(exchange::TSoapDNA::intercambioFolder()).removeRecursively();
        // Deleted through the model and not with a plain delete, so that the lines and
        // associations go with the DS. Associations left behind would still wait, and the dialog
        // would list them beside the three new ones.
        for (int id : {m_dstA, m_dstB}) {
            if (id && ds().Cargo(id))
                ds().eliminar();
        }
        // Two associations of one DST line pair with bill 10 line 3, one of bill 11.
        m_dstA = creoDst(QStringLiteral("DST-A"), 123, {QStringLiteral("CAJ"), QStringLiteral("B&B")},
                         {{1, 1, 10, 3, 12, "A"}, {2, 1, 10, 3, 5.5, "M"}, {1, 2, 11, 5, 1, "B"}});
        // No second DST yet. A test that creates one stores its id here, and the next init()
        // deletes it.
        m_dstB = 0;
    }

    void cleanupTestCase()
    {
        m_relay.reset();
        m_prompt.reset();
        m_base.reset();
        m_curl.reset();
        m_guard.reset();
    }

    void mensajeComoElArchivoYFirmaVerificable()
    {
        // The three waiting associations of DST-A, all marked. They belong to one DST and so to
        // one manifest, which is why a single item comes out below while three keys are sent.
        QList<FilaAso> filas = filasMarcadas();
        QCOMPARE(filas.size(), 3);
        QList<ClaveAso> enviadas;
        const ui::dst::TManifiestos manifiestos = ui::dst::armoManifiestos(ds(), filas, enviadas);
        QCOMPARE(manifiestos.items.size(), 1);
        QCOMPARE(enviadas.size(), 3);
        // Each value that could vary is fixed here: the namespace, the RUC, the clock, and a
        // transaction number made from place 0123 and message 57. Only then can the text be
        // compared byte for byte with a stored file.
        const QString texto = ui::dst::escriboMensajeAso(manifiestos, kNamespace, kRuc, common::now(),
                                                           ui::dst::nroTransaccionAso(QStringLiteral("0123"), 57));
        const QByteArray golden = leo(QStringLiteral(NORVA_TEST_DATA_DIR "/dst/asociaciones.xml"));
        QVERIFY(!golden.isEmpty());
        QCOMPARE(texto.toLatin1(), golden);

        // Has to come before SignXml(): it finds the certificate for the RUC and makes it ready in
        // the shared signer.
        QVERIFY(ui::dst::cargoCertificado(fuentes(), kRuc));
        common::XmlDocPtr doc = common::parseXml(texto.toUtf8());
        const QString firmado = objetos().TX509Signer->SignXml(doc);
        // xmlsec1 verifies the signature against the test authority, so the check does not depend
        // on the program's own signing code being consistent with itself.
        const test::SignatureCheck check = test::verifyTextWithXmlsec1(firmado.toUtf8(), m_caFile);
        QVERIFY2(check.valid, qPrintable(check.detail));
    }

    void lineaDstInexistenteQuedaFuera()
    {
        m_dstB = creoDst(QStringLiteral("DST-B"), 124, {QStringLiteral("CAJ")}, {{4, 1, 12, 1, 2, "A"}});
        QList<FilaAso> filas = filasMarcadas();
        QCOMPARE(filas.size(), 4);
        QList<ClaveAso> enviadas;
        const ui::dst::TManifiestos manifiestos = ui::dst::armoManifiestos(ds(), filas, enviadas);
        // Four rows are marked and three keys come back. The association with the missing line is
        // left out and its row gets the reason, while those of DST-A still go into the message.
        QCOMPARE(enviadas.size(), 3);
        QCOMPARE(filas.last().resultado, QStringLiteral("Error: linea DST inexistente"));
        const QString texto = ui::dst::escriboMensajeAso(manifiestos, kNamespace, kRuc, common::now(), "1");
        QVERIFY(!texto.contains(QStringLiteral("<ConocimientoNumeroSecuencial>12<")));
    }

    void respuestaAplicada_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("linea_ds");
        QTest::addColumn<int>("conoc");
        QTest::addColumn<int>("linea");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("tipo_reg");
        QTest::addColumn<QString>("resultado");

        // Each row gives an answer, the key of the association to look at (DST line, bill, bill
        // line) and its expected state, tipo_reg and result text. State 0 with the old tipo_reg
        // and no text means that the answer left it untouched.
        const QString n = "123", a = "2024";
        QTest::newRow("alta aceptada") << respuesta("I", "1450", "", referencias(n, a, "1", "10", "3")) << 1 << 10
                                       << 3 << 2 << "" << "Alta OK";
        QTest::newRow("modificacion aceptada") << respuesta("I", "1450", "", referencias(n, a, "2", "10", "3")) << 2
                                               << 10 << 3 << 2 << "" << "Modificacion OK";
        // A rejection also clears tipo_reg, but the state becomes 4 and the text is "Error: " with
        // the answer's description.
        QTest::newRow("rechazada") << respuesta("S", "77", "Bultos de mas", referencias(n, a, "1", "10", "3")) << 1
                                   << 10 << 3 << 4 << "" << "Error: Bultos de mas";
        // The answer is a plain acceptance of bill 11, which respuestaAplicada() unmarks before
        // sending. Its key is not among those sent, so the association goes on waiting with its
        // "B".
        QTest::newRow("no enviada") << respuesta("I", "1450", "", referencias(n, a, "1", "11", "5")) << 1 << 11 << 5
                                    << 0 << "B" << "";
        // Everything matches but the year: the DST was sent in 2024, and number 123 of 2023 is
        // another document.
        QTest::newRow("otro anio") << respuesta("I", "1450", "", referencias(n, "2023", "1", "10", "3")) << 1 << 10
                                   << 3 << 0 << "A" << "";
        // Without the bill line the key is incomplete. The answer is dropped and not applied to
        // whichever association fits the rest.
        QTest::newRow("sin linea") << respuesta("I", "1450", "", referencias(n, a, "1", "10", QString())) << 1 << 10
                                   << 3 << 0 << "A" << "";
        QTest::newRow("sin numero") << respuesta("I", "1450", "", referencias(QString(), a, "1", "10", "3")) << 1
                                    << 10 << 3 << 0 << "A" << "";
        QTest::newRow("item cero") << respuesta("I", "1450", "", referencias(n, a, "0", "10", "3")) << 1 << 10 << 3
                                   << 0 << "A" << "";
        // Bill -10 must not be taken for bill 10, neither by losing its sign nor by matching part
        // of the text.
        QTest::newRow("conocimiento negativo")
            << respuesta("I", "1450", "", referencias(n, a, "1", "-10", "3")) << 1 << 10 << 3 << 0 << "A" << "";
        QTest::newRow("agencia maritima")
            << respuesta("I", "1450", "", referencias(n, a, "1", "10", "3", "AM")) << 1 << 10 << 3 << 0 << "A" << "";
        // A response about the shipping agency is not about the association, whatever its kind.
        QTest::newRow("agencia: error con tipo de documento")
            << respuesta("S", "91", "Agencia sin habilitar", conAgencia("AgenciaMaritimaTipoDocumento", false)) << 1
            << 10 << 3 << 0 << "A" << "";
        QTest::newRow("agencia: error con documento")
            << respuesta("S", "91", "Agencia sin habilitar", conAgencia("AGENCIAMARITIMADOCUMENTO", false)) << 1
            << 10 << 3 << 0 << "A" << "";
        // An acceptance this time, with the agency reference ahead of RespuestaTipo: the response
        // is recognised as one about the agency wherever that reference stands.
        QTest::newRow("agencia antes del tipo")
            << respuesta("I", "1450", "", conAgencia("AGENCIAMARITIMADOCUMENTO", true)) << 1 << 10 << 3 << 0 << "A"
            << "";
        QTest::newRow("sin referencias") << QStringLiteral("<Respuesta><Tipo>S</Tipo><Codigo>1</Codigo></Respuesta>")
                                         << 1 << 10 << 3 << 0 << "A" << "";
    }

    void respuestaAplicada()
    {
        QFETCH(QString, answer);
        QFETCH(int, linea_ds);
        QFETCH(int, conoc);
        QFETCH(int, linea);
        QFETCH(int, estado);
        QFETCH(QString, tipo_reg);
        QFETCH(QString, resultado);

        QList<FilaAso> filas = filasMarcadas();
        for (FilaAso &f : filas)
            f.marcada = f.conoc != 11; // the cancellation of bill 11 is not sent
        QList<ClaveAso> enviadas;
        ui::dst::armoManifiestos(ds(), filas, enviadas);
        QCOMPARE(enviadas.size(), 2);

        ui::dst::aplicoRespuestaAso(ds(), documento(answer).toUtf8(), enviadas, filas);

        const model::ds_asociacion_dst a = aso(m_dstA, linea_ds, conoc, linea);
        QCOMPARE(a.estado, estado);
        QCOMPARE(a.tipo_reg, tipo_reg);
        // An accepted association becomes numbered, a rejected or untouched one does not, so the
        // expected value follows from the state.
        QCOMPARE(a.numerado, estado == 2);
        QVERIFY(a.bultos > 0);
        // Rows are found by the DST's own number, 123, and not by its database id.
        const int fila = ui::dst::busco_item_lista(filas, 123, linea_ds, conoc, linea);
        QVERIFY(fila >= 0);
        QCOMPARE(filas.at(fila).resultado, resultado);
    }

    void envioDesdeElDialogo()
    {
        test::ScopedRecordingPresenter presenter;
        m_relay->enqueue(test::ScriptedAnswer{
            200,
            documento(respuesta("I", "1450", "", referencias("123", "2024", "1", "10", "3"))
                      + respuesta("S", "77", "Linea inexistente", referencias("123", "2024", "1", "11", "5"))
                      // DST line 2 was not sent: an answer naming it changes nothing.
                      + respuesta("I", "1450", "", referencias("123", "2024", "2", "10", "3")))
                .toLatin1(),
            "text/xml", 0});
        ui::Tdsenvio_aso d(fuentes());
        QCOMPARE(control<QComboBox>(d, "declarantes")->currentText(), kDeclarante);
        QCOMPARE(control<common::TListViewEx>(d, "lista")->ItemCount(), 3);
        control<common::TListViewEx>(d, "lista")->Item(0)->setChecked(true);
        control<common::TListViewEx>(d, "lista")->Item(1)->setChecked(true); // bill 11; DST line 2 stays out
        QTest::mouseClick(control<QPushButton>(d, "BitBtn1"), Qt::LeftButton);

        QCOMPARE(presenter->texts(test::PresenterCall::Kind::Error), QStringList());
        // After a completed send the button stays disabled, so the same message cannot go out
        // twice from this window. claveOtroIntento() checks the opposite case, where the send
        // stopped before posting.
        QVERIFY(!control<QPushButton>(d, "BitBtn1")->isEnabled());
        const QList<test::RelayRequest> requests = m_relay->requests();
        QCOMPARE(requests.size(), 1);
        const test::RelayRequest &r = requests.first();
        QCOMPARE(r.path, QStringLiteral("/soap/asManif.exe"));
        QVERIFY(r.zipped);
        QVERIFY2(r.signatureValid, qPrintable(r.signatureDetail));
        // The transaction number starts with the place code 0123 from config_ds, followed by the
        // message number padded with zeros.
        QVERIFY(r.text().contains(QStringLiteral("<NroTransaccion>0123000000000")));
        QVERIFY(!r.text().contains(QStringLiteral("<DocumentoLinea>0002<")));
        // The copy on disk holds the very bytes the relay got once unzipped, signature included,
        // so it can serve as a record of what was sent.
        QCOMPARE(leo(ui::dst::archivoCopiaAso()), r.message);
        // Reading and writing for the owner alone. Qt also reports the rights of the current user,
        // who is the owner here, so both pairs of flags appear.
        QCOMPARE(QFile::permissions(ui::dst::archivoCopiaAso()),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

        QCOMPARE(control<common::TListViewEx>(d, "lista")->Item(0)->text(8), QStringLiteral("Alta OK"));
        QCOMPARE(control<common::TListViewEx>(d, "lista")->Item(1)->text(8), QStringLiteral("Error: Linea inexistente"));
        QCOMPARE(control<common::TListViewEx>(d, "lista")->Item(2)->text(8), QString());
        QCOMPARE(aso(m_dstA, 1, 10, 3).estado, 2);
        const model::ds_asociacion_dst rechazada = aso(m_dstA, 1, 11, 5);
        // A rejected association keeps its data: the state becomes 4 but the quantity stays 1, so
        // the user can correct it.
        QCOMPARE(rechazada.estado, 4);
        QCOMPARE(rechazada.bultos, 1.0);
        const model::ds_asociacion_dst noEnviada = aso(m_dstA, 2, 10, 3);
        QCOMPARE(noEnviada.estado, 0);
        QCOMPARE(noEnviada.tipo_reg, QStringLiteral("M"));
        QVERIFY(!noEnviada.numerado);

        QCOMPARE(test::sinNombreAccesible(&d), QStringList());
        test::guardoPantalla(&d, QStringLiteral("envio_asociaciones"));
    }

    // Another workstation stopped in the middle of a save of one DST of the
    // answer holds its row: the answer is applied to every DST or to none,
    // within LOCKTIMEOUT, and the user reads the program's words. SQLite holds
    // the whole file: there the draw of the message number waits first, and
    // nothing is sent.
    void respuestaConUnaDstTomada()
    {
        const bool postgres = test::TestEnvironment::instance().engine() == test::Engine::Postgresql;
        const test::EsperaCorta espera(m_base->conn());
        m_dstB = creoDst(QStringLiteral("DST-B"), 124, {QStringLiteral("CAJ")}, {{1, 1, 12, 1, 2, "A"}});
        // Both responses accept, so without the lock both DSTs would change. The lock alone
        // explains any row left as it was.
        m_relay->enqueue(test::ScriptedAnswer{
            200,
            documento(respuesta("I", "1450", "", referencias("123", "2024", "1", "10", "3"))
                      + respuesta("I", "1450", "", referencias("124", "2024", "1", "12", "1")))
                .toLatin1(),
            "text/xml", 0});
        const QString asociaciones =
            QStringLiteral("select id_ds, linea_ds, conoc, linea, estado, numerado, operacion from ds000010 "
                           "order by id_ds, linea_ds, orden");
        // Taken before the send and compared with the same query at the end, so a change to any
        // association of either DST would show.
        const QStringList antes = test::rows(m_base->conn(), asociaciones);
        ui::Tdsenvio_aso d(fuentes());
        auto *lista = control<common::TListViewEx>(d, "lista");
        QCOMPARE(lista->ItemCount(), 4);
        d.Marcartodos1Click();

        auto otro = test::TestEnvironment::instance().connect(m_base->conn().Alias);
        {
            common::Transaction detenido(*otro);
            // An update that alters no value but holds the row of DST-B until detenido ends.
            test::exec(*otro, QStringLiteral("update ds000001 set estado=estado where id=%1").arg(m_dstB));
            test::ScopedRecordingPresenter presenter;
            QElapsedTimer reloj;
            reloj.start();
            QTest::mouseClick(control<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            // LOCKTIMEOUT is 1 s; SQLite's driver waits out the Timeout of its data source twice.
            QVERIFY2(reloj.elapsed() < (postgres ? 4000 : 15000), qPrintable(QString::number(reloj.elapsed())));
            QCOMPARE(presenter->texts(test::PresenterCall::Kind::Error),
                     QStringList{postgres ? QStringLiteral("Otro puesto tiene tomada la DS DST-B: no se guardo nada. "
                                                           "Intente de nuevo cuando termine.")
                                          : kContadoresTomados});
            QCOMPARE(presenter->calls().size(), 1);
            // On PostgreSQL the message is already out when applying the answer meets the lock,
            // and the change to DST-A is given up with it. On SQLite the send stops at the message
            // number, before anything is posted. In both cases the result column stays empty.
            QCOMPARE(m_relay->requests().size(), postgres ? 1 : 0);
            for (int i = 0; i < lista->ItemCount(); ++i)
                QCOMPARE(lista->Item(i)->text(8), QString());
        }
        QCOMPARE(test::rows(m_base->conn(), asociaciones), antes);
    }

    // Another workstation's transaction that has only read the counters: on
    // PostgreSQL the send goes through. SQLite's commit of the message number
    // waits for that read of the file: the user reads the program's words,
    // nothing is sent and the number is not used up.
    void lecturaDeOtroPuesto()
    {
        const bool postgres = test::TestEnvironment::instance().engine() == test::Engine::Postgresql;
        const test::EsperaCorta espera(m_base->conn());
        m_relay->enqueue(test::ScriptedAnswer{
            200, documento(respuesta("I", "1450", "", referencias("123", "2024", "1", "10", "3"))).toUtf8(),
            "text/xml", 0});
        const QString contador = QStringLiteral("select nro_mensaje from configds");
        const int mensajes = test::integerOf(m_base->conn(), contador);
        ui::Tdsenvio_aso d(fuentes());
        auto *lista = control<common::TListViewEx>(d, "lista");
        lista->Item(0)->setChecked(true);

        auto otro = test::TestEnvironment::instance().connect(m_base->conn().Alias);
        common::Transaction lector(*otro);
        // The value is not needed. Running the select inside the open transaction is what leaves a
        // read lock on the file in SQLite, and the lock lasts because lector stays open during the
        // send.
        test::integerOf(*otro, contador);
        test::ScopedRecordingPresenter presenter;
        QTest::mouseClick(control<QPushButton>(d, "BitBtn1"), Qt::LeftButton);

        QCOMPARE(presenter->texts(test::PresenterCall::Kind::Error),
                 postgres ? QStringList() : QStringList{kContadoresTomados});
        QCOMPARE(presenter->calls().size(), postgres ? 0 : 1);
        QCOMPARE(m_relay->requests().size(), postgres ? 1 : 0);
        QCOMPARE(lista->Item(0)->text(8), postgres ? QStringLiteral("Alta OK") : QString());
        // The number is drawn before posting, so a send that goes through raises the counter by
        // one. Where the commit could not finish, the counter keeps its old value and the next
        // send will use that number.
        QCOMPARE(test::integerOf(m_base->conn(), contador), postgres ? mensajes + 1 : mensajes);
    }

    // A result longer than its column: resting the mouse on the cell shows it
    // whole and a screen reader reads it whole.
    void resultadoEnteroEnLaCelda()
    {
        const QString descripcion = QStringLiteral("La linea del conocimiento ya tiene todos sus bultos asociados a "
                                                   "otra DST del mismo manifiesto");
        m_relay->enqueue(test::ScriptedAnswer{
            200, documento(respuesta("S", "77", descripcion, referencias("123", "2024", "1", "10", "3"))).toUtf8(),
            "text/xml", 0});
        test::ScopedRecordingPresenter presenter;
        ui::Tdsenvio_aso d(fuentes());
        // The checks on the cell's width, the tip and the screen reader's text need a window that
        // is shown and active.
        QVERIFY(test::muestroActiva(d));
        auto *lista = control<common::TListViewEx>(d, "lista");
        lista->Item(0)->setChecked(true);
        QTest::mouseClick(control<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
        QCOMPARE(presenter->texts(test::PresenterCall::Kind::Error), QStringList());

        const QString error = QStringLiteral("Error: ") + descripcion;
        QCOMPARE(lista->Item(0)->text(8), error);
        // Confirms that the column really cuts this text. If it fitted, the checks on the tip and
        // the description would say nothing about long results.
        QVERIFY(!test::cabeEnLaCelda(lista, lista->Item(0), 8));
        QCOMPARE(test::tipAlPasar(lista, lista->Item(0), 8), error);
        QCOMPARE(test::descripcionAccesible(lista, lista->Item(0), 8), error);
        // A row the answer said nothing of offers nothing.
        QCOMPARE(test::tipAlPasar(lista, lista->Item(1), 8), QString());
    }

    // The user at the pass-phrase window: a send stopped there leaves "Enviar"
    // ready for another try, and a refused phrase brings the window back
    // saying so, with the tries left.
    void claveOtroIntento()
    {
        // Earlier tests have already unlocked the key, and while it stays unlocked no phrase is
        // asked for and no window would open.
        exchange::CertificateStore::forgetUnlockedKeys();
        // Puts the real window in place of the scripted prompt. The guard restores the old one on
        // every way out, including a failed check, which returns from the function at once.
        auto anterior = common::setPassPhrasePrompt(std::make_shared<common::QtPassPhrasePrompt>());
        const auto fin = qScopeGuard([&] { common::setPassPhrasePrompt(anterior); });
        // One answer is enough for two attempts: the first is cancelled before anything is posted,
        // so the second one finds it still queued.
        m_relay->enqueue(test::ScriptedAnswer{
            200, documento(respuesta("I", "1450", "", referencias("123", "2024", "1", "10", "3"))).toUtf8(),
            "text/xml", 0});
        const int mensajes = test::integerOf(m_base->conn(), QStringLiteral("select nro_mensaje from configds"));
        test::ScopedRecordingPresenter presenter;
        ui::Tdsenvio_aso d(fuentes());
        QVERIFY(test::muestroActiva(d));
        auto *lista = control<common::TListViewEx>(d, "lista");
        lista->Item(0)->setChecked(true);
        auto *enviar = control<QPushButton>(d, "BitBtn1");
        const QString pregunta = QStringLiteral("Clave del certificado ") + kCertificado + u':';
        const QStringList cancelado{QStringLiteral("Env\u00edo cancelado: no se ingres\u00f3 la clave del certificado ")
                                    + kCertificado};

        // An entry without a value is a user who cancels. atiendo() has to come before the click,
        // because the click does not return until the pass-phrase window has been dealt with.
        test::UsuarioClave usuario({std::nullopt});
        usuario.atiendo();
        QTest::mouseClick(enviar, Qt::LeftButton);
        QCOMPARE(usuario.textos, QStringList{pregunta});
        QCOMPARE(presenter->texts(test::PresenterCall::Kind::Error), cancelado);
        QVERIFY(m_relay->requests().isEmpty());
        // The phrase is asked for before the message number is drawn, so a cancelled send leaves
        // no gap in the numbering.
        QCOMPARE(test::integerOf(m_base->conn(), QStringLiteral("select nro_mensaje from configds")), mensajes);
        QVERIFY(enviar->isEnabled());

        // Another try, without closing the window: a wrong phrase, then the right one.
        test::UsuarioClave otraVez({QStringLiteral("otra"), QStringLiteral("f")});
        otraVez.atiendo();
        QTest::mouseClick(enviar, Qt::LeftButton);
        QCOMPARE(otraVez.pendientes(), 0);
        // The first question is plain. After one wrong phrase the window comes back with two tries
        // left, so the user has three in all.
        QCOMPARE(otraVez.textos,
                 (QStringList{pregunta, QStringLiteral("Clave incorrecta. Quedan 2 intentos.\n") + pregunta}));
        // The recorder keeps its messages from the first attempt. The list is still just the
        // cancellation, so the wrong phrase was reported in the window itself and not in an error
        // box.
        QCOMPARE(presenter->texts(test::PresenterCall::Kind::Error), cancelado);
        QCOMPARE(m_relay->requests().size(), 1);
        QCOMPARE(lista->Item(0)->text(8), QStringLiteral("Alta OK"));
        QVERIFY(!enviar->isEnabled());
    }

    // The answer's octets are read once, in the encoding the answer declares.
    void respuestaConAcentos_data()
    {
        QTest::addColumn<QByteArray>("cuerpo");
        // The same text in three encodings. An accented letter takes one byte in ISO-8859-1 and
        // two in UTF-8, so reading the bytes in the wrong encoding, or converting them twice,
        // would change the description stored in the result.
        const QString texto =
            documento(respuesta("S", "77", QStringLiteral("L\u00ednea inv\u00e1lida: \u00f1and\u00fa"),
                                referencias("123", "2024", "1", "10", "3")));
        QTest::newRow("UTF-8") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + texto.toUtf8();
        QTest::newRow("ISO-8859-1")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + texto.toLatin1();
        // XML without a declaration is UTF-8, so the plain bytes must read like the first row.
        QTest::newRow("sin declaracion") << texto.toUtf8();
    }

    void respuestaConAcentos()
    {
        QFETCH(QByteArray, cuerpo);
        test::ScopedRecordingPresenter presenter;
        m_relay->enqueue(test::ScriptedAnswer{200, cuerpo, "text/xml", 0});
        QList<FilaAso> filas = filasMarcadas();
        for (FilaAso &f : filas)
            f.marcada = f.lineaDst == 1 && f.conoc == 10;
        // True although the association is rejected: it tells that the message was sent and the
        // answer applied, not that the answer was favourable. The outcome of each association is
        // in its row and its state.
        QVERIFY(ui::dst::envioAsociaciones(fuentes(), kDeclarante, filas));
        QCOMPARE(presenter->texts(test::PresenterCall::Kind::Error), QStringList());
        const int fila = ui::dst::busco_item_lista(filas, 123, 1, 10, 3);
        QVERIFY(fila >= 0);
        QCOMPARE(filas.at(fila).resultado, QStringLiteral("Error: L\u00ednea inv\u00e1lida: \u00f1and\u00fa"));
        QCOMPARE(aso(m_dstA, 1, 10, 3).estado, 4);
    }

    // The copy replaces whatever link stands in its place and never writes
    // through one; a linked folder is refused and nothing is posted.
    void copiaSinEnlaces_data()
    {
        QTest::addColumn<bool>("carpetaEnlazada");
        QTest::newRow("archivo enlazado") << false;
        QTest::newRow("carpeta enlazada") << true;
    }

    void copiaSinEnlaces()
    {
        QFETCH(bool, carpetaEnlazada);
        test::ScopedRecordingPresenter presenter;
        // A folder outside the exchange folder with a file whose content must survive. A write
        // that followed either link would end up in here.
        QTemporaryDir otro;
        QVERIFY(otro.isValid());
        const QString ajeno = otro.filePath(QStringLiteral("asows.xml"));
        {
            QFile f(ajeno);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("ajeno");
        }
        const QString carpeta = exchange::TSoapDNA::intercambioFolder();
        if (carpetaEnlazada) {
            // init() removed the exchange folder, so its parent is created and the folder's own
            // place is taken by a link.
            QVERIFY(QDir().mkpath(QFileInfo(carpeta).path()));
            QVERIFY(QFile::link(otro.path(), carpeta));
        } else {
            // Here the folder is a real one, and just the copy's own name is a link to the outside
            // file.
            QVERIFY(QDir().mkpath(carpeta));
            QVERIFY(QFile::link(ajeno, ui::dst::archivoCopiaAso()));
        }
        m_relay->enqueue(test::ScriptedAnswer{
            200, documento(respuesta("I", "1450", "", referencias("123", "2024", "1", "10", "3"))).toUtf8(),
            "text/xml", 0});
        QList<FilaAso> filas = filasMarcadas();
        const bool enviado = ui::dst::envioAsociaciones(fuentes(), kDeclarante, filas);
        QFile::remove(carpeta); // the link, when there is one

        QCOMPARE(leo(ajeno), QByteArray("ajeno"));
        if (carpetaEnlazada) {
            QVERIFY(!enviado);
            QCOMPARE(presenter->texts(test::PresenterCall::Kind::Error),
                     QStringList{QStringLiteral("No se pudo escribir ") + ui::dst::archivoCopiaAso()});
            QVERIFY(m_relay->requests().isEmpty());
            // The copy is written before the message is posted, so failing to write it stops the
            // send: the relay sees nothing and the association still waits in state 0.
            QCOMPARE(aso(m_dstA, 1, 10, 3).estado, 0);
        } else {
            QVERIFY(enviado);
            const QList<test::RelayRequest> requests = m_relay->requests();
            QCOMPARE(requests.size(), 1);
            // The link has given way to an ordinary file with the message in it, while the outside
            // file still reads "ajeno".
            QVERIFY(exchange::isPlainFile(ui::dst::archivoCopiaAso()));
            QCOMPARE(leo(ui::dst::archivoCopiaAso()), requests.first().message);
            QCOMPARE(QFile::permissions(ui::dst::archivoCopiaAso()),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                         | QFileDevice::WriteUser);
        }
    }

    // The exchange archive that cannot keep the request stops that post; one
    // that cannot keep the answer never stops the answer from being applied.
    void archivoQueFalla_data()
    {
        QTest::addColumn<bool>("pedido");
        QTest::newRow("request archive") << true;
        QTest::newRow("answer archive") << false;
    }

    void archivoQueFalla()
    {
        QFETCH(bool, pedido);
        test::ScopedRecordingPresenter presenter;
        const QString clave = QStringLiteral("Software\\Tramacorp\\NORVA");
        // Turns on the archive of requests and answers. The guard below sets it back to 0 even
        // when a check fails, since the user settings outlive this test.
        common::RegistryStore().writeInt(clave, QStringLiteral("SAVEREQUESTWS"), 1);
        const auto fin = qScopeGuard(
            [&] { common::RegistryStore().writeInt(clave, QStringLiteral("SAVEREQUESTWS"), 0); });
        const QString archivo = exchange::TSoapDNA::intercambioFolder()
                                + (pedido ? QStringLiteral("/MANIF_OU.xml") : QStringLiteral("/MANIF_IN.xml"));
        // A folder with the archive's name makes that one file impossible to write, while the rest
        // of the exchange folder goes on working.
        QVERIFY(QDir().mkpath(archivo)); // a folder where the file goes
        m_relay->enqueue(test::ScriptedAnswer{
            200, documento(respuesta("I", "1450", "", referencias("123", "2024", "1", "10", "3"))).toUtf8(),
            "text/xml", 0});
        QList<FilaAso> filas = filasMarcadas();
        const bool enviado = ui::dst::envioAsociaciones(fuentes(), kDeclarante, filas);
        QDir(archivo).removeRecursively();

        const QStringList errores = presenter->texts(test::PresenterCall::Kind::Error);
        QCOMPARE(errores.size(), 1);
        QVERIFY2(errores.first().startsWith(pedido ? QStringLiteral("No se envi\u00f3 el mensaje: ")
                                                   : QStringLiteral("No se guard\u00f3 la copia de la respuesta: ")),
                 qPrintable(errores.first()));
        // With the request archive blocked there is no post and the association stays at 0. With
        // the answer archive blocked the relay has already accepted, so the send counts as done
        // and the state becomes 2. Either way the user gets one message.
        QCOMPARE(enviado, !pedido);
        QCOMPARE(m_relay->requests().size(), pedido ? 0 : 1);
        QCOMPARE(aso(m_dstA, 1, 10, 3).estado, pedido ? 0 : 2);
    }

    void sinCertificadoNadaSeEnvia()
    {
        test::ScopedRecordingPresenter presenter;
        // An empty certificate and signer of its own. The shared ones may still hold the
        // certificate an earlier test loaded, and a send could then succeed in spite of the
        // unknown name.
        exchange::TX509Certificate vacio;
        exchange::TX509Signer firmador;
        common::WriteUserSetting(ui::master::claveCertificado(kRuc), QStringLiteral("Nadie"));
        ui::dst::EnvioAsoFuentes f{ds(), *objetos().config_ds, *objetos().ds_declarantes, vacio, firmador,
                                   *objetos().configuracion, *objetos().TSoapDNA};
        QList<FilaAso> filas = filasMarcadas();
        QVERIFY(!ui::dst::envioAsociaciones(f, kDeclarante, filas));
        // Put back before the checks below, because a failed one leaves the function at once and
        // later tests need the real name to sign.
        common::WriteUserSetting(ui::master::claveCertificado(kRuc), kCertificado);
        QCOMPARE(presenter->texts(test::PresenterCall::Kind::Error),
                 QStringList{QStringLiteral("No se encontro certificado Digital de Nadie")});
        QVERIFY(m_relay->requests().isEmpty());
    }

    // A cancelled pass phrase stops the send at once, with one message, and nothing is posted.
    void fraseCanceladaNadaSeEnvia()
    {
        test::ScopedRecordingPresenter presenter;
        // With the key still unlocked from an earlier test the send would not ask for the phrase,
        // and there would be nothing to cancel.
        exchange::CertificateStore::forgetUnlockedKeys();
        // Built without a phrase, so it acts as a user who cancels. It replaces the one from
        // initTestCase() until the end of this test.
        test::ScopedPassPhrase prompt;
        const int mensajes = test::integerOf(m_base->conn(), QStringLiteral("select nro_mensaje from configds"));
        QList<FilaAso> filas = filasMarcadas();
        QVERIFY(!ui::dst::envioAsociaciones(fuentes(), kDeclarante, filas));
        // Asked once and not again: unlike a wrong phrase, a cancellation does not use up the
        // remaining tries.
        QCOMPARE(prompt->asked.size(), 1);
        QCOMPARE(presenter->texts(test::PresenterCall::Kind::Error),
                 QStringList{QStringLiteral("Env\u00edo cancelado: no se ingres\u00f3 la clave del certificado ")
                             + kCertificado});
        QVERIFY(m_relay->requests().isEmpty());
        QCOMPARE(test::integerOf(m_base->conn(), QStringLiteral("select nro_mensaje from configds")), mensajes);
    }
};

NORVA_DB_WIDGET_TEST_MAIN(DstMensajeTest)
#include "dst_mensaje_test.moc"
