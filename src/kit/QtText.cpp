/*
 * Converts between the program's CP936 byte texts and QString through UTF-16, using the platform
 * code-page conversion both ways; lengths are passed in UTF-16 code units.
 */
#include "kit/QtText.h"

#include "platform/CodePage.h"

namespace kit {

QString ToQString(const runtime::Text& text)
{
    const std::u16string wide = platform::ToWide(platform::kGbkCodePage, text);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

runtime::Text FromQString(const QString& text)
{
    return platform::FromWide(platform::kGbkCodePage,
                              std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                  static_cast<size_t>(text.size())));
}

} // namespace kit
