// Writes a file as the program does, as whatever user it was started as: tests start it as an unprivileged
// user through setpriv.
//   file_write_probe setting FILE NAME VALUE   stores one setting as the settings handlers do (the key's old
//                                               line removed and the new one written in one write); NAME
//                                               and VALUE in UTF-8, stored in CP936
//   file_write_probe copy FILE SOURCE          writes SOURCE's bytes over FILE, as every save does
// Exit code: 0 when the write reported success, 1 when it failed, 2 for wrong arguments.

#include "platform/CodePage.h"
#include "runtime/Files.h"
#include "util/IniKeyRemoval.h"

#include <string>

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "setting" && argc == 5) {
        const runtime::Path file = argv[2];
        const runtime::Text name = platform::GbkFromUtf8(argv[3]);
        return util::IniRewriteKey(file, name, name, platform::GbkFromUtf8(argv[4])) ? 0 : 1;
    }
    if (mode == "copy" && argc == 4) {
        const std::optional<runtime::ByteBuffer> bytes = runtime::TryReadFile(argv[3]);
        return bytes && runtime::WriteFile(argv[2], *bytes) ? 0 : 1;
    }
    return 2;
}
