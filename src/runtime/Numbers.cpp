/*
 * Converts between CP936 texts and numbers: full-width digits and signs are folded to ASCII first,
 * then a decimal prefix is parsed with saturation, and integers and booleans are turned into text.
 */
#include "runtime/Numbers.h"

#include <algorithm>
#include <climits>
#include <string>

namespace runtime {

Text FoldFullWidth(const Text& text)
{
    Text result;
    result.reserve(text.size());
    // A byte below 0x80, or a lone lead byte at the end, is copied as one byte; otherwise two
    // bytes move together, so A3 B1 becomes 0xB1 - 0xA1 + 0x21 = 0x31, the digit 1.
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80 || i + 1 == text.size()) {
            result += text[i++];
            continue;
        }
        const auto trail = static_cast<unsigned char>(text[i + 1]);
        if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE)
            result += static_cast<char>(trail - 0xA1 + 0x21);
        else if (lead == 0xA1 && trail == 0xA1)
            result += ' ';
        else
            result.append(text, i, 2);
        i += 2;
    }
    return result;
}

int TextToInt(const Text& text)
{
    const Text folded = FoldFullWidth(text);
    size_t i = 0;
    while (i < folded.size() && (folded[i] == ' ' || (folded[i] >= '\t' && folded[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < folded.size() && (folded[i] == '+' || folded[i] == '-'))
        negative = folded[i++] == '-';
    long long magnitude = 0;
    // The magnitude is capped at INT_MAX, or at 2147483648 after a minus sign, so "-99999999999"
    // gives INT_MIN and the long long never overflows.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; i < folded.size() && folded[i] >= '0' && folded[i] <= '9'; ++i)
        magnitude = std::min(limit, magnitude * 10 + (folded[i] - '0'));
    return static_cast<int>(negative ? -magnitude : magnitude);
}

std::uint8_t TextToByte(const Text& text)
{
    return IntToByte(TextToInt(text));
}

std::uint8_t IntToByte(long long value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

Text IntToText(long long value)
{
    return std::to_string(value);
}

Text BoolToText(bool value)
{
    return value ? "\xD5\xE6" : "\xBC\xD9";
}

} // namespace runtime
