#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace norva::model {
class ds_asociacion;
class ds_cabezal;
} // namespace norva::model

// The check of a DS's associations against the manifest and stock lookup
// services, free of widgets: each check fetches its answer and returns the
// rows the errors window shows for that association.
namespace norva::ui::ds {

// One row of the errors window.
struct FilaError
{
    QString lugar;   // "Linea:1 Asoc:2" or "Linea: 1 Asoc: 2"
    QString mensaje;
    QString tipo;    // "E" error, "W" warning
};
using FilasError = QList<FilaError>;

// Checks one association of kind 0 (manifest bill line) and of kind 1 (stock
// movement). linea and posicion are the 1-based numbers of its line and of the
// association within the line. A service that cannot be reached, answers
// other than 200, runs past the HTTP time-out or answers no XML document gives
// one error row.
FilasError verifico_aso_manifiesto(int linea, const model::ds_asociacion &asociacion, int posicion);
FilasError verifico_aso_stock(int linea, const model::ds_asociacion &asociacion, int posicion);

// The rows of one association with findings.
struct AsociacionConErrores
{
    int linea = 0;     // 1-based
    int posicion = 0;  // 1-based, within the line
    FilasError filas;
};

// "Validar Lineas": every association of every line in order; conErrores runs
// for each one with findings before the next one is looked up. Associations
// of another kind are skipped. The DS is not changed.
void validoLineas(const model::ds_cabezal &ds, const std::function<void(const AsociacionConErrores &)> &conErrores);

} // namespace norva::ui::ds
