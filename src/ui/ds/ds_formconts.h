#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class Tds_formcontenedores;
}

namespace norva::model {
class ds_cabezal;
class tamano_cont;
} // namespace norva::model

namespace norva::ui {

// The containers of the current DS with their size and first two seals.
class Tds_formcontenedores : public QDialog
{
    Q_OBJECT

public:
    Tds_formcontenedores(const model::ds_cabezal &ds, const model::tamano_cont &tamanos, QWidget *parent = nullptr);
    ~Tds_formcontenedores() override;

    // Adds one row per container of the current DS.
    void cargo_form();

private:
    std::unique_ptr<Ui::Tds_formcontenedores> ui;
    const model::ds_cabezal &m_ds;
    const model::tamano_cont &m_tamanos;
};

} // namespace norva::ui
