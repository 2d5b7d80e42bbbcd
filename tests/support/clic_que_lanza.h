#pragma once

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace norva::test {

// Held from before a window is made until a click whose handler throws has
// been delivered to it. Qt's widget code has no clean-ups for exceptions: the
// copy of the click that QApplication::notify makes, and its guard on the
// button, are never freed once an exception crosses it, and the leak check
// must not count them. The guard's block may be made before the click, when
// the window shows (a dialog's default button is one).
class ClicQueLanza
{
public:
    ClicQueLanza() {}

private:
#ifdef __SANITIZE_ADDRESS__
    __lsan::ScopedDisabler m_qtGuardaElClic;
#endif
};

} // namespace norva::test
