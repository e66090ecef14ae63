/*
 * Exercises the INI reader and writer on files in a per-test folder. Reading trims spaces, strips
 * one pair of matching quotes and matches section and key names without regard to ASCII case.
 * Writing replaces a key's line in place, adds a key at the end of its section, or appends a new
 * section, and keeps every other byte. Put and Contents move raw bytes through WriteFile and
 * ReadFile, so each case states exact file bytes, line endings included. Further tests cover
 * missing, special and failing files, refused inputs, the read buffer limit, UTF-16 files and
 * binary garbage.
 */
#include "runtime/Encoding.h"
#include "runtime/Files.h"
#include "runtime/Ini.h"
#include "support/ForeignNames.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace runtime;

namespace {

// Converts a UTF-8 literal to code page 936 bytes, so GBK section names, keys and values can be
// spelled readably in the source.
Text Gbk(const char* utf8)
{
    return Cp936FromUtf8(utf8);
}

// Each test gets its own folder in dir_. Path() without a name always gives settings.ini, so
// repeated calls in one test reuse and overwrite the same file.
class IniTest : public testing::Test
{
  protected:
    runtime::Path Path(const char* name = "settings.ini") const { return dir_.FilePath(name); }

    // ASSERT_TRUE in a void helper returns only from the helper, so a failed write does not by
    // itself stop the calling test.
    void Put(const std::string& bytes, const runtime::Path& path) const
    {
        ASSERT_TRUE(WriteFile(path, ByteBuffer(bytes.begin(), bytes.end())));
    }

    std::string Contents(const runtime::Path& path) const
    {
        const ByteBuffer bytes = ReadFile(path);
        return std::string(bytes.begin(), bytes.end());
    }

