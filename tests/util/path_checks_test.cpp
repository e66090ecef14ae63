/*
 * Tests util::IsDirectory, util::FileExists and util::CopyFileTo inside a ForeignFolder, a
 * temporary folder whose path bytes are not UTF-8. SetUp gives each test a fresh tree: a "sub"
 * directory, a "file.mp3" holding "abc", and a folder named kName containing a kName file holding
 * "cn". The tests call the routines with paths built by appending to root_, then check results by
 * reading raw bytes back through standard streams or std::filesystem. Failure cases expect no
 * exception and no change on disk.
 */
#include "util/PathChecks.h"

#include "runtime/Files.h"
#include "support/ForeignNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Paths reach the routines with the file system's own bytes: characters CP936 lacks, in a folder whose name
// is no UTF-8.
const std::string kName = "提醒-ñ-문서";

class PathChecksTest : public ::testing::Test
{
  protected:
    // ASSERT stops SetUp before any path is built if the folder could not be made.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.Valid());
        root_ = dir_.Path();
        std::filesystem::create_directory(root_ + "/sub");
        std::filesystem::create_directory(root_ + "/" + kName);
        Write(root_ + "/file.mp3", "abc");
        Write(root_ + "/" + kName + "/" + kName + ".mp3", "cn");
    }

    // Binary mode writes and reads the bytes exactly, with no line-end translation.
    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    ForeignFolder dir_;
    // root_ is the folder path taken once, so each case builds its path by appending to it.
    std::string root_;
};

TEST_F(PathChecksTest, DirectoryAndExistenceTests)
{
    struct Case
    {
        std::string path;
        bool directory;
        bool exists;
    };
    // A trailing slash still names a directory but makes a file path exist as neither. A path
    // under a missing directory, and the empty path, are neither.
    const Case cases[] = {
        {root_ + "/sub", true, true},
        {root_ + "/sub/", true, true},
        {root_ + "/" + kName, true, true},
        {root_ + "/" + kName + "/" + kName + ".mp3", false, true},
        {root_ + "/file.mp3", false, true},
        {root_ + "/file.mp3/", false, false},
        {root_ + "/missing", false, false},
        {root_ + "/missing/file.mp3", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(util::IsDirectory(c.path), c.directory);
        EXPECT_EQ(util::FileExists(c.path), c.exists);
    }
}

TEST_F(PathChecksTest, CopyReplacesUnlessToldNotTo)
{
    const std::string source = root_ + "/file.mp3";
    const std::string target = root_ + "/sub/copy.mp3";
    // With no third argument the copy creates the target; with true an existing target is kept;
    // with false it is replaced, even when longer than the source.
    util::CopyFileTo(source, target);
    EXPECT_EQ(Read(target), "abc");

    Write(target, "older and longer");
    util::CopyFileTo(source, target, true);
    EXPECT_EQ(Read(target), "older and longer");
    util::CopyFileTo(source, target, false);
    EXPECT_EQ(Read(target), "abc");
}

TEST_F(PathChecksTest, CopyTakesNamesAsTheFileSystemHasThemAndFailsSilently)
{
    // The source and target names both contain kName's bytes, which must reach the file system
    // unchanged.
    util::CopyFileTo(root_ + "/" + kName + "/" + kName + ".mp3", root_ + "/sub/" + kName + ".mp3");
    EXPECT_EQ(Read(root_ + "/sub/" + kName + ".mp3"), "cn");

    // A missing source, a missing target directory, a directory as source, empty names: nothing appears.
    util::CopyFileTo(root_ + "/missing.mp3", root_ + "/sub/a.mp3");
    util::CopyFileTo(root_ + "/file.mp3", root_ + "/missing/b.mp3");
    util::CopyFileTo(root_ + "/sub", root_ + "/c.mp3");
    util::CopyFileTo("", root_ + "/d.mp3");
    util::CopyFileTo(root_ + "/file.mp3", "");
    // Checking "/missing" shows the copy did not create the target's directory.
    for (const char* name : {"/sub/a.mp3", "/missing", "/c.mp3", "/d.mp3"})
        EXPECT_FALSE(std::filesystem::exists(root_ + name)) << name;
    // A copy that cannot be written whole leaves the target as it was, without a temporary file.
    Write(root_ + "/sub/old.mp3", "old");
    // Space for one byte is less than the three-byte source, so the write cannot finish.
    runtime::SetWriteFaultForTesting({1});
    util::CopyFileTo(root_ + "/file.mp3", root_ + "/sub/old.mp3");
    runtime::SetWriteFaultForTesting({});
    EXPECT_EQ(Read(root_ + "/sub/old.mp3"), "old");
    // Each test gets a fresh folder, so "sub" holds only the earlier copy and old.mp3; no
    // temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_ + "/sub"),
                            std::filesystem::directory_iterator()),
              2); // the copy above and old.mp3 only
    // Copying a file onto itself leaves it whole.
    util::CopyFileTo(root_ + "/file.mp3", root_ + "/file.mp3");
    // Copying a file onto itself must not truncate it before reading.
    EXPECT_EQ(Read(root_ + "/file.mp3"), "abc");
}

} // namespace
