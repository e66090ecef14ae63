/*
 * Checks util::SpeakViaInet against the fixture's local HTTP server. The tests cover which
 * endpoint and query a text yields for each source, and the per-user cache keyed by the MD5 of the
 * text's own bytes. They also cover which answers are refused and asked for again, given audio
 * bytes or an existing file, and the optional save copy named by the text. SetUp points both
 * sources' hosts at the server and serves a real MP3 tone on both paths. Each case then checks the
 * request count, the cache and save folders and the record of played files.
 */
#include "util/SpeakViaInet.h"
#include "util/SpeechSettings.h"

#include "speak_test_fixture.h"
#include "support/HostileResponses.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

using speechtest::Bytes;
using speechtest::ReadAll;
using speechtest::WriteAll;

// Written into the settings and expected verbatim in the Speak query's appid.
const std::string kAppId = "0123456789ABCDEF0123456789ABCDEF01234567";
const std::string kGbkZhong = "\xD6\xD0";      // "中" in CP936
const std::string kUtf8Zhong = "\xE4\xB8\xAD"; // and in UTF-8
// The name the save copy gets when audio is given with no text to name it.
const std::string kUtf8GivenAudioName =
    "\xE9\x9F\xB3\xE9\xA2\x91\xE6\x95\xB0\xE6\x8D\xAE.mp3"; // "音频数据.mp3"

// Adds a tone served on both speech paths, with settings that send both sources to the local
// server.
class SpeakViaInetTest : public speechtest::SpeechFixture
{
  protected:
    void SetUp() override
    {
        // Must come first: it creates the folders and sets the program directory that
        // WriteSettings writes into.
        SpeechFixture::SetUp();
        // WriteSettings replaces the whole file, so any test that rewrites it must repeat every
        // key it still needs.
        WriteSettings({{"TtsSpeechHostSetting", ServerHost()},
                       {"TranslatorSpeakHostSetting", ServerHost()},
                       {"TranslatorAppIdSetting", kAppId}});
        // Set before ServeTone, which serves these bytes.
        tone = speechtest::ToneMp3();
        ServeTone();
    }

    void ServeTone()
    {
        // Source true asks /text2audio; source false or omitted asks the Speak path, as the first
        // test's expected targets show.
        server.Respond("/text2audio", 200, tone, "audio/mpeg");
        server.Respond("/V2/Http.svc/Speak", 200, tone, "audio/mpeg");
    }
    // Gives both paths the same answer, so either source meets it.
    void ServeBoth(int status, const std::string& body, const std::string& contentType = "audio/mpeg")
    {
        server.Respond("/text2audio", status, body, contentType);
        server.Respond("/V2/Http.svc/Speak", status, body, contentType);
    }
    // Removes the files but keeps the folder, forcing a miss in the next case; FilesIn gives none
    // when the folder is missing.
    void ClearCache() const
    {
        for (const auto& name : FilesIn(CacheDir()))
            std::filesystem::remove(CacheDir() + "/" + name);
    }

    std::string tone;
};

