/*
 * Edits one goods line: cargo_form fills the controls and takes copies of the line and the
 * containers, accept sends the controls through ds::aceptoLinea into the line, and reject restores
 * the copies. The line's own fields wait for accept, but associations are added, changed and
 * removed in the line at once, which is why the copies are needed. Each association command ends
 * in cargo_asociaciones, which rebuilds the list and the package and weight sums. The row number
 * in that list doubles as the index into the line's associations.
 */
#include "ds_formlinea.h"

#include "catalogos_ds.h"
#include "ds_formasocmanif.h"
#include "ds_formasocstock.h"
#include "ui_ds_formlinea.h"

#include <common/widgets/combo_fill.h>
#include <common/widgets/combo_routines.h>
#include <model/catalogs/bultos.h>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/ds_tipos_operacion.h>
#include <model/catalogs/lugares.h>
#include <model/catalogs/monedas.h>
#include <model/catalogs/paises.h>
#include <model/catalogs/tipo_transp.h>
#include <model/ds_cabezal.h>
#include <model/tablas.h>
#include <ui/guardo.h>
#include <ui/master/nuevo_lugar.h>
#include <ui/modal_runner.h>
#include <ui/muestro_rechazo.h>

#include <QEvent>
#include <QMenu>
#include <QSignalBlocker>

namespace norva::ui {

namespace {

// items is taken by value, so sorting here leaves the caller's list in its own order.
void lleno(QComboBox *combo, common::ComboItems items, bool ordenado)
{
    if (ordenado)
        items.sort();
    common::fillComboBox(combo, items);
}

} // namespace

// The DS, the line and the catalogs are kept as references, so they must outlive the dialog.
Tds_frmlinea::Tds_frmlinea(model::ds_cabezal &ds, model::ds_linea &linea, bool alta, const ds::CatalogosDs &catalogos,
                           model::consignatario &consignatarios, model::lugares &lugares, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tds_frmlinea>())
    , m_ds(ds)
    , m_linea(linea)
    , m_alta(alta)
    , m_catalogos(catalogos)
    , m_consignatarios(consignatarios)
    , m_lugares(lugares)
{
    ui->setupUi(this);
    ui->descripcion->setMaxLength(model::tablas::ancho(model::tablas::ds000002, "Descripcion"));
    ui->marcas->setMaxLength(model::tablas::ancho(model::tablas::ds000002, "MARCAS"));
    ui->ncm->setMaxLength(model::tablas::ancho(model::tablas::ds000002, "YMDDPARARA"));
    ui->consignatario->lineEdit()->setMaxLength(model::tablas::ancho(model::tablas::ds000002, "NbCons"));
    // A typed place is kept as a reference of its own width.
    for (QComboBox *lugar : {ui->puerto_embarque, ui->puerto_destino, ui->puerto_descarga})
        lugar->lineEdit()->setMaxLength(model::tablas::ancho(model::tablas::ds000008, "codigo"));
    // An editable combo box would otherwise add the typed text to its own list when Enter is
    // pressed.
    for (QComboBox *combo : {ui->consignatario, ui->puerto_embarque, ui->puerto_destino, ui->puerto_descarga})
        combo->setInsertPolicy(QComboBox::NoInsert);
    ui->asociaciones->setColumnWidth(0, 110);
    ui->asociaciones->setColumnWidth(1, 110);
    ui->asociaciones->setColumnWidth(2, 150);

    common::ComboItems items;
    m_catalogos.Tmonedas.cargo_combo(items);
    lleno(ui->moneda, items, true);
    m_catalogos.TPaises.cargo_combo(items);
    lleno(ui->pais_destino, items, true);
    m_catalogos.bultos.cargo_combo_nombre(items);
    lleno(ui->tipo_bulto, items, true);
    m_catalogos.bultos.cargo_combo_codigo(items);
    lleno(ui->cod_bulto, items, true);

    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tds_frmlinea::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &Tds_frmlinea::reject);
    // activated fires only on a choice by the user, not when code changes the combo. The two
    // handlers can therefore set each other's combo without looping, and cargo_form has to call
    // tipo_bultoChange itself.
    connect(ui->tipo_bulto, &QComboBox::activated, this, &Tds_frmlinea::tipo_bultoChange);
    connect(ui->cod_bulto, &QComboBox::activated, this, &Tds_frmlinea::cod_bultoChange);
    // A line edit has no double-click signal, so the event is caught in eventFilter.
    ui->marcas->installEventFilter(this);
    connect(ui->DesdeConocimiento1, &QAction::triggered, this, &Tds_frmlinea::DesdeConocimiento1Click);
    connect(ui->DesdeStock1, &QAction::triggered, this, &Tds_frmlinea::DesdeStock1Click);
    connect(ui->Modificar1, &QAction::triggered, this, &Tds_frmlinea::Modificar1Click);
    connect(ui->Eliminar1, &QAction::triggered, this, &Tds_frmlinea::Eliminar1Click);
    connect(ui->Alta1, &QAction::triggered, this, [this] { marcoAsociacion(QStringLiteral("A")); });
    connect(ui->Modificacin1, &QAction::triggered, this, [this] { marcoAsociacion(QStringLiteral("M")); });
    connect(ui->btnEmbarque, &QPushButton::clicked, this, [this] { nuevoLugar(ui->puerto_embarque); });
    connect(ui->btnDestino, &QPushButton::clicked, this, [this] { nuevoLugar(ui->puerto_destino); });
    connect(ui->btnDescarga, &QPushButton::clicked, this, [this] { nuevoLugar(ui->puerto_descarga); });
    connect(ui->asociaciones, &QTreeWidget::itemDoubleClicked, this, &Tds_frmlinea::Modificar1Click);
    connect(ui->asociaciones, &QWidget::customContextMenuRequested, this, &Tds_frmlinea::muestroMenu);
}

