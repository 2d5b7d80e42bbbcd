/*
 * Drives the dialogs of ui/master the way a user does and checks what each one stores, says and
 * focuses, against a test database and a folder of test certificates. initTestCase builds the
 * guard, the certificate issuer, the UI base and a temporary folder once; init then empties the
 * tables and the certificate store before each data row. The dialogs work on model objects shared
 * through objetos(), so what a test leaves in them or in the configuration table reaches the next
 * one. Modal steps, confirm answers and pass phrases must be queued before the click that needs
 * them, because that click does not return until the dialog it opens has closed.
 */
#include "fakes/scripted_pass_phrase.h"
#include "fakes/test_pki.h"
#include "support/clic_que_lanza.h"
#include "support/controles.h"
#include "support/modal_script.h"
#include "support/recording_opener.h"
#include "support/espera_corta.h"
#include "support/recording_presenter.h"
#include "support/sql_helpers.h"
#include "support/test_main.h"
#include "support/ui_fixture.h"

#include <common/db/transaction.h>
#include <common/number_format.h>
#include <common/settings.h>
#include <common/widgets/list_view_ex.h>
#include <exchange/certificate_store.h>
#include <exchange/library_guard.h>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <model/ds_declarantes.h>
#include <model/ds_mensaje.h>
#include <ui/ds/item_checks.h>
#include <ui/master/master_checks.h>
#include <ui/master/master_comandos.h>
#include <ui/master/tacerca_norva.h>
#include <ui/master/tconfiguracion.h>
#include <ui/master/tfrmlistacons.h>
#include <ui/master/tlugar.h>
#include <ui/master/tnuevo_consign.h>
#include <ui/master/tnuevo_transp.h>
#include <ui/master/tpido_nombre.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using norva::test::control;
using norva::test::elijo;
using norva::test::tipeo;
using norva::test::nombreFoco;

using namespace norva;
using test::PresenterCall;

namespace {

// Pass phrase of the PKCS#12 files written here. archivoCertificado seals the file with it, and
// guardoCertificado and the scripted prompt must give the same text; the wrong-key case answers
// "otra" instead.
const QString frase = QStringLiteral("frase");

// Shows the dialog without exec(), so the test keeps control and can act on it between checks. The
// event pass delivers the show and the activation before focus is read or keys are sent.
void muestro(QDialog &d)
{
    d.show();
    d.activateWindow();
    QApplication::processEvents();
}

// Finds the button by object name and presses it with a mouse event instead of calling its slot,
// so a disabled button would not react. It also serves buttons other than OK, such as btnBuscar,
// importar and quitar.
void aceptar(QDialog &d, const char *boton)
{
    QTest::mouseClick(control<QPushButton>(d, boton), Qt::LeftButton);
}

// Gives the entries in the order the combo shows them, so comparing the result with a list checks
// the sorting as well as the content.
QStringList textos(QComboBox *combo)
{
    QStringList t;
    for (int i = 0; i < combo->count(); ++i)
        t << combo->itemText(i);
    return t;
}

// Installs the opener for the life of the object.
class ScopedOpener
{
public:
    // setDesktopOpener hands back the opener it replaces, which is kept for the destructor.
    // m_opener must already be built when it is passed, and that depends on the order in which the
    // members are declared.
    ScopedOpener()
        : m_opener(std::make_shared<test::RecordingOpener>())
        , m_previous(common::setDesktopOpener(m_opener))
    {
    }
    ~ScopedOpener() { common::setDesktopOpener(m_previous); }
    // Gives the test the recorded calls, as in opener->opened.
    test::RecordingOpener *operator->() const { return m_opener.get(); }

private:
    // Must stay declared before m_previous: members are initialised in declaration order, and the
    // initialiser of m_previous uses this one.
    std::shared_ptr<test::RecordingOpener> m_opener;
    std::shared_ptr<common::DesktopOpener> m_previous;
};

// A dialog that stores on OK, and what another workstation did to the rows it
// needs in a transaction it left open.
struct DialogoQueGuarda
{
    // Statement the second connection runs inside its open transaction. The rows set a column to
    // itself, as in "set ruc=ruc", which locks the row without changing any value the later
    // comparison reads.
    QString retencion;
    // An insert waits for no row: on PostgreSQL the other workstation holds
    // the table, as its start does while it changes the table.
    QString retencionPostgres;
    // Opens the dialog, fills it and presses OK; true when it closed accepted.
    std::function<bool()> acepto;
    // Query whose rows are taken before the attempt, after the refused OK and after the accepted
    // one: equal the first two times, different the third.
    QString guardado;
};

} // namespace

// Lets the struct travel in a QTest data column. The macro has to stand at global scope, outside
// the unnamed namespace, and before the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(DialogoQueGuarda)

class MasterTest : public QObject
{
    Q_OBJECT

private:
    // Created before the certificate issuer and the UI base, and released after both in
    // cleanupTestCase.
    std::unique_ptr<exchange::LibraryGuard> m_guard;
    std::unique_ptr<test::TestPki> m_pki;
    std::unique_ptr<test::UiBase> m_base;
    // Holds the .p12 and .pfx files. It is not reset in cleanupTestCase, so the folder goes when
    // the test object is destroyed.
    std::unique_ptr<QTemporaryDir> m_archivos;

    // The same model objects are handed to each dialog built here, so a value left in one of them,
    // such as config_ds.ruc, is still there for the next dialog.
    ui::ObjetosCompartidos &objetos() { return m_base->objetos(); }
    common::DBConn &conn() { return m_base->conn(); }

    // A PKCS#12 file of a certificate named nombre; desde and hasta in
    // seconds from now (0: the default validity).
    QString archivoCertificado(const QString &nombre, qint64 desde = 0, qint64 hasta = 0, bool conClave = true,
                               const QString &extension = QStringLiteral(".p12"))
    {
        // Static, so the count runs on across tests and data rows and neither a serial number nor
        // a file name repeats. The first call makes 33, which gives serial "21" in hexadecimal and
        // file "c33.p12" in decimal.
        static int serie = 0x20;
        test::CertSpec spec;
        spec.subject = {{QStringLiteral("C"), QStringLiteral("UY")}};
        // An empty name leaves the subject with the country alone and no CN at all, which is not
        // the same as a CN with empty text. certificadosListados relies on this.
        if (!nombre.isEmpty())
            spec.subject.append({QStringLiteral("CN"), nombre});
        spec.serialHex = QString::number(++serie, 16).rightJustified(2, u'0');
        const QDateTime ahora = QDateTime::currentDateTimeUtc();
        // Negative values lie in the past: desde = -86400 with hasta = 3600 makes a certificate
        // that began a day ago and ends in an hour.
        if (desde)
            spec.notBefore = ahora.addSecs(desde);
        if (hasta)
            spec.notAfter = ahora.addSecs(hasta);
        const test::TestCertificate cert = m_pki->issue(spec);
        const QString archivo = m_archivos->filePath(QStringLiteral("c%1").arg(serie) + extension);
        // With conClave false an empty key goes in, so the file opens with the pass phrase but
        // carries no private key. That is the "sinclave" case of importoCertificado.
        test::TestPki::writeFile(archivo, test::TestPki::pkcs12(cert, conClave ? cert.key : test::TestKey(), frase,
                                                               QString(), false));
        return archivo;
    }

    // Puts the certificate straight into the store, without the file dialog, the prompt or the
    // messages of the import button. Tests use it to have even expired certificates in place
    // before the dialog opens.
    void guardoCertificado(const QString &nombre, qint64 desde = 0, qint64 hasta = 0)
    {
        exchange::CertificateStore().importPkcs12(archivoCertificado(nombre, desde, hasta), frase);
    }

    // Clears the two places a certificate can survive in: the folder on disk and the keys the
    // process has already unlocked. Removing the folder alone would leave the second.
    void vacioAlmacen()
    {
        QDir(exchange::CertificateStore::defaultFolder()).removeRecursively();
        exchange::CertificateStore::forgetUnlockedKeys();
    }

