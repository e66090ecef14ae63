// A shared install: the program's folder belongs to another user and lets nobody else create files, while
// 配置.ini in it may be written by everyone. Settings must still land there, written in place.

#include "platform/CodePage.h"
#include "runtime/Files.h"
#include "runtime/Ini.h"
#include "support/ForeignNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr uid_t kUnprivilegedId = 65534; // nobody, nogroup

std::string Bytes(const runtime::ByteBuffer& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

runtime::ByteBuffer BufferOf(const std::string& text)
{
    return runtime::ByteBuffer(text.begin(), text.end());
}

class SharedInstallTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to play another user with setpriv";
        setpriv_ = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv_.isEmpty())
            GTEST_SKIP() << "setpriv (util-linux) is not installed";
        // Both folders are owned by root and open to everyone for reading only; the probe is copied out of
        // the build folder, which the unprivileged user may not be able to reach.
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(probeFolder_.isValid());
        probe_ = probeFolder_.filePath(QStringLiteral("settings_write_probe"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_SETTINGS_WRITE_PROBE), probe_));
        for (const QString& path : {folder_.path(), probeFolder_.path(), probe_})
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
        if (RunAsNobody({QStringLiteral("/bin/test"), QStringLiteral("-x"), folder_.path()}) != true ||
            RunAsNobody({QStringLiteral("/bin/test"), QStringLiteral("-x"), probe_}) != true)
            GTEST_SKIP() << "the unprivileged user cannot reach the temporary folder "
                         << QDir::tempPath().toStdString();
    }

    runtime::Path Settings() const
    {
        return QFile::encodeName(QDir(folder_.path()).filePath(QStringLiteral("配置.ini"))).toStdString();
    }

    // Creates the file as root with the mode given.
    void Place(const runtime::Path& path, const std::string& content, mode_t mode) const
    {
        ASSERT_TRUE(runtime::WriteFile(path, BufferOf(content)));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }

    // Stores the setting as the unprivileged user; true when the write reported success.
    std::optional<bool> StoreAsNobody(const runtime::Path& file, const char* name, const char* value) const
    {
        return RunAsNobody(
            {probe_, QString::fromStdString(file), QString::fromUtf8(name), QString::fromUtf8(value)});
    }

    // The command's success as the unprivileged user; nullopt when it could not run.
    std::optional<bool> RunAsNobody(const QStringList& command) const
    {
        const QString id = QString::number(kUnprivilegedId);
        QProcess process;
        process.start(setpriv_, QStringList{QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                                            QStringLiteral("--clear-groups"), QStringLiteral("--")} +
                                    command);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        if (process.exitCode() > 1)
            return std::nullopt;
        return process.exitCode() == 0;
    }

    QString setpriv_;
    QString probe_;
    QTemporaryDir folder_{ForeignFolderTemplate()};
    QTemporaryDir probeFolder_;
};

// What the same writes leave in a file that may be replaced as usual.
std::string ExpectedAfter(std::string before, const char* name, const char* value)
{
    runtime::ByteBuffer bytes = BufferOf(before);
    const runtime::Text key = platform::GbkFromUtf8(name);
    EXPECT_TRUE(runtime::IniWriteBytes(bytes, key, key, platform::GbkFromUtf8(value)));
    return Bytes(bytes);
}

} // namespace

TEST_F(SharedInstallTest, ASettingLandsInAWritableFileOfAFolderThatRefusesNewFiles)
{
    const std::string before =
        platform::GbkFromUtf8("[皮肤]\r\n皮肤=/usr/share/backgrounds/a-long-name.png\r\n"
                              "[弹窗提示]\r\n弹窗提示=\r\n[透明度]\r\n透明度=200\r\n");
    Place(Settings(), before, 0666);

    // Ticked, then unticked: the second write is shorter, so the file must also lose its old end.
    ASSERT_EQ(StoreAsNobody(Settings(), "弹窗提示", "真"), true);
    const std::string ticked = ExpectedAfter(before, "弹窗提示", "真");
    EXPECT_EQ(Bytes(runtime::ReadFile(Settings())), ticked);
    ASSERT_EQ(StoreAsNobody(Settings(), "弹窗提示", ""), true);
    EXPECT_EQ(Bytes(runtime::ReadFile(Settings())), ExpectedAfter(ticked, "弹窗提示", ""));

    // The file keeps its owner and mode, and nothing else appears in the folder.
    struct stat info;
    ASSERT_EQ(::stat(Settings().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("配置.ini")});
}

TEST_F(SharedInstallTest, WhatTheUserMayNotWriteStaysAsItWas)
{
    const std::string before = "[a]\r\na=1\r\n";
    Place(Settings(), before, 0644);
    EXPECT_EQ(StoreAsNobody(Settings(), "弹窗提示", "真"), false);
    EXPECT_EQ(Bytes(runtime::ReadFile(Settings())), before);

    // No file to write in place: the folder refuses the new one.
    const runtime::Path missing =
        QFile::encodeName(QDir(folder_.path()).filePath(QStringLiteral("new.ini"))).toStdString();
    EXPECT_EQ(StoreAsNobody(missing, "弹窗提示", "真"), false);
    EXPECT_FALSE(runtime::FileExists(missing));
}
