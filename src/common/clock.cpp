/*
 * Gives the current time from one clock shared by the process, which setClock() swaps.
 */
#include "clock.h"

#include "slot.h"

namespace norva::common {

namespace {

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

Slot<Clock, SystemClock> &clockSlot()
{
    // Built on first call, so it is ready however early now() runs.
    static Slot<Clock, SystemClock> slot;
    return slot;
}

} // namespace

QDateTime now()
{
    return clockSlot().get().now();
}

std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> clock)
{
    return clockSlot().set(std::move(clock));
}

} // namespace norva::common
