#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Tds_frmAgregarCont;
}

namespace norva::ui {

struct ObjetosCompartidos;

// The choice of a container the DS already holds. The opener fills
// lista_cont and reads its text after OK.
class Tds_frmAgregarCont : public QDialog
{
    Q_OBJECT

public:
    explicit Tds_frmAgregarCont(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~Tds_frmAgregarCont() override;

    // Refused while no container is chosen.
    void accept() override;

    std::unique_ptr<Ui::Tds_frmAgregarCont> ui;
};

} // namespace norva::ui
