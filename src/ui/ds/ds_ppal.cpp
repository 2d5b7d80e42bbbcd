/*
 * Edits one DS, the ds_cabezal its caller passes by reference, through header fields and three
 * lists for lines, containers and documents. The constructor fills the catalog combos and restores
 * remembered choices; cargo_form, called afterwards, shows the DS itself. The list handlers change
 * m_ds directly and rebuild a list when its rows may have changed, so a list is a view, and the
 * row index of a line or document is its index in the DS. Type, customs office (except under type
 * E) and client enter m_ds as soon as they are picked; the other header fields wait for
 * botonOkClick, which checks, copies and saves.
 */
#include "ds_ppal.h"

#include "catalogos_ds.h"
#include "ds_checks.h"
#include "ds_comandos.h"
#include "ds_filas.h"
#include "ds_formDoc.h"
#include "ds_formasocontlineas.h"
#include "ds_formcontenedor.h"
#include "ds_formerrores.h"
#include "ds_formlinea.h"
#include "frmSelPais.h"
#include "linea_checks.h"
#include "ui_ds_ppal.h"

#include <common/clock.h>
#include <common/combo_items.h>
#include <common/desktop_services.h>
#include <common/presenter.h>
#include <common/settings.h>
#include <common/widgets/combo_fill.h>
#include <common/widgets/combo_routines.h>
#include <common/widgets/list_fill.h>
#include <model/catalogs/aduanas.h>
#include <model/catalogs/certif_dna.h>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/deposito.h>
#include <model/catalogs/ds_tipos_operacion.h>
#include <model/catalogs/empresa_transportista.h>
#include <model/catalogs/lugares.h>
#include <model/catalogs/monedas.h>
#include <model/catalogs/paises.h>
#include <model/catalogs/tipo_contenedor.h>
#include <model/catalogs/tipo_modificacion_ds.h>
#include <model/catalogs/tipo_transp.h>
#include <model/config_ds.h>
#include <model/ds_cabezal.h>
#include <model/ds_declarantes.h>
#include <model/tablas.h>
#include <ui/guardo.h>
#include <ui/impresion.h>
#include <ui/master/tlugar.h>
#include <ui/modal_runner.h>
#include <ui/muestro_rechazo.h>

#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>
#include <QValidator>

namespace norva::ui {

namespace {

// FormCreate reads the customs office under these three keys and botonOkClick writes it under the
// same ones, so a change here loses the office remembered so far.
const QString iniArchivo = QStringLiteral("NORVA.INI");
const QString iniSeccion = QStringLiteral("SETUP");
const QString iniAduana = QStringLiteral("ADUANA");
// An empty value under one of these keys means "not pinned": guardo_clips writes it for an
// unchecked clip and cargo_clips then leaves the clip off.
const QString clipCliente = QStringLiteral("CLIPMSCLIENTE");
const QString clipDeclarante = QStringLiteral("CLIPMSDECLARANTE");
const QString clipTransportista = QStringLiteral("CLIPMSTRANSPORTISTA");

// Typed and pasted letters become capitals, as the stored references are.
class Mayusculas : public QValidator
{
public:
    using QValidator::QValidator;

    // QLineEdit takes back the string the validator changed, which is how the capitals get into
    // the field. The answer is Acceptable whatever is typed, so nothing is refused here; length is
    // limited by setMaxLength.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// Selects the item that carries the code; none matching leaves the selection as it was.
void seleccionoCodigo(QComboBox *combo, int codigo)
{
    // Keeps the combo's signals quiet during the selection, so a caller that needs the effects of
    // the change has to run the handler itself, as tipoChange does with aduanasChange.
    const QSignalBlocker blocker(combo);
    common::ComboSelectObject(codigo, combo);
}

// QVariant::toInt gives 0 for data that is no number, so 0 does not prove that something is
// chosen. Code that must know tests currentIndex() as well, as leoEncabezado does.
int codigoElegido(const QComboBox *combo)
{
    return common::ComboSelectedObject(combo).toInt();
}

// Sorting reorders the caller's own list, not a copy. Pass false where the order of loading must
// stay, as with the transport types 6 and 7.
void lleno(QComboBox *combo, common::ComboItems &items, bool ordenado)
{
    if (ordenado)
        items.sort();
    common::fillComboBox(combo, items);
}

} // namespace

// The DS, the catalogs and the configuration are kept as references, so they must outlive the
// window. The widgets must exist before preparoListas and preparoMenus touch them, and FormCreate
// comes last because it fills and reads the finished controls.
TDS::TDS(model::ds_cabezal &ds, const ds::CatalogosDs &catalogos, model::consignatario &consignatarios,
         model::lugares &lugares, model::ds_declarantes &declarantes, model::config_ds &config, QWidget *parent)
    : DialogoOcupable(parent)
    , ui(std::make_unique<Ui::TDS>())
    , m_ds(ds)
    , m_catalogos(catalogos)
    , m_consignatarios(consignatarios)
    , m_lugares(lugares)
    , m_declarantes(declarantes)
    , m_config(config)
{
    ui->setupUi(this);

    namespace t = model::tablas;
    ui->numero->setMaxLength(t::ancho(t::ds000001, "Numero"));
    ui->numero->setValidator(new Mayusculas(ui->numero));
    ui->manifiesto->setMaxLength(t::ancho(t::ds000001, "ManDes"));
    ui->manifiesto->setValidator(new Mayusculas(ui->manifiesto));
    ui->mtractor->setMaxLength(t::ancho(t::ds000001, "MatTractor"));
    ui->msemi->setMaxLength(t::ancho(t::ds000001, "MatSemi"));
    ui->mzorra->setMaxLength(t::ancho(t::ds000001, "MatZorra"));
    ui->txtIdTransaccion->setMaxLength(t::ancho(t::ds000001, "idtransaccion"));
    // The manifest and its date show whole beside the warehouse panel.
    const QFontMetrics fm(ui->manifiesto->font());
    // Room for one more of the wide letter W than the field accepts: a maximum length of 16
    // reserves the width of 17.
    ui->manifiesto->setMinimumWidth(fm.horizontalAdvance(QString(ui->manifiesto->maxLength() + 1, u'W')));
    // The sample has one digit more than a dd/MM/yyyy date, and 8 pixels are added on top.
    ui->fecha_manif->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("00/00/00000")) + 8);
    ui->numerado_ok->hide();
    ui->boton_error->hide();
    preparoListas();

