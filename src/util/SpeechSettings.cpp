#include "util/SpeechSettings.h"

#include "runtime/Ini.h"
#include "runtime/Paths.h"

namespace util {

namespace {

// "/配置.ini" in CP936.
const Text kSettingsFileName = "/\xC5\xE4\xD6\xC3.ini";

Text ReadSetting(const Text& name)
{
    return runtime::IniRead(SpeechSettingsFile(), name, name);
}

} // namespace

Text SpeechSettingsFile()
{
    return runtime::ProgramDirectory() + kSettingsFileName;
}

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

} // namespace util
