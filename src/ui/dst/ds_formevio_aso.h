#pragma once

#include "dst_envio_flujo.h"
#include "dst_mensaje.h"

#include <QDialog>

#include <memory>

namespace Ui {
class Tdsenvio_aso;
}

namespace norva::ui {

// "Envio de Asociaciones Dst-Manifiesto": the DST associations waiting to be
// sent, one signed message of the checked ones, and each one's result.
// "Enviar" works once per opening; a send stopped at the pass phrase may be
// tried again.
class Tdsenvio_aso : public QDialog
{
    Q_OBJECT

public:
    // fuentes: the DS and declarants listed, and what signs and posts the message.
    explicit Tdsenvio_aso(const dst::EnvioAsoFuentes &fuentes, QWidget *parent = nullptr);
    ~Tdsenvio_aso() override;

    void listo_envios();
    void declarantesChange();
    void BitBtn1Click();
    void Marcartodos1Click();
    void Desmarcartodos1Click();

    // The rows of the list as the send reads them.
    QList<dst::FilaAso> filas() const;

private:
    std::unique_ptr<Ui::Tdsenvio_aso> ui;
    dst::EnvioAsoFuentes m_fuentes;
};

} // namespace norva::ui
