/*
 * Installs a fixed clock through setClock() and puts back the one it returned.
 */
#include "fixed_clock.h"

namespace norva::test {

ScopedFixedClock::ScopedFixedClock(const QDateTime &time)
    : m_clock(std::make_shared<FixedClock>(time))
    , m_previous(common::setClock(m_clock))
{
}

ScopedFixedClock::~ScopedFixedClock()
{
    common::setClock(m_previous);
}

} // namespace norva::test
