#pragma once

#include <QString>

namespace norva::model {
class ds_cabezal;
}

namespace norva::ui {

namespace ds {
struct CatalogosDs;
}

// The folder of the print templates: the working folder when it holds them,
// else the set shipped with the program.
QString carpetaPlantillas();

// Prints the DS loaded in ds, its codes named by catalogos: the page is
// filled from the templates and opened once for viewing.
void imprimoDsActual(model::ds_cabezal &ds, const ds::CatalogosDs &catalogos);

} // namespace norva::ui
