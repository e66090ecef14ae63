/*
 * Checks the four speech settings getters against the settings file in the program directory. With
 * no file each getter gives empty text and no file is created. Each value is read from a section
 * and key that both carry the setting's name, and reading never rewrites the file. The file is
 * read again on each call, so a key under the wrong section is ignored and a rewritten value shows
 * at once.
 */
#include "util/SettingsFile.h"
#include "util/SpeechSettings.h"

#include "speak_test_fixture.h"

namespace {

using SpeechSettingsTest = speechtest::SpeechFixture;

using Getter = runtime::Text (*)();
// Pairs a getter with the name it is written under, so a failing check can say which setting it
// was.
struct Setting
{
    const char* name;
    Getter get;
};
const Setting kSettings[] = {
    {"TranslationSpeechHostSetting", util::TranslationSpeechHostSetting},
    {"TtsSpeechHostSetting", util::TtsSpeechHostSetting},
    {"TranslatorSpeakHostSetting", util::TranslatorSpeakHostSetting},
    {"TranslatorAppIdSetting", util::TranslatorAppIdSetting},
};

// Reading a missing settings file must not create it.
TEST_F(SpeechSettingsTest, EmptyWithoutASettingsFileAndNothingIsCreated)
{
    for (const Setting& setting : kSettings)
        EXPECT_EQ(setting.get(), "") << setting.name;
    EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

TEST_F(SpeechSettingsTest, EachIsReadFromItsOwnSectionAndKeyInTheProgramDirectory)
{
    // The path is the program directory the fixture sets, joined to the UTF-8 file name the
    // fixture's SettingsPath also uses.
    EXPECT_EQ(util::SettingsFilePath(), programDir + "/配置.ini");
    WriteSettings({{"TranslationSpeechHostSetting", "first.example:8080"},
                   {"TtsSpeechHostSetting", "second.example"},
                   {"TranslatorSpeakHostSetting", "third.example"},
                   {"TranslatorAppIdSetting", "0123456789ABCDEF0123456789ABCDEF01234567"}});
    // A byte-for-byte snapshot, so the closing check can show that the reads left the file
    // untouched.
    const std::string before = speechtest::ReadAll(SettingsPath());
    const char* expected[] = {"first.example:8080", "second.example", "third.example",
                              "0123456789ABCDEF0123456789ABCDEF01234567"};
    for (size_t i = 0; i < std::size(kSettings); ++i)
        EXPECT_EQ(kSettings[i].get(), expected[i]) << kSettings[i].name;
    EXPECT_EQ(speechtest::ReadAll(SettingsPath()), before) << "settings are never written";
}

TEST_F(SpeechSettingsTest, AKeyUnderAnotherSectionDoesNotCountAndChangesAreSeenAtOnce)
{
    // The key sits under a section named "Speech" rather than its own name, so it does not count.
    speechtest::WriteAll(SettingsPath(), "[Speech]\r\nTtsSpeechHostSetting=wrong.example\r\n");
    EXPECT_EQ(util::TtsSpeechHostSetting(), "");
    WriteSettings({{"TtsSpeechHostSetting", "right.example"}});
    EXPECT_EQ(util::TtsSpeechHostSetting(), "right.example");
}

} // namespace
