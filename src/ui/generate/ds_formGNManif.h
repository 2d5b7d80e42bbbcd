#pragma once

#include "generacion.h"

#include <QDialog>

#include <memory>

class QComboBox;

namespace Ui {
class Tds_frmGNManif;
}

namespace norva::ui {

// One manifest bill line, entered or edited. The transport type and the
// warehouse last accepted are offered again.
class Tds_frmGNManif : public QDialog
{
    Q_OBJECT

public:
    // depositos and transportes are offered; lugares offers the places and takes new ones.
    Tds_frmGNManif(const model::deposito &depositos, const model::tipo_transp &transportes, model::lugares &lugares,
                   QWidget *parent = nullptr);
    ~Tds_frmGNManif() override;

    // Clears the bill and the line, for the next entry.
    void cargo_form();
    void cargo(const generate::FilaManifiesto &fila);
    generate::FilaManifiesto fila() const;

    void tipo_transChange();
    // "Nuevo" beside destino and descarga: a new place reference, shown at once.
    void SpeedButton1Click();
    void SpeedButton2Click();
    // The checks of "Aceptar"; a refusal keeps the dialog open.
    void accept() override;

private:
    void nuevoLugar(QComboBox *elegido);

    std::unique_ptr<Ui::Tds_frmGNManif> ui;
    const model::deposito &m_depositos;
    const model::tipo_transp &m_transportes;
    model::lugares &m_lugares;
};

} // namespace norva::ui
