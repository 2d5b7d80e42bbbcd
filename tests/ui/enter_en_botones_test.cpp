/*
 * Checks what the Return key does in the program's dialogs: with the focus on a button it must
 * press that button alone, and with the focus elsewhere it must press what that window expects,
 * which may be nothing. A map from window name to opener function builds a fresh dialog for each
 * data row. One shared DS is refilled before each row and feeds the dialogs that need one. Both
 * tests follow the same path: open the window, record clicks on its buttons, show it active, move
 * the focus, send the key and compare the recorded names.
 */
#include "support/controles.h"
#include "support/modal_script.h"
#include "support/recording_presenter.h"
#include "support/test_main.h"
#include "support/ui_fixture.h"

#include <common/combo_items.h>
#include <model/ds_cabezal.h>
#include <ui/browse/ds_formleer.h>
#include <ui/consulta_servicio.h>
#include <ui/ds/ds_formDoc.h>
#include <ui/ds/ds_formagregarcont.h>
#include <ui/ds/ds_formasocmanif.h>
#include <ui/ds/ds_formasocstock.h>
#include <ui/ds/ds_formcontenedor.h>
#include <ui/ds/ds_formlinea.h>
#include <ui/ds/ds_ppal.h>
#include <ui/ds/frmSelPais.h>
#include <ui/dst/ds_formevio_aso.h>
#include <ui/dst/frm_aso_dst_manif.h>
#include <ui/dst/frm_detalle_aso_dst.h>
#include <ui/generate/ds_formGNManif.h>
#include <ui/generate/ds_frmgeneromanif.h>
#include <ui/generate/ds_frmgeneromov.h>
#include <ui/generate/ds_frmnuevomov.h>
#include <ui/master/tconfiguracion.h>
#include <ui/master/tlugar.h>
#include <ui/master/tnuevo_consign.h>
#include <ui/master/tnuevo_transp.h>
#include <ui/master/tpido_nombre.h>
#include <ui/send/ds_formevio_ws.h>
#include <ui/shared_objects.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace norva;

namespace {

// The buttons of a window a user can Tab to.
QList<QAbstractButton *> botones(QDialog &d)
{
    // The search is recursive, so buttons inside nested panels or tabs are found too. Callers rely
    // on the object names, since the test rows carry the name and not the pointer.
    QList<QAbstractButton *> lista;
    for (QAbstractButton *b : d.findChildren<QAbstractButton *>()) {
        // Check boxes and radio buttons are also QAbstractButton, but neither cast accepts them,
        // so they are left out. isVisibleTo asks whether the button would show once the dialog
        // does, which gives an answer even before the dialog has been shown; isVisible would be
        // false for all of them at that point.
        const bool boton = qobject_cast<QPushButton *>(b) || qobject_cast<QToolButton *>(b);
        // Qt's own parts of a control are not the window's.
        if (boton && !b->objectName().isEmpty() && !b->objectName().startsWith(QLatin1String("qt_"))
            && b->isVisibleTo(&d) && b->isEnabled() && (b->focusPolicy() & Qt::TabFocus))
            lista.append(b);
    }
    return lista;
}

} // namespace

class EnterEnBotonesTest : public QObject
{
    Q_OBJECT

    using Abridor = std::function<std::unique_ptr<QDialog>()>;

    // Holds the shared objects that the openers pass to the dialogs by reference, so it must
    // outlive any window opened from m_ventanas.
    std::unique_ptr<test::UiBase> m_base;
    // Sorted by window name, so the generated rows come out in that order and not in the order of
    // the list below. The same name is the key the rows use to open the window again.
    QMap<QString, Abridor> m_ventanas;

    // Valid only between initTestCase and cleanupTestCase, while m_base is set.
    ui::ObjetosCompartidos &o() { return m_base->objetos(); }
    model::ds_cabezal &ds() { return *o().ds_cabezal; }

