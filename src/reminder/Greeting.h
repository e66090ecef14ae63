#pragma once

#include "reminder/ReminderTable.h"
#include "runtime/Types.h"

namespace reminder {

// "你好，" name "同志，在" due time "你有待办事项【" event "】需要完成！请及时进行行！"
runtime::Text GreetingText(const ReminderEntry& entry);

// Title of the box that shows a due reminder's greeting.
runtime::Text GreetingBoxTitle();

} // namespace reminder
