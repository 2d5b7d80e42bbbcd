/*
 * Fills a combo from the country catalog, lets OK close only when controloPais accepts the
 * selection, and turns the selected text back into a code through that same catalog, which is held
 * by reference and must outlive the dialog.
 */
#include "frmSelPais.h"

#include "item_checks.h"
#include "ui_frmSelPais.h"

#include <common/widgets/combo_fill.h>
#include <model/catalogs/paises.h>
#include <ui/muestro_rechazo.h>

namespace norva::ui {

TFormSelPais::TFormSelPais(const model::TPaises &paises, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFormSelPais>())
    , m_paises(paises)
{
    ui->setupUi(this);
    common::ComboItems items;
    m_paises.cargo_combo(items);
    common::fillComboBox(ui->paises, items);
    connect(ui->botonOk, &QPushButton::clicked, this, &TFormSelPais::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TFormSelPais::reject);
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares it.
TFormSelPais::~TFormSelPais() = default;

void TFormSelPais::accept()
{
    if (!muestroRechazo(*this, ds::controloPais(ui->paises->currentIndex() >= 0)))
        QDialog::accept();
}

int TFormSelPais::pais() const
{
    return m_paises.doy_codigo(ui->paises->currentText());
}

} // namespace norva::ui