    // Every dialog with more than one button, opened as its command opens it,
    // and the generation dialogs, whose one button is a tool button.
    void preparoVentanas()
    {
        // Nothing is opened here. Each lambda runs when a row asks for its window, so ds() and its
        // items are looked up at that moment and not when the map is filled. That matters because
        // the DS is rebuilt between rows.
        m_ventanas = {
            {QStringLiteral("Configuracion"), [this] {
                 auto d = std::make_unique<ui::Tconfiguracion>(*o().config_ds, *o().TX509Certificate);
                 d->cargo_form();
                 return d;
             }},
            {QStringLiteral("Transportista"),
             [this] { return std::make_unique<ui::Tnuevo_transp>(*o().empresa_transportista, *o().tipo_doc); }},
            {QStringLiteral("Seleccionar Transportista"),
             [this] { return std::make_unique<ui::TPido_nombre>(*o().empresa_transportista); }},
            {QStringLiteral("Nuevo Consignatario"),
             [this] { return std::make_unique<ui::Tnuevo_consign>(*o().consignatario, *o().tipo_doc); }},
            {QStringLiteral("Definicion de Lugares"), [this] { return std::make_unique<ui::Tlugar>(*o().lugares); }},
            {QStringLiteral("Mensaje Simplificado"), [this] {
                 auto d = std::make_unique<ui::TDS>(ds(), m_base->catalogosDs(), *o().consignatario, *o().lugares,
                                                    *o().ds_declarantes, *o().config_ds);
                 d->cargo_form(false);
                 return d;
             }},
            {QStringLiteral("Linea"), [this] {
                 // Needs the line that preparoDs adds; item 0 is read when the window opens.
                 auto d = std::make_unique<ui::Tds_frmlinea>(ds(), *ds().lineas.GetItem(0), false, m_base->catalogosDs(),
                                                             *o().consignatario, *o().lugares);
                 d->cargo_form();
                 return d;
             }},
            {QStringLiteral("Asociacion Manifiesto"), [this] {
                 // Uses the first association of the first line, the same one the stock window
                 // below opens on.
                 auto d = std::make_unique<ui::Tds_formmanif>(ds(), *ds().lineas.GetItem(0)->asociaciones.getitem(0),
                                                              m_base->catalogosDs());
                 d->cargo_form();
                 return d;
             }},
            {QStringLiteral("Asociacion Stock"), [this] {
                 auto d = std::make_unique<ui::Tds_frmstock>(ds(), *ds().lineas.GetItem(0)->asociaciones.getitem(0),
                                                             m_base->catalogosDs());
                 d->cargo_form();
                 return d;
             }},
            {QStringLiteral("Contenedor"),
             [this] { return std::make_unique<ui::Tds_frmcontenedor>(ds().contenedores, m_base->catalogosDs()); }},
            {QStringLiteral("Agregar Contenedor"),
             [] { return std::make_unique<ui::Tds_frmAgregarCont>(common::ComboItems()); }},
            {QStringLiteral("Pais"), [this] { return std::make_unique<ui::TFormSelPais>(*o().TPaises); }},
            {QStringLiteral("Documento"), [this] {
                 auto d = std::make_unique<ui::TfrmDSDoc>(*ds().documentos.getitem(0), ds().lineas,
                                                          *o().certif_dna);
                 d->cargo_form();
                 return d;
             }},
            {QStringLiteral("Leer Operacion"), [this] {
                 auto d = std::make_unique<ui::Tdsleer_oper>(ds(), *o().ds_tipos_operacion);
                 d->cargo_form(QString());
                 // Called directly, after the load, so the buttons collected are the ones left
                 // available by both steps.
                 d->Lista1Click();
                 return d;
             }},
            {QStringLiteral("Envio de MS"),
             [this] { return std::make_unique<ui::Tdsenviows>(ui::fuentesEnvio(o()), *o().ds_tipos_operacion); }},
            {QStringLiteral("Envio de Asociaciones"),
             [this] { return std::make_unique<ui::Tdsenvio_aso>(ui::fuentesEnvioAso(o())); }},
            {QStringLiteral("Detalle Asociacion DST"), [] { return std::make_unique<ui::Tfrmdetalle_aso_dst>(); }},
            {QStringLiteral("Asociacion DST"), [this] {
                 auto d = std::make_unique<ui::TfrmAsoDstManif>(ds(), *o().tipo_transp, *o().deposito);
                 // The lookup services do not answer here.
                 d->setPedido([](const QString &) { return ui::PedidoServicio{0, {}, QStringLiteral("sin red")}; });
                 // Loads only after the replacement lookup is set, so a lookup made during the
                 // load already gets the failed reply.
                 d->cargo_form();
                 return d;
             }},
            {QStringLiteral("Nuevo Movimiento"), [this] {
                 return std::make_unique<ui::Tds_nuevo_mov>(test::semilla::aduanaMontevideo, *o().deposito,
                                                            *o().lugares);
             }},
            {QStringLiteral("Nuevo Manifiesto"), [this] {
                 return std::make_unique<ui::Tds_frmGNManif>(*o().deposito, *o().tipo_transp, *o().lugares);
             }},
            {QStringLiteral("Generar por Stock"), [this] {
                 return std::make_unique<ui::Tds_formGenerar>(ds(), ui::fuentesGeneracion(o()), *o().aduanas);
             }},
            {QStringLiteral("Generar por Manifiesto"),
             [this] { return std::make_unique<ui::Tds_GenerarManif>(ds(), ui::fuentesGeneracion(o())); }},
        };
    }

