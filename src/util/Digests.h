#pragma once

#include "runtime/Types.h"

#include <cstdint>

namespace util {

using runtime::ByteBuffer;
using runtime::Text;

// The temporary directory ($TMPDIR, else /tmp) with exactly one trailing "/".
runtime::Path TempDirectory();

// The MD5 digest of the data as 32 hex digits, lower case unless `upper`; with `middle`, digits 9 to 24
// only. "" when the digest cannot be computed.
Text Md5Hex(const ByteBuffer& data, bool upper = false, bool middle = false);

// The digest of a Windows algorithm id (0x8003 MD5, 0x8004 SHA1, 0x800C SHA256, ...) as upper-case hex.
// "" when the id is unknown or `digestLength` is too small for the digest; a larger `digestLength` gives
// the digest's own length.
Text HashHex(const ByteBuffer& data, std::uint32_t algorithmId, int digestLength);

} // namespace util
