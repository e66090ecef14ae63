// The records file at 1 000, 10 000 and 100 000 records (about 87 bytes each), all expected to grow linearly:
//  - parsing the file's text, and reading plus parsing the file;
//  - saving: the file's text from the table and the atomic write;
//  - the whole load through the 读取记录 handler into the real list and table (the click, then the reading
//    and parsing on their own thread, then the rows in slices), with the time the click itself took
//    (click_ms) and the longest time the window thread went without handling its events (stall_ms), with the
//    scan worker stopped and running; and the whole save through 保存记录;
//  - the regular-expression object over the same text (one match per record), which once grew with the
//    square of the text.
#include "BenchProgram.h"

#include "kit/LabelEx.h"
#include "kit/ListCommands.h"
#include "kit/TimedMessageBox.h"
#include "platform/CodePage.h"
#include "reminder/AppState.h"
#include "reminder/MainWindowDesign.h"
#include "reminder/Program.h"
#include "reminder/ProgramWindows.h"
#include "reminder/RecordsFile.h"
#include "reminder/RecordsHandlers.h"
#include "reminder/ReminderTable.h"
#include "reminder/ScanWorker.h"
#include "runtime/Files.h"
#include "runtime/Paths.h"
#include "util/RegexMatcher.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <malloc.h>
#include <string>

namespace {

runtime::Text Gbk(const std::string& utf8)
{
    return platform::GbkFromUtf8(utf8);
}

// n record lines as the add button writes them.
runtime::Text RecordsOf(std::int64_t n)
{
    const runtime::Text a = Gbk("]    姓名：【张三");
    const runtime::Text b = Gbk("】  时间：{2030-01-01 10:05}   事件：（开会讨论第");
    const runtime::Text c = Gbk("项议题）  <等待执行>") + "\r\n";
    runtime::Text text;
    for (std::int64_t i = 1; i <= n; ++i) {
        const std::string number = std::to_string(i);
        text += "[" + number + a + number + b + number + c;
    }
    return text;
}

void WriteFile(const runtime::Path& path, const runtime::Text& text)
{
    runtime::WriteFile(path, runtime::ByteBuffer(text.begin(), text.end()));
}

// The records file in the current directory, which the program makes its own.
runtime::Path RecordsPath()
{
    return runtime::CurrentDirectory() + "/" + reminder::RecordsFile();
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    bench->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
}

// Long enough that a first, cold call does not stand for the rest.
void RepeatedSizes(benchmark::internal::Benchmark* bench)
{
    Sizes(bench);
    bench->MinTime(2);
}

void BM_ParseRecords(benchmark::State& state)
{
    const runtime::Text text = RecordsOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(reminder::ParseRecords(text));
    state.SetComplexityN(state.range(0));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ParseRecords)->Apply(RepeatedSizes);

void BM_ReadAndParseRecordsFile(benchmark::State& state)
{
    const runtime::Path path = RecordsPath();
    WriteFile(path, RecordsOf(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(reminder::ParseRecords(*reminder::ReadRecordsFile(path)));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadAndParseRecordsFile)->Apply(RepeatedSizes);

void BM_SaveRecordsFile(benchmark::State& state)
{
    const std::vector<reminder::LoadedRecord> records = reminder::ParseRecords(RecordsOf(state.range(0)));
    std::vector<reminder::ReminderEntry> entries;
    for (const reminder::LoadedRecord& record : records)
        entries.push_back({0.0, record.name, record.eventText, record.recordLine});
    const runtime::Path path = RecordsPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(reminder::WriteRecordsFile(
            path, reminder::RecordsText(entries, static_cast<int>(entries.size()))));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveRecordsFile)->Apply(RepeatedSizes);

void BM_LoadThroughTheHandler(benchmark::State& state, bool scanning)
{
    WriteFile(RecordsPath(), RecordsOf(state.range(0)));
    double worstStallMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RestartProgram();
        // The new window's first paints are no part of the load.
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents(QEventLoop::AllEvents);
        state.ResumeTiming();
        // A timer that fires whenever the window thread handles its events: the gaps between its shots are
        // the stalls, the click handler's own run included.
        QElapsedTimer sinceLast;
        double stallMs = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stallMs = std::max(stallMs, sinceLast.nsecsElapsed() / 1e6);
            sinceLast.restart();
        });
        tick.start(0);
        sinceLast.start();
        QElapsedTimer click;
        click.start();
        if (scanning)
            reminder::StartScanWorker();
        reminder::OnLoadRecordsClicked();
        state.counters["click_ms"] = click.nsecsElapsed() / 1e6;
        while (reminder::StatusLabel()->CaptionText() != QStringLiteral(u"导入成功"))
            QApplication::processEvents(QEventLoop::AllEvents);
        stallMs = std::max(stallMs, sinceLast.nsecsElapsed() / 1e6);
        worstStallMs = std::max(worstStallMs, stallMs);
        if (kit::exui_quzongxiangmushu_SuperlistboxEx(reminder::ReminderList()) != state.range(0))
            state.SkipWithError("rows missing");
    }
    state.counters["stall_ms"] = worstStallMs;
    state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(BM_LoadThroughTheHandler, idle, false)->Apply(Sizes)->Iterations(3);
// The scan worker looks at the table at every change while the rows go in.
BENCHMARK_CAPTURE(BM_LoadThroughTheHandler, scanning, true)->Apply(Sizes)->Iterations(3);

void BM_SaveThroughTheHandler(benchmark::State& state)
{
    const runtime::Path path = RecordsPath();
    WriteFile(path, RecordsOf(state.range(0)));
    RestartProgram();
    reminder::OnLoadRecordsClicked();
    while (reminder::StatusLabel()->CaptionText() != QStringLiteral(u"导入成功"))
        QApplication::processEvents(QEventLoop::AllEvents);
    for (auto _ : state)
        reminder::OnSaveRecordsClicked();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveThroughTheHandler)->Apply(RepeatedSizes);

void BM_RegexMatcherOverRecords(benchmark::State& state)
{
    const runtime::Text text = RecordsOf(state.range(0));
    for (auto _ : state) {
        util::RegexMatcher matcher;
        matcher.RegexExecute("^\\[\\d*\\]", text, true);
        if (matcher.RegexMatchCount() != state.range(0))
            state.SkipWithError("matches missing");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RegexMatcherOverRecords)->Apply(RepeatedSizes);

} // namespace

int main(int argc, char** argv)
{
    // Freed memory stays with the process, so that repeated iterations measure the work and not the first
    // touch of fresh pages, which on a busy virtual machine can cost more than the work itself. The load
    // through the handler restarts the program each time and still shows a first load's cost.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QTemporaryDir programDir;
    runtime::SetProgramDirectoryForTesting(QFile::encodeName(programDir.path()).toStdString());
    kit::SetStandingMessageBoxAnswerForTesting(kit::MessageBoxAnswer::PressOk);
    reminder::StartProgram();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reminder::StopScanWorker();
    reminder::FinishProgram();
    return 0;
}
