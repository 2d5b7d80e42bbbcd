/*
 * Keeps a list of stock movements on screen and turns it into the lines of a DS for one customs
 * office. The office chosen goes into m_ds.CodAdu, which decides the warehouses the entry dialog
 * offers, so the office combo is enabled only while the list is empty. The list widget is the only
 * store of the rows, and movimientos() reads them back from its cells for editing, searching and
 * running. A run passes them to generate::generarStock with the office and listaContenedores, and
 * the dialog is accepted only when generacionCompleta agrees.
 */
#include "ds_frmgeneromov.h"

#include "dialogo_generar.h"
#include "ds_frmnuevomov.h"
#include "ui_ds_frmgeneromov.h"

#include <common/combo_items.h>
#include <common/desktop_services.h>
#include <common/presenter.h>
#include <common/widgets/combo_fill.h>
#include <model/catalogs/aduanas.h>
#include <model/ds_cabezal.h>
#include <ui/espera_servicio.h>
#include <ui/modal_runner.h>

#include <QApplication>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStyle>

namespace norva::ui {

namespace {

common::TListItemEx *fila(common::TListViewEx *lista, const generate::Movimiento &m, common::TListItemEx *item)
{
    if (!item)
        item = lista->AddItem();
    // The caption is the warehouse and the sub-items follow the columns of the constructor;
    // movimientos() reads them back by the same positions.
    item->setCaption(m.deposito);
    item->setSubItems({m.stock, m.ano, m.destino, m.descarga});
    return item;
}

} // namespace

Tds_formGenerar::Tds_formGenerar(model::ds_cabezal &ds, const generate::Fuentes &fuentes,
                                 const model::aduanas &aduanas, QWidget *parent)
    : DialogoOcupable(parent)
    , ui(std::make_unique<Ui::Tds_formGenerar>())
    , m_ds(ds)
    , m_fuentes(fuentes)
    , m_aduanas(aduanas)
{
    ui->setupUi(this);
    ui->lista->AddColumn(QStringLiteral("Deposito"), 191);
    ui->lista->AddColumn(QStringLiteral("Stock"), 80);
    ui->lista->AddColumn(QStringLiteral("Año"), 70);
    ui->lista->AddColumn(QStringLiteral("Destino"), 65);
    ui->lista->AddColumn(QStringLiteral("Descarga"), 65);
    PopupMenu1 = generate::preparoDialogo(this, ui->lista, ui->lista_errores, ui->barra, 440);
    connect(ui->generar, &QToolButton::clicked, this, &Tds_formGenerar::generarClick);
    connect(ui->aduanas, &QComboBox::activated, this, &Tds_formGenerar::aduanasChange);

    // FormCreate
    common::ComboItems oficinas;
    m_aduanas.cargo_combo(oficinas);
    common::fillComboBox(ui->aduanas, oficinas);
    {
        const QSignalBlocker bloqueo(ui->aduanas);
        // findText answers -1 when that office is not offered, which leaves the combo without a
        // choice and CodAdu at 0 below.
        ui->aduanas->setCurrentIndex(ui->aduanas->findText(QStringLiteral("MONTEVIDEO")));
    }
    m_ds.CodAdu =
        ui->aduanas->currentIndex() >= 0 ? m_aduanas.doy_codigo(ui->aduanas->currentText()) : 0;
    // A single office leaves nothing to choose, so it is taken. aduanasChange() is called directly
    // because activated is emitted for the user's choices, not for an index set by code.
    if (ui->aduanas->currentIndex() < 0 && ui->aduanas->count() == 1) {
        const QSignalBlocker bloqueo(ui->aduanas);
        ui->aduanas->setCurrentIndex(0);
        aduanasChange();
    }
}

Tds_formGenerar::~Tds_formGenerar() = default;

void Tds_formGenerar::aduanasChange()
{
    m_ds.CodAdu = m_aduanas.doy_codigo(ui->aduanas->currentText());
}

void Tds_formGenerar::habilitoAduanas()
{
    // Has to follow each change in the number of rows: the first row locks the office and deleting
    // the last one frees it.
    ui->aduanas->setEnabled(ui->lista->ItemCount() == 0);
}

void Tds_formGenerar::Agregar1Click()
{
    Tds_nuevo_mov dialogo(m_ds.CodAdu, m_fuentes.depositos, m_fuentes.lugares, this);
    // A new movement starts from the first row's warehouse and places. Stock and year are cleared
    // because they belong to that row; with an empty year, cargo() leaves the dialog's current
    // year in place.
    if (ui->lista->ItemCount() > 0) {
        generate::Movimiento primero = movimientos().first();
        primero.stock.clear();
        primero.ano.clear();
        dialogo.cargo(primero);
    }
    if (runModal(dialogo) == QDialog::Accepted)
        fila(ui->lista, dialogo.movimiento(), nullptr);
    habilitoAduanas();
}

void Tds_formGenerar::Modificar1Click()
{
    auto *item = static_cast<common::TListItemEx *>(ui->lista->currentItem());
    if (!item)
        return;
    // The position in the list is also the index in movimientos(), which reads the rows in the
    // same order.
    const int i = ui->lista->indexOfTopLevelItem(item);
    Tds_nuevo_mov dialogo(m_ds.CodAdu, m_fuentes.depositos, m_fuentes.lugares, this);
    dialogo.cargo(movimientos().at(i));
    if (runModal(dialogo) == QDialog::Accepted)
        fila(ui->lista, dialogo.movimiento(), item);
}

void Tds_formGenerar::Eliminar1Click()
{
    // With no current row this deletes null, which does nothing.
    delete ui->lista->currentItem();
    habilitoAduanas();
}

void Tds_formGenerar::Pegar1Click()
{
    const QString texto = common::clipboard().text();
    if (texto.isEmpty())
        return;
    ui->Memo->setPlainText(texto);
    const generate::Pegado pegado = generate::pegoMovimientos(ui->Memo->toPlainText(), m_fuentes.depositos);
    // Readable movements are added even when others were refused, and agregoMovimiento() locks the
    // office with the first of them.
    for (const generate::Movimiento &m : pegado.movimientos)
        agregoMovimiento(m);
    if (!pegado.mensajes.isEmpty())
        common::ShowError(pegado.mensajes.join(QLatin1Char('\n')));
}

void Tds_formGenerar::generarClick()
{
    if (ui->lista->ItemCount() == 0)
        return;
    QStringList errores;
    {
        // The list and the office would change the run and "Generar NORVA"
        // start it again.
        const VentanaOcupada ocupada(this, {ui->lista, ui->aduanas, ui->generar});
        const auto barra = qScopeGuard([this] { ui->barra->hide(); });
        ui->barra->setValue(0);
        ui->barra->show();
        ui->lista_errores->clear();
        // Read from the combo and not from m_ds.CodAdu, because a run replaces that value with the
        // office of the warehouse in each answer. A repeated run thus starts from the user's
        // choice again.
        const int aduana =
            ui->aduanas->currentIndex() >= 0 ? m_aduanas.doy_codigo(ui->aduanas->currentText()) : 0;
        errores = generate::generarStock(m_ds, m_fuentes, movimientos(), aduana, listaContenedores,
                                         [this](int porcentaje) {
                                             ui->barra->setValue(porcentaje);
                                             ui->barra->repaint();
                                         },
                                         pidoSinBloquear);
    }
    // Placed after the block, so the window is no longer marked busy when accept() closes it.
    generate::muestroErrores(ui->lista_errores, errores);
    if (generate::generacionCompleta(errores, m_ds))
        accept();
}

bool Tds_formGenerar::correspondeContenedor(const QString &numero) const
{
    // An exact comparison, upper and lower case included; an empty list answers false.
    return listaContenedores.contains(numero);
}

bool Tds_formGenerar::esta_movimiento(const QString &deposito, const QString &movimiento, const QString &ano) const
{
    // The cells are compared as text, so stock "0123" and stock "123" count as different
    // movements.
    for (const generate::Movimiento &m : movimientos())
        if (m.deposito == deposito && m.stock == movimiento && m.ano == ano)
            return true;
    return false;
}

void Tds_formGenerar::agregoMovimiento(const generate::Movimiento &movimiento)
{
    fila(ui->lista, movimiento, nullptr);
    habilitoAduanas();
}

QList<generate::Movimiento> Tds_formGenerar::movimientos() const
{
    QList<generate::Movimiento> lista;
    for (int i = 0; i < ui->lista->ItemCount(); ++i) {
        const common::TListItemEx *item = ui->lista->Item(i);
        const QStringList sub = item->SubItems();
        // Cells a row does not have read as empty.
        auto col = [&sub](int n) { return n < sub.size() ? sub.at(n) : QString(); };
        lista.append({item->Caption(), col(0), col(1), col(2), col(3)});
    }
    return lista;
}

} // namespace norva::ui
