#pragma once

#include "platform/HttpTransfer.h"
#include "runtime/Types.h"

#include <cstddef>

// Hosts and the application id of the online speech services, and the limits of a speech request. Each is
// read from the program's settings file (util/SettingsFile.h), section and key of the same name, whenever a
// request is built; the program never writes them. The built-in defaults of the hosts are empty: an empty
// host means no request. A host may carry a port ("127.0.0.1:8080").
namespace util {

using runtime::Text;

// Host of the first endpoint (path /gettts).
Text TranslationSpeechHostSetting();
// Host of the second endpoint (path /text2audio).
Text TtsSpeechHostSetting();
// Host of the third endpoint (path /V2/Http.svc/Speak).
Text TranslatorSpeakHostSetting();
// Application id the third endpoint requires.
Text TranslatorAppIdSetting();

// Milliseconds a speech request may take from its start to its last byte, however the bytes trickle:
// setting SpeechRequestDeadlineMs when it holds a number above 0, else 30000.
int SpeechRequestDeadlineMs();

// The most bytes of audio a speech request accepts (32 MiB; a spoken sentence is tens of KB). A larger
// answer fails the request.
constexpr std::size_t kMaxSpeechBytes = std::size_t{32} << 20;

// The limits of one speech request that starts now: its deadline and kMaxSpeechBytes.
platform::HttpTransferLimits SpeechRequestLimits();

} // namespace util
