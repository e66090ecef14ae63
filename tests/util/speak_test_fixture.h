#pragma once

// A program directory with its settings file, a temporary directory as $TMPDIR, a local HTTP server standing
// in for the speech services, and the MP3 player on out123's "test" driver, for the speech routines' tests.

#include "runtime/Mp3Player.h"
#include "runtime/Paths.h"
#include "support/LocalHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace speechtest {

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// MD5 in lower-case hex, computed apart from the code under test.
inline std::string Md5Of(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

// The committed fixture: a short real MP3 (scripts/make-mp3-fixture.sh).
inline std::string ToneMp3()
{
    return ReadAll(std::string(VELMORA_TEST_DATA_DIR) + "/tone.mp3");
}

constexpr auto kPlayerWait = std::chrono::seconds(20);

class SpeechFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        root = root_.path().toStdString();
        programDir = root + "/program";
        tmpDir = root + "/tmp";
        saveDir = root + "/save";
        for (const std::string& dir : {programDir, tmpDir, saveDir})
            std::filesystem::create_directory(dir);
        if (const char* old = std::getenv("TMPDIR"))
            oldTmpDir_ = old;
        setenv("TMPDIR", tmpDir.c_str(), 1);
        runtime::SetProgramDirectoryForTesting(programDir);

        auto& player = runtime::Mp3Player::Instance();
        player.SetOutputForTesting("test");
        player.Stop();
        ASSERT_TRUE(player.WaitUntilIdleForTesting(kPlayerWait));
        player.ClearHistoryForTesting();
    }

    void TearDown() override
    {
        runtime::Mp3Player::Instance().Stop();
        runtime::Mp3Player::Instance().WaitUntilIdleForTesting(kPlayerWait);
        runtime::SetProgramDirectoryForTesting("");
        if (oldTmpDir_)
            setenv("TMPDIR", oldTmpDir_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    // Writes the settings file (UTF-8 name "配置.ini" on disk), each setting as a section and key of its
    // name.
    void WriteSettings(const std::map<std::string, std::string>& settings) const
    {
        std::string text;
        for (const auto& [name, value] : settings)
            text += "[" + name + "]\r\n" + name + "=" + value + "\r\n";
        WriteAll(SettingsPath(), text);
    }
    std::string SettingsPath() const { return programDir + "/\xE9\x85\x8D\xE7\xBD\xAE.ini"; }

    std::string ServerHost() const { return "127.0.0.1:" + std::to_string(server.Port()); }

    // Waits until the player is idle; the files it played since the last call, in order.
    std::vector<std::string> PlayedFiles()
    {
        auto& player = runtime::Mp3Player::Instance();
        EXPECT_TRUE(player.WaitUntilIdleForTesting(kPlayerWait));
        std::vector<std::string> files;
        for (const auto& record : player.HistoryForTesting())
            files.push_back(record.file);
        player.ClearHistoryForTesting();
        return files;
    }

    // Names of the files in a directory, sorted.
    static std::vector<std::string> FilesIn(const std::string& dir)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string CachePath(const std::string& keyBytes) const
    {
        return tmpDir + "/" + Md5Of(keyBytes) + ".mp3";
    }

    testsupport::LocalHttpServer server;
    std::string root, programDir, tmpDir, saveDir;

  private:
    QTemporaryDir root_;
    std::optional<std::string> oldTmpDir_;
};

} // namespace speechtest