Tds_frmlinea::~Tds_frmlinea() = default;

void Tds_frmlinea::nuevoLugar(QComboBox *elegido)
{
    // The places keep the order they come in, as in cargo_form, which fills these three combos
    // unsorted.
    agregoLugar(m_lugares, this, elegido, {ui->puerto_embarque, ui->puerto_destino, ui->puerto_descarga},
                OrdenLugares::comoVienen);
}

void Tds_frmlinea::cargo_form()
{
    const model::ds_cabezal &ds = m_ds;
    common::ComboItems items;
    m_consignatarios.cargo_combo(items);
    lleno(ui->consignatario, items, true);
    m_lugares.cargo_combo(items);
    for (QComboBox *lugar : {ui->puerto_embarque, ui->puerto_destino, ui->puerto_descarga})
        lleno(lugar, items, false);

    ui->bultos->setText(ds::numeroCorto(m_linea.CntBul, 3));
    ui->bruto->setText(ds::numeroCorto(m_linea.PesBru, 3));
    common::showComboText(ui->tipo_bulto, m_catalogos.bultos.doy_nombre(m_linea.TpoBul));
    tipo_bultoChange();
    common::showComboText(ui->consignatario, m_linea.NbCons);
    ui->marcas->setText(m_linea.Marcas);
    ui->descripcion->setText(m_linea.Descripcion);
    common::showComboText(ui->puerto_embarque, m_linea.PuerEmb);
    common::showComboText(ui->puerto_destino, m_linea.PuerDestino);
    common::showComboText(ui->puerto_descarga, m_linea.PuerDescarga);
    common::showComboText(ui->pais_destino, m_catalogos.TPaises.doy_nombre(m_linea.PaisDestino));
    ui->ncm->setText(m_linea.ncm);
    ui->valor->setText(ds::numeroAncho(m_linea.valor, 2));
    common::showComboText(ui->moneda, m_catalogos.Tmonedas.doy_nombre(m_linea.moneda));
    // Comes after the line's own values are shown, so a boarding place given by the customs office
    // replaces the one stored in the line. The line itself takes it only on accept.
    if (const std::optional<QString> embarque = ds::embarqueDeOficina(ds.CodAdu))
        common::showComboText(ui->puerto_embarque, *embarque);
    const bool editables = ds::editaBultosYPeso(ds.TpoTmt);
    ui->bultos->setEnabled(editables);
    ui->bruto->setEnabled(editables);
    // Must follow the filling of the package and weight boxes above, because with associations
    // present their sums replace the line's stored figures.
    cargo_asociaciones();
    // Nothing above writes into the line, so the copies hold its state on opening. They must exist
    // before the user can touch an association; without them reject would have nothing to restore.
    m_copia.emplace(m_linea);
    m_copiaContenedores.emplace(ds, &m_linea);
}

