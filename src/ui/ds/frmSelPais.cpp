#include "frmSelPais.h"

#include "item_checks.h"
#include "ui_frmSelPais.h"

#include <common/widgets/combo_fill.h>
#include <model/catalogs/paises.h>
#include <ui/muestro_rechazo.h>
#include <ui/shared_objects.h>

namespace norva::ui {

TFormSelPais::TFormSelPais(ObjetosCompartidos &objetos, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormSelPais>())
{
    ui->setupUi(this);
    common::ComboItems paises;
    objetos.TPaises->cargo_combo(paises);
    common::fillComboBox(ui->paises, paises);
    connect(ui->botonOk, &QPushButton::clicked, this, &TFormSelPais::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormSelPais::reject);
}

TFormSelPais::~TFormSelPais() = default;

void TFormSelPais::accept()
{
    if (!muestroRechazo(*this, ds::controloPais(ui->paises->currentIndex() >= 0)))
        QDialog::accept();
}

} // namespace norva::ui
