#include "util/IniKeyRemoval.h"

#include "platform/CodePage.h"
#include "runtime/Files.h"
#include "runtime/Ini.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

using namespace util;
using platform::GbkFromUtf8;

namespace {

class IniRemoveKeyTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    Text Path(const char* name = "settings.ini") const { return dir_.filePath(name).toStdString(); }

    void Write(const std::string& bytes, const char* name = "settings.ini") const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    std::string Read(const char* name = "settings.ini") const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    QTemporaryDir dir_;
};

} // namespace

TEST_F(IniRemoveKeyTest, RemovesOnlyTheKeysOwnLineAndOneLineBreak)
{
    const std::string m = kIniRemoveMarker;
    struct Case
    {
        std::string before;
        Text section;
        Text key;
        std::string after;
    };
    const Case cases[] = {
        // CR LF files: every other byte stays.
        {"[a]\r\nx=1\r\n[s]\r\nk=v\r\ny=2\r\n", "s", "k", "[a]\r\nx=1\r\n[s]\r\ny=2\r\n"},
        {"[s]\r\nk=v\r\n", "s", "k", "[s]\r\n"},
        {"[s]\r\nk=v", "s", "k", "[s]\r"},
        {"[S]\r\nK = v\r\nz=3\r\n", "s", "k", "[S]\r\nz=3\r\n"},
        {GbkFromUtf8("[皮肤]\r\n皮肤=/a/b.png\r\n[透明度]\r\n透明度=200\r\n"), GbkFromUtf8("透明度"),
         GbkFromUtf8("透明度"), GbkFromUtf8("[皮肤]\r\n皮肤=/a/b.png\r\n[透明度]\r\n")},
        // A key that was missing leaves its section behind.
        {"[a]\r\nx=1\r\n", "s", "k", "[a]\r\nx=1\r\n[s]\r\n"},
        // Files without CR LF lose the key line only.
        {"[s]\nk=v\nx=1\n", "s", "k", "[s]\nx=1\n"},
        {"[s]\nk=v\r\nx=1\r\n", "s", "k", "[s]\nx=1\r\n"},
        {"[s]\nk=v", "s", "k", "[s]\n"},
        {"[s]\rk=v\rx=1\r", "s", "k", "[s]\rx=1\r"},
        {"k=v", "", "k", "k=v"}, // the write fails: nothing changes
        {"[a]\r\ny=1\r\n[s]\nk=v\nx=1\n", "s", "k", "[a]\r\ny=1\r\n[s]\nx=1\n"},
        {"[a]\r\ny=1\r\n[s]\nx=1\nk=v", "s", "k", "[a]\r\ny=1\r\n[s]\nx=1\n"},
        // Bytes after a zero byte belong to the file too.
        {std::string("[s]\r\nk=v\r\n\0tail", 15), "s", "k", std::string("[s]\r\n\0tail", 10)},
        // Wherever else the marker text stands, only the key's own line goes.
        {GbkFromUtf8("[皮肤]\r\n皮肤=/home/u/" + m + ".png\r\n[弹窗提示]\r\n弹窗提示=真\r\n"),
         GbkFromUtf8("弹窗提示"), GbkFromUtf8("弹窗提示"),
         GbkFromUtf8("[皮肤]\r\n皮肤=/home/u/" + m + ".png\r\n[弹窗提示]\r\n")},
        {"; " + m + "\r\n[s]\r\nk=v\r\n", "s", "k", "; " + m + "\r\n[s]\r\n"},
        {"[s]\r\n" + m + "=1\r\nk=v\r\n", "s", "k", "[s]\r\n" + m + "=1\r\n"},
        {"[" + m + "]\r\nx=1\r\n[s]\r\nk=v\r\ny=2\r\n", "s", "k", "[" + m + "]\r\nx=1\r\n[s]\r\ny=2\r\n"},
        {"[s]\r\nk=" + m + "\r\nother=" + m + "\r\n", "s", "k", "[s]\r\nother=" + m + "\r\n"},
        // The key was missing: its section is left behind, the line holding the marker stays.
        {"[a]\r\nx=" + m + "\r\n", "s", "k", "[a]\r\nx=" + m + "\r\n[s]\r\n"},
        {"[a]\r\nx=" + m + "\r\n[s]\r\ny=1\r\n", "s", "k", "[a]\r\nx=" + m + "\r\n[s]\r\ny=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        Write(c.before);
        IniRemoveKey(Path(), c.section, c.key);
        EXPECT_EQ(Read(), c.after);
        IniRemoveKey(Path(), c.section, c.key); // a second call changes nothing
        EXPECT_EQ(Read(), c.after);
    }
}

// A disk that cannot take the new file: the old one stays whole, without a marker or a temporary file.
TEST_F(IniRemoveKeyTest, AFailedWriteLeavesTheFileWhole)
{
    const std::string before = "[s]\r\nk=v\r\n[t]\r\nx=1\r\n";
    Write(before);
    for (const std::size_t space : {0, 10, 14}) { // the file without the key takes 15 bytes
        runtime::SetWriteFaultForTesting({space});
        IniRemoveKey(Path(), "s", "k");
        IniRemoveKey(Path(), "new", "k");
        runtime::SetWriteFaultForTesting({});
        EXPECT_EQ(Read(), before) << space;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(Path()).parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(IniRemoveKeyTest, FileWhoseTextHidesTheKeyIsLeftAsItWas)
{
    const std::string utf16 =
        std::string("\xFF\xFE", 2) + platform::FromWide(platform::kUtf16LeCodePage, u"[s]\r\nk=v\r\nx=1\r\n");
    const std::string zeroFirst("\0[s]\r\nk=v\r\n", 11);
    for (const std::string& before : {utf16, zeroFirst}) {
        Write(before);
        IniRemoveKey(Path(), "s", "k");
        EXPECT_EQ(Read(), before);
    }
}

TEST_F(IniRemoveKeyTest, MissingFileStaysMissing)
{
    IniRemoveKey(Path(), "s", "k");
    EXPECT_FALSE(std::filesystem::exists(Path()));
    IniRemoveKey("", "s", "k");
}

// One write gives the file that the removal and the write give when both land.
TEST_F(IniRemoveKeyTest, RewritingAKeyGivesTheFileOfTheRemovalAndTheWriteInOneWrite)
{
    const std::string m = kIniRemoveMarker;
    const std::string utf16 =
        std::string("\xFF\xFE", 2) + platform::FromWide(platform::kUtf16LeCodePage, u"[s]\r\nk=v\r\nx=1\r\n");
    const Text transparency = GbkFromUtf8("透明度");
    struct Case
    {
        std::optional<std::string> before; // nullopt: no file
        Text section;
        Text key;
        Text value;
    };
    const Case cases[] = {
        {std::nullopt, "s", "k", "v"},
        {GbkFromUtf8("[皮肤]\r\n皮肤=/a/b.png\r\n[透明度]\r\n透明度=99\r\n[弹窗提示]\r\n弹窗提示=\r\n"),
         transparency, transparency, "100"},
        {"[a]\r\nx=1\r\n", "s", "k", "v"}, // a missing key: its section comes along
        {"[s]\r\nk=v", "s", "k", "w"},     // the last line without a break
        {"[s]\nk=v\nx=1\n", "s", "k", ""}, // LF lines
        {"[s]\r\nk=" + m + "\r\nother=" + m + "\r\n", "s", "k", m},
        {std::string("[s]\r\nk=v\r\n\0tail", 15), "s", "k", "w"},
        {utf16, "s", "k", "w"}, // the removal finds no key: the write alone
        {std::string("\0[s]\r\nk=v\r\n", 11), "s", "k", "w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.value_or("no file"));
        std::filesystem::remove(Path());
        std::filesystem::remove(Path("twin.ini"));
        if (c.before) {
            Write(*c.before);
            Write(*c.before, "twin.ini");
        }
        IniRemoveKey(Path("twin.ini"), c.section, c.key);
        ASSERT_TRUE(runtime::IniWrite(Path("twin.ini"), c.section, c.key, c.value));

        EXPECT_TRUE(IniRewriteKey(Path(), c.section, c.key, c.value));
        EXPECT_EQ(Read(), Read("twin.ini"));
    }
}

// Where the write is refused or fails, the file keeps its old value: the removal never lands on its own.
TEST_F(IniRemoveKeyTest, ARewriteThatCannotLandLeavesTheFileAsItWas)
{
    const std::string before = "[s]\r\nk=v\r\n[t]\r\nx=1\r\n";
    const struct
    {
        Text section;
        Text value;
        std::optional<std::size_t> spaceLeft;
    } cases[] = {
        {"s", "two\r\nlines", std::nullopt}, // refused by the write
        {"", "w", std::nullopt},
        {"s", "w", 0}, // a disk that takes nothing, or less than the file
        {"s", "w", 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Write(before);
        runtime::SetWriteFaultForTesting({c.spaceLeft});
        EXPECT_FALSE(IniRewriteKey(Path(), c.section, "k", c.value));
        runtime::SetWriteFaultForTesting({});
        EXPECT_EQ(Read(), before);
    }
    EXPECT_FALSE(IniRewriteKey("", "s", "k", "w"));
    EXPECT_FALSE(IniRewriteKey(Path("missing.ini"), "s", "k", "a\nb"));
    EXPECT_FALSE(std::filesystem::exists(Path("missing.ini")));
}

// Threads of one program store keys of one file at once, through every routine that changes a setting: no
// store reads the file before another's change and writes it back after, so none is lost.
TEST_F(IniRemoveKeyTest, StoresFromThreadsAtOnceLoseNoChange)
{
    Write("[a]\r\na=0\r\n[b]\r\nb=0\r\n[c]\r\nc=0\r\n");
    constexpr int kStores = 60;
    const Text file = Path();
    std::atomic<int> lost{0};
    auto storing = [&](const Text& key, const std::function<bool(const Text&)>& store) {
        return std::thread([&, key, store] {
            for (int i = 1; i <= kStores; ++i) {
                // Each thread's key is its own: it reads back what the thread stored last.
                if (runtime::IniRead(file, key, key) != std::to_string(i - 1))
                    ++lost;
                if (!store(std::to_string(i)))
                    ++lost;
            }
        });
    };
    std::thread writes = storing("a", [&](const Text& v) { return runtime::IniWrite(file, "a", "a", v); });
    std::thread rewrites = storing("b", [&](const Text& v) { return IniRewriteKey(file, "b", "b", v); });
    std::thread removals = storing("c", [&](const Text& v) {
        IniRemoveKey(file, "c", "c");
        return runtime::IniWrite(file, "c", "c", v);
    });
    writes.join();
    rewrites.join();
    removals.join();
    EXPECT_EQ(lost.load(), 0);
    for (const char* key : {"a", "b", "c"})
        EXPECT_EQ(runtime::IniRead(file, key, key), std::to_string(kStores)) << key;
}

TEST(TextToBool, OnlyTheExactTrueWordInModeOne)
{
    const Text yes = GbkFromUtf8("真");
    struct Case
    {
        Text text;
        bool value;
        int mode;
        bool expected;
    };
    const Case cases[] = {
        {yes, false, 1, true},
        {yes + " ", false, 1, false},
        {GbkFromUtf8("假"), true, 1, false},
        {"1", true, 1, false},
        {"", true, 1, false},
        {yes, false, 3, true}, // outside 1..2 counts as 1
        {yes, false, 0, true},
        {yes, false, 2, false}, // mode 2 reads the value only
        {"", true, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(TextToBool(c.text, c.value, c.mode), c.expected);
    }
    EXPECT_FALSE(TextToBool());
    EXPECT_FALSE(TextToBool({}, false, 2));
}