void Tds_frmlinea::cargo_asociaciones()
{
    ui->asociaciones->clear();
    // filaElegida uses the row number as an association index, so there must be one row per
    // association, in the order the line holds them.
    for (const ds::FilaAsociacion &fila : ds::filasAsociaciones(m_linea))
        new QTreeWidgetItem(ui->asociaciones, {fila.tipo, fila.numero, fila.accion});
    // Without associations the boxes are left alone, so figures typed by hand are not overwritten.
    if (m_linea.asociaciones.Count() > 0) {
        const ds::Sumas s = ds::sumasAsociaciones(m_linea);
        ui->bultos->setText(ds::numeroAncho(s.bultos, 3));
        ui->bruto->setText(ds::numeroAncho(s.bruto, 3));
    }
}

void Tds_frmlinea::accept()
{
    // The controls are gathered as plain text first; the checks and the conversion to codes happen
    // in ds::aceptoLinea, which gets its catalog lookups as the functions in c.
    ds::LineaForm f;
    f.bultos = ui->bultos->text();
    f.bruto = ui->bruto->text();
    f.tipoBulto = ui->tipo_bulto->currentText();
    f.consignatario = ui->consignatario->currentText();
    f.marcas = ui->marcas->text();
    f.descripcion = ui->descripcion->text();
    f.embarque = ui->puerto_embarque->currentText();
    f.destino = ui->puerto_destino->currentText();
    f.descarga = ui->puerto_descarga->currentText();
    f.pais = ui->pais_destino->currentText();
    f.ncm = ui->ncm->text();
    f.valor = ui->valor->text();
    f.moneda = ui->moneda->currentText();
    f.asociaciones = ui->asociaciones->topLevelItemCount();

    ds::CatalogosLinea c;
    c.codigoBulto = [this](const QString &n) { return m_catalogos.bultos.doy_codigo(n); };
    c.consignatario = [this](const QString &n) -> std::optional<ds::ConsignatarioHallado> {
        // cargo leaves the consignee it found in the fields of this shared object, so they are
        // copied out at once, before another lookup can replace them. An unknown name gives
        // nullopt.
        model::consignatario &cons = m_consignatarios;
        if (!cons.cargo(n))
            return std::nullopt;
        return ds::ConsignatarioHallado{cons.tipo_doc, cons.nro_doc, cons.nombre};
    };
    c.codigoLugar = [this](const QString &t) { return m_lugares.doy_cod_lugar(t); };
    c.codigoPais = [this](const QString &n) { return m_catalogos.TPaises.doy_codigo(n); };
    c.codigoMoneda = [this](const QString &n) { return m_catalogos.Tmonedas.doy_codigo(n); };

    const bool llevaAsociacion = m_catalogos.ds_tipos_operacion.lleva_asociacion(m_ds.TpoTmt);
    // A place reference another workstation holds keeps the dialog open, and
    // Cancel still brings the line back as it was.
    bool rechazada = false;
    // Two separate outcomes keep the dialog open: guardo returns false when the saving did not go
    // through, and rechazada is set when the checks refused the input. rechazada is read only
    // after guardo has run the function that sets it.
    if (!guardo([&] { rechazada = muestroRechazo(*this, ds::aceptoLinea(f, llevaAsociacion, m_alta, c, m_linea)); })
        || rechazada)
        return;
    // From here on the changes stand, so the copies are dropped; the return above leaves them in
    // place for a later Cancel.
    m_copia.reset();
    m_copiaContenedores.reset();
    QDialog::accept();
}

// QDialog also comes here on Escape and when the window is closed, so both undo the edit just as
// Cancel does.
void Tds_frmlinea::reject()
{
    // The containers first, so the line's own links find theirs again.
    if (m_copiaContenedores)
        m_copiaContenedores->restauro(m_ds);
    if (m_copia)
        m_copia->restauro(m_linea, m_ds.contenedores);
    m_copia.reset();
    m_copiaContenedores.reset();
    QDialog::reject();
}

bool Tds_frmlinea::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed and then passed on, so the box still does its own double-click
    // handling.
    if (watched == ui->marcas && event->type() == QEvent::MouseButtonDblClick)
        marcasDblClick();
    return QDialog::eventFilter(watched, event);
}

void Tds_frmlinea::tipo_bultoChange()
{
    // The name and code combos show the same package type in two forms; each handler looks up the
    // other's text from the one the user chose.
    common::showComboText(ui->cod_bulto, m_catalogos.bultos.doy_codigo(ui->tipo_bulto->currentText()));
}

