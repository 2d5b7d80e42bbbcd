#pragma once

#include <common/clock.h>

#include <memory>

namespace norva::test {

// A clock that says what the test tells it.
class FixedClock : public common::Clock
{
public:
    explicit FixedClock(const QDateTime &time) : m_time(time) {}
    QDateTime now() const override { return m_time; }
    void set(const QDateTime &time) { m_time = time; }

private:
    QDateTime m_time;
};

// Installs a fixed clock for the life of the object and restores the previous clock.
class ScopedFixedClock
{
public:
    explicit ScopedFixedClock(const QDateTime &time);
    ~ScopedFixedClock();
    ScopedFixedClock(const ScopedFixedClock &) = delete;
    ScopedFixedClock &operator=(const ScopedFixedClock &) = delete;

    void set(const QDateTime &time) { m_clock->set(time); }

private:
    std::shared_ptr<FixedClock> m_clock;
    std::shared_ptr<common::Clock> m_previous;
};

} // namespace norva::test
