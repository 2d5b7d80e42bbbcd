#include "ds_ppal.h"

#include "ui_ds_ppal.h"

namespace norva::ui {

TDS::TDS(ObjetosCompartidos &objetos, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TDS>())
    , m_objetos(objetos)
{
    ui->setupUi(this);
}

TDS::~TDS() = default;

void TDS::cargo_form(bool restaura)
{
}

} // namespace norva::ui
