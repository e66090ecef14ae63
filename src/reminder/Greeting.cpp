/*
 * Joins CP936 texts converted from UTF-8 literals with a reminder's name, due time and event to
 * build the greeting for a due reminder.
 */
#include "reminder/Greeting.h"

#include "reminder/Gbk.h"
#include "runtime/DateTime.h"

namespace reminder {

runtime::Text GreetingText(const ReminderEntry& entry)
{
    return Gbk("你好，") + entry.personName + Gbk("同志，在") + runtime::DateTimeToText(entry.dueTime) +
           Gbk("你有待办事项【") + entry.eventText + Gbk("】需要完成！请及时进行行！");
}

runtime::Text GreetingBoxTitle()
{
    return Gbk("【Velmora提醒】  超过5秒后，信息框将自动关闭");
}

} // namespace reminder
