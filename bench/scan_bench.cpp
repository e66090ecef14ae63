// Whole-program measurements of the scan worker with 800 reminders:
//  - processor time over a fixed span with the scan running, against the same program with it stopped;
//  - the largest delay from a reminder's due second to the start of its announcement.
// Speech is served by a local HTTP server; pop-ups are off.
#include "BenchProgram.h"

#include "kit/EditBox.h"
#include "kit/TimedMessageBox.h"
#include "platform/CodePage.h"
#include "reminder/AddHandlers.h"
#include "reminder/AppState.h"
#include "reminder/MainWindowDesign.h"
#include "reminder/Program.h"
#include "reminder/ProgramWindows.h"
#include "reminder/ScanWorker.h"
#include "runtime/Clock.h"
#include "runtime/DateTime.h"
#include "runtime/Ini.h"
#include "runtime/Paths.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Reminders added per run in both benchmarks. The lateness run spreads them at 40 per second,
// giving 800 / 40 = 20 seconds of due times.
constexpr int kReminders = 800;
// Holds "cpu_stopped", "cpu_scanning" and "worst_late_ms" for main to compare and print after all
// benchmarks have run.
std::map<std::string, double> results;

// Processor time of all the process's threads, in milliseconds: 2 s and 500 000 000 ns give 2000 +
// 500 = 2500 ms.
double ProcessCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Keeps the event loop handling timers and posted events for the given span, so the program runs
// normally while it is measured.
void RunEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

runtime::Text Gbk(const char* utf8)
{
    return platform::GbkFromUtf8(utf8);
}

// Each field is zero-padded to its width, matching the "yyyy-MM-dd hh:mm:ss" form the time box is
// given elsewhere.
std::string TimeText(runtime::DateTime value)
{
    const runtime::DateParts p = runtime::DateTimeToParts(value);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return text;
}

// Adds a reminder through the add button, due `secondsAhead` from now.
void AddReminderDueIn(int index, std::int64_t secondsAhead)
{
    // The due time is typed into the three boxes as a user would, then added through the same
    // click handler the add button uses.
    const runtime::DateTime due = runtime::AddSeconds(runtime::CurrentDateTime(), secondsAhead);
    reminder::NameBox()->SetText("n" + std::to_string(index));
    reminder::TimeBox()->SetText(TimeText(due));
    reminder::EventBox()->SetText(Gbk("测试"));
    reminder::OnAddReminderClicked();
}

void BM_ProcessorTimeWith800Reminders(benchmark::State& state)
{
    // Arg 0 measures the program with the worker stopped and arg 1 with it running. main divides
    // the second figure by the first.
    const bool scanning = state.range(0) == 1;
    for (auto _ : state) {
        // Each run starts from a fresh program, so the 800 reminders of one run are not added on
        // top of the previous run's reminders.
        RestartProgram();
        for (int i = 1; i <= kReminders; ++i)
            AddReminderDueIn(i, 86400 + i); // due tomorrow: nothing is announced during the span
        if (scanning)
            reminder::StartScanWorker();
        const double before = ProcessCpuMs();
        RunEventLoopFor(5000);
        const double used = ProcessCpuMs() - before;
        // The worker is stopped in both cases (with Arg 0 it was never started), so the next
        // benchmark begins without a worker running.
        reminder::StopScanWorker();
        state.counters["cpu_ms"] = used;
        results[scanning ? "cpu_scanning" : "cpu_stopped"] = used;
    }
}
BENCHMARK(BM_ProcessorTimeWith800Reminders)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LatenessWith800RemindersDueAcross20s(benchmark::State& state)
{
    for (auto _ : state) {
        RestartProgram();
        std::mutex mutex;
        double worstMs = 0;
        std::atomic<int> announced{0};
        // The hook may run on the worker's thread while main waits in the event loop, so worstMs
        // is guarded by the mutex and the count is atomic.
        reminder::SetAnnouncementHookForTesting([&](const reminder::ReminderEntry& entry) {
            // Milliseconds since the start of the due second on the wall clock.
            const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
            const runtime::DateTime nowSecond = runtime::SystemDateTime();
            // Whole seconds between the due second and the current second, times 1000, plus the
            // milliseconds already into the current second. For example, one second late with 250
            // ms into that second gives 1000 + 250 = 1250 ms.
            const double lateMs = runtime::SecondsBetween(entry.dueTime, nowSecond) * 1000.0 + nowMs % 1000;
            std::lock_guard lock(mutex);
            worstMs = std::max(worstMs, lateMs);
            ++announced;
        });
        for (int i = 0; i < kReminders; ++i)
            AddReminderDueIn(i + 1, 3 + i / 40); // 40 reminders in each of 20 seconds
        reminder::StartScanWorker();
        // 25 s covers the last due time, about 22 s after it was added, with a margin.
        RunEventLoopFor(25000);
        reminder::StopScanWorker();
        // Cleared before the iteration ends, because the hook captures locals that go out of scope
        // there.
        reminder::SetAnnouncementHookForTesting({});
        state.counters["worst_late_ms"] = worstMs;
        // Shows whether all 800 reminders were announced within the span.
        state.counters["announced"] = announced.load();
        results["worst_late_ms"] = worstMs;
    }
}
BENCHMARK(BM_LatenessWith800RemindersDueAcross20s)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QTemporaryDir programDir;
    QTemporaryDir cacheDir;
    setenv("TMPDIR", cacheDir.path().toUtf8().constData(), 1);
    runtime::SetProgramDirectoryForTesting(programDir.path().toStdString());
    kit::SetStandingMessageBoxAnswerForTesting(kit::MessageBoxAnswer::PressOk);

    httplib::Server server;
    // Not an MP3: the speech routine refuses it, so nothing is written or decoded here.
    server.Get("/gettts", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("speech", "audio/mpeg");
    });
    // The free port is written into the settings file, so the program's speech requests reach this
    // server.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serverThread([&server] { server.listen_after_bind(); });
    runtime::IniWrite(programDir.path().toStdString() + "/配置.ini",
                      "TranslationSpeechHostSetting", "TranslationSpeechHostSetting",
                      "127.0.0.1:" + std::to_string(port));

    // The program is started once here. Each benchmark restarts it through RestartProgram, and the
    // calls that follow end the last instance.
    reminder::StartProgram();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reminder::StopScanWorker();
    reminder::FinishProgram();
    server.stop();
    serverThread.join();

    // The ratio is printed only when the stopped figure is positive, which avoids a division by
    // zero.
    if (results.count("cpu_stopped") && results["cpu_stopped"] > 0)
        std::printf("processor time ratio, scanning / stopped: %.2f\n",
                    results["cpu_scanning"] / results["cpu_stopped"]);
    if (results.count("worst_late_ms"))
        std::printf("largest delay from due second to announcement: %.0f ms (budget 1000 ms)\n",
                    results["worst_late_ms"]);
    return 0;
}
