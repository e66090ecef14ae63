/*
 * Tests util::SpeakViaWinHttp against a local HTTP server from the fixture, checking the request
 * it sends, the cache file it writes and what the player plays. SetUp points the speech host
 * setting at that server and serves a tone at /gettts, and tests that need other answers replace
 * the handler with Respond or On before calling. A cached file is named by the MD5 of the audio
 * body, not of the text. When a second argument names a file, the audio goes there and nothing
 * plays.
 */
#include "util/SpeakViaWinHttp.h"

#include "speak_test_fixture.h"
#include "support/HostileResponses.h"

#include <QTest>

#include <functional>

namespace {

using speechtest::Md5Of;
using speechtest::ReadAll;

class SpeakViaWinHttpTest : public speechtest::SpeechFixture
{
  protected:
    // The host setting must be written before any call, or the routine finds no host and fails
    // without sending a request, as the "no host set" case below shows.
    void SetUp() override
    {
        SpeechFixture::SetUp();
        WriteSettings({{"TranslationSpeechHostSetting", ServerHost()}});
        tone = speechtest::ToneMp3();
        server.Respond("/gettts", 200, tone, "audio/mpeg");
    }

    // The MP3 bytes served by default; CachePath(tone) is where a successful call leaves them.
    std::string tone;
};

TEST_F(SpeakViaWinHttpTest, SendsTheTextAsUtf8PercentBytesInTheFirstEndpointsQuery)
{
    struct Case
    {
        std::string text;
        std::string target;
    };
    // Every byte of the text is percent-encoded, ASCII letters too ('a' becomes %61). The two
    // CP936 bytes are sent as three UTF-8 bytes, so the text is converted before encoding, and an
    // empty text still sends an empty text= parameter.
    const Case cases[] = {
        {"abc", "/gettts?lan=zh&text=%61%62%63&spd=5&source=web.mp3"},
        {"\xD6\xD0", "/gettts?lan=zh&text=%E4%B8%AD&spd=5&source=web.mp3"}, // "中" in CP936
        {"", "/gettts?lan=zh&text=&spd=5&source=web.mp3"},
        {"a b/&", "/gettts?lan=zh&text=%61%20%62%2F%26&spd=5&source=web.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing the count before and after each call proves that exactly one request goes out
        // per call.
        const size_t before = server.RequestCount();
        EXPECT_TRUE(util::SpeakViaWinHttp(c.text));
        ASSERT_EQ(server.RequestCount(), before + 1);
        EXPECT_EQ(server.LastRequest().method, "GET");
        EXPECT_EQ(server.LastRequest().target, c.target);
    }
}

TEST_F(SpeakViaWinHttpTest, StoresTheBodyUnderItsOwnDigestAndPlaysIt)
{
    // The path depends only on the body, so it can be computed before the call.
    const std::string path = CachePath(tone);
    EXPECT_TRUE(util::SpeakViaWinHttp("abc"));
    EXPECT_EQ(ReadAll(path), tone);
    EXPECT_EQ(PlayedFiles(), std::vector<std::string>{path});

    // The same audio for another text lands on the same file; other audio gets a file of its own.
    EXPECT_TRUE(util::SpeakViaWinHttp("xyz"));
    // "xyz" gets the same audio as "abc", so the cache still holds a single file.
    EXPECT_EQ(FilesIn(CacheDir()), std::vector<std::string>{Md5Of(tone) + ".mp3"});
    EXPECT_EQ(PlayedFiles(), std::vector<std::string>{path}); // ended before the next play can stop it
    // Doubling the tone changes its digest, so this body gets a second file, and only the latest
    // playback is listed.
    const std::string other = tone + tone;
    server.Respond("/gettts", 200, other, "audio/mpeg");
    EXPECT_TRUE(util::SpeakViaWinHttp("abc"));
    EXPECT_EQ(ReadAll(CachePath(other)), other);
    EXPECT_EQ(FilesIn(CacheDir()).size(), 2u);
    EXPECT_EQ(PlayedFiles(), std::vector<std::string>{CachePath(other)});
}

TEST_F(SpeakViaWinHttpTest, OnlyAWholeSuccessfulBodyIsWrittenOrPlayed)
{
    using namespace std::chrono_literals;
    testsupport::Gate answer;
    testsupport::GateOpener opener{answer};
    // Builds a handler with the given status and body, always labelled text/html, so the content
    // type plays no part in the outcome.
    auto answerWith = [](int code, std::string body) {
        return [code, body](const httplib::Request&, httplib::Response& res) {
            res.status = code;
            res.set_content(body, "text/html");
        };
    };
    struct Case
    {
        const char* what;
        testsupport::LocalHttpServer::Handler handler;
    };
    // Each body is audio as far as it goes: only the way it arrives makes it none.
    const Case cases[] = {
        {"1601 of its bytes", testsupport::CutOff(tone.size(), 1601, tone)},
        {"an error page", answerWith(404, "<html>not found</html>")},
        {"a server error", answerWith(500, tone)},
        {"more than the cap", testsupport::Endless(std::size_t{64} << 20, tone)},
        {"a trickle past the deadline", testsupport::Trickle(tone.size(), 20ms, tone)},
        {"no answer before the deadline", testsupport::Silent(answer, tone)},
    };
    const std::string file = root + "/out.mp3";
    // The 300 ms deadline is what the trickle and silent cases outlast; without it they would take
    // the routine's default time.
    WriteSettings({{"TranslationSpeechHostSetting", ServerHost()}, {"SpeechRequestDeadlineMs", "300"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.On("/gettts", c.handler);
        // Each failure is checked both for playing and for writing a given file; an empty tmpDir
        // proves that no partial download is left behind.
        EXPECT_FALSE(util::SpeakViaWinHttp("abc"));
        EXPECT_FALSE(util::SpeakViaWinHttp("abc", file));
        EXPECT_TRUE(FilesIn(tmpDir).empty());
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_TRUE(PlayedFiles().empty());
    }

    // Any 2xx answer with a whole body of audio is audio, whatever its content type.
    server.On("/gettts", answerWith(203, tone));
    // Status 203 is accepted even with a text/html label, so only the 2xx range and a whole body
    // decide.
    EXPECT_TRUE(util::SpeakViaWinHttp("abc"));
    EXPECT_EQ(ReadAll(CachePath(tone)), tone);
    EXPECT_EQ(PlayedFiles(), std::vector<std::string>{CachePath(tone)});
}

TEST_F(SpeakViaWinHttpTest, AnAnswerThatIsNoMp3IsNeitherKeptNorPlayed)
{
    const std::string file = root + "/out.mp3";
    for (const auto& [what, body] : speechtest::NonMp3Bodies(tone)) {
        SCOPED_TRACE(what);
        server.Respond("/gettts", 200, body, "text/html");
        const size_t before = server.RequestCount();
        EXPECT_FALSE(util::SpeakViaWinHttp("abc"));
        EXPECT_FALSE(util::SpeakViaWinHttp("abc", file));
        EXPECT_FALSE(util::SpeakViaWinHttp("abc"));
        // Three requests for three calls show that a rejected answer is never cached and each call
        // asks again.
        EXPECT_EQ(server.RequestCount(), before + 3);
        EXPECT_TRUE(FilesIn(tmpDir).empty());
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_TRUE(PlayedFiles().empty());
    }

    // Once the network lets the service through, its audio is kept and played.
    server.Respond("/gettts", 200, tone, "audio/mpeg");
    EXPECT_TRUE(util::SpeakViaWinHttp("abc"));
    EXPECT_EQ(ReadAll(CachePath(tone)), tone);
    EXPECT_EQ(PlayedFiles(), std::vector<std::string>{CachePath(tone)});
    EXPECT_TRUE(util::SpeakViaWinHttp("abc", file));
    EXPECT_EQ(ReadAll(file), tone);
}

TEST_F(SpeakViaWinHttpTest, AGivenFileReceivesTheAudioAndNothingPlays)
{
    const std::string file = root + "/out.mp3";
    // The 20000 bytes are longer than the tone, so a write that did not truncate would leave
    // trailing 'x' bytes and fail the check below.
    speechtest::WriteAll(file, std::string(20000, 'x'));
    EXPECT_TRUE(util::SpeakViaWinHttp("abc", file));
    EXPECT_EQ(ReadAll(file), tone) << "an existing file is replaced whole";
    EXPECT_TRUE(FilesIn(tmpDir).empty());
    EXPECT_TRUE(PlayedFiles().empty());

    // A file that cannot be written gives false, and still nothing plays.
    EXPECT_FALSE(util::SpeakViaWinHttp("abc", root + "/missing/out.mp3"));
    // An empty path is treated as a file that cannot be written, not as a request to play.
    EXPECT_FALSE(util::SpeakViaWinHttp("abc", std::string()));
    EXPECT_TRUE(PlayedFiles().empty());
}

TEST_F(SpeakViaWinHttpTest, NoAudioMeansNoFileNoSoundAndFalse)
{
    const std::string file = root + "/out.mp3";
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        size_t requests;
    };
    // requests is 1 when the server is reached and 0 when no request arrives; it is doubled
    // because each case makes two calls.
    const Case cases[] = {
        {"empty body", [&] { server.Respond("/gettts", 200, "", "audio/mpeg"); }, 1},
        {"empty error body", [&] { server.Respond("/gettts", 404, "", "text/plain"); }, 1},
        {"no server",
         [&] {
             // Port 1 on loopback is not the test server, so nothing reaches it.
             WriteSettings({{"TranslationSpeechHostSetting", "127.0.0.1:1"}});
         },
         0},
        {"no host set", [&] { std::filesystem::remove(SettingsPath()); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const size_t before = server.RequestCount();
        EXPECT_FALSE(util::SpeakViaWinHttp("abc"));
        EXPECT_FALSE(util::SpeakViaWinHttp("abc", file));
        EXPECT_EQ(server.RequestCount(), before + 2 * c.requests);
        EXPECT_TRUE(FilesIn(tmpDir).empty());
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_TRUE(PlayedFiles().empty());
    }
}

TEST_F(SpeakViaWinHttpTest, ANewCallStopsTheSoundThatIsPlaying)
{
    auto& player = runtime::Mp3Player::Instance();
    player.Play(std::string(VELMORA_TEST_DATA_DIR) + "/tone.mp3", 1000000);
    // Waiting until frames advance makes sure the speech call interrupts a playback that is really
    // running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.CurrentFramesForTesting() > 0; }, 20000));
    EXPECT_TRUE(util::SpeakViaWinHttp("abc"));
    ASSERT_TRUE(player.WaitUntilIdleForTesting(speechtest::kPlayerWait));
    const auto history = player.HistoryForTesting();
    // Two records are expected: the interrupted tone first, then the spoken audio played to its
    // end.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].outcome, runtime::Mp3PlaybackRecord::Outcome::Stopped);
    EXPECT_EQ(history[1].file, CachePath(tone));
    EXPECT_EQ(history[1].outcome, runtime::Mp3PlaybackRecord::Outcome::Finished);
}

} // namespace
