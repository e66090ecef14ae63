/*
 * Converts between CP936 text, UTF-8, UTF-16LE byte buffers and percent-encoding. Text inputs are
 * read only up to their first NUL byte. Wide buffers hold little-endian units closed by one zero
 * unit, so output of CodePageToWide can go straight back into WideToCodePage.
 */
#include "util/Encoding.h"

#include "runtime/Encoding.h"

#include <cstring>
#include <string_view>

namespace util {
namespace {

// A Text is NUL-terminated: conversions read up to its first zero byte.
std::string_view UpToNul(const Text& text)
{
    return std::string_view(text.c_str());
}

bool KeptByte(unsigned char b)
{
    return b == '-' || b == '.' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

} // namespace

Text UrlEncode(const Text& text, bool keep, bool utf8)
{
    if (text.empty())
        return {};
    Text converted;
    if (utf8)
        converted = AnsiToUtf8(text);
    // The converted text already stopped at the NUL inside AnsiToUtf8, so only the unconverted
    // text needs UpToNul here.
    const std::string_view bytes = utf8 ? std::string_view(converted) : UpToNul(text);
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Each byte yields at most three characters, so the buffer never grows in the loop and the
    // unused tail is cut after it. Example: byte 0xE4 gives '%', kHex[14] 'E' and kHex[4] '4', so
    // "%E4".
    Text out(bytes.size() * 3, '\0');
    char* next = out.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (keep && KeptByte(b)) {
            *next++ = c;
        } else {
            *next++ = '%';
            *next++ = kHex[b >> 4];
            *next++ = kHex[b & 15];
        }
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
    return out;
}

// The same bytes as WideToCodePage(CodePageToWide(text, 936), 65001), in one pass: every character of
// the page is one UTF-16 unit other than zero.
Text AnsiToUtf8(const Text& text)
{
    return runtime::Utf8FromCp936(UpToNul(text));
}

ByteBuffer CodePageToWide(const Text& text, int sourceCodePage)
{
    const std::u16string wide = platform::ToWide(sourceCodePage, UpToNul(text));
    // One unit more than the text, left zero, ends the buffer, and each unit is stored low byte
    // first.
    ByteBuffer buffer((wide.size() + 1) * 2, 0);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        buffer[2 * i] = static_cast<std::uint8_t>(wide[i] & 0xFF);
        buffer[2 * i + 1] = static_cast<std::uint8_t>(wide[i] >> 8);
    }
    return buffer;
}

Text WideToCodePage(const ByteBuffer& wide, int targetCodePage)
{
    std::u16string units;
    units.reserve(wide.size() / 2);
    // An odd last byte is never read, and reading stops at the first zero unit.
    for (std::size_t i = 0; i + 1 < wide.size(); i += 2) {
        const auto unit = static_cast<char16_t>(wide[i] | (wide[i + 1] << 8));
        if (unit == 0)
            break;
        units += unit;
    }
    Text out = platform::FromWide(targetCodePage, units);
    // Trims the text at the first NUL the conversion left in it.
    out.resize(std::strlen(out.c_str()));
    return out;
}

const std::uint8_t* WideBufferData(const ByteBuffer& buffer)
{
    return buffer.empty() ? nullptr : buffer.data();
}

std::uint8_t* WideBufferData(ByteBuffer& buffer)
{
    return buffer.empty() ? nullptr : buffer.data();
}

const char* TextBufferData(const Text& text)
{
    return text.c_str();
}

char* TextBufferData(Text& text)
{
    return text.data();
}

} // namespace util
