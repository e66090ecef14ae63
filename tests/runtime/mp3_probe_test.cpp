/*
 * Checks that StartsWithMp3Audio accepts bytes only when MPEG audio frames begin at the first byte
 * or right after a complete ID3v2 tag. It rejects text, pages and junk, even when they hold bytes
 * that look like frame headers. The helpers build ID3v2 tags of a chosen size, long repeated texts
 * and byte buffers, and real audio comes from testsupport::ToneMp3.
 */
#include "runtime/Mp3Probe.h"

#include "support/SpeechPlayback.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An ID3v2 tag of `bodySize` bytes of padding; version 4 with `footer` adds the closing copy of the header.
std::string Id3Tag(std::size_t bodySize, bool footer = false)
{
    // The size goes out as four bytes of seven bits each, high part first, as ID3v2 stores sizes.
    // bodySize 10 gives 00 00 00 0A, and 512 * 1024 gives 00 20 00 00.
    std::string size;
    for (int shift = 21; shift >= 0; shift -= 7)
        size += static_cast<char>((bodySize >> shift) & 0x7F);
    const std::string flags = footer ? std::string("\x04\x00\x10", 3) : std::string("\x03\x00\x00", 3);
    const std::string tag = "ID3" + flags + size + std::string(bodySize, '\0');
    // The footer repeats the header with 3DI in place of ID3 and is not counted in the size field.
    return footer ? tag + "3DI" + flags + size : tag;
}

// An HTML page that must be rejected, whether alone, behind a tag or before real audio.
const std::string kSignInPage =
    "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>Welcome</title></head>\r\n"
    "<body><form action=\"/login\" method=\"post\"><p>Please sign in to use the guest network.</p>"
    "<input name=\"room\"><input name=\"surname\"><button>Connect</button></form></body></html>\r\n";

// Appends whole copies of piece until the length reaches atLeast, so the result may overrun by
// less than one piece. atLeast 0 gives the empty string.
std::string Repeated(const std::string& piece, std::size_t atLeast)
{
    std::string out;
    while (out.size() < atLeast)
        out += piece;
    return out;
}

runtime::ByteBuffer Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

TEST(StartsWithMp3Audio, AcceptsAudioFromItsFirstByteOrRightAfterAnId3Tag)
{
    const std::string tone = testsupport::ToneMp3();
    // The size check guards the substr cuts at 100 and 208 below.
    ASSERT_GT(tone.size(), 1000u);
    // tone.mp3 opens with the encoder's info frame of 208 bytes; the audio frames follow it.
    const std::string frameSync = std::string("\xFF\xF3\x80\xC4", 4);
    ASSERT_EQ(tone.compare(0, 4, frameSync), 0);
    ASSERT_EQ(tone.compare(208, 2, "\xFF\xF3"), 0);
    // A page with bytes that read as a frame header here and there.
    const std::string pageWithSyncs = Repeated("<p>\xFF\xFB\x90\x64 Zimmer \xFF\xF3\x80\xC4</p>\n", 20000);

    struct Case
    {
        const char* what;
        std::string bytes;
        bool audio;
    };
    // Audio must begin exactly at byte 0 or right after the tag. One lone frame counts only when a
    // next frame confirms it, and a cut-short tag fails. Audio that starts only past the first
    // MiB, here behind a 2 MiB tag, is refused. A 32 MiB repeat of the tone passes, while 32 MiB
    // of page text fails.
    const Case cases[] = {
        {"a real MP3", tone, true},
        {"audio frames without the info frame", tone.substr(208), true},
        {"behind an ID3v2 tag", Id3Tag(10) + tone, true},
        {"behind an ID3v2.4 tag with a footer", Id3Tag(10, true) + tone, true},
        {"behind a tag with a picture's worth of bytes", Id3Tag(512 * 1024) + tone, true},
        {"a long stream", Repeated(tone, std::size_t{32} << 20), true},

        {"nothing", "", false},
        {"a sign-in page", kSignInPage, false},
        {"a page with stray frame syncs", pageWithSyncs, false},
        {"a frame header followed by a page", frameSync + pageWithSyncs, false},
        {"an ID3v2 tag followed by a page", Id3Tag(10) + kSignInPage, false},
        {"one junk byte before audio", "x" + tone, false},
        {"a page before audio", kSignInPage + tone, false},
        {"an ID3v2 tag, junk, then audio", Id3Tag(10) + "x" + tone, false},
        {"less than one frame", tone.substr(0, 100), false},
        {"one whole frame that no next frame confirms", tone.substr(0, 208), false},
        {"a tag cut short", Id3Tag(4096).substr(0, 2048), false},
        {"audio only after the first MiB", Id3Tag(std::size_t{2} << 20) + tone, false},
        {"32 MiB of text", Repeated(kSignInPage, std::size_t{32} << 20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runtime::StartsWithMp3Audio(Bytes(c.bytes)), c.audio);
    }
}

} // namespace
