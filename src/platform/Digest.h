#pragma once

#include "runtime/Types.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// Message digests chosen by the Windows cryptography algorithm ids the program passes.
namespace platform {

constexpr std::uint32_t kAlgorithmMd5 = 0x8003;
constexpr std::uint32_t kAlgorithmSha1 = 0x8004;
constexpr std::uint32_t kAlgorithmSha256 = 0x800C;
constexpr std::uint32_t kAlgorithmSha384 = 0x800D;
constexpr std::uint32_t kAlgorithmSha512 = 0x800E;

// The digest of `size` bytes at `data` (null is fine for size 0); nullopt for an unknown id or a failure
// of the crypto library.
std::optional<runtime::ByteBuffer> ComputeDigest(std::uint32_t algorithmId, const void* data, std::size_t size);

// The digest length in bytes of an algorithm id, 0 when unknown.
int DigestLength(std::uint32_t algorithmId);

} // namespace platform
