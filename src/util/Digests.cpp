/*
 * Builds the temporary-folder path and hexadecimal digests. HashHex turns a platform digest into
 * upper-case hex, and Md5Hex lower-cases or cuts that text as asked.
 */
#include "util/Digests.h"

#include "platform/Digest.h"

#include <cstdlib>

namespace util {

runtime::Path TempDirectory()
{
    std::string path = "/tmp";
    if (const char* env = std::getenv("TMPDIR"); env && *env)
        path = env;
    // Trailing slashes are dropped before exactly one is appended, so a TMPDIR of "/" gives "/".
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path + "/";
}

Text Md5Hex(const ByteBuffer& data, bool upper, bool middle)
{
    Text hex = HashHex(data, platform::kAlgorithmMd5, 16);
    if (!upper) {
        for (char& c : hex) {
            if (c >= 'A' && c <= 'F')
                c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (middle)
        return hex.size() >= 24 ? hex.substr(8, 16) : Text();
    return hex;
}

Text HashHex(const ByteBuffer& data, std::uint32_t algorithmId, int digestLength)
{
    const auto digest = platform::ComputeDigest(algorithmId, data.data(), data.size());
    // The platform refuses a digest buffer that is too small.
    if (!digest || digestLength <= 0 || static_cast<std::size_t>(digestLength) < digest->size())
        return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    Text out;
    out.reserve(digest->size() * 2);
    // Each byte becomes two characters, high nibble first. Example: 0x3C gives "3C".
    for (const std::uint8_t b : *digest) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

} // namespace util
