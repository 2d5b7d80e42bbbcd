#pragma once

#include <sys/stat.h>

namespace norva::test {

// The process's umask for the life of the object: accounts differ in it, and
// what the program makes must not depend on it.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask) : m_before(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_before); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t m_before;
};

} // namespace norva::test