    // The file dialog of the next step gets archivo and is accepted.
    static void eligeArchivo(test::ModalScript &script, const QString &archivo)
    {
        // The step runs later, when the dialog opens, so archivo is captured by value; a reference
        // could outlive its string. A QVERIFY that fails inside returns from the lambda alone,
        // before accept() is reached.
        script.then([archivo](QDialog &d) {
            auto *f = qobject_cast<QFileDialog *>(&d);
            QVERIFY(f);
            // For a folder, entering it is the whole choice and no name is typed.
            // configuracionGuardada uses this branch for the folder button, importoCertificado the
            // other one for a file.
            if (QFileInfo(archivo).isDir())
                f->setDirectory(archivo);
            else {
                // Typed into the name box, as the user does.
                f->setDirectory(QFileInfo(archivo).absolutePath());
                // "fileNameEdit" is the object name Qt gives the name box of its own file dialog.
                // A native system dialog has no such child, and the check after this line would
                // fail.
                auto *nombre = f->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(nombre);
                nombre->setText(QFileInfo(archivo).fileName());
            }
            d.accept();
        });
    }

private Q_SLOTS:
    // Runs once before all tests. UiBase comes after the guard and the certificate issuer, and
    // conn() can be used only from the moment m_base exists.
    void initTestCase()
    {
        m_guard = std::make_unique<exchange::LibraryGuard>();
        m_pki = std::make_unique<test::TestPki>();
        m_base = std::make_unique<test::UiBase>(QStringLiteral("MASTER"));
        m_archivos = std::make_unique<QTemporaryDir>();
        // The document type the consignee dialog proposes.
        test::exec(conn(), QStringLiteral("insert into DUA00006 (codigo, nombre, codigo_dgi) values (9, 'R.U.C.', '2')"));
    }

    // Takes things down in the reverse order of initTestCase, the guard last.
    void cleanupTestCase()
    {
        m_base.reset();
        m_pki.reset();
        m_guard.reset();
        // The about box changes the default locale of the whole process, so it is put back here as
        // well.
        QLocale::setDefault(QLocale::c());
    }

    // Runs before each test function and before each of its data rows. It empties carriers,
    // consignees and place references, so the tests can expect exact counts such as 0 or 1. The
    // configuration table is not touched and keeps what the last test saved.
    void init()
    {
        test::exec(conn(), QStringLiteral("delete from DUA00062"));
        test::exec(conn(), QStringLiteral("delete from DUA00004"));
        test::exec(conn(), QStringLiteral("delete from DS000008"));
        vacioAlmacen();
    }

    // ---- carriers ----

    void transportistaOk_data()
    {
        // In the failing rows one required field is empty or blank and the others are filled, so
        // the message can come from that field alone. foco is the object name of the control that
        // must hold the focus afterwards.
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("foco");
        QTest::newRow("sin nombre") << QString() << "RUC" << "2100" << "Ddebe ingresar Nombre de Empresa" << "nombre";
        QTest::newRow("nombre en blanco") << "   " << "RUC" << "2100" << "Ddebe ingresar Nombre de Empresa" << "nombre";
        QTest::newRow("sin tipo") << "TRANS SUR" << QString() << "2100" << "Debe seleccionar tipo de documento" << "tipo";
        QTest::newRow("sin numero") << "TRANS SUR" << "RUC" << QString() << "Debe ingresar Numero de Documento" << "ruc";
        QTest::newRow("completo") << "trans sur" << "RUC" << "2100" << QString() << QString();
    }

