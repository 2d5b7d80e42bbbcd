#pragma once

#include <stdexcept>

namespace norva::exchange {

// Signing failed or a signing service gave no signed document.
class SignError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A certificate file that cannot be imported or read.
class CertificateError : public std::runtime_error
{
public:
    // What the user can act on; Other for everything else.
    enum class Reason { Other, WrongPassPhrase, NoPrivateKey, Expired };

    explicit CertificateError(const std::string &what, Reason reason = Reason::Other)
        : std::runtime_error(what)
        , m_reason(reason)
    {
    }

    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// The exchange archive could not keep a request: the request was not posted.
class ArchiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A SOAP service answered with a fault, an error status or nothing at all.
class SoapError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace norva::exchange