    // The current DS the DS window family opens on: stored, with errors from
    // customs (so "Errores" shows), one line with one association and one document.
    void preparoDs()
    {
        // The same DS object is refilled for each row, so the reset has to come before the
        // additions; otherwise lines and documents would pile up from row to row.
        ds().Inicializar();
        ds().numero = QStringLiteral("ENTER-1");
        ds().TpoTmt = QStringLiteral("D");
        ds().CodAdu = test::semilla::aduanaMontevideo;
        ds().estado = 4;
        model::ds_linea *linea = ds().lineas.Add();
        linea->Descripcion = QStringLiteral("CUBIERTAS");
        linea->TipoReg = QStringLiteral("A");
        model::ds_asociacion *a = linea->asociaciones.add();
        a->tipo = 1;
        a->tipo_reg = QStringLiteral("A");
        ds().documentos.add()->NumeroDocumento = QStringLiteral("F-1");
        // Comes last so that the line, the association and the document are already in place when
        // the DS is saved.
        ds().Salvo();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_base = std::make_unique<test::UiBase>(QStringLiteral("ENTER"));
        preparoVentanas();
    }

    void cleanupTestCase()
    {
        // The openers reach the shared objects through m_base, so they are dropped before it is.
        m_ventanas.clear();
        m_base.reset();
    }

    // Qt Test calls this before each data row, so what one row's button press changes in the DS is
    // not the next row's starting point.
    void init() { preparoDs(); }

