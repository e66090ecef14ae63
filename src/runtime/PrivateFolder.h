#pragma once

#include "runtime/Descriptor.h"
#include "runtime/Types.h"

// Folders that only this user can write, for files whose names anyone can guess: nobody else can place an
// entry, a link or a FIFO under such a name inside them. A folder is opened once and checked on what was
// opened; whoever may rename entries in its parent can swap the name afterwards, but not what is open.
namespace runtime {

// The folder at the path, opened as the base of other calls (it need not be readable); no descriptor for
// anything else. With LastLink::Refuse a link in its last part is no folder.
enum class LastLink { Follow, Refuse };
Descriptor OpenFolder(const Path& path, LastLink link);

// True when the open folder belongs to the effective user and neither group nor others may write in it.
bool IsClosedToOthers(const Descriptor& folder);

// The folder `name` inside the open folder `parent`, made with mode 0700 when missing and opened without
// following a link. It must be the user's own; wider modes are narrowed to 0700. No descriptor when the name
// holds something else, another user's folder, or one that cannot be narrowed.
Descriptor OpenPrivateFolder(const Descriptor& parent, const Path& name);

// A new private folder inside `parent`, named `prefix` plus six random characters.
struct NamedFolder
{
    Path name;
    Descriptor folder;
};
NamedFolder MakeNewPrivateFolder(const Descriptor& parent, const Path& prefix);

// Removes the files in the open folder, then the folder itself from `parent` when `name` there is still it
// and it is empty. A folder of the user's inside it is left, and with it the folder.
void RemovePrivateFolder(const Descriptor& parent, const Path& name, const Descriptor& folder);

} // namespace runtime
