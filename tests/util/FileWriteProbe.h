#pragma once

// The file write probe (file_write_probe.cpp) run as another user.

#include "support/AsUser.h"
#include "support/ForeignNames.h"
#include "support/ProbeCopy.h"

#include <sys/stat.h>

#include <QFile>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class FileWriteProbe
{
  public:
    // The `preloads`, libraries that Write can preload into the probe, go along with it.
    explicit FileWriteProbe(const AsUser& user, const std::vector<const char*>& preloads = {})
        : user_(user), probe_(user, VELMORA_FILE_WRITE_PROBE, "file_write_probe"),
          source_(probe_.Folder() + "/source")
    {
        why_ = probe_.Unavailable();
        for (std::size_t i = 0; why_.empty() && i < preloads.size(); ++i) {
            const std::string copy = probe_.Folder() + "/preload-" + std::to_string(i) + ".so";
            if (!QFile::copy(QString::fromLocal8Bit(preloads[i]), Q(copy)) ||
                ::chmod(copy.c_str(), 0644) != 0)
                why_ = "cannot copy the preloaded library";
            preload_ += (preload_.empty() ? "" : ":") + copy;
        }
    }

    // Empty when the probe can run as the user.
    const std::string& Unavailable() const { return why_; }

    // Variables that tell the preloaded libraries which fault to make: name and value.
    using Faults = std::vector<std::pair<QString, QString>>;

    // Stores the setting in `file` as the settings handlers do; whether the write reported success. With
    // `faults`, as for Write.
    std::optional<bool> StoreSetting(const std::string& file, const std::string& name, const std::string& value,
                                     const Faults& faults = {}) const
    {
        return user_.Run({Q(probe_.Path()), QStringLiteral("setting"), Q(file), Q(name), Q(value)},
                         std::chrono::seconds(60), nullptr, Environment(faults));
    }

    // Writes the bytes over `file` as every save does; whether the write reported success. With `faults`,
    // the libraries are preloaded and get them in their environment.
    std::optional<bool> Write(const std::string& file, const std::string& bytes,
                              const Faults& faults = {}) const
    {
        if (!Stage(source_, bytes))
            return std::nullopt;
        return user_.Run({Q(probe_.Path()), QStringLiteral("copy"), Q(file), Q(source_)},
                         std::chrono::seconds(60), nullptr, Environment(faults));
    }

    // As Write, with flushing the bytes to disk failing.
    std::optional<bool> WriteFailingFlush(const std::string& file, const std::string& bytes) const
    {
        if (!Stage(source_, bytes))
            return std::nullopt;
        return user_.Run(
            {Q(probe_.Path()), QStringLiteral("copy"), Q(file), Q(source_), QStringLiteral("fail-flush")});
    }

    // Reads `file` as the program reads its files; whether the read succeeded.
    std::optional<bool> Read(const std::string& file) const
    {
        return user_.Run({Q(probe_.Path()), QStringLiteral("read"), Q(file)});
    }

    // Reads the setting `name` of `file` as the program reads it; nullopt when the file could not be read.
    std::optional<std::string> ReadSetting(const std::string& file, const std::string& name) const
    {
        std::string value;
        if (user_.Run({Q(probe_.Path()), QStringLiteral("read"), Q(file), Q(name)}, std::chrono::seconds(60),
                      &value) != true)
            return std::nullopt;
        return value;
    }

    // Takes a lock of the kind given (see file_write_probe.cpp) on `file` opened for reading only, and keeps
    // it while the process runs; null when it was not had within a minute.
    std::unique_ptr<QProcess> StartHolding(const std::string& file, const char* kind) const
    {
        std::unique_ptr<QProcess> holder =
            user_.Start({Q(probe_.Path()), QStringLiteral("hold"), Q(file), QString::fromLatin1(kind)});
        while (!holder->canReadLine()) {
            if (!holder->waitForReadyRead(60'000))
                return nullptr;
        }
        return holder->readLine() == "held\n" ? std::move(holder) : nullptr;
    }

    // Loops that run side by side for `seconds` (see file_write_probe.cpp); AsUser::Wait tells whether every
    // store, write or read did what it should. Stores the setting with each value in turn:
    std::unique_ptr<QProcess> StartStoreLoop(const std::string& file, const std::string& name, int seconds,
                                             const std::vector<std::string>& values) const
    {
        QStringList command{Q(probe_.Path()), QStringLiteral("store-loop"), Q(file), Q(name),
                            QString::number(seconds)};
        for (const std::string& value : values)
            command << Q(value);
        return user_.Start(command);
    }

    // Stores the setting as 1, 2, 3, ..., each time after reading back the value stored before.
    std::unique_ptr<QProcess> StartCountLoop(const std::string& file, const std::string& name, int seconds) const
    {
        return user_.Start(
            {Q(probe_.Path()), QStringLiteral("count-loop"), Q(file), Q(name), QString::number(seconds)});
    }

    // Writes each content over `file` in turn; null when the contents cannot be staged.
    std::unique_ptr<QProcess> StartWriteLoop(const std::string& file, int seconds,
                                             const std::vector<std::string>& contents) const
    {
        QStringList command{Q(probe_.Path()), QStringLiteral("copy-loop"), Q(file), QString::number(seconds)};
        return StageAll(contents, command) ? user_.Start(command) : nullptr;
    }

    // Reads `file`, and its setting `name` unless that is empty, checking each read against the allowed
    // contents; null when they cannot be staged.
    std::unique_ptr<QProcess> StartReadLoop(const std::string& file, const std::string& name, int seconds,
                                            const std::vector<std::string>& allowed) const
    {
        QStringList command{Q(probe_.Path()), QStringLiteral("read-loop"), Q(file),
                            name.empty() ? QStringLiteral("-") : Q(name), QString::number(seconds)};
        return StageAll(allowed, command) ? user_.Start(command) : nullptr;
    }

  private:
    // The test's environment, with the libraries preloaded and the faults set where there are any.
    QProcessEnvironment Environment(const Faults& faults) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (faults.empty())
            return environment;
        environment.insert(QStringLiteral("LD_PRELOAD"), Q(preload_));
        for (const auto& [name, value] : faults)
            environment.insert(name, value);
        // A sanitizer build wants its runtime loaded first.
        const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           sanitizer + (sanitizer.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
        return environment;
    }

    // Puts the bytes in a file of the probe's folder that the user may read.
    static bool Stage(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        return out.flush() && ::chmod(path.c_str(), 0644) == 0;
    }

    // Stages each content in a file of its own and adds the files to the command.
    bool StageAll(const std::vector<std::string>& contents, QStringList& command) const
    {
        for (std::size_t i = 0; i < contents.size(); ++i) {
            const std::string path = probe_.Folder() + "/staged-" + std::to_string(i);
            if (!Stage(path, contents[i]))
                return false;
            command << Q(path);
        }
        return true;
    }

    // Arguments reach the probe in UTF-8: a path given here must be valid UTF-8.
    static QString Q(const std::string& bytes) { return QString::fromStdString(bytes); }

    const AsUser& user_;
    ProbeCopy probe_;
    std::string source_;
    std::string preload_;
    std::string why_;
};

// Tests that write as an unprivileged user in a folder of root's that everyone may read; the tests make
// what they need inside it. They skip where the user cannot be played or cannot reach the folder.
class AsUnprivilegedUserTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!probe_.Unavailable().empty())
            GTEST_SKIP() << probe_.Unavailable();
        ASSERT_TRUE(folder_.Valid());
        ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);
        if (!nobody_.CanReach(folder_.Path()))
            GTEST_SKIP() << "the unprivileged user cannot reach " << folder_.Path();
    }

    AsUser nobody_;
    FileWriteProbe probe_{nobody_};
    ForeignFolder folder_{"Daten-ñ-문서"}; // handed to the probe, so in UTF-8
};
