/*
 * Edits the link between a goods line and warehouse stock, together with its containers. The
 * warehouse appears in two combos, one by name and one by code, and each change in one is carried
 * to the other by code. cargo_form or cargo fills the controls, and accept gathers them into a
 * StockForm for ds::aceptoStock. The container commands act on the DS straight away and then
 * refill the list, whose rows keep the positions of the links in the association.
 */
#include "ds_formasocstock.h"

#include "catalogos_ds.h"
#include "ds_formasocmanif.h"
#include "linea_checks.h"
#include "ui_ds_formasocstock.h"

#include <common/clock.h>
#include <common/presenter.h>
#include <common/widgets/combo_fill.h>
#include <common/widgets/combo_routines.h>
#include <model/catalogs/deposito.h>
#include <model/ds_cabezal.h>
#include <ui/muestro_rechazo.h>

#include <QSignalBlocker>

namespace norva::ui {

Tds_frmstock::Tds_frmstock(model::ds_cabezal &ds, model::ds_asociacion &item, const ds::CatalogosDs &catalogos,
                           QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tds_frmstock>())
    , m_ds(ds)
    , m_item(item)
    , m_catalogos(catalogos)
{
    ui->setupUi(this);
    ui->nro_stock->setMaxLength(15);
    ui->contenedores->setColumnWidth(0, 215);
    ui->contenedores->setColumnWidth(1, 200);

    const int aduana = m_ds.CodAdu;
    common::ComboItems items;
    // The name combo carries the warehouse code as item data. Both combos are sorted separately,
    // so the same position may mean different warehouses and they must be matched by code.
    m_catalogos.deposito.cargo_combo(items, aduana, 0);
    items.sort();
    common::fillComboBox(ui->depo, items);
    m_catalogos.deposito.cargo_combo_codigos(items, aduana, 0);
    items.sort();
    common::fillComboBox(ui->coddepo, items);
    // The current year is the starting value; cargo replaces it with the one of the association.
    ui->ano_mov->setText(common::now().date().toString(QStringLiteral("yyyy")));

    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tds_frmstock::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &Tds_frmstock::reject);
    // activated is emitted for a user's choice only, so code that sets a combo has to call the
    // matching slot itself.
    connect(ui->depo, &QComboBox::activated, this, &Tds_frmstock::depoChange);
    connect(ui->coddepo, &QComboBox::activated, this, &Tds_frmstock::coddepoChange);
    connect(ui->Agregar2, &QAction::triggered, this, &Tds_frmstock::Agregar2Click);
    connect(ui->Nuevo1, &QAction::triggered, this, &Tds_frmstock::Nuevo1Click);
    connect(ui->Alta1, &QAction::triggered, this, [this] { marco(QStringLiteral("A")); });
    connect(ui->SinOperacion1, &QAction::triggered, this, [this] { marco(QString()); });
    connect(ui->Eliminado1, &QAction::triggered, this, &Tds_frmstock::Eliminado1Click);
    connect(ui->Eliminar1, &QAction::triggered, this, &Tds_frmstock::Eliminar1Click);
    connect(ui->contenedores, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        detail::muestroMenuContenedores(ui->contenedores, pos, ui->Agregar2, ui->Nuevo1, QStringLiteral("Marcar Como"),
                                        {ui->Alta1, ui->SinOperacion1, ui->Eliminado1}, ui->Eliminar1);
    });
}

Tds_frmstock::~Tds_frmstock() = default;

void Tds_frmstock::cargo_form()
{
    ui->nro_stock->clear();
    ui->bultos->clear();
    ui->bruto->clear();
    {
        const QSignalBlocker blocker(ui->coddepo);
        // The association may already bring a warehouse code; the name is then derived from it.
        // When a warehouse was found, the focus goes to the stock number, the next thing to type.
        common::ComboSelectText(m_item.cod_depo, ui->coddepo);
    }
    coddepoChange();
    if (ui->depo->currentIndex() >= 0)
        ui->nro_stock->setFocus();
    cargar_lista();
}

void Tds_frmstock::cargo(const ds::StockForm &f)
{
    ui->nro_stock->setText(f.nroStock);
    seleccionoDeposito(f.depo);
    ui->ano_mov->setText(f.anoMov);
    ui->bultos->setText(f.bultos);
    ui->bruto->setText(f.bruto);
    cargar_lista();
}

