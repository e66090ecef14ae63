// Writes a file as the program does, as whatever user it was started as: tests start it as an unprivileged
// user through setpriv.
//   file_write_probe setting FILE NAME VALUE   stores one setting as the settings handlers do (the key's old
//                                               line removed and the new one written in one write); NAME
//                                               and VALUE in UTF-8, stored in CP936
//   file_write_probe copy FILE SOURCE [fail-flush]
//                                               writes SOURCE's bytes over FILE, as every save does; with
//                                               fail-flush, flushing them to disk fails
//   file_write_probe read FILE                  reads FILE as the program reads its files
//   file_write_probe store-loop FILE NAME SECONDS VALUE...
//                                               stores the setting with each value in turn, over and over,
//                                               for that long; fails when a store failed
//   file_write_probe copy-loop FILE SECONDS SOURCE...
//                                               writes each source's bytes over FILE in turn for that long;
//                                               fails when a write failed
//   file_write_probe read-loop FILE NAME SECONDS ALLOWED...
//                                               reads FILE over and over for that long, each time whole and,
//                                               unless NAME is "-", the setting NAME through the settings
//                                               reader; fails when a read is not what one of the ALLOWED
//                                               files holds
// The loops print what they did. Exit code: 0 when the writes and reads reported success, 1 when one failed,
// 2 for wrong arguments.

#include "platform/CodePage.h"
#include "runtime/Files.h"
#include "runtime/Ini.h"
#include "util/IniKeyRemoval.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

runtime::Text Gbk(const char* utf8)
{
    return platform::GbkFromUtf8(utf8);
}

bool Copy(const runtime::Path& file, const runtime::Path& source)
{
    const std::optional<runtime::ByteBuffer> bytes = runtime::TryReadFile(source);
    return bytes && runtime::WriteFile(file, *bytes);
}

// Runs `step` with 0, 1, 2, ... for the seconds given; false when any step failed.
bool Loop(const char* seconds, const char* what, const std::function<bool(std::size_t)>& step)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(seconds));
    std::size_t done = 0;
    std::size_t failed = 0;
    while (std::chrono::steady_clock::now() < end)
        if (!step(done++))
            ++failed;
    std::printf("%s %zu, failed %zu\n", what, done, failed);
    return failed == 0 && done > 0;
}

// Whether every read of the file gives one of the allowed contents, and the setting one of their values.
bool ReadLoop(char** argv, int argc)
{
    const runtime::Path file = argv[2];
    const bool withSetting = std::string(argv[3]) != "-";
    const runtime::Text name = withSetting ? Gbk(argv[3]) : runtime::Text();
    std::vector<runtime::ByteBuffer> allowed;
    std::vector<runtime::Text> values;
    for (int i = 5; i < argc; ++i) {
        allowed.push_back(runtime::ReadFile(argv[i]));
        if (withSetting)
            values.push_back(runtime::IniRead(argv[i], name, name));
    }
    return Loop(argv[4], "read", [&](std::size_t) {
        const std::optional<runtime::ByteBuffer> bytes = runtime::TryReadFile(file);
        if (!bytes || std::find(allowed.begin(), allowed.end(), *bytes) == allowed.end())
            return false;
        return !withSetting ||
               std::find(values.begin(), values.end(), runtime::IniRead(file, name, name)) != values.end();
    });
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "setting" && argc == 5) {
        const runtime::Path file = argv[2];
        const runtime::Text name = Gbk(argv[3]);
        return util::IniRewriteKey(file, name, name, Gbk(argv[4])) ? 0 : 1;
    }
    if (mode == "copy" && (argc == 4 || (argc == 5 && std::string(argv[4]) == "fail-flush"))) {
        if (argc == 5) {
            runtime::WriteFaultForTesting fault;
            fault.failFlush = true;
            runtime::SetWriteFaultForTesting(fault);
        }
        return Copy(argv[2], argv[3]) ? 0 : 1;
    }
    if (mode == "read" && argc == 3)
        return runtime::TryReadFile(argv[2]) ? 0 : 1;
    if (mode == "store-loop" && argc >= 6) {
        const runtime::Path file = argv[2];
        const runtime::Text name = Gbk(argv[3]);
        const int values = argc - 5;
        return Loop(argv[4], "stored",
                    [&](std::size_t i) {
                        return util::IniRewriteKey(file, name, name, Gbk(argv[5 + i % values]));
                    })
                   ? 0
                   : 1;
    }
    if (mode == "copy-loop" && argc >= 5) {
        const int sources = argc - 4;
        return Loop(argv[3], "written", [&](std::size_t i) { return Copy(argv[2], argv[4 + i % sources]); })
                   ? 0
                   : 1;
    }
    if (mode == "read-loop" && argc >= 6)
        return ReadLoop(argv, argc) ? 0 : 1;
    return 2;
}
