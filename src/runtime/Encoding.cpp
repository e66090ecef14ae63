#include "runtime/Encoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <string>
#include <utility>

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

// Code page 936 as two tables built once from glibc's GB18030 two-byte range.
// A byte that can follow a lead byte as the second of a pair.
bool IsTrailByte(unsigned b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}

class Cp936Table
{
  public:
    Cp936Table()
    {
        FillFromGb18030();
        for (const Pinned& code : kPinned)
            toUnicode_[Index(code.bytes >> 8, code.bytes & 0xFF)] = code.unit;
        fromUnicode_[0x20AC] = 0x80;
        fromUnicode_[0xF8F5] = 0xFF;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                const char16_t unit = toUnicode_[Index(lead, trail)];
                if (unit != 0 && fromUnicode_[unit] == 0)
                    fromUnicode_[unit] = static_cast<std::uint16_t>(lead << 8 | trail);
            }
        }
        AddWindowsPrivateUseForms();
    }

    // The character of a lead and a trail byte; '?' for a pair the table lacks.
    char16_t Pair(unsigned char lead, unsigned char trail) const
    {
        const char16_t unit = toUnicode_[Index(lead, trail)];
        return unit != 0 ? unit : u'?';
    }

    // 0 when the page lacks the unit; below 0x100 a single byte, else a lead and a trail byte.
    std::uint16_t Code(char16_t unit) const { return fromUnicode_[unit]; }

  private:
    struct Pinned
    {
        std::uint16_t bytes;
        char16_t unit;
    };

    // Codes whose characters differ between editions of GB18030 or in glibc's table, fixed to one choice:
    // the euro sign keeps 0x80, so A2E3 keeps the private-use character it has on Windows; the letters
    // of A8BC and A8BF, the vertical forms and the ideographs of GB18030-2022; the private-use characters
    // of the six codes whose ideographs lie outside the Basic Multilingual Plane, so that every character
    // is one UTF-16 unit.
    static constexpr Pinned kPinned[] = {
        {0xA2E3, 0xE76C}, {0xA8BC, 0x1E3F}, {0xA8BF, 0x01F9}, {0xA6D9, 0xFE10}, {0xA6DA, 0xFE12},
        {0xA6DB, 0xFE11}, {0xA6DC, 0xFE13}, {0xA6DD, 0xFE14}, {0xA6DE, 0xFE15}, {0xA6DF, 0xFE16},
        {0xA6EC, 0xFE17}, {0xA6ED, 0xFE18}, {0xA6F3, 0xFE19}, {0xFE51, 0xE816}, {0xFE52, 0xE817},
        {0xFE53, 0xE818}, {0xFE6C, 0xE831}, {0xFE76, 0xE83B}, {0xFE91, 0xE855}, {0xFE59, 0x9FB4},
        {0xFE61, 0x9FB5}, {0xFE66, 0x9FB6}, {0xFE67, 0x9FB7}, {0xFE6D, 0x9FB8}, {0xFE7E, 0x9FB9},
        {0xFE90, 0x9FBA}, {0xFEA0, 0x9FBB},
    };

    static std::size_t Index(unsigned lead, unsigned trail) { return (lead - 0x81) * 256 + trail; }

    // One conversion per lead byte; a row that fails goes pair by pair, leaving out what does not convert
    // to one unit outside the surrogates.
    void FillFromGb18030()
    {
        iconv_t cd = iconv_open("UTF-16LE", "GB18030");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return;
        std::string row;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            row.clear();
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (IsTrailByte(trail)) {
                    row += static_cast<char>(lead);
                    row += static_cast<char>(trail);
                }
            }
            const std::u16string units = ConvertAll(cd, row);
            const bool whole = units.size() * 2 == row.size();
            std::size_t next = 0;
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (!IsTrailByte(trail))
                    continue;
                const std::u16string unit =
                    whole ? units.substr(next++, 1)
                          : ConvertAll(cd, {static_cast<char>(lead), static_cast<char>(trail)});
                if (unit.size() == 1 && unit[0] >= 0x80 && (unit[0] < 0xD800 || unit[0] > 0xDFFF))
                    toUnicode_[Index(lead, trail)] = unit[0];
            }
        }
        iconv_close(cd);
    }

    // The units of `bytes`, or nothing when iconv cannot take all of them.
    static std::u16string ConvertAll(iconv_t cd, const std::string& bytes)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string out(bytes.size() * 2, '\0');
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
            return {};
        std::u16string units((out.size() - outLeft) / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(out[2 * i]) |
                                             static_cast<unsigned char>(out[2 * i + 1]) << 8);
        return units;
    }

    // Windows gives some codes private-use characters where GB18030 has standard ones; text written with
    // those characters converts to the same bytes.
    void AddWindowsPrivateUseForms()
    {
        const auto alias = [this](char16_t unit, unsigned lead, unsigned trail) {
            if (fromUnicode_[unit] == 0)
                fromUnicode_[unit] = static_cast<std::uint16_t>(lead << 8 | trail);
        };
        char16_t unit = 0xE815;
        for (unsigned trail = 0x50; trail <= 0xA0; ++trail) {
            if (IsTrailByte(trail))
                alias(unit++, 0xFE, trail);
        }
        for (unsigned trail = 0x89; trail <= 0x95; ++trail)
            alias(static_cast<char16_t>(0xE7E7 + trail - 0x89), 0xA9, trail);
        unit = 0xE78D;
        for (unsigned trail : {0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xEC, 0xED, 0xF3})
            alias(unit++, 0xA6, trail);
        alias(0xE7C7, 0xA8, 0xBC);
        alias(0xE7C8, 0xA8, 0xBF);
    }

    std::array<char16_t, 126 * 256> toUnicode_{};
    std::array<std::uint16_t, 0x10000> fromUnicode_{};
};

