#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Tds_formcontenedores;
}

namespace norva::ui {

struct ObjetosCompartidos;

// The containers of the current DS with their size and first two seals.
class Tds_formcontenedores : public QDialog
{
    Q_OBJECT

public:
    explicit Tds_formcontenedores(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~Tds_formcontenedores() override;

    // Adds one row per container of the current DS.
    void cargo_form();

    std::unique_ptr<Ui::Tds_formcontenedores> ui;

private:
    ObjetosCompartidos &m_objetos;
};

} // namespace norva::ui
