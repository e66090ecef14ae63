#pragma once

#include "runtime/Types.h"

// Folders that only this user can write, for files whose names anyone can guess: nobody else can place
// an entry, a link or a FIFO under such a name inside them.
namespace runtime {

// True when the path itself (not a link) is a directory of the effective user that neither group nor
// others may write.
bool IsPrivateFolder(const Path& path);

// Makes the folder with mode 0700 when it is missing; true when the path is then a private folder. False
// when another user, a link or a file holds the name.
bool MakePrivateFolder(const Path& path);

// Makes a new private folder named `prefix` plus six random characters; its path, or "" when none can be
// made.
Path MakeNewPrivateFolder(const Path& prefix);

} // namespace runtime
