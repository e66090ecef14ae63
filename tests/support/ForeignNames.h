#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Folder names Linux allows that the program must still work in: characters code page 936 lacks (a Latin ñ,
// Hangul), and bytes that are no UTF-8 at all: 资料 as a zip made on a Chinese system unpacks it (GBK), and
// 0xFF 0xFE.
inline const std::string kGbkFolderName = "\xD7\xCA\xC1\xCF";
inline const std::string kNoUtf8FolderName = "dir-\xFF\xFE";
inline const std::string kForeignFolderName = "Daten-ñ-문서-" + kGbkFolderName + "-" + kNoUtf8FolderName;

// A new folder in $TMPDIR (or /tmp) whose name starts with `name`, taken as bytes; removed with all it holds.
class ForeignFolder
{
  public:
    explicit ForeignFolder(const std::string& name = kForeignFolderName)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-XXXXXX";
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~ForeignFolder()
    {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ForeignFolder(const ForeignFolder&) = delete;
    ForeignFolder& operator=(const ForeignFolder&) = delete;

    bool Valid() const { return !path_.empty(); }
    // The folder's path, the file system's own bytes.
    const std::string& Path() const { return path_; }
    std::string FilePath(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// The names in a folder (hidden ones too), sorted; the folder and the names as the file system's bytes.
inline std::vector<std::string> EntryNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().native());
    std::sort(names.begin(), names.end());
    return names;
}
