/*
 * Drives the dialogs for containers, attached documents and country choice as a user would, and
 * checks messages, focus, result and the data written back. The test slots share one fixture and
 * one DS object, which is emptied before every test row and, where a test needs it, refilled with
 * three lines and two containers. A typical test prepares the model, builds a dialog over it,
 * shows it without blocking, types or clicks, then compares what the recording presenter caught.
 * Tables in the _data slots supply the rows for the slot of the same name. The last tests check
 * the dialogs' common behaviour and save pictures.
 */
#include "support/controles.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"
#include "support/ui_fixture.h"

#include <common/widgets/combo_fill.h>
#include <common/widgets/combo_routines.h>
#include <common/widgets/list_view_ex.h>
#include <model/catalogs/tamano_cont.h>
#include <model/ds_cabezal.h>
#include <ui/ds/ds_formDoc.h>
#include <ui/ds/ds_formagregarcont.h>
#include <ui/ds/ds_formasocontlineas.h>
#include <ui/ds/ds_formcontenedor.h>
#include <ui/ds/ds_formconts.h>
#include <ui/ds/frmSelPais.h>
#include <ui/ds/item_checks.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTest>

#include <functional>
#include <memory>

using norva::test::control;
using norva::test::elijo;
using norva::test::tipeo;
using norva::test::nombreFoco;

using namespace norva;
using test::PresenterCall;

namespace {

const QString numeroBueno = QStringLiteral("CSQU-305438-3"); // ISO 6346 check digit 3
// The digit is valid here too: the weighted sum is 2808 = 255 * 11 + 3. A wrong digit would bring
// up the question in tests that expect none.
const QString otroNumero = QStringLiteral("MSKU-907032-3");

// A dialog shown as the modal runner shows it, so focus moves as for a user.
void muestro(QDialog &d)
{
    // show() is used and not exec(), which would block the test in its own event loop before it
    // could type or click.
    d.show();
    d.activateWindow();
    // Delivers the pending show and activation events, so that a focus check made right afterwards
    // sees the settled state.
    QApplication::processEvents();
}

// Adds one association to the line: tipo 0 carries a manifest number, another tipo a stock number.
// An empty contenedor leaves the association without containers, which the list tests need for a
// row that links nothing.
model::ds_asociacion *asociacion(model::ds_linea *linea, int tipo, const QString &contenedor)
{
    // The element is added before Count() is read below, so the first association of a line gets
    // 2026M1 and not 2026M0.
    model::ds_asociacion *a = linea->asociaciones.add();
    a->tipo = tipo;
    if (tipo == 0)
        a->numero_manif = QStringLiteral("2026M%1").arg(linea->asociaciones.Count());
    else
        a->nro_stock = 4512;
    a->cant_bultos = 10.5;
    // Four decimals on purpose: the list shows three, so the expected text 1234.568 also proves
    // the rounding.
    a->bruto = 1234.5678;
    if (!contenedor.isEmpty())
        a->contenedores.add()->numero = contenedor;
    return a;
}

// Adds a container straight to the model, past the dialog's checks, with one seal entry per
// string; an empty list gives a container without seals.
void agregoContenedor(model::ds_cabezal &ds, const QString &numero, const QString &tamano,
                      const QStringList &precintos)
{
    model::ds_contenedor *c = ds.contenedores.Add();
    c->Numero = numero;
    c->Tamano = tamano;
    c->tipo_reg = QStringLiteral("A");
    for (const QString &p : precintos)
        c->precintos.add()->precinto = p;
}

} // namespace

// Qt Test runs the private slots in order of declaration, and init() before each data row as well
// as before each plain test. A row can therefore change the shared DS freely, but must build what
// it needs itself.
class ItemsTest : public QObject
{
    Q_OBJECT

private:
    // Built in initTestCase and released in cleanupTestCase. The accessors below dereference it
    // unchecked, so they may be called only between those two slots.
    std::unique_ptr<test::UiBase> m_base;

    ui::ObjetosCompartidos &objetos() { return m_base->objetos(); }
    // Hands out the shared object itself, not a copy: what a dialog writes through it is what the
    // test reads back.
    model::ds_cabezal &ds() { return *objetos().ds_cabezal; }
    const ui::ds::CatalogosDs &catalogos() { return m_base->catalogosDs(); }

    // Three lines: the first two take their goods from container numeroBueno
    // (a manifest line and a stock entry), the third from otroNumero.
    void dsConTresLineas()
    {
        ds().Inicializar();
        // Three seals, one more than the container list has columns for, so listaContenedores can
        // tell that the third is left out.
        agregoContenedor(ds(), numeroBueno, QStringLiteral("22G1"), {QStringLiteral("SEAL-001"), QStringLiteral("SEAL-002"), QStringLiteral("SEAL-003")});
        agregoContenedor(ds(), otroNumero, QStringLiteral("45G1"), {QStringLiteral("P-77")});
        // The order matters: expected captions and image lists elsewhere count these lines as 1, 2
        // and 3.
        asociacion(ds().lineas.Add(), 0, numeroBueno);
        asociacion(ds().lineas.Add(), 1, numeroBueno);
        asociacion(ds().lineas.Add(), 0, otroNumero);
    }

private Q_SLOTS:
    void initTestCase() { m_base = std::make_unique<test::UiBase>(QStringLiteral("ITEMS")); }
    void cleanupTestCase() { m_base.reset(); }
    // Keeps containers and documents added by one row from reaching the next, where they could
    // turn a new number into a duplicate.
    void init() { ds().Inicializar(); }

