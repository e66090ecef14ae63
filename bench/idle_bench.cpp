// Idle cost of the whole program: processor time and voluntary context switches (wake-ups) of the process
// over a fixed span, for
//  - a bare window of the main window's size whose one label shows the time, updated every second (baseline);
//  - the program at rest (its clock writes the title every second);
//  - the program with 800 reminders due tomorrow and the scan running.
// The windows are shown on a private X server (Xvfb) when there is one, as a user sees them; else offscreen.
// VELMORA_IDLE_SECONDS sets the span (default 20).
#include "kit/EditBox.h"
#include "reminder/AddHandlers.h"
#include "reminder/AppState.h"
#include "reminder/MainWindowDesign.h"
#include "reminder/Program.h"
#include "reminder/ProgramWindows.h"
#include "reminder/ScanWorker.h"
#include "reminder/TrayHandlers.h"
#include "runtime/Paths.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace {

std::map<std::string, double> results;

int SpanSeconds()
{
    const char* text = std::getenv("VELMORA_IDLE_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 20;
}

void RunEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Usage
{
    double cpuMs = 0;
    long wakeUps = 0; // voluntary context switches of all threads
};

Usage ProcessUsage()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6, usage.ru_nvcsw};
}

int ThreadCount()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0)
            return std::atoi(line.c_str() + 8);
    }
    return 0;
}

constexpr int kSettleMs = 2000;

void Record(benchmark::State& state, const std::string& name, const Usage& before, const Usage& after)
{
    const double perMinute = 60.0 / SpanSeconds();
    const double cpu = (after.cpuMs - before.cpuMs) * perMinute;
    const double wakeUps = static_cast<double>(after.wakeUps - before.wakeUps) * perMinute;
    state.counters["cpu_ms_per_min"] = cpu;
    state.counters["wakeups_per_min"] = wakeUps;
    state.counters["threads"] = ThreadCount();
    results[name + "_cpu"] = cpu;
    results[name + "_wakeups"] = wakeUps;
    results[name + "_threads"] = ThreadCount();
}

void BM_BareWindowWithA1HzLabel(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget window;
        window.resize(780, 480);
        auto* label = new QLabel(&window);
        label->setGeometry(8, 5, 400, 20);
        QTimer clock;
        QObject::connect(&clock, &QTimer::timeout, label, [label] {
            label->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        });
        clock.start(1000);
        window.show();
        RunEventLoopFor(kSettleMs);
        const Usage before = ProcessUsage();
        RunEventLoopFor(SpanSeconds() * 1000);
        Record(state, "bare", before, ProcessUsage());
    }
}
BENCHMARK(BM_BareWindowWithA1HzLabel)->Iterations(1)->Unit(benchmark::kMillisecond);

// Runs the program as its entry routine does, `prepare` right after start-up, and leaves it through the tray
// menu's 退出 once the span is measured.
void MeasureProgram(benchmark::State& state, const std::string& name, const std::function<void()>& prepare)
{
    reminder::ResetAppState();
    reminder::ResetProgramWindowsForTesting();
    reminder::StartProgram();
    prepare();
    Usage before;
    Usage after;
    QTimer::singleShot(kSettleMs, [&] {
        before = ProcessUsage();
        QTimer::singleShot(SpanSeconds() * 1000, [&] {
            after = ProcessUsage();
            reminder::OnTrayExit();
        });
    });
    QApplication::exec();
    reminder::FinishProgram();
    Record(state, name, before, after);
}

void BM_ProgramAtRest(benchmark::State& state)
{
    for (auto _ : state)
        MeasureProgram(state, "program", [] {});
}
BENCHMARK(BM_ProgramAtRest)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ProgramScanningWith800Reminders(benchmark::State& state)
{
    for (auto _ : state) {
        MeasureProgram(state, "scanning", [] {
            const QDateTime tomorrow = QDateTime::currentDateTime().addDays(1);
            for (int i = 1; i <= 800; ++i) {
                reminder::NameBox()->SetText("n" + std::to_string(i));
                reminder::TimeBox()->SetText(
                    tomorrow.addSecs(i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString());
                reminder::EventBox()->SetText("e");
                reminder::OnAddReminderClicked();
            }
            reminder::StartScanWorker();
        });
    }
}
BENCHMARK(BM_ProgramScanningWith800Reminders)->Iterations(1)->Unit(benchmark::kMillisecond);

// A private X server on a free display; empty when there is none.
QString StartXServer(QProcess& server)
{
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("1280x1024x24")});
    if (!server.waitForStarted(5000))
        return {};
    while (!server.canReadLine()) {
        if (!server.waitForReadyRead(10000))
            return {};
    }
    return QStringLiteral(":") + QString::fromLatin1(server.readLine().trimmed());
}

} // namespace

int main(int argc, char** argv)
{
    QProcess xserver;
    if (!std::getenv("QT_QPA_PLATFORM")) {
        const QString display = StartXServer(xserver);
        setenv("QT_QPA_PLATFORM", display.isEmpty() ? "offscreen" : "xcb", 1);
        if (!display.isEmpty())
            setenv("DISPLAY", display.toLatin1().constData(), 1);
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::printf("platform: %s\n", QApplication::platformName().toLatin1().constData());
    QTemporaryDir programDir;
    runtime::SetProgramDirectoryForTesting(programDir.path().toStdString());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double bareCpu = results["bare_cpu"];
    const double bareWakeUps = results["bare_wakeups"];
    for (const char* name : {"program", "scanning"}) {
        const std::string key = name;
        if (!results.count(key + "_cpu"))
            continue;
        std::printf(
            "%-9s cpu %.1f ms/min (bare window %.1f, ratio %.2f), wake-ups %.0f /min (bare window %.0f, "
            "ratio %.2f), threads %.0f (bare window %.0f)\n",
            name, results[key + "_cpu"], bareCpu, bareCpu > 0 ? results[key + "_cpu"] / bareCpu : 0.0,
            results[key + "_wakeups"], bareWakeUps,
            bareWakeUps > 0 ? results[key + "_wakeups"] / bareWakeUps : 0.0, results[key + "_threads"],
            results["bare_threads"]);
    }
    xserver.terminate();
    xserver.waitForFinished(5000);
    return 0;
}
