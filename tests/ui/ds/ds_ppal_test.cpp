/*
 * Drives the ui::TDS window the way a user does and checks what it shows, what it stores and what
 * it remembers. A test builds a Base, fills the shared ds_cabezal in memory, opens the window with
 * cargo_form(false) and works the controls by object name. The window and the test use the same
 * ds_cabezal, so whatever must appear on opening has to be set before cargo_form, and an office or
 * type picked later can be read there before any save. Stored results are read back through a
 * second ds_cabezal or plain SQL, and message windows are captured by ScopedRecordingPresenter
 * instead of appearing.
 */
#include "support/clic_que_lanza.h"
#include "support/controles.h"
#include "support/recording_presenter.h"
#include "support/sql_helpers.h"
#include "support/test_main.h"
#include "support/ui_fixture.h"

#include <common/settings.h>
#include <common/widgets/list_view_ex.h>
#include <model/catalogs/aduanas.h>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <ui/ds/ds_ppal.h>
#include <ui/shared_objects.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using norva::test::control;
using norva::test::elijo;

using namespace norva;
using norva::test::PresenterCall;

namespace {

// These names serve as combo texts, stored columns and pin settings alike, so one constant can be
// compared with a control, a saved row and a user setting.
const QString declarante = QStringLiteral("DESPACHANTE EJEMPLO");
const QString clienteUno = QStringLiteral("IMPORTADORA ALFA");
const QString clienteDos = QStringLiteral("EXPORTADORA BETA");
const QString transportistaUno = QStringLiteral("TRANSPORTES DEL SUR");
const QString transportistaDos = QStringLiteral("CAMIONES NORTE");

// The shared fixture plus what the header lists hold: the declarant of the
// configuration row, two consignees and two carriers; no remembered office and no pins.
struct Base : test::UiBase
{
    // The name is handed to the shared fixture, which has to be up before objetos() can be used.
    // Tests and data rows pass different names so that they do not meet in one data source.
    explicit Base(const QString &nombre) : test::UiBase(nombre)
    {
        ui::ObjetosCompartidos &o = objetos();
        // The row is loaded before it is saved, so the save changes the name and leaves the other
        // fields with the values they had.
        o.config_ds->cargo();
        o.config_ds->nombre = declarante;
        o.config_ds->salvo();
        for (const QString &nombreCliente : {clienteUno, clienteDos}) {
            // One shared object writes both consignees, so it is reset before each; otherwise the
            // second would start from the fields of the first.
            o.consignatario->inicializo();
            o.consignatario->nombre = nombreCliente;
            o.consignatario->tipo_doc = 4;
            o.consignatario->nro_doc = QStringLiteral("21%1").arg(nombreCliente.size());
            o.consignatario->salvo();
        }
        for (const QString &nombreTransportista : {transportistaUno, transportistaDos}) {
            o.empresa_transportista->nombre = nombreTransportista;
            o.empresa_transportista->salvo();
        }
        // Office and pins are settings, not database rows, so a value saved by an earlier test
        // could reach this one. Empty text counts as nothing remembered. A test that wants an
        // office or a pin writes it after building Base and before cargo_form.
        common::WriteIniSetting(QStringLiteral("NORVA.INI"), QStringLiteral("SETUP"), QStringLiteral("ADUANA"),
                                QString());
        for (const char *clip : {"CLIPMSCLIENTE", "CLIPMSDECLARANTE", "CLIPMSTRANSPORTISTA"})
            common::WriteUserSetting(QLatin1String(clip), QString());
        // The header is shared, so it is put back to its initial state here, and a test sets just
        // the fields it needs.
        ds().Inicializar();
    }

    // Gives the very object the window edits, not a copy: changes made through it before
    // cargo_form are displayed, and the user's choices show up in it afterwards.
    model::ds_cabezal &ds() { return *objetos().ds_cabezal; }
    QString nombreAduana(int codigo) { return objetos().aduanas->doy_nombre(codigo); }

