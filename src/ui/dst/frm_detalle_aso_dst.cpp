/*
 * Edits the bill, line and packages of one association on a private copy, which the caller reads
 * back through asociacion after OK.
 */
#include "frm_detalle_aso_dst.h"

#include "dst_aso_checks.h"
#include "ui_frm_detalle_aso_dst.h"

#include <common/presenter.h>
#include <ui/muestro_rechazo.h>

namespace norva::ui {

Tfrmdetalle_aso_dst::Tfrmdetalle_aso_dst(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tfrmdetalle_aso_dst>())
{
    ui->setupUi(this);
    connect(ui->botonOk, &QPushButton::clicked, this, &Tfrmdetalle_aso_dst::accept);
    connect(ui->botonCancelar, &QPushButton::clicked, this, &Tfrmdetalle_aso_dst::reject);
}

Tfrmdetalle_aso_dst::~Tfrmdetalle_aso_dst() = default;

void Tfrmdetalle_aso_dst::cargo_form(const model::ds_asociacion_dst &aso)
{
    m_aso = aso;
    ui->conoc->setText(QStringLiteral("%1").arg(aso.conocimiento, 4));
    ui->linea->setText(QStringLiteral("%1").arg(aso.linea, 3));
    // Right-aligned in 15 places with three decimals: 2.5 becomes "2.500" after ten spaces. accept
    // trims this padding before converting.
    ui->bultos->setText(QStringLiteral("%1").arg(aso.bultos, 15, 'f', 3));
}

void Tfrmdetalle_aso_dst::accept()
{
    // All three texts are checked before any is stored, so a refusal leaves the copy untouched.
    if (muestroRechazo(*this, dst::controloDetalle(ui->conoc->text(), ui->linea->text(), ui->bultos->text())))
        return;
    m_aso.conocimiento = ui->conoc->text().trimmed().toInt();
    m_aso.linea = ui->linea->text().trimmed().toInt();
    m_aso.bultos = ui->bultos->text().trimmed().toDouble();
    QDialog::accept();
}

} // namespace norva::ui
