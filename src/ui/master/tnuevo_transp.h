#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Tnuevo_transp;
}

namespace norva::ui {

struct ObjetosCompartidos;

// A carrier: new, or an existing one to change (its name then stays). OK
// checks the entries and stores the carrier through the shared object.
class Tnuevo_transp : public QDialog
{
    Q_OBJECT

public:
    explicit Tnuevo_transp(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~Tnuevo_transp() override;

    // Shows the carrier loaded in the shared object for a change: its name
    // cannot be edited, so OK updates that carrier.
    void cargo_transportista();

    void accept() override;

    std::unique_ptr<Ui::Tnuevo_transp> ui;

private:
    ObjetosCompartidos &m_objetos;
};

} // namespace norva::ui
