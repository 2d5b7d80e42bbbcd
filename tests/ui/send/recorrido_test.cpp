/*
 * Walks the program's real windows from an empty data folder to a numbered declaration, against a
 * fake relay on the same machine. initTestCase builds the certificate files and the relay;
 * recorrido then runs the program itself, and a timer started just before it runs the steps inside
 * the program's message loop. The steps share one DS row, one relay and one list of recorded
 * messages, so each step starts from the state the previous one left and their order is fixed.
 * Every send follows one pattern: queue the relay's answer, drive the send dialog, then check the
 * row and the post. The first accepted post is kept, and the last test alters copies of it to
 * prove that the relay's checks can fail.
 */
#include "fakes/fake_relay.h"
#include "fakes/scripted_pass_phrase.h"
#include "fakes/test_pki.h"
#include "support/controles.h"
#include "support/modal_script.h"
#include "support/recording_presenter.h"
#include "support/sql_helpers.h"
#include "support/test_main.h"

#include <common/settings.h>
#include <common/widgets/list_view_ex.h>
#include <exchange/certificate_store.h>
#include <exchange/library_guard.h>
#include <model/ds_mensaje.h>
#include <ui/startup.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>

using norva::test::control;
using norva::test::elijo;
using norva::test::tipeo;

using namespace norva;
using common::TListItemEx;
using common::TListViewEx;
using test::PresenterCall;

namespace {

// This value ties several places together: it is typed in the configuration, placed in the
// certificate's serialNumber, appended to "CERT" as a settings key and expected as IdDocumento in
// the post.
const QString kRuc = QStringLiteral("219876540011");
const QString kRemitente = QStringLiteral("DESPACHOS DEL ESTE");
const QString kLugar = QStringLiteral("0457");
// Serves as the certificate's CN, as the text picked in the combo box and as the value stored in
// the user's settings, so the three checks agree by construction.
const QString kCertificado = QStringLiteral("Despachos del Este");
const QString kFrase = QStringLiteral("clave del p12");
const QString kTransportista = QStringLiteral("TRANSPORTES RUTA 5");
const QString kRucTransportista = QStringLiteral("210000010019");
const QString kNumero = QStringLiteral("REE-0001");
const QString kManifiesto = QStringLiteral("AB123456");
const QString kManifiestoNuevo = QStringLiteral("AB123999");
const QString kRutaMs = QStringLiteral("/soap/asMS.exe");
// Must differ from 0, which the checks expect for a DS without a customs number. reenvio uses the
// next value, 4712, so that a number left over from the first send cannot pass for the new one.
constexpr int kNroDs = 4711;

// A relay answer of one response; nroDs empty: no references.
QByteArray respuesta(const char *codigo, const QString &nroDs = QString())
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<DAERespuesta><Respuestas><Respuesta>"
                   "<Tipo>A</Tipo><Codigo>";
    x += codigo;
    x += "</Codigo><Descripcion>Procesado</Descripcion><Ayuda></Ayuda>";
    if (!nroDs.isEmpty())
        x += "<Referencias><Referencia><Codigo>NRO_DS</Codigo><Valor>" + nroDs.toLatin1()
             + "</Valor></Referencia></Referencias>";
    return x + "</Respuesta></Respuestas></DAERespuesta>";
}

// The value of an element of a posted message.
QString valor(const QString &mensaje, const QString &elemento)
{
    // Takes the first occurrence and only an element written without attributes. From
    // "<A>x</A><A>y</A>" the value of A is "x"; an absent element gives an empty string, the same
    // as an empty one, so absence needs its own check, as reenvio does for TIPO_MODIFICACION.
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(elemento));
    return re.match(mensaje).captured(1);
}

// Compares captions exactly, case included, and returns the first match. The result is null when
// there is none, so callers verify it before use.
TListItemEx *filaDe(const TListViewEx *lista, const QString &caption)
{
    for (int i = 0; i < lista->ItemCount(); ++i) {
        if (lista->Item(i)->Caption() == caption)
            return lista->Item(i);
    }
    return nullptr;
}

void clic(QWidget &ventana, const char *boton)
{
    QTest::mouseClick(control<QPushButton>(ventana, boton), Qt::LeftButton);
}

// The program's main window once the start has shown it.
QMainWindow *ventanaPrincipal()
{
    // The test is handed no pointer to the window the program creates, so it is looked up among
    // the top-level widgets; hidden main windows are passed over.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *principal = qobject_cast<QMainWindow *>(w); principal && principal->isVisible())
            return principal;
    }
    return nullptr;
}

