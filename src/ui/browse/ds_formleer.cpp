#include "ds_formleer.h"

#include "ui_ds_formleer.h"

namespace norva::ui {

Tdsleer_oper::Tdsleer_oper(ObjetosCompartidos &objetos, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tdsleer_oper>())
    , m_objetos(objetos)
{
    ui->setupUi(this);
}

Tdsleer_oper::~Tdsleer_oper() = default;

void Tdsleer_oper::cargo_form(const QString &tipo_oper)
{
}

} // namespace norva::ui
