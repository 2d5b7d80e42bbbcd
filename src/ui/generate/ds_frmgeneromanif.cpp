/*
 * Keeps a list of manifest bill lines on screen and turns it into the lines of a DS. Rows come
 * from the entry dialog or from the clipboard, and the list widget is their only store: filas()
 * reads them back from the cells, both for editing and for a run. A run passes those rows to
 * generate::generarManifiesto, shows the errors it returns and accepts the dialog only when
 * generacionCompleta agrees. The columns added in the constructor, the cells written by the helper
 * fila and the indexes read in filas() must keep one order.
 */
#include "ds_frmgeneromanif.h"

#include "dialogo_generar.h"
#include "ds_formGNManif.h"
#include "ui_ds_frmgeneromanif.h"

#include <common/desktop_services.h>
#include <common/presenter.h>
#include <model/ds_cabezal.h>
#include <ui/espera_servicio.h>
#include <ui/modal_runner.h>

#include <QMenu>
#include <QScopeGuard>
#include <QStyle>

namespace norva::ui {

namespace {

common::TListItemEx *fila(common::TListViewEx *lista, const generate::FilaManifiesto &f, common::TListItemEx *item)
{
    // Without an item a new row is added; with one, its cells are overwritten, so an edited row
    // keeps its place.
    if (!item)
        item = lista->AddItem();
    item->setCaption(f.tipoTransporte);
    item->setSubItems({f.manifiesto, f.arribo, f.conoc, f.linea, f.deposito, f.destino, f.descarga});
    // The caption is column 0, so the first sub-item is column 1: columns 2 and 6 are arribo and
    // destino, and 3 and 4 below are conoc and linea.
    for (int columna : {2, 6})
        item->setTextAlignment(columna, Qt::AlignCenter);
    for (int columna : {3, 4})
        item->setTextAlignment(columna, Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

Tds_GenerarManif::Tds_GenerarManif(model::ds_cabezal &ds, const generate::Fuentes &fuentes, QWidget *parent)
    : DialogoOcupable(parent)
    , ui(std::make_unique<Ui::Tds_GenerarManif>())
    , m_ds(ds)
    , m_fuentes(fuentes)
{
    ui->setupUi(this);
    common::TListViewEx *lista = ui->lista;
    lista->AddColumn(QStringLiteral("Tipo Manif."), 100);
    lista->AddColumn(QStringLiteral("Manifiesto"), 100);
    lista->AddColumn(QStringLiteral("Arribo"), 80, common::ctString, Qt::AlignCenter);
    lista->AddColumn(QStringLiteral("Conoc."), 50, common::ctString, Qt::AlignRight);
    lista->AddColumn(QStringLiteral("Linea"), 50, common::ctString, Qt::AlignRight);
    lista->AddColumn(QStringLiteral("Deposito"), 215);
    lista->AddColumn(QStringLiteral("Destino"), 80, common::ctString, Qt::AlignCenter);
    lista->AddColumn(QStringLiteral("Descarga"), 70);
    PopupMenu1 = generate::preparoDialogo(this, lista, ui->lista_errores, ui->barra, 670);
    connect(ui->generar, &QToolButton::clicked, this, &Tds_GenerarManif::generarClick);
}

Tds_GenerarManif::~Tds_GenerarManif() = default;

void Tds_GenerarManif::Agregar1Click()
{
    Tds_frmGNManif dialogo(m_fuentes.depositos, m_fuentes.transportes, m_fuentes.lugares, this);
    dialogo.cargo_form();
    if (runModal(dialogo) == QDialog::Accepted)
        fila(ui->lista, dialogo.fila(), nullptr);
}

void Tds_GenerarManif::Modificar1Click()
{
    auto *item = static_cast<common::TListItemEx *>(ui->lista->currentItem());
    if (!item)
        return;
    Tds_frmGNManif dialogo(m_fuentes.depositos, m_fuentes.transportes, m_fuentes.lugares, this);
    // filas() gives one entry for each row in list order, so the row's index also finds its data.
    dialogo.cargo(filas().at(ui->lista->indexOfTopLevelItem(item)));
    if (runModal(dialogo) == QDialog::Accepted)
        fila(ui->lista, dialogo.fila(), item);
}

void Tds_GenerarManif::Eliminar1Click()
{
    // Deleting the item also takes it out of the list; with no current row this deletes null,
    // which does nothing.
    delete ui->lista->currentItem();
}

void Tds_GenerarManif::Pegar1Click()
{
    const QString texto = common::clipboard().text();
    if (texto.isEmpty())
        return;
    ui->Memo->setPlainText(texto);
    const generate::Pegado pegado = generate::pegoManifiestos(ui->Memo->toPlainText(), m_fuentes.depositos,
                                                                   m_fuentes.transportes);
    // The rows that could be read are added even when others were refused; the refusals are shown
    // together afterwards.
    for (const generate::FilaManifiesto &f : pegado.filas)
        agregoFila(f);
    if (!pegado.mensajes.isEmpty())
        common::ShowError(pegado.mensajes.join(QLatin1Char('\n')));
}

void Tds_GenerarManif::generarClick()
{
    // An empty list still resets the DS, so lines from an earlier run do not stay in it.
    if (ui->lista->ItemCount() == 0) {
        m_ds.Inicializar();
        return;
    }
    QStringList errores;
    {
        // The list would change the run and "Generar NORVA" start it again.
        const VentanaOcupada ocupada(this, {ui->lista, ui->generar});
        // Hides the bar however the block is left, an exception included.
        const auto barra = qScopeGuard([this] { ui->barra->hide(); });
        ui->barra->setValue(0);
        ui->barra->show();
        ui->lista_errores->clear();
        errores = generate::generarManifiesto(m_ds, m_fuentes, filas(), [this](int porcentaje) {
            // repaint() draws the new value at once instead of waiting for the event loop.
            ui->barra->setValue(porcentaje);
            ui->barra->repaint();
        }, pidoSinBloquear);
    }
    // Placed after the block, so ocupada has ended before accept() closes the dialog.
    generate::muestroErrores(ui->lista_errores, errores);
    if (generate::generacionCompleta(errores, m_ds))
        accept();
}

void Tds_GenerarManif::agregoFila(const generate::FilaManifiesto &f)
{
    fila(ui->lista, f, nullptr);
}

QList<generate::FilaManifiesto> Tds_GenerarManif::filas() const
{
    QList<generate::FilaManifiesto> lista;
    for (int i = 0; i < ui->lista->ItemCount(); ++i) {
        const common::TListItemEx *item = ui->lista->Item(i);
        const QStringList sub = item->SubItems();
        // A cell the row does not have reads as empty, so a short row cannot index past the end.
        auto col = [&sub](int n) { return n < sub.size() ? sub.at(n) : QString(); };
        lista.append({item->Caption(), col(0), col(1), col(2), col(3), col(4), col(5), col(6)});
    }
    return lista;
}

} // namespace norva::ui
