#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFormSelPais;
}

namespace norva::ui {

struct ObjetosCompartidos;

// The choice of a country by name; the opener reads the paises text after OK.
class TFormSelPais : public QDialog
{
    Q_OBJECT

public:
    explicit TFormSelPais(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~TFormSelPais() override;

    // Refused while no country is chosen.
    void accept() override;

    std::unique_ptr<Ui::TFormSelPais> ui;
};

} // namespace norva::ui
