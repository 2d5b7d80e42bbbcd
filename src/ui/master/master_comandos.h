#pragma once

class QWidget;

namespace norva::ui {

struct ObjetosCompartidos;

// The main window's carrier commands, each a run of modal dialogs.
namespace master {

// "Transportistas" > "Nuevo": the carrier dialog, empty.
void transportista_nuevo(ObjetosCompartidos &objetos, QWidget *parent);
// "Transportistas" > "Modificar": the picker, then the chosen carrier in the
// carrier dialog with its name fixed; "No se encontro Transportista" when it is gone.
void transportista_modificar(ObjetosCompartidos &objetos, QWidget *parent);
// "Transportistas" > "Eliminar": the picker, a question, then the deletion.
void transportista_eliminar(ObjetosCompartidos &objetos, QWidget *parent);

} // namespace master
} // namespace norva::ui
