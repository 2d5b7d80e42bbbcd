/*
 * Lets the user pick one of the candidate containers and type its packages and weight; accept
 * closes the dialog only with a choice made, and contenedor hands the entries over as typed.
 */
#include "ds_formagregarcont.h"

#include "item_checks.h"
#include "ui_ds_formagregarcont.h"

#include <common/widgets/combo_fill.h>
#include <ui/muestro_rechazo.h>

namespace norva::ui {

Tds_frmAgregarCont::Tds_frmAgregarCont(const common::ComboItems &candidatos, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tds_frmAgregarCont>())
{
    ui->setupUi(this);
    common::fillComboBox(ui->lista_cont, candidatos);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tds_frmAgregarCont::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &Tds_frmAgregarCont::reject);
}

Tds_frmAgregarCont::~Tds_frmAgregarCont() = default;

void Tds_frmAgregarCont::accept()
{
    if (!muestroRechazo(*this, ds::controloContenedorElegido(ui->lista_cont->currentIndex() >= 0)))
        QDialog::accept();
}

// Reads the live controls, so the caller must ask while the dialog object still exists, after it
// was accepted.
ds::ContenedorEditado Tds_frmAgregarCont::contenedor() const
{
    ds::ContenedorEditado c;
    c.numero = ui->lista_cont->currentText();
    c.bultos = ui->bultos->text();
    c.peso = ui->peso->text();
    return c;
}

} // namespace norva::ui
