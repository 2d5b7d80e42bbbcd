#pragma once

class QWidget;

namespace norva::model {
class empresa_transportista;
class tipo_doc;
} // namespace norva::model

namespace norva::ui {

// The main window's carrier commands, each a run of modal dialogs over the
// carriers (transportistas) and the document names (tipos).
namespace master {

// "Transportistas" > "Nuevo": the carrier dialog, empty.
void transportistaNuevo(model::empresa_transportista &transportistas, const model::tipo_doc &tipos,
                         QWidget *parent);
// "Transportistas" > "Modificar": the picker, then the chosen carrier in the
// carrier dialog with its name fixed; "No se encontro Transportista" when it is gone.
void transportistaModificar(model::empresa_transportista &transportistas, const model::tipo_doc &tipos,
                             QWidget *parent);
// "Transportistas" > "Eliminar": the picker, a question, then the deletion.
void transportistaEliminar(model::empresa_transportista &transportistas, QWidget *parent);

} // namespace master
} // namespace norva::ui