void Tds_frmlinea::cod_bultoChange()
{
    common::showComboText(ui->tipo_bulto, m_catalogos.bultos.doy_nombre(ui->cod_bulto->currentText()));
}

void Tds_frmlinea::marcasDblClick()
{
    // Only an empty box gets the default text, so marks already typed are kept.
    if (ui->marcas->text().isEmpty())
        ui->marcas->setText(QStringLiteral("S/M - S/N"));
}

void Tds_frmlinea::DesdeConocimiento1Click()
{
    // The association joins the line before its dialog opens, because the dialog edits it in
    // place. Anything but Accepted takes it out again.
    model::ds_asociacion *a = m_linea.asociaciones.add();
    a->tipo_reg = QStringLiteral("A");
    {
        Tds_formmanif d(m_ds, *a, m_catalogos, this);
        d.cargo_form();
        if (runModal(d) != QDialog::Accepted)
            m_linea.asociaciones.Remove(a);
    }
    cargo_asociaciones();
}

void Tds_frmlinea::DesdeStock1Click()
{
    // Added first and removed on cancel, as in DesdeConocimiento1Click. Remove takes back only the
    // association: container changes made in the stock dialog act on the DS directly, and are
    // undone by m_copiaContenedores if this line is cancelled.
    model::ds_asociacion *a = ds::agregoAsociacionStock(m_linea);
    {
        Tds_frmstock d(m_ds, *a, m_catalogos, this);
        d.cargo_form();
        if (runModal(d) != QDialog::Accepted)
            m_linea.asociaciones.Remove(a);
    }
    cargo_asociaciones();
}

void Tds_frmlinea::Modificar1Click()
{
    const int fila = filaElegida();
    if (fila < 0)
        return;
    model::ds_asociacion *a = m_linea.asociaciones.getitem(fila);
    // The kind decides the dialog: 1 opens the stock one, 0 the manifest one, and any other value
    // opens none. The dialog's result is not looked at, since the association was there before and
    // must stay on cancel.
    if (a->tipo == 1) {
        Tds_frmstock d(m_ds, *a, m_catalogos, this);
        d.cargo(ds::stockDe(*a));
        runModal(d);
    } else if (a->tipo == 0) {
        Tds_formmanif d(m_ds, *a, m_catalogos, this);
        d.cargo(ds::manifDe(*a));
        runModal(d);
    }
    cargo_asociaciones();
}

void Tds_frmlinea::Eliminar1Click()
{
    const int fila = filaElegida();
    if (fila < 0)
        return;
    // The association's containers stay in the DS.
    m_linea.asociaciones.Delete(fila);
    // Refilled rather than one row dropped, so the package and weight sums follow.
    cargo_asociaciones();
}

void Tds_frmlinea::marcoAsociacion(const QString &letra)
{
    const int fila = filaElegida();
    if (fila < 0)
        return;
    // Only the letter in the model changes; the refill below brings it into the list.
    m_linea.asociaciones.getitem(fila)->tipo_reg = letra;
    cargo_asociaciones();
}

int Tds_frmlinea::filaElegida() const
{
    const QList<QTreeWidgetItem *> elegidas = ui->asociaciones->selectedItems();
    if (elegidas.isEmpty())
        return -1;
    const int fila = ui->asociaciones->indexOfTopLevelItem(elegidas.first());
    // Guards the callers' getitem and Delete against a row with no association behind it: with 2
    // associations, row 1 is returned and row 2 would give -1. An item that is not at top level
    // already has the index -1.
    return fila < m_linea.asociaciones.Count() ? fila : -1;
}

void Tds_frmlinea::muestroMenu(const QPoint &pos)
{
    // The menu reuses the actions connected in the constructor, so a choice runs the same
    // handlers, and exec blocks until the menu closes.
    QMenu menu(this);
    QMenu *agregar = menu.addMenu(QStringLiteral("Agregar"));
    agregar->addAction(ui->DesdeConocimiento1);
    agregar->addAction(ui->DesdeStock1);
    menu.addAction(ui->Modificar1);
    menu.addAction(ui->Eliminar1);
    QMenu *marcar = menu.addMenu(QStringLiteral("Marcar como"));
    marcar->addAction(ui->Alta1);
    marcar->addAction(ui->Modificacin1);
    // For a scrolling widget the requested position is relative to the viewport, so mapping it
    // from the widget itself would shift the menu by the header and frame.
    menu.exec(ui->asociaciones->viewport()->mapToGlobal(pos));
}

} // namespace norva::ui
