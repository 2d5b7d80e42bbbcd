#pragma once

#include "dst_aso_checks.h"

#include <model/ds_asociaciones_dst.h>

#include <QDialog>

#include <memory>

class QAction;

namespace Ui {
class TfrmAsoDstManif;
}

namespace norva::model {
class ds_cabezal;
class deposito;
class tipo_transp;
} // namespace norva::model

namespace norva::ui {

// The associations of the lines of a numbered DST with the bill lines of its
// destination manifest, made by hand or distributed from the lookup services.
// "Aceptar" saves the DS; "Cancelar" saves nothing.
class TfrmAsoDstManif : public QDialog
{
    Q_OBJECT

public:
    // ds is the DST edited; transportes and depositos name the manifest's transport and warehouse.
    TfrmAsoDstManif(model::ds_cabezal &ds, const model::tipo_transp &transportes, const model::deposito &depositos,
                    QWidget *parent = nullptr);
    ~TfrmAsoDstManif() override;

    // Shows the manifest header and the lines of the DS.
    void cargo_form();

    // How the distribution asks the lookup services; pidoServicio unless set.
    void setPedido(dst::Pedido pedido) { m_pedido = std::move(pedido); }

    // The commands of the association list's menu and of the buttons.
    void Agregar1Click();
    void Modificar1Click();
    void Eliminar1Click();
    void Numerada1Click();
    void NoNumerada1Click();
    void SpeedButton1Click();
    void accept() override;

    QAction *Agregar1 = nullptr;
    QAction *Modificar1 = nullptr;
    QAction *Eliminar1 = nullptr;
    QAction *Numerada1 = nullptr;
    QAction *NoNumerada1 = nullptr;

private:
    void depositoChange();
    void cod_depoChange();
    void listo_lineas();
    void listo_asociaciones();
    // The selected DST line from 1, and the selected association's order; 0 when none.
    int lineaElegida() const;
    int ordenElegido() const;
    // The association of the selected row; nullptr when none is selected.
    model::ds_asociacion_dst *asociacionElegida() const;
    // Selects the warehouse of that code and its name; false, leaving both as
    // they were, when the office has no warehouse of that code.
    bool seleccionoDeposito(int codigo);

    std::unique_ptr<Ui::TfrmAsoDstManif> ui;
    model::ds_cabezal &m_ds;
    const model::tipo_transp &m_transportes;
    const model::deposito &m_depositos;
    dst::TLineas Lineas_del_Manif;
    dst::Pedido m_pedido;
};

} // namespace norva::ui
