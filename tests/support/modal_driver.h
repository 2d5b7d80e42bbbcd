#pragma once

#include <functional>

class QWidget;

namespace norva::test {

// Runs act on the modal widget as soon as one shows, from a zero-delay timer,
// so the caller's exec() can be driven offscreen; act closes it to let exec()
// return. Gives up after ten seconds without a modal widget.
void whenModal(std::function<void(QWidget *)> act);

} // namespace norva::test