    // An empty error column means the row must be accepted and stored. Otherwise the dialog must
    // stay unaccepted, put the focus on the faulty field and leave the table empty.
    void transportistaOk()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, tipo);
        QFETCH(QString, numero);
        QFETCH(QString, error);
        QFETCH(QString, foco);
        test::ScopedRecordingPresenter mensajes;
        ui::Tnuevo_transp d(*objetos().empresa_transportista, *objetos().tipo_doc);
        muestro(d);
        tipeo(control<QLineEdit>(d, "nombre"), nombre);
        tipeo(control<QLineEdit>(d, "direccion"), QStringLiteral("rambla 1"));
        // With no type in the row the combo is left as the dialog opened it, so this also checks
        // that the carrier dialog proposes no type. The consignee dialog does propose one and
        // needs another treatment.
        if (!tipo.isEmpty())
            elijo(control<QComboBox>(d, "tipo"), tipo);
        tipeo(control<QLineEdit>(d, "ruc"), numero);
        tipeo(control<QLineEdit>(d, "mail"), QStringLiteral("a@b.uy"));
        aceptar(d, "ok");
        // No error expected means an empty list, not a list holding one empty text; the whole list
        // is compared, so a second message would fail too.
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error), error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(d.result() == QDialog::Accepted, error.isEmpty());
        if (error.isEmpty()) {
            // Typed in capitals, the type stored by its code.
            QCOMPARE(test::rows(conn(), QStringLiteral("select nombre, direccion, ruc, mail, tipo_doc from DUA00062")),
                     QStringList{QStringLiteral("TRANS SUR|RAMBLA 1|2100|a@b.uy|1")});
        } else {
            // After a refusal the user must land on the field to correct, and nothing may have
            // been written.
            QCOMPARE(nombreFoco(d), foco);
            QCOMPARE(test::count(conn(), QStringLiteral("DUA00062")), 0);
        }
    }

    void pidoNombre_data()
    {
        QTest::addColumn<bool>("elige");
        QTest::newRow("nada elegido") << false;
        QTest::newRow("elegido") << true;
    }

    void pidoNombre()
    {
        QFETCH(bool, elige);
        // ZETA goes in before ALFA, so the order expected below can come only from sorting and not
        // from the order of insertion.
        test::exec(conn(), QStringLiteral("insert into DUA00062 (nombre) values ('ZETA')"));
        test::exec(conn(), QStringLiteral("insert into DUA00062 (nombre) values ('ALFA')"));
        test::ScopedRecordingPresenter mensajes;
        ui::TPido_nombre d(*objetos().empresa_transportista);
        muestro(d);
        QCOMPARE(nombreFoco(d), QStringLiteral("ok"));
        QCOMPARE(textos(control<QComboBox>(d, "Lista")), (QStringList{QStringLiteral("ALFA"), QStringLiteral("ZETA")}));
        if (elige)
            elijo(control<QComboBox>(d, "Lista"), QStringLiteral("ZETA"));
        // Return is sent to the dialog and not to a button; QDialog passes it on to its default
        // button. In the row without a choice the same key must bring the message instead of
        // closing.
        QTest::keyClick(&d, Qt::Key_Return);
        QCOMPARE(d.result() == QDialog::Accepted, elige);
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error),
                 elige ? QStringList() : QStringList{QStringLiteral("Debe seleccionar Transportista")});
        // nombre() stays empty after a refusal, so a caller cannot take a carrier that was not
        // chosen.
        QCOMPARE(d.nombre(), elige ? QStringLiteral("ZETA") : QString());
        if (!elige)
            QCOMPARE(nombreFoco(d), QStringLiteral("Lista"));
    }

    // New, changed (name fixed, no second row) and deleted, as the main window runs them.
    void transportistaAltaCambioBaja()
    {
        test::ScopedRecordingPresenter mensajes;
        test::ScopedModalScript script;
        // Queued before the command is called, because transportistaNuevo runs its dialog modally
        // and comes back only when the dialog has closed.
        script->then([](QDialog &d) {
            tipeo(control<QLineEdit>(d, "nombre"), QStringLiteral("Del Este"));
            elijo(control<QComboBox>(d, "tipo"), QStringLiteral("RUC"));
            tipeo(control<QLineEdit>(d, "ruc"), QStringLiteral("210000000011"));
            aceptar(d, "ok");
        });
        ui::master::transportistaNuevo(*objetos().empresa_transportista, *objetos().tipo_doc, nullptr);
        QCOMPARE(test::rows(conn(), QStringLiteral("select nombre, ruc, tipo_doc from DUA00062")),
                 QStringList{QStringLiteral("DEL ESTE|210000000011|1")});

        // Changing a carrier opens two dialogs in a row, the one that picks the name and the one
        // that edits. The steps are used in the order queued, so this one must come first.
        script->then([](QDialog &d) {
            elijo(control<QComboBox>(d, "Lista"), QStringLiteral("DEL ESTE"));
            aceptar(d, "ok");
        });
        script->then([](QDialog &d) {
            // The name identifies the carrier, so it is shown but cannot be edited. With the name
            // open to change, saving could end in a second row.
            QVERIFY(!control<QLineEdit>(d, "nombre")->isEnabled());
            QCOMPARE(control<QLineEdit>(d, "nombre")->text(), QStringLiteral("DEL ESTE"));
            QCOMPARE(control<QComboBox>(d, "tipo")->currentText(), QStringLiteral("RUC"));
            elijo(control<QComboBox>(d, "tipo"), QStringLiteral("PASAPORTE"));
            tipeo(control<QLineEdit>(d, "direccion"), QStringLiteral("ruta 8"));
            aceptar(d, "ok");
        });
        ui::master::transportistaModificar(*objetos().empresa_transportista, *objetos().tipo_doc, nullptr);
        // The type is stored by its code: RUC gave 1 when the carrier was created and PASAPORTE
        // gives 3 now. A single row in the result shows that the change replaced the old data.
        QCOMPARE(test::rows(conn(), QStringLiteral("select nombre, direccion, tipo_doc from DUA00062")),
                 QStringList{QStringLiteral("DEL ESTE|RUTA 8|3")});

        // A cancelled question deletes nothing; an accepted one deletes.
        for (const bool respuesta : {false, true}) {
            // The answer has to be waiting before transportistaEliminar asks. The refusal goes
            // first, since the row must still be there for the accepted pass to delete.
            mensajes->queueConfirm(respuesta);
            script->then([](QDialog &d) {
                elijo(control<QComboBox>(d, "Lista"), QStringLiteral("DEL ESTE"));
                aceptar(d, "ok");
            });
            ui::master::transportistaEliminar(*objetos().empresa_transportista, nullptr);
            QCOMPARE(test::count(conn(), QStringLiteral("DUA00062")), respuesta ? 0 : 1);
        }
        // Two equal texts: the question was put once in each pass.
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Confirm),
                 QStringList(2, QStringLiteral("Confirma eliminacion de Transportista?")));
        // Both at zero mean that no dialog opened without a step and that no queued step was left
        // over.
        QCOMPARE(script->unexpected(), 0);
        QCOMPARE(script->pending(), 0);
    }

    // ---- consignees ----

    void consignatarioOk_data()
    {
        // The number and the type are valid in the row with the existing name, so its refusal
        // rests on the name alone.
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("foco");
        QTest::newRow("sin nombre") << QString() << "RUC" << "77" << "Debe ingresar Nombre de Empresa" << "nombre";
        QTest::newRow("sin tipo") << "NUEVO" << QString() << "77" << "Debe seleccionar tipo de documento" << "tipo";
        QTest::newRow("sin numero") << "NUEVO" << "RUC" << QString() << "Debe ingresar Numero de Documento" << "ruc";
        // The name decides, whatever the document.
        QTest::newRow("nombre que existe") << "EXISTE SA" << "PASAPORTE" << "999" << "Consignatario ya existe." << "ruc";
        QTest::newRow("nuevo") << "nuevo sa" << "RUC" << "77" << QString() << QString();
    }

    void consignatarioOk()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, tipo);
        QFETCH(QString, numero);
        QFETCH(QString, error);
        QFETCH(QString, foco);
        // Gives the duplicate-name row something to collide with. It also sets the count after a
        // refusal to 1 instead of 0.
        test::exec(conn(), QStringLiteral("insert into DUA00004 (tipo, codigo, nombre) values (1, '55', 'EXISTE SA')"));
        test::ScopedRecordingPresenter mensajes;
        ui::Tnuevo_consign d(*objetos().consignatario, *objetos().tipo_doc);
        muestro(d);
        // "R.U.C." is proposed when the dialog opens.
        QCOMPARE(control<QComboBox>(d, "tipo")->currentText(), QStringLiteral("R.U.C."));
        tipeo(control<QLineEdit>(d, "nombre"), nombre);
        // The dialog opens with a type already proposed, so leaving the combo alone would not be
        // an empty type; the choice has to be cleared by hand.
        if (tipo.isEmpty())
            control<QComboBox>(d, "tipo")->setCurrentIndex(-1);
        else
            elijo(control<QComboBox>(d, "tipo"), tipo);
        tipeo(control<QLineEdit>(d, "ruc"), numero);
        aceptar(d, "ok");
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error), error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(d.result() == QDialog::Accepted, error.isEmpty());
        if (error.isEmpty()) {
            // The combo text RUC ends up as code 1, and the name typed in lower case as NUEVO SA.
            // The row that was there before stays as it was.
            QCOMPARE(test::rows(conn(), QStringLiteral("select tipo, codigo, nombre from DUA00004 order by nombre")),
                     (QStringList{QStringLiteral("1|55|EXISTE SA"), QStringLiteral("1|77|NUEVO SA")}));
        } else {
            QCOMPARE(nombreFoco(d), foco);
            QCOMPARE(test::count(conn(), QStringLiteral("DUA00004")), 1);
        }
    }

    // Each row gives the three search fields and the lines expected in the list. An empty column
    // means that field is left as the dialog opened it, or is typed as empty text, and does not
    // narrow the search.
    void listaConsignatarios_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QStringList>("filas");
        const QString extranjero = QStringLiteral("DOCUMENTO EXTRANJERO");
        QTest::newRow("todos del tipo 4") << QString() << QString() << QString()
                                          << QStringList{"ACME|" + extranjero + "|A-100", "BETA ACME|" + extranjero + "|B-200",
                                                         "GAMMA|" + extranjero + "|C-100"};
        // The name is looked for anywhere in the text: "ACME" finds BETA ACME as well as ACME.
        QTest::newRow("por nombre") << QString() << "ACME" << QString()
                                    << QStringList{"ACME|" + extranjero + "|A-100", "BETA ACME|" + extranjero + "|B-200"};
        // A name of two blanks must count as no name. "100" is found inside A-100 and C-100 but
        // not in B-200.
        QTest::newRow("por numero") << QString() << "  " << "100"
                                    << QStringList{"ACME|" + extranjero + "|A-100", "GAMMA|" + extranjero + "|C-100"};
        // Both fields must match: BETA ACME fails on the number and GAMMA on the name, which
        // leaves ACME.
        QTest::newRow("nombre y numero") << QString() << "ACME" << "100" << QStringList{"ACME|" + extranjero + "|A-100"};
        QTest::newRow("otro tipo") << "RUC" << QString() << QString() << QStringList{"RUC SA|RUC|210"};
        // A quote in the search is a letter like any other.
        QTest::newRow("comilla") << QString() << "O'" << QString() << QStringList();
    }

    void listaConsignatarios()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, nombre);
        QFETCH(QString, numero);
        QFETCH(QStringList, filas);
        // Three rows of type 4 and one of type 1. The dialog opens on type 4, so RUC SA may appear
        // only in the row that chooses RUC.
        test::execAll(conn(), {QStringLiteral("insert into DUA00004 (tipo, codigo, nombre) values (4, 'A-100', 'ACME')"),
                               QStringLiteral("insert into DUA00004 (tipo, codigo, nombre) values (4, 'B-200', 'BETA ACME')"),
                               QStringLiteral("insert into DUA00004 (tipo, codigo, nombre) values (4, 'C-100', 'GAMMA')"),
                               QStringLiteral("insert into DUA00004 (tipo, codigo, nombre) values (1, '210', 'RUC SA')")});
        ui::TfrmListaCons d(*objetos().consignatario, *objetos().tipo_doc);
        muestro(d);
        QCOMPARE(control<QComboBox>(d, "cboTipo")->currentText(), QStringLiteral("DOCUMENTO EXTRANJERO"));
        if (!tipo.isEmpty())
            elijo(control<QComboBox>(d, "cboTipo"), tipo);
        tipeo(control<QLineEdit>(d, "txtNombre"), nombre);
        tipeo(control<QLineEdit>(d, "txtDoc"), numero);
        aceptar(d, "btnBuscar");
        auto *lista = control<common::TListViewEx>(d, "lista");
        QStringList vistas;
        // Joins the first column and the sub-items into one line, such as "ACME|DOCUMENTO
        // EXTRANJERO|A-100", to compare whole rows at once.
        for (int i = 0; i < lista->ItemCount(); ++i)
            vistas << (QStringList{lista->Item(i)->Caption()} + lista->Item(i)->SubItems()).join(u'|');
        // The list's own order is not under test here, so the lines are sorted to match the
        // expected ones, which are written in sorted order.
        vistas.sort();
        QCOMPARE(vistas, filas);
    }

    void eliminoConsignatario()
    {
        // A-100 exists under types 4 and 1. A delete that looked at the number without the type
        // would take ACME RUC too.
        test::execAll(conn(), {QStringLiteral("insert into DUA00004 (tipo, codigo, nombre) values (4, 'A-100', 'ACME')"),
                               QStringLiteral("insert into DUA00004 (tipo, codigo, nombre) values (1, 'A-100', 'ACME RUC')"),
                               QStringLiteral("insert into DUA00004 (tipo, codigo, nombre) values (4, 'C-100', 'GAMMA')")});
        test::ScopedRecordingPresenter mensajes;
        ui::TfrmListaCons d(*objetos().consignatario, *objetos().tipo_doc);
        muestro(d);
        // Searches with the fields untouched, so the type proposed by the dialog applies and two
        // of the three rows are listed.
        d.btnBuscarClick();
        auto *lista = control<common::TListViewEx>(d, "lista");
        QCOMPARE(lista->ItemCount(), 2);
        // The list may show the two rows in either order, so ACME is looked for at 0 and otherwise
        // taken to be at 1. The comparison that follows fails if it is at neither.
        const int acme = lista->Item(0)->Caption() == QLatin1String("ACME") ? 0 : 1;
        QCOMPARE(lista->Item(acme)->Caption(), QStringLiteral("ACME"));
        // The delete action works on the current row, as the name in its question shows, so the
        // row must be made current first.
        lista->setCurrentItem(lista->Item(acme));

        // A refused question must leave the three rows in place; the same action with the answer
        // yes follows.
        mensajes->queueConfirm(false);
        d.Eliminar1->trigger();
        QCOMPARE(test::count(conn(), QStringLiteral("DUA00004")), 3);

        mensajes->queueConfirm(true);
        d.Eliminar1->trigger();
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Confirm),
                 QStringList(2, QStringLiteral("Seguro quiere eliminar a ACME")));
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Info), QStringList{QStringLiteral("Consignatario eliminado")});
        // Only that document of that type; the list is searched again.
        QCOMPARE(test::rows(conn(), QStringLiteral("select nombre from DUA00004 order by nombre")),
                 (QStringList{QStringLiteral("ACME RUC"), QStringLiteral("GAMMA")}));
        QCOMPARE(lista->ItemCount(), 1);
        QCOMPARE(lista->Item(0)->Caption(), QStringLiteral("GAMMA"));

        // "Nuevo" opens the consignee dialog through the modal runner.
        test::ScopedModalScript script;
        // Queued before Nuevo1 is triggered, since the new dialog blocks until this step rejects
        // it.
        script->thenReject();
        d.Nuevo1->trigger();
        QCOMPARE(script->shown(), QStringList{QStringLiteral("Tnuevo_consign")});
        QVERIFY(!d.Modificar1->isEnabled());
    }

    // ---- places ----

    void lugar()
    {
        // One recorder spans both halves of the test. The first dialog lives in an inner block, so
        // it is gone before the table is read and the second one opens.
        test::ScopedRecordingPresenter mensajes;
        {
            ui::Tlugar d(*objetos().lugares);
            muestro(d);
            QVERIFY(control<QComboBox>(d, "pais")->currentIndex() < 0);
            QVERIFY(control<QComboBox>(d, "pais")->findText(QStringLiteral("URUGUAY")) >= 0);
            // Pressed with no country and no place chosen: the refusal must name the place and put
            // the focus on its combo.
            aceptar(d, "boton1");
            QCOMPARE(mensajes->texts(PresenterCall::Kind::Error), QStringList{QStringLiteral("Debe definir Lugar")});
            QCOMPARE(nombreFoco(d), QStringLiteral("lugares"));
            QVERIFY(d.result() != QDialog::Accepted);

            elijo(control<QComboBox>(d, "pais"), QStringLiteral("URUGUAY"));
            const QStringList lugares = textos(control<QComboBox>(d, "lugares"));
            QVERIFY(lugares.contains(QStringLiteral("MONTEVIDEO")));
            // The places must come sorted. A sorted copy is compared with the list itself, so the
            // test does not need to know which places the catalog holds.
            QStringList ordenados = lugares;
            ordenados.sort();
            QCOMPARE(lugares, ordenados);
            elijo(control<QComboBox>(d, "lugares"), QStringLiteral("MONTEVIDEO"));
            // With no reference stored, choosing the place proposes its own code. DS000008 was
            // emptied by init, so nothing else can come up here.
            QCOMPARE(d.codigo(), QStringLiteral("UY MVD"));
            // Typed in lower case, kept in capitals, at most the column's width.
            tipeo(control<QLineEdit>(d, "codigo"), QStringLiteral("montevideo"));
            // "montevideo" has ten characters and the edit takes six, so MONTEV is left, already
            // in capitals.
            QCOMPARE(d.codigo(), QStringLiteral("MONTEV"));
            aceptar(d, "boton1");
            QVERIFY(d.result() == QDialog::Accepted);
            QCOMPARE(control<QLineEdit>(d, "codigo")->text(), QStringLiteral("MONTEV"));
        }
        // One OK leaves two rows for the same place: the reference the user typed and the place's
        // own code, both pointing to UY MVD.
        QCOMPARE(test::rows(conn(), QStringLiteral("select codigo, lugar, nombre from DS000008 order by codigo")),
                 (QStringList{QStringLiteral("MONTEV|UY MVD|MONTEVIDEO"), QStringLiteral("UY MVD|UY MVD|MONTEVIDEO")}));

        // Opened again, the place shows the user's reference.
        ui::Tlugar d(*objetos().lugares);
        muestro(d);
        QCOMPARE(d.codigo(), QString());
        elijo(control<QComboBox>(d, "pais"), QStringLiteral("URUGUAY"));
        elijo(control<QComboBox>(d, "lugares"), QStringLiteral("MONTEVIDEO"));
        // The same choice that proposed UY MVD on the first opening now gives MONTEV: the user's
        // reference goes before the place's own code.
        QCOMPARE(d.codigo(), QStringLiteral("MONTEV"));
    }

    // ---- configuration ----

    void configuracionGuardada()
    {
        // Stored in the order Uno, Dos, while the combo is expected to list Dos first, so the
        // check of its entries covers the sorting.
        guardoCertificado(QStringLiteral("Firma Uno"));
        guardoCertificado(QStringLiteral("Firma Dos"));
        // A choice stored under another RUC. Saving under the new RUC must leave this one as it
        // is, which is checked after the dialog closes.
        common::WriteUserSetting(QStringLiteral("CERT211111110011"), QStringLiteral("Firma Uno"));
        QTemporaryDir carpeta;
        {
            test::ScopedModalScript script;
            ui::Tconfiguracion d(*objetos().config_ds, *objetos().TX509Certificate);
            // Fills the fields and the certificate combo from the database, the settings and the
            // store. The constructor is not enough: the tests call this before they look at any
            // value.
            d.cargo_form();
            muestro(d);
            QCOMPARE(textos(control<QComboBox>(d, "certificados")),
                     (QStringList{QStringLiteral("Firma Dos"), QStringLiteral("Firma Uno")}));
            // 38 characters typed into an edit that takes 30, so what is stored ends in "Plata y
            // A".
            tipeo(control<QLineEdit>(d, "nombre"), QStringLiteral("Agencia Maritima del Plata y Asociados"));
            tipeo(control<QLineEdit>(d, "ruc"), QStringLiteral("219999990019"));
            elijo(control<QComboBox>(d, "certificados"), QStringLiteral("Firma Dos"));
            // Six digits typed, four kept. The leading zero must come back too, so the value is
            // handled as text and not as a number.
            tipeo(control<QLineEdit>(d, "idlugar"), QStringLiteral("012345"));
            tipeo(control<QLineEdit>(d, "txtCorreo"), QStringLiteral("avisos@agencia.uy"));
            // Queued first, because the click on SpeedButton1 stays inside the folder dialog until
            // this step accepts it. The chosen folder then has to appear in the envio edit.
            eligeArchivo(*script, carpeta.path());
            aceptar(d, "SpeedButton1");
            QCOMPARE(script->shown(), QStringList{QStringLiteral("Tbusco_dir")});
            QCOMPARE(control<QLineEdit>(d, "envio")->text(), carpeta.path());
            // Typed directly, without the folder button. The test does not create these folders,
            // and the dialog must store them all the same.
            tipeo(control<QLineEdit>(d, "recep"), QStringLiteral("/datos/recepcion"));
            tipeo(control<QLineEdit>(d, "temporal"), QStringLiteral("/datos/tmp"));
            test::guardoPantalla(&d, QStringLiteral("configuracion"));
            aceptar(d, "BitBtn1");
            QVERIFY(d.result() == QDialog::Accepted);
        }
        // Read back from the database and the settings.
        model::config_ds leida(conn());
        // A separate object loaded from the connection. Reading the shared config_ds instead would
        // show what the dialog left in memory, not what reached the database.
        leida.cargo();
        QCOMPARE(leida.nombre, QStringLiteral("Agencia Maritima del Plata y A"));
        QCOMPARE(leida.ruc, QStringLiteral("219999990019"));
        QCOMPARE(leida.idlugar, QStringLiteral("0123"));
        const QString ini = QStringLiteral("NORVA.INI");
        // The folders and the mail address live in the VAN section of the INI file: envio under
        // SALIDA, recep under ENTRADA.
        QCOMPARE(common::ReadIniSetting(ini, QStringLiteral("VAN"), QStringLiteral("SALIDA")), carpeta.path());
        QCOMPARE(common::ReadIniSetting(ini, QStringLiteral("VAN"), QStringLiteral("ENTRADA")), QStringLiteral("/datos/recepcion"));
        QCOMPARE(common::ReadIniSetting(ini, QStringLiteral("VAN"), QStringLiteral("TEMPORAL")), QStringLiteral("/datos/tmp"));
        QCOMPARE(common::ReadIniSetting(ini, QStringLiteral("VAN"), QStringLiteral("CORREO")), QStringLiteral("avisos@agencia.uy"));
        // The certificate under the new RUC; the old RUC keeps its own.
        QCOMPARE(common::ReadUserSetting(QStringLiteral("CERT219999990019")), QStringLiteral("Firma Dos"));
        QCOMPARE(common::ReadUserSetting(QStringLiteral("CERT211111110011")), QStringLiteral("Firma Uno"));

        // Opened again: everything back, the certificate selected.
        ui::Tconfiguracion d(*objetos().config_ds, *objetos().TX509Certificate);
        // The dialog is not shown this time; loading the form is enough to fill the controls.
        d.cargo_form();
        QCOMPARE(control<QLineEdit>(d, "nombre")->text(), leida.nombre);
        QCOMPARE(control<QLineEdit>(d, "ruc")->text(), leida.ruc);
        QCOMPARE(control<QLineEdit>(d, "idlugar")->text(), leida.idlugar);
        QCOMPARE(control<QLineEdit>(d, "envio")->text(), carpeta.path());
        QCOMPARE(control<QLineEdit>(d, "txtCorreo")->text(), QStringLiteral("avisos@agencia.uy"));
        QCOMPARE(control<QComboBox>(d, "certificados")->currentText(), QStringLiteral("Firma Dos"));

        // Gone from the store, it is no longer selected.
        vacioAlmacen();
        guardoCertificado(QStringLiteral("Firma Uno"));
        ui::Tconfiguracion otra(*objetos().config_ds, *objetos().TX509Certificate);
        otra.cargo_form();
        // The setting for this RUC still says Firma Dos, but the store now holds only Firma Uno.
        // The combo must show no choice and not fall back to the one certificate left.
        QCOMPARE(control<QComboBox>(otra, "certificados")->currentIndex(), -1);
    }

    // The combo lists the certificates valid three hours from now that have a
    // key; one without a name is left out, and an empty stored name selects none.
    void certificadosListados()
    {
        // The one with the default validity, which must be listed.
        guardoCertificado(QStringLiteral("Vigente"));
        // Begins in one hour: not valid yet, but valid three hours from now, so it is listed.
        guardoCertificado(QStringLiteral("Empieza pronto"), 3600, 365 * 86400);
        // Valid now but ending in one hour, so it is left out: by the moment the rule looks at it
        // will have expired.
        guardoCertificado(QStringLiteral("Vence pronto"), -86400, 3600);
        guardoCertificado(QStringLiteral("Vencido"), -86400 * 2, -86400);
        // No common name, so there would be nothing to show in the combo or to store as the
        // choice.
        guardoCertificado(QString());
        // The setting's name is "CERT" followed by the RUC. With the RUC cleared below, it is
        // plain "CERT", and an empty value there must not be matched to the certificate without a
        // name.
        common::WriteUserSetting(QStringLiteral("CERT"), QString());
        model::config_ds &config = *objetos().config_ds;
        // Saved to the database so that cargo_form finds the empty RUC. The configuration is not
        // reset by init, so it stays empty for the tests that run after this one until one of them
        // saves another.
        config.ruc.clear();
        config.salvo();
        ui::Tconfiguracion d(*objetos().config_ds, *objetos().TX509Certificate);
        d.cargo_form();
        QCOMPARE(textos(control<QComboBox>(d, "certificados")), (QStringList{QStringLiteral("Empieza pronto"), QStringLiteral("Vigente")}));
        QCOMPARE(control<QComboBox>(d, "certificados")->currentIndex(), -1);
    }

    void importoCertificado_data()
    {
        // caso decides both which file is built and what the prompt answers. guardados is the
        // number of certificates the store must hold at the end.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("info");
        QTest::addColumn<int>("guardados");
        QTest::newRow("bueno, .p12") << "bueno" << QString() << "Certificado importado: Nuevo" << 1;
        QTest::newRow("bueno, .pfx") << "pfx" << QString() << "Certificado importado: Nuevo" << 1;
        QTest::newRow("clave equivocada") << "clave" << "La clave del certificado no es correcta" << QString() << 0;
        QTest::newRow("sin clave privada") << "sinclave"
                                           << "El archivo no contiene la clave privada del certificado" << QString() << 0;
        QTest::newRow("vencido") << "vencido" << "El certificado esta vencido" << QString() << 0;
        // A cancelled prompt is no error: there is no message of either kind and nothing is
        // stored.
        QTest::newRow("frase cancelada") << "cancela" << QString() << QString() << 0;
    }

    void importoCertificado()
    {
        QFETCH(QString, caso);
        QFETCH(QString, error);
        QFETCH(QString, info);
        QFETCH(int, guardados);
        // The expired file was valid from thirty days ago until a minute ago. The wrong-key and
        // cancelled cases use the same good file as "bueno", since what differs there is the
        // answer to the prompt.
        const QString archivo =
            caso == QLatin1String("vencido") ? archivoCertificado(QStringLiteral("Nuevo"), -86400 * 30, -60)
            : caso == QLatin1String("sinclave") ? archivoCertificado(QStringLiteral("Nuevo"), 0, 0, false)
            : caso == QLatin1String("pfx") ? archivoCertificado(QStringLiteral("Nuevo"), 0, 0, true, QStringLiteral(".pfx"))
                                           : archivoCertificado(QStringLiteral("Nuevo"));
        test::ScopedPassPhrase prompt;
        // An empty optional stands for the user cancelling the prompt, which is different from
        // answering with a text. The other branches are written as optionals so that the
        // conditional has a single type.
        prompt->script.enqueue(caso == QLatin1String("cancela") ? std::nullopt
                               : caso == QLatin1String("clave") ? std::optional<QString>(QStringLiteral("otra"))
                                                                 : std::optional<QString>(frase));
        test::ScopedRecordingPresenter mensajes;
        test::ScopedModalScript script;
        ui::Tconfiguracion d(*objetos().config_ds, *objetos().TX509Certificate);
        d.cargo_form();
        muestro(d);
        // The file dialog opens inside the click on importar, so its answer has to be waiting.
        eligeArchivo(*script, archivo);
        aceptar(d, "importar");
        QCOMPARE(script->shown(), QStringList{QStringLiteral("abro_certificado")});
        // Asked once, naming the file.
        QCOMPARE(prompt->asked, QStringList{QFileInfo(archivo).fileName()});
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error), error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Info), info.isEmpty() ? QStringList() : QStringList{info});
        // Counted through a new store object, which shows what was kept and not what the dialog
        // holds.
        QCOMPARE(exchange::CertificateStore().certificates().size(), guardados);
        // The imported certificate must appear in the open dialog at once and be selected, without
        // loading the form again. The store began empty, so it is the only entry.
        QCOMPARE(textos(control<QComboBox>(d, "certificados")), guardados ? QStringList{QStringLiteral("Nuevo")} : QStringList());
        if (guardados)
            QCOMPARE(control<QComboBox>(d, "certificados")->currentText(), QStringLiteral("Nuevo"));
    }

    void quitoCertificado()
    {
        guardoCertificado(QStringLiteral("Queda"));
        guardoCertificado(QStringLiteral("Se va"));
        test::ScopedRecordingPresenter mensajes;
        ui::Tconfiguracion d(*objetos().config_ds, *objetos().TX509Certificate);
        d.cargo_form();
        muestro(d);
        // Cleared by hand, so the check does not depend on which certificate the form selected
        // when it loaded.
        control<QComboBox>(d, "certificados")->setCurrentIndex(-1);
        aceptar(d, "quitar");
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error), QStringList{QStringLiteral("Debe seleccionar un certificado")});
        QCOMPARE(nombreFoco(d), QStringLiteral("certificados"));

        elijo(control<QComboBox>(d, "certificados"), QStringLiteral("Se va"));
        // A refused question keeps both certificates in the store.
        mensajes->queueConfirm(false);
        aceptar(d, "quitar");
        QCOMPARE(exchange::CertificateStore().certificates().size(), 2);
        // Chosen again, so the second attempt does not depend on what selection a refused question
        // leaves behind.
        elijo(control<QComboBox>(d, "certificados"), QStringLiteral("Se va"));
        mensajes->queueConfirm(true);
        aceptar(d, "quitar");
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Confirm),
                 QStringList(2, QStringLiteral("Seguro quiere quitar el certificado Se va")));
        QCOMPARE(textos(control<QComboBox>(d, "certificados")), QStringList{QStringLiteral("Queda")});
        // Looks in the store as well as in the combo: the right certificate must be gone from
        // both, and the other one still there.
        const QList<exchange::StoredCertificate> quedan = exchange::CertificateStore().certificates();
        QCOMPARE(quedan.size(), 1);
        QCOMPARE(quedan.first().commonName(), QStringLiteral("Queda"));
    }

    // ---- about box ----

    void direccionWeb_data()
    {
        QTest::addColumn<QString>("direccion");
        QTest::addColumn<bool>("abre");
        QTest::newRow("https") << "https://www.tramacorp.com.uy" << true;
        QTest::newRow("http con camino") << "http://tramacorp.com.uy/norva?v=1" << true;
        QTest::newRow("mayusculas") << "HTTPS://TRAMACORP.COM.UY" << true;
        QTest::newRow("archivo") << "file:///etc/passwd" << false;
        QTest::newRow("sin esquema") << "www.tramacorp.com.uy" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("programa") << "/usr/bin/xterm" << false;
        QTest::newRow("opcion") << "--help" << false;
        QTest::newRow("sin host") << "https://" << false;
        QTest::newRow("vacia") << "" << false;
    }

    // The address opens only when it is http or https, once per activation.
    void direccionWeb()
    {
        QFETCH(QString, direccion);
        QFETCH(bool, abre);
        // The rule is checked by itself first, and then through the label of the about box.
        QCOMPARE(ui::master::esDireccionWeb(direccion), abre);
        // The empty row ends here, as it has no address to store and look for in the box.
        if (direccion.isEmpty())
            return;
        common::WriteUserSetting(QStringLiteral("WEB"), direccion);
        // Installed before the box exists, so the clicks are recorded instead of starting a
        // browser. Its destructor restores the former opener even when a check returns early.
        ScopedOpener opener;
        ui::Tacerca_norva d;
        muestro(d);
        // The address is drawn as a link exactly when a click on it would open something.
        QCOMPARE(control<QLabel>(d, "Label6")->text().contains(QLatin1String("<a ")), abre);
        // Two clicks in a row must open the address once. FormActivate arms it again, so the third
        // click brings the total to two.
        d.Label6Click();
        d.Label6Click();
        QCOMPARE(opener->opened, abre ? QStringList{direccion} : QStringList());
        d.FormActivate();
        d.Label6Click();
        QCOMPARE(opener->opened.size(), abre ? 2 : 0);
        // Settings are not cleared by init, so the address is blanked here for the tests that
        // follow.
        common::WriteUserSetting(QStringLiteral("WEB"), QString());
    }

    // After the box, the controls show and read a decimal comma, while the
    // formatter, a DS message, a saved amount and the list texts keep ".".
    void comaDecimalNoLlegaAlSql()
    {
        // Starts from the plain C locale, because earlier tests may have opened the about box, and
        // it is the box that has to make the change seen below.
        QLocale::setDefault(QLocale::c());
        {
            // The box is run and accepted, then destroyed with the block. The checks after it show
            // that the locale it set stays in force for the whole process.
            test::ScopedModalScript script;
            script->thenAccept();
            ui::Tacerca_norva d;
            ui::runModal(d);
            QCOMPARE(control<QLabel>(d, "Label5")->text(), QStringLiteral("Version ") + common::ProgramVersion(4));
        }
        // The point now groups thousands and the comma marks decimals, both when writing and when
        // reading: 1234.5 is "1.234,50", and "1.234,5" reads back as 1234.5.
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
        QCOMPARE(QLocale().toString(1234.5, 'f', 2), QStringLiteral("1.234,50"));
        QCOMPARE(QLocale().toDouble(QStringLiteral("1.234,5")), 1234.5);

        // The program's own formatters must ignore the default locale: a decimal point and no
        // grouping.
        QCOMPARE(common::formatAmount(1234.5, 2), QStringLiteral("1234.50"));
        QCOMPARE(common::formatFixed(0.25, 3), QStringLiteral("0.250"));

        common::WriteIniSetting(QString(), QLatin1String(model::ds_mensaje::seccionNamespace),
                                QLatin1String(model::ds_mensaje::claveNamespace), QStringLiteral("urn:norva:prueba"));
        model::ds_cabezal &ds = *objetos().ds_cabezal;
        // The shared DS object is used by other code too, so it is cleared before the test fills
        // it.
        ds.Inicializar();
        ds.numero = QStringLiteral("COMA-1");
        ds.NombreDcl = QStringLiteral("Agencia");
        ds.TpoTmt = QStringLiteral("D");
        ds.TpoRgC = QStringLiteral("A");
        ds.CodAdu = 1;
        model::ds_contenedor *k = ds.contenedores.Add();
        k->Numero = QStringLiteral("ABCU1234567");
        k->Tamano = QStringLiteral("40HC");
        k->tipo_reg = QStringLiteral("A");
        model::ds_linea *l = ds.lineas.Add();
        l->TipoReg = QStringLiteral("A");
        l->CntBul = 10.5;
        // Amounts with a fraction, so that a comma would show in the output. Both 10.5 and 1520.75
        // are exact in binary, which allows a plain equality check after reading them back.
        l->PesBru = 1520.75;
        // The association repeats the packages and the weight of its line and is tied to the
        // container by number. The container usage list at the end finds the line through that
        // link.
        model::ds_asociacion *a = l->asociaciones.add();
        a->tipo_reg = QStringLiteral("A");
        a->cant_bultos = 10.5;
        a->bruto = 1520.75;
        model::ds_contenedor_asoc *link = a->contenedores.add();
        link->numero = k->Numero;
        link->tipo_reg = QStringLiteral("A");

        const QString mensaje = ds.DAE_Ms(1, QString(), QStringLiteral("0123"),
                                          {*objetos().config_ds, *objetos().empresa_transportista,
                                           *objetos().consignatario, *objetos().ds_declarantes});
        // The weight must be there with a point. The two checks that follow rule out a comma in
        // the weight and in the number of packages.
        QVERIFY2(mensaje.contains(QLatin1String("1520.75")), qPrintable(mensaje));
        QVERIFY(!mensaje.contains(QLatin1String("1520,75")));
        QVERIFY(!mensaje.contains(QLatin1String("10,5")));

        ds.Salvo();
        // Read as text straight from the table, past the model's own conversion. Only the
        // beginning is compared, since the column's scale may add zeros, as in 1520.7500.
        const QString guardado = test::textOf(conn(), QStringLiteral("select PesBru from ds000002 where id = %1").arg(ds.Id));
        QVERIFY2(guardado.startsWith(QLatin1String("1520.75")), qPrintable(guardado));
        // A new object, so the weight compared is the one loaded from the database and not the one
        // still in ds.
        model::ds_cabezal leido(conn());
        QVERIFY(leido.Cargo(ds.Id));
        QCOMPARE(leido.lineas.Count(), 1);
        QCOMPARE(leido.lineas.GetItem(0)->PesBru, 1520.75);

        // The container usage list of the DS window.
        const QList<common::ListRow> filas = ui::ds::filasContenedorEnLineas(leido, QStringLiteral("ABCU1234567"));
        QCOMPARE(filas.size(), 1);
        // The list shows weights with three decimals, hence 1520.750. It is text for the screen,
        // yet it keeps the point.
        QVERIFY2(filas.first().subItems.join(u'|').contains(QLatin1String("1520.750")),
                 qPrintable(filas.first().subItems.join(u'|')));
        // init does not empty the tables of the DS, so the test removes what it saved.
        ds.eliminar();
        QLocale::setDefault(QLocale::c());
    }

    // ---- every dialog ----

    void nombresAccesibles_data()
    {
        QTest::addColumn<int>("dialogo");
        // The row numbers are the cases of the switch in the test, 6 falling to its default. A new
        // dialog needs a case there and a higher limit here.
        for (int i = 0; i < 7; ++i)
            QTest::newRow(qPrintable(QString::number(i))) << i;
    }

    // Every input control and button has a name a screen reader says; Escape
    // cancels; each dialog's picture.
    void nombresAccesibles()
    {
        QFETCH(int, dialogo);
        // With a certificate and a consignee stored, the configuration combo and the consignee
        // list are not empty when the controls are examined.
        guardoCertificado(QStringLiteral("Firma Uno"));
        test::exec(conn(), QStringLiteral("insert into DUA00004 (tipo, codigo, nombre) values (4, 'A-100', 'ACME')"));
        std::unique_ptr<QDialog> d;
        QString nombre;
        switch (dialogo) {
        // Kept in its own type until cargo_form has run, because QDialog does not have that
        // method, and then moved to the common pointer. The consignee list does the same with its
        // search.
        case 0: {
            auto c = std::make_unique<ui::Tconfiguracion>(*objetos().config_ds, *objetos().TX509Certificate);
            c->cargo_form();
            d = std::move(c);
            nombre = QStringLiteral("configuracion_vacia");
            break;
        }
        case 1: d = std::make_unique<ui::Tnuevo_transp>(*objetos().empresa_transportista, *objetos().tipo_doc); nombre = QStringLiteral("transportista"); break;
        case 2: d = std::make_unique<ui::TPido_nombre>(*objetos().empresa_transportista); nombre = QStringLiteral("seleccionar_transportista"); break;
        case 3: d = std::make_unique<ui::Tnuevo_consign>(*objetos().consignatario, *objetos().tipo_doc); nombre = QStringLiteral("consignatario"); break;
        case 4: {
            auto c = std::make_unique<ui::TfrmListaCons>(*objetos().consignatario, *objetos().tipo_doc);
            c->btnBuscarClick();
            d = std::move(c);
            nombre = QStringLiteral("lista_consignatarios");
            break;
        }
        case 5: d = std::make_unique<ui::Tlugar>(*objetos().lugares); nombre = QStringLiteral("lugares"); break;
        default: d = std::make_unique<ui::Tacerca_norva>(); nombre = QStringLiteral("acerca"); break;
        }
        muestro(*d);
        // Compared with an empty list instead of only counted, so a failure prints what the helper
        // found.
        QCOMPARE(test::sinNombreAccesible(d.get()), QStringList());
        test::guardoPantalla(d.get(), nombre);
        // Rejected is also the result a QDialog has before it is closed, so the check that it is
        // no longer visible is the one that shows Escape worked.
        QTest::keyClick(d.get(), Qt::Key_Escape);
        QVERIFY(d->result() == QDialog::Rejected);
        QVERIFY(!d->isVisible());
        // Case 6 builds the about box, which changes the default locale; it is put back for the
        // rows and tests that follow.
        QLocale::setDefault(QLocale::c());
    }

    void ordenDeTabulacion_data()
    {
        // dialogo uses the same numbers as nombresAccesibles, without 2 and 6. Each list ends with
        // its first name again, to check that Tab wraps round to the start.
        QTest::addColumn<int>("dialogo");
        QTest::addColumn<QStringList>("orden");
        QTest::newRow("configuracion") << 0
                                       << QStringList{"nombre", "ruc", "certificados", "importar", "quitar", "idlugar",
                                                      "txtCorreo", "envio", "SpeedButton1", "recep", "SpeedButton2",
                                                      "temporal", "SpeedButton3", "BitBtn1", "BitBtn2", "nombre"};
        QTest::newRow("transportista") << 1 << QStringList{"nombre", "direccion", "tipo", "ruc", "mail", "ok", "cancelar", "nombre"};
        QTest::newRow("consignatario") << 3 << QStringList{"nombre", "tipo", "ruc", "ok", "cancelar", "nombre"};
        QTest::newRow("lista") << 4 << QStringList{"txtNombre", "cboTipo", "txtDoc", "btnBuscar", "lista", "txtNombre"};
        QTest::newRow("lugares") << 5 << QStringList{"pais", "lugares", "codigo", "boton1", "boton2", "pais"};
    }

    // Tab walks the controls top to bottom, left to right.
    void ordenDeTabulacion()
    {
        QFETCH(int, dialogo);
        QFETCH(QStringList, orden);
        std::unique_ptr<QDialog> d;
        // The forms are not loaded here, since the order of the controls does not depend on their
        // data.
        switch (dialogo) {
        case 0: d = std::make_unique<ui::Tconfiguracion>(*objetos().config_ds, *objetos().TX509Certificate); break;
        case 1: d = std::make_unique<ui::Tnuevo_transp>(*objetos().empresa_transportista, *objetos().tipo_doc); break;
        case 3: d = std::make_unique<ui::Tnuevo_consign>(*objetos().consignatario, *objetos().tipo_doc); break;
        case 4: d = std::make_unique<ui::TfrmListaCons>(*objetos().consignatario, *objetos().tipo_doc); break;
        default: d = std::make_unique<ui::Tlugar>(*objetos().lugares); break;
        }
        muestro(*d);
        // Starts from a known control instead of whatever the dialog focuses on opening. The first
        // name of the list must exist, as the pointer is used without a check.
        d->findChild<QWidget *>(orden.first())->setFocus();
        QStringList visto{nombreFoco(*d)};
        for (int i = 1; i < orden.size(); ++i) {
            // Each key goes to the control that has the focus at that moment, so the walk follows
            // the dialog's real chain and not the expected list.
            QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
            visto << nombreFoco(*d);
        }
        QCOMPARE(visto, orden);
        d->reject();
    }

    // Edits stop at the width of the column they are stored in.
    // Another workstation stopped in the middle of its own work holds what a
    // dialog stores: OK ends within LOCKTIMEOUT with the program's words
    // naming what is held, keeps nothing, and the dialog stays open.
    void datosTomadosPorOtroPuesto_data()
    {
        // Each row carries its own lambda. It runs twice in the test, first with the data held and
        // then with it free, so it builds a new dialog every time and returns whether OK was
        // accepted.
        QTest::addColumn<DialogoQueGuarda>("dialogo");
        QTest::addColumn<QString>("palabras");
        QTest::newRow("carrier changed")
            << DialogoQueGuarda{QStringLiteral("update DUA00062 set ruc=ruc where nombre='DEL ESTE'"), QString(),
                                [this] {
                                    // Loads the carrier into the shared object, and
                                    // cargoTransportista then takes it into the dialog. That makes
                                    // OK a change of the existing row, the one the other
                                    // connection holds, and not an insert.
                                    objetos().empresa_transportista->cargo(QStringLiteral("DEL ESTE"));
                                    ui::Tnuevo_transp d(*objetos().empresa_transportista, *objetos().tipo_doc);
                                    d.cargoTransportista();
                                    muestro(d);
                                    tipeo(control<QLineEdit>(d, "direccion"), QStringLiteral("ruta 8"));
                                    aceptar(d, "ok");
                                    return d.result() == QDialog::Accepted;
                                },
                                QStringLiteral("select nombre, direccion from DUA00062 order by nombre")}
            << QStringLiteral("Otro puesto tiene tomado el transportista DEL ESTE: no se guardo nada. Intente de "
                              "nuevo cuando termine.");
        QTest::newRow("new consignee")
            << DialogoQueGuarda{QStringLiteral("update DUA00004 set nombre=nombre where codigo='55'"),
                                QStringLiteral("lock table DUA00004 in share mode"),
                                [this] {
                                    // The same new name is entered in both runs. If the refused
                                    // one had left a row behind, the second would be stopped as a
                                    // duplicate and the test would fail.
                                    ui::Tnuevo_consign d(*objetos().consignatario, *objetos().tipo_doc);
                                    muestro(d);
                                    tipeo(control<QLineEdit>(d, "nombre"), QStringLiteral("nuevo sa"));
                                    elijo(control<QComboBox>(d, "tipo"), QStringLiteral("RUC"));
                                    tipeo(control<QLineEdit>(d, "ruc"), QStringLiteral("77"));
                                    aceptar(d, "ok");
                                    return d.result() == QDialog::Accepted;
                                },
                                QStringLiteral("select tipo, codigo, nombre from DUA00004 order by codigo")}
            << QStringLiteral("Otro puesto tiene tomado el consignatario NUEVO SA: no se guardo nada. Intente de "
                              "nuevo cuando termine.");
        QTest::newRow("place")
            << DialogoQueGuarda{QStringLiteral("update DS000008 set nombre=nombre where codigo='MVD'"), QString(),
                                [this] {
                                    // The place already has the reference MVD, held by the other
                                    // connection. Typing a new reference makes OK write to the
                                    // rows of that place.
                                    ui::Tlugar d(*objetos().lugares);
                                    muestro(d);
                                    elijo(control<QComboBox>(d, "pais"), QStringLiteral("URUGUAY"));
                                    elijo(control<QComboBox>(d, "lugares"), QStringLiteral("MONTEVIDEO"));
                                    tipeo(control<QLineEdit>(d, "codigo"), QStringLiteral("montev"));
                                    aceptar(d, "boton1");
                                    return d.result() == QDialog::Accepted;
                                },
                                QStringLiteral("select codigo, lugar from DS000008 order by codigo")}
            << QStringLiteral("Otro puesto tiene tomado el lugar UY MVD: no se guardo nada. Intente de nuevo cuando "
                              "termine.");
        QTest::newRow("configuration")
            << DialogoQueGuarda{QStringLiteral("update configds set ult_act=ult_act where 1=1"), QString(),
                                [this] {
                                    ui::Tconfiguracion d(*objetos().config_ds, *objetos().TX509Certificate);
                                    d.cargo_form();
                                    muestro(d);
                                    // The last check needs a stored RUC different from this one.
                                    // certificadosListados runs earlier and leaves it empty, and
                                    // init does not touch that table.
                                    tipeo(control<QLineEdit>(d, "ruc"), QStringLiteral("219999990019"));
                                    aceptar(d, "BitBtn1");
                                    return d.result() == QDialog::Accepted;
                                },
                                QStringLiteral("select ruc from configds")}
            << QStringLiteral("Otro puesto tiene tomada la configuracion (una grabacion o un envio sin terminar): "
                              "no se guardo nada. Intente de nuevo cuando el otro puesto termine.");
    }

    void datosTomadosPorOtroPuesto()
    {
        QFETCH(DialogoQueGuarda, dialogo);
        QFETCH(QString, palabras);
        // The engine decides two things: which statement holds the data and how long the refused
        // OK may take.
        const bool postgres = test::TestEnvironment::instance().engine() == test::Engine::Postgresql;
        // Stays in force for the whole test, so that the wait for held data is short enough to
        // measure.
        const test::EsperaCorta espera(conn());
        // The same rows serve all cases, each of which uses one of the tables. They give the
        // updates of the other connection something to hold.
        test::execAll(conn(), {QStringLiteral("insert into DUA00062 (nombre, direccion, ruc, tipo_doc) "
                                              "values ('DEL ESTE', 'RAMBLA', '210000000011', 1)"),
                               QStringLiteral("insert into DUA00004 (tipo, codigo, nombre) values (1, '55', 'EXISTE SA')"),
                               QStringLiteral("insert into DS000008 (codigo, lugar, nombre) values ('MVD', 'UY MVD', 'MONTEVIDEO')")});
        const QStringList antes = test::rows(conn(), dialogo.guardado);

        // A second connection to the same database plays the other workstation; a lock taken on
        // conn() itself would not make the dialog wait.
        auto otro = test::TestEnvironment::instance().connect(conn().Alias);
        {
            // Lives in this block, and its end frees the data for the second half of the test. No
            // commit is needed: the statements run in it do not change any value.
            common::Transaction detenido(*otro);
            // An empty PostgreSQL statement means the general one serves there too. Only the new
            // consignee has its own, because an insert does not wait for a row that someone else
            // has locked.
            test::exec(*otro, postgres && !dialogo.retencionPostgres.isEmpty() ? dialogo.retencionPostgres
                                                                             : dialogo.retencion);
            test::ScopedRecordingPresenter mensajes;
            QElapsedTimer reloj;
            reloj.start();
            QVERIFY(!dialogo.acepto());
            // LOCKTIMEOUT is 1 s; SQLite's driver waits out the Timeout of its data source twice.
            QVERIFY2(reloj.elapsed() < (postgres ? 4000 : 15000), qPrintable(QString::number(reloj.elapsed())));
            QCOMPARE(mensajes->texts(PresenterCall::Kind::Error), QStringList{palabras});
            // One call in total, so no system-error window or notice may come along with the
            // program's message.
            QCOMPARE(mensajes->calls().size(), 1);
        }
        QCOMPARE(test::rows(conn(), dialogo.guardado), antes);

        // Once the other workstation is done, the same OK stores.
        test::ScopedRecordingPresenter mensajes;
        // The lambda runs again unchanged. Its success shows that the refusal came from the held
        // data and not from what was typed.
        QVERIFY(dialogo.acepto());
        QCOMPARE(mensajes->calls().size(), 0);
        // Guards against an OK that closes the dialog without writing anything.
        QVERIFY(test::rows(conn(), dialogo.guardado) != antes);
    }

    // A failure the program has not told in its own words, here a table gone,
    // is a fault: OK shows the system-error window with the database's text,
    // stores nothing, and the dialog stays open.
    void tablaQueFalta()
    {
        const test::ClicQueLanza clic;
        // Built and filled while the table still exists, so that the failure comes from OK and not
        // from opening the dialog.
        ui::Tnuevo_transp d(*objetos().empresa_transportista, *objetos().tipo_doc);
        muestro(d);
        tipeo(control<QLineEdit>(d, "nombre"), QStringLiteral("trans sur"));
        elijo(control<QComboBox>(d, "tipo"), QStringLiteral("RUC"));
        tipeo(control<QLineEdit>(d, "ruc"), QStringLiteral("2100"));
        test::exec(conn(), QStringLiteral("alter table DUA00062 rename to DUA00062_fuera"));
        {
            // Gives the table its name back however the block ends. A failed QCOMPARE returns at
            // once, and without this guard the delete in init would fail for the tests that
            // follow.
            const auto vuelve = qScopeGuard(
                [this] { test::exec(conn(), QStringLiteral("alter table DUA00062_fuera rename to DUA00062")); });
            test::ScopedRecordingPresenter mensajes;
            aceptar(d, "ok");

            // This kind is for messages in the program's own words; the failure must arrive as one
            // system error and not as one of these.
            QCOMPARE(mensajes->texts(PresenterCall::Kind::Error), QStringList());
            QCOMPARE(mensajes->calls().size(), 1);
            const PresenterCall &llamada = mensajes->calls().first();
            QCOMPARE(llamada.kind, PresenterCall::Kind::SystemError);
            QCOMPARE(llamada.form, d.objectName());
            // The database's text must name the table. Case is ignored because PostgreSQL folds
            // unquoted names to lower case.
            QVERIFY2(llamada.errorText.contains(QLatin1String("DUA00062"), Qt::CaseInsensitive),
                     qPrintable(llamada.errorText));
            QVERIFY(d.isVisible());
            // Rejected is the value a QDialog starts with, so here it means that OK did not
            // accept; that the dialog is still open is shown by the visibility check.
            QCOMPARE(d.result(), int(QDialog::Rejected));
        }
        // Counted outside the block, once the guard has restored the name; inside it there would
        // be no table to count.
        QCOMPARE(test::count(conn(), QStringLiteral("DUA00062")), 0);
    }

    // The dialogs are built but not shown or loaded, so the limits have to be set by the
    // constructors. These widths are what cuts the overlong texts typed in the other tests, such
    // as the 30 characters of the agency name.
    void limitesDeLasEdiciones()
    {
        ui::Tconfiguracion c(*objetos().config_ds, *objetos().TX509Certificate);
        QCOMPARE(control<QLineEdit>(c, "idlugar")->maxLength(), 4);
        QCOMPARE(control<QLineEdit>(c, "nombre")->maxLength(), 30);
        QCOMPARE(control<QLineEdit>(c, "ruc")->maxLength(), 12);
        ui::Tnuevo_transp t(*objetos().empresa_transportista, *objetos().tipo_doc);
        QCOMPARE(control<QLineEdit>(t, "nombre")->maxLength(), 30);
        QCOMPARE(control<QLineEdit>(t, "direccion")->maxLength(), 30);
        QCOMPARE(control<QLineEdit>(t, "ruc")->maxLength(), 12);
        QCOMPARE(control<QLineEdit>(t, "mail")->maxLength(), 200);
        ui::Tnuevo_consign n(*objetos().consignatario, *objetos().tipo_doc);
        QCOMPARE(control<QLineEdit>(n, "nombre")->maxLength(), 30);
        QCOMPARE(control<QLineEdit>(n, "ruc")->maxLength(), 12);
        ui::TfrmListaCons l(*objetos().consignatario, *objetos().tipo_doc);
        QCOMPARE(control<QLineEdit>(l, "txtDoc")->maxLength(), 12);
        ui::Tlugar g(*objetos().lugares);
        // Six characters just hold a place's own code such as "UY MVD", blank included, and turn
        // "montevideo" into MONTEV.
        QCOMPARE(control<QLineEdit>(g, "codigo")->maxLength(), 6);
    }
};

// Supplies main() for this test class. The moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp and not in a header.
NORVA_DB_GUARDED_TEST_MAIN(MasterTest)
#include "master_test.moc"
