#pragma once

#include <model/ds_asociaciones_dst.h>

#include <QDialog>

#include <memory>

namespace Ui {
class Tfrmdetalle_aso_dst;
}

namespace norva::ui {

// One DST association: bill, line and packages. OK takes the three into the
// association the dialog was given; a new one opens blank.
class Tfrmdetalle_aso_dst : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrmdetalle_aso_dst(QWidget *parent = nullptr);
    ~Tfrmdetalle_aso_dst() override;

    // Shows the values of aso, which OK starts from.
    void cargo_form(const model::ds_asociacion_dst &aso);
    // The association given, with the bill, line and packages of the last OK.
    const model::ds_asociacion_dst &asociacion() const { return m_aso; }

    // The checks of OK; a refusal keeps the dialog open.
    void accept() override;

private:
    std::unique_ptr<Ui::Tfrmdetalle_aso_dst> ui;
    model::ds_asociacion_dst m_aso;
};

} // namespace norva::ui
