/*
 * Searches the stored consignees by type, name and number, and adds or deletes them from a context
 * menu. A search turns each ListRow into a list item, and deletion works from that item rather
 * than from the search fields: its second sub-item gives the document number and its state index
 * the type's code. A successful deletion repeats the search with the fields as they stand at that
 * moment.
 */
#include "tfrmlistacons.h"

#include "master_checks.h"
#include "tnuevo_consign.h"
#include "ui_tfrmlistacons.h"

#include <common/presenter.h>
#include <common/widgets/combo_fill.h>
#include <common/widgets/combo_routines.h>
#include <model/catalogs/consignatario.h>
#include <model/catalogs/tipo_doc.h>
#include <model/tablas.h>
#include <ui/modal_runner.h>

#include <QMenu>

namespace norva::ui {

namespace {

// The document type shown first: the one whose code is 4.
constexpr int tipoInicial = 4;

} // namespace

TfrmListaCons::TfrmListaCons(model::consignatario &consignatarios, const model::tipo_doc &tipos, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmListaCons>())
    , m_consignatarios(consignatarios)
    , m_tipos(tipos)
{
    ui->setupUi(this);
    ui->txtDoc->setMaxLength(model::tablas::ancho(model::tablas::dua00004, "CODIGO"));
    ui->txtNombre->setMaxLength(model::tablas::ancho(model::tablas::dua00004, "NOMBRE"));

    common::ComboItems items;
    m_tipos.cargo_combo(items);
    common::fillComboBox(ui->cboTipo, items);
    // The starting type is picked by the code attached to the items, so it does not depend on the
    // order of the list.
    common::ComboSelectObject(tipoInicial, ui->cboTipo);

    ui->lista->AddColumn(QStringLiteral("Nombre"), 350);
    ui->lista->AddColumn(QStringLiteral("Tipo de Doc."), 250);
    ui->lista->AddColumn(QStringLiteral("Documento"), 100);
    // Whole rows, one at a time, because Eliminar1Click acts on a single item.
    ui->lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->lista->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->lista->setAlternatingRowColors(true);

    // The menu opens on the list, with the mouse or the keyboard's menu key.
    pop = new QMenu(this);
    pop->setObjectName(QStringLiteral("pop"));
    Nuevo1 = pop->addAction(QStringLiteral("Nuevo"));
    connect(Nuevo1, &QAction::triggered, this, &TfrmListaCons::Nuevo1Click);
    Nuevo1->setObjectName(QStringLiteral("Nuevo1"));
    // Consignees are changed by deleting and entering them again.
    Modificar1 = pop->addAction(QStringLiteral("Modificar"));
    Modificar1->setObjectName(QStringLiteral("Modificar1"));
    Modificar1->setEnabled(false);
    Eliminar1 = pop->addAction(QStringLiteral("Eliminar"));
    connect(Eliminar1, &QAction::triggered, this, &TfrmListaCons::Eliminar1Click);
    Eliminar1->setObjectName(QStringLiteral("Eliminar1"));
    ui->lista->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scrolling view reports this position in its viewport's coordinates, so the viewport does
    // the mapping; mapping from the list itself would shift the menu by the header and frame.
    connect(ui->lista, &QWidget::customContextMenuRequested, this, [this](const QPoint &donde) {
        pop->popup(ui->lista->viewport()->mapToGlobal(donde));
    });

    connect(ui->btnBuscar, &QPushButton::clicked, this, &TfrmListaCons::btnBuscarClick);
}

TfrmListaCons::~TfrmListaCons() = default;

void TfrmListaCons::btnBuscarClick()
{
    const QVariant tipo = common::ComboSelectedObject(ui->cboTipo);
    // The query finishes before the list is cleared, so an exception from it leaves the old rows
    // in place. A type without a valid value goes in as 0.
    const QList<common::ListRow> filas = master::buscoConsignatarios(
        m_consignatarios.database(), m_tipos, tipo.isValid() ? tipo.toInt() : 0,
        ui->txtNombre->text(), ui->txtDoc->text());
    ui->lista->BeginUpdate();
    ui->lista->clear();
    for (const common::ListRow &fila : filas) {
        common::TListItemEx *item = ui->lista->AddItem();
        item->setCaption(fila.caption);
        item->setSubItems(fila.subItems);
        // No column shows this code; it is kept for Eliminar1Click, which needs it beside the
        // number.
        item->setStateIndex(fila.stateIndex);
    }
    ui->lista->EndUpdate();
}

void TfrmListaCons::Nuevo1Click()
{
    // The dialog saves through the same consignatario object. The rows are not refilled here, so a
    // new consignee shows up at the next search that matches it.
    Tnuevo_consign d(m_consignatarios, m_tipos, this);
    runModal(d);
}

void TfrmListaCons::Eliminar1Click()
{
    auto *item = static_cast<common::TListItemEx *>(ui->lista->currentItem());
    // An item can be current without being selected, for instance after a Ctrl click has
    // deselected it, so both are required before anything is deleted.
    if (!item || !item->isSelected())
        return;
    if (!common::AskConfirm(QStringLiteral("Seguro quiere eliminar a ") + item->Caption()))
        return;
    // Sub-items start at the second column: in a row X, R.U.C., 123 the caption is X, index 0 is
    // R.U.C. and index 1 is 123.
    const QStringList sub = item->SubItems();
    if (m_consignatarios.eliminar(sub.value(1), item->StateIndex())) {
        common::ShowInfo(QStringLiteral("Consignatario eliminado"));
        // The search clears the list, so item must not be used after this call.
        btnBuscarClick();
    }
}

} // namespace norva::ui
