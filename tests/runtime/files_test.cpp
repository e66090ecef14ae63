#include "runtime/Encoding.h"
#include "runtime/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace runtime;

namespace {

class FilesTest : public testing::Test
{
  protected:
    Text Path(const char* utf8Name) const
    {
        return Cp936FromUtf8(dir_.path().toStdString() + "/" + utf8Name);
    }

    QTemporaryDir dir_;
};

TEST_F(FilesTest, WritesAndReadsBytesIncludingZeros)
{
    const Text path = Path("data.bin");
    const ByteBuffer bytes{'a', 0, 0xFF, '\r', '\n', 0};
    ASSERT_TRUE(WriteFile(path, bytes));
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_TRUE(FileExists(path));

    // Truncates a longer file; no bytes give an empty file.
    ASSERT_TRUE(WriteFile(path, ByteBuffer{'x'}));
    EXPECT_EQ(ReadFile(path), ByteBuffer{'x'});
    ASSERT_TRUE(WriteFile(path, {}));
    EXPECT_TRUE(FileExists(path));
    EXPECT_TRUE(ReadFile(path).empty());

    const ByteBuffer large(3 * 1024 * 1024 + 7, 0x5A);
    ASSERT_TRUE(WriteFile(path, large));
    EXPECT_EQ(ReadFile(path), large);
}

TEST_F(FilesTest, CodePage936NamesBecomeUtf8OnDisk)
{
    const Text path = Path("待办事件.txt");
    ASSERT_TRUE(WriteFile(path, ByteBuffer{'o', 'k'}));
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("待办事件.txt"))));
    EXPECT_EQ(ReadFile(path), (ByteBuffer{'o', 'k'}));
}

TEST_F(FilesTest, FailuresGiveEmptyBytesOrFalse)
{
    const Text missing = Path("missing.txt");
    const Text inMissingDirectory = Path("no/such/dir/file.txt");
    const Text directory = Cp936FromUtf8(dir_.path().toStdString());

    EXPECT_TRUE(ReadFile(missing).empty());
    EXPECT_TRUE(ReadFile("").empty());
    EXPECT_TRUE(ReadFile(directory).empty());
    EXPECT_FALSE(WriteFile("", ByteBuffer{'a'}));
    EXPECT_FALSE(WriteFile(inMissingDirectory, ByteBuffer{'a'}));
    EXPECT_FALSE(WriteFile(directory, ByteBuffer{'a'}));

    EXPECT_FALSE(FileExists(missing));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(FileExists(directory));
}

TEST(Encoding, ConvertsBothWaysAndNeverDropsText)
{
    EXPECT_EQ(Utf8FromCp936("\xD6\xD0 a"), "中 a");
    EXPECT_EQ(Cp936FromUtf8("中 a"), "\xD6\xD0 a");
    EXPECT_EQ(Cp936FromUtf16Le(std::string("A\0\x2D\x4E", 4)), "A\xD6\xD0");
    EXPECT_EQ(Utf16LeFromCp936("A\xD6\xD0"), std::string("A\0\x2D\x4E", 4));
    EXPECT_EQ(Utf8FromCp936("a\xD6"), "a?");               // lone lead byte at the end
    EXPECT_EQ(Cp936FromUtf8("x\xF0\x9F\x98\x80y"), "x?y"); // no such character in CP936
    EXPECT_EQ(Utf8FromCp936(""), "");
}

} // namespace
