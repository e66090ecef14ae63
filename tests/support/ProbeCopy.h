#pragma once

// A probe program copied into a folder of its own that everyone can reach, so that another user can run it:
// the build folder may be out of that user's reach.

#include "support/AsUser.h"

#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>

class ProbeCopy
{
  public:
    ProbeCopy(const AsUser& user, const char* program, const std::string& name)
    {
        why_ = user.Unavailable();
        if (!why_.empty())
            return;
        folder_ = QFile::encodeName(dir_.path()).toStdString();
        path_ = folder_ + "/" + name;
        if (!dir_.isValid() || !QFile::copy(QString::fromUtf8(program), QFile::decodeName(path_.c_str())) ||
            ::chmod(folder_.c_str(), 0755) != 0 || ::chmod(path_.c_str(), 0755) != 0)
            why_ = "cannot copy the probe";
        else if (!user.CanReach(path_))
            why_ = "the unprivileged user cannot reach the temporary folder " + folder_;
    }

    // Empty when the probe can run as the user.
    const std::string& Unavailable() const { return why_; }
    // The copy's folder and the copy.
    const std::string& Folder() const { return folder_; }
    const std::string& Path() const { return path_; }

  private:
    QTemporaryDir dir_;
    std::string folder_;
    std::string path_;
    std::string why_;
};
