#include "runtime/RandomName.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <vector>

namespace runtime {
namespace {

constexpr char kCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kChoices = sizeof kCharacters - 1;
// Bytes from this value up would favour the first characters.
constexpr unsigned kUnbiasedEnd = 256 - 256 % kChoices;

// Fills the bytes from the kernel's random source; blocks only until its pool is first set up at boot.
void FillRandom(std::vector<std::uint8_t>& bytes)
{
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // A kernel or sandbox without the call: the library's own source of the same device.
        std::random_device device;
        for (; filled < bytes.size(); ++filled)
            bytes[filled] = static_cast<std::uint8_t>(device());
    }
}

} // namespace

std::string RandomLettersAndDigits(std::size_t count)
{
    std::string name;
    name.reserve(count);
    std::vector<std::uint8_t> bytes(count + count / 2 + 1);
    while (name.size() < count) {
        FillRandom(bytes);
        for (const std::uint8_t byte : bytes) {
            if (byte < kUnbiasedEnd && name.size() < count)
                name.push_back(kCharacters[byte % kChoices]);
        }
    }
    return name;
}

} // namespace runtime
