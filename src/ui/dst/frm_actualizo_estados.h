#pragma once

#include "dst_estados_proceso.h"

#include <ui/ventana_ocupada.h>

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class Testados_dst;
}

namespace norva::model {
class ds_cabezal;
}

namespace norva::ui {

// "Actualizando estados de la DST": asks the DST data service about every
// numbered DST and moves those closed at customs to state 7. The opener calls
// cargo_form and runs the dialog; the refresh starts once, when the dialog is
// first shown, and the dialog cannot be closed while it runs.
class Testados_dst : public DialogoOcupable
{
    Q_OBJECT

public:
    // ds reads the numbered DSTs and stores their new states.
    explicit Testados_dst(model::ds_cabezal &ds, QWidget *parent = nullptr);
    ~Testados_dst() override;

    // The ids of the numbered DSTs, read once.
    void cargo_form();
    // The refresh; false, with nothing done, when it already ran or is running
    // for this opening.
    bool actualizo();
    void verClick();

    bool corriendo() const { return ocupado(); }
    // The last refresh's outcome.
    const dst::ActualizacionDst &resultado() const { return m_resultado; }

    // How each request is made; the program waits on a thread of its own so
    // the window stays painted.
    dst::PedidoDst pedido;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::Testados_dst> ui;
    QStringList l;
    bool m_hecho = false;
    dst::ActualizacionDst m_resultado;
    model::ds_cabezal &m_ds;
};

} // namespace norva::ui