    void returnPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("ventana");
        QTest::addColumn<QString>("boton");
        // Qt Test runs the data function before init, so the DS must be prepared here too or the
        // openers that take item 0 would have nothing to open.
        preparoDs();
        // Each window is opened once just to read its button names and is destroyed at the end of
        // the pass. The test opens its own copy later.
        for (auto it = m_ventanas.cbegin(); it != m_ventanas.cend(); ++it) {
            test::ScopedRecordingPresenter mensajes;
            const std::unique_ptr<QDialog> d = it.value()();
            const QList<QAbstractButton *> lista = botones(*d);
            const bool generacion = it.key().startsWith(QLatin1String("Generar"));
            // Without this check a window that lost its buttons would simply add no rows and the
            // test would still pass. Keys starting with "Generar" need one button, the others two;
            // "Nuevo Manifiesto" does not match the prefix, so it needs two. qFatal ends the whole
            // run.
            if (lista.size() < (generacion ? 1 : 2))
                qFatal("%s shows %d buttons", qPrintable(it.key()), int(lista.size()));
            // One row per button: BitBtn1 of "Nuevo Manifiesto" gives the row "Nuevo Manifiesto:
            // BitBtn1", with the window and the button as its two values.
            for (const QAbstractButton *b : lista)
                QTest::addRow("%s: %s", qPrintable(it.key()), qPrintable(b->objectName()))
                    << it.key() << b->objectName();
        }
    }

    // Return on the focused button presses that button and no other: the
    // dialog's default button does not take it, and a window without one does
    // not swallow it.
    void returnPressesTheFocusedButton()
    {
        QFETCH(QString, ventana);
        QFETCH(QString, boton);
        test::ScopedRecordingPresenter mensajes;
        test::ScopedModalScript script;
        const std::unique_ptr<QDialog> d = m_ventanas.value(ventana)();
        QStringList pulsados;
        // All the listed buttons are watched, not just the focused one, so a press that goes to
        // the default button is seen as well.
        for (QAbstractButton *b : botones(*d))
            connect(b, &QAbstractButton::clicked, d.get(), [&pulsados, b] { pulsados << b->objectName(); });
        // The window must be active before the focus is set, because focusWidget only reports a
        // widget of the active window.
        QVERIFY(test::muestroActiva(*d));
        auto *enfocado = test::control<QAbstractButton>(*d, qPrintable(boton));
        enfocado->setFocus(Qt::TabFocusReason);
        // Checked before the key is sent, so that a focus that did not move fails here and is not
        // mistaken for a wrong button press.
        QCOMPARE(QApplication::focusWidget(), enfocado);

        // The key goes to the focused widget first; if that does not accept it, it travels up to
        // the dialog, where QDialog would click its default button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        // Compares the whole list. An empty list means the key was swallowed, another name means a
        // different button took it, and two names mean one key caused two presses.
        QCOMPARE(pulsados, QStringList{boton});
    }

    void returnElsewhereKeepsItsWindowsMeaning_data()
    {
        // The rows are written by hand and open no window, so the DS is not needed here; init
        // prepares it before each row runs.
        QTest::addColumn<QString>("ventana");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("pulsados");
        QTest::newRow("edit, the default button") << "Nuevo Manifiesto" << "nro_manif" << QStringList{"BitBtn1"};
        QTest::newRow("edit of the DS window") << "Mensaje Simplificado" << "txtIdTransaccion"
                                               << QStringList{"botonOk"};
        // "todas" itself could not appear among the presses, since botones leaves check boxes out;
        // the expected list shows that the key reached OK.
        QTest::newRow("check box, the default button") << "Leer Operacion" << "todas" << QStringList{"OK"};
        // The empty list is a real expectation: the row fails if any watched button is pressed.
        QTest::newRow("no default button, nothing") << "Envio de MS" << "declarantes" << QStringList{};
    }

    // Return on a control that is no button does what its window does with it.
    void returnElsewhereKeepsItsWindowsMeaning()
    {
        QFETCH(QString, ventana);
        QFETCH(QString, control);
        QFETCH(QStringList, pulsados);
        test::ScopedRecordingPresenter mensajes;
        test::ScopedModalScript script;
        const std::unique_ptr<QDialog> d = m_ventanas.value(ventana)();
        QStringList vistos;
        for (QAbstractButton *b : botones(*d))
            connect(b, &QAbstractButton::clicked, d.get(), [&vistos, b] { vistos << b->objectName(); });
        QVERIFY(test::muestroActiva(*d));
        // Looked up as a plain QWidget because the rows name edits and other controls, not just
        // buttons.
        auto *enfocado = test::control<QWidget>(*d, qPrintable(control));
        enfocado->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), enfocado);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        // Order and repeats count too: for "nro_manif" the list must be exactly BitBtn1, once.
        QCOMPARE(vistos, pulsados);
    }
};

// The .moc include has to follow because the class with Q_OBJECT is defined in this .cpp and not
// in a header.
NORVA_DB_WIDGET_TEST_MAIN(EnterEnBotonesTest)

#include "enter_en_botones_test.moc"
