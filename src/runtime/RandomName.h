#pragma once

#include <cstddef>
#include <string>

namespace runtime {

// `count` random lower-case letters and digits from the kernel's random source, for names of new files and
// folders that must not be guessed in advance.
std::string RandomLettersAndDigits(std::size_t count);

} // namespace runtime
