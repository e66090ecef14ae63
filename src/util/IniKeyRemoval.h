#pragma once

#include "runtime/Types.h"

namespace util {

using runtime::Text;

// The value written into the key so that its line can be found in the file's bytes.
inline constexpr const char* kIniRemoveMarker = "Mark2928198601074334";

// Deletes the key's line from an existing INI file in place, with one line break; the section line and
// every other line stay, whatever they hold (the marker text included). A missing file stays missing. A key
// that was missing leaves its section behind. When the key's line cannot be found in the file's CP936 text
// (a UTF-16 file) or the file cannot be read or replaced, it is left as it was.
void IniRemoveKey(const runtime::Path& file, const Text& section, const Text& key);

// IniRemoveKey on a file's bytes in memory: afterwards they hold what IniRemoveKey leaves in a file that held
// them. False, with the bytes unchanged, where IniRemoveKey leaves the file as it was.
bool IniRemoveKeyBytes(runtime::ByteBuffer& bytes, const Text& section, const Text& key);

// Stores the key anew, its old line removed (as the settings do, so that each keeps one key line): the file
// ends as IniRemoveKey followed by runtime::IniWrite leave it when both land, but is written once, so that
// a failure leaves it as it was, with its old value, and under the file's lock (runtime::UpdateFile), so that
// no other write comes between its read and its write. A missing file is created. False, with the file as it
// was, where runtime::IniWrite would refuse the write or the file cannot be read or replaced.
bool IniRewriteKey(const runtime::Path& file, const Text& section, const Text& key, const Text& value);

// Mode 1 (also for modes outside 1..2): true exactly when the text is "真" (CP936). Mode 2: the value.
bool TextToBool(const Text& text = {}, bool value = false, int mode = 1);

} // namespace util
