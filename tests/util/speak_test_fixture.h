#pragma once

// A program directory with its settings file, a temporary directory as $TMPDIR (XDG_RUNTIME_DIR unset, so the
// speech cache is velmora-<uid> in it), a local HTTP server standing in for the speech services, and the MP3
// player on out123's "test" driver, for the speech routines' tests.

#include "runtime/Mp3Player.h"
#include "runtime/Paths.h"
#include "support/ForeignNames.h"
#include "support/LocalHttpServer.h"
#include "support/SpeechPlayback.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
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

using testsupport::kPlayerWait;
using testsupport::kToneFrames;
using testsupport::ToneMp3;

// Whole answers that are no MP3 audio, as a network's sign-in page or a confused service sends them with
// status 200; `tone` is real MP3 audio to build them from.
inline std::vector<std::pair<std::string, std::string>> NonMp3Bodies(const std::string& tone)
{
    const std::string page = "<!DOCTYPE html>\r\n<html><head><title>Guest network</title></head><body>"
                             "<form action=\"/login\" method=\"post\"><p>Sign in with your room number.</p>"
                             "<input name=\"room\"><button>Connect</button></form></body></html>\r\n";
    const std::string id3Tag("ID3\x03\x00\x00\x00\x00\x00\x0A\0\0\0\0\0\0\0\0\0\0", 20);
    return {
        {"a sign-in page", page},
        {"a page with a frame sync in it", page + "\xFF\xFB\x90\x64" + page},
        {"an ID3 tag before a page", id3Tag + page},
        {"a page before audio", page + tone},
        {"the first bytes of a frame", tone.substr(0, 100)},
        {"a word", "audio"},
    };
}

class SpeechFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.Valid());
        root = root_.Path();
        programDir = root + "/program";
        tmpDir = root + "/tmp";
        saveDir = root + "/save";
        for (const std::string& dir : {programDir, tmpDir, saveDir})
            std::filesystem::create_directory(dir);
        playback_.emplace(tmpDir);
        runtime::SetProgramDirectoryForTesting(programDir);
    }

    void TearDown() override
    {
        runtime::SetProgramDirectoryForTesting("");
        playback_.reset();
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

    static std::vector<std::string> PlayedFiles() { return testsupport::SpeechPlayback::PlayedFiles(); }
    static std::vector<runtime::Mp3PlaybackRecord> Playbacks()
    {
        return testsupport::SpeechPlayback::Playbacks();
    }

    // Names of the files in a directory, sorted; none when it is missing.
    static std::vector<std::string> FilesIn(const std::string& dir) { return EntryNames(dir); }

    // The speech cache: the user's private folder in $TMPDIR.
    std::string CacheDir() const { return tmpDir + "/velmora-" + std::to_string(::geteuid()); }
    std::string CachePath(const std::string& keyBytes) const
    {
        return CacheDir() + "/" + Md5Of(keyBytes) + ".mp3";
    }
    // Makes the cache folder as the program does, for a test to place files in it.
    void MakeCacheDir() const { ASSERT_TRUE(::mkdir(CacheDir().c_str(), 0700) == 0 || errno == EEXIST); }

    testsupport::LocalHttpServer server;
    std::string root, programDir, tmpDir, saveDir;

  private:
    ForeignFolder root_; // program folder and $TMPDIR of any name
    std::optional<testsupport::SpeechPlayback> playback_;
};

} // namespace speechtest