// Closes the main window when the walk ends, however it ends, so the
// program's message loop returns.
class CierroAlSalir
{
public:
    // Keeps a reference, so the window must outlive this object. Qt's check macros leave a
    // function by a plain return, which still runs the destructor.
    explicit CierroAlSalir(QMainWindow &ventana) : m_ventana(ventana) {}
    ~CierroAlSalir() { m_ventana.close(); }
    CierroAlSalir(const CierroAlSalir &) = delete;
    CierroAlSalir &operator=(const CierroAlSalir &) = delete;

private:
    QMainWindow &m_ventana;
};

// One fault put into a post the relay took.
enum class Falla { Ruta, SinFormulario, CampoDeMas, NombreArchivo, MensajeAlterado };

} // namespace

// Lets Falla travel through QTest::addColumn and QFETCH. It stands outside the unnamed namespace
// because the macro specialises a Qt template and has to be used at global scope.
Q_DECLARE_METATYPE(Falla)

// A new user's first day, through the program's own start and windows, from
// an empty data folder: configuration and certificate, a DS entered and sent,
// the number shown, a modification accepted and a cancellation.
class RecorridoTest : public QObject
{
    Q_OBJECT

private:
    // Created before the certificates and the relay and released after them in cleanupTestCase.
    std::unique_ptr<exchange::LibraryGuard> m_guard;
    std::unique_ptr<test::TestPki> m_pki;
    std::unique_ptr<test::FakeRelay> m_relay;
    std::unique_ptr<test::ScopedPassPhrase> m_prompt;
    std::unique_ptr<test::ScopedRecordingPresenter> m_mensajes;
    std::unique_ptr<test::ScopedModalScript> m_script;
    std::unique_ptr<common::DBConn> m_db; // the test's own look at the program's database
    QTemporaryDir m_archivos;
    QString m_p12;
    // Set only after the last step has passed. A failed check inside the timer's callback merely
    // returns from it, so recorrido reads this flag to know that the walk reached its end.
    bool m_completo = false;
    // A post the relay took, kept for the check of the relay itself.
    std::optional<test::RelayRequest> m_aceptado;

    // Two dereferences: the first gives the scoped object, the second the script it holds. Valid
    // only while recorrido has m_script in place.
    test::ModalScript &script() { return **m_script; }

    // Nothing the program showed beyond the expected messages.
    void sinErrores()
    {
        // Looks at everything recorded since the last clear, which camino does after the start.
        // Information and confirmation messages are left out here; the steps that expect them
        // compare them separately.
        QStringList mostrados;
        for (const PresenterCall &c : (*m_mensajes)->calls()) {
            if (c.kind == PresenterCall::Kind::Error || c.kind == PresenterCall::Kind::SystemError)
                mostrados << c.text + u' ' + c.description + u' ' + c.errorText;
        }
        QVERIFY2(mostrados.isEmpty(), qPrintable(mostrados.join(u'\n')));
    }

    // Returns the row's columns joined by "|", such as "4712|3" for "ds, estado" at the end of the
    // walk. With no row or several it returns a text like "0 rows", so the caller's comparison
    // fails and shows the count.
    QString fila(const QString &columnas)
    {
        const QStringList filas = test::rows(
            *m_db, QStringLiteral("select %1 from ds000001 where numero='%2'").arg(columnas, kNumero));
        return filas.size() == 1 ? filas.first() : QStringLiteral("%1 rows").arg(filas.size());
    }