    // OK of the container dialog, step by step: empty number, check digit
    // question and its two answers, size, a number the DS already has; an
    // existing container (number not editable) only gets the number and size checks.
    void contenedorOk_data()
    {
        // tecleado is the number entered; nuevo tells a new container from a stored one; respuesta
        // is the answer waiting for the check digit question, should it be asked. errores and
        // preguntas list the exact messages in order, and foco is the control that holds the focus
        // after OK is clicked.
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<bool>("nuevo");
        QTest::addColumn<bool>("conTamano");
        QTest::addColumn<bool>("respuesta");
        QTest::addColumn<QStringList>("errores");
        QTest::addColumn<QStringList>("preguntas");
        QTest::addColumn<QString>("foco");
        QTest::addColumn<bool>("aceptado");

        // For CSQU305438 the letters count 13, 30, 28 and 32, and the ten weights double from 1 to
        // 512. The sum is 6185 = 562 * 11 + 3, hence the calculated 3 against the typed 5.
        const QString aviso5 = QStringLiteral(
            "Atencion: Digito control no verifica!! Continua? Digito Ingresado: 5 - Digito Calculado: 3");
        const QString existe = QStringLiteral(
            "Ese contenedor ya existe en el DS. Ingreselo con la opcion \"Agregar\"");
        // Size and answer are both good here, so the missing number alone must stop the dialog.
        QTest::newRow("sin numero") << QString() << true << true << true
                                    << QStringList{QStringLiteral("Debe definir Numero de Contenedor")}
                                    << QStringList() << QStringLiteral("edtnumero") << false;
        // Sum 872 = 79 * 11 + 3, so the typed 3 agrees and no question is asked. The number is not
        // in the DS either, so the dialog closes.
        QTest::newRow("digito correcto") << QStringLiteral("MAEU0000013") << true << true << true << QStringList()
                                         << QStringList() << QStringLiteral("OKBtn") << true;
        QTest::newRow("digito distinto, No") << QStringLiteral("CSQU3054385") << true << true << false
                                             << QStringList() << QStringList{aviso5} << QStringLiteral("edtnumero")
                                             << false;
        // Accepted although CSQU-305438-3 is stored: the duplicate check compares the digit too,
        // and with a 5 the number counts as another one.
        QTest::newRow("digito distinto, OK") << QStringLiteral("CSQU3054385") << true << true << true
                                             << QStringList() << QStringList{aviso5} << QStringLiteral("OKBtn")
                                             << true;
        // Sum 5529 = 502 * 11 + 7. A missing check digit alone does not make the number
        // incomplete; it is read as 0 and leads to the question instead.
        QTest::newRow("digito en blanco") << QStringLiteral("TGHU123456") << true << true << false << QStringList()
                                          << QStringList{QStringLiteral("Atencion: Digito control no verifica!! "
                                                                        "Continua? Digito Ingresado: 0 - Digito "
                                                                        "Calculado: 7")}
                                          << QStringLiteral("edtnumero") << false;
        QTest::newRow("sin tamano") << QStringLiteral("MAEU0000013") << true << false << true
                                    << QStringList{QStringLiteral("Debe definir Tamaño del Contenedor")}
                                    << QStringList() << QStringLiteral("tamano") << false;
        // Unlike the other refusals, this one leaves the focus on the OK button.
        QTest::newRow("ya en el DS") << QStringLiteral("CSQU3054383") << true << true << true
                                     << QStringList{existe} << QStringList() << QStringLiteral("OKBtn") << false;
        // Both faults at once: only the size error appears, so the size is checked before the
        // duplicate and the first failure ends the checks.
        QTest::newRow("ya en el DS, sin tamano") << QStringLiteral("CSQU3054383") << true << false << true
                                                 << QStringList{QStringLiteral("Debe definir Tamaño del Contenedor")}
                                                 << QStringList() << QStringLiteral("tamano") << false;
        // The queued answer is No, so a question asked by mistake would show up both in preguntas
        // and as a refusal.
        QTest::newRow("existente, digito distinto") << QStringLiteral("CSQU-305438-5") << false << true << false
                                                    << QStringList() << QStringList()
                                                    << QStringLiteral("OKBtn") << true;
        // A stored container is found in the DS under its own number, so a duplicate check here
        // would make it impossible to edit.
        QTest::newRow("existente, ya en el DS") << numeroBueno << false << true << false << QStringList()
                                                << QStringList() << QStringLiteral("OKBtn") << true;
        QTest::newRow("existente sin tamano") << numeroBueno << false << false << true
                                              << QStringList{QStringLiteral("Debe definir Tamaño del Contenedor")}
                                              << QStringList() << QStringLiteral("tamano") << false;
        // A new number must fill the owner code and the serial before any question.
        const QStringList incompleto{QStringLiteral("Numero de Contenedor incompleto")};
        // Owner code complete, but only two of the six serial digits.
        QTest::newRow("serie a medias") << QStringLiteral("MSCU12") << true << true << true << incompleto
                                        << QStringList() << QStringLiteral("edtnumero") << false;
        // Two letters of four; the mask moves the digits on to the serial, so both parts are left
        // incomplete.
        QTest::newRow("letras a medias") << QStringLiteral("AB12") << true << true << true << incompleto
                                         << QStringList() << QStringLiteral("edtnumero") << false;
        // Five serial digits, the nearest miss: one more and the check digit question would come
        // instead.
        QTest::newRow("falta un digito de la serie") << QStringLiteral("CSQU30543") << true << true << true
                                                     << incompleto << QStringList() << QStringLiteral("edtnumero")
                                                     << false;
        // Shows that completeness comes before size: with both wrong, only the number is reported
        // and the focus goes back to it.
        QTest::newRow("a medias sin tamano") << QStringLiteral("MSCU12") << true << false << true << incompleto
                                             << QStringList() << QStringLiteral("edtnumero") << false;
        // A stored container keeps the number it has; only its size and seals change.
        QTest::newRow("existente a medias") << QStringLiteral("AB  -12    - ") << false << true << true
                                            << QStringList() << QStringList() << QStringLiteral("OKBtn") << true;
    }

