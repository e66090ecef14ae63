/*
 * Joins the program directory with the settings file name on every call.
 */
#include "util/SettingsFile.h"

#include "runtime/Paths.h"

namespace util {

runtime::Path SettingsFilePath()
{
    return runtime::ProgramDirectory() + "/配置.ini";
}

} // namespace util
