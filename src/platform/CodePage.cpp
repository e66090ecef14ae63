/*
 * Converts text between the Windows code pages the program names and UTF-16. Page 0 and 936 go to
 * the runtime's CP936 routines, UTF-16LE is repacked byte by byte here, and any other page is
 * handed to runtime::ConvertEncoding by its iconv name. Both directions pass through UTF-16,
 * including GbkFromUtf8.
 */
#include "platform/CodePage.h"

#include "runtime/Encoding.h"

namespace platform {
namespace {

bool IsGbk(int codePage)
{
    // The ANSI page is treated as 936, so both identifiers take the CP936 path.
    return codePage == kAnsiCodePage || codePage == kGbkCodePage;
}

const char* IconvName(int codePage)
{
    switch (codePage) {
    case kUtf8CodePage:
        return "UTF-8";
    case kUtf16LeCodePage:
        return "UTF-16LE";
    default:
        return nullptr;
    }
}

std::u16string FromUtf16LeBytes(const std::string& bytes)
{
    // Two bytes make one unit, low byte first; for example, bytes 0x41 0x00 become U+0041.
    std::u16string wide(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return wide;
}

std::string ToUtf16LeBytes(std::u16string_view wide)
{
    std::string bytes(wide.size() * 2, '\0');
    for (size_t i = 0; i < wide.size(); ++i) {
        bytes[2 * i] = static_cast<char>(wide[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(wide[i] >> 8);
    }
    return bytes;
}

} // namespace

std::u16string ToWide(int codePage, std::string_view bytes)
{
    if (IsGbk(codePage))
        return runtime::Utf16FromCp936(bytes);
    if (codePage == kUtf16LeCodePage)
        return FromUtf16LeBytes(std::string(bytes.substr(0, bytes.size() & ~size_t{1})));
    // U+FFFD for invalid bytes, one byte at a time.
    return FromUtf16LeBytes(
        runtime::ConvertEncoding("UTF-16LE", IconvName(codePage), bytes, std::string("\xFD\xFF", 2), 1));
}

std::string FromWide(int codePage, std::u16string_view wide)
{
    if (IsGbk(codePage))
        return runtime::Cp936FromUtf16(wide);
    if (codePage == kUtf16LeCodePage)
        return ToUtf16LeBytes(wide);
    // U+FFFD for a lone surrogate; one UTF-16 unit is skipped per failure.
    return runtime::ConvertEncoding(IconvName(codePage), "UTF-16LE", ToUtf16LeBytes(wide), "\xEF\xBF\xBD", 2);
}

std::string Utf8FromGbk(std::string_view gbk)
{
    return runtime::Utf8FromCp936(gbk);
}

std::string GbkFromUtf8(std::string_view utf8)
{
    // UTF-8 is first widened and then narrowed to 936, so characters GBK lacks become its default
    // character.
    return FromWide(kGbkCodePage, ToWide(kUtf8CodePage, utf8));
}

} // namespace platform
