#pragma once

#include "linea_checks.h"

#include <common/combo_items.h>

#include <QDialog>

#include <memory>

namespace Ui {
class Tds_frmAgregarCont;
}

namespace norva::ui {

// The choice of a container the DS already holds, among candidatos, with the
// packages and weight the association puts in it.
class Tds_frmAgregarCont : public QDialog
{
    Q_OBJECT

public:
    explicit Tds_frmAgregarCont(const common::ComboItems &candidatos, QWidget *parent = nullptr);
    ~Tds_frmAgregarCont() override;

    // Refused while no container is chosen.
    void accept() override;

    // The chosen number, packages and weight.
    ds::ContenedorEditado contenedor() const;

private:
    std::unique_ptr<Ui::Tds_frmAgregarCont> ui;
};

} // namespace norva::ui
