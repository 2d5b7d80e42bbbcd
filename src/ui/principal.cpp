/*
 * Builds the main window and turns its buttons and menu entries into commands over the shared
 * objects. A command runs inside comando, which reports exceptions, and shows its dialogs through
 * runModal. The DS commands pass their data through the shared header m_objetos.ds_cabezal: it is
 * initialised, loaded by elijoDs or filled by a generating dialog, and then abroDs, the printing
 * or another dialog works on it. The configuration is not loaded by the constructor; cargo_config
 * does that when called.
 */
#include "principal.h"

#include "cursor_espera.h"

#include "ui_principal.h"

#include "browse/ds_formleer.h"
#include "ds/catalogos_ds.h"
#include "ds/ds_comandos.h"
#include "ds/ds_ppal.h"
#include "dst/ds_formevio_aso.h"
#include "dst/dst_aso_checks.h"
#include "dst/frm_actualizo_estados.h"
#include "dst/frm_aso_dst_manif.h"
#include "generate/ds_frmgeneromanif.h"
#include "generate/ds_frmgeneromov.h"
#include "impresion.h"
#include "master/master_comandos.h"
#include "master/tacerca_norva.h"
#include "master/tconfiguracion.h"
#include "master/tfrmlistacons.h"
#include "master/tlugar.h"
#include "master/tnuevo_consign.h"
#include "master/validar_usuario.h"
#include "modal_runner.h"
#include "muestro_rechazo.h"
#include "send/ds_formevio_ws.h"
#include "shared_objects.h"

#include <common/presenter.h>
#include <common/support_downloads.h>
#include <exchange/detached_signature.h>
#include <model/catalogs/aduanas.h>
#include <model/catalogs/ds_tipos_operacion.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>

#include <QFile>
#include <QTextStream>

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>

#include <exception>

namespace norva::ui {

namespace {

// Side of the square images in pixels. The drawing helpers use fixed coordinates for this 32 by 32
// grid, so another value would not scale the drawings.
constexpr int kLado = 32;

// A sheet of paper with its corner folded, the base of several images.
void hoja(QPainter &p, const QColor &papel)
{
    // The outline cuts the top right corner between (20,3) and (26,9); the two lines drawn after
    // it meet at (20,9) and close the triangle of the fold.
    QPainterPath path;
    path.moveTo(7, 3);
    path.lineTo(20, 3);
    path.lineTo(26, 9);
    path.lineTo(26, 29);
    path.lineTo(7, 29);
    path.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(papel);
    p.drawPath(path);
    p.drawLine(20, 3, 20, 9);
    p.drawLine(20, 9, 26, 9);
}

void renglones(QPainter &p, int desde, int hasta)
{
    p.setPen(QPen(QColor(120, 140, 170), 1));
    for (int y = desde; y <= hasta; y += 4)
        p.drawLine(10, y, 23, y);
}

// The arrow fills the lower right of the image, with its tip at x 31. It is drawn after the base
// image, because it must cover what lies under it.
void flecha(QPainter &p, const QColor &color)
{
    QPainterPath path;
    path.moveTo(14, 21);
    path.lineTo(24, 21);
    path.lineTo(24, 17);
    path.lineTo(31, 24);
    path.lineTo(24, 31);
    path.lineTo(24, 27);
    path.lineTo(14, 27);
    path.closeSubpath();
    p.setPen(QPen(color.darker(150), 1));
    p.setBrush(color);
    p.drawPath(path);
}

// Two outlines that overlap between x 12 and 18, the second over the first. dx and dy move both:
// with dy -5 they span y 3 to 17 instead of 8 to 22, which leaves the space below for the arrow,
// whose head starts at 17.
void eslabones(QPainter &p, int dx, int dy)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(70, 110, 160), 3));
    p.drawRoundedRect(QRectF(2 + dx, 8 + dy, 16, 9), 4.5, 4.5);
    p.setPen(QPen(QColor(200, 130, 40), 3));
    p.drawRoundedRect(QRectF(12 + dx, 13 + dy, 16, 9), 4.5, 4.5);
}

