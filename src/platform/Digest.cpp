/*
 * Computes message digests through OpenSSL's EVP interface. The caller picks the algorithm by a
 * Windows algorithm id, which DigestFor maps to an EVP digest. An unknown id yields nullopt or
 * length 0.
 */
#include "platform/Digest.h"

#include <openssl/evp.h>

#include <memory>

namespace platform {
namespace {

const EVP_MD* DigestFor(std::uint32_t algorithmId)
{
    switch (algorithmId) {
    case kAlgorithmMd5:
        return EVP_md5();
    case kAlgorithmSha1:
        return EVP_sha1();
    case kAlgorithmSha256:
        return EVP_sha256();
    case kAlgorithmSha384:
        return EVP_sha384();
    case kAlgorithmSha512:
        return EVP_sha512();
    default:
        return nullptr;
    }
}

// Frees the context on every return path of ComputeDigest, including the early failure returns.
struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

std::optional<runtime::ByteBuffer> ComputeDigest(std::uint32_t algorithmId, const void* data, std::size_t size)
{
    const EVP_MD* md = DigestFor(algorithmId);
    if (!md)
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), md, nullptr) != 1)
        return std::nullopt;
    // The update step is skipped for size 0, so a null data pointer is never handed to OpenSSL and
    // the digest of empty input is still produced.
    if (size > 0 && EVP_DigestUpdate(context.get(), data, size) != 1)
        return std::nullopt;
    // The buffer is sized for the largest digest and then trimmed to the reported length; for
    // example, SHA-256 reports 32 bytes.
    runtime::ByteBuffer digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1)
        return std::nullopt;
    digest.resize(length);
    return digest;
}

int DigestLength(std::uint32_t algorithmId)
{
    const EVP_MD* md = DigestFor(algorithmId);
    return md ? EVP_MD_get_size(md) : 0;
}

} // namespace platform
