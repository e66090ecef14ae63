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

    // Stores the setting in `file` as the settings handlers do; whether the write reported success.
    std::optional<bool> StoreSetting(const std::string& file, const std::string& name,
                                     const std::string& value) const
    {
        return user_.Run({Q(probe_.Path()), QStringLiteral("setting"), Q(file), Q(name), Q(value)});
    }

    // Variables that tell the preloaded libraries which fault to make: name and value.
    using Faults = std::vector<std::pair<QString, QString>>;

    // Writes the bytes over `file` as every save does; whether the write reported success. With `faults`,
    // the libraries are preloaded and get them in their environment.
    std::optional<bool> Write(const std::string& file, const std::string& bytes,
                              const Faults& faults = {}) const
    {
        {
            std::ofstream out(source_, std::ios::binary | std::ios::trunc);
            out << bytes;
            if (!out.flush() || ::chmod(source_.c_str(), 0644) != 0)
                return std::nullopt;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!faults.empty()) {
            environment.insert(QStringLiteral("LD_PRELOAD"), Q(preload_));
            for (const auto& [name, value] : faults)
                environment.insert(name, value);
            // A sanitizer build wants its runtime loaded first.
            const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               sanitizer + (sanitizer.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
        }
        return user_.Run({Q(probe_.Path()), QStringLiteral("copy"), Q(file), Q(source_)},
                         std::chrono::seconds(60), nullptr, environment);
    }

  private:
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
