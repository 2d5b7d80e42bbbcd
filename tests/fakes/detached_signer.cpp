/*
 * Writes a test key's public half as PEM and signs content with its private half, both through
 * OpenSSL. The key handle is only borrowed, and a failed write or signature throws
 * std::runtime_error.
 */
#include "detached_signer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace norva::test {

QByteArray publicKeyPem(const TestKey &key)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!PEM_write_bio_PUBKEY(bio.get(), static_cast<EVP_PKEY *>(key.handle.get())))
        throw std::runtime_error("PEM_write_bio_PUBKEY");
    char *data = nullptr;
    // data points into the BIO's own memory, so the bytes are copied before bio is freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

QByteArray signDetached(const TestKey &key, const QByteArray &content)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t size = 0;
    auto *pkey = static_cast<EVP_PKEY *>(key.handle.get());
    const auto *data = reinterpret_cast<const unsigned char *>(content.constData());
    // Without a buffer, EVP_DigestSign only reports the largest size the signature may take.
    if (EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, pkey) != 1
        || EVP_DigestSign(ctx.get(), nullptr, &size, data, size_t(content.size())) != 1)
        throw std::runtime_error("EVP_DigestSign");
    QByteArray signature(qsizetype(size), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &size, data,
                       size_t(content.size())) != 1)
        throw std::runtime_error("EVP_DigestSign");
    // An ECDSA signature can be shorter than the size reserved: of 72 bytes for P-256, perhaps 71
    // are used.
    signature.resize(qsizetype(size));
    return signature;
}

} // namespace norva::test
