#include "runtime/Files.h"

#include "runtime/Encoding.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace runtime {
namespace {

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

ByteBuffer ReadFile(const Text& path)
{
    if (path.empty())
        return {};
    FilePtr file(std::fopen(Utf8FromCp936(path).c_str(), "rb"));
    if (!file)
        return {};
    ByteBuffer bytes;
    std::uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    if (std::ferror(file.get()))
        return {};
    return bytes;
}

bool WriteFile(const Text& path, const ByteBuffer& bytes)
{
    if (path.empty())
        return false;
    std::FILE* file = std::fopen(Utf8FromCp936(path).c_str(), "wb");
    if (!file)
        return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool FileExists(const Text& path)
{
    struct stat info;
    return !path.empty() && ::stat(Utf8FromCp936(path).c_str(), &info) == 0;
}

} // namespace runtime
