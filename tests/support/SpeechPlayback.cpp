/*
 * Sets up the process-wide MP3 player and the environment for speech tests, then restores the
 * environment afterwards; the constructor saves the two variables before changing them, and the
 * destructor puts each one back, unset if it was unset.
 */
#include "support/SpeechPlayback.h"

#include "runtime/Mp3Player.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace testsupport {

namespace {

std::optional<std::string> Variable(const char* name)
{
    const char* value = std::getenv(name);
    // nullopt tells an unset variable from an empty one, so Restore can unset it again instead of
    // setting it to "".
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

} // namespace

std::string ToneMp3()
{
    std::ifstream in(std::string(VELMORA_TEST_DATA_DIR) + "/tone.mp3", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

SpeechPlayback::SpeechPlayback(const std::string& tmpDirectory)
{
    previousTmpDir_ = Variable("TMPDIR");
    previousRuntimeDir_ = Variable("XDG_RUNTIME_DIR");
    setenv("TMPDIR", tmpDirectory.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    auto& player = runtime::Mp3Player::Instance();
    player.SetOutputForTesting("test");
    // Stopping, waiting for idle, then clearing the history keeps playbacks of earlier tests out
    // of the next Playbacks call.
    player.Stop();
    EXPECT_TRUE(player.WaitUntilIdleForTesting(kPlayerWait));
    player.ClearHistoryForTesting();
}

SpeechPlayback::~SpeechPlayback()
{
    auto& player = runtime::Mp3Player::Instance();
    player.Stop();
    player.WaitUntilIdleForTesting(kPlayerWait);
    Restore("TMPDIR", previousTmpDir_);
    Restore("XDG_RUNTIME_DIR", previousRuntimeDir_);
}

std::vector<runtime::Mp3PlaybackRecord> SpeechPlayback::Playbacks()
{
    auto& player = runtime::Mp3Player::Instance();
    EXPECT_TRUE(player.WaitUntilIdleForTesting(kPlayerWait));
    std::vector<runtime::Mp3PlaybackRecord> records = player.HistoryForTesting();
    // Clearing here makes each call return only what played since the previous one.
    player.ClearHistoryForTesting();
    return records;
}

std::vector<std::string> SpeechPlayback::PlayedFiles()
{
    std::vector<std::string> files;
    for (const auto& record : Playbacks())
        files.push_back(record.file);
    return files;
}

} // namespace testsupport
