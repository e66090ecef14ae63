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

// Mode 1 (also for modes outside 1..2): true exactly when the text is "真" (CP936). Mode 2: the value.
bool TextToBool(const Text& text = {}, bool value = false, int mode = 1);

} // namespace util
