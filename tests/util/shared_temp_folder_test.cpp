// The temporary folder is shared: anyone can place a symbolic link under a name the program will write, such
// as a speech cache file (the MD5 of a text). A write follows a link only where the kernel would
// (fs.protected_symlinks): in a sticky folder that everyone may write, a link of the user's own or of the
// folder's owner.

#include "runtime/Files.h"
#include "util/FileWriteProbe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr uid_t kOtherUser = 12345; // plants the links; needs no account

struct Entry
{
    bool exists = false;
    bool link = false;
    std::string content;
};

Entry Look(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return {};
    if (S_ISLNK(info.st_mode))
        return {true, true, {}};
    const runtime::ByteBuffer bytes = runtime::ReadFile(path);
    return {true, false, std::string(bytes.begin(), bytes.end())};
}

// In the fixture's folder: a folder only the user may write, and the shared folders.
class SharedTempFolderTest : public AsUnprivilegedUserTest
{
  protected:
    void SetUp() override
    {
        AsUnprivilegedUserTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(::mkdir(Private().c_str(), 0700), 0);
        ASSERT_EQ(::chown(Private().c_str(), nobody_.Id(), nobody_.Id()), 0);
    }

    std::string Private() const { return folder_.FilePath("private"); }

    // A folder of the owner and mode given, made anew.
    std::string Folder(const char* name, uid_t owner, mode_t mode) const
    {
        const std::string path = folder_.FilePath(name);
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
        EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }
};

} // namespace

TEST_F(SharedTempFolderTest, ALinkIsFollowedOnlyWhereTheKernelWouldFollowIt)
{
    const uid_t user = nobody_.Id();
    const struct
    {
        const char* what;
        uid_t folderOwner;
        mode_t folderMode;
        uid_t linkOwner;
        bool targetExists; // an empty file of the user's
        bool followed;
        bool linkReplaced; // when not followed: the folder lets the user replace the link itself
    } cases[] = {
        {"another user's link in /tmp, to a new file", 0, 01777, kOtherUser, false, false, false},
        {"another user's link in /tmp, to an empty file", 0, 01777, kOtherUser, true, false, false},
        {"the user's own link in /tmp", 0, 01777, user, false, true, false},
        {"a link of the folder's owner in /tmp", 0, 01777, 0, true, true, false},
        {"another user's link in a shared folder of the user's", user, 01777, kOtherUser, true, false, true},
        {"another user's link in a folder that is not sticky", 0, 0777, kOtherUser, true, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder =
            Folder(("shared-" + std::to_string(++n)).c_str(), c.folderOwner, c.folderMode);
        const std::string target = Private() + "/target-" + std::to_string(n);
        if (c.targetExists) {
            ASSERT_TRUE(runtime::WriteFile(target, {}));
            ASSERT_EQ(::chown(target.c_str(), user, user), 0);
        }
        const std::string cache = folder + "/0cc175b9c0f1b6a831c399e269772661.mp3";
        ASSERT_EQ(::symlink(target.c_str(), cache.c_str()), 0);
        ASSERT_EQ(::lchown(cache.c_str(), c.linkOwner, c.linkOwner), 0);

        const bool written = probe_.Write(cache, "audio") == true;

        EXPECT_EQ(written, c.followed || c.linkReplaced);
        const Entry atTarget = Look(target);
        const Entry atCache = Look(cache);
        if (c.followed) {
            EXPECT_EQ(atTarget.content, "audio");
            EXPECT_TRUE(atCache.link);
        } else {
            EXPECT_EQ(atTarget.exists, c.targetExists);
            EXPECT_EQ(atTarget.content, "");
            EXPECT_EQ(atCache.link, !c.linkReplaced);
            EXPECT_EQ(atCache.content, c.linkReplaced ? "audio" : "");
        }
    }
}
