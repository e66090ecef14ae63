#include "reminder/RecordsHandlers.h"

#include "kit/LabelEx.h"
#include "kit/ListCommands.h"
#include "kit/SuperlistboxEx.h"
#include "reminder/Gbk.h"
#include "reminder/MainWindowDesign.h"
#include "reminder/RecordsFile.h"
#include "reminder/ReminderTable.h"
#include "runtime/DateTime.h"
#include "util/DesktopWindows.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace reminder {
namespace {

// How long one slice of a load may hold the window thread before the window gets its turn.
constexpr qint64 kSliceMs = 25;
int sliceRowsForTesting = 0; // rows per slice instead of the time; 0: by time

void SetStatus(const char* utf8)
{
    if (kit::LabelEx* label = StatusLabel())
        label->SetCaption(Gbk(utf8));
}

// The records of one load on their way into the list, a slice at a time, so that the window keeps answering
// while a large file fills it. A child of the list: it goes with the window.
class RecordsLoad : public QObject
{
  public:
    RecordsLoad(kit::SuperlistboxEx* list, std::vector<LoadedRecord> records, bool whole)
        : QObject(list), list_(list), records_(std::move(records)), whole_(whole)
    {
    }

    // Appends the next slice of rows (all that are left when `all`), then either schedules the next slice
    // or reports the load and goes.
    void AppendSlice(bool all)
    {
        if (finished_)
            return;
        QElapsedTimer timer;
        timer.start();
        ReminderTable* table = Reminders();
        int appended = 0;
        while (next_ < records_.size()) {
            if (!all && appended > 0 &&
                (sliceRowsForTesting > 0 ? appended >= sliceRowsForTesting : timer.elapsed() >= kSliceMs))
                break;
            LoadedRecord& record = records_[next_++];
            const int row = kit::exui_jiaruxiangmu_SuperlistboxEx(list_);
            if (row < 1) {
                next_ = records_.size();
                break;
            }
            kit::exui_zhiwenben_SuperlistboxEx(list_, row, 1, record.number);
            kit::exui_zhiwenben_SuperlistboxEx(list_, row, 2, record.name);
            kit::exui_zhiwenben_SuperlistboxEx(list_, row, 3, record.dueTime);
            kit::exui_zhiwenben_SuperlistboxEx(list_, row, 4, record.eventText);
            kit::exui_zhiwenben_SuperlistboxEx(list_, row, 5, record.status);
            // Stored as an add stores it, so the reminder falls due and is saved again; the entry change
            // also wakes the scan workers.
            if (table)
                table->SetEntry(row, {runtime::TextToDateTime(record.dueTime), std::move(record.name),
                                      std::move(record.eventText), std::move(record.recordLine)});
            record = LoadedRecord{};
            ++appended;
        }
        kit::exui_shuaxin_SuperlistboxEx(list_);
        if (next_ < records_.size()) {
            QTimer::singleShot(0, this, [this] { AppendSlice(false); });
            return;
        }
        Finish();
    }

  private:
    void Finish();

    kit::SuperlistboxEx* list_;
    std::vector<LoadedRecord> records_;
    std::size_t next_ = 0;
    bool whole_;
    bool finished_ = false;
};

QPointer<RecordsLoad> pendingLoad;

void RecordsLoad::Finish()
{
    finished_ = true;
    if (pendingLoad == this)
        pendingLoad.clear();
    records_.clear();
    deleteLater();
    if (whole_) {
        SetStatus("导入成功");
        return;
    }
    SetStatus("导入不完整");
    util::MessageBoxAutoClose(Gbk("记录文件中有无法读取的内容，只导入了其中能读取的记录"), 0, Gbk("提示"));
}

// The rows of a load still under way go into the list now.
void FinishPendingLoad()
{
    if (RecordsLoad* load = pendingLoad.data())
        load->AppendSlice(true);
}

} // namespace

void SetRecordsLoadSliceForTesting(int rows)
{
    sliceRowsForTesting = rows;
}

void OnSaveRecordsClicked()
{
    // Saving in the middle of a load would write only the records loaded so far.
    FinishPendingLoad();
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
    // A second load comes after the first.
    FinishPendingLoad();
    bool readWhole = true;
    std::optional<runtime::Text> text = ReadRecordsFile(RecordsFile(), &readWhole);
    if (!text) {
        util::MessageBoxAutoClose(Gbk("没有找到记录文件"), 0, Gbk("提示"));
        return;
    }
    SetStatus("读取记录成功，请稍后...");
    kit::SuperlistboxEx* list = ReminderList();
    if (!list)
        return;
    bool parsedWhole = true;
    std::vector<LoadedRecord> records = ParseRecords(*text, &parsedWhole);
    text.reset();
    auto* load = new RecordsLoad(list, std::move(records), readWhole && parsedWhole);
    pendingLoad = load;
    load->AppendSlice(false);
}

} // namespace reminder
