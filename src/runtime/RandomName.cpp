#include "runtime/RandomName.h"

#include <random>

namespace runtime {

std::string RandomLetters(std::size_t count)
{
    static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string letters(count, '0');
    for (char& c : letters)
        c = kLetters[pick(generator)];
    return letters;
}

} // namespace runtime
