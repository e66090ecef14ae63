#pragma once

#include "runtime/Types.h"

#include <QObject>

class QWidget;

namespace kit {

// The runtime's open-file dialog control (not shown until opened): title, filter, initial directory,
// default extension and the file name property.
class FileDialog : public QObject
{
    Q_OBJECT

  public:
    explicit FileDialog(QObject* parent = nullptr);

    void SetTitle(const runtime::Text& title) { m_title = title; }
    runtime::Text Title() const { return m_title; }

    // Windows form "description|pattern|description|pattern"; a text without "|" is a description alone
    // and lets every file be chosen.
    void SetFilter(const runtime::Text& filter) { m_filter = filter; }
    runtime::Text Filter() const { return m_filter; }
    // The filter as the Qt dialog takes it ("description (pattern);;...").
    QString QtFilter() const;

    // A file-system path. A directory that does not exist here (such as a drive letter) opens the current
    // directory, and so does one whose name the dialog cannot show as it is (bytes that are no UTF-8).
    void SetInitialDirectory(const runtime::Path& directory) { m_directory = directory; }
    runtime::Path InitialDirectory() const { return m_directory; }

    void SetDefaultExtension(const runtime::Text& extension) { m_extension = extension; }
    runtime::Text DefaultExtension() const { return m_extension; }

    // Full path chosen the last time the dialog was closed with OK, as the file system names it; unchanged
    // by a cancel.
    void SetFileName(const runtime::Path& fileName) { m_fileName = fileName; }
    runtime::Path FileName() const { return m_fileName; }

    // Modal; true for OK.
    bool Open(QWidget* owner = nullptr);

    // For tests: the next Open shows nothing and answers this (queued in order).
    static void SetNextResultForTesting(bool ok, const runtime::Path& fileName = {});

  private:
    runtime::Text m_title;
    runtime::Text m_filter;
    runtime::Path m_directory;
    runtime::Text m_extension;
    runtime::Path m_fileName;
};

} // namespace kit
