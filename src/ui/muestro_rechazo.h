#pragma once

#include "rechazo.h"

#include <optional>

class QWidget;

namespace norva::ui {

// Shows each message of a refusal through the presenter and focuses the
// control it names inside the window; one that names no control (or none the
// window holds) leaves the focus where it is. True when there was a refusal,
// that is when the window stays open.
bool muestroRechazo(QWidget &ventana, const std::optional<Rechazo> &rechazo);

} // namespace norva::ui
