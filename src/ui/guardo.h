#pragma once

#include <QString>

#include <functional>

namespace norva::ui {

// Runs work that a window's command started, a write or a step that writes.
// A failure the program has already told in its own words (another
// workstation holds what the work needs) kept nothing: its words go to
// *palabras when given (a runner that reports them per row), else to an error
// box, and the answer is false, so the window stays as it was. Any other
// failure is a fault: it rises to the program's handler, which shows the
// system-error window.
bool guardo(const std::function<void()> &trabajo, QString *palabras = nullptr);

} // namespace norva::ui
