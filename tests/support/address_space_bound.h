#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <sys/resource.h>
#include <unistd.h>

namespace norva::test {

// For its span, the process may map only headroom octets more than it holds
// now, so that a request for far more memory than the work needs fails
// instead of being granted. AddressSanitizer's shadow memory does not fit
// under such a bound: its builds run without one.
class AddressSpaceBound
{
public:
    explicit AddressSpaceBound(qint64 headroom)
    {
#ifndef __SANITIZE_ADDRESS__
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly) || ::getrlimit(RLIMIT_AS, &m_before) != 0)
            return;
        const qint64 held = statm.readAll().split(' ').first().toLongLong() * ::sysconf(_SC_PAGESIZE);
        const rlimit bound{rlim_t(held + headroom), m_before.rlim_max};
        m_set = ::setrlimit(RLIMIT_AS, &bound) == 0;
#endif
    }
    ~AddressSpaceBound()
    {
        if (m_set)
            ::setrlimit(RLIMIT_AS, &m_before);
    }
    AddressSpaceBound(const AddressSpaceBound &) = delete;
    AddressSpaceBound &operator=(const AddressSpaceBound &) = delete;

private:
    rlimit m_before{};
    bool m_set = false;
};

} // namespace norva::test
