#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFormSelPais;
}

namespace norva::model {
class TPaises;
}

namespace norva::ui {

// The choice of a country by name; after OK pais() is its code.
class TFormSelPais : public QDialog
{
    Q_OBJECT

public:
    explicit TFormSelPais(const model::TPaises &paises, QWidget *parent = nullptr);
    ~TFormSelPais() override;

    // Refused while no country is chosen.
    void accept() override;

    // The code of the chosen country.
    int pais() const;

private:
    std::unique_ptr<Ui::TFormSelPais> ui;
    const model::TPaises &m_paises;
};

} // namespace norva::ui
