#include "reminder/RecordsHandlers.h"

#include "kit/LabelEx.h"
#include "kit/ListCommands.h"
#include "reminder/Gbk.h"
#include "reminder/MainWindowDesign.h"
#include "reminder/RecordsFile.h"
#include "reminder/ReminderTable.h"
#include "runtime/DateTime.h"
#include "util/DesktopWindows.h"

namespace reminder {
namespace {

void SetStatus(const char* utf8)
{
    if (kit::LabelEx* label = StatusLabel())
        label->SetCaption(Gbk(utf8));
}

} // namespace

void OnSaveRecordsClicked()
{
    const int rows = kit::exui_quzongxiangmushu_SuperlistboxEx(ReminderList());
    const ReminderTable* table = Reminders();
    const runtime::Text text = table ? RecordsText(table->Snapshot(), rows) : runtime::Text();
    if (!WriteRecordsFile(RecordsFile(), text)) {
        util::MessageBoxAutoClose(Gbk("保存记录失败"));
        return;
    }
    SetStatus("保存记录成功");
}

void OnLoadRecordsClicked()
{
    const std::optional<runtime::Text> text = ReadRecordsFile(RecordsFile());
    if (!text) {
        util::MessageBoxAutoClose(Gbk("没有找到记录文件"), 0, Gbk("提示"));
        return;
    }
    SetStatus("读取记录成功，请稍后...");
    kit::SuperlistboxEx* list = ReminderList();
    ReminderTable* table = Reminders();
    for (const LoadedRecord& record : ParseRecords(*text)) {
        const int row = kit::exui_jiaruxiangmu_SuperlistboxEx(list);
        if (row < 1)
            break;
        kit::exui_zhiwenben_SuperlistboxEx(list, row, 1, record.number);
        kit::exui_zhiwenben_SuperlistboxEx(list, row, 2, record.name);
        kit::exui_zhiwenben_SuperlistboxEx(list, row, 3, record.dueTime);
        kit::exui_zhiwenben_SuperlistboxEx(list, row, 4, record.eventText);
        kit::exui_zhiwenben_SuperlistboxEx(list, row, 5, record.status);
        // Stored as an add stores it, so the reminder falls due and is saved again; the entry change also
        // wakes the scan workers.
        if (table)
            table->SetEntry(row, {runtime::TextToDateTime(record.dueTime), record.name, record.eventText,
                                  record.recordLine});
        kit::exui_shuaxin_SuperlistboxEx(list);
    }
    SetStatus("导入成功");
}

} // namespace reminder
