/*
 * Reads the PEM key through a memory BIO, then gives content and signature to OpenSSL's one-shot
 * verification with SHA-256. Each outcome becomes a SignatureCheck value, so a failed check throws
 * nothing, and the handles free themselves on each return path.
 */
#include "detached_signature.h"

#include "openssl_handles.h"

#include <openssl/err.h>
#include <openssl/pem.h>

namespace norva::exchange {

namespace {

struct MdCtxDeleter
{
    void operator()(EVP_MD_CTX *ctx) const noexcept { EVP_MD_CTX_free(ctx); }
};
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

// Leaves no failure of this check in the thread's queue for the next caller to read.
struct ErrorQueueCleaner
{
    ~ErrorQueueCleaner() { ERR_clear_error(); }
};

} // namespace

common::SignatureCheck verifyDetachedSignature(const QByteArray &content, const QByteArray &signature,
                                               const QByteArray &publicKeyPem)
{
    // Declared first, so destroyed last: it clears the queue after the handles below are gone,
    // whichever return is taken.
    const ErrorQueueCleaner cleaner;
    BioPtr bio(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())));
    EvpPkeyPtr key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key)
        return common::SignatureCheck::UnreadableKey;
    if (signature.isEmpty())
        return common::SignatureCheck::Invalid;
    MdCtxPtr ctx(EVP_MD_CTX_new());
    // A key that parses but cannot start this verification, such as Ed25519, which takes no
    // separate digest, also counts as unreadable.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return common::SignatureCheck::UnreadableKey;
    const int result = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                        size_t(signature.size()),
                                        reinterpret_cast<const unsigned char *>(content.constData()),
                                        size_t(content.size()));
    // A mismatch gives 0 and other errors may give a negative value; both end as Invalid.
    return result == 1 ? common::SignatureCheck::Valid : common::SignatureCheck::Invalid;
}

} // namespace norva::exchange
