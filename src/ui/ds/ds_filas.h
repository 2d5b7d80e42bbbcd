#pragma once

#include <common/list_row.h>

#include <QList>

namespace norva::model {
class ds_lineas;
class ds_contenedores;
class ds_documentos;
class TTipo_contenedor;
class certif_dna;
} // namespace norva::model

// The rows of the DS window's three lists, free of widgets.
namespace norva::ui::ds {

// One row per line, in collection order: its 1-based position, then
// description, marks, package count, package kind, gross weight, consignee.
QList<common::ListRow> filasLineas(const model::ds_lineas &lineas);
// One row per container number (a number held twice shows once): number,
// size name, first and second seal.
QList<common::ListRow> filasContenedores(const model::ds_contenedores &contenedores,
                                          const model::TTipo_contenedor &tipos);
// One row per document: line number in three digits ("000" for the DS as a
// whole), kind name, document number, image number, and an empty operation.
QList<common::ListRow> filasDocumentos(const model::ds_documentos &documentos, const model::certif_dna &clases);

} // namespace norva::ui::ds