void Tds_frmstock::cargar_lista()
{
    ui->contenedores->clear();
    for (const ds::FilaVinculo &fila : ds::filasVinculos(m_item, m_ds.contenedores)) {
        auto *row = new QTreeWidgetItem(ui->contenedores, {fila.numero, fila.operacion});
        row->setData(0, Qt::UserRole, fila.vinculo);
    }
}

void Tds_frmstock::seleccionoDeposito(int codigo)
{
    {
        const QSignalBlocker blocker(ui->depo);
        ui->depo->setCurrentIndex(ui->depo->findData(codigo));
    }
    // Brings the code combo in step; a code not listed leaves both combos without a selection.
    depoChange();
}

// Code from name: item data 27 selects the text "27" in the code combo. The blocker keeps the
// change from coming back.
void Tds_frmstock::depoChange()
{
    const QSignalBlocker blocker(ui->coddepo);
    if (ui->depo->currentIndex() < 0)
        ui->coddepo->setCurrentIndex(-1);
    else
        common::ComboSelectText(QString::number(ui->depo->currentData().toInt()), ui->coddepo);
}

// Name from code: the text "27" is read as the number 27 and searched in the item data. Without a
// chosen code the name is cleared too.
void Tds_frmstock::coddepoChange()
{
    const QSignalBlocker blocker(ui->depo);
    const int codigo = int(ds::numeroDe(ui->coddepo->currentText()));
    ui->depo->setCurrentIndex(ui->coddepo->currentIndex() < 0 ? -1 : ui->depo->findData(codigo));
}

void Tds_frmstock::accept()
{
    ds::StockForm f;
    f.depoElegido = ui->depo->currentIndex() >= 0;
    // depoElegido tells a missing choice apart from a warehouse whose code is 0.
    f.depo = f.depoElegido ? ui->depo->currentData().toInt() : 0;
    f.nroStock = ui->nro_stock->text();
    f.anoMov = ui->ano_mov->displayText();
    f.bultos = ui->bultos->text();
    f.bruto = ui->bruto->text();
    if (muestroRechazo(*this, ds::aceptoStock(f, m_item)))
        return;
    QDialog::accept();
}

void Tds_frmstock::Agregar2Click()
{
    // The list is filled again only if a link was added; a cancelled dialog leaves the rows and
    // the selection alone.
    if (detail::agregoContenedorExistente(m_ds, this, m_item, ui->contenedores))
        cargar_lista();
}

void Tds_frmstock::Nuevo1Click()
{
    if (detail::agregoContenedorNuevo(m_ds, m_catalogos, this, m_item))
        cargar_lista();
}

// Collects the links in list order, not in the order of selection, so first() is the topmost
// selected row. Positions outside the links are skipped.
QList<model::ds_contenedor_asoc *> Tds_frmstock::vinculosElegidos() const
{
    QList<model::ds_contenedor_asoc *> vinculos;
    for (int i = 0; i < ui->contenedores->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = ui->contenedores->topLevelItem(i);
        const int k = row->data(0, Qt::UserRole).toInt();
        if (row->isSelected() && k >= 0 && k < m_item.contenedores.Count())
            vinculos.append(m_item.contenedores.getitem(k));
    }
    return vinculos;
}

void Tds_frmstock::marco(const QString &letra)
{
    const QList<model::ds_contenedor_asoc *> vinculos = vinculosElegidos();
    if (vinculos.isEmpty())
        return;
    // With several rows selected only the topmost is marked; Eliminado1Click is the command that
    // covers the whole selection.
    ds::marcoContenedor(m_ds, *vinculos.first(), letra);
    cargar_lista();
}

void Tds_frmstock::Eliminado1Click()
{
    // "Baja" acts on every selected row.
    for (model::ds_contenedor_asoc *vinculo : vinculosElegidos())
        ds::marcoContenedor(m_ds, *vinculo, QStringLiteral("B"));
    cargar_lista();
}

void Tds_frmstock::Eliminar1Click()
{
    const QList<model::ds_contenedor_asoc *> vinculos = vinculosElegidos();
    if (vinculos.isEmpty())
        return;
    // A copy: the visit removes links, the chosen one among them.
    const QString numero = vinculos.first()->numero;
    // Works on the whole DS by container number, not just on this association. The question is
    // handed over as a function, so ds::quitoVinculosStock decides whether to ask it.
    ds::quitoVinculosStock(m_ds, numero, [] {
        return common::AskConfirm(QStringLiteral("¿Seguro/a quiere eliminar el contenedor?"));
    });
    cargar_lista();
}

} // namespace norva::ui