    // QComboBox emits activated only when the user picks an item, not when code changes the
    // selection. That is why cargo_form calls tipoChange, aduanasChange and depositosChange by
    // hand after selecting.
    connect(ui->tipo, &QComboBox::activated, this, &TDS::tipoChange);
    connect(ui->aduanas, &QComboBox::activated, this, &TDS::aduanasChange);
    connect(ui->depositos, &QComboBox::activated, this, &TDS::depositosChange);
    connect(ui->cod_depo, &QComboBox::activated, this, &TDS::cod_depoChange);
    connect(ui->tipomodificacion, &QComboBox::activated, this, &TDS::tipomodificacionChange);
    connect(ui->cliente, &QComboBox::activated, this, &TDS::clienteChange);
    connect(ui->botonOk, &QPushButton::clicked, this, &TDS::botonOkClick);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->lineas, &QTreeWidget::itemClicked, this, &TDS::lineasClick);
    preparoMenus();
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TDS::SpeedButton2Click);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TDS::SpeedButton1Click);
    connect(ui->btnExcel, &QPushButton::clicked, this, &TDS::btnExcelClick);
    connect(ui->boton_error, &QPushButton::clicked, this, &TDS::boton_errorClick);

    FormCreate();
}

// Defined here because unique_ptr needs the complete Ui::TDS to delete it, and the header only
// declares that type.
TDS::~TDS() = default;

