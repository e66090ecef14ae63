#pragma once

#include "runtime/Types.h"

#include <cstddef>
#include <optional>
#include <string_view>

// Profile (INI) files with the semantics of the Windows profile functions: sections and keys match without
// regard to ASCII case; lines end in CR LF; the file holds CP936 bytes (a UTF-16LE file with its byte-order
// mark is read and written in UTF-16LE).
namespace runtime {

// Values are read through a buffer of this many bytes, so at most kIniReadBufferSize - 1 bytes come back.
constexpr int kIniReadBufferSize = 10240;

// The key's value, trimmed of spaces and tabs and of one pair of matching quotes around it; "" when the file,
// the section or the key is missing, and when the file cannot be read (TryReadFile).
Text IniRead(const Path& file, const Text& section, const Text& key);

// Replaces the key's line in place, adds a missing key at the end of its section, or adds a missing section
// at the end of the file as "[section]" CR LF "key=value" CR LF; creates the file when missing. Other bytes
// of the file stay as they are. False for an empty file name, section or key, for a line break in any of
// the texts (it would inject lines), or when the file cannot be read or written; the file then stays as it
// was. The file is read, changed and written under its lock (UpdateFile), so no other write comes between.
bool IniWrite(const Path& file, const Text& section, const Text& key, const Text& value);

// IniWrite on a file's bytes in memory: afterwards they hold what IniWrite leaves in a file that held them.
// False, with the bytes unchanged, for the section, key and value texts that IniWrite refuses.
bool IniWriteBytes(ByteBuffer& bytes, const Text& section, const Text& key, const Text& value);

// The byte range of a key's line in CP936 profile text, line break excluded: the line that IniRead reads
// and IniWrite replaces. nullopt when the section or the key is missing.
struct IniLine
{
    std::size_t begin;
    std::size_t end;
};
std::optional<IniLine> IniFindKeyLine(std::string_view text, const Text& section, const Text& key);

} // namespace runtime
