#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Tfrmdetalle_aso_dst;
}

namespace norva::model {
class ds_asociacion_dst;
}

namespace norva::ui {

struct ObjetosCompartidos;

// One DST association: bill, line and packages. OK stores the three into aso.
class Tfrmdetalle_aso_dst : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrmdetalle_aso_dst(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~Tfrmdetalle_aso_dst() override;

    // Shows the values of aso.
    void cargo_form();

    // The checks of OK; a refusal keeps the dialog open.
    void accept() override;

    model::ds_asociacion_dst *aso = nullptr;
    std::unique_ptr<Ui::Tfrmdetalle_aso_dst> ui;

private:
    ObjetosCompartidos &m_objetos;
};

} // namespace norva::ui
