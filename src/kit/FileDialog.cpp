/*
 * Shows a Qt open-file dialog set up from the control's properties, unless tests have queued
 * results, in which case Open takes the oldest one and shows nothing. The Windows-style filter
 * text is turned into Qt's filter syntax. The initial directory falls back to the current
 * directory, and then to the home directory, when it is not an existing directory whose name
 * survives a round trip through Qt's file-name encoding. The chosen file is stored back as the
 * file system's byte path.
 */
#include "kit/FileDialog.h"

#include "kit/QtText.h"
#include "runtime/Paths.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include <deque>
#include <mutex>
#include <optional>

namespace kit {

namespace {

// One queued test answer: whether Open reports OK, and the file name it then stores.
struct Result
{
    bool ok;
    runtime::Path fileName;
};

// Shared by every FileDialog; each access to the queue takes this lock.
std::mutex& ResultsLock()
{
    static std::mutex lock;
    return lock;
}

std::deque<Result>& Results()
{
    static std::deque<Result> results;
    return results;
}

// The dialog takes a directory as a QString: only a path that comes back from it byte for byte is given.
std::optional<QString> ShowablePath(const runtime::Path& path)
{
    const QString shown = QFile::decodeName(QByteArray::fromStdString(path));
    // A path whose bytes do not decode cleanly comes back as different bytes after re-encoding, so
    // it is rejected here rather than opened under the wrong name.
    if (path.empty() || QFile::encodeName(shown).toStdString() != path)
        return std::nullopt;
    return shown;
}

QString ShownDirectory(const runtime::Path& initial)
{
    // Tries the given directory first and then the current one; stat must succeed and report a
    // directory.
    for (const runtime::Path& path : {initial, runtime::CurrentDirectory()}) {
        struct stat info;
        const std::optional<QString> shown = ShowablePath(path);
        if (shown && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return *shown;
    }
    return QDir::homePath();
}

} // namespace

FileDialog::FileDialog(QObject* parent) : QObject(parent) {}

QString FileDialog::QtFilter() const
{
    const QStringList parts = ToQString(m_filter).split(QLatin1Char('|'));
    QStringList filters;
    // Example: "Text" gives "Text (*)", and an empty filter gives "(*)".
    if (parts.size() < 2) {
        const QString description = parts.value(0).trimmed();
        filters << (description.isEmpty() ? QStringLiteral("(*)") : description + QStringLiteral(" (*)"));
    } else {
        // Example: "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log);;All (*.*)"; a final
        // description with no pattern after it is dropped.
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            QString patterns = parts[i + 1];
            patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
            filters << parts[i] + QStringLiteral(" (") + patterns.trimmed() + QLatin1Char(')');
        }
    }
    return filters.join(QStringLiteral(";;"));
}

bool FileDialog::Open(QWidget* owner)
{
    {
        std::lock_guard<std::mutex> guard(ResultsLock());
        // A queued answer is used up even when it is a cancel, and m_fileName changes only on OK.
        if (!Results().empty()) {
            const Result result = Results().front();
            Results().pop_front();
            if (result.ok)
                m_fileName = result.fileName;
            return result.ok;
        }
    }
    QFileDialog dialog(owner, ToQString(m_title));
    dialog.setObjectName(QStringLiteral("fileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QtFilter());
    dialog.setDirectory(ShownDirectory(m_directory));
    dialog.setDefaultSuffix(ToQString(m_extension));
    if (!m_fileName.empty())
        dialog.selectFile(QFile::decodeName(m_fileName.c_str()));
    // A cancel, or OK with no file chosen, leaves m_fileName unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    m_fileName = QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
    return true;
}

void FileDialog::SetNextResultForTesting(bool ok, const runtime::Path& fileName)
{
    std::lock_guard<std::mutex> guard(ResultsLock());
    Results().push_back(Result{ok, fileName});
}

} // namespace kit
