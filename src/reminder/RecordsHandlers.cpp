#include "reminder/RecordsHandlers.h"

#include "kit/LabelEx.h"
#include "kit/ListCommands.h"
#include "kit/QtText.h"
#include "kit/SuperlistboxEx.h"
#include "reminder/Gbk.h"
#include "reminder/MainWindowDesign.h"
#include "reminder/RecordsFile.h"
#include "reminder/ReminderTable.h"
#include "runtime/DateTime.h"
#include "runtime/Files.h"
#include "runtime/Paths.h"
#include "util/DesktopWindows.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <vector>

namespace reminder {
namespace {

// How long one slice of a load may hold the window thread before the window gets its turn.
constexpr qint64 kSliceMs = 50;
int sliceRowsForTesting = 0; // rows per slice instead of the time; 0: by time

void SetStatus(const char* utf8)
{
    if (kit::LabelEx* label = StatusLabel())
        label->SetCaption(Gbk(utf8));
}

void ReportMissingFile()
{
    util::MessageBoxAutoClose(Gbk("没有找到记录文件"), 0, Gbk("提示"));
}

// Told apart from a missing file: a user told "not found" may save over records that are still there.
void ReportUnreadableFile()
{
    SetStatus("读取记录失败");
    util::MessageBoxAutoClose(Gbk("记录文件无法读取"), 0, Gbk("提示"));
}

// One load of the records file: the file is read and parsed on a thread of its own, then its records go
// into the list a slice at a time, so that the window keeps answering while a large file fills it. A child
// of the list: it goes with the window, after waiting for its reading thread.
class RecordsLoad : public QObject
{
  public:
    RecordsLoad(kit::SuperlistboxEx* list, runtime::Path path, QString statusBefore)
        : QObject(list), list_(list), path_(std::move(path)), statusBefore_(std::move(statusBefore))
    {
    }
    ~RecordsLoad() override
    {
        if (reader_) {
            reader_->wait();
            ReaderDone();
            delete reader_;
        }
    }
    RecordsLoad(const RecordsLoad&) = delete;
    RecordsLoad& operator=(const RecordsLoad&) = delete;

    void Start()
    {
        reader_ = QThread::create([this] {
            bool readWhole = true;
            std::optional<runtime::Text> text = ReadRecordsFile(path_, &readWhole);
            if (!text) {
                missing_ = !runtime::FileExists(path_);
                readerDone_.store(true, std::memory_order_release);
                return;
            }
            found_ = true;
            bool parsedWhole = true;
            records_ = ParseRecords(*text, &parsedWhole);
            whole_ = readWhole && parsedWhole;
            readerDone_.store(true, std::memory_order_release);
        });
        connect(reader_, &QThread::finished, this, [this] { Parsed(false); });
        reader_->start();
    }

    // The rest of the load at once.
    void Complete()
    {
        reader_->wait();
        if (parsed_)
            AppendSlice(true);
        else
            Parsed(true);
    }

  private:
    // Pairs with the reading thread's last store, so that its results are seen whole (Qt's own hand-over
    // through the thread's end and its signal is made of futexes that the thread sanitizer cannot see).
    void ReaderDone() const { (void)readerDone_.load(std::memory_order_acquire); }

    // The reading thread has finished (window thread).
    void Parsed(bool all)
    {
        if (parsed_)
            return;
        parsed_ = true;
        ReaderDone();
        if (found_) {
            AppendSlice(all);
            return;
        }
        Done();
        if (!missing_) {
            ReportUnreadableFile();
            return;
        }
        // The file went away after the click found it: as if the click had not found it.
        if (kit::LabelEx* label = StatusLabel())
            label->SetCaption(kit::FromQString(statusBefore_));
        ReportMissingFile();
    }

    // Appends the next slice of rows (all that are left when `all`), then either schedules the next slice
    // or reports the load.
    void AppendSlice(bool all)
    {
        if (finished_)
            return;
        QElapsedTimer timer;
        timer.start();
        // The slice's rows enter the table together: one change for the scan workers to look at.
        int firstRow = 0;
        std::vector<ReminderEntry> entries;
        auto store = [&firstRow, &entries] {
            if (ReminderTable* table = Reminders())
                table->SetEntries(firstRow, std::move(entries));
            entries.clear();
        };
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
            // Stored as an add stores it, so the reminder falls due and is saved again.
            if (firstRow + static_cast<int>(entries.size()) != row) {
                store();
                firstRow = row;
            }
            entries.push_back({runtime::TextToDateTime(record.dueTime), std::move(record.name),
                               std::move(record.eventText), std::move(record.recordLine)});
            record = LoadedRecord{};
            ++appended;
        }
        store();
        kit::exui_shuaxin_SuperlistboxEx(list_);
        if (next_ < records_.size()) {
            QTimer::singleShot(0, this, [this] { AppendSlice(false); });
            return;
        }
        Done();
        if (whole_) {
            SetStatus("导入成功");
            return;
        }
        SetStatus("导入不完整");
        util::MessageBoxAutoClose(Gbk("记录文件中有无法读取的内容，只导入了其中能读取的记录"), 0,
                                  Gbk("提示"));
    }

    void Done();

    kit::SuperlistboxEx* list_;
    const runtime::Path path_;
    const QString statusBefore_;
    QThread* reader_ = nullptr;
    bool parsed_ = false;
    bool finished_ = false;
    std::size_t next_ = 0;
    // Written by the reading thread; read here only once it has finished.
    std::atomic<bool> readerDone_{false};
    bool found_ = false;
    bool missing_ = false;
    bool whole_ = true;
    std::vector<LoadedRecord> records_;
};

QPointer<RecordsLoad> pendingLoad;

void RecordsLoad::Done()
{
    finished_ = true;
    if (pendingLoad == this)
        pendingLoad.clear();
    records_ = {};
    deleteLater();
}

// A load still under way completes now.
void FinishPendingLoad()
{
    if (RecordsLoad* load = pendingLoad.data())
        load->Complete();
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
    // The name is resolved now: the current directory at the click counts.
    const runtime::Path path = runtime::AbsolutePath(RecordsFile());
    // Probed without opening: opening a FIFO would block the window until a writer came.
    if (!runtime::IsReadableFile(path)) {
        if (runtime::FileExists(path))
            ReportUnreadableFile();
        else
            ReportMissingFile();
        return;
    }
    kit::SuperlistboxEx* list = ReminderList();
    if (!list)
        return;
    kit::LabelEx* label = StatusLabel();
    auto* load = new RecordsLoad(list, path, label ? label->CaptionText() : QString());
    SetStatus("读取记录成功，请稍后...");
    pendingLoad = load;
    load->Start();
}

} // namespace reminder