void TDS::preparoListas()
{
    using common::TListViewEx;
    TListViewEx *l = ui->lineas;
    l->AddColumn(QStringLiteral("#"), 40);
    l->AddColumn(QStringLiteral("Mercaderia"), 180);
    l->AddColumn(QStringLiteral("Marcas"), 100);
    l->AddColumn(QStringLiteral("Cant Bultos"), 90, common::ctString, Qt::AlignRight);
    l->AddColumn(QStringLiteral("Tipo"), 70);
    l->AddColumn(QStringLiteral("Peso Bruto"), 90, common::ctString, Qt::AlignRight);
    l->AddColumn(QStringLiteral("Responsable Operacion"), 150);
    // Image 1 marks the line last clicked.
    l->setSmallImages({QIcon(), style()->standardIcon(QStyle::SP_ArrowRight)});

    TListViewEx *c = ui->contenedores;
    c->AddColumn(QStringLiteral("Contenedor"), 120);
    c->AddColumn(QStringLiteral("Tipo"), 270);
    c->AddColumn(QStringLiteral("Precinto 1"), 120);
    c->AddColumn(QStringLiteral("Precinto 2"), 118);

    TListViewEx *d = ui->documentos;
    d->AddColumn(QStringLiteral("Linea"), 50);
    d->AddColumn(QStringLiteral("Tipo"), 250);
    d->AddColumn(QStringLiteral("Numero"), 120);
    d->AddColumn(QStringLiteral("Imagen"), 140, common::ctString, Qt::AlignRight);
    d->AddColumn(QStringLiteral("Operacion"), 70);

    // Several rows can be selected at once. Setting places, countries or operation letters and
    // removing containers work on the whole selection; the handlers that open or delete a single
    // row take the first one through filaElegida.
    for (TListViewEx *lista : {l, c, d})
        lista->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// The actions come from the form and are only arranged here; the three menus have the window as
// parent and are deleted with it. Double-clicking a row runs the same handler as the menu entry
// that modifies it.
void TDS::preparoMenus()
{
    m_popupLineas = new QMenu(this);
    m_popupLineas->setObjectName(QStringLiteral("PopupLineas"));
    m_popupLineas->addActions({ui->Agregar1, ui->Modificar1, ui->Eliminar1, ui->Pegar1});
    QMenu *modificar = m_popupLineas->addMenu(QStringLiteral("Modificar"));
    modificar->setObjectName(QStringLiteral("menuModificar"));
    modificar->addActions({ui->PaisdeDescarga1, ui->LugardeDestino1, ui->PaisdeDestino1});
    QMenu *marcar = m_popupLineas->addMenu(QStringLiteral("Marcar como"));
    marcar->setObjectName(QStringLiteral("menuMarcarComo"));
    marcar->addActions({ui->SinOperacin1, ui->Alta1, ui->Baja1, ui->Modificacion1});

    m_popContenedores = new QMenu(this);
    m_popContenedores->setObjectName(QStringLiteral("popContenedores"));
    m_popContenedores->addActions(
        {ui->AsignaraTodaslasMercaderias1, ui->VerAsociaciones1, ui->Modificardatos1, ui->DesasociaryElminar1});

    m_popDocumentos = new QMenu(this);
    m_popDocumentos->setObjectName(QStringLiteral("popDocumentos"));
    m_popDocumentos->addActions({ui->Agregar2, ui->Modificar2, ui->Eliminar2});

    // The position arrives in viewport coordinates, since the lists are scroll areas, so it is
    // mapped through viewport() and not through the list. With the menu as context object, the
    // connection ends when the menu is destroyed.
    const auto menu = [](common::TListViewEx *lista, QMenu *popup) {
        lista->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(lista, &QWidget::customContextMenuRequested, popup,
                [lista, popup](const QPoint &pos) { popup->popup(lista->viewport()->mapToGlobal(pos)); });
    };
    menu(ui->lineas, m_popupLineas);
    menu(ui->contenedores, m_popContenedores);
    menu(ui->documentos, m_popDocumentos);

    connect(ui->Agregar1, &QAction::triggered, this, &TDS::Agregar1Click);
    connect(ui->Modificar1, &QAction::triggered, this, &TDS::Modificar1Click);
    connect(ui->Eliminar1, &QAction::triggered, this, &TDS::Eliminar1Click);
    connect(ui->Pegar1, &QAction::triggered, this, &TDS::Pegar1Click);
    // Both place entries share one method; the member pointer tells it which field of the line to
    // write.
    connect(ui->PaisdeDescarga1, &QAction::triggered, this,
            [this] { lugarDeLineas(&model::ds_linea_datos::PuerDescarga); });
    connect(ui->LugardeDestino1, &QAction::triggered, this,
            [this] { lugarDeLineas(&model::ds_linea_datos::PuerDestino); });
    connect(ui->PaisdeDestino1, &QAction::triggered, this, &TDS::PaisdeDestino1Click);
    // The empty string is the letter for "no operation"; the three entries below pass A, B and M.
    connect(ui->SinOperacin1, &QAction::triggered, this, [this] { marcoComo(QString()); });
    connect(ui->Alta1, &QAction::triggered, this, [this] { marcoComo(QStringLiteral("A")); });
    connect(ui->Baja1, &QAction::triggered, this, [this] { marcoComo(QStringLiteral("B")); });
    connect(ui->Modificacion1, &QAction::triggered, this, [this] { marcoComo(QStringLiteral("M")); });
    connect(ui->AsignaraTodaslasMercaderias1, &QAction::triggered, this, &TDS::AsignaraTodaslasMercaderias1Click);
    connect(ui->VerAsociaciones1, &QAction::triggered, this, &TDS::VerAsociaciones1Click);
    connect(ui->Modificardatos1, &QAction::triggered, this, &TDS::Modificardatos1Click);
    connect(ui->DesasociaryElminar1, &QAction::triggered, this, &TDS::DesasociaryElminar1Click);
    connect(ui->Agregar2, &QAction::triggered, this, &TDS::Agregar2Click);
    connect(ui->Modificar2, &QAction::triggered, this, &TDS::Modificar2Click);
    connect(ui->Eliminar2, &QAction::triggered, this, &TDS::Eliminar2Click);

    connect(ui->lineas, &QTreeWidget::itemDoubleClicked, this, &TDS::Modificar1Click);
    connect(ui->contenedores, &QTreeWidget::itemDoubleClicked, this, &TDS::Modificardatos1Click);
    connect(ui->documentos, &QTreeWidget::itemDoubleClicked, this, &TDS::Modificar2Click);
}

// Loads the combos that do not depend on the DS shown. The customs office is selected before
// llenoDepositos because the deposits are loaded for that office, and cargo_clips runs last
// because it selects in the client and carrier combos filled above it.
void TDS::FormCreate()
{
    common::ComboItems items;

    m_catalogos.aduanas.cargo_combo(items, common::now().date());
    lleno(ui->aduanas, items, true);
    const QString recordada = common::ReadIniSetting(iniArchivo, iniSeccion, iniAduana);
    // With no office remembered yet, the one with code 1 is the starting choice.
    if (recordada.isEmpty())
        seleccionoCodigo(ui->aduanas, 1);
    else
        common::selectExactText(ui->aduanas, recordada);

    llenoTipos();
    m_catalogos.empresa_transportista.cargo_combo(items);
    lleno(ui->transportistas, items, true);
    llenoDepositos(codigoElegido(ui->aduanas));
    ui->Label5->setText(m_config.caption_transportista() + QLatin1Char(':'));
    m_consignatarios.cargo_combo(items);
    // The same sorted list of consignees serves both the client and the destination company.
    lleno(ui->cliente, items, true);
    lleno(ui->emp_destino, items, true);

    // add() appends, so the consignees must go first or they would turn up among the transport
    // types.
    items.clear();
    for (const int codigo : {6, 7})
        items.add(m_catalogos.tipo_transp.doy_nombre(codigo), codigo);
    lleno(ui->viaTransporte, items, false);

    ui->PageControl1->setCurrentWidget(ui->tabMercaderias);
    cargo_clips();
}

void TDS::llenoTipos()
{
    common::ComboItems items;
    m_catalogos.ds_tipos_operacion.cargo_combo(items);
    lleno(ui->tipo, items, true);
}

// Fills two combos for the same deposits, one by name and one by code; depositosChange and
// cod_depoChange keep them in step. Refilling replaces the items, so a deposit has to be selected
// after this call, not before.
void TDS::llenoDepositos(int aduana)
{
    common::ComboItems items;
    m_catalogos.deposito.cargo_combo(items, aduana, 0);
    lleno(ui->depositos, items, true);
    m_catalogos.deposito.cargo_combo_codigos(items, aduana, 0);
    lleno(ui->cod_depo, items, true);
}

// An Id of 0 or less is a DS not yet stored: it starts from the office and type it carries, plus
// the pinned declarant. Any other Id shows the stored header. The order within each branch
// matters, because tipoChange and aduanasChange refill the deposits and may change the date or the
// office.
void TDS::cargo_form(bool restaura)
{
    model::ds_cabezal &cabezal = m_ds;

    common::ComboItems items;
    m_declarantes.cargo_combo(items);
    lleno(ui->declarante, items, false);

    if (cabezal.Id <= 0) {
        const QString aduana = m_catalogos.aduanas.doy_nombre(cabezal.CodAdu);
        // An office missing from the combo leaves the remembered one selected, and aduanasChange
        // below then works with that one.
        if (!aduana.isEmpty() && ui->aduanas->findText(aduana, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            common::selectExactText(ui->aduanas, aduana);
        aduanasChange();
        common::selectExactText(ui->tipo, m_catalogos.ds_tipos_operacion.doy_nombre(cabezal.TpoTmt));
        // A type that matches no item falls back to the first in the list, so tipoChange has a
        // type to work with whenever the list is not empty.
        if (ui->tipo->currentIndex() < 0 && ui->tipo->count() > 0) {
            const QSignalBlocker blocker(ui->tipo);
            ui->tipo->setCurrentIndex(0);
        }
        tipoChange();
        // The pinned declarant is selected only if the list just loaded still contains that exact
        // name.
        if (ui->clipdeclarante->isChecked()
            && ui->declarante->findText(m_clipDeclarante, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            common::selectExactText(ui->declarante, m_clipDeclarante);
    } else {
        ui->numero->setText(cabezal.numero);
        // The number of a stored DS is shown but cannot be edited.
        ui->numero->setEnabled(false);
        common::selectExactText(ui->tipo, m_catalogos.ds_tipos_operacion.doy_nombre(cabezal.TpoTmt));
        tipoChange();
        common::selectExactText(ui->declarante, cabezal.NombreDcl);
        common::selectExactText(ui->aduanas, m_catalogos.aduanas.doy_nombre(cabezal.CodAdu));
        aduanasChange();
        common::selectExactText(ui->transportistas, cabezal.Transportista);
        // DepDest is text, so it is trimmed and converted first: " 12 " looks up deposit 12, while
        // blank or non-numeric text looks up 0. The selection comes after aduanasChange, which has
        // just refilled the deposits, and depositosChange then brings the code combo into line.
        common::selectExactText(ui->depositos, m_catalogos.deposito.doy_nombre(cabezal.DepDest.trimmed().toInt()));
        depositosChange();
        ui->manifiesto->setText(cabezal.ManDes);
        // Set after tipoChange, which may have suggested or cleared the date, so that the stored
        // date is the one left in the field.
        ui->fecha_manif->setText(ds::mascaraDeYyyymmdd(cabezal.FechaManDes));
        if (cabezal.estado == 4)
            ui->boton_error->show();
        if (cabezal.ds > 0) {
            ui->numerado_ok->show();
            ui->num_ds->setText(QString::number(cabezal.ds));
            ui->numerado->setText(cabezal.numerado.toString(QStringLiteral("dd/MM/yyyy")));
        }
        ui->txtIdTransaccion->setText(cabezal.idtransaccion);
        ui->botonOk->setEnabled(ds::aceptarHabilitado(cabezal.estado, cabezal.TpoTmt, restaura));
        common::selectExactText(ui->cliente, cabezal.Cliente);
        ui->mtractor->setText(cabezal.MatTractor);
        ui->msemi->setText(cabezal.MatSemi);
        ui->mzorra->setText(cabezal.MatZorra);
        common::selectExactText(ui->emp_destino, cabezal.empresa_destinataria);
    }

    // The type of modification is offered only for a DS that already has its number (ds above 0),
    // and its choices depend on the operation type.
    ui->paneltipomodif->setVisible(cabezal.ds > 0);
    if (cabezal.ds > 0) {
        m_catalogos.TTipo_Modificacion_DS.cargo_combo(items, cabezal.TpoTmt);
        lleno(ui->tipomodificacion, items, false);
        common::selectExactText(ui->tipomodificacion, m_catalogos.TTipo_Modificacion_DS.doy_nombre(cabezal.tipomodificacion));
    }
    common::selectExactText(ui->viaTransporte, m_catalogos.tipo_transp.doy_nombre(cabezal.viaTransporte));
    // Also refills the containers, so only the documents need a call of their own.
    listo_lineas();
    listo_documentos();
}

// Adapts the window to the operation type shown in the combo, following the decisions
// panelesPorTipo returns for its code. Selecting a type from code does not run this; the caller
// must.
void TDS::tipoChange()
{
    const QString codigo = m_catalogos.ds_tipos_operacion.doy_codigo(ui->tipo->currentText());
    const ds::PanelesTipo p = ds::panelesPorTipo(codigo);

    // Suggests 1 January of the current year: on any day of 2024 the field gets 01/01/2024. The
    // digits in the format are copied as they are; only yyyy is replaced. The configuration can
    // turn the suggestion off.
    if (p.sugiereFecha && !m_config.no_sugiere_fecha_manif)
        ui->fecha_manif->setText(common::now().date().toString(QStringLiteral("01/01/yyyy")));
    // Comes after the suggestion, so if both flags were set the field would end up empty.
    if (p.limpiaFecha)
        ui->fecha_manif->clear();
    // Selecting from code runs no handler, hence the explicit call. aduanasChange reads the type
    // from the combo, not from m_ds, so it already sees the new type although TpoTmt is stored
    // only at the end.
    if (p.aduanaCatorce) {
        seleccionoCodigo(ui->aduanas, 14);
        aduanasChange();
    }
    // Must follow the change of office above, whose handler also fills the deposits: the last fill
    // wins. AduanaDos lists the deposits of office 2 whatever office is selected, without touching
    // CodAdu.
    switch (p.relleno) {
    case ds::RellenoDepositos::Ninguno:
        break;
    case ds::RellenoDepositos::Aduana:
        llenoDepositos(codigoElegido(ui->aduanas));
        break;
    case ds::RellenoDepositos::AduanaDos:
        llenoDepositos(2);
        break;
    }

    // These flags do more than tidy the window: leoEncabezado passes on whether depo and manif are
    // hidden to the header check.
    ui->depo->setVisible(p.depo);
    ui->manif->setVisible(p.manif);
    ui->via_transporte->setVisible(p.via_transporte);
    ui->empresa_destino->setVisible(p.empresa_destino);
    for (QWidget *w : {static_cast<QWidget *>(ui->mtractor), static_cast<QWidget *>(ui->msemi),
                       static_cast<QWidget *>(ui->mzorra), static_cast<QWidget *>(ui->lbltractor),
                       static_cast<QWidget *>(ui->lblSemi), static_cast<QWidget *>(ui->lblzorra)})
        w->setVisible(p.matriculas);

    m_ds.TpoTmt = codigo;
}

// Under type E the deposits are loaded with office 0 and CodAdu keeps its value; under the other
// types they follow the selected office, which is stored in the DS at once.
void TDS::aduanasChange()
{
    const int aduana = codigoElegido(ui->aduanas);
    if (m_catalogos.ds_tipos_operacion.doy_codigo(ui->tipo->currentText()) == QLatin1String("E")) {
        llenoDepositos(0);
    } else {
        llenoDepositos(aduana);
        m_ds.CodAdu = aduana;
    }
}

// Looks for the deposit's code as text, so deposit 12 selects the item "12" in the code combo.
// With no deposit selected it searches for the empty string rather than for "0".
void TDS::depositosChange()
{
    const int codigo = codigoElegido(ui->depositos);
    common::selectExactText(ui->cod_depo, ui->depositos->currentIndex() < 0 ? QString() : QString::number(codigo));
}

// The reverse of depositosChange. The two do not call each other in a loop, because a selection
// made from code does not emit activated.
void TDS::cod_depoChange()
{
    common::selectExactText(ui->depositos, m_catalogos.deposito.doy_nombre(ui->cod_depo->currentText().toInt()));
}

// Code M brings both panels into view even if the operation type had hidden them. Another code
// changes nothing, so they stay visible until tipoChange decides again.
void TDS::tipomodificacionChange()
{
    if (m_catalogos.TTipo_Modificacion_DS.doy_Codigo(ui->tipomodificacion->currentText()) == QLatin1String("M")) {
        ui->manif->show();
        ui->depo->show();
    }
}

void TDS::clienteChange()
{
    m_ds.Cliente = ui->cliente->currentText();
}

// Takes a snapshot of the controls without changing them or the DS, so that the check and the copy
// in botonOkClick work on the same values.
ds::EncabezadoForm TDS::leoEncabezado() const
{
    ds::EncabezadoForm f;
    f.numero = ui->numero->text();
    f.declarante = ui->declarante->currentText();
    f.cliente = ui->cliente->currentText();
    f.tipo = ui->tipo->currentText();
    f.tipoCodigo = m_catalogos.ds_tipos_operacion.doy_codigo(f.tipo);
    // The index is reported apart from the code, so "nothing chosen" cannot be confused with a
    // code of 0. Carrier and deposit are handled alike.
    f.aduanaElegida = ui->aduanas->currentIndex() >= 0;
    f.aduanaCodigo = codigoElegido(ui->aduanas);
    f.transportistaElegido = ui->transportistas->currentIndex() >= 0;
    f.transportista = ui->transportistas->currentText();
    const QString modificacion = ui->tipomodificacion->currentText();
    // cargo_form fills this combo only for a numbered DS; without a choice the code in the
    // snapshot keeps its default.
    if (ui->tipomodificacion->currentIndex() >= 0 && !modificacion.isEmpty())
        f.tipomodificacionCodigo = m_catalogos.TTipo_Modificacion_DS.doy_Codigo(modificacion);
    // isHidden() tells whether the panel itself was hidden. isVisible() would also be false
    // whenever a parent is not on screen, and the panel would then pass for one the type does not
    // use.
    f.manifVisible = !ui->manif->isHidden();
    f.manifiesto = ui->manifiesto->text();
    // displayText() returns the field as shown; on a field with an input mask text() would drop
    // the blanks of a half-typed date.
    f.fechaManif = ui->fecha_manif->displayText();
    f.depoVisible = !ui->depo->isHidden();
    f.depositoElegido = ui->depositos->currentIndex() >= 0;
    f.depositoCodigo = codigoElegido(ui->depositos);
    f.mtractor = ui->mtractor->text();
    f.msemi = ui->msemi->text();
    f.mzorra = ui->mzorra->text();
    f.empresaDestino = ui->emp_destino->currentText();
    f.viaTransporteCodigo = codigoElegido(ui->viaTransporte);
    f.idTransaccion = ui->txtIdTransaccion->text();
    return f;
}

// Each step runs only if the one before succeeded: check, copy into the DS, save, remember the
// choices, close. A rejection returns with the window open so the user can correct the field.
void TDS::botonOkClick()
{
    model::ds_cabezal &cabezal = m_ds;
    const ds::EncabezadoForm f = leoEncabezado();
    const auto existe = [&cabezal](const QString &numero) { return cabezal.existe_numero(numero, cabezal.Id); };
    // The check sees the snapshot beside the content of the DS, and nothing from the snapshot has
    // been copied yet when it rejects.
    if (muestroRechazo(*this, ds::controloEncabezado(f, ds::contenidoDe(cabezal), existe)))
        return;
    if (muestroRechazo(*this, ds::copioEncabezado(f, cabezal)))
        return;
    // A save that fails rolls back: the window stays open and remembers nothing of this DS.
    if (!guardo([&] { cabezal.Salvo(); }))
        return;
    // The office is stored by name, which is how FormCreate selects it the next time the window is
    // built.
    common::WriteIniSetting(iniArchivo, iniSeccion, iniAduana, ui->aduanas->currentText());
    guardo_clips();
    accept();
}

void TDS::btnGuaradarIdTransaccionClick()
{
    guardo([&] { m_ds.guardoIdTransaccion(ui->txtIdTransaccion->text().trimmed()); });
}

void TDS::guardo_clips()
{
    const auto texto = [](const QAbstractButton *clip, const QComboBox *combo) {
        return clip->isChecked() ? combo->currentText() : QString();
    };
    common::WriteUserSetting(clipCliente, texto(ui->clipcliente, ui->cliente));
    common::WriteUserSetting(clipDeclarante, texto(ui->clipdeclarante, ui->declarante));
    common::WriteUserSetting(clipTransportista, texto(ui->cliptransportista, ui->transportistas));
}

// Runs before cargo_form. A stored DS then selects its own client over the pinned one, while a new
// DS keeps the pinned client and carrier.
void TDS::cargo_clips()
{
    const QString cliente = common::ReadUserSetting(clipCliente);
    if (!cliente.isEmpty()) {
        ui->clipcliente->setChecked(true);
        common::selectExactText(ui->cliente, cliente);
    }
    // The declarant list is filled by cargo_form, which selects the pinned one.
    m_clipDeclarante = common::ReadUserSetting(clipDeclarante);
    if (!m_clipDeclarante.isEmpty())
        ui->clipdeclarante->setChecked(true);
    const QString transportista = common::ReadUserSetting(clipTransportista);
    if (!transportista.isEmpty()) {
        ui->cliptransportista->setChecked(true);
        common::selectExactText(ui->transportistas, transportista);
    }
}

// Call it after any change to the lines. The rows are rebuilt, so the mark and selection must be
// set again afterwards, as Modificar1Click does with marcoLinea.
void TDS::listo_lineas()
{
    model::ds_cabezal &cabezal = m_ds;
    common::fillListView(ui->lineas, ds::filasLineas(cabezal.lineas));
    // The empty test comes first, so GetItem(0) is asked for only when a line exists.
    if (cabezal.lineas.Count() == 0 || cabezal.lineas.GetItem(0)->asociaciones.Count() > 0) {
        llenoTipos();
        // Refilling the types replaces the items, so the current one is selected again from m_ds,
        // where tipoChange stored it. The handler does not run, and panels and date stay as they
        // are.
        common::selectExactText(ui->tipo, m_catalogos.ds_tipos_operacion.doy_nombre(cabezal.TpoTmt));
    }
    listo_contenedores();
}

void TDS::listo_contenedores()
{
    common::fillListView(ui->contenedores,
                         ds::filasContenedores(m_ds.contenedores, m_catalogos.TTipo_contenedor));
}

void TDS::listo_documentos()
{
    common::fillListView(ui->documentos,
                         ds::filasDocumentos(m_ds.documentos, m_catalogos.certif_dna));
}

// Clears the selection before selecting, so handlers that work on the selected rows find just this
// one. Making it the current item also moves the keyboard position there.
void TDS::marcoLinea(int itemIndice)
{
    common::TListViewEx *l = ui->lineas;
    marcoImagen(itemIndice);
    if (common::TListItemEx *item = l->Item(itemIndice)) {
        l->clearSelection();
        item->setSelected(true);
        l->setCurrentItem(item);
    }
}

// An index that matches no row, such as -1, takes the mark off every row and scrolls nowhere.
void TDS::marcoImagen(int itemIndice)
{
    common::TListViewEx *l = ui->lineas;
    for (int i = 0; i < l->ItemCount(); ++i)
        l->Item(i)->setImageIndex(i == itemIndice ? 1 : 0);
    if (common::TListItemEx *item = l->Item(itemIndice))
        l->scrollToItem(item);
}

void TDS::lineasClick(QTreeWidgetItem *item)
{
    // The view has already applied the click with its modifier keys (Ctrl adds
    // or removes a row, Shift a range): only the mark follows the click.
    marcoImagen(ui->lineas->indexOfTopLevelItem(item));
}

// The topmost selected row, not the last one clicked: with rows 2 and 5 selected it returns 2.
int TDS::filaElegida(const common::TListViewEx *lista)
{
    const QList<int> filas = filasElegidas(lista);
    return filas.isEmpty() ? -1 : filas.first();
}

// Walks the rows from top to bottom because selectedItems() does not promise row order, on which
// filaElegida depends.
QList<int> TDS::filasElegidas(const common::TListViewEx *lista)
{
    QList<int> filas;
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        if (lista->topLevelItem(i)->isSelected())
            filas.append(i);
    }
    return filas;
}

// The line joins the DS before its window opens, so the window edits the real line; cancelling
// takes it out again. The third argument is true here whatever the DS number, while
// Modificar1Click passes true only as long as ds is below 1.
void TDS::Agregar1Click()
{
    if (ui->aduanas->currentIndex() < 0) {
        common::ShowError(QStringLiteral("debe Seleccionar la Aduana primero"));
        return;
    }
    model::ds_lineas &lineas = m_ds.lineas;
    model::ds_linea *linea = lineas.Add();
    {
        Tds_frmlinea d(m_ds, *linea, true, m_catalogos, m_consignatarios, m_lugares, this);
        d.cargo_form();
        if (runModal(d) != QDialog::Accepted)
            lineas.Remove(linea);
    }
    listo_lineas();
}

// Works on the first selected line. Cancelling leaves the list alone; accepting rebuilds it, which
// is why the line is marked again.
void TDS::Modificar1Click()
{
    const int fila = filaElegida(ui->lineas);
    model::ds_cabezal &cabezal = m_ds;
    if (fila < 0 || fila >= cabezal.lineas.Count())
        return;
    Tds_frmlinea d(cabezal, *cabezal.lineas.GetItem(fila), cabezal.ds < 1, m_catalogos, m_consignatarios, m_lugares,
                   this);
    d.cargo_form();
    if (runModal(d) == QDialog::Accepted) {
        listo_lineas();
        marcoLinea(fila);
    }
}

// Deletes one line per call, the first selected. Rebuilding the list brings rows and line indexes
// back into step before the next action.
void TDS::Eliminar1Click()
{
    const int fila = filaElegida(ui->lineas);
    model::ds_cabezal &cabezal = m_ds;
    if (fila < 0 || fila >= cabezal.lineas.Count())
        return;
    ds::eliminoLinea(cabezal, fila);
    listo_lineas();
}

void TDS::Pegar1Click()
{
    model::ds_cabezal &cabezal = m_ds;
    // Replacing the lines would renumber the lines customs already holds.
    if (cabezal.ds > 0) {
        common::ShowError(QStringLiteral("La DS ya fue numerada: no se pueden pegar lineas"));
        return;
    }
    // The question comes before Clear(): answering no leaves the lines untouched.
    if (!common::AskConfirm(QStringLiteral("\u00bfQuiere sobre escribir las lineas?")))
        return;
    cabezal.lineas.Clear();
    ds::CatalogosPegado catalogos;
    // The paste routine reaches the catalogs only through these three functions. cargo(n) loads
    // the record into the shared catalog object, so its fields are copied out at once, before
    // another lookup replaces them; an empty or unknown name gives nullopt.
    catalogos.consignatario = [this](const QString &n) -> std::optional<ds::ConsignatarioHallado> {
        model::consignatario &cons = m_consignatarios;
        if (n.isEmpty() || !cons.cargo(n))
            return std::nullopt;
        return ds::ConsignatarioHallado{cons.tipo_doc, cons.nro_doc, cons.nombre};
    };
    catalogos.codigoLugar = [this](const QString &t) { return m_lugares.doy_cod_lugar(t); };
    catalogos.codigoMoneda = [this](const QString &n) { return m_catalogos.Tmonedas.doy_codigo(n); };
    guardo([&] { ds::agregoFilasPegadas(cabezal.lineas, ds::leoFilasPegadas(common::clipboard().text()), catalogos); });
    listo_lineas();
    common::ShowInfo(QStringLiteral("Proceso finalizado"));
}

// Asks once and writes the same code to the member chosen by the caller in each selected line. The
// list is not rebuilt, as none of its columns shows the place, and so the selection survives for a
// further change.
void TDS::lugarDeLineas(QString model::ds_linea_datos::*lugar)
{
    const QList<int> filas = filasElegidas(ui->lineas);
    if (filas.isEmpty())
        return;
    Tlugar d(m_lugares, this);
    if (runModal(d) != QDialog::Accepted)
        return;
    for (const int fila : filas)
        m_ds.lineas.GetItem(fila)->*lugar = d.codigo();
}

void TDS::seleccionoTipo(const QString &nombre)
{
    common::selectExactText(ui->tipo, nombre);
}

void TDS::seleccionoAduana(const QString &nombre)
{
    common::selectExactText(ui->aduanas, nombre);
}

// Same pattern as lugarDeLineas, but the value is a numeric country code chosen in another window.
void TDS::PaisdeDestino1Click()
{
    const QList<int> filas = filasElegidas(ui->lineas);
    if (filas.isEmpty())
        return;
    TFormSelPais d(m_catalogos.TPaises, this);
    if (runModal(d) != QDialog::Accepted)
        return;
    const int pais = d.pais();
    for (const int fila : filas)
        m_ds.lineas.GetItem(fila)->PaisDestino = pais;
}

void TDS::marcoComo(const QString &letra)
{
    ds::marcoLineas(m_ds.lineas, filasElegidas(ui->lineas), letra);
}

// With a container selected, its number goes to the lines straight away and the container list
// needs no refill. With none selected, the window asks for the container's data first and, if
// accepted, adds it to the DS and the lines together.
void TDS::AsignaraTodaslasMercaderias1Click()
{
    model::ds_cabezal &cabezal = m_ds;
    if (common::TListItemEx *item = ui->contenedores->Item(filaElegida(ui->contenedores))) {
        cabezal.lineas.contenedor_a_todas(item->Caption());
        return;
    }
    {
        Tds_frmcontenedor d(cabezal.contenedores, m_catalogos, this);
        if (runModal(d) == QDialog::Accepted)
            ds::asignoContenedorATodas(cabezal, d.contenedor());
    }
    listo_contenedores();
}

// The caption is the first column, the container number, which serves as key here and in the other
// container handlers in place of the row index.
void TDS::VerAsociaciones1Click()
{
    common::TListItemEx *item = ui->contenedores->Item(filaElegida(ui->contenedores));
    if (!item)
        return;
    Taso_cont_lineas d(m_ds, this);
    d.cargo_form(item->Caption());
    runModal(d);
}

void TDS::Modificardatos1Click()
{
    common::TListItemEx *item = ui->contenedores->Item(filaElegida(ui->contenedores));
    if (!item)
        return;
    model::ds_contenedor *c = m_ds.contenedores.doy_item(item->Caption());
    if (!c)
        return;
    {
        Tds_frmcontenedor d(m_ds.contenedores, m_catalogos, this);
        // The window works on values taken from the container; the container itself changes only
        // in modificoContenedor, after the user accepts.
        d.cargo(ds::contenedorEditado(*c));
        if (runModal(d) == QDialog::Accepted)
            ds::modificoContenedor(*c, d.contenedor());
    }
    listo_contenedores();
}

void TDS::DesasociaryElminar1Click()
{
    // The numbers are gathered before anything is removed, so removing one container cannot shift
    // which ones come next.
    QStringList numeros;
    for (const int fila : filasElegidas(ui->contenedores))
        numeros.append(ui->contenedores->Item(fila)->Caption());
    if (numeros.isEmpty())
        return;
    model::ds_cabezal &cabezal = m_ds;
    for (const QString &numero : numeros) {
        // The links to the lines go first, then the container, so that no line is left pointing at
        // a container that no longer exists.
        cabezal.desasociar_contenedor(numero);
        cabezal.eliminar_contenedor(numero);
    }
    listo_contenedores();
}

// As with lines, the document is added first and edited in place, and cancelling removes it.
void TDS::Agregar2Click()
{
    model::ds_documentos &documentos = m_ds.documentos;
    model::ds_documento *doc = documentos.add();
    {
        TfrmDSDoc d(*doc, m_ds.lineas, m_catalogos.certif_dna, this);
        d.cargo_form();
        if (runModal(d) != QDialog::Accepted)
            documentos.Remove(doc);
    }
    listo_documentos();
}

void TDS::Modificar2Click()
{
    const int fila = filaElegida(ui->documentos);
    model::ds_documentos &documentos = m_ds.documentos;
    if (fila < 0 || fila >= documentos.Count())
        return;
    {
        TfrmDSDoc d(*documentos.getitem(fila), m_ds.lineas, m_catalogos.certif_dna, this);
        d.cargo_form();
        // The result is not looked at: the window holds the document itself, so the list is
        // refilled either way to show its present state.
        runModal(d);
    }
    listo_documentos();
}

void TDS::Eliminar2Click()
{
    const int fila = filaElegida(ui->documentos);
    model::ds_documentos &documentos = m_ds.documentos;
    if (fila < 0 || fila >= documentos.Count())
        return;
    documentos.Delete(fila);
    listo_documentos();
}

void TDS::SpeedButton2Click()
{
    validoLineasConVentanas(m_ds, this);
}

// Prints m_ds as it stands in memory. Header fields that wait for botonOkClick, such as the
// manifest, appear with their last copied value and not with what is being typed.
void TDS::SpeedButton1Click()
{
    if (m_ds.lineas.Count() == 0) {
        common::ShowError(QStringLiteral("La DS debe tener por lo menos una linea"));
        return;
    }
    try {
        imprimoDsActual(m_ds, m_catalogos);
    } catch (const std::exception &e) {
        common::ShowError(QString::fromUtf8(e.what()));
    }
}

void TDS::btnExcelClick()
{
    if (ui->lineas->ItemCount() == 0) {
        common::ShowError(QStringLiteral("La MS no tiene lineas"));
        return;
    }
    // Row index = line index.
    QList<int> orden;
    // Builds the identity order, so three lines give 0, 1, 2 and the sheet follows the order on
    // screen.
    for (int i = 0; i < ui->lineas->ItemCount(); ++i)
        orden.append(i);
    const model::Tmonedas &monedas = m_catalogos.Tmonedas;
    try {
        // Building and showing the sheet share one try block, so a failure in either ends in a
        // message and the window stays usable.
        ds::celdasLineas(m_ds.lineas, orden, [&monedas](int codigo) {
            return monedas.doy_nombre(codigo);
        }).MuestroPlanilla();
    } catch (const std::exception &e) {
        common::ShowError(QString::fromUtf8(e.what()));
    }
}

// Its button starts hidden and appears only when cargo_form shows a stored DS in state 4.
void TDS::boton_errorClick()
{
    QList<common::ListRow> filas;
    m_ds.errores.cargo_lista(filas);
    Tdserrores d(this);
    d.agregoFilas(filas);
    runModal(d);
}

} // namespace norva::ui