// Every byte of the text is percent-encoded, letters included. A CP936 text is turned into UTF-8
// first, so the two bytes D6 D0 travel as %E4%B8%AD.
TEST_F(SpeakViaInetTest, SourceChoosesTheEndpointAndTheTextTravelsAsUtf8PercentBytes)
{
    const std::string speak = "/V2/Http.svc/Speak?language=zh-CN&appid=" + kAppId;
    const std::string tail = "&format=audio/mp3&options=MaxQuality";
    struct Case
    {
        std::string text;
        // The cases show that omitting it asks the same Speak target as false.
        std::optional<bool> source; // omitted: the default
        std::string target;
    };
    const Case cases[] = {
        {"abc", true, "/text2audio?lan=zh&ie=UTF-8&text=%61%62%63"},
        {"abc", false, speak + "&text=%61%62%63" + tail},
        {"abc", std::nullopt, speak + "&text=%61%62%63" + tail},
        {kGbkZhong, true, "/text2audio?lan=zh&ie=UTF-8&text=%E4%B8%AD"},
        {kGbkZhong, false, speak + "&text=%E4%B8%AD" + tail},
        {" a&b ", true, "/text2audio?lan=zh&ie=UTF-8&text=%20%61%26%62%20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + (c.source ? (*c.source ? " true" : " false") : " omitted"));
        // Without this, the second "abc" case would hit the file the first one cached and send no
        // request.
        ClearCache();
        const size_t before = server.RequestCount();
        if (c.source)
            util::SpeakViaInet(c.text, *c.source);
        else
            util::SpeakViaInet(c.text);
        // ASSERT, so LastRequest is never read when no request arrived.
        ASSERT_EQ(server.RequestCount(), before + 1);
        EXPECT_EQ(server.LastRequest().method, "GET");
        EXPECT_EQ(server.LastRequest().target, c.target);
        // CachePath hashes c.text as given, so the cache name comes from the CP936 bytes, not the
        // UTF-8 sent.
        EXPECT_EQ(ReadAll(CachePath(c.text)), tone) << "cached under the MD5 of the CP936 text";
        EXPECT_EQ(PlayedFiles(), std::vector<std::string>{CachePath(c.text)});
    }
}

TEST_F(SpeakViaInetTest, TheSameTextIsFetchedOnceAndATrailingSpaceIsAnotherText)
{
    util::SpeakViaInet(kGbkZhong);
    util::SpeakViaInet(kGbkZhong);
    // The second call found the cache file and asked nothing.
    EXPECT_EQ(server.RequestCount(), 1u);
    // Both calls play the one cache file; the second starts before or after the first ends.
    EXPECT_EQ(PlayedFiles().back(), CachePath(kGbkZhong));

    // One extra byte gives another MD5, hence a second request and a second cache file.
    util::SpeakViaInet(kGbkZhong + " ");
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(FilesIn(CacheDir()), (std::vector<std::string>{speechtest::Md5Of(kGbkZhong) + ".mp3",
                                                             speechtest::Md5Of(kGbkZhong + " ") + ".mp3"}));
    EXPECT_EQ(PlayedFiles().back(), CachePath(kGbkZhong + " "));

    // The cache is keyed by the text alone: the other source finds the same file.
    util::SpeakViaInet(kGbkZhong, true);
    // Still two requests: the cache key holds no trace of the source.
    EXPECT_EQ(server.RequestCount(), 2u);
}

TEST_F(SpeakViaInetTest, ABlankTextWithNothingElseDoesNothing)
{
    // All four texts are taken as blank, including the ones made only of the two-byte CP936
    // sequence and spaces.
    for (const std::string& text :
         {std::string(), std::string(" "), std::string("\xA1\xA1"), std::string(" \xA1\xA1  ")}) {
        SCOPED_TRACE(text);
        std::string save = saveDir;
        // A save folder is passed so that a stray copy would show.
        util::SpeakViaInet(text, true, std::nullopt, "", &save);
        EXPECT_EQ(server.RequestCount(), 0u);
        // An empty tmpDir means not even the cache folder was made.
        EXPECT_TRUE(FilesIn(tmpDir).empty());
        EXPECT_TRUE(FilesIn(saveDir).empty());
        EXPECT_TRUE(PlayedFiles().empty());
    }
    // With no arguments at all, nothing is asked or played either.
    util::SpeakViaInet();
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_TRUE(PlayedFiles().empty());
}

TEST_F(SpeakViaInetTest, AFailedRequestCachesNothingAndTheNextCallAsksAgain)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        // Requests expected per call: 1 when the answer reaches the server and is refused, 0 when
        // no host leads to it.
        size_t requests;
    };
    const Case cases[] = {
        {"empty body", [&] { ServeBoth(200, ""); }, 1},
        {"empty error body", [&] { ServeBoth(503, ""); }, 1},
        {"no server",
         [&] {
             // Sends the source-false host to port 1 rather than the server's port, so the server
             // counts nothing. The app id is dropped too, since the whole file is replaced.
             WriteSettings({{"TranslatorSpeakHostSetting", "127.0.0.1:1"}});
         },
         0},
        {"no host set", [&] { std::filesystem::remove(SettingsPath()); }, 0},
        {"host set, other source's host not",
         [&] {
             // Only the other source's host is set, so source false has no host and sends nothing.
             WriteSettings({{"TtsSpeechHostSetting", ServerHost()}});
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases run in order on one fixture, and each arrange leaves its settings and answers
        // in place for the next.
        c.arrange();
        const size_t before = server.RequestCount();
        std::string save = saveDir;
        util::SpeakViaInet("abc", false, std::nullopt, "", &save);
        // A second call shows the first cached nothing: it asks again just as often.
        util::SpeakViaInet("abc", false, std::nullopt, "", &save);
        EXPECT_EQ(server.RequestCount(), before + 2 * c.requests);
        EXPECT_TRUE(FilesIn(CacheDir()).empty());
        EXPECT_TRUE(FilesIn(saveDir).empty()) << "no empty save copy either";
        EXPECT_TRUE(PlayedFiles().empty());
    }

    // Once the service answers, the text is fetched, cached and played.
    WriteSettings({{"TranslatorSpeakHostSetting", ServerHost()}, {"TranslatorAppIdSetting", kAppId}});
    // The first two cases replaced the tone answers.
    ServeTone();
    const size_t before = server.RequestCount();
    util::SpeakViaInet("abc");
    EXPECT_EQ(server.RequestCount(), before + 1);
    EXPECT_EQ(ReadAll(CachePath("abc")), tone);
    EXPECT_EQ(PlayedFiles(), std::vector<std::string>{CachePath("abc")});
}

TEST_F(SpeakViaInetTest, OnlyAWholeSuccessfulBodyIsCachedOrPlayed)
{
    using namespace std::chrono_literals;
    testsupport::Gate answer;
    testsupport::GateOpener opener{answer};
    struct Case
    {
        const char* what;
        testsupport::LocalHttpServer::Handler handler;
    };
    // Every handler built here sends text/html, so the content type never decides the outcome.
    auto answerWith = [](int code, std::string body) {
        return [code, body](const httplib::Request&, httplib::Response& res) {
            res.status = code;
            res.set_content(body, "text/html");
        };
    };
    // Each body is audio as far as it goes: only the way it arrives makes it none.
    const Case cases[] = {
        {"1601 of its bytes", testsupport::CutOff(tone.size(), 1601, tone)},
        {"an error page", answerWith(404, "<html>not found</html>")},
        {"a server error", answerWith(500, tone)},
        {"a redirect it does not follow",
         [](const httplib::Request&, httplib::Response& res) {
             // A redirect to an ftp URL, which the fetch must not take as the audio.
             res.set_redirect("ftp://127.0.0.1/x.mp3", 302);
             res.set_content("moved", "text/plain");
         }},
        {"more than the cap", testsupport::Endless(std::size_t{64} << 20, tone)},
        {"a trickle past the deadline", testsupport::Trickle(tone.size(), 20ms, tone)},
        {"no answer before the deadline", testsupport::Silent(answer, tone)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearCache();
        // A 300 ms deadline keeps the trickle and silent cases short. It is written again each
        // time because the file is replaced whole.
        WriteSettings({{"TranslatorSpeakHostSetting", ServerHost()},
                       {"TranslatorAppIdSetting", kAppId},
                       {"SpeechRequestDeadlineMs", "300"}});
        // Replaces only the Speak handler, the path every call here uses.
        server.On("/V2/Http.svc/Speak", c.handler);
        const size_t before = server.RequestCount();
        std::string save = saveDir;
        util::SpeakViaInet("abc", false, std::nullopt, "", &save);
        EXPECT_TRUE(FilesIn(CacheDir()).empty());
        EXPECT_TRUE(FilesIn(saveDir).empty());
        EXPECT_TRUE(PlayedFiles().empty());
        // Nothing stands for the text: the next call asks again.
        util::SpeakViaInet("abc");
        // Both calls reached the server, the second because the first left nothing in the cache.
        EXPECT_EQ(server.RequestCount(), before + 2);
        EXPECT_TRUE(FilesIn(CacheDir()).empty());
    }

    // Any 2xx answer with a whole body of audio is audio, whatever its content type.
    server.On("/V2/Http.svc/Speak", answerWith(203, tone));
    // Status 203 with a text/html type still counts as a whole successful body of audio.
    util::SpeakViaInet("abc");
    EXPECT_EQ(ReadAll(CachePath("abc")), tone);
    EXPECT_EQ(PlayedFiles(), std::vector<std::string>{CachePath("abc")});
}

TEST_F(SpeakViaInetTest, AnAnswerThatIsNoMp3IsNeitherCachedNorPlayedAndTheNextCallAsksAgain)
{
    for (const auto& [what, body] : speechtest::NonMp3Bodies(tone)) {
        SCOPED_TRACE(what);
        // Status 200 with each non-MP3 body, so only the bytes themselves can lead to a refusal.
        ServeBoth(200, body, "text/html");
        const size_t before = server.RequestCount();
        std::string save = saveDir;
        util::SpeakViaInet("abc", false, std::nullopt, "", &save);
        // Each source is tried once, and each call sends its own request.
        util::SpeakViaInet("abc", true, std::nullopt, "", &save);
        EXPECT_EQ(server.RequestCount(), before + 2);
        EXPECT_TRUE(FilesIn(CacheDir()).empty());
        EXPECT_TRUE(FilesIn(saveDir).empty());
        EXPECT_TRUE(PlayedFiles().empty());
    }

    // Once the network lets the service through, the text is fetched, cached and played, and then stays
    // cached.
    ServeTone();
    const size_t before = server.RequestCount();
    std::string save = saveDir;
    // A successful fetch also writes the save copy, named by the text: abc.mp3.
    util::SpeakViaInet("abc", false, std::nullopt, "", &save);
    EXPECT_EQ(server.RequestCount(), before + 1);
    EXPECT_EQ(ReadAll(CachePath("abc")), tone);
    EXPECT_EQ(ReadAll(saveDir + "/abc.mp3"), tone);
    EXPECT_EQ(PlayedFiles(), std::vector<std::string>{CachePath("abc")});
    // Now cached, so there is no request and the same cache file is played.
    util::SpeakViaInet("abc");
    EXPECT_EQ(server.RequestCount(), before + 1);
    EXPECT_EQ(PlayedFiles(), std::vector<std::string>{CachePath("abc")});
}

TEST_F(SpeakViaInetTest, TheDeadlineDefaultsToThirtySeconds)
{
    // Empty, zero, negative and non-numeric values all fall back to 30000 ms.
    for (const char* value : {"", "0", "-5", "abc"}) {
        SCOPED_TRACE(value);
        WriteSettings({{"SpeechRequestDeadlineMs", value}});
        EXPECT_EQ(util::SpeechRequestDeadlineMs(), 30000);
    }
    WriteSettings({{"SpeechRequestDeadlineMs", "1500"}});
    EXPECT_EQ(util::SpeechRequestDeadlineMs(), 1500);
}

// The cache outlives versions of the program, and root may place anything in it: whatever stands under a
// text's name and is not MP3 audio of the user's own is asked for again, replaced and never played.
TEST_F(SpeakViaInetTest, ACacheFileThatIsNoAudioOfTheUsersOwnIsAskedForAgainAndReplaced)
{
    struct Case
    {
        std::string what;
        std::string content;
        std::optional<uid_t> owner; // another user's file; only root can place one
    };
    std::vector<Case> cases = {
        {"an empty file", "", std::nullopt},
        {"a file whose start was overwritten", std::string(512, '\0') + tone.substr(512), std::nullopt}};
    for (const auto& [what, body] : speechtest::NonMp3Bodies(tone))
        cases.push_back({"a file that holds " + what, body, std::nullopt});
    // Only root can hand a file to another user, so elsewhere this case is left out.
    if (::geteuid() == 0)
        cases.push_back({"audio another user placed", tone, 12345});

    // The folder must exist before WriteAll can plant a file in it.
    MakeCacheDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearCache();
        WriteAll(CachePath("abc"), c.content);
        if (c.owner) {
            ASSERT_EQ(::chown(CachePath("abc").c_str(), *c.owner, *c.owner), 0);
        }
        const std::size_t requests = server.RequestCount();
        util::SpeakViaInet("abc");
        // The planted file is not trusted, so the text is asked for again.
        EXPECT_EQ(server.RequestCount(), requests + 1);
        EXPECT_EQ(ReadAll(CachePath("abc")), tone);
        EXPECT_EQ(PlayedFiles(), std::vector<std::string>{CachePath("abc")});

        // The fresh audio, a file of the user's own, now stands for the text.
        util::SpeakViaInet("abc");
        EXPECT_EQ(server.RequestCount(), requests + 1);
        EXPECT_EQ(PlayedFiles(), std::vector<std::string>{CachePath("abc")});
    }
}

// A link another user placed under a text's name in the shared temporary folder is neither written through
// nor played: the cache is a folder of the user's own.
TEST_F(SpeakViaInetTest, ALinkAnotherUserPlacedUnderTheTextsNameIsNotWrittenThrough)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to place another user's link";
    // Makes tmpDir sticky and writable by everyone, like a shared temporary folder.
    ASSERT_EQ(::chmod(tmpDir.c_str(), 01777), 0);
    const std::string target = saveDir + "/victim.txt";
    // Planted directly in tmpDir under the cache name, not inside the per-user cache folder.
    const std::string planted = tmpDir + "/" + speechtest::Md5Of("abc") + ".mp3";
    ASSERT_EQ(::symlink(target.c_str(), planted.c_str()), 0);
    // lchown sets the owner of the link itself, not of its target.
    ASSERT_EQ(::lchown(planted.c_str(), 12345, 12345), 0);

    util::SpeakViaInet("abc");
    EXPECT_EQ(server.RequestCount(), 1u);
    // The target was never created, so nothing was written through the link.
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    EXPECT_EQ(ReadAll(CachePath("abc")), tone);
    EXPECT_EQ(PlayedFiles(), std::vector<std::string>{CachePath("abc")});
}

