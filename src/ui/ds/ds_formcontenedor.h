#pragma once

#include "linea_checks.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class Tds_frmcontenedor;
}

namespace norva::model {
class ds_contenedores;
}

namespace norva::ui {

namespace ds {
struct CatalogosDs;
}

// A container of the current DS: its number with check digit, its size and
// four seals. A new one is typed whole; an existing one comes in through
// cargo with its number fixed. The dialog writes nothing.
class Tds_frmcontenedor : public QDialog
{
    Q_OBJECT

public:
    // contenedores: those of the DS, which a new number must not repeat.
    Tds_frmcontenedor(const model::ds_contenedores &contenedores, const ds::CatalogosDs &catalogos,
                      QWidget *parent = nullptr);
    ~Tds_frmcontenedor() override;

    // The number as typed, each blank place a space: "ABCD-123456-7", and
    // "    -      - " when nothing is typed. text() drops the blanks.
    QString numero() const;

    // Shows an existing container; its number cannot be changed.
    void cargo(const ds::ContenedorEditado &c);
    // The number, size code, the four seal texts, packages and weight.
    ds::ContenedorEditado contenedor() const;

    // The checks of OK; a refusal keeps the dialog open.
    void accept() override;

private:
    std::unique_ptr<Ui::Tds_frmcontenedor> ui;
    const model::ds_contenedores &m_contenedores;
    const ds::CatalogosDs &m_catalogos;
};

} // namespace norva::ui
