/*
 * Tests the path helpers: the program directory and its test override, the process's current
 * directory, and conversion between file system paths and code page 936 text.
 */
#include "runtime/Encoding.h"
#include "runtime/Files.h"
#include "runtime/Paths.h"
#include "support/ForeignNames.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace runtime;

namespace {

// Qt's toStdString yields UTF-8, the form these tests give runtime::Path in.
runtime::Path FromQt(const QString& path)
{
    return path.toStdString();
}

TEST(Paths, ProgramDirectoryIsTheExecutablesWithoutTrailingSlash)
{
    const Text directory = ProgramDirectory();
    EXPECT_EQ(directory, FromQt(QCoreApplication::applicationDirPath()));
    ASSERT_FALSE(directory.empty());
    EXPECT_NE(directory.back(), '/');
}

TEST(Paths, ProgramDirectoryCanBePointedElsewhereForTests)
{
    const Text real = ProgramDirectory();
    SetProgramDirectoryForTesting("/tmp/某处");
    EXPECT_EQ(ProgramDirectory(), "/tmp/某处");
    // An empty text clears the override, and the real directory comes back.
    SetProgramDirectoryForTesting("");
    EXPECT_EQ(ProgramDirectory(), real);
}

TEST(Paths, CurrentDirectoryFollowsChanges)
{
    const Text original = CurrentDirectory();
    ASSERT_FALSE(original.empty());
    ForeignFolder temp;
    ASSERT_EQ(::mkdir(temp.FilePath("目录").c_str(), 0700), 0);
    // realpath resolves any links in the temporary folder's path so the comparison with
    // CurrentDirectory holds. Its result is allocated with malloc, hence the free below.
    char* canonical = ::realpath(temp.FilePath("目录").c_str(), nullptr);
    ASSERT_NE(canonical, nullptr);
    const Text target = canonical;
    std::free(canonical);

    ASSERT_TRUE(SetCurrentDirectoryTo(target));
    EXPECT_EQ(CurrentDirectory(), target);
    // Relative names now resolve in the new directory.
    ASSERT_TRUE(WriteFile("relative.txt", ByteBuffer{'r'}));
    EXPECT_TRUE(FileExists(target + "/relative.txt"));

    // Failed changes leave the current directory where it was. The last step restores the original
    // so later tests are unaffected.
    EXPECT_FALSE(SetCurrentDirectoryTo(target + "/missing"));
    EXPECT_FALSE(SetCurrentDirectoryTo(""));
    EXPECT_EQ(CurrentDirectory(), target);
    ASSERT_TRUE(SetCurrentDirectoryTo(original));
}

// A path goes into the GBK settings file only when the text names the same file again.
TEST(Paths, APathBecomesTextOnlyWhereCodePage936HoldsIt)
{
    struct Case
    {
        runtime::Path path;
        std::optional<Text> text;
    };
    // A path converts only when every character exists in code page 936 and converting back gives
    // the same bytes. ñ, Hangul and bytes that are not UTF-8 have no such form and give nullopt.
    const Case cases[] = {
        {"/home/a/skin.png", Text("/home/a/skin.png")},
        {"/home/用户/皮肤 图片.png", Cp936FromUtf8("/home/用户/皮肤 图片.png")},
        {"/home/a/what?.png", Text("/home/a/what?.png")},
        {"/home/Daten-ñ/skin.png", std::nullopt},
        {"/home/문서/skin.png", std::nullopt},
        {"/home/a/\xFF.png", std::nullopt}, // no UTF-8 at all
        {"", Text()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TextFromPath(c.path), c.text);
        if (c.text) {
            EXPECT_EQ(PathFromText(*c.text), c.path);
        }
    }
}

} // namespace