    // F4 in the main window: the sender, RUC and place id typed, the test
    // certificate imported through the dialog and chosen.
    void configuro(QMainWindow &principal)
    {
        // The handler is queued before the key press because the modal dialog holds up the caller
        // until it closes. The same order holds throughout: first queue what will answer the
        // dialog, then do what opens it.
        script().then([this](QDialog &d) {
            QCOMPARE(d.objectName(), QStringLiteral("Tconfiguracion"));
            auto *certificados = control<QComboBox>(d, "certificados");
            // An empty store offers nothing to choose.
            QCOMPARE(certificados->count(), 0);
            tipeo(control<QLineEdit>(d, "nombre"), kRemitente);
            tipeo(control<QLineEdit>(d, "ruc"), kRuc);
            tipeo(control<QLineEdit>(d, "idlugar"), kLugar);

            const QString p12 = m_p12;
            // Queued from inside the outer handler, just before the click that opens the file
            // dialog. The path is captured by value, so the handler does not depend on the outer
            // one's locals.
            script().then([p12](QDialog &f) {
                QCOMPARE(f.objectName(), QStringLiteral("abro_certificado"));
                auto &archivo = test::como<QFileDialog>(f);
                // The folder is set directly so that typing the bare file name is enough to find
                // the file.
                archivo.setDirectory(QFileInfo(p12).absolutePath());
                tipeo(archivo.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")), QFileInfo(p12).fileName());
                f.accept();
            });
            clic(d, "importar");
            // The click returns once the nested file dialog is done, so the outcome can be read at
            // once. Comparing the whole list also proves that no other information message was
            // shown.
            QCOMPARE((*m_mensajes)->texts(PresenterCall::Kind::Info),
                     QStringList{QStringLiteral("Certificado importado: ") + kCertificado});
            QCOMPARE((*m_prompt)->asked, QStringList{QFileInfo(m_p12).fileName()});
            // The list was empty when the dialog opened, so this choice works only if the import
            // refreshed the combo box of the open dialog.
            elijo(certificados, kCertificado);
            clic(d, "BitBtn1");
        });
        // A shortcut reaches its action only in the active window; without this wait the F4 press
        // could be lost and no dialog would open.
        principal.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&principal));
        QTest::keyClick(&principal, Qt::Key_F4);
        // value(0) yields an empty string when no dialog was shown, so that case ends as a failed
        // comparison and not as an access outside the list.
        QCOMPARE(script().shown().value(0), QStringLiteral("Tconfiguracion"));
        sinErrores();
        QCOMPARE(test::rows(*m_db, QStringLiteral("select nombre, ruc, idlugar from configds")),
                 QStringList{kRemitente + u'|' + kRuc + u'|' + kLugar});
        // The chosen certificate is kept per RUC: the key here is "CERT219876540011" and the value
        // is the certificate's name.
        QCOMPARE(common::ReadUserSetting(QStringLiteral("CERT") + kRuc), kCertificado);
        QCOMPARE(exchange::CertificateStore().certificates().size(), 1);
    }

    // "Transportistas > Nuevo": the carrier the DS needs.
    void agregoTransportista(QMainWindow &principal)
    {
        script().then([](QDialog &d) {
            QCOMPARE(d.objectName(), QStringLiteral("Tnuevo_transp"));
            tipeo(control<QLineEdit>(d, "nombre"), kTransportista);
            elijo(control<QComboBox>(d, "tipo"), QStringLiteral("RUC"));
            tipeo(control<QLineEdit>(d, "ruc"), kRucTransportista);
            clic(d, "ok");
        });
        control<QAction>(principal, "Nuevo1")->trigger();
        sinErrores();
    }

    // "Nueva": a re-shipment with one line, its load taken from one bill of lading.
    void ingresoDs(QMainWindow &principal)
    {
        // A date relative to today keeps the test independent of the day it runs on. The text has
        // slashes for comparing; the typing below drops them, so 05/03/2024 is typed as 05032024.
        const QString fecha = QDate::currentDate().addDays(-3).toString(QStringLiteral("dd/MM/yyyy"));
        script().then([this, fecha](QDialog &d) {
            QCOMPARE(d.objectName(), QStringLiteral("TDS"));
            // Typed as "ree-0001", while filaDe later looks for "REE-0001" with case counting, so
            // the walk also depends on the number being turned into capitals.
            tipeo(control<QLineEdit>(d, "numero"), kNumero.toLower());
            // Nothing was chosen here: the sender saved by configuro must already be the selected
            // one.
            QCOMPARE(control<QComboBox>(d, "declarante")->currentText(), kRemitente);
            elijo(control<QComboBox>(d, "transportistas"), kTransportista);
            elijo(control<QComboBox>(d, "aduanas"), QStringLiteral("MONTEVIDEO"));
            elijo(control<QComboBox>(d, "tipo"), QStringLiteral("REEMBARCO"));
            tipeo(control<QLineEdit>(d, "manifiesto"), kManifiesto);
            tipeo(control<QLineEdit>(d, "fecha_manif"), QString(fecha).remove(u'/'));
            QCOMPARE(control<QLineEdit>(d, "fecha_manif")->displayText(), fecha);
            elijo(control<QComboBox>(d, "depositos"), QStringLiteral("DEPOSITO EJEMPLO PUERTO"));

            script().then([this, fecha](QDialog &l) {
                QCOMPARE(l.objectName(), QStringLiteral("Tds_frmlinea"));
                tipeo(control<QLineEdit>(l, "descripcion"), QStringLiteral("CAJAS DE VINO TINTO"));
                tipeo(control<QLineEdit>(l, "marcas"), QStringLiteral("S/M"));
                elijo(control<QComboBox>(l, "tipo_bulto"), QStringLiteral("CAJAS"));
                script().then([fecha](QDialog &m) {
                    QCOMPARE(m.objectName(), QStringLiteral("Tds_formmanif"));
                    control<QComboBox>(m, "tipo_manif")->setCurrentIndex(0);
                    elijo(control<QComboBox>(m, "tipo_trans"), QStringLiteral("TERRESTRE"));
                    tipeo(control<QLineEdit>(m, "nro_manif"), QStringLiteral("00004321"));
                    // The date is keyed in by hand after putting the cursor at the start, so that
                    // the first digit lands in the first position of the field.
                    auto *fechaManif = control<QLineEdit>(m, "fecha");
                    fechaManif->setFocus();
                    fechaManif->setCursorPosition(0);
                    QTest::keyClicks(fechaManif, QString(fecha).remove(u'/'));
                    tipeo(control<QLineEdit>(m, "nro_conoc"), QStringLiteral("BL77"));
                    tipeo(control<QLineEdit>(m, "linea"), QStringLiteral("1"));
                    elijo(control<QComboBox>(m, "dep_entr"), QStringLiteral("DEPOSITO EJEMPLO PUERTO"));
                    tipeo(control<QLineEdit>(m, "bultos"), QStringLiteral("12"));
                    tipeo(control<QLineEdit>(m, "bruto"), QStringLiteral("340.5"));
                    clic(m, "BitBtn1");
                    // Checked inside the handler, right after the click, so input the form refuses
                    // shows up here and not later as a missing row.
                    QCOMPARE(m.result(), int(QDialog::Accepted));
                });
                // trigger returns after the nested dialog has been answered and closed, so the
                // total below already includes the 12 packages typed there.
                control<QAction>(l, "DesdeConocimiento1")->trigger();
                // A re-shipment's load is the sum of its associations.
                QCOMPARE(control<QLineEdit>(l, "bultos")->text().trimmed(), QStringLiteral("12.000"));
                clic(l, "BitBtn1");
                QCOMPARE(l.result(), int(QDialog::Accepted));
            });
            control<QAction>(d, "Agregar1")->trigger();
            QCOMPARE(control<TListViewEx>(d, "lineas")->ItemCount(), 1);
            clic(d, "botonOk");
            QCOMPARE(d.result(), int(QDialog::Accepted));
        });
        QTest::mouseClick(control<QToolButton>(principal, "btnAutos"), Qt::LeftButton);
        sinErrores();
        // The state before any send: ds and estado are both 0 and tporgc is "A", the letter alta
        // later expects as TIPO_REGISTRO in the post.
        QCOMPARE(fila(QStringLiteral("ds, estado, tporgc, tpotmt, nombredcl, transportista, manDes, depdes")),
                 QStringLiteral("0|0|A|R|%1|%2|%3|101").arg(kRemitente, kTransportista, kManifiesto));
        QCOMPARE(test::integerOf(*m_db, QStringLiteral("select count(*) from ds000002")), 1);
    }

    // "Enviar WS": the DS listed, checked and sent; the row shows the answer
    // and the customs number the DS then holds.
    void envio(QMainWindow &principal, const QString &resultado, int nroDs)
    {
        // Both parameters are captured by value. The relay's answer must already be queued when
        // this method is called, since the click on BitBtn1 makes the post.
        script().then([resultado, nroDs](QDialog &d) {
            QCOMPARE(d.objectName(), QStringLiteral("Tdsenviows"));
            QCOMPARE(control<QComboBox>(d, "declarantes")->currentText(), kRemitente);
            auto *lista = control<TListViewEx>(d, "Lista");
            QCOMPARE(lista->ItemCount(), 1);
            // The pointer found here is read again after the send, so the checks below rely on the
            // list keeping this item while it updates the row.
            TListItemEx *item = filaDe(lista, kNumero);
            QVERIFY(item);
            item->setChecked(true);
            clic(d, "BitBtn1");
            QCOMPARE(item->text(5), resultado);
            // Compared through the model's own formatting of the number. elimino passes 0 because
            // the DS no longer has a customs number after the deletion.
            QCOMPARE(item->text(1), model::ds_mensaje::R(nroDs, 8));
            clic(d, "BitBtn2");
        });
        QTest::mouseClick(control<QToolButton>(principal, "ToolButton17"), Qt::LeftButton);
        sinErrores();
    }

    // The relay took the post: its path, form and signature as it expects.
    test::RelayRequest recibido(int cuantos)
    {
        // cuantos is the total of posts since the relay started, not those of the current step:
        // alta expects 1, modifico 2, elimino 3 and reenvio 4. A new sending step in between
        // shifts the later counts.
        const QList<test::RelayRequest> envios = m_relay->requests();
        // The checks sit in a lambda because Qt's macros return without a value on failure, which
        // a method returning a RelayRequest cannot do. The count is compared first, so last() is
        // not reached on an empty list.
        [&] {
            QCOMPARE(envios.size(), cuantos);
            const QStringList reparos = m_relay->refusals(envios.last(), QStringLiteral("MS"), kRutaMs);
            QVERIFY2(reparos.isEmpty(), qPrintable(reparos.join(u'\n')));
        }();
        // With too few posts, value() gives a default-made request, and the failure is already
        // recorded. Callers can thus read its text without going outside the list.
        return envios.value(cuantos - 1);
    }

    void alta(QMainWindow &principal)
    {
        m_relay->enqueue(test::ScriptedAnswer{200, respuesta("2599", QString::number(kNroDs)), "text/xml", 0});
        envio(principal, QStringLiteral("Numerado OK -  Nro DNA: %1").arg(kNroDs), kNroDs);
        // A failed check inside envio returns from envio alone. Without this test the step would
        // go on and bury the first failure under others that follow from it.
        if (QTest::currentTestFailed())
            return;
        const test::RelayRequest r = recibido(1);
        if (QTest::currentTestFailed())
            return;
        // Kept only after the relay's checks have passed, because relayRechazaElEnvioAlterado
        // needs a post without refusals as its starting point. modifico also compares its
        // transaction number with this one.
        m_aceptado = r;
        const QString m = r.text();
        QCOMPARE(valor(m, QStringLiteral("IdDocumento")), kRuc);
        QVERIFY2(valor(m, QStringLiteral("NroTransaccion")).startsWith(kLugar), qPrintable(m));
        QCOMPARE(valor(m, QStringLiteral("TIPO_OPERACION")), QStringLiteral("R"));
        QCOMPARE(valor(m, QStringLiteral("TIPO_REGISTRO")), QStringLiteral("A"));
        QCOMPARE(valor(m, QStringLiteral("NRO_DOC_TRANSPORTISTA")), kRucTransportista);
        QCOMPARE(valor(m, QStringLiteral("MANIFIESTO_DESTINO")), kManifiesto);
        QCOMPARE(valor(m, QStringLiteral("MERCADERIA")), QStringLiteral("CAJAS DE VINO TINTO"));
        // After the answer the row reads "4711|3|A": the number comes from the NRO_DS reference
        // and estado has gone from 0 to 3.
        QCOMPARE(fila(QStringLiteral("ds, estado, tporgc")), QStringLiteral("%1|3|A").arg(kNroDs));
        // Numbered today, whatever form the engine gives the date.
        QCOMPARE(test::textOf(*m_db, QStringLiteral("select numerado from ds000001")).remove(u'-').left(8),
                 QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    }

    // "Abrir": the browser shows the customs number; the DS opens and its
    // exit manifest is changed under that modification type.
    void modifico(QMainWindow &principal)
    {
        // Two handlers are queued in a row because one click opens two dialogs, first the browser
        // and then the DS. They are used in the order in which they were queued.
        script().then([](QDialog &b) {
            QCOMPARE(b.objectName(), QStringLiteral("Tdsleer_oper"));
            auto *lista = control<TListViewEx>(b, "lista");
            TListItemEx *item = filaDe(lista, kNumero);
            QVERIFY(item);
            QCOMPARE(item->text(2).trimmed(), QString::number(kNroDs));
            lista->setCurrentItem(item);
            item->setSelected(true);
            clic(b, "OK");
        });
        script().then([](QDialog &d) {
            QCOMPARE(d.objectName(), QStringLiteral("TDS"));
            QCOMPARE(control<QLineEdit>(d, "num_ds")->text(), QString::number(kNroDs));
            QVERIFY(!control<QLineEdit>(d, "numero")->isEnabled());
            elijo(control<QComboBox>(d, "tipomodificacion"), QStringLiteral("MODIFICACION DE MANIFIESTO DE SALIDA"));
            // The panel with the manifest must appear once the modification type is chosen; the
            // field typed into next depends on it.
            QVERIFY(!control<QWidget>(d, "manif")->isHidden());
            tipeo(control<QLineEdit>(d, "manifiesto"), kManifiestoNuevo);
            elijo(control<QComboBox>(d, "depositos"), QStringLiteral("DEPOSITO EJEMPLO PUERTO"));
            clic(d, "botonOk");
            QCOMPARE(d.result(), int(QDialog::Accepted));
        });
        QTest::mouseClick(control<QToolButton>(principal, "btnChoferes"), Qt::LeftButton);
        sinErrores();
        // Saving a change to a numbered DS keeps the number and leaves the row waiting to be sent:
        // estado goes from 3 to 1, and tporgc and tipomodificacion both become "M".
        QCOMPARE(fila(QStringLiteral("ds, estado, tporgc, tipomodificacion, manDes")),
                 QStringLiteral("%1|1|M|M|%2").arg(kNroDs).arg(kManifiestoNuevo));

        // This answer carries no NRO_DS reference, so the 4711 expected by envio has to come from
        // the number the DS already holds.
        m_relay->enqueue(test::ScriptedAnswer{200, respuesta("3225"), "text/xml", 0});
        envio(principal, QStringLiteral("Modificado OK"), kNroDs);
        if (QTest::currentTestFailed())
            return;
        const QString m = recibido(2).text();
        QCOMPARE(valor(m, QStringLiteral("TIPO_REGISTRO")), QStringLiteral("M"));
        QCOMPARE(valor(m, QStringLiteral("TIPO_MODIFICACION")), QStringLiteral("M"));
        QCOMPARE(valor(m, QStringLiteral("MANIFIESTO_DESTINO")), kManifiestoNuevo);
        // The modification went out under a transaction number of its own.
        QVERIFY(valor(m, QStringLiteral("NroTransaccion")) != valor(m_aceptado->text(), QStringLiteral("NroTransaccion")));
        // The two trailing bars stand for two empty columns: once accepted, the modification
        // leaves neither tporgc nor idtransaccion behind, and the number stays.
        QCOMPARE(fila(QStringLiteral("ds, estado, tporgc, idtransaccion")), QStringLiteral("%1|3||").arg(kNroDs));
    }

    // "Eliminar": the numbered DS is marked for cancellation and sent; once
    // customs deletes it, it is a new DS again.
    void elimino(QMainWindow &principal)
    {
        script().then([](QDialog &b) {
            QCOMPARE(b.objectName(), QStringLiteral("Tdsleer_oper"));
            auto *lista = control<TListViewEx>(b, "lista");
            TListItemEx *item = filaDe(lista, kNumero);
            QVERIFY(item);
            lista->setCurrentItem(item);
            item->setSelected(true);
            clic(b, "OK");
        });
        (*m_mensajes)->queueConfirm(true);
        // The answer to the confirmation is queued before the trigger, since the question is asked
        // while the action runs.
        control<QAction>(principal, "Eliminar3")->trigger();
        sinErrores();
        QCOMPARE((*m_mensajes)->texts(PresenterCall::Kind::Confirm),
                 QStringList{QStringLiteral("Confirma la eliminacion de la DS nro:") + kNumero});
        // Confirming does not remove the row. It keeps 4711 and is marked "B" with estado 0, so
        // that the next send can tell customs to delete it.
        QCOMPARE(fila(QStringLiteral("ds, estado, tporgc")), QStringLiteral("%1|0|B").arg(kNroDs));

        m_relay->enqueue(test::ScriptedAnswer{200, respuesta("2598"), "text/xml", 0});
        envio(principal, QStringLiteral("Eliminado OK"), 0);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(valor(recibido(3).text(), QStringLiteral("TIPO_REGISTRO")), QStringLiteral("B"));
        // The same ds, estado and tporgc as after ingresoDs, with idtransaccion empty. reenvio
        // depends on this to send the DS as a new one.
        QCOMPARE(fila(QStringLiteral("ds, estado, tporgc, idtransaccion")), QStringLiteral("0|0|A|"));
    }

    // Back to new, the DS goes out again as a whole new declaration and is numbered anew.
    void reenvio(QMainWindow &principal)
    {
        m_relay->enqueue(test::ScriptedAnswer{200, respuesta("2599", QString::number(kNroDs + 1)), "text/xml", 0});
        envio(principal, QStringLiteral("Numerado OK -  Nro DNA: %1").arg(kNroDs + 1), kNroDs + 1);
        if (QTest::currentTestFailed())
            return;
        const QString m = recibido(4).text();
        QCOMPARE(valor(m, QStringLiteral("TIPO_REGISTRO")), QStringLiteral("A"));
        // modifico had set a modification type on this same row. The check is on the tag itself
        // because valor cannot tell a missing element from an empty one.
        QVERIFY2(!m.contains(QLatin1String("<TIPO_MODIFICACION>")), qPrintable(m));
        QCOMPARE(valor(m, QStringLiteral("MERCADERIA")), QStringLiteral("CAJAS DE VINO TINTO"));
        QCOMPARE(fila(QStringLiteral("ds, estado")), QStringLiteral("%1|3").arg(kNroDs + 1));
    }

    // The whole walk in the program's message loop, step after step while each passes.
    void camino(QMainWindow &principal)
    {
        // Declared before the first check, so that a failure at any point below still closes the
        // window and lets runProgram return.
        const CierroAlSalir cierre(principal);
        // The title ends in a space, and the comparison is exact.
        QCOMPARE(principal.windowTitle(), QStringLiteral("Declaracion Simplificada de Movimientos "));
        // A new database has no place id, and the working folder no "casilla.dna".
        QCOMPARE((*m_mensajes)->texts(PresenterCall::Kind::Error),
                 QStringList{QStringLiteral("Id de casilla invalido. Definir en Configuracion")});
        (*m_mensajes)->clear();
        // The test reads through a connection of its own, opened once the program has started.
        // recorrido drops it when the program returns.
        m_db = test::TestEnvironment::instance().connect(QStringLiteral("DS"));

        // The order is part of the test: the carrier must exist before the DS names it, and the DS
        // must be numbered before it can be modified or cancelled.
        const std::function<void(QMainWindow &)> pasos[] = {
            [this](QMainWindow &p) { configuro(p); },   [this](QMainWindow &p) { agregoTransportista(p); },
            [this](QMainWindow &p) { ingresoDs(p); },   [this](QMainWindow &p) { alta(p); },
            [this](QMainWindow &p) { modifico(p); },    [this](QMainWindow &p) { elimino(p); },
            [this](QMainWindow &p) { reenvio(p); },
        };
        for (const auto &paso : pasos) {
            paso(principal);
            // A step that fails just returns to this loop, so the flag is read after each one.
            // Going on would run the remaining steps against a state they do not expect.
            if (QTest::currentTestFailed())
                return;
        }
        m_completo = true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        test::clearProxyEnvironment();
        // The program as installed: its name picks its settings and its own tables.
        common::setProgramName(QStringLiteral("NORVA"));
        m_guard = std::make_unique<exchange::LibraryGuard>();
        QVERIFY(m_archivos.isValid());
        m_pki = std::make_unique<test::TestPki>();
        const QString ca = m_archivos.filePath(QStringLiteral("ca.pem"));
        QVERIFY(test::TestPki::writeFile(ca, m_pki->authority().pem()));
        test::CertSpec spec;
        // The subject's serialNumber becomes "RUC219876540011", matching the RUC typed in the
        // configuration.
        spec.subject = {{"C", "UY"}, {"serialNumber", "RUC" + kRuc}, {"CN", kCertificado}};
        const test::TestCertificate cert = m_pki->issue(spec);
        m_p12 = m_archivos.filePath(QStringLiteral("despachos.p12"));
        // The file is locked with kFrase, the same phrase that recorrido's scripted prompt hands
        // to the program on import.
        QVERIFY(test::TestPki::writeFile(m_p12, test::TestPki::pkcs12(cert, cert.key, kFrase, kCertificado, false)));
        // The authority's file has to be written before this, as the relay is given its path.
        m_relay = std::make_unique<test::FakeRelay>(ca);
        QVERIFY(m_relay->isRunning());
    }

    void cleanupTestCase()
    {
        // Released in reverse order of use, with the library guard last. recorrido normally resets
        // the connection already; doing it again on an empty pointer has no effect.
        m_db.reset();
        m_relay.reset();
        m_pki.reset();
        m_guard.reset();
    }

    void recorrido()
    {
        test::TestEnvironment &entorno = test::TestEnvironment::instance();
        // What the installation brings: the relay's address and the message namespace.
        common::WriteIniSetting(QString(), "CONEXION", "SERVIDOR", m_relay->baseUrl());
        common::WriteIniSetting(QString(), QLatin1String(model::ds_mensaje::seccionNamespace),
                                QLatin1String(model::ds_mensaje::claveNamespace), QStringLiteral("urn:norva:test:dae"));
        // The embedded default data source over an empty data folder.
        const QString datos = entorno.root() + QStringLiteral("/data");
        // The walk is only meaningful from nothing, so both the data folder and the working folder
        // are checked, hidden files included, before the data source is created.
        QCOMPARE(QDir(datos).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        entorno.createDataSource(QStringLiteral("DS"));

        m_prompt = std::make_unique<test::ScopedPassPhrase>(kFrase);
        m_mensajes = std::make_unique<test::ScopedRecordingPresenter>();
        m_script = std::make_unique<test::ScopedModalScript>();
        // runProgram does not return until the window closes, so the walk has to be started from
        // within. A single shot with no delay fires once the message loop is running, after the
        // main window has been shown.
        QTimer arranque;
        arranque.setSingleShot(true);
        connect(&arranque, &QTimer::timeout, this, [this] {
            QMainWindow *principal = ventanaPrincipal();
            QVERIFY(principal);
            camino(*principal);
        });
        arranque.start(0);
        const int rc = ui::runProgram({});
        m_db.reset();
        // A timer still active means that its shot never fired, which happens if the program
        // returned without running its message loop.
        QVERIFY(!arranque.isActive());
        QCOMPARE(rc, 0);
        QVERIFY(m_completo);
        // The complete sequence of dialogs, in order of opening. Any extra, missing or misplaced
        // one fails here, even if the data came out right.
        QCOMPARE(script().shown(),
                 (QStringList{"Tconfiguracion", "abro_certificado", "Tnuevo_transp", "TDS", "Tds_frmlinea",
                              "Tds_formmanif", "Tdsenviows", "Tdsleer_oper", "TDS", "Tdsenviows", "Tdsleer_oper",
                              "Tdsenviows", "Tdsenviows"}));
        // A handler still waiting would mean that a dialog the walk prepared for never opened.
        QCOMPARE(script().pending(), 0);
        // The pass phrase was asked once, to import: the four sends of the run sign with the key it opened.
        QCOMPARE((*m_prompt)->asked, QStringList{QFileInfo(m_p12).fileName()});
        m_script.reset();
        m_mensajes.reset();
        m_prompt.reset();
    }

    // The relay's own checks refuse a post that strays in any one point.
    void relayRechazaElEnvioAlterado_data()
    {
        // The second column is the start of the refusal expected for that fault, not its whole
        // text.
        QTest::addColumn<Falla>("falla");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("another path") << Falla::Ruta << "path";
        QTest::newRow("no web form") << Falla::SinFormulario << "no web form";
        QTest::newRow("a field too many") << Falla::CampoDeMas << "form fields";
        QTest::newRow("file of another type") << Falla::NombreArchivo << "file";
        QTest::newRow("message changed after signing") << Falla::MensajeAlterado << "xmlsec1";
    }

    void relayRechazaElEnvioAlterado()
    {
        QFETCH(Falla, falla);
        QFETCH(QString, motivo);
        // Depends on recorrido having run earlier in the same process; Qt Test runs the slots in
        // order of declaration. Run alone, this test is skipped.
        if (!m_aceptado)
            QSKIP("the walk posted nothing to alter");
        test::RelayRequest r = *m_aceptado;
        // The untouched copy must pass first; otherwise the refusal found below could not be
        // blamed on the fault put in.
        QCOMPARE(m_relay->refusals(r, QStringLiteral("MS"), kRutaMs), QStringList());
        switch (falla) {
        case Falla::Ruta: r.path = QStringLiteral("/soap/asManif.exe"); break;
        case Falla::SinFormulario: r.headers.replace(QStringLiteral("content-type"), QStringLiteral("text/xml")); break;
        case Falla::CampoDeMas: r.fields.insert(QStringLiteral("tipo"), QStringLiteral("MS")); break;
        case Falla::NombreArchivo: r.fileName = QStringLiteral("MANIF.xml"); break;
        // AB123456 becomes AB123999, of equal length, so the message keeps its form and just its
        // signed content differs.
        case Falla::MensajeAlterado: r.message.replace(kManifiesto.toLatin1(), kManifiestoNuevo.toLatin1()); break;
        }
        const QStringList reparos = m_relay->refusals(r, QStringLiteral("MS"), kRutaMs);
        // Exactly one refusal: each fault must be caught by its own check without setting off the
        // others.
        QCOMPARE(reparos.size(), 1);
        QVERIFY2(reparos.first().startsWith(motivo), qPrintable(reparos.first()));
    }
};

NORVA_DB_WIDGET_TEST_MAIN(RecorridoTest)

#include "recorrido_test.moc"
