#pragma once

#include "dst_mensaje.h"

#include <QDialog>

#include <memory>

namespace Ui {
class Tdsenvio_aso;
}

namespace norva::ui {

struct ObjetosCompartidos;

// "Envio de Asociaciones Dst-Manifiesto": the DST associations waiting to be
// sent, one signed message of the checked ones, and each one's result.
// "Enviar" works once per opening.
class Tdsenvio_aso : public QDialog
{
    Q_OBJECT

public:
    explicit Tdsenvio_aso(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~Tdsenvio_aso() override;

    void listo_envios();
    void declarantesChange();
    void BitBtn1Click();
    void Marcartodos1Click();
    void Desmarcartodos1Click();

    // The rows of the list as the send reads them.
    QList<dst::FilaAso> filas() const;

    std::unique_ptr<Ui::Tdsenvio_aso> ui;

private:
    ObjetosCompartidos &m_objetos;
};

} // namespace norva::ui
