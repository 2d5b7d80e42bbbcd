/*
 * Edits a DST's destination manifest header and the associations of its lines with bill lines.
 * Clicking a DST line lists its associations; the menu commands change them directly in m_ds and
 * then redraw both lists, since a line's image depends on its associations. The download button
 * lets dst::descargoDna work on the DS and then selects the transport and warehouse it reports.
 * The header controls reach the DS only in accept, which saves everything together.
 */
#include "frm_aso_dst_manif.h"

#include "frm_detalle_aso_dst.h"
#include "ui_frm_aso_dst_manif.h"

#include <common/combo_items.h>
#include <common/presenter.h>
#include <common/settings.h>
#include <common/widgets/combo_fill.h>
#include <common/widgets/combo_routines.h>
#include <common/widgets/list_view_ex.h>
#include <model/catalogs/deposito.h>
#include <model/catalogs/tipo_transp.h>
#include <model/ds_cabezal.h>
#include <model/tablas.h>
#include <ui/consulta_servicio.h>
#include <ui/cursor_espera.h>
#include <ui/ds/ds_checks.h>
#include <ui/guardo.h>
#include <ui/modal_runner.h>

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>

namespace norva::ui {

namespace {

// Replaces all the rows of a list. Clearing also drops the selection, so a caller that needs it
// must read it beforehand, as listo_lineas does.
void lleno(common::TListViewEx *lista, const QList<common::ListRow> &filas)
{
    lista->BeginUpdate();
    lista->clear();
    for (const common::ListRow &fila : filas) {
        common::TListItemEx *item = lista->AddItem();
        item->setCaption(fila.caption);
        item->setSubItems(fila.subItems);
        item->setImageIndex(fila.imageIndex);
    }
    lista->EndUpdate();
}

} // namespace

TfrmAsoDstManif::TfrmAsoDstManif(model::ds_cabezal &ds, const model::tipo_transp &transportes,
                                 const model::deposito &depositos, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmAsoDstManif>())
    , m_ds(ds)
    , m_transportes(transportes)
    , m_depositos(depositos)
{
    ui->setupUi(this);
    namespace t = model::tablas;
    // The limit is taken from the width of the table column, so that what is typed fits where it
    // will be stored.
    ui->manifiesto->setMaxLength(t::ancho(t::ds000001, "ManDes"));

    common::TListViewEx *lineas = ui->lineas_ds;
    lineas->AddColumn(QStringLiteral("Linea"), 60);
    lineas->AddColumn(QStringLiteral("Mercaderia"), 180);
    lineas->AddColumn(QStringLiteral("Bultos"), 95, common::ctNumber, Qt::AlignRight);
    common::TListViewEx *asociaciones = ui->asociaciones;
    asociaciones->AddColumn(QStringLiteral("Conocimiento"), 100);
    asociaciones->AddColumn(QStringLiteral("Linea"), 50, common::ctNumber, Qt::AlignRight);
    asociaciones->AddColumn(QStringLiteral("Bultos"), 95, common::ctNumber, Qt::AlignRight);
    asociaciones->AddColumn(QStringLiteral("Operacion"), 100, common::ctString, Qt::AlignHCenter);

    // Line images: no association, partly associated, fully associated.
    QStyle *s = style();
    lineas->setSmallImages({s->standardIcon(QStyle::SP_DialogNoButton), s->standardIcon(QStyle::SP_MessageBoxWarning),
                            s->standardIcon(QStyle::SP_DialogApplyButton)});
    // Association images by estado: 0 not registered, 2 registered, 4 refused.
    asociaciones->setSmallImages({s->standardIcon(QStyle::SP_FileIcon), QIcon(),
                                  s->standardIcon(QStyle::SP_DialogApplyButton), QIcon(),
                                  s->standardIcon(QStyle::SP_MessageBoxCritical)});

    auto *menu = new QMenu(this);
    Agregar1 = menu->addAction(QStringLiteral("Agregar"), this, &TfrmAsoDstManif::Agregar1Click);
    Modificar1 = menu->addAction(QStringLiteral("Modificar"), this, &TfrmAsoDstManif::Modificar1Click);
    Eliminar1 = menu->addAction(QStringLiteral("Eliminar"), this, &TfrmAsoDstManif::Eliminar1Click);
    QMenu *marcar = menu->addMenu(QStringLiteral("Marcar como..."));
    Numerada1 = marcar->addAction(QStringLiteral("Numerada"), this, &TfrmAsoDstManif::Numerada1Click);
    NoNumerada1 = marcar->addAction(QStringLiteral("No Numerada"), this, &TfrmAsoDstManif::NoNumerada1Click);
    asociaciones->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling widget the requested position is relative to its viewport, so it is mapped
    // from there and not from the list itself.
    connect(asociaciones, &QWidget::customContextMenuRequested, this,
            [menu, asociaciones](const QPoint &p) { menu->popup(asociaciones->viewport()->mapToGlobal(p)); });

    common::ComboItems items;
    m_transportes.cargo_combo(items);
    items.sort();
    common::fillComboBox(ui->tipo_transp, items);
    const int aduana = m_ds.CodAdu;
    m_depositos.cargo_combo(items, aduana, 0);
    items.sort();
    common::fillComboBox(ui->deposito, items);
    m_depositos.cargo_combo_codigos(items, aduana, 0);
    common::fillComboBox(ui->cod_depo, items);

    // QComboBox emits activated only for a choice made by the user. The two warehouse lists can
    // therefore set each other without calling back in a loop, but code that selects in one of
    // them must call its handler itself.
    connect(ui->deposito, &QComboBox::activated, this, &TfrmAsoDstManif::depositoChange);
    connect(ui->cod_depo, &QComboBox::activated, this, &TfrmAsoDstManif::cod_depoChange);
    connect(ui->lineas_ds, &QTreeWidget::itemClicked, this, &TfrmAsoDstManif::listo_asociaciones);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TfrmAsoDstManif::SpeedButton1Click);
    connect(ui->botonOk, &QPushButton::clicked, this, &TfrmAsoDstManif::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TfrmAsoDstManif::reject);
}

