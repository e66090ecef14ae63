#pragma once

#include "runtime/Types.h"

// Profile (INI) files with the semantics of the Windows profile functions: sections and keys match without
// regard to ASCII case; lines end in CR LF; the file holds CP936 bytes (a UTF-16LE file with its byte-order
// mark is read and written in UTF-16LE).
namespace runtime {

// Values are read through a buffer of this many bytes, so at most kIniReadBufferSize - 1 bytes come back.
constexpr int kIniReadBufferSize = 10240;

// The key's value, trimmed of spaces and tabs and of one pair of matching quotes around it; "" when the file,
// the section or the key is missing.
Text IniRead(const Text& file, const Text& section, const Text& key);

// Replaces the key's line in place, adds a missing key at the end of its section, or adds a missing section
// at the end of the file as "[section]" CR LF "key=value" CR LF; creates the file when missing. Other bytes
// of the file stay as they are. False for an empty file name, section or key, for a line break in any of
// the texts (it would inject lines), or when the file cannot be written.
bool IniWrite(const Text& file, const Text& section, const Text& key, const Text& value);

} // namespace runtime
