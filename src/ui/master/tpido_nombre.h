#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TPido_nombre;
}

namespace norva::ui {

struct ObjetosCompartidos;

// Picks a stored carrier by name, for a change or a deletion.
class TPido_nombre : public QDialog
{
    Q_OBJECT

public:
    explicit TPido_nombre(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~TPido_nombre() override;

    // The chosen name; empty when none is chosen.
    QString nombre() const;

    void accept() override;

    std::unique_ptr<Ui::TPido_nombre> ui;
};

} // namespace norva::ui