// Built at the first conversion and never destroyed: conversions may run until the process ends.
const Cp936Table& Table()
{
    static const Cp936Table* const table = new Cp936Table();
    return *table;
}

// The unit of the character at the start of `rest`, which holds Cp936CharacterLength(rest) bytes.
char16_t Cp936Unit(const Cp936Table& table, std::string_view rest, std::size_t length)
{
    const auto b = static_cast<unsigned char>(rest[0]);
    if (b < 0x80)
        return b;
    if (b == 0x80)
        return u'\u20AC';
    if (b == 0xFF)
        return u'\uF8F5';
    return length == 2 ? table.Pair(b, static_cast<unsigned char>(rest[1])) : u'?';
}

void AppendCp936(const Cp936Table& table, char32_t codePoint, Text& out)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
        return;
    }
    const std::uint16_t code = codePoint < 0x10000 ? table.Code(static_cast<char16_t>(codePoint)) : 0;
    if (code == 0) {
        out += '?';
    } else if (code < 0x100) {
        out += static_cast<char>(code);
    } else {
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    }
}

void AppendUtf8(char16_t unit, std::string& out)
{
    if (unit < 0x80) {
        out += static_cast<char>(unit);
    } else if (unit < 0x800) {
        out += static_cast<char>(0xC0 | unit >> 6);
        out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | unit >> 12);
        out += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
}

// Calls `visit` with the unit of each character of `cp936`.
template <typename Visit> void ForEachCp936Unit(std::string_view cp936, Visit visit)
{
    const Cp936Table& table = Table();
    for (std::size_t i = 0; i < cp936.size();) {
        const std::size_t length = Cp936CharacterLength(cp936.substr(i));
        visit(Cp936Unit(table, cp936.substr(i), length));
        i += length;
    }
}

} // namespace

std::string ConvertEncoding(const char* to, const char* from, std::string_view input,
                            std::string_view replacement, std::size_t unitBytes)
{
    if (!to || !from)
        return {};
    return Convert(to, from, input, replacement, unitBytes == 2 ? TwoBytes : OneByte);
}

std::size_t Cp936CharacterLength(std::string_view rest)
{
    if (rest.empty())
        return 0;
    const auto b = static_cast<unsigned char>(rest[0]);
    if (b < 0x81 || b > 0xFE || rest.size() < 2)
        return 1;
    return IsTrailByte(static_cast<unsigned char>(rest[1])) ? 2 : 1;
}

std::u16string Utf16FromCp936(std::string_view cp936)
{
    std::u16string out;
    out.reserve(cp936.size());
    ForEachCp936Unit(cp936, [&out](char16_t unit) { out += unit; });
    return out;
}

Text Cp936FromUtf16(std::u16string_view utf16)
{
    const Cp936Table& table = Table();
    Text out;
    out.reserve(utf16.size() * 2);
    for (const char16_t unit : utf16)
        AppendCp936(table, unit, out);
    return out;
}

std::string Utf8FromCp936(std::string_view cp936)
{
    std::string out;
    out.reserve(cp936.size() + cp936.size() / 2);
    ForEachCp936Unit(cp936, [&out](char16_t unit) { AppendUtf8(unit, out); });
    return out;
}

Text Cp936FromUtf8(std::string_view utf8)
{
    // Code points first (U+FFFD for each invalid sequence), so that a character outside the Basic
    // Multilingual Plane costs one '?'.
    const std::string utf32 =
        Convert("UTF-32LE", "UTF-8", utf8, std::string_view("\xFD\xFF\0\0", 4), Utf8Sequence);
    const Cp936Table& table = Table();
    Text out;
    out.reserve(utf32.size() / 2);
    for (std::size_t i = 0; i + 3 < utf32.size(); i += 4) {
        const auto byte = [&utf32, i](std::size_t k) {
            return static_cast<char32_t>(static_cast<unsigned char>(utf32[i + k]));
        };
        AppendCp936(table, byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24, out);
    }
    return out;
}

Text Cp936FromUtf16Le(std::string_view utf16le)
{
    const Cp936Table& table = Table();
    Text out;
    out.reserve(utf16le.size());
    for (std::size_t i = 0; i + 1 < utf16le.size(); i += 2)
        AppendCp936(table,
                    static_cast<char16_t>(static_cast<unsigned char>(utf16le[i]) |
                                          static_cast<unsigned char>(utf16le[i + 1]) << 8),
                    out);
    if (utf16le.size() % 2 != 0)
        out += '?';
    return out;
}

std::string Utf16LeFromCp936(std::string_view cp936)
{
    std::string out;
    out.reserve(cp936.size() * 2);
    ForEachCp936Unit(cp936, [&out](char16_t unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    });
    return out;
}

} // namespace runtime
