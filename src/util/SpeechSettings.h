#pragma once

#include "runtime/Types.h"

// Hosts and the application id of the online speech services. Each is read from the program's settings
// file (ProgramDirectory() + "/配置.ini"), section and key of the same name, whenever a request is built;
// the program never writes them. The built-in defaults are empty: an empty host means no request.
// A host may carry a port ("127.0.0.1:8080").
namespace util {

using runtime::Text;

// The settings file the speech settings are read from (CP936 path).
Text SpeechSettingsFile();

// Host of the first endpoint (path /gettts).
Text TranslationSpeechHostSetting();
// Host of the second endpoint (path /text2audio).
Text TtsSpeechHostSetting();
// Host of the third endpoint (path /V2/Http.svc/Speak).
Text TranslatorSpeakHostSetting();
// Application id the third endpoint requires.
Text TranslatorAppIdSetting();

} // namespace util
