#include "kit/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace kit {

namespace {

constexpr int kControlFontPixels = 12;

const QStringList& PreferredFamilies()
{
    static const QStringList families{QStringLiteral("宋体"), QStringLiteral("SimSun"),
                                      QStringLiteral("NSimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                                      QStringLiteral("Noto Sans CJK SC")};
    return families;
}

} // namespace

QString ControlFontFamily()
{
    // Asked by name: the list of families holds the names of the user's language (文泉驿微米黑 for a Chinese
    // locale), so looking a name up in it picks another face depending on the locale.
    for (const QString& family : PreferredFamilies()) {
        if (QFontDatabase::hasFamily(family))
            return family;
    }
    return PreferredFamilies().front();
}

QFont ControlFont()
{
    QFont font;
    QStringList families{ControlFontFamily()};
    for (const QString& family : PreferredFamilies()) {
        if (!families.contains(family))
            families << family;
    }
    font.setFamilies(families);
    font.setPixelSize(kControlFontPixels);
    return font;
}

QString WithDesignSpaces(const QString& text)
{
    // Designs line up controls in gaps made of spaces, measured in 宋体, whose space is half an em wide;
    // an en space has that width in any face.
    QString shown = text;
    shown.replace(QLatin1Char(' '), QChar(0x2002));
    return shown;
}

} // namespace kit
