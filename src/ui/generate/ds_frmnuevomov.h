#pragma once

#include "generacion.h"

#include <QDialog>

#include <memory>

class QComboBox;

namespace Ui {
class Tds_nuevo_mov;
}

namespace norva::ui {

// One stock movement, entered or edited: warehouse (name and code kept in
// step), stock number, year, destination and unloading place.
class Tds_nuevo_mov : public QDialog
{
    Q_OBJECT

public:
    // Offers the warehouses of office aduana from depositos; lugares offers the
    // places and takes new ones.
    Tds_nuevo_mov(int aduana, const model::deposito &depositos, model::lugares &lugares, QWidget *parent = nullptr);
    ~Tds_nuevo_mov() override;

    void cargo(const generate::Movimiento &movimiento);
    generate::Movimiento movimiento() const;

    void depositoChange();
    void cod_DepoChange();
    // "Nuevo" beside destino and descarga: a new place reference, shown at once.
    void SpeedButton1Click();
    void SpeedButton2Click();
    // The checks of "Aceptar"; a refusal keeps the dialog open.
    void accept() override;

private:
    void nuevoLugar(QComboBox *elegido);

    std::unique_ptr<Ui::Tds_nuevo_mov> ui;
    const model::deposito &m_depositos;
    model::lugares &m_lugares;
};

} // namespace norva::ui