// The tool bar's images, drawn here so the program carries no image files.
QIcon imagen(int n)
{
    QPixmap pixmap(kLado, kLado);
    // A new pixmap has undefined content, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // n is the button's position in the constructor's list. A number with no case would give a
    // fully transparent icon.
    switch (n) {
    case 0: // Nueva
        hoja(p, Qt::white);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 150, 60));
        p.drawRect(17, 19, 12, 4);
        p.drawRect(21, 15, 4, 12);
        break;
    // The braces limit the scope of tapa; without them the later case labels would jump over its
    // initialisation, which does not compile.
    case 1: { // Abrir
        p.setPen(QPen(QColor(150, 110, 20), 1));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(3, 9, 26, 19);
        p.drawRect(3, 6, 10, 4);
        p.setBrush(QColor(250, 220, 120));
        QPolygonF tapa({QPointF(7, 14), QPointF(31, 14), QPointF(27, 28), QPointF(3, 28)});
        p.drawPolygon(tapa);
        break;
    }
    case 2: // Imprimir
        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.setBrush(Qt::white);
        p.drawRect(9, 3, 14, 10);
        p.setBrush(QColor(170, 170, 175));
        p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(9, 19, 14, 10);
        renglones(p, 22, 26);
        break;
    case 3: // Enviar WS
        hoja(p, Qt::white);
        renglones(p, 8, 16);
        flecha(p, QColor(50, 120, 210));
        break;
    case 4: // Desde Stock
        p.setPen(QPen(QColor(120, 80, 30), 1));
        p.setBrush(QColor(205, 160, 100));
        p.drawRect(3, 17, 12, 12);
        p.drawRect(16, 17, 12, 12);
        p.drawRect(9, 5, 12, 12);
        break;
    case 5: // Desde Manifiesto
        hoja(p, QColor(235, 245, 255));
        renglones(p, 8, 24);
        break;
    case 6: // Asociaciones
        eslabones(p, 0, 0);
        break;
    case 7: // Enviar Asoc.
        eslabones(p, 0, -5);
        flecha(p, QColor(50, 120, 210));
        break;
    }
    return QIcon(pixmap);
}

} // namespace

