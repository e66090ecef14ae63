// How long the program takes to end after the tray menu's 退出: from the choice to the end of its exit
// routines, with nothing under way, and while the scan worker waits for a speech server that does not answer.
#include "kit/EditBox.h"
#include "reminder/AddHandlers.h"
#include "reminder/AppState.h"
#include "reminder/MainWindowDesign.h"
#include "reminder/Program.h"
#include "reminder/ProgramWindows.h"
#include "reminder/ScanWorker.h"
#include "reminder/TrayHandlers.h"
#include "runtime/Ini.h"
#include "runtime/Paths.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Each benchmark stores its figure here under a fixed key ("rest" or "downloading"). After the
// run, main prints a line only if both keys are present, so filtering out either benchmark
// silences it.
std::map<std::string, double> results;
// Counts every request that reaches the server's /gettts handler, incremented on the server's
// threads. The download benchmark compares it with the value it read beforehand, to know the scan
// worker's request has arrived and is now hanging.
std::atomic<int> speechRequests{0};

// Runs the program as its entry routine does; `whenReady` says when to choose 退出.
double MillisecondsToExit(const std::function<void()>& prepare, const std::function<bool()>& whenReady)
{
    // The state and windows are reset before the start, so a run does not inherit the reminders or
    // windows of the previous run.
    reminder::ResetAppState();
    reminder::ResetProgramWindowsForTesting();
    reminder::StartProgram();
    prepare();
    QElapsedTimer sinceExit;
    QTimer poll;
    // Polled every 10 ms inside the event loop. sinceExit stays invalid until the first tick on
    // which whenReady holds, so OnTrayExit is called only once and every later tick returns early.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (sinceExit.isValid() || !whenReady())
            return;
        sinceExit.start();
        reminder::OnTrayExit();
    });
    poll.start(10);
    QApplication::exec();
    reminder::FinishProgram();
    // The elapsed time is read after FinishProgram returns, so the figure runs from the OnTrayExit
    // call to the end of the program's exit routines.
    return static_cast<double>(sinceExit.nsecsElapsed()) / 1e6;
}

void BM_ExitAtRest(benchmark::State& state)
{
    for (auto _ : state) {
        // Nothing is prepared and readiness is always true, so the first 10 ms tick chooses 退出
        // with nothing under way.
        const double ms = MillisecondsToExit([] {}, [] { return true; });
        state.counters["exit_ms"] = ms;
        results["rest"] = ms;
    }
}
BENCHMARK(BM_ExitAtRest)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ExitWhileASpeechDownloadWaits(benchmark::State& state)
{
    for (auto _ : state) {
        const int before = speechRequests.load();
        const double ms = MillisecondsToExit(
            [] {
                // Due one second ahead, so the scan worker soon requests its speech from the
                // server, which holds the request open.
                const QDateTime due = QDateTime::currentDateTime().addSecs(1);
                reminder::NameBox()->SetText("n");
                reminder::TimeBox()->SetText(
                    due.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString());
                reminder::EventBox()->SetText("e");
                reminder::OnAddReminderClicked();
                reminder::StartScanWorker();
            },
            [before] { return speechRequests.load() > before; });
        state.counters["exit_ms"] = ms;
        results["downloading"] = ms;
    }
}
BENCHMARK(BM_ExitWhileASpeechDownloadWaits)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The 0 overwrite flag keeps any platform the caller already set; offscreen is used only when
    // none is set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir programDir;
    QTemporaryDir cacheDir;
    // Files the program puts under TMPDIR land in a directory that QTemporaryDir removes when main
    // returns.
    setenv("TMPDIR", cacheDir.path().toUtf8().constData(), 1);
    const std::string programPath = programDir.path().toStdString();
    runtime::SetProgramDirectoryForTesting(programPath);

    // A speech server that takes requests and never answers until the end.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    httplib::Server server;
    // Each request blocks its server thread until release is set after the benchmarks. The
    // predicate makes wait ignore spurious wake-ups.
    server.Get("/gettts", [&](const httplib::Request&, httplib::Response& response) {
        ++speechRequests;
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        response.set_content("late", "audio/mpeg");
    });
    // The free port chosen here is written into the settings file, so the program's speech
    // requests come to this server.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serverThread([&server] { server.listen_after_bind(); });
    runtime::IniWrite(programPath + "/配置.ini", "TranslationSpeechHostSetting",
                      "TranslationSpeechHostSetting", "127.0.0.1:" + std::to_string(port));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    {
        // Release is set under the mutex and every waiter is then notified, so handlers blocked
        // since the download benchmark can finish before stop() and join().
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    server.stop();
    serverThread.join();
    if (results.count("rest") && results.count("downloading"))
        std::printf("exit after 退出: %.1f ms at rest, %.1f ms while a speech download waits\n",
                    results["rest"], results["downloading"]);
    return 0;
}