    ForeignFolder dir_;
};

TEST_F(IniTest, ReadsTrimmedUnquotedValuesIgnoringAsciiCase)
{
    const runtime::Path file = Path();
    Put("[Main]\r\n"
        "Name = \"quoted\" \r\n"
        "other='x'\r\n"
        "mixed=\"x'\r\n"
        "inner=a \"b\" c\r\n"
        "  Spaced  =\t v a l \t\r\n"
        "empty=\r\n"
        "noequals\r\n"
        "[Second]\n"
        "name=second\n" +
            Gbk("[皮肤]\r\n皮肤=/tmp/背景.png\r\n"),
        file);
    struct Case
    {
        Text section, key, expected;
    };
    // A value loses surrounding spaces and tabs and one pair of matching double or single quotes,
    // while mismatched or inner quotes stay. A key line without an equals sign reads as empty, and
    // any missing or empty section or key gives the empty text. The [Second] lines end in lone LF
    // and the last section is GBK.
    const Case cases[] = {
        {"Main", "Name", "quoted"},
        {"MAIN", "name", "quoted"},
        {"main", "other", "x"},
        {"main", "mixed", "\"x'"},
        {"main", "inner", "a \"b\" c"},
        {"main", "spaced", "v a l"},
        {"main", "empty", ""},
        {"main", "noequals", ""},
        {"main", "missing", ""},
        {"second", "name", "second"},
        {"missing", "name", ""},
        {Gbk("皮肤"), Gbk("皮肤"), Gbk("/tmp/背景.png")},
        {"", "name", ""},
        {"main", "", ""},
    };
    // The streamed section/key pair names the failing case, since several cases share a key.
    for (const Case& c : cases)
        EXPECT_EQ(IniRead(file, c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(IniTest, MissingFileReadsEmptyAndStaysMissing)
{
    const runtime::Path file = Path("absent.ini");
    // Reading must not create the file, and an empty path reads as empty rather than failing.
    EXPECT_EQ(IniRead(file, "a", "b"), "");
    EXPECT_FALSE(FileExists(file));
    EXPECT_EQ(IniRead("", "a", "b"), "");
}

TEST_F(IniTest, WritesInPlaceAtSectionEndOrAsNewSection)
{
    struct Case
    {
        const char* name;
        std::string before;
        Text section, key, value;
        std::string after;
    };
    // Replacing rewrites only the key's line as key=value, without the old spacing and with the
    // file's spelling of the key (K over k gives k=9). An added key goes after the section's last
    // non-blank line. An unterminated last line first gets CRLF, and a missing section is appended
    // at the end. Lines before any header belong to no section.
    const Case cases[] = {
        {"ReplaceInPlaceKeepingOtherBytes", "; note\r\n[a]\r\nk = 1\r\nj=2\r\n[b]\r\nk=3\r\n", "A", "K", "9",
         "; note\r\n[a]\r\nk=9\r\nj=2\r\n[b]\r\nk=3\r\n"},
        {"ReplaceInSecondSectionOnly", "[a]\r\nk=1\r\n[b]\r\nk=3\r\n", "b", "k", "",
         "[a]\r\nk=1\r\n[b]\r\nk=\r\n"},
        {"AddKeyAtEndOfSection", "[a]\r\nk=1\r\nj=2\r\n[b]\r\nk=3\r\n", "a", "new", "5",
         "[a]\r\nk=1\r\nj=2\r\nnew=5\r\n[b]\r\nk=3\r\n"},
        {"AddKeyBeforeBlankLines", "[a]\r\nk=1\r\n\r\n[b]\r\n", "a", "new", "5",
         "[a]\r\nk=1\r\nnew=5\r\n\r\n[b]\r\n"},
        {"AddKeyToEmptySection", "[a]\r\n[b]\r\n", "a", "k", "v", "[a]\r\nk=v\r\n[b]\r\n"},
        {"AddKeyAfterUnterminatedLastLine", "[a]", "a", "k", "v", "[a]\r\nk=v\r\n"},
        {"NewSectionAtEnd", "[a]\r\nk=1\r\n", "c", "x", "y", "[a]\r\nk=1\r\n[c]\r\nx=y\r\n"},
        {"NewSectionAfterUnterminatedLine", "[a]\r\nk=1", "c", "x", "y", "[a]\r\nk=1\r\n[c]\r\nx=y\r\n"},
        {"NewSectionInEmptyFile", "", "c", "x", "y", "[c]\r\nx=y\r\n"},
        {"KeysBeforeAnySectionAreNotInIt", "k=1\r\n", "a", "k", "2", "k=1\r\n[a]\r\nk=2\r\n"},
        {"LoneLineFeedsAreKept", "[a]\nk=1\nj=2\n", "a", "j", "3", "[a]\nk=1\nj=3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const runtime::Path file = Path();
        // All cases share one file, and Put overwrites it with the case's bytes before each write.
        Put(c.before, file);
        EXPECT_TRUE(IniWrite(file, c.section, c.key, c.value));
        EXPECT_EQ(Contents(file), c.after);

        // In memory the same, and the key's line is the one written.
        ByteBuffer bytes(c.before.begin(), c.before.end());
        ASSERT_TRUE(IniWriteBytes(bytes, c.section, c.key, c.value));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.after);
        // IniFindKeyLine gives the byte range of the key's line, ending before its line break, so
        // the text after the first equals sign must equal the written value exactly, the empty
        // value included.
        const auto line = IniFindKeyLine(c.after, c.section, c.key);
        ASSERT_TRUE(line.has_value());
        const std::string content = c.after.substr(line->begin, line->end - line->begin);
        EXPECT_EQ(content.substr(content.find('=') + 1), c.value);
    }
}

// A settings path that names a FIFO neither blocks nor gets replaced; a write that cannot be completed
// leaves the file as it was.
TEST_F(IniTest, AFileThatCannotBeReadOrWrittenStaysAsItWas)
{
    const runtime::Path fifo = Path("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(IniRead(fifo, "a", "k"), "");
    EXPECT_FALSE(IniWrite(fifo, "a", "k", "v"));
    // After the refused write, the name must still refer to the FIFO, so IniWrite did not put a
    // regular file in its place.
    struct stat info;
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    const runtime::Path file = Path();
    const std::string before = "[a]\r\nk=1\r\n[b]\r\nTranslationSpeechHostSetting=tts.example\r\n";
    Put(before, file);
    // Arms the test write fault with one value computed from the file's size, then clears it with
    // an empty list. Both a replacement in [a] and a new section [c] must fail and leave the bytes
    // equal to before.
    SetWriteFaultForTesting({before.size() - 14});
    EXPECT_FALSE(IniWrite(file, "a", "k", "2"));
    EXPECT_FALSE(IniWrite(file, "c", "k", "2"));
    SetWriteFaultForTesting({});
    EXPECT_EQ(Contents(file), before);
}

TEST_F(IniTest, CreatesTheFileAndReadsBackWhatItWrote)
{
    const runtime::Path file = Path("配置.ini");
    const Text skin = Gbk("皮肤");
    // Writing to a file that does not exist creates it, under a non-ASCII name, with the header
    // and key line each ended by CRLF, even for an empty value.
    ASSERT_TRUE(IniWrite(file, skin, skin, ""));
    EXPECT_EQ(Contents(file), "[" + skin + "]\r\n" + skin + "=\r\n");
    ASSERT_TRUE(IniWrite(file, Gbk("透明度"), Gbk("透明度"), "200"));
    // This replaces the first section's value in place, so the first section stays first. The
    // value with a space is written unquoted and reads back whole.
    ASSERT_TRUE(IniWrite(file, skin, skin, Gbk("/home/用户/a b.png")));
    EXPECT_EQ(IniRead(file, skin, skin), Gbk("/home/用户/a b.png"));
    EXPECT_EQ(IniRead(file, Gbk("透明度"), Gbk("透明度")), "200");
    EXPECT_EQ(Contents(file), "[" + skin + "]\r\n" + skin + "=" + Gbk("/home/用户/a b.png") + "\r\n[" +
                                  Gbk("透明度") + "]\r\n" + Gbk("透明度") + "=200\r\n");
}

TEST_F(IniTest, RefusesTextsThatWouldBreakLinesOrNames)
{
    const runtime::Path file = Path();
    Put("[a]\r\nk=1\r\n", file);
    // A CR or LF in the value, key or section could add lines such as a new section, so each is
    // refused. Empty section, key or path are refused too, and the check below shows none of these
    // touched the file.
    EXPECT_FALSE(IniWrite(file, "a", "k", "1\r\n[evil]\r\nx=y"));
    EXPECT_FALSE(IniWrite(file, "a", "k\n", "1"));
    EXPECT_FALSE(IniWrite(file, "a\r", "k", "1"));
    EXPECT_FALSE(IniWrite(file, "", "k", "1"));
    EXPECT_FALSE(IniWrite(file, "a", "", "1"));
    EXPECT_FALSE(IniWrite("", "a", "k", "1"));
    EXPECT_EQ(Contents(file), "[a]\r\nk=1\r\n");
    // A file in a folder that does not exist cannot be created, so the write reports failure.
    EXPECT_FALSE(IniWrite(Path("no/such/dir.ini"), "a", "k", "1"));
}

TEST_F(IniTest, LongValuesAreCutToTheReadBuffer)
{
    const runtime::Path file = Path();
    const Text longValue(20000, 'v');
    ASSERT_TRUE(IniWrite(file, "a", "k", longValue));
    EXPECT_EQ(IniRead(file, "a", "k"), Text(kIniReadBufferSize - 1, 'v'));

    const Text exact(kIniReadBufferSize - 1, 'e');
    ASSERT_TRUE(IniWrite(file, "a", "k", exact));
    // A value of exactly kIniReadBufferSize - 1 bytes comes back whole, so that is the longest
    // readable length.
    EXPECT_EQ(IniRead(file, "a", "k"), exact);

    // A double-byte character that would straddle the cut is left out whole.
    ASSERT_TRUE(IniWrite(file, "a", "k", Text(kIniReadBufferSize - 2, 'a') + "\xD6\xD0"));
    // The two-byte character would need places L-1 and L for buffer size L, one past the limit of
    // L-1, so it is dropped whole rather than leaving a lone lead byte.
    EXPECT_EQ(IniRead(file, "a", "k"), Text(kIniReadBufferSize - 2, 'a'));
}

TEST_F(IniTest, Utf16FilesAreReadAndWrittenInUtf16)
{
    const runtime::Path file = Path();
    // A file starting with the byte-order mark FF FE is read as UTF-16 little-endian, and values
    // come back as code page 936 text. A write converts the added line to UTF-16 and keeps the
    // mark, so the whole file stays in one encoding.
    const std::string utf16 = "\xFF\xFE" + Utf16LeFromCp936(Gbk("[a]\r\nk=值\r\n"));
    Put(utf16, file);
    EXPECT_EQ(IniRead(file, "a", "k"), Gbk("值"));
    ASSERT_TRUE(IniWrite(file, "a", "j", Gbk("新")));
    EXPECT_EQ(Contents(file), "\xFF\xFE" + Utf16LeFromCp936(Gbk("[a]\r\nk=值\r\nj=新\r\n")));
}

TEST_F(IniTest, BinaryGarbageNeitherCrashesNorMatches)
{
    const runtime::Path file = Path();
    // UTF-16 without a byte-order mark, stray zeros and lone lead bytes.
    Put(std::string("[\0a\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0\xFF\x80\xD6", 23), file);
    // Without a byte-order mark nothing matches. The write still succeeds, and afterwards the key
    // reads back despite the garbage in the file.
    EXPECT_EQ(IniRead(file, "a", "k"), "");
    EXPECT_TRUE(IniWrite(file, "a", "k", "v"));
    EXPECT_EQ(IniRead(file, "a", "k"), "v");
}

} // namespace
