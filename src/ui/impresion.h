#pragma once

#include <QString>

namespace norva::model {
struct ds_impresion_fuentes;
}

namespace norva::ui {

struct ObjetosCompartidos;

// The folder of the print templates: the working folder when it holds them,
// else the set shipped with the program.
QString carpeta_plantillas();

// Prints the DS loaded in the shared header: the page is filled from the
// templates and opened once for viewing.
void imprimo_ds_actual(ObjetosCompartidos &objetos);

} // namespace norva::ui