// With a blank text, given bytes are cached under the MD5 of the audio itself and nothing is
// requested.
TEST_F(SpeakViaInetTest, GivenAudioIsCachedUnderItsDigestPlayedAndSaved)
{
    const std::string audio = tone;
    std::string save = saveDir;
    util::SpeakViaInet(" ", false, Bytes(audio), "", &save);
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_EQ(ReadAll(CachePath(audio)), audio);
    EXPECT_EQ(ReadAll(saveDir + "/" + kUtf8GivenAudioName), audio);
    EXPECT_EQ(PlayedFiles(), std::vector<std::string>{CachePath(audio)});

    // An existing cache file is left as it is and played; the save copy is replaced.
    const std::string other = "other audio";
    MakeCacheDir();
    WriteAll(CachePath(other), "kept");
    // The cache file already holds "kept" under this digest, so it is played as it is while the
    // save copy takes the given bytes.
    util::SpeakViaInet("", false, Bytes(other), "", &save);
    EXPECT_EQ(ReadAll(CachePath(other)), "kept");
    EXPECT_EQ(ReadAll(saveDir + "/" + kUtf8GivenAudioName), other);
    EXPECT_EQ(PlayedFiles(), std::vector<std::string>{CachePath(other)});

    // Given empty bytes still win over a file, but give nothing to cache or play.
    ClearCache();
    // Empty given bytes still win over a real file, so nothing is cached or played.
    util::SpeakViaInet("", false, Bytes(""), std::string(VELMORA_TEST_DATA_DIR) + "/tone.mp3");
    EXPECT_TRUE(FilesIn(CacheDir()).empty());
    EXPECT_TRUE(PlayedFiles().empty());
}

