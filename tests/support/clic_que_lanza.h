#pragma once

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace norva::test {

// Held while a click whose handler throws is delivered. Qt's widget code has
// no clean-ups for exceptions: the copy of the click that QApplication::notify
// makes, and its guard on the button, are never freed once an exception
// crosses it, and the leak check must not count them.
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
