#pragma once

#include <functional>

namespace norva::ui {

// Runs a write that a window's command started. A database failure (another
// workstation's lock, told in the program's words, or the driver's own) is
// shown and answers false: the write kept nothing, and the window stays as it was.
bool guardo(const std::function<void()> &escritura);

} // namespace norva::ui
