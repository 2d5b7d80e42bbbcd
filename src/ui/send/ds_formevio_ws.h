#pragma once

#include "envio_ds.h"

#include <QDialog>

#include <memory>

class QMenu;

namespace Ui {
class Tdsenviows;
}

namespace norva::model {
class ds_tipos_operacion;
}

namespace norva::ui {

// The dialog through which DS declarations reach customs: the DSs of one
// declarant waiting to be sent, checked by the user, sent once per opening
// (a run stopped at the pass phrase may be tried again); each row shows what
// customs answered.
class Tdsenviows : public QDialog
{
    Q_OBJECT

public:
    Tdsenviows(const send::FuentesEnvio &fuentes, const model::ds_tipos_operacion &tiposOperacion,
               QWidget *parent = nullptr);
    ~Tdsenviows() override;

    // The send run of the checked DSs ("Enviar").
    void BitBtn1Click();
    // Checked DSs to state 3 without sending.
    void Marcarcomoenviado1Click();

    QMenu *PopupMenu1 = nullptr;

private:
    std::unique_ptr<Ui::Tdsenviows> ui;
    void listo_envios();
    void marcar_items(bool marcar);

    send::FuentesEnvio m_fuentes;
    const model::ds_tipos_operacion &m_tiposOperacion;
};

} // namespace norva::ui
