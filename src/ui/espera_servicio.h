#pragma once

#include <ui/consulta_servicio.h>

#include <QString>

namespace norva::ui {

// pidoServicio on a thread of its own, with the event loop turning until it
// ends: the window repaints and moves while the request waits (the caller
// keeps the controls that would change the run disabled).
PedidoServicio pidoSinBloquear(const QString &url);

} // namespace norva::ui
