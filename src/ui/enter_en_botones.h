#pragma once

namespace norva::ui {

// From now on Return or Enter on a focused push or tool button presses that
// button, in every window of the application, whatever the button's
// autoDefault: a dialog's default button does not take the key from it, and a
// window without a default button does not swallow it. Other controls keep
// their own Return (a dialog's default button, a list's choice). Installing
// twice changes nothing.
void instaloEnterEnBotones();

} // namespace norva::ui