    // Adds the line to the shared header in memory only; it reaches the database when the header
    // is saved. The consignee is clienteUno, which is the last column listasMuestranLaDs expects.
    model::ds_linea &agregoLinea(const QString &descripcion, double bultos, double peso)
    {
        model::ds_linea &l = *ds().lineas.Add();
        l.Descripcion = descripcion;
        l.Marcas = QStringLiteral("S/M");
        l.CntBul = bultos;
        l.TpoBul = QStringLiteral("CJ");
        l.PesBru = peso;
        l.NbCons = clienteUno;
        return l;
    }
};

// Reads the setting itself rather than the combo, so a test can tell an office that was remembered
// from one that is merely selected.
QString iniAduana()
{
    return common::ReadIniSetting(QStringLiteral("NORVA.INI"), QStringLiteral("SETUP"), QStringLiteral("ADUANA"));
}

// Controls are found by object name, so renaming one in the form breaks these tests even when the
// window behaves the same.
QComboBox *combo(QWidget &v, const char *nombre) { return control<QComboBox>(v, nombre); }
QLineEdit *edit(QWidget &v, const char *nombre) { return control<QLineEdit>(v, nombre); }
// isHidden() reports the widget's own hidden state, not whether it is on screen. It therefore
// works in tests that never call show(), but a control inside a hidden panel can still read as not
// hidden, which is why the tests ask about the panels.
bool oculto(QWidget &v, const char *nombre) { return control<QWidget>(v, nombre)->isHidden(); }

// Sends real key events, so the field's own handling of typed input, such as upper case, length
// limits and masks, takes part in the result.
void escribo(QLineEdit *e, const QString &texto)
{
    e->setFocus();
    // With everything selected, the first key replaces the old text: a field holding "VIEJO" ends
    // with the new number alone, not with both.
    e->selectAll();
    QTest::keyClicks(e, texto);
}

// The controls Tab reaches from the window on, in order: shown, enabled and
// taking focus by Tab (the tab bar stands for its tab widget).
QStringList ordenDeTabulacion(QWidget &ventana)
{
    QStringList orden;
    // The focus chain is a ring that also holds widgets Tab never stops at, so the walk ends on
    // returning to the window and the condition below filters what it meets.
    for (QWidget *w = ventana.nextInFocusChain(); w != &ventana; w = w->nextInFocusChain()) {
        // isVisibleTo() asks whether the control would be visible with the window shown, so hidden
        // panels and unselected tab pages drop out. The tab widget is skipped because its tab bar
        // is already in the chain as "qt_tabwidget_tabbar".
        if (w->isVisibleTo(&ventana) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && !qobject_cast<QTabWidget *>(w))
            orden.append(w->objectName());
    }
    return orden;
}

// The picture after the layouts have caught up with the panels shown and hidden.
void pantalla(QWidget &ventana, const QString &nombre)
{
    // Showing or hiding a panel only posts a layout request; without handling pending events the
    // picture could catch the old geometry.
    QCoreApplication::processEvents();
    test::guardoPantalla(&ventana, nombre);
}

QStringList encabezados(common::TListViewEx *lista)
{
    QStringList t;
    for (int i = 0; i < lista->columnCount(); ++i)
        t.append(lista->headerItem()->text(i));
    return t;
}

QStringList fila(common::TListViewEx *lista, int row)
{
    common::TListItemEx *item = lista->Item(row);
    // The caption is column 0 and the subitems follow, so an index into the result is the column
    // number: in the list of lines, 3 is "Cant Bultos" and 5 is "Peso Bruto".
    return QStringList{item->Caption()} + item->SubItems();
}

} // namespace

