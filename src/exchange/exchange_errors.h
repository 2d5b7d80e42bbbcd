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
    using std::runtime_error::runtime_error;
};

// A SOAP service answered with a fault, an error status or nothing at all.
class SoapError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace norva::exchange
