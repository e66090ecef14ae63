#include "runtime/Encoding.h"

#include <iconv.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <cerrno>

namespace runtime {
namespace {

// Bytes of the input unit at the start of `rest` that iconv could not take.
using UnitLength = size_t (*)(std::string_view rest);

size_t OneByte(std::string_view)
{
    return 1;
}
size_t TwoBytes(std::string_view)
{
    return 2;
}

// A whole UTF-8 sequence when the lead byte announces one, else a single byte.
size_t Utf8Sequence(std::string_view rest)
{
    const auto lead = static_cast<unsigned char>(rest[0]);
    size_t length = lead >= 0xF0 && lead <= 0xF4  ? 4
                    : lead >= 0xE0 && lead < 0xF0 ? 3
                    : lead >= 0xC2 && lead < 0xE0 ? 2
                                                  : 1;
    for (size_t i = 1; i < length; ++i)
        if (i >= rest.size() || (static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80)
            return 1;
    return length;
}

// Opening a converter loads a code-page module, which costs far more than a short conversion: each thread
// keeps the converters it has opened.
iconv_t Converter(const char* to, const char* from)
{
    struct Cache
    {
        std::map<std::pair<std::string, std::string>, iconv_t> converters;
        ~Cache()
        {
            for (auto& entry : converters)
                if (entry.second != reinterpret_cast<iconv_t>(-1))
                    iconv_close(entry.second);
        }
    };
    thread_local Cache cache;
    auto [slot, inserted] = cache.converters.try_emplace({to, from}, reinterpret_cast<iconv_t>(-1));
    if (inserted)
        slot->second = iconv_open(to, from);
    return slot->second;
}

// Converts with iconv; each input unit it cannot take becomes `replacement`.
std::string Convert(const char* to, const char* from, std::string_view input, std::string_view replacement,
                    UnitLength unit)
{
    std::string out;
    if (input.empty())
        return out;
    iconv_t cd = Converter(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.reserve(input.size() * 2);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        out.append(replacement);
        const size_t step = std::min(unit(std::string_view(in, inLeft)), inLeft);
        in += step;
        inLeft -= step;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    return out;
}

} // namespace

std::string ConvertEncoding(const char* to, const char* from, std::string_view input,
                            std::string_view replacement, std::size_t unitBytes)
{
    if (!to || !from)
        return {};
    return Convert(to, from, input, replacement, unitBytes == 2 ? TwoBytes : OneByte);
}

std::string Utf8FromCp936(std::string_view cp936)
{
    return Convert("UTF-8", "CP936", cp936, "?", OneByte);
}

Text Cp936FromUtf8(std::string_view utf8)
{
    return Convert("CP936", "UTF-8", utf8, "?", Utf8Sequence);
}

Text Cp936FromUtf16Le(std::string_view utf16le)
{
    return Convert("CP936", "UTF-16LE", utf16le, "?", TwoBytes);
}

std::string Utf16LeFromCp936(std::string_view cp936)
{
    return Convert("UTF-16LE", "CP936", cp936, std::string_view("?\0", 2), OneByte);
}

} // namespace runtime
