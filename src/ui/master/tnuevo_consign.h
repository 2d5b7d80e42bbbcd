#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Tnuevo_consign;
}

namespace norva::ui {

struct ObjetosCompartidos;

// A new consignee. OK refuses a name already stored and stores the consignee
// through the shared object.
class Tnuevo_consign : public QDialog
{
    Q_OBJECT

public:
    explicit Tnuevo_consign(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~Tnuevo_consign() override;

    void accept() override;

    std::unique_ptr<Ui::Tnuevo_consign> ui;

protected:
    void showEvent(QShowEvent *event) override;

private:
    ObjetosCompartidos &m_objetos;
    bool m_mostrado = false;
};

} // namespace norva::ui
