#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace runtime {

// Every text inside the program holds code page 936 bytes; conversion happens at the edges only.
using Text = std::string;

// A file-system path: the file system's own bytes, as the system calls take them. Never CP936: a Linux
// name may hold characters the page lacks. Names that the program writes itself are UTF-8.
using Path = std::string;

// Raw bytes: file contents, HTTP bodies, MP3 data. May hold zero bytes.
using ByteBuffer = std::vector<std::uint8_t>;

// Automation date: days since 1899-12-30 00:00:00 local wall-clock time, whole seconds.
using DateTime = double;

} // namespace runtime
