#pragma once

namespace kit {

// Installs Qt's own translations for the user's locale into the application, so that the standard
// buttons and dialogs speak the user's language as the system's own do. Without a translation for the
// locale (or for "C") Qt's English stays. The layout stays left to right whatever the locale's writing
// direction. Call once the application exists; true when one was loaded.
bool LoadSystemTranslations();

} // namespace kit
