#include "clock.h"

namespace norva::common {

namespace {

std::shared_ptr<Clock> &installedClock()
{
    static std::shared_ptr<Clock> clock;
    return clock;
}

} // namespace

QDateTime now()
{
    if (const auto &clock = installedClock())
        return clock->now();
    return QDateTime::currentDateTime();
}

std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> clock)
{
    std::swap(installedClock(), clock);
    return clock;
}

} // namespace norva::common
