#pragma once

#include <QList>

class QComboBox;
class QWidget;

namespace norva::model {
class lugares;
}

namespace norva::ui {

// How a dialog orders its place lists: as the references come from the
// database, or by text.
enum class OrdenLugares { comoVienen, porTexto };

// The "Nuevo" beside a place list: opens the places dialog over parent, which
// adds the reference to catalogo. On OK every list in lugares is filled again
// from the user's references (so each offers the new place), elegido shows the
// code typed in the places dialog and the others keep what they showed. False
// when the user cancelled.
bool agregoLugar(model::lugares &catalogo, QWidget *parent, QComboBox *elegido,
                 const QList<QComboBox *> &lugares, OrdenLugares orden);

} // namespace norva::ui