TfrmAsoDstManif::~TfrmAsoDstManif() = default;

void TfrmAsoDstManif::cargo_form()
{
    const model::ds_cabezal &ds = m_ds;
    common::selectExactText(ui->tipo_transp, m_transportes.doy_nombre(ds.tipo_transp));
    ui->manifiesto->setText(ds.ManDes);
    ui->fecha->setText(ui::ds::mascaraDeYyyymmdd(ds.FechaManDes));
    common::selectExactText(ui->deposito, m_depositos.doy_nombre(ds.depo_manif));
    // Selecting by code emits no activated signal, so the list of codes is brought into step by
    // hand.
    depositoChange();
    listo_lineas();
    setWindowTitle(windowTitle() + QStringLiteral(" - DST: ") + ds.numero);
}

void TfrmAsoDstManif::depositoChange()
{
    const int codigo = m_depositos.doy_codigo(ui->deposito->currentText());
    // With no warehouse selected the code is left without a selection too, instead of looking up
    // the number doy_codigo gives for an empty name.
    common::selectExactText(ui->cod_depo, ui->deposito->currentIndex() < 0 ? QString() : QString::number(codigo));
}

void TfrmAsoDstManif::cod_depoChange()
{
    common::selectExactText(ui->deposito, m_depositos.doy_nombre(ui->cod_depo->currentText().toInt()));
}

