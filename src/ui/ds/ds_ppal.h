#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TDS;
}

namespace norva::ui {

struct ObjetosCompartidos;

// The window in which the user edits the current DS (the shared DS header):
// its header at the top, its lines, containers and documents on three tabs.
// "Aceptar" checks the header, copies it back into the DS and saves it.
class TDS : public QDialog
{
    Q_OBJECT

public:
    explicit TDS(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~TDS() override;

    // Shows the current DS in the controls.
    void cargo_form(bool restaura);

private:
    std::unique_ptr<Ui::TDS> ui;
    ObjetosCompartidos &m_objetos;
};

} // namespace norva::ui
