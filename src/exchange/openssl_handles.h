/*
 * Gives OpenSSL objects unique_ptr aliases whose deleters call the matching free function, so a
 * handle is released on each exit, exceptions included. A unique_ptr skips its deleter for null,
 * so the result of a failed call can be wrapped at once and tested afterwards. A pointer from a
 * get0 call is only borrowed: wrap it after taking a reference, as shareX509() does.
 */
#pragma once

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>

namespace norva::exchange {

struct X509Deleter
{
    void operator()(X509 *x) const noexcept { X509_free(x); }
};
struct EvpPkeyDeleter
{
    void operator()(EVP_PKEY *k) const noexcept { EVP_PKEY_free(k); }
};
struct BioDeleter
{
    // Frees the whole chain, not just its first BIO.
    void operator()(BIO *b) const noexcept { BIO_free_all(b); }
};
struct Pkcs12Deleter
{
    void operator()(PKCS12 *p) const noexcept { PKCS12_free(p); }
};
struct BignumDeleter
{
    void operator()(BIGNUM *n) const noexcept { BN_free(n); }
};
// Memory OpenSSL allocated for the caller (BN_bn2dec, i2d_*, ASN1_STRING_to_UTF8...).
struct OpenSslFreeDeleter
{
    void operator()(void *p) const noexcept { OPENSSL_free(p); }
};
struct X509StackDeleter
{
    // Frees the certificates with the stack, so the stack must own a reference to each.
    void operator()(STACK_OF(X509) *s) const noexcept { sk_X509_pop_free(s, X509_free); }
};
struct Pkcs7StackDeleter
{
    void operator()(STACK_OF(PKCS7) *s) const noexcept { sk_PKCS7_pop_free(s, PKCS7_free); }
};
struct SafeBagStackDeleter
{
    void operator()(STACK_OF(PKCS12_SAFEBAG) *s) const noexcept
    {
        sk_PKCS12_SAFEBAG_pop_free(s, PKCS12_SAFEBAG_free);
    }
};

using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyDeleter>;
using BioPtr = std::unique_ptr<BIO, BioDeleter>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, Pkcs12Deleter>;
using BignumPtr = std::unique_ptr<BIGNUM, BignumDeleter>;
template <typename T>
using OpenSslMemPtr = std::unique_ptr<T, OpenSslFreeDeleter>;
using OpenSslStringPtr = OpenSslMemPtr<char>;
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackDeleter>;
using Pkcs7StackPtr = std::unique_ptr<STACK_OF(PKCS7), Pkcs7StackDeleter>;
using SafeBagStackPtr = std::unique_ptr<STACK_OF(PKCS12_SAFEBAG), SafeBagStackDeleter>;

// A new reference to a certificate held elsewhere.
inline X509Ptr shareX509(X509 *x)
{
    // The returned pointer's release undoes this increment and leaves the holder's own reference
    // alone; null gives an empty pointer.
    if (x)
        X509_up_ref(x);
    return X509Ptr(x);
}

} // namespace norva::exchange