TEST_F(SpeakViaInetTest, ATextWinsOverAudioAndAFile)
{
    const std::string file = std::string(VELMORA_TEST_DATA_DIR) + "/tone.mp3";
    // A text wins: the given bytes and the file are ignored, and "abc" is fetched and cached.
    util::SpeakViaInet("abc", false, Bytes("given"), file);
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(FilesIn(CacheDir()), std::vector<std::string>{speechtest::Md5Of("abc") + ".mp3"});
    EXPECT_EQ(PlayedFiles(), std::vector<std::string>{CachePath("abc")});
}

TEST_F(SpeakViaInetTest, AnExistingFileIsPlayedWhereItIsAndCopiedNowhere)
{
    const std::string file = root + "/given.mp3";
    WriteAll(file, tone);
    std::string save = saveDir;
    // The file is played from where it is; neither the cache nor the save folder gets a copy.
    util::SpeakViaInet("", false, std::nullopt, file, &save);
    EXPECT_EQ(PlayedFiles(), std::vector<std::string>{file});
    EXPECT_TRUE(FilesIn(tmpDir).empty());
    EXPECT_TRUE(FilesIn(saveDir).empty());

    // A missing file plays nothing and does not fall back to a request.
    util::SpeakViaInet("", false, std::nullopt, root + "/missing.mp3", &save);
    EXPECT_TRUE(PlayedFiles().empty());
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(SpeakViaInetTest, TheSaveDirectoryGetsItsSlashAndACopyNamedByTheText)
{
    std::string save = saveDir;
    util::SpeakViaInet("abc", false, std::nullopt, "", &save);
    // The save string is changed in place to end in "/".
    EXPECT_EQ(save, saveDir + "/");
    EXPECT_EQ(ReadAll(saveDir + "/abc.mp3"), tone);
    // Each playback is let to end before the next call, which would otherwise stop it before it starts.
    size_t played = PlayedFiles().size();

    // A directory that already ends in "/" stays as it is.
    util::SpeakViaInet(kGbkZhong, false, std::nullopt, "", &save);
    EXPECT_EQ(save, saveDir + "/");
    // A CP936 text names its copy by the UTF-8 form of the text.
    EXPECT_EQ(ReadAll(saveDir + "/" + kUtf8Zhong + ".mp3"), tone);
    played += PlayedFiles().size();

    // A cache hit copies the cache file over an earlier copy.
    WriteAll(saveDir + "/abc.mp3", "older copy");
    const size_t before = server.RequestCount();
    // A cache hit sends no request but still copies the cache file over the older copy.
    util::SpeakViaInet("abc", false, std::nullopt, "", &save);
    EXPECT_EQ(server.RequestCount(), before);
    EXPECT_EQ(ReadAll(saveDir + "/abc.mp3"), tone);
    played += PlayedFiles().size();
    // Three calls, three playbacks.
    EXPECT_EQ(played, 3u);
}

TEST_F(SpeakViaInetTest, NoCopyLeavesTheSaveDirectoryOrLandsBesideIt)
{
    const std::vector<std::string> rootBefore = FilesIn(root);
    struct Case
    {
        std::string text;
        std::string save;
        std::string saveAfter;
    };
    // Texts that would name a path outside the folder, or "." or "..", get no copy, yet the
    // existing saveDir still gains its slash. A missing folder gets no copy and no slash and is
    // not created, and an empty save string stays empty.
    const Case cases[] = {
        {"a/b", saveDir, saveDir + "/"},
        {"../escape", saveDir, saveDir + "/"},
        {"/abs", saveDir, saveDir + "/"},
        {".", saveDir, saveDir + "/"},
        {"..", saveDir, saveDir + "/"},
        {"abc", root + "/nosuch", root + "/nosuch"},
        {"abc", saveDir + "/missing/", saveDir + "/missing/"},
        {"abc", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + c.save);
        std::string save = c.save;
        // Source true sends these texts to /text2audio.
        util::SpeakViaInet(c.text, true, std::nullopt, "", &save);
        EXPECT_EQ(save, c.saveAfter);
        EXPECT_TRUE(FilesIn(saveDir).empty());
        // The listing of root is unchanged, so no missing folder was created and no copy landed
        // beside the save folder.
        EXPECT_EQ(FilesIn(root), rootBefore);
        // The copy is skipped alone: the text is still cached and spoken.
        EXPECT_EQ(ReadAll(CachePath(c.text)), tone);
        // Even with the copy refused, the text's cache file is what is played.
        EXPECT_EQ(PlayedFiles().back(), CachePath(c.text));
    }
}

} // namespace
