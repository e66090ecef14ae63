#include "util/Base64.h"

#include <openssl/evp.h>

#include <algorithm>

namespace util {

Text Base64Encode(const ByteBuffer& data)
{
    // EVP_EncodeBlock takes an int length; whole groups of three per chunk keep the padding at the end only.
    constexpr std::size_t kChunk = 3 * 1024;
    Text out;
    out.reserve((data.size() + 2) / 3 * 4);
    unsigned char encoded[kChunk / 3 * 4 + 1];
    for (std::size_t offset = 0; offset < data.size(); offset += kChunk) {
        const std::size_t n = std::min(kChunk, data.size() - offset);
        const int written = EVP_EncodeBlock(encoded, data.data() + offset, static_cast<int>(n));
        out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(written));
    }
    return out;
}

} // namespace util
