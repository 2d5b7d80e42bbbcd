/*
 * Fills a list with the carriers' names, sorted, and lets OK through only when one is selected.
 */
#include "tpido_nombre.h"

#include "master_checks.h"
#include "ui_tpido_nombre.h"

#include <common/widgets/combo_fill.h>
#include <model/catalogs/empresa_transportista.h>
#include <ui/muestro_rechazo.h>

namespace norva::ui {

TPido_nombre::TPido_nombre(const model::empresa_transportista &transportistas, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TPido_nombre>())
{
    ui->setupUi(this);
    common::ComboItems nombres;
    transportistas.cargo_combo(nombres);
    nombres.sort();
    common::fillComboBox(ui->Lista, nombres);
    ui->ok->setFocus();

    connect(ui->ok, &QPushButton::clicked, this, &TPido_nombre::accept);
    connect(ui->cancelar, &QPushButton::clicked, this, &TPido_nombre::reject);
}

TPido_nombre::~TPido_nombre() = default;

QString TPido_nombre::nombre() const
{
    // An index of -1 means no selection, so any leftover text is not returned as a name.
    return ui->Lista->currentIndex() >= 0 ? ui->Lista->currentText() : QString();
}

void TPido_nombre::accept()
{
    // muestroRechazo answers true when the choice was refused, and the dialog then stays open.
    if (!muestroRechazo(*this, master::controloPidoNombre(ui->Lista->currentIndex() >= 0)))
        QDialog::accept();
}

} // namespace norva::ui
