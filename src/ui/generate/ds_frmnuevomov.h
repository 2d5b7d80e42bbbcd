#pragma once

#include "generacion.h"

#include <QDialog>

#include <memory>

class QComboBox;

namespace Ui {
class Tds_nuevo_mov;
}

namespace norva::ui {

struct ObjetosCompartidos;

// One stock movement, entered or edited: warehouse (name and code kept in
// step), stock number, year, destination and unloading place.
class Tds_nuevo_mov : public QDialog
{
    Q_OBJECT

public:
    explicit Tds_nuevo_mov(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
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

    std::unique_ptr<Ui::Tds_nuevo_mov> ui;

private:
    void nuevoLugar(QComboBox *elegido);

    ObjetosCompartidos &m_objetos;
};

} // namespace norva::ui
