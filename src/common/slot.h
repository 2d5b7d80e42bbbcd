#pragma once

#include <memory>
#include <utility>

namespace norva::common {

// One replaceable process-wide service: the program installs the real one,
// tests install a fake, and the default serves while nothing is installed.
template<typename Service, typename Default>
class Slot
{
public:
    // Installs service and returns the one installed before (nullptr when that
    // was the default); nullptr goes back to the default.
    std::shared_ptr<Service> set(std::shared_ptr<Service> service)
    {
        std::swap(m_installed, service);
        return service;
    }

    Service &get()
    {
        if (m_installed)
            return *m_installed;
        return m_default;
    }

private:
    std::shared_ptr<Service> m_installed;
    Default m_default;
};

} // namespace norva::common