TPrincipal::TPrincipal(ObjetosCompartidos &objetos, QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TPrincipal>())
    , m_objetos(objetos)
    , m_catalogosDs(catalogos_ds(objetos))
{
    ui->setupUi(this);

    // The order matters: the button at position i gets imagen(i), so btnAutos gets image 0 and
    // ToolButton26 image 7. A button added or moved here needs the matching case there.
    const QList<QAction *> botones = {ui->btnAutos,     ui->btnChoferes,   ui->ToolButton15, ui->ToolButton17,
                                      ui->ToolButton19, ui->ToolButton21, ui->ToolButton23, ui->ToolButton26};
    for (int i = 0; i < botones.size(); ++i) {
        botones[i]->setIcon(imagen(i));
        // The button carries its command's name, so tests and screen readers find it.
        if (QWidget *boton = ui->toolBar->widgetForAction(botones[i])) {
            boton->setObjectName(botones[i]->objectName());
            boton->setMinimumSize(89, 52);
            // Some commands live only here: Tab reaches each button, Space or Enter
            // (as on every button of the program) runs it.
            boton->setFocusPolicy(Qt::TabFocus);
        }
    }

    auto *panel = new QLabel(ui->status);
    panel->setObjectName(QStringLiteral("panel0"));
    panel->setFixedWidth(50);
    ui->status->addWidget(panel);

    // F4 reaches the configuration from any control of the window, menu closed.
    addAction(ui->Configuracion1);

    // A command with both a button and a menu entry connects the two to the same handler, so they
    // cannot drift apart.
    connect(ui->btnAutos, &QAction::triggered, this, &TPrincipal::Nueva1Click);
    connect(ui->Nueva1, &QAction::triggered, this, &TPrincipal::Nueva1Click);
    connect(ui->btnChoferes, &QAction::triggered, this, &TPrincipal::Abrir1Click);
    connect(ui->Abrir1, &QAction::triggered, this, &TPrincipal::Abrir1Click);
    connect(ui->Eliminar3, &QAction::triggered, this, &TPrincipal::Eliminar3Click);
    connect(ui->ToolButton15, &QAction::triggered, this, &TPrincipal::Imprimir1Click);
    connect(ui->Imprimir1, &QAction::triggered, this, &TPrincipal::Imprimir1Click);
    connect(ui->SQL1, &QAction::triggered, this, &TPrincipal::SQL1Click);
    connect(ui->Remoto1, &QAction::triggered, this, &TPrincipal::Remoto1Click);
    connect(ui->Configuracion1, &QAction::triggered, this, &TPrincipal::Configuracion1Click);
    connect(ui->ToolButton17, &QAction::triggered, this, &TPrincipal::ToolButton17Click);
    connect(ui->ToolButton23, &QAction::triggered, this, &TPrincipal::ToolButton23Click);
    // ToolButton26 has no handler of its own name: ToolButton12Click holds the command that sends
    // the associations.
    connect(ui->ToolButton26, &QAction::triggered, this, &TPrincipal::ToolButton12Click);
    connect(ui->ActualizarEstadosdelaDST1, &QAction::triggered, this, &TPrincipal::ActualizarEstadosdelaDST1Click);
    connect(ui->ToolButton19, &QAction::triggered, this, &TPrincipal::ToolButton19Click);
    connect(ui->ToolButton21, &QAction::triggered, this, &TPrincipal::ToolButton21Click);
    connect(ui->Acercade2, &QAction::triggered, this, &TPrincipal::Acercade2Click);
    // The inner lambda is the command itself and the outer one only hands it to comando, so an
    // exception in the carrier functions is reported instead of leaving the slot.
    connect(ui->Nuevo1, &QAction::triggered, this, [this] {
        comando(QStringLiteral("Nuevo Transportista"), [this] {
            master::transportistaNuevo(*m_objetos.empresa_transportista, *m_objetos.tipo_doc, this);
        });
    });
    connect(ui->Modificar1, &QAction::triggered, this, [this] {
        comando(QStringLiteral("Modificar Transportista"), [this] {
            master::transportistaModificar(*m_objetos.empresa_transportista, *m_objetos.tipo_doc, this);
        });
    });
    connect(ui->Eliminar1, &QAction::triggered, this, [this] {
        comando(QStringLiteral("Eliminar Transportista"), [this] {
            master::transportistaEliminar(*m_objetos.empresa_transportista, this);
        });
    });
    connect(ui->Nuevo2, &QAction::triggered, this, [this] {
        dialogo<Tnuevo_consign>(QStringLiteral("Nuevo Consignatario"), *m_objetos.consignatario,
                                *m_objetos.tipo_doc);
    });
    connect(ui->Listar1, &QAction::triggered, this, [this] {
        dialogo<TfrmListaCons>(QStringLiteral("Listar Consignatarios"), *m_objetos.consignatario,
                               *m_objetos.tipo_doc);
    });
    connect(ui->Nuevo3, &QAction::triggered, this,
            [this] { dialogo<Tlugar>(QStringLiteral("Nuevo Lugar"), *m_objetos.lugares); });

    // The client area is what lies below the menu bar.
    resize(823, 421 + ui->MainMenu1->sizeHint().height());
    // Centring needs the final size, so it follows resize. On an available area 1920 wide starting
    // at 0, the centre is 959 and that of the 823 wide window 411, which puts the left edge at
    // 548. With no screen the position is left alone.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Defined here because unique_ptr needs the complete Ui::TPrincipal to delete it, and the header
// only declares that class.
TPrincipal::~TPrincipal() = default;

bool idlugarDeCasilla(model::config_ds &config)
{
    // An id already in the row wins: the file is not opened, so later changes to it have no
    // effect.
    if (!config.idlugar.isEmpty())
        return true;
    QFile casilla(QStringLiteral("casilla.dna"));
    if (!casilla.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    config.idlugar = QTextStream(&casilla).readLine();
    config.salvo();
    return true;
}

void TPrincipal::cargo_config()
{
    model::config_ds &config = *m_objetos.config_ds;
    // The row is loaded first, since idlugarDeCasilla decides by its idlugar. A missing file only
    // brings up the message; the rest of the configuration stays loaded. This does not pass
    // through comando, so an exception goes on to the caller.
    config.cargo();
    if (!idlugarDeCasilla(config))
        common::ShowError(QStringLiteral("Id de casilla invalido. Definir en Configuracion"));
}

void TPrincipal::comando(const QString &descripcion, const std::function<void()> &accion)
{
    // accion runs to its end before comando returns, so commands may capture their locals by
    // reference. When it throws, its local dialogs are destroyed before the error window appears.
    try {
        accion();
    } catch (const std::exception &e) {
        common::ShowSystemError(objectName(), descripcion, &e, QString());
    }
}

bool TPrincipal::elijoDs(const QString &tipo_oper)
{
    // The browser is a local of this function, so its codigo can still be read after the window
    // has closed.
    Tdsleer_oper browser(*m_objetos.ds_cabezal, *m_objetos.ds_tipos_operacion, this);
    browser.cargo_form(tipo_oper);
    if (runModal(browser) != QDialog::Accepted)
        return false;
    // A DS deleted meanwhile by another workstation leaves the header as it
    // was, so no command may go on with it.
    return m_objetos.ds_cabezal->Cargo(browser.codigo);
}

void TPrincipal::abroDs(const std::function<void(TDS &)> &antes)
{
    // The window works on the header as it stands, so the caller must have prepared it first. The
    // dialog's result is not used, as no step depends on how it was closed.
    TDS ventana(*m_objetos.ds_cabezal, m_catalogosDs, *m_objetos.consignatario, *m_objetos.lugares,
                *m_objetos.ds_declarantes, *m_objetos.config_ds, this);
    ventana.cargo_form(false);
    // Nueva1Click and Abrir1Click pass no function, and calling an empty std::function would
    // throw.
    if (antes)
        antes(ventana);
    runModal(ventana);
}

void TPrincipal::Nueva1Click()
{
    comando(QStringLiteral("Nueva DS"), [this] {
        // The header is shared with the other commands and may still hold the DS of an earlier
        // one, so it is initialised before the window reads it.
        m_objetos.ds_cabezal->Inicializar();
        abroDs();
    });
}

void TPrincipal::Abrir1Click()
{
    comando(QStringLiteral("Abrir DS"), [this] {
        // The empty text puts no limit on the operation type. A cancelled choice, or a DS that can
        // no longer be loaded, ends the command quietly.
        if (elijoDs(QString()))
            abroDs();
    });
}

void TPrincipal::Eliminar3Click()
{
    comando(QStringLiteral("Eliminar DS"), [this] {
        if (!elijoDs(QString()))
            return;
        // eliminoDs receives the question as a function, so the confirmation window is chosen
        // here. Its refusal, if there is one, is shown over the main window; the returned value is
        // not needed because nothing follows.
        muestroRechazo(*this, ds::eliminoDs(*m_objetos.ds_cabezal,
                                            [](const QString &pregunta) { return common::AskConfirm(pregunta); }));
    });
}

void TPrincipal::Imprimir1Click()
{
    comando(QStringLiteral("Imprimir DS"), [this] {
        if (elijoDs(QString()))
            imprimoDsActual(*m_objetos.ds_cabezal, m_catalogosDs);
    });
}

// Builds Dialogo from objetos with this window as the last argument, so dialogo<Tlugar> with
// lugares makes Tlugar d(lugares, this). The parameters are lvalue references, so a temporary
// cannot be passed. Being defined in this file, the template can only be instantiated here.
template<typename Dialogo, typename... Objetos>
void TPrincipal::dialogo(const QString &descripcion, Objetos &...objetos)
{
    comando(descripcion, [&] {
        Dialogo d(objetos..., this);
        runModal(d);
    });
}

void TPrincipal::Configuracion1Click()
{
    // Not done through dialogo, because cargo_form has to run between the construction and the
    // showing of the dialog.
    comando(QStringLiteral("Configuracion"), [this] {
        Tconfiguracion d(*m_objetos.config_ds, *m_objetos.TX509Certificate, this);
        d.cargo_form();
        runModal(d);
    });
}

void TPrincipal::ToolButton17Click()
{
    // A named local, since dialogo takes no temporaries; it outlives the dialog, which is closed
    // and destroyed before dialogo returns.
    send::FuentesEnvio fuentes = fuentesEnvio(m_objetos);
    dialogo<Tdsenviows>(QStringLiteral("Enviar WS"), fuentes, *m_objetos.ds_tipos_operacion);
}

void TPrincipal::ToolButton23Click()
{
    comando(QStringLiteral("Asociaciones"), [this] {
        // The browser is limited to type Z, and the loaded DS must still pass controloAsociar
        // before the associations open. A refusal has already been shown when muestroRechazo
        // answers true.
        if (!elijoDs(QStringLiteral("Z")))
            return;
        if (muestroRechazo(*this, dst::controloAsociar(*m_objetos.ds_cabezal)))
            return;
        TfrmAsoDstManif asociaciones(*m_objetos.ds_cabezal, *m_objetos.tipo_transp, *m_objetos.deposito, this);
        asociaciones.cargo_form();
        runModal(asociaciones);
    });
}

void TPrincipal::ActualizarEstadosdelaDST1Click()
{
    comando(QStringLiteral("Actualizar Estados de la DST"), [this] {
        // No DS is chosen beforehand: the dialog receives the shared header and cargo_form
        // prepares it.
        Testados_dst d(*m_objetos.ds_cabezal, this);
        d.cargo_form();
        runModal(d);
    });
}

void TPrincipal::ToolButton19Click()
{
    comando(QStringLiteral("Desde Stock"), [this] {
        // Initialised before generating, so that the header does not start from the DS of an
        // earlier command.
        m_objetos.ds_cabezal->Inicializar();
        Tds_formGenerar generar(*m_objetos.ds_cabezal, fuentesGeneracion(m_objetos), *m_objetos.aduanas, this);
        if (runModal(generar) != QDialog::Accepted)
            return;
        // The header holds the code, while seleccionoAduana is given the name, so the catalog
        // translates it once the dialog has been accepted.
        const QString aduana = m_objetos.aduanas->doy_nombre(m_objetos.ds_cabezal->CodAdu);
        // Runs after cargo_form and before the window shows. The change handler is called after
        // the selection it has to act on. Capturing aduana by reference holds because abroDs
        // returns only when the window has closed.
        abroDs([&](TDS &ventana) {
            ventana.seleccionoAduana(aduana);
            ventana.aduanasChange();
        });
    });
}

void TPrincipal::ToolButton21Click()
{
    comando(QStringLiteral("Desde Manifiesto"), [this] {
        Tds_GenerarManif generar(*m_objetos.ds_cabezal, fuentesGeneracion(m_objetos), this);
        if (runModal(generar) != QDialog::Accepted)
            return;
        const model::ds_cabezal &ds = *m_objetos.ds_cabezal;
        // Both names are copied before the DS window exists, so nothing the window does to the
        // header can change what is selected.
        const QString tipo = m_objetos.ds_tipos_operacion->doy_nombre(ds.TpoTmt);
        const QString aduana = m_objetos.aduanas->doy_nombre(ds.CodAdu);
        abroDs([&](TDS &ventana) {
            // The type and its change handler go first, then the aduana and its own; keep this
            // order when adding a field.
            ventana.seleccionoTipo(tipo);
            ventana.tipoChange();
            ventana.seleccionoAduana(aduana);
            ventana.aduanasChange();
        });
    });
}

void TPrincipal::ToolButton2Click()
{
    // The forwarded handler already goes through comando, so a failure is reported under that
    // command's description; the other forwarding handlers rely on the same.
    ToolButton19Click();
}

void TPrincipal::ToolButton6Click()
{
    ToolButton21Click();
}

void TPrincipal::ToolButton7Click()
{
    Imprimir1Click();
}

void TPrincipal::ToolButton10Click()
{
    ToolButton23Click();
}

void TPrincipal::ToolButton12Click()
{
    // Kept in a local for the same reason as in ToolButton17Click.
    dst::EnvioAsoFuentes fuentes = fuentesEnvioAso(m_objetos);
    dialogo<Tdsenvio_aso>(QStringLiteral("Enviar Asociaciones"), fuentes);
}

void TPrincipal::ToolButton13Click()
{
    ToolButton17Click();
}

void TPrincipal::Acercade2Click()
{
    comando(QStringLiteral("Acerca de"), [this] {
        Tacerca_norva d(this);
        runModal(d);
    });
}

void TPrincipal::SQL1Click()
{
    comando(QStringLiteral("SQL"), [this] {
        // The prompt stays in scope after closing because its two texts are read next. Cancelling
        // it, or typing another account, ends the command before any download starts.
        TformValidarUsuario candado(this);
        if (runModal(candado) != QDialog::Accepted)
            return;
        if (accesoSqlPermitido(candado.usuario(), candado.password())) {
            // Lives to the end of the block, so its destructor runs after the download, also when
            // that throws. The signature check is passed in as a function for the download to use.
            const EsperaConMensajes espera;
            common::DownloadSqlTool(exchange::verifyDetachedSignature);
        }
    });
}

void TPrincipal::Remoto1Click()
{
    // Unlike SQL1Click this asks for no account. The lambda uses nothing of the window, hence the
    // empty capture.
    comando(QStringLiteral("Remoto"), [] {
        const EsperaConMensajes espera;
        common::DownloadRemoteSupport(exchange::verifyDetachedSignature);
    });
}

} // namespace norva::ui
