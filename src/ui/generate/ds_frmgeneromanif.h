#pragma once

#include "generacion.h"

#include <QDialog>

#include <memory>

class QMenu;

namespace Ui {
class Tds_GenerarManif;
}

namespace norva::ui {

struct ObjetosCompartidos;

// "Generar NORVA por Manifiesto": a list of manifest bill lines, each fetched
// from the bill-line lookup service and turned into a line of the shared DS
// (operation type "T"). The dialog closes with OK when every bill line became
// a line; the DS stays unsaved in objetos.ds_cabezal for the DS window.
class Tds_GenerarManif : public QDialog
{
    Q_OBJECT

public:
    explicit Tds_GenerarManif(ObjetosCompartidos &objetos, QWidget *parent = nullptr);
    ~Tds_GenerarManif() override;

    void Agregar1Click();
    void Modificar1Click();
    void Eliminar1Click();
    // Bill lines from the clipboard's text, TAB-separated.
    void Pegar1Click();
    void generarClick();
    // Closing is refused while a run waits for the service.
    void reject() override;

    void agrego_fila(const generate::FilaManifiesto &fila);
    QList<generate::FilaManifiesto> filas() const;

    std::unique_ptr<Ui::Tds_GenerarManif> ui;
    QMenu *PopupMenu1 = nullptr;

private:
    bool m_corriendo = false;
    ObjetosCompartidos &m_objetos;
};

} // namespace norva::ui
