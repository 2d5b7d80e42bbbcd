/*
 * Edits the link between a goods line and a manifest bill line, together with the containers of
 * that association. The fields travel in a ManifForm, which cargo shows and accept collects for
 * ds::aceptoManif. The container commands change the DS directly, so cancelling the dialog does
 * not take them back. Each list row keeps the position of its link in the association, and the
 * commands find their link through it. The functions in detail run the container dialogs and the
 * menu, and are free of this class so that another dialog can use them.
 */
#include "ds_formasocmanif.h"

#include "catalogos_ds.h"
#include "ds_formagregarcont.h"
#include "ds_formcontenedor.h"
#include "linea_checks.h"
#include "ui_ds_formasocmanif.h"

#include <common/presenter.h>
#include <common/widgets/combo_fill.h>
#include <common/widgets/combo_routines.h>
#include <model/catalogs/deposito.h>
#include <model/catalogs/tipo_contenedor.h>
#include <model/catalogs/tipo_transp.h>
#include <model/ds_cabezal.h>
#include <model/tablas.h>
#include <ui/modal_runner.h>
#include <ui/muestro_rechazo.h>

#include <QMenu>
#include <QSignalBlocker>

namespace norva::ui {

Tds_formmanif::Tds_formmanif(model::ds_cabezal &ds, model::ds_asociacion &item, const ds::CatalogosDs &catalogos,
                             QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tds_formmanif>())
    , m_ds(ds)
    , m_item(item)
    , m_catalogos(catalogos)
{
    ui->setupUi(this);
    ui->tipo_manif->setCurrentIndex(-1);
    ui->nro_manif->setMaxLength(model::tablas::ancho(model::tablas::ds000004, "NUMERO_MANIF"));
    ui->nro_conoc->setMaxLength(4);
    ui->linea->setMaxLength(4);
    ui->contenedores->setColumnWidth(0, 250);
    ui->contenedores->setColumnWidth(1, 100);
    // Bill numbers are upper case.
    connect(ui->nro_conoc, &QLineEdit::textEdited, this, [this](const QString &texto) {
        // setText moves the cursor to the end, so its place is saved and put back to let the user
        // type in the middle of the text. setText does not emit textEdited, so this handler is not
        // entered again.
        if (texto != texto.toUpper()) {
            const int cursor = ui->nro_conoc->cursorPosition();
            ui->nro_conoc->setText(texto.toUpper());
            ui->nro_conoc->setCursorPosition(cursor);
        }
    });

    common::ComboItems items;
    m_catalogos.tipo_transp.cargo_combo(items, false);
    common::fillComboBox(ui->tipo_trans, items);
    m_catalogos.deposito.cargo_combo(items, m_ds.CodAdu, 0);
    items.sort();
    common::fillComboBox(ui->dep_entr, items);

    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tds_formmanif::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &Tds_formmanif::reject);
    connect(ui->Agregar2, &QAction::triggered, this, &Tds_formmanif::Agregar2Click);
    connect(ui->Nuevo1, &QAction::triggered, this, &Tds_formmanif::Nuevo1Click);
    // The three marks are "A", no letter and "B"; marco applies the letter to the selected link.
    connect(ui->Alta1, &QAction::triggered, this, [this] { marco(QStringLiteral("A")); });
    connect(ui->SinOperacin1, &QAction::triggered, this, [this] { marco(QString()); });
    connect(ui->Baja1, &QAction::triggered, this, [this] { marco(QStringLiteral("B")); });
    connect(ui->Eliminar1, &QAction::triggered, this, &Tds_formmanif::Eliminar1Click);
    connect(ui->contenedores, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        detail::muestroMenuContenedores(ui->contenedores, pos, ui->Agregar2, ui->Nuevo1, QStringLiteral("Marcar como"),
                                        {ui->Alta1, ui->SinOperacin1, ui->Baja1}, ui->Eliminar1);
    });
}

Tds_formmanif::~Tds_formmanif() = default;

// Only the bill, the line and the quantities are emptied; manifest number, kind, transport, date
// and warehouse keep what they show.
void Tds_formmanif::cargo_form()
{
    ui->nro_conoc->clear();
    ui->linea->clear();
    ui->bultos->clear();
    ui->bruto->clear();
    cargar_lista();
}

void Tds_formmanif::cargo(const ds::ManifForm &f)
{
    ui->nro_manif->setText(f.nroManif);
    ui->nro_conoc->setText(f.nroConoc);
    // The kind travels as the combo position, here and in accept, so reordering the entries of the
    // combo would change its meaning.
    ui->tipo_manif->setCurrentIndex(f.tipoManif);
    {
        const QSignalBlocker blocker(ui->tipo_trans);
        // The form holds the transport code while the combo lists names; accept turns the name
        // back into the code.
        common::ComboSelectText(m_catalogos.tipo_transp.doy_nombre(f.tipoTransporte), ui->tipo_trans);
    }
    ui->fecha->setText(f.fecha);
    seleccionoRecinto(f.recinto);
    ui->linea->setText(f.linea);
    ui->bultos->setText(f.bultos);
    ui->bruto->setText(f.bruto);
    cargar_lista();
}

void Tds_formmanif::cargar_lista()
{
    ui->contenedores->clear();
    for (const ds::FilaVinculo &fila : ds::filasVinculos(m_item, m_ds.contenedores)) {
        auto *row = new QTreeWidgetItem(ui->contenedores, {fila.numero, fila.operacion});
        // The position of the link within m_item.contenedores, read back by vinculoElegido. It
        // holds only until a link is removed, after which the list must be filled again.
        row->setData(0, Qt::UserRole, fila.vinculo);
    }
}

