#pragma once

#include "runtime/Types.h"

namespace util {

// The program's settings file, 配置.ini in the program directory; built anew for every read and write, so
// that it follows the program directory.
runtime::Path SettingsFilePath();

} // namespace util
