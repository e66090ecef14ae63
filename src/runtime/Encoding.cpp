#include "runtime/Encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace runtime {
namespace {

// Converts with iconv; each input unit it cannot take (`unit` bytes) becomes `replacement`.
std::string Convert(const char* to, const char* from, std::string_view input, std::string_view replacement,
                    size_t unit)
{
    std::string out;
    if (input.empty())
        return out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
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
        const size_t step = std::min(unit, inLeft);
        in += step;
        inLeft -= step;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    iconv_close(cd);
    return out;
}

} // namespace

std::string Utf8FromCp936(std::string_view cp936) { return Convert("UTF-8", "CP936", cp936, "?", 1); }

Text Cp936FromUtf8(std::string_view utf8) { return Convert("CP936", "UTF-8", utf8, "?", 1); }

Text Cp936FromUtf16Le(std::string_view utf16le) { return Convert("CP936", "UTF-16LE", utf16le, "?", 2); }

std::string Utf16LeFromCp936(std::string_view cp936)
{
    return Convert("UTF-16LE", "CP936", cp936, std::string_view("?\0", 2), 1);
}

} // namespace runtime
