#include "runtime/Encoding.h"
#include "runtime/Files.h"
#include "runtime/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace runtime;

namespace {

Text FromQt(const QString& path)
{
    return Cp936FromUtf8(path.toStdString());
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
    SetProgramDirectoryForTesting(Cp936FromUtf8("/tmp/某处"));
    EXPECT_EQ(ProgramDirectory(), Cp936FromUtf8("/tmp/某处"));
    SetProgramDirectoryForTesting("");
    EXPECT_EQ(ProgramDirectory(), real);
}

TEST(Paths, CurrentDirectoryFollowsChanges)
{
    const Text original = CurrentDirectory();
    ASSERT_FALSE(original.empty());
    QTemporaryDir temp;
    const QString chinese = temp.filePath(QStringLiteral("目录"));
    ASSERT_TRUE(QDir().mkpath(chinese));
    const Text target = FromQt(QDir(chinese).canonicalPath());

    ASSERT_TRUE(SetCurrentDirectoryTo(target));
    EXPECT_EQ(CurrentDirectory(), target);
    // Relative names now resolve in the new directory.
    ASSERT_TRUE(WriteFile("relative.txt", ByteBuffer{'r'}));
    EXPECT_TRUE(FileExists(target + "/relative.txt"));

    EXPECT_FALSE(SetCurrentDirectoryTo(target + "/missing"));
    EXPECT_FALSE(SetCurrentDirectoryTo(""));
    EXPECT_EQ(CurrentDirectory(), target);
    ASSERT_TRUE(SetCurrentDirectoryTo(original));
}

} // namespace
