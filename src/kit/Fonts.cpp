#include "kit/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace kit {

namespace {

const QStringList& PreferredFamilies()
{
    static const QStringList families{QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                                      QStringLiteral("WenQuanYi Micro Hei"),
                                      QStringLiteral("Noto Sans CJK SC")};
    return families;
}

} // namespace

QString ControlFontFamily()
{
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : PreferredFamilies()) {
        if (installed.contains(family, Qt::CaseInsensitive))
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
    font.setPixelSize(12);
    return font;
}

} // namespace kit
