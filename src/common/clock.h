#pragma once

#include <QDateTime>

#include <memory>

namespace norva::common {

// Source of the current time; tests install a fixed one.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// The installed clock's time (the system clock when none is installed).
QDateTime now();

// Installs the clock for the whole process and returns the previous one;
// nullptr goes back to the system clock.
std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> clock);

} // namespace norva::common
