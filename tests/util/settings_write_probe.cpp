// Stores one setting as the settings handlers do (key removal, then the write), as whatever user it was
// started as: tests start it as an unprivileged user through setpriv.
//   settings_write_probe FILE NAME VALUE   (NAME and VALUE in UTF-8; the file holds them in CP936)
// Exit code: 0 when the write reported success, 1 when it failed, 2 for wrong arguments.

#include "platform/CodePage.h"
#include "runtime/Ini.h"
#include "util/IniKeyRemoval.h"

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const runtime::Path file = argv[1];
    const runtime::Text name = platform::GbkFromUtf8(argv[2]);
    util::IniRemoveKey(file, name, name);
    return runtime::IniWrite(file, name, name, platform::GbkFromUtf8(argv[3])) ? 0 : 1;
}
