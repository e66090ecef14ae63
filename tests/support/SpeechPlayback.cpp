#include "support/SpeechPlayback.h"

#include "runtime/Mp3Player.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace testsupport {

std::string ToneMp3()
{
    std::ifstream in(std::string(VELMORA_TEST_DATA_DIR) + "/tone.mp3", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

SpeechPlayback::SpeechPlayback(const std::string& cacheDirectory)
{
    if (const char* previous = std::getenv("TMPDIR"))
        previousTmpDir_ = previous;
    setenv("TMPDIR", cacheDirectory.c_str(), 1);
    auto& player = runtime::Mp3Player::Instance();
    player.SetOutputForTesting("test");
    player.Stop();
    EXPECT_TRUE(player.WaitUntilIdleForTesting(kPlayerWait));
    player.ClearHistoryForTesting();
}

SpeechPlayback::~SpeechPlayback()
{
    auto& player = runtime::Mp3Player::Instance();
    player.Stop();
    player.WaitUntilIdleForTesting(kPlayerWait);
    if (previousTmpDir_)
        setenv("TMPDIR", previousTmpDir_->c_str(), 1);
    else
        unsetenv("TMPDIR");
}

std::vector<std::string> SpeechPlayback::PlayedFiles()
{
    auto& player = runtime::Mp3Player::Instance();
    EXPECT_TRUE(player.WaitUntilIdleForTesting(kPlayerWait));
    std::vector<std::string> files;
    for (const auto& record : player.HistoryForTesting())
        files.push_back(record.file);
    player.ClearHistoryForTesting();
    return files;
}

} // namespace testsupport