    void contenedorOk()
    {
        QFETCH(QString, tecleado);
        QFETCH(bool, nuevo);
        QFETCH(bool, conTamano);
        QFETCH(bool, respuesta);
        QFETCH(QStringList, errores);
        QFETCH(QStringList, preguntas);
        QFETCH(QString, foco);
        QFETCH(bool, aceptado);

        dsConTresLineas();
        test::ScopedRecordingPresenter mensajes;
        // Queued before OK is clicked, because the question is answered from this queue during the
        // click. Rows that expect no question simply leave it unused.
        mensajes->queueConfirm(respuesta);
        ui::Tds_frmcontenedor d(ds().contenedores, catalogos());
        muestro(d);
        if (nuevo) {
            tipeo(control<QLineEdit>(d, "edtnumero"), tecleado);
        } else {
            // As the opener shows a stored container.
            control<QLineEdit>(d, "edtnumero")->setText(tecleado);
            // The disabled field is all that tells the dialog here that the container is stored;
            // left enabled, the number would be checked as a new one.
            control<QLineEdit>(d, "edtnumero")->setEnabled(false);
        }
        // Skipping this leaves the combo with nothing selected, which is how the dialog starts,
        // and gives the rows without a size.
        if (conTamano)
            elijo(control<QComboBox>(d, "tamano"), objetos().tamano_cont->doy_nombre(QStringLiteral("22G1")));
        QTest::mouseClick(control<QPushButton>(d, "OKBtn"), Qt::LeftButton);

        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error), errores);
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Confirm), preguntas);
        // After a refusal the focus shows which field the user is sent to; after acceptance it is
        // still on the clicked button.
        QCOMPARE(nombreFoco(d), foco);
        // A QDialog that was never closed also reports Rejected, so the result alone cannot tell a
        // refused OK from a cancelled dialog. The visibility check after it proves that a refused
        // dialog stays open.
        QCOMPARE(d.result() == QDialog::Accepted, aceptado);
        QCOMPARE(d.isVisible(), !aceptado);
    }

    // The question names both digits; a remainder of 10 is the digit 0 and a
    // blank digit reads as 0.
    void avisoDigito_data()
    {
        // An empty aviso means that no question is due.
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("aviso");
        const QString pregunta = QStringLiteral(
            "Atencion: Digito control no verifica!! Continua? Digito Ingresado: %1 - Digito Calculado: %2");
        QTest::newRow("correcto") << numeroBueno << QString();
        // For MSCU000006 the sum is 3464 = 314 * 11 + 10. A remainder of 10 does not fit one digit
        // and counts as 0, so the typed 0 is right.
        QTest::newRow("resto 10, digito 0") << QStringLiteral("MSCU-000006-0") << QString();
        QTest::newRow("resto 10, digito 1") << QStringLiteral("MSCU-000006-1") << pregunta.arg(1).arg(0);
        // Blank reads as 0 and the calculated digit is 0 as well, so even a missing digit raises
        // no question here.
        QTest::newRow("digito en blanco, resto 10") << QStringLiteral("MSCU-000006- ") << QString();
        QTest::newRow("distinto") << QStringLiteral("CSQU-305438-9") << pregunta.arg(9).arg(3);
    }

    void avisoDigito()
    {
        QFETCH(QString, numero);
        QFETCH(QString, aviso);
        // The function returns an optional; value_or turns no warning into the empty string, so
        // one comparison serves both kinds of row.
        QCOMPARE(ui::ds::avisoDigitoControl(numero).value_or(QString()), aviso);
    }

    // The mask takes capital letters and digits in their places only; what the
    // opener reads keeps the blank places as spaces.
    void contenedorMascara_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("numero");
        // Lower case typed, capitals read back, with the dashes put in by the mask and not by the
        // user.
        QTest::newRow("minusculas") << QStringLiteral("csqu3054383") << numeroBueno;
        // A letter has no place among the digits, nor a digit before the serial.
        QTest::newRow("letras fuera de lugar") << QStringLiteral("csqux305438z3") << numeroBueno;
        // This row is measured against the same function that names the empty number; the fixed
        // text at the end of contenedorMascara keeps the pair from being wrong together.
        QTest::newRow("nada") << QString() << ui::ds::numeroContenedorVacio();
        // A digit typed in a letter place goes to the serial's first place.
        QTest::newRow("a medias") << QStringLiteral("AB12") << QStringLiteral("AB  -12    - ");
        // All ten places before the digit are filled, and the digit's own place comes back as a
        // space, not cut off.
        QTest::newRow("sin digito") << QStringLiteral("CSQU305438") << QStringLiteral("CSQU-305438- ");
    }

    void contenedorMascara()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, numero);
        ui::Tds_frmcontenedor d(ds().contenedores, catalogos());
        muestro(d);
        tipeo(control<QLineEdit>(d, "edtnumero"), tecleado);
        QCOMPARE(d.numero(), numero);
        // Four blanks, a dash, six blanks, a dash and one blank: 13 characters, the same length as
        // a complete number.
        QCOMPARE(ui::ds::numeroContenedorVacio(), QStringLiteral("    -      - "));
    }

    // The sizes come from the catalog, nothing selected; seals take 12
    // characters; package and weight stay hidden with their labels.
    void contenedorControles()
    {
        ui::Tds_frmcontenedor d(ds().contenedores, catalogos());
        common::ComboItems tamanos;
        // A second list filled from the same catalog serves as the reference, so the test does not
        // depend on how many sizes the catalog holds.
        objetos().tamano_cont->cargo_combo(tamanos);
        QCOMPARE(control<QComboBox>(d, "tamano")->count(), tamanos.count());
        QCOMPARE(control<QComboBox>(d, "tamano")->itemText(0), tamanos.texts().first());
        // With the first size preselected, a user could accept a size never chosen, and the
        // missing size error could not occur.
        QCOMPARE(control<QComboBox>(d, "tamano")->currentIndex(), -1);
        muestro(d);
        tipeo(control<QLineEdit>(d, "precinto3"), QStringLiteral("ABCDEFGHIJKLMNO"));
        QCOMPARE(control<QLineEdit>(d, "precinto3")->text(), QStringLiteral("ABCDEFGHIJKL"));
        // The casts give the braced list a single element type; QLineEdit and QLabel pointers
        // mixed would not let the loop deduce one.
        for (QWidget *w : {static_cast<QWidget *>(control<QLineEdit>(d, "bultos")), static_cast<QWidget *>(control<QLineEdit>(d, "peso")),
                           static_cast<QWidget *>(control<QLabel>(d, "lblBultos")), static_cast<QWidget *>(control<QLabel>(d, "lblPeso"))})
            QVERIFY2(w->isHidden(), qPrintable(w->objectName()));

        // Tab walks the visible controls in reading order.
        control<QLineEdit>(d, "edtnumero")->setFocus();
        QStringList orden{nombreFoco(d)};
        // Seven Tab presses after the starting control give the eight names expected below. Each
        // key goes to the control that has the focus at that moment, so the walk follows the
        // dialog's real tab order and skips hidden fields.
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
            orden << nombreFoco(d);
        }
        QCOMPARE(orden, (QStringList{"edtnumero", "tamano", "precinto1", "precinto2", "precinto3", "precinto4",
                                     "OKBtn", "CancelBtn"}));
    }

    // Choosing a DS container: refused until one is chosen.
    void agregarContenedorOk_data()
    {
        // An empty elegido means that the user clicks OK without choosing.
        QTest::addColumn<QString>("elegido");
        QTest::addColumn<QStringList>("errores");
        QTest::addColumn<bool>("aceptado");
        QTest::newRow("ninguno") << QString() << QStringList{QStringLiteral("Debe seleccionar el contenedor")}
                                 << false;
        QTest::newRow("uno") << otroNumero << QStringList() << true;
    }

    void agregarContenedorOk()
    {
        QFETCH(QString, elegido);
        QFETCH(QStringList, errores);
        QFETCH(bool, aceptado);
        dsConTresLineas();
        test::ScopedRecordingPresenter mensajes;
        // As the opener fills it: two candidates, none preselected.
        common::ComboItems candidatos;
        // The first argument lists the numbers to leave out; empty here, so both containers are
        // offered. With two candidates nothing is preselected, whereas a single one is, as
        // pantallas checks.
        ds().contenedores.cargar_combo({}, candidatos);
        ui::Tds_frmAgregarCont d(candidatos);
        QCOMPARE(control<QComboBox>(d, "lista_cont")->currentIndex(), -1);
        muestro(d);
        if (!elegido.isEmpty())
            elijo(control<QComboBox>(d, "lista_cont"), elegido);
        QTest::mouseClick(control<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error), errores);
        QCOMPARE(d.result() == QDialog::Accepted, aceptado);
        // A refusal moves the focus from the clicked button to the list, where the user has to
        // act.
        QCOMPARE(nombreFoco(d), aceptado ? QStringLiteral("BitBtn1") : QStringLiteral("lista_cont"));
        if (aceptado)
            QCOMPARE(control<QComboBox>(d, "lista_cont")->currentText(), elegido);
        // The package and weight fields exist in this dialog too, but must stay out of sight.
        QVERIFY(control<QLineEdit>(d, "bultos")->isHidden() && control<QLineEdit>(d, "peso")->isHidden());
    }

    void paisOk_data()
    {
        QTest::addColumn<QString>("elegido");
        QTest::addColumn<QStringList>("errores");
        QTest::addColumn<bool>("aceptado");
        QTest::newRow("ninguno") << QString() << QStringList{QStringLiteral("Debe seleccionar Pais")} << false;
        QTest::newRow("alemania") << QStringLiteral("ALEMANIA") << QStringList() << true;
    }

    void paisOk()
    {
        QFETCH(QString, elegido);
        QFETCH(QStringList, errores);
        QFETCH(bool, aceptado);
        test::ScopedRecordingPresenter mensajes;
        ui::TFormSelPais d(*objetos().TPaises);
        // A lower bound and not an exact count, so the test stands when the catalog gains a
        // country but fails when the list loads empty or cut short.
        QVERIFY(control<QComboBox>(d, "paises")->count() > 200);
        QCOMPARE(control<QComboBox>(d, "paises")->currentIndex(), -1);
        muestro(d);
        if (!elegido.isEmpty())
            elijo(control<QComboBox>(d, "paises"), elegido);
        QTest::mouseClick(control<QPushButton>(d, "botonOk"), Qt::LeftButton);
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error), errores);
        QCOMPARE(d.result() == QDialog::Accepted, aceptado);
        QCOMPARE(nombreFoco(d), aceptado ? QStringLiteral("botonOk") : QStringLiteral("paises"));
        if (aceptado)
            QCOMPARE(control<QComboBox>(d, "paises")->currentText(), elegido);
    }

    // The document dialog refuses OK without a line or a kind, and then
    // leaves the document as it was.
    void documentoOk_data()
    {
        // linea and codigo are put into the document before the dialog opens. An invalid value
        // finds no entry in its combo and leaves it unselected, which is how the refusals are
        // provoked.
        QTest::addColumn<int>("linea");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QStringList>("errores");
        QTest::addColumn<QString>("foco");
        QTest::addColumn<bool>("aceptado");
        // The DS has three lines, so 7 matches none. The code is valid, which leaves the line as
        // the only cause of the error.
        QTest::newRow("sin linea") << 7 << QStringLiteral("1")
                                   << QStringList{QStringLiteral("Debe seleccionar Linea MS")}
                                   << QStringLiteral("lineas") << false;
        // The line is valid here, and a code the catalog does not have leaves the kind unselected.
        QTest::newRow("sin tipo") << 1 << QStringLiteral("99")
                                  << QStringList{QStringLiteral("Debe seleccionar tipo de documento")}
                                  << QStringLiteral("tipo") << false;
        QTest::newRow("completo") << 0 << QStringLiteral("1") << QStringList() << QStringLiteral("botonOk")
                                  << true;
    }

    void documentoOk()
    {
        QFETCH(int, linea);
        QFETCH(QString, codigo);
        QFETCH(QStringList, errores);
        QFETCH(QString, foco);
        QFETCH(bool, aceptado);
        dsConTresLineas();
        model::ds_documento *doc = ds().documentos.add();
        doc->linea = linea;
        doc->CodigoDocumento = codigo;
        doc->NumeroDocumento = QStringLiteral("F-1");
        test::ScopedRecordingPresenter mensajes;
        ui::TfrmDSDoc d(*doc, ds().lineas, *objetos().certif_dna);
        // Must come after the document is filled, since it copies the values into the controls;
        // without it OK would judge empty controls.
        d.cargo_form();
        muestro(d);
        QTest::mouseClick(control<QPushButton>(d, "botonOk"), Qt::LeftButton);
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error), errores);
        QCOMPARE(nombreFoco(d), foco);
        QCOMPARE(d.result() == QDialog::Accepted, aceptado);
        QCOMPARE(doc->linea, linea);
        QCOMPARE(doc->CodigoDocumento, codigo);
        // An accepted document without a mark gets A; a refused one stays unmarked, which shows
        // that nothing was written.
        QCOMPARE(doc->TipoReg, aceptado ? QStringLiteral("A") : QString());
    }

    // cargo_form shows the document, the user changes each control, OK writes
    // them into doc; a document on the DS as a whole is line "000", stored as 0.
    void documentoEscribeDoc()
    {
        dsConTresLineas();
        model::ds_documento *doc = ds().documentos.add();
        doc->linea = 2;
        doc->CodigoDocumento = QStringLiteral("3");
        doc->NumeroDocumento = QStringLiteral("CO-2026-15");
        doc->NumeroImagen = 77;
        doc->TipoReg = QStringLiteral("M");
        test::ScopedRecordingPresenter mensajes;
        ui::TfrmDSDoc d(*doc, ds().lineas, *objetos().certif_dna);
        d.cargo_form();

        // Four entries for three lines: 000 for the whole DS comes first, so the index in the
        // combo equals the line number.
        QCOMPARE(control<QComboBox>(d, "lineas")->count(), 4);
        QCOMPARE(control<QComboBox>(d, "lineas")->itemText(0), QStringLiteral("000"));
        QCOMPARE(control<QComboBox>(d, "lineas")->itemText(3), QStringLiteral("003"));
        QCOMPARE(control<QComboBox>(d, "lineas")->currentText(), QStringLiteral("002"));
        QCOMPARE(control<QComboBox>(d, "codigos")->currentText(), QStringLiteral("3"));
        QCOMPARE(control<QComboBox>(d, "tipo")->currentText(), QStringLiteral("CERTIFICADO DE ORIGEN"));
        QCOMPARE(control<QLineEdit>(d, "numero")->text(), QStringLiteral("CO-2026-15"));
        QCOMPARE(control<QLineEdit>(d, "imagen")->text(), QStringLiteral("77"));
        // alignment() also carries the vertical flags, so the mask is needed to compare the
        // horizontal part alone.
        QCOMPARE(control<QLineEdit>(d, "imagen")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        test::guardoPantalla(&d, QStringLiteral("documento"));

        muestro(d);
        // The code follows the name, and the name the code.
        elijo(control<QComboBox>(d, "tipo"), QStringLiteral("LISTA DE EMPAQUE"));
        QCOMPARE(control<QComboBox>(d, "codigos")->currentText(), QStringLiteral("6"));
        elijo(control<QComboBox>(d, "codigos"), QStringLiteral("1"));
        QCOMPARE(control<QComboBox>(d, "tipo")->currentText(), QStringLiteral("FACTURA COMERCIAL"));
        elijo(control<QComboBox>(d, "lineas"), QStringLiteral("000"));
        // 35 characters typed, 25 kept: the nine of FAC-0001- and then 16 letters, up to P.
        tipeo(control<QLineEdit>(d, "numero"), QStringLiteral("FAC-0001-ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        QCOMPARE(control<QLineEdit>(d, "numero")->text().size(), 25);
        // Selecting the old 77 first lets the typed digits replace it. The x is refused and typing
        // goes on after it, so 12x3 leaves 123.
        control<QLineEdit>(d, "imagen")->selectAll();
        QTest::keyClicks(control<QLineEdit>(d, "imagen"), QStringLiteral("12x3"));
        QCOMPARE(control<QLineEdit>(d, "imagen")->text(), QStringLiteral("123"));
        QTest::mouseClick(control<QPushButton>(d, "botonOk"), Qt::LeftButton);

        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(mensajes->calls().isEmpty());
        QCOMPARE(doc->linea, 0);
        QCOMPARE(doc->CodigoDocumento, QStringLiteral("1"));
        QCOMPARE(doc->NumeroDocumento, QStringLiteral("FAC-0001-ABCDEFGHIJKLMNOP"));
        QCOMPARE(doc->NumeroImagen, 123);
        QCOMPARE(doc->TipoReg, QStringLiteral("M")); // a mark it had stays
    }

    // The image number takes what the user types after clicking into it, on a
    // new document and after the number a document has.
    void documentoImagenTecleada_data()
    {
        // antes is the number the document starts with; alFinal says whether the click lands at
        // the right end of the field or in its middle.
        QTest::addColumn<int>("antes");
        QTest::addColumn<bool>("alFinal");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<int>("despues");
        QTest::newRow("documento nuevo") << 0 << false << QStringLiteral("15") << 15;
        QTest::newRow("tras el numero que tiene") << 77 << true << QStringLiteral("1") << 771;
        // Eleven digits typed, nine kept. The largest nine-digit value, 999999999, still fits in
        // an int, so the conversion cannot overflow.
        QTest::newRow("nueve digitos como maximo") << 0 << false << QStringLiteral("12345678901") << 123456789;
    }

    void documentoImagenTecleada()
    {
        QFETCH(int, antes);
        QFETCH(bool, alFinal);
        QFETCH(QString, tecleado);
        QFETCH(int, despues);
        dsConTresLineas();
        model::ds_documento *doc = ds().documentos.add();
        doc->linea = 1;
        doc->CodigoDocumento = QStringLiteral("1");
        doc->NumeroImagen = antes;
        ui::TfrmDSDoc d(*doc, ds().lineas, *objetos().certif_dna);
        d.cargo_form();
        muestro(d);
        QLineEdit *imagen = control<QLineEdit>(d, "imagen");
        const QRect r = imagen->rect();
        // The text is right-aligned, so a click three pixels inside the right edge puts the cursor
        // behind the last digit: 1 typed after 77 gives 771, not 177.
        QTest::mouseClick(imagen, Qt::LeftButton, {}, alFinal ? QPoint(r.right() - 3, r.center().y()) : r.center());
        QCOMPARE(nombreFoco(d), QStringLiteral("imagen"));
        QTest::keyClicks(imagen, tecleado);
        QTest::mouseClick(control<QPushButton>(d, "botonOk"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(doc->NumeroImagen, despues);
    }

    // The associations of the DS for one container: every association, marked
    // by whether it links the container.
    void contenedorEnLineas_data()
    {
        QTest::addColumn<QString>("numero");
        // One entry per expected row: image 0 marks an association that links the container, 1 one
        // that does not. The length of the list is also the expected row count.
        QTest::addColumn<QList<int>>("imagenes");
        QTest::newRow("compartido por dos lineas") << numeroBueno << QList<int>{0, 0, 1};
        QTest::newRow("de una linea") << otroNumero << QList<int>{1, 1, 0};
        // contenedorEnLineas adds this container itself. It is in the DS but no association names
        // it, so the three rows are still listed, none of them linked.
        QTest::newRow("sin asociaciones") << QStringLiteral("TGHU-123456-7") << QList<int>{1, 1, 1};
        // A number the DS does not hold gives no rows at all, unlike a container that is merely
        // not linked.
        QTest::newRow("no es del DS") << QStringLiteral("ZZZZ-000000-0") << QList<int>{};
    }

    void contenedorEnLineas()
    {
        QFETCH(QString, numero);
        QFETCH(QList<int>, imagenes);
        dsConTresLineas();
        agregoContenedor(ds(), QStringLiteral("TGHU-123456-7"), QStringLiteral("22G1"), {});
        ui::Taso_cont_lineas d(ds());
        d.cargo_form(numero);

        common::TListViewEx *lista = control<common::TListViewEx>(d, "lista");
        QCOMPARE(control<QLabel>(d, "numero")->text(), numero);
        // QCOMPARE leaves the test when it fails, so past this point the counts agree and
        // imagenes.at(i) stays in range in the loop.
        QCOMPARE(lista->ItemCount(), int(imagenes.size()));
        for (int i = 0; i < lista->ItemCount(); ++i)
            QCOMPARE(lista->Item(i)->ImageIndex(), imagenes.at(i));
        if (imagenes.isEmpty())
            return;
        // Numbers are padded to 15 characters with three decimals, so the leading spaces are part
        // of the expected text; the stock number is padded to the same width.
        const QString bultos = QStringLiteral("         10.500");
        const QString peso = QStringLiteral("       1234.568");
        QCOMPARE(lista->Item(0)->Caption(), QStringLiteral("1"));
        QCOMPARE(lista->Item(0)->SubItems(),
                 (QStringList{QStringLiteral("MANIFIESTO"), QStringLiteral("2026M1"), bultos, peso}));
        QCOMPARE(lista->Item(1)->Caption(), QStringLiteral("2"));
        QCOMPARE(lista->Item(1)->SubItems(),
                 (QStringList{QStringLiteral("MOV. STOCK"), QStringLiteral("           4512"), bultos, peso}));
        QCOMPARE(lista->Item(2)->Caption(), QStringLiteral("3"));
        // The caption takes column 0, so the fourth entry of SubItems, the gross weight, stands
        // under header 4.
        QCOMPARE(lista->headerItem()->text(4), QStringLiteral("Peso Bruto"));
        QCOMPARE(lista->ColumnAlignment(2), Qt::Alignment(Qt::AlignRight));
        QVERIFY(!lista->SmallImage(0).isNull() && !lista->SmallImage(1).isNull());
        if (numero == numeroBueno)
            test::guardoPantalla(&d, QStringLiteral("contenedor_en_lineas"));
    }

    // Several associations of one line: one row each, under the line's number.
    void contenedorEnLineasVariasAsociaciones()
    {
        dsConTresLineas();
        // GetItem counts from 0, so this is the third line, which already has a manifest
        // association. The new one has no container, hence the unlinked image expected in the
        // fourth row.
        asociacion(ds().lineas.GetItem(2), 1, QString());
        ui::Taso_cont_lineas d(ds());
        d.cargo_form(otroNumero);
        QStringList lineas;
        for (int i = 0; i < control<common::TListViewEx>(d, "lista")->ItemCount(); ++i)
            lineas << control<common::TListViewEx>(d, "lista")->Item(i)->Caption();
        QCOMPARE(lineas, (QStringList{"1", "2", "3", "3"}));
        QCOMPARE(control<common::TListViewEx>(d, "lista")->Item(3)->ImageIndex(), 1);
    }

    void listaContenedores()
    {
        dsConTresLineas();
        ui::Tds_formcontenedores d(ds(), *objetos().tamano_cont);
        d.cargo_form();
        common::TListViewEx *lista = control<common::TListViewEx>(d, "lista");
        QCOMPARE(lista->ItemCount(), 2);
        QCOMPARE(lista->Item(0)->Caption(), numeroBueno);
        // Size name and the first two seals only; SEAL-003 does not appear.
        QCOMPARE(lista->Item(0)->SubItems(),
                 (QStringList{objetos().tamano_cont->doy_nombre(QStringLiteral("22G1")), QStringLiteral("SEAL-001"),
                              QStringLiteral("SEAL-002")}));
        // With a single seal the second seal column is an empty string, not a missing entry, so
        // rows keep the same number of columns.
        QCOMPARE(lista->Item(1)->SubItems(),
                 (QStringList{objetos().tamano_cont->doy_nombre(QStringLiteral("45G1")), QStringLiteral("P-77"),
                              QString()}));
        test::guardoPantalla(&d, QStringLiteral("contenedores"));
    }

    // Every dialog: each control named for a screen reader, its caption, OK
    // (or Cerrar) the default button, Escape cancels.
    void cadaDialogo_data()
    {
        // cual selects the case in the switch of cadaDialogo; a new dialog needs both a row here
        // and a case there. An empty defecto skips the default button check.
        QTest::addColumn<int>("cual");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("defecto");
        QTest::newRow("contenedor") << 0 << QStringLiteral("Contenedor") << QStringLiteral("OKBtn");
        QTest::newRow("agregar contenedor") << 1 << QStringLiteral("Agregar Contenedor") << QStringLiteral("BitBtn1");
        QTest::newRow("documento") << 2 << QStringLiteral("Documento adjunto a MS") << QStringLiteral("botonOk");
        QTest::newRow("pais") << 3 << QStringLiteral("Seleccionar Pais") << QStringLiteral("botonOk");
        QTest::newRow("contenedor en lineas") << 4 << QStringLiteral("Contenedor en el Mensaje Simplificado")
                                              << QString();
        QTest::newRow("contenedores") << 5 << QStringLiteral("Contenedores") << QStringLiteral("cerrar");
    }

    void cadaDialogo()
    {
        QFETCH(int, cual);
        QFETCH(QString, titulo);
        QFETCH(QString, defecto);
        dsConTresLineas();
        // Added for every row but used by the document dialog alone, which keeps a reference to
        // it; it therefore has to outlive d.
        model::ds_documento *doc = ds().documentos.add();
        std::unique_ptr<QDialog> d;
        switch (cual) {
        case 0: d = std::make_unique<ui::Tds_frmcontenedor>(ds().contenedores, catalogos()); break;
        case 1: d = std::make_unique<ui::Tds_frmAgregarCont>(common::ComboItems()); break;
        case 2: {
            // cargo_form belongs to the concrete class and cannot be reached through a QDialog
            // pointer, so it is called before the ownership passes to d.
            auto doc_dialog = std::make_unique<ui::TfrmDSDoc>(*doc, ds().lineas, *objetos().certif_dna);
            doc_dialog->cargo_form();
            d = std::move(doc_dialog);
            break;
        }
        case 3: d = std::make_unique<ui::TFormSelPais>(*objetos().TPaises); break;
        case 4: d = std::make_unique<ui::Taso_cont_lineas>(ds()); break;
        default: d = std::make_unique<ui::Tds_formcontenedores>(ds(), *objetos().tamano_cont); break;
        }
        QCOMPARE(d->windowTitle(), titulo);
        // The helper returns the controls that lack an accessible name; comparing with an empty
        // list makes a failure show their names.
        QCOMPARE(test::sinNombreAccesible(d.get()), QStringList());
        if (!defecto.isEmpty()) {
            auto *boton = d->findChild<QPushButton *>(defecto);
            QVERIFY(boton);
            QVERIFY(boton->isDefault());
        }
        test::ScopedRecordingPresenter mensajes;
        muestro(*d);
        QTest::keyClick(d.get(), Qt::Key_Escape);
        QCOMPARE(d->result(), int(QDialog::Rejected));
        // The result is Rejected even before the key is pressed, so this check is the one that
        // proves Escape closed the dialog.
        QVERIFY(!d->isVisible());
        QVERIFY(mensajes->calls().isEmpty());
    }

    // Pictures of the dialogs filled, for review by eye.
    void pantallas()
    {
        dsConTresLineas();
        {
            ui::Tds_frmcontenedor d(ds().contenedores, catalogos());
            control<QLineEdit>(d, "edtnumero")->setText(numeroBueno);
            // These dialogs are never shown, so the selection is set directly and not through
            // simulated input.
            common::ComboSelectText(objetos().tamano_cont->doy_nombre(QStringLiteral("22G1")), control<QComboBox>(d, "tamano"));
            control<QLineEdit>(d, "precinto1")->setText(QStringLiteral("SEAL-001"));
            control<QLineEdit>(d, "precinto2")->setText(QStringLiteral("SEAL-002"));
            test::guardoPantalla(&d, QStringLiteral("contenedor"));
        }
        {
            common::ComboItems candidatos;
            // Leaving out numeroBueno leaves one candidate, and the check below shows that a sole
            // candidate comes preselected.
            ds().contenedores.cargar_combo({numeroBueno}, candidatos);
            ui::Tds_frmAgregarCont d(candidatos);
            QCOMPARE(control<QComboBox>(d, "lista_cont")->currentText(), otroNumero);
            test::guardoPantalla(&d, QStringLiteral("agregar_contenedor"));
        }
        {
            ui::TFormSelPais d(*objetos().TPaises);
            common::ComboSelectText(QStringLiteral("ALEMANIA"), control<QComboBox>(d, "paises"));
            test::guardoPantalla(&d, QStringLiteral("seleccionar_pais"));
        }
    }
};

// The class has Q_OBJECT and lives in a .cpp, so the generated .moc must be included after its
// definition; without it the test would not link.
NORVA_DB_WIDGET_TEST_MAIN(ItemsTest)
#include "items_test.moc"