// Qt Test runs the slots one by one, and a slot with a "_data" partner once per row. In the tests
// the window is declared after Base and so is destroyed first, while the shared objects it works
// on still exist.
class DsPpalTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nuevaMuestraLoFijado_data()
    {
        // "recordada" is the text put in the setting, an office name; "aduana" is the code the
        // window must arrive at from it.
        QTest::addColumn<QString>("recordada");
        QTest::addColumn<int>("aduana");
        QTest::newRow("remembered office") << QStringLiteral("COLONIA") << test::semilla::aduanaColonia;
        QTest::newRow("none remembered: code 1") << QString() << test::semilla::aduanaMontevideo;
    }

    // A new DS opens without number or modification panels, with the pinned
    // client, declarant and carrier and the remembered office.
    void nuevaMuestraLoFijado()
    {
        QFETCH(QString, recordada);
        QFETCH(int, aduana);
        test::ScopedRecordingPresenter mensajes;
        // One data source per row: the driver manager keeps what it read of a name.
        Base base(QStringLiteral("DSNUEVA") + QString::number(aduana));
        // Overwrites the empty settings left by Base. This has to come before cargo_form, which
        // takes the office and the pins from them.
        common::WriteIniSetting(QStringLiteral("NORVA.INI"), QStringLiteral("SETUP"), QStringLiteral("ADUANA"),
                                recordada);
        common::WriteUserSetting(QStringLiteral("CLIPMSCLIENTE"), clienteDos);
        common::WriteUserSetting(QStringLiteral("CLIPMSDECLARANTE"), declarante);
        common::WriteUserSetting(QStringLiteral("CLIPMSTRANSPORTISTA"), transportistaDos);
        // "D" is the stored code the type combo shows as TRASLADO; with it the warehouse panel is
        // shown and the manifest panel hidden, as checked below.
        base.ds().TpoTmt = QStringLiteral("D");
        base.agregoLinea(QStringLiteral("CAJAS DE VINO"), 12, 340.5);

        ui::TDS w = base.ventanaDs();
        w.cargo_form(false);
        w.show();

        QVERIFY(oculto(w, "numerado_ok"));
        QVERIFY(oculto(w, "paneltipomodif"));
        QVERIFY(oculto(w, "boton_error"));
        QCOMPARE(combo(w, "cliente")->currentText(), clienteDos);
        QCOMPARE(combo(w, "declarante")->currentText(), declarante);
        QCOMPARE(combo(w, "transportistas")->currentText(), transportistaDos);
        for (const char *clip : {"clipcliente", "clipdeclarante", "cliptransportista"})
            QVERIFY(control<QToolButton>(w, clip)->isChecked());
        QCOMPARE(combo(w, "aduanas")->currentText(), base.nombreAduana(aduana));
        // The office is already in the header although nobody has touched the combo, so it does
        // not depend on a user's choice to be set.
        QCOMPARE(base.ds().CodAdu, aduana);
        QCOMPARE(combo(w, "tipo")->currentText(), QStringLiteral("TRASLADO"));
        QVERIFY(!oculto(w, "depo"));
        QVERIFY(oculto(w, "manif"));
        QVERIFY(combo(w, "depositos")->count() > 0);
        QVERIFY(control<QPushButton>(w, "botonOk")->isEnabled());
        QCOMPARE(control<QTabWidget>(w, "PageControl1")->currentWidget()->objectName(),
                 QStringLiteral("tabMercaderias"));
        QCOMPARE(control<QWidget>(w, "Label5")->property("text").toString(),
                 base.objetos().config_ds->caption_transportista() + QLatin1Char(':'));
        QCOMPARE(test::sinNombreAccesible(&w), QStringList());
        // This order holds for a TRASLADO with the first tab selected: the fields of hidden panels
        // and the lists on the other two pages are absent. A new control, or a different tab order
        // in the form, has to be reflected here.
        QCOMPARE(ordenDeTabulacion(w),
                 (QStringList{"numero", "cliente", "clipcliente", "declarante", "clipdeclarante", "transportistas",
                              "cliptransportista", "tipo", "aduanas", "txtIdTransaccion", "depositos", "cod_depo",
                              "qt_tabwidget_tabbar", "lineas", "SpeedButton2", "SpeedButton1", "btnExcel", "botonOk",
                              "BitBtn2"}));
        QVERIFY(mensajes->calls().isEmpty());

        // One picture is enough, so a single row takes it. It comes last because typing the number
        // changes the window the checks above looked at.
        if (recordada.isEmpty()) {
            escribo(edit(w, "numero"), QStringLiteral("TRA-0042"));
            pantalla(w, QStringLiteral("ds_nueva"));
        }
    }

    // Handlers run on user action only: a type set from code leaves the office
    // alone; "Z" chosen by the user selects office 14 and its warehouses.
    void zPorElUsuarioEligeLaAduanaCatorce()
    {
        Base base(QStringLiteral("DSZETA"));
        base.ds().TpoTmt = QStringLiteral("D");
        ui::TDS w = base.ventanaDs();
        w.cargo_form(false);
        const QString montevideo = base.nombreAduana(test::semilla::aduanaMontevideo);
        const QString dst = QStringLiteral("D.S.T.");

        QComboBox *tipo = combo(w, "tipo");
        // QComboBox answers setCurrentIndex() with currentIndexChanged but not with activated. A
        // handler tied to the first signal would move the office here and change TpoTmt, and the
        // next checks would fail.
        tipo->setCurrentIndex(tipo->findText(dst));
        QCOMPARE(combo(w, "aduanas")->currentText(), montevideo);
        QVERIFY(!oculto(w, "depo"));
        QCOMPARE(base.ds().TpoTmt, QStringLiteral("D"));

        // The combo already shows this text, so the user picks the current entry again. The
        // office, the code and the panels must follow from the choice itself, not from a change of
        // index.
        elijo(tipo, dst);
        QCOMPARE(combo(w, "aduanas")->currentText(), base.nombreAduana(test::semilla::aduanaCatorce));
        QCOMPARE(base.ds().CodAdu, test::semilla::aduanaCatorce);
        QCOMPARE(base.ds().TpoTmt, QStringLiteral("Z"));
        // The whole list is compared, so a warehouse left over from the previous office would fail
        // the test as surely as a missing one.
        QStringList depositos;
        for (int i = 0; i < combo(w, "depositos")->count(); ++i)
            depositos.append(combo(w, "depositos")->itemText(i));
        QCOMPARE(depositos, (QStringList{QStringLiteral("DEPOSITO RIO BRANCO NORTE"),
                                         QStringLiteral("DEPOSITO RIO BRANCO SUR")}));
        QCOMPARE(combo(w, "cod_depo")->count(), 2);
        QVERIFY(oculto(w, "depo"));
        QVERIFY(!oculto(w, "manif"));

        // The two warehouse combos follow each other on a user's choice.
        elijo(combo(w, "depositos"), QStringLiteral("DEPOSITO RIO BRANCO SUR"));
        // One combo holds the names and the other the codes of the same warehouses. Both
        // directions are tried with different entries: the name SUR must bring code B, then code A
        // must bring the name NORTE.
        QCOMPARE(combo(w, "cod_depo")->currentText(), QString::number(test::semilla::depositoCatorceB));
        elijo(combo(w, "cod_depo"), QString::number(test::semilla::depositoCatorceA));
        QCOMPARE(combo(w, "depositos")->currentText(), QStringLiteral("DEPOSITO RIO BRANCO NORTE"));
    }

    void guardaLoEscrito_data()
    {
        // "tipo" is the text picked in the combo and "codigo" the value expected in TpoTmt. The
        // code also selects the branch of fields to fill and completes the data source name, for
        // example DSGUARDAS.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("codigo");
        QTest::newRow("D.S.E.: transport way and warehouse") << QStringLiteral("D.S.E.") << QStringLiteral("S");
        QTest::newRow("REEMBARCO: manifest and its date") << QStringLiteral("REEMBARCO") << QStringLiteral("R");
        QTest::newRow("D.S.T. ANEXO: plates") << QStringLiteral("D.S.T. ANEXO") << QStringLiteral("A");
    }

    // A DS typed into the window, saved with "Aceptar" and read back from the
    // database holds what was typed; the office and the pins are remembered.
    void guardaLoEscrito()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, codigo);
        test::ScopedRecordingPresenter mensajes;
        Base base(QStringLiteral("DSGUARDA") + codigo);
        base.agregoLinea(QStringLiteral("CAJAS DE VINO"), 12, 340.5);
        ui::TDS w = base.ventanaDs();
        w.cargo_form(false);
        w.show();

        const QString colonia = base.nombreAduana(test::semilla::aduanaColonia);
        // Typed in lower case on purpose: the field turns it into upper case as it is typed,
        // before any save.
        escribo(edit(w, "numero"), QStringLiteral("exp-77/a"));
        QCOMPARE(edit(w, "numero")->text(), QStringLiteral("EXP-77/A"));
        elijo(combo(w, "cliente"), clienteDos);
        elijo(combo(w, "transportistas"), transportistaUno);
        // The office is picked before the warehouse because the warehouse list depends on it;
        // DEPOSITO COLONIA is chosen only after the type and its own fields.
        elijo(combo(w, "aduanas"), colonia);
        elijo(combo(w, "tipo"), tipo);
        // Client and carrier are pinned and the declarant is not, so the last checks cover both
        // cases. The pin keeps the name selected at the time of saving.
        control<QToolButton>(w, "clipcliente")->click();
        control<QToolButton>(w, "cliptransportista")->click();
        // The surrounding blanks must not be stored; "MSG-9" is expected back.
        escribo(edit(w, "txtIdTransaccion"), QStringLiteral("  MSG-9 "));

        // Never saved, it only carries the expected values. Fields a row does not fill, such as
        // the plates for "S" and "R", keep the defaults of a new ds_cabezal, and the stored DS
        // must match those.
        model::ds_cabezal esperado(base.conn());
        esperado.numero = QStringLiteral("EXP-77/A");
        esperado.ManDes = QString();
        // A DS without manifest date is expected to hold a blank. The comparison trims both sides,
        // so an empty string and a blank count as the same.
        esperado.FechaManDes = QStringLiteral(" ");
        esperado.DepDest = QString::number(test::semilla::depositoColonia);
        if (codigo == QLatin1String("S")) {
            QVERIFY(!oculto(w, "via_transporte"));
            elijo(combo(w, "viaTransporte"), QStringLiteral("MULTIMODAL"));
            esperado.viaTransporte = 7;
        } else if (codigo == QLatin1String("R")) {
            QVERIFY(!oculto(w, "manif"));
            // Eleven characters are typed and the field keeps the first eight, in upper case.
            escribo(edit(w, "manifiesto"), QStringLiteral("ab123456789"));
            QCOMPARE(edit(w, "manifiesto")->text(), QStringLiteral("AB123456"));
            // Typed as day, month, year without separators; stored as year, month, day, so
            // 15032024 becomes 20240315.
            escribo(edit(w, "fecha_manif"), QStringLiteral("15032024"));
            esperado.ManDes = QStringLiteral("AB123456");
            esperado.FechaManDes = QStringLiteral("20240315");
        } else {
            QVERIFY(!oculto(w, "mtractor"));
            escribo(edit(w, "mtractor"), QStringLiteral("ABC1234"));
            escribo(edit(w, "msemi"), QStringLiteral("SEMI 55"));
            escribo(edit(w, "mzorra"), QStringLiteral("Z-1"));
            esperado.MatTractor = QStringLiteral("ABC1234");
            esperado.MatSemi = QStringLiteral("SEMI 55");
            esperado.MatZorra = QStringLiteral("Z-1");
        }
        elijo(combo(w, "depositos"), QStringLiteral("DEPOSITO COLONIA"));
        QCOMPARE(combo(w, "cod_depo")->currentText(), esperado.DepDest);

        control<QPushButton>(w, "botonOk")->click();
        // Joining the messages and comparing with an empty string makes a failed check print what
        // the window complained about.
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error).join(u'\n'), QString());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(base.ds().Id > 0);

        // A separate header loaded by id, so the values compared come from the database and not
        // from the object the window has just filled.
        model::ds_cabezal leida(base.conn());
        QVERIFY(leida.Cargo(base.ds().Id));
        QCOMPARE(leida.numero, esperado.numero);
        // The test never chooses a declarant: with no pin set, the window takes the name that Base
        // put in the configuration row.
        QCOMPARE(leida.NombreDcl, declarante);
        QCOMPARE(leida.Cliente, clienteDos);
        QCOMPARE(leida.Transportista, transportistaUno);
        QCOMPARE(leida.CodAdu, test::semilla::aduanaColonia);
        QCOMPARE(leida.TpoTmt, codigo);
        QCOMPARE(leida.DepDest, esperado.DepDest);
        QCOMPARE(leida.ManDes.trimmed(), esperado.ManDes);
        QCOMPARE(leida.FechaManDes.trimmed(), esperado.FechaManDes.trimmed());
        QCOMPARE(leida.MatTractor, esperado.MatTractor);
        QCOMPARE(leida.MatSemi, esperado.MatSemi);
        QCOMPARE(leida.MatZorra, esperado.MatZorra);
        QCOMPARE(leida.empresa_destinataria, QString());
        QCOMPARE(leida.viaTransporte, esperado.viaTransporte);
        QCOMPARE(leida.idtransaccion, QStringLiteral("MSG-9"));
        QCOMPARE(leida.tipomodificacion, QString());
        // A first save leaves "A" and state 0; numeradaMuestraSuNumero covers the other case,
        // where saving a numbered DS again gives "M" and state 1.
        QCOMPARE(leida.TpoRgC, QStringLiteral("A"));
        QCOMPARE(leida.estado, 0);
        QCOMPARE(leida.lineas.Count(), 1);
        QCOMPARE(leida.lineas.GetItem(0)->Descripcion, QStringLiteral("CAJAS DE VINO"));

        QCOMPARE(iniAduana(), colonia);
        QCOMPARE(common::ReadUserSetting(QStringLiteral("CLIPMSCLIENTE")), clienteDos);
        QCOMPARE(common::ReadUserSetting(QStringLiteral("CLIPMSDECLARANTE")), QString());
        QCOMPARE(common::ReadUserSetting(QStringLiteral("CLIPMSTRANSPORTISTA")), transportistaUno);
    }

    void numeradaMuestraSuNumero_data()
    {
        // "aceptar" is the expected state of the button and also decides whether the test goes on
        // to save. Both rows are in state 3, so only the type makes the difference.
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<bool>("aceptar");
        QTest::newRow("TRASLADO in state 3: cannot be saved") << QStringLiteral("D") << false;
        QTest::newRow("DS GRANEL in state 3: saved again") << QStringLiteral("G") << true;
    }

    // A numbered DS opens with the green number panel and its modification
    // types; "Aceptar" follows its type and state.
    void numeradaMuestraSuNumero()
    {
        QFETCH(QString, codigo);
        QFETCH(bool, aceptar);
        test::ScopedRecordingPresenter mensajes;
        Base base(QStringLiteral("DSNUMERADA") + codigo);
        model::ds_cabezal &ds = base.ds();
        ds.numero = QStringLiteral("NUM-1");
        ds.NombreDcl = declarante;
        ds.Cliente = clienteUno;
        ds.Transportista = transportistaUno;
        ds.CodAdu = test::semilla::aduanaMontevideo;
        ds.TpoTmt = codigo;
        ds.DepDest = QStringLiteral("101");
        ds.ManDes = QStringLiteral("MAN1");
        ds.FechaManDes = QStringLiteral("20240315");
        ds.TpoRgC = QStringLiteral("A");
        base.agregoLinea(QStringLiteral("CAJAS DE VINO"), 12, 340.5);
        ds.Salvo();
        // The id is kept in a local because numbering, reloading and the final reading all refer
        // to this same row.
        const int id = ds.Id;
        const QDate fecha(2024, 3, 20);
        ds.numerar_ds(id, 4321, fecha);
        // The header is read again after numbering so that the shared object holds the number, the
        // date and state 3 that the window is about to show.
        QVERIFY(ds.Cargo(id));
        QCOMPARE(ds.estado, 3);

        ui::TDS w = base.ventanaDs();
        w.cargo_form(false);
        w.show();

        QVERIFY(!oculto(w, "numerado_ok"));
        QCOMPARE(edit(w, "num_ds")->text(), QStringLiteral("4321"));
        QCOMPARE(edit(w, "numerado")->text(), QStringLiteral("20/03/2024"));
        QVERIFY(!oculto(w, "paneltipomodif"));
        // The first modification type is an empty entry and it starts selected, so opening the
        // window proposes none.
        QCOMPARE(combo(w, "tipomodificacion")->itemText(0), QString());
        QCOMPARE(combo(w, "tipomodificacion")->currentIndex(), 0);
        QVERIFY(!edit(w, "numero")->isEnabled());
        QCOMPARE(edit(w, "numero")->text(), QStringLiteral("NUM-1"));
        QCOMPARE(combo(w, "cliente")->currentText(), clienteUno);
        // The header holds only the code 101; the name shown here is looked up from it, and the
        // code combo must agree.
        QCOMPARE(combo(w, "depositos")->currentText(), QStringLiteral("DEPOSITO EJEMPLO PUERTO"));
        QCOMPARE(combo(w, "cod_depo")->currentText(), QStringLiteral("101"));
        // displayText() is what the field paints, separators included: the stored 20240315 appears
        // as 15/03/2024.
        QCOMPARE(edit(w, "fecha_manif")->displayText(), QStringLiteral("15/03/2024"));
        QCOMPARE(control<QPushButton>(w, "botonOk")->isEnabled(), aceptar);
        QCOMPARE(test::sinNombreAccesible(&w), QStringList());
        if (!aceptar) {
            pantalla(w, QStringLiteral("ds_numerada"));
            return;
        }

        control<QPushButton>(w, "botonOk")->click();
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error).join(u'\n'), QString());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        model::ds_cabezal leida(base.conn());
        QVERIFY(leida.Cargo(id));
        // Saving again turns "A" into "M" and state 3 into 1, while the number 4321 given earlier
        // must survive.
        QCOMPARE(leida.TpoRgC, QStringLiteral("M"));
        QCOMPARE(leida.estado, 1);
        QCOMPARE(leida.ds, 4321);
        QCOMPARE(leida.ManDes.trimmed(), QStringLiteral("MAN1"));
        QCOMPARE(leida.FechaManDes, QStringLiteral("20240315"));
    }

    void guardaElIdDeTransaccion_data()
    {
        QTest::addColumn<bool>("falla");
        QTest::newRow("stored at once") << false;
        QTest::newRow("refused: the system-error window shows it") << true;
    }

    // The published handler stores the trimmed transaction number of the
    // field for the DS and nothing else of the window; no control runs it.
    void guardaElIdDeTransaccion()
    {
        QFETCH(bool, falla);
        test::ScopedRecordingPresenter mensajes;
        // The failing row drops a column, so it gets a data source of its own and the other row's
        // table stays whole.
        Base base(falla ? QStringLiteral("DSIDTRFALLA") : QStringLiteral("DSIDTR"));
        model::ds_cabezal &ds = base.ds();
        ds.numero = QStringLiteral("TR-1");
        ds.NombreDcl = declarante;
        ds.Cliente = clienteUno;
        ds.TpoTmt = QStringLiteral("D");
        // An old value in the row makes the change visible: the test can tell a stored number from
        // one that was already there.
        ds.idtransaccion = QStringLiteral("VIEJO");
        base.agregoLinea(QStringLiteral("CAJAS DE VINO"), 12, 340.5);
        ds.Salvo();
        ui::TDS w = base.ventanaDs();
        w.cargo_form(false);
        w.show();
        QCOMPARE(edit(w, "txtIdTransaccion")->text(), QStringLiteral("VIEJO"));

        escribo(edit(w, "txtIdTransaccion"), QStringLiteral("  0042000099 "));
        // This second change is there to be ignored: the handler must not save the client along
        // with the transaction number, as the last check confirms.
        elijo(combo(w, "cliente"), clienteDos);
        // The column goes only after the window has loaded, so opening succeeds and the failure
        // falls on the store alone.
        if (falla)
            test::exec(base.conn(), QStringLiteral("alter table ds000001 drop column idtransaccion"));
        // Run as a handler of the window is, from the event loop.
        QVERIFY(QMetaObject::invokeMethod(&w, "btnGuaradarIdTransaccionClick", Qt::QueuedConnection));
        // Delivers the queued call at once and only that kind of event for this window, so its
        // outcome can be checked on the next lines without running a full event loop.
        QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);

        QVERIFY(w.isVisible());
        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error), QStringList());
        // A refusal by the database is reported as a system error, not as an ordinary one, and the
        // window stays open in both rows.
        QCOMPARE(mensajes->texts(PresenterCall::Kind::SystemError).size(), falla ? 1 : 0);
        if (!falla) {
            // Only the successful row can be asked for this column, since the failing one has
            // dropped it.
            QCOMPARE(test::textOf(base.conn(),
                                  QStringLiteral("select idtransaccion from ds000001 where id=%1").arg(ds.Id)),
                     QStringLiteral("0042000099"));
        }
        QCOMPARE(test::textOf(base.conn(), QStringLiteral("select cliente from ds000001 where id=%1").arg(ds.Id)),
                 clienteUno);
    }

    // A save the database refuses rolls back: the window stays open, the
    // system-error window shows the failure, and neither the office nor the
    // pins are remembered.
    void guardadoFallidoNoRecuerdaNada()
    {
        const test::ClicQueLanza clic;
        test::ScopedRecordingPresenter mensajes;
        Base base(QStringLiteral("DSFALLA"));
        // A pin that already exists shows that a failed save leaves the old name alone: clienteUno
        // must remain although clienteDos is selected. The carrier covers the opposite case, a new
        // pin that must not be written.
        common::WriteUserSetting(QStringLiteral("CLIPMSCLIENTE"), clienteUno);
        base.agregoLinea(QStringLiteral("CAJAS DE VINO"), 12, 340.5);
        ui::TDS w = base.ventanaDs();
        w.cargo_form(false);
        w.show();

        escribo(edit(w, "numero"), QStringLiteral("FALLA-1"));
        elijo(combo(w, "cliente"), clienteDos);
        elijo(combo(w, "transportistas"), transportistaUno);
        control<QToolButton>(w, "cliptransportista")->click();
        elijo(combo(w, "aduanas"), base.nombreAduana(test::semilla::aduanaColonia));
        elijo(combo(w, "tipo"), QStringLiteral("TRASLADO"));
        elijo(combo(w, "depositos"), QStringLiteral("DEPOSITO COLONIA"));

        // Only the table of the lines is removed, after the window has loaded. The header's table
        // still accepts rows, so finding it empty afterwards shows that no half-saved DS is left.
        test::exec(base.conn(), QStringLiteral("drop table ds000002"));
        QTest::mouseClick(control<QPushButton>(w, "botonOk"), Qt::LeftButton);

        QCOMPARE(mensajes->texts(PresenterCall::Kind::Error), QStringList());
        const QStringList fallas = mensajes->texts(PresenterCall::Kind::SystemError);
        QCOMPARE(fallas.size(), 1);
        QVERIFY2(fallas.first().contains(QLatin1String("ds000002"), Qt::CaseInsensitive), qPrintable(fallas.first()));
        QVERIFY(w.isVisible());
        // Rejected is also the result a QDialog has before it finishes, so together with
        // isVisible() this says the window never closed.
        QCOMPARE(w.result(), int(QDialog::Rejected));
        // The header in memory must go back too: with an id of a row that was rolled back, it
        // would no longer count as new.
        QCOMPARE(base.ds().Id, 0);
        QCOMPARE(test::count(base.conn(), QStringLiteral("ds000001")), 0);
        QCOMPARE(iniAduana(), QString());
        QCOMPARE(common::ReadUserSetting(QStringLiteral("CLIPMSCLIENTE")), clienteUno);
        QCOMPARE(common::ReadUserSetting(QStringLiteral("CLIPMSTRANSPORTISTA")), QString());
    }

    // A full disk fails "Aceptar" (SQLite then ends the transaction by
    // itself); once there is room, "Aceptar" stores the whole DS and the
    // window takes its id.
    void discoLlenoYLuegoAcepta()
    {
        if (test::TestEnvironment::instance().engine() == test::Engine::Postgresql)
            QSKIP("a page limit is SQLite's");
        const test::ClicQueLanza clic;
        test::ScopedRecordingPresenter mensajes;
        Base base(QStringLiteral("DSLLENO"));
        // Each description is padded to 80 characters, about 24,000 in total, so the save needs
        // new database pages and cannot fit in space that is already free.
        for (int i = 0; i < 300; ++i)
            base.agregoLinea(QStringLiteral("CAJAS %1 ").arg(i).leftJustified(80, u'X'), 12, 340.5);
        ui::TDS w = base.ventanaDs();
        w.cargo_form(false);
        w.show();
        escribo(edit(w, "numero"), QStringLiteral("LLENO-1"));
        elijo(combo(w, "transportistas"), transportistaUno);
        elijo(combo(w, "aduanas"), base.nombreAduana(test::semilla::aduanaColonia));
        elijo(combo(w, "tipo"), QStringLiteral("TRASLADO"));
        elijo(combo(w, "depositos"), QStringLiteral("DEPOSITO COLONIA"));

        // The limit is set after the window has loaded and been filled, so it is "Aceptar" that
        // runs into it.
        test::sqliteDiskFull(base.conn());
        QTest::mouseClick(control<QPushButton>(w, "botonOk"), Qt::LeftButton);
        const QStringList fallas = mensajes->texts(PresenterCall::Kind::SystemError);
        QCOMPARE(fallas.size(), 1);
        QVERIFY2(fallas.first().contains(QLatin1String("database or disk is full")), qPrintable(fallas.first()));
        QVERIFY(w.isVisible());
        QCOMPARE(base.ds().Id, 0);
        QCOMPARE(test::count(base.conn(), QStringLiteral("ds000001")), 0);
        QCOMPARE(test::count(base.conn(), QStringLiteral("ds000002")), 0);

        test::sqliteRoomAgain(base.conn());
        QTest::mouseClick(control<QPushButton>(w, "botonOk"), Qt::LeftButton);
        // The recorder keeps its calls across both clicks, so one call means that the second save
        // added no message to the earlier failure.
        QCOMPARE(mensajes->calls().size(), 1);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // The failed attempt must not use up an id: the first DS stored gets 1.
        QCOMPARE(base.ds().Id, 1);
        QCOMPARE(test::rows(base.conn(), QStringLiteral("select id, numero from ds000001")),
                 QStringList{QStringLiteral("1|LLENO-1")});
        // The lines stayed in memory through the failure, and the second attempt writes every one
        // under the new id.
        QCOMPARE(test::integerOf(base.conn(), QStringLiteral("select count(*) from ds000002 where id=1")), 300);
    }

    // The three tabs list the DS's lines, containers (each number once) and
    // documents under their column captions.
    void listasMuestranLaDs()
    {
        Base base(QStringLiteral("DSLISTAS"));
        model::ds_cabezal &ds = base.ds();
        ds.TpoTmt = QStringLiteral("D");
        base.agregoLinea(QStringLiteral("CAJAS DE VINO"), 12, 340.5);
        // Chosen to test the formatting: 1.0005 must round to 1.001, and 1234567.125 must keep its
        // three decimals without separators. Quantities are right-aligned in 15 characters.
        base.agregoLinea(QStringLiteral("BOTELLAS"), 1.0005, 1234567.125);
        // The first number comes again as the third container, so three entries in the header must
        // give two rows in the list.
        for (const QString &numero : {QStringLiteral("MSCU1234567"), QStringLiteral("TGHU7654321"),
                                      QStringLiteral("MSCU1234567")}) {
            model::ds_contenedor &c = *ds.contenedores.Add();
            c.Numero = numero;
            c.Tamano = QStringLiteral("22G1");
            // The seal is made from the last three digits, P-567 and P-321. The repeated container
            // brings its own P-567, which must not turn up as a second seal of the first row.
            c.precintos.add()->precinto = QStringLiteral("P-") + numero.right(3);
        }
        // The second container gets another seal and another size code, so the "Precinto 2" column
        // and a second type description are covered: 22G1 reads as 20 PIES STANDARD and 42R1 as 40
        // PIES REFRIGERADO.
        ds.contenedores.GetItem(1)->precintos.add()->precinto = QStringLiteral("SEGUNDO");
        ds.contenedores.GetItem(1)->Tamano = QStringLiteral("42R1");
        // The line number is shown with three digits, so 0 and 2 appear as 000 and 002.
        for (const int linea : {0, 2}) {
            model::ds_documento &d = *ds.documentos.add();
            d.linea = linea;
            d.CodigoDocumento = QStringLiteral("1");
            d.NumeroDocumento = QStringLiteral("F-%1").arg(linea);
            d.NumeroImagen = 17;
        }

        ui::TDS w = base.ventanaDs();
        w.cargo_form(false);

        auto *lineas = control<common::TListViewEx>(w, "lineas");
        QCOMPARE(encabezados(lineas), (QStringList{"#", "Mercaderia", "Marcas", "Cant Bultos", "Tipo", "Peso Bruto",
                                                   "Responsable Operacion"}));
        QCOMPARE(lineas->ItemCount(), 2);
        QCOMPARE(fila(lineas, 0), (QStringList{"1", "CAJAS DE VINO", "S/M", "         12.000", "CJ",
                                               "        340.500", clienteUno}));
        QCOMPARE(fila(lineas, 1)[3], QStringLiteral("          1.001"));
        QCOMPARE(fila(lineas, 1)[5], QStringLiteral("    1234567.125"));

        auto *contenedores = control<common::TListViewEx>(w, "contenedores");
        QCOMPARE(encabezados(contenedores), (QStringList{"Contenedor", "Tipo", "Precinto 1", "Precinto 2"}));
        QCOMPARE(contenedores->ItemCount(), 2);
        QCOMPARE(fila(contenedores, 0), (QStringList{"MSCU1234567", "20 PIES STANDARD", "P-567", ""}));
        QCOMPARE(fila(contenedores, 1), (QStringList{"TGHU7654321", "40 PIES REFRIGERADO", "P-321", "SEGUNDO"}));

        auto *documentos = control<common::TListViewEx>(w, "documentos");
        QCOMPARE(encabezados(documentos), (QStringList{"Linea", "Tipo", "Numero", "Imagen", "Operacion"}));
        QCOMPARE(documentos->ItemCount(), 2);
        QCOMPARE(fila(documentos, 0), (QStringList{"000", "FACTURA COMERCIAL", "F-0", "             17", ""}));
        QCOMPARE(fila(documentos, 1)[0], QStringLiteral("002"));

        // The index counts from zero: 1 marks the second row, which takes image 1 and becomes the
        // only selected row, while the first keeps image 0.
        w.marcoLinea(1);
        QCOMPARE(lineas->Item(0)->ImageIndex(), 0);
        QCOMPARE(lineas->Item(1)->ImageIndex(), 1);
        QCOMPARE(lineas->selectedItems(), (QList<QTreeWidgetItem *>{lineas->Item(1)}));
    }
};

// The class declares Q_OBJECT in a .cpp, so the moc output has to be included after it, as the
// next line does; without that the program does not link.
NORVA_DB_GUARDED_TEST_MAIN(DsPpalTest)
#include "ds_ppal_test.moc"
