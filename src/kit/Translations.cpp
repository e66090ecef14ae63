#include "kit/Translations.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kit {

bool LoadSystemTranslations()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return false;
    // A translation carries its language's writing direction, and Qt would mirror every window for Hebrew
    // or Arabic. The program's own texts are Chinese: its layout stays left to right in every locale.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    // Owned by the application, so it lasts as long as the texts it translates.
    auto* translator = new QTranslator(app);
    if (!translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace kit
