#pragma once

// Runs a command as another user, for tests of folders that users share (a shared install, /tmp). It goes
// through setpriv (util-linux) and needs root; Unavailable() says why it cannot run here.

#include <sys/types.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class AsUser
{
  public:
    static constexpr uid_t kNobody = 65534; // nobody, nogroup

    explicit AsUser(uid_t id = kNobody) : id_(id) {}

    std::string Unavailable() const
    {
        if (::geteuid() != 0)
            return "needs root to play another user with setpriv";
        if (Setpriv().isEmpty())
            return "setpriv (util-linux) is not installed";
        return {};
    }

    // Whether the command succeeded (exit code 0) or failed (1); nullopt when it could not run, did not end
    // within the timeout (it is killed then) or ended otherwise. With `output`, what it wrote to stdout. The
    // command runs in the test's own environment unless one is given.
    std::optional<bool>
    Run(const QStringList& command, std::chrono::milliseconds timeout = std::chrono::seconds(60),
        std::string* output = nullptr,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) const
    {
        const std::unique_ptr<QProcess> process = Start(command, environment);
        return Wait(*process, timeout, output);
    }

    // The command started as the user, for commands that run side by side; Wait tells how it ended.
    std::unique_ptr<QProcess>
    Start(const QStringList& command,
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) const
    {
        const QString id = QString::number(id_);
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(Setpriv(),
                       QStringList{QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                                   QStringLiteral("--clear-groups"), QStringLiteral("--")} +
                           command);
        return process;
    }

    // As Run, for a command that Start started.
    static std::optional<bool> Wait(QProcess& process,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(60),
                                    std::string* output = nullptr)
    {
        const bool ended = process.waitForFinished(static_cast<int>(timeout.count()));
        if (output)
            *output = process.readAllStandardOutput().toStdString();
        if (!ended) {
            process.kill();
            process.waitForFinished();
            return std::nullopt;
        }
        if (process.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        if (process.exitCode() > 1)
            return std::nullopt;
        return process.exitCode() == 0;
    }

    // Whether the user can reach (search) the path.
    bool CanReach(const std::string& path) const
    {
        return Run({QStringLiteral("/bin/test"), QStringLiteral("-x"), QString::fromStdString(path)}) == true;
    }

    uid_t Id() const { return id_; }

  private:
    static QString Setpriv() { return QStandardPaths::findExecutable(QStringLiteral("setpriv")); }

    uid_t id_;
};
