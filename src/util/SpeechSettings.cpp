/*
 * Reads each speech setting from the settings file, using its name as both section and key, and
 * builds request limits from the deadline setting.
 */
#include "util/SpeechSettings.h"

#include "runtime/Ini.h"
#include "runtime/Numbers.h"
#include "util/SettingsFile.h"

namespace util {

namespace {

constexpr int kDefaultSpeechDeadlineMs = 30000;

Text ReadSetting(const Text& name)
{
    return runtime::IniRead(SettingsFilePath(), name, name);
}

} // namespace

Text TranslationSpeechHostSetting()
{
    return ReadSetting("TranslationSpeechHostSetting");
}

Text TtsSpeechHostSetting()
{
    return ReadSetting("TtsSpeechHostSetting");
}

Text TranslatorSpeakHostSetting()
{
    return ReadSetting("TranslatorSpeakHostSetting");
}

Text TranslatorAppIdSetting()
{
    return ReadSetting("TranslatorAppIdSetting");
}

int SpeechRequestDeadlineMs()
{
    const int ms = runtime::TextToInt(ReadSetting("SpeechRequestDeadlineMs"));
    // Any value not above 0 falls back to the default, so a setting of 0 or -5 gives 30000.
    return ms > 0 ? ms : kDefaultSpeechDeadlineMs;
}

platform::HttpTransferLimits SpeechRequestLimits()
{
    platform::HttpTransferLimits limits;
    // The deadline is fixed here, so the limits must be built just before the request starts.
    limits.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SpeechRequestDeadlineMs());
    limits.maxBodyBytes = kMaxSpeechBytes;
    return limits;
}

} // namespace util
