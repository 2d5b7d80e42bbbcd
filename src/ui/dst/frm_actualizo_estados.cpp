/*
 * Refreshes the states of the numbered DSTs behind a progress dialog. cargo_form must fill the id
 * list before the dialog is shown, because showing it queues actualizo, which hands those ids to
 * dst::actualizoEstadosDst with two callbacks: one moves the bar, the other adds a row for a DST
 * just updated. The rows stay hidden until the user asks for them.
 */
#include "frm_actualizo_estados.h"

#include "ui_frm_actualizo_estados.h"

#include <common/presenter.h>
#include <common/widgets/list_view_ex.h>
#include <model/ds_cabezal.h>
#include <ui/espera_servicio.h>

#include <QTimer>

namespace norva::ui {

Testados_dst::Testados_dst(model::ds_cabezal &ds, QWidget *parent)
    : DialogoOcupable(parent)
    , pedido(pidoSinBloquear)
    , ui(std::make_unique<Ui::Testados_dst>())
    , m_ds(ds)
{
    ui->setupUi(this);
    ui->lista->AddColumn(QStringLiteral("Numero"), 150);
    ui->lista->AddColumn(QStringLiteral("Nro Dst"), 100, common::ctNumber, Qt::AlignRight);
    ui->lista->AddColumn(QStringLiteral("Manifiesto"), 120, common::ctString, Qt::AlignRight);
    ui->lista->setRootIsDecorated(false);
    ui->lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The button appears with the first DST updated, and the list only once the button is pressed.
    ui->ver->hide();
    ui->lista->hide();
    connect(ui->ver, &QToolButton::clicked, this, &Testados_dst::verClick);
}

Testados_dst::~Testados_dst() = default;

void Testados_dst::cargo_form()
{
    m_ds.cargo_lista_dst_numeradas(l);
}

void Testados_dst::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once the window is up, so it shows while the first request waits.
    if (!m_hecho)
        QTimer::singleShot(0, this, &Testados_dst::actualizo);
}

bool Testados_dst::actualizo()
{
    if (m_hecho)
        return false;
    // Set before any request goes out: the default request turns the event loop while it waits, so
    // a second call can arrive during the run and must find the flag already up.
    m_hecho = true;
    const VentanaOcupada ocupada(this, {});
    ui->barra->setValue(0);
    int n = 0;
    m_resultado = dst::actualizoEstadosDst(
        m_ds, l,
        [this](int porcentaje) {
            ui->barra->setValue(porcentaje);
            repaint();
        },
        [this, &n](const dst::DstActualizada &d) {
            ++n;
            ui->Label2->setText(QString::number(n) + QStringLiteral(" DST actualizadas"));
            common::TListItemEx *item = ui->lista->AddItem();
            item->setCaption(d.numero);
            item->addSubItem(QString::number(d.ds));
            item->addSubItem(d.ManDes);
            ui->ver->show();
        },
        pedido);
    // Rows are added only by the callback above, so an empty list means that this run updated no
    // DST.
    if (ui->lista->ItemCount() == 0)
        ui->Label1->setText(QStringLiteral("No hay DSTs para actualizar"));
    const QString mensaje = m_resultado.mensaje();
    if (!mensaje.isEmpty())
        common::ShowError(mensaje);
    return true;
}

void Testados_dst::verClick()
{
    ui->lista->show();
    // The width is kept and the height becomes 250, or the layout's minimum when that is larger: a
    // minimum of 310 gives 310, one of 180 gives 250.
    resize(width(), qMax(250, minimumSizeHint().height()));
}

} // namespace norva::ui
