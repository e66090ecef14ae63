#pragma once

#include <cstddef>
#include <string>

namespace runtime {

// `count` random letters and digits, for names of new files and folders that must not be guessed in advance.
std::string RandomLetters(std::size_t count);

} // namespace runtime
