#pragma once

#include "generacion.h"

#include <ui/ventana_ocupada.h>

#include <QDialog>

#include <memory>

class QMenu;

namespace Ui {
class Tds_GenerarManif;
}

namespace norva::ui {

// "Generar NORVA por Manifiesto": a list of manifest bill lines, each fetched
// from the bill-line lookup service and turned into a line of ds (operation
// type "T"). The dialog closes with OK when every bill line became a line; the
// DS stays unsaved for the DS window.
// While a run waits for the service the dialog does not close.
class Tds_GenerarManif : public DialogoOcupable
{
    Q_OBJECT

public:
    // ds is the DS built, from what fuentes offers.
    Tds_GenerarManif(model::ds_cabezal &ds, const generate::Fuentes &fuentes, QWidget *parent = nullptr);
    ~Tds_GenerarManif() override;

    void Agregar1Click();
    void Modificar1Click();
    void Eliminar1Click();
    // Bill lines from the clipboard's text, TAB-separated.
    void Pegar1Click();
    void generarClick();

    void agregoFila(const generate::FilaManifiesto &fila);
    QList<generate::FilaManifiesto> filas() const;

    QMenu *PopupMenu1 = nullptr;

private:
    std::unique_ptr<Ui::Tds_GenerarManif> ui;
    model::ds_cabezal &m_ds;
    generate::Fuentes m_fuentes;
};

} // namespace norva::ui