bool TfrmAsoDstManif::seleccionoDeposito(int codigo)
{
    const QString texto = QString::number(codigo);
    // Looked up before anything is selected, so a failure leaves both lists alone. The whole text
    // must match: code 12 does not find 112.
    if (ui->cod_depo->findText(texto, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        return false;
    common::selectExactText(ui->cod_depo, texto);
    cod_depoChange();
    return true;
}

int TfrmAsoDstManif::lineaElegida() const
{
    QTreeWidgetItem *item = ui->lineas_ds->currentItem();
    // A tree can keep a current item that is no longer selected, so both conditions are needed.
    // Rows count from 1, which frees 0 to mean that there is no line: the first row gives 0 + 1 =
    // 1.
    return item && item->isSelected() ? ui->lineas_ds->indexOfTopLevelItem(item) + 1 : 0;
}

int TfrmAsoDstManif::ordenElegido() const
{
    QTreeWidgetItem *item = ui->asociaciones->currentItem();
    // The row position stands for the association's order within its line, so the rows must be
    // listed by that order, starting at 1 and without gaps, for getAso to find the right one.
    return item && item->isSelected() ? ui->asociaciones->indexOfTopLevelItem(item) + 1 : 0;
}

model::ds_asociacion_dst *TfrmAsoDstManif::asociacionElegida() const
{
    const int linea = lineaElegida();
    const int orden = ordenElegido();
    return linea && orden ? m_ds.asociaciones_dst.getAso(linea, orden) : nullptr;
}

void TfrmAsoDstManif::listo_lineas()
{
    // Read before the refill, which clears the selection. It is restored by position, so row 3
    // comes back as Item(2), and is dropped if the list has become shorter.
    const int elegida = lineaElegida();
    // Keeps the refill and the restored selection from reaching slots connected to the list while
    // its rows are being replaced.
    const QSignalBlocker blocker(ui->lineas_ds);
    lleno(ui->lineas_ds, dst::filasLineasDst(m_ds));
    if (elegida > 0 && elegida <= ui->lineas_ds->ItemCount()) {
        QTreeWidgetItem *item = ui->lineas_ds->Item(elegida - 1);
        ui->lineas_ds->setCurrentItem(item);
        item->setSelected(true);
    }
}

void TfrmAsoDstManif::listo_asociaciones()
{
    const int linea = lineaElegida();
    // Emptied before the check, so that associations of an earlier line do not stay on view when
    // no line is selected.
    ui->asociaciones->clear();
    if (linea == 0)
        return;
    lleno(ui->asociaciones, dst::listo_asociaciones(m_ds, linea));
    // The line's image may have changed with its associations. The selected line survives this
    // redraw, so the next command still acts on it.
    listo_lineas();
}

void TfrmAsoDstManif::Agregar1Click()
{
    const int linea = lineaElegida();
    if (linea == 0)
        return;
    Tfrmdetalle_aso_dst d(this);
    if (runModal(d) != QDialog::Accepted)
        return;
    // Added only after OK, so cancelling the detail leaves the DS as it was. The dialog's
    // association is copied over the whole item, which is why the line, operation and order are
    // set afterwards.
    model::ds_asociacion_dst *a = m_ds.asociaciones_dst.add();
    *a = d.asociacion();
    a->linea_ds = linea;
    a->tipo_reg = QStringLiteral("A");
    // The list still shows the rows from before the addition: with two listed, the new association
    // gets order 3.
    a->orden = ui->asociaciones->ItemCount() + 1;
    listo_asociaciones();
}

void TfrmAsoDstManif::Modificar1Click()
{
    model::ds_asociacion_dst *a = asociacionElegida();
    if (!a)
        return;
    Tfrmdetalle_aso_dst d(this);
    // The dialog starts from a copy of the whole association, so copying it back changes the bill,
    // line and packages and keeps the other fields.
    d.cargo_form(*a);
    if (runModal(d) != QDialog::Accepted)
        return;
    *a = d.asociacion();
    // An edited association has to be sent again: its state goes back to not registered, and the
    // operation is "M" when customs already has it or "A" when it was never registered.
    a->estado = 0;
    a->tipo_reg = a->numerado ? QStringLiteral("M") : QStringLiteral("A");
    listo_asociaciones();
}

void TfrmAsoDstManif::Eliminar1Click()
{
    model::ds_asociaciones_dst &asos = m_ds.asociaciones_dst;
    // The pointer refers to an item inside the DS's own collection; after Remove it must not be
    // used again, so the redraw looks everything up afresh.
    model::ds_asociacion_dst *a = asociacionElegida();
    if (!a)
        return;
    // A registered association stays until customs cancels it.
    if (a->numerado)
        a->tipo_reg = QStringLiteral("B");
    else
        asos.Remove(a);
    listo_asociaciones();
}

void TfrmAsoDstManif::Numerada1Click()
{
    model::ds_asociacion_dst *a = asociacionElegida();
    if (!a)
        return;
    // Marks the association as registered by hand: state 2 selects the registered image, and
    // clearing the operation leaves nothing pending for it.
    a->numerado = true;
    a->estado = 2;
    a->tipo_reg.clear();
    listo_asociaciones();
}

void TfrmAsoDstManif::NoNumerada1Click()
{
    model::ds_asociacion_dst *a = asociacionElegida();
    if (!a)
        return;
    a->numerado = false;
    a->estado = 0;
    listo_asociaciones();
}

void TfrmAsoDstManif::SpeedButton1Click()
{
    const QString servidor =
        common::ReadIniSetting(QString(), QStringLiteral("CONEXION"), QStringLiteral("SERVIDOR"));
    const dst::Pedido pedido = m_pedido ? m_pedido : dst::Pedido(&pidoServicio);
    CursorEspera espera;
    const dst::Descarga d = dst::descargoDna(m_ds, servidor, Lineas_del_Manif, pedido);
    // Ended here and not at the end of the scope, because message boxes may follow.
    espera.quito();
    // A warehouse the office does not have, or a transport type the table
    // lacks, would blank its lists, and "Aceptar" would store none: the one
    // shown stays.
    QList<int> recintosAjenos;
    QList<int> transportesAjenos;
    // Every row is applied in turn, so the last known warehouse and transport stay selected.
    // Unknown codes are gathered once each: with only 5 in the list, rows 5, 9 and 9 leave 5
    // selected and report a single 9.
    for (const dst::FilaAsocCab &f : d.filas) {
        if (!seleccionoDeposito(f.recinto) && !recintosAjenos.contains(f.recinto))
            recintosAjenos.append(f.recinto);
        const QString transporte = m_transportes.doy_nombre(f.tipoTransporte);
        if (ui->tipo_transp->findText(transporte, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            common::selectExactText(ui->tipo_transp, transporte);
        else if (!transportesAjenos.contains(f.tipoTransporte))
            transportesAjenos.append(f.tipoTransporte);
    }
    if (!recintosAjenos.isEmpty() || !transportesAjenos.isEmpty())
        common::ShowInfo(dst::avisoCodigosAjenos(recintosAjenos, m_ds.CodAdu, transportesAjenos));
    // The rows received are applied even when the download ended in error, and the error is shown
    // after them.
    if (!d.error.isEmpty())
        common::ShowError(d.error);
    listo_lineas();
}

void TfrmAsoDstManif::accept()
{
    model::ds_cabezal &ds = m_ds;
    // The associations are already in the DS; only the header is still in the controls, so it must
    // be copied before saving. If the save fails, the dialog stays open for another try.
    dst::copioManifiesto({m_transportes.doy_codigo(ui->tipo_transp->currentText()), ui->manifiesto->text(),
                          m_depositos.doy_codigo(ui->deposito->currentText()), ui->fecha->displayText()},
                         ds);
    if (!guardo([&] { ds.Salvo(); }))
        return;
    QDialog::accept();
}

} // namespace norva::ui
