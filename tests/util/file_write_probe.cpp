// Writes a file as the program does, as whatever user it was started as: tests start it as an unprivileged
// user through setpriv.
//   file_write_probe setting FILE NAME VALUE   stores one setting as the settings handlers do (the key's old
//                                               line removed and the new one written in one write); NAME
//                                               and VALUE in UTF-8, stored in CP936
//   file_write_probe copy FILE SOURCE [fail-flush]
//                                               writes SOURCE's bytes over FILE, as every save does; with
//                                               fail-flush, flushing them to disk fails
//   file_write_probe read FILE [NAME]           reads FILE as the program reads its files; with NAME, prints
//                                               that setting's value in UTF-8
//   file_write_probe store-loop FILE NAME SECONDS VALUE...
//                                               stores the setting with each value in turn, over and over,
//                                               for that long; fails when a store failed
//   file_write_probe count-loop FILE NAME SECONDS
//                                               stores the setting as 1, 2, 3, ... for that long, each time
//                                               after reading back the value stored before; fails when a
//                                               store failed or a value stored was lost
//   file_write_probe hold FILE KIND             opens FILE for reading only, takes a lock on all of it and
//                                               prints "held" once it has it, then keeps it until killed.
//                                               KIND: flock-exclusive, flock-shared, posix-read, ofd-read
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
#include "runtime/Descriptor.h"
#include "runtime/Files.h"
#include "runtime/Ini.h"
#include "util/IniKeyRemoval.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

// Stores 1, 2, 3, ... and reads each back before the next: another store that read the file before this
// one and wrote it after would bring back an older value.
bool CountLoop(char** argv)
{
    const runtime::Path file = argv[2];
    const runtime::Text name = Gbk(argv[3]);
    std::size_t lost = 0;
    const bool stored = Loop(argv[4], "stored", [&](std::size_t i) {
        if (i > 0 && runtime::IniRead(file, name, name) != std::to_string(i))
            ++lost;
        return util::IniRewriteKey(file, name, name, std::to_string(i + 1));
    });
    std::printf("lost %zu\n", lost);
    return stored && lost == 0;
}

// Takes the lock on a descriptor open for reading only and keeps it; false when it cannot be had.
bool Hold(const char* file, const std::string& kind)
{
    const runtime::Descriptor held(::open(file, O_RDONLY | O_CLOEXEC));
    if (!held.Valid())
        return false;
    bool locked = false;
    if (kind == "flock-exclusive" || kind == "flock-shared") {
        locked = ::flock(held.Get(), kind == "flock-shared" ? LOCK_SH : LOCK_EX) == 0;
    } else if (kind == "posix-read" || kind == "ofd-read") {
        struct flock lock = {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET; // from the start to any end: every byte
        locked = ::fcntl(held.Get(), kind == "posix-read" ? F_SETLKW : F_OFD_SETLKW, &lock) == 0;
    }
    if (!locked)
        return false;
    std::printf("held\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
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
    if (mode == "read" && argc == 4) {
        if (!runtime::TryReadFile(argv[2]))
            return 1;
        const runtime::Text name = Gbk(argv[3]);
        std::printf("%s", platform::Utf8FromGbk(runtime::IniRead(argv[2], name, name)).c_str());
        return 0;
    }
    if (mode == "count-loop" && argc == 5)
        return CountLoop(argv) ? 0 : 1;
    if (mode == "hold" && argc == 4)
        return Hold(argv[2], argv[3]) ? 0 : 1;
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