void Tds_formmanif::seleccionoRecinto(int codigo)
{
    const QSignalBlocker blocker(ui->dep_entr);
    // findData answers -1 for a code that is not listed, which leaves the combo without a
    // selection.
    ui->dep_entr->setCurrentIndex(ui->dep_entr->findData(codigo));
}

void Tds_formmanif::accept()
{
    ds::ManifForm f;
    f.tipoManif = ui->tipo_manif->currentIndex();
    f.tipoTransporte = m_catalogos.tipo_transp.doy_codigo(ui->tipo_trans->currentText());
    f.nroManif = ui->nro_manif->text();
    f.fecha = ui->fecha->displayText();
    f.nroConoc = ui->nro_conoc->text();
    f.linea = ui->linea->text();
    // With no warehouse selected the form carries code 0.
    f.recinto = ui->dep_entr->currentIndex() < 0 ? 0 : ui->dep_entr->currentData().toInt();
    f.bultos = ui->bultos->text();
    f.bruto = ui->bruto->text();
    // A refusal is shown and the dialog stays open, so the user can correct the entry without
    // losing the rest.
    if (muestroRechazo(*this, ds::aceptoManif(f, m_item)))
        return;
    QDialog::accept();
}

// Adds a row for a link just appended, without refilling the list; a null link means the user gave
// none. The operation column of this row stays blank until the next cargar_lista.
void Tds_formmanif::agregoFila(const model::ds_contenedor_asoc *vinculo)
{
    if (!vinculo)
        return;
    auto *row = new QTreeWidgetItem(ui->contenedores, {vinculo->numero});
    row->setData(0, Qt::UserRole, m_item.contenedores.IndexOf(vinculo));
}

void Tds_formmanif::Agregar2Click()
{
    agregoFila(detail::agregoContenedorExistente(m_ds, this, m_item, ui->contenedores));
}

void Tds_formmanif::Nuevo1Click()
{
    agregoFila(detail::agregoContenedorNuevo(m_ds, m_catalogos, this, m_item));
}

// Answers the link of the first selected row, or nullptr when no row is selected or the stored
// position is outside the links.
model::ds_contenedor_asoc *Tds_formmanif::vinculoElegido() const
{
    const QList<QTreeWidgetItem *> elegidas = ui->contenedores->selectedItems();
    if (elegidas.isEmpty())
        return nullptr;
    const int k = elegidas.first()->data(0, Qt::UserRole).toInt();
    return k >= 0 && k < m_item.contenedores.Count() ? m_item.contenedores.getitem(k) : nullptr;
}

void Tds_formmanif::marco(const QString &letra)
{
    model::ds_contenedor_asoc *vinculo = vinculoElegido();
    if (!vinculo)
        return;
    // Takes effect on the DS at once, before the dialog is accepted; the refill then shows the new
    // operation.
    ds::marcoContenedor(m_ds, *vinculo, letra);
    cargar_lista();
}

void Tds_formmanif::Eliminar1Click()
{
    model::ds_contenedor_asoc *vinculo = vinculoElegido();
    if (!vinculo)
        return;
    ds::quitoVinculoManif(m_ds, m_item, vinculo);
    // Refilled rather than one row dropped: the rows name links by position.
    cargar_lista();
}

namespace detail {

model::ds_contenedor_asoc *agregoContenedorExistente(model::ds_cabezal &ds, QWidget *parent,
                                                     model::ds_asociacion &item, const QTreeWidget *lista)
{
    // The captions in the first column are the container numbers already in use by the
    // association, to be left out of the candidates.
    QStringList listados;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        listados.append(lista->topLevelItem(i)->text(0));
    common::ComboItems candidatos;
    ds.contenedores.cargar_combo(listados, candidatos);
    if (candidatos.isEmpty()) {
        common::ShowError(QStringLiteral("No hay contenedores para agregar"));
        return nullptr;
    }
    Tds_frmAgregarCont d(candidatos, parent);
    if (runModal(d) != QDialog::Accepted)
        return nullptr;
    // The qualified name calls the function of namespace ds, not this one; before "::" the
    // parameter ds is not considered. The dialog is still alive here, so its entries can be read.
    return ds::agregoContenedorExistente(ds, item, d.contenedor());
}

model::ds_contenedor_asoc *agregoContenedorNuevo(model::ds_cabezal &ds, const ds::CatalogosDs &catalogos,
                                                 QWidget *parent, model::ds_asociacion &item)
{
    Tds_frmcontenedor d(ds.contenedores, catalogos, parent);
    // The dialog gets the DS's own containers; a cancelled dialog answers nullptr and the
    // association gains no link.
    if (runModal(d) != QDialog::Accepted)
        return nullptr;
    return ds::agregoContenedorNuevo(ds, item, d.contenedor());
}

// The menu lives only for this call. addAction does not take ownership, so the actions outlive it
// and can be shown again the next time.
void muestroMenuContenedores(QTreeWidget *lista, const QPoint &pos, QAction *agregar, QAction *nuevo,
                             const QString &marcarComo, const QList<QAction *> &marcas, QAction *eliminar)
{
    QMenu menu(lista);
    menu.addAction(agregar);
    menu.addAction(nuevo);
    menu.addMenu(marcarComo)->addActions(marcas);
    menu.addAction(eliminar);
    // The position of a context menu request on a scrolling list is relative to its viewport, so
    // the viewport maps it to the screen.
    menu.exec(lista->viewport()->mapToGlobal(pos));
}

} // namespace detail

} // namespace norva::ui
