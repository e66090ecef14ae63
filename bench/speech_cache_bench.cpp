// SpeakViaInet on a cache hit (one digest, then a read and MP3 check of the cache file's start) against a
// cache miss (a request to a local server and a file write), measured in the same run; prints the miss/hit
// ratio.

#include "runtime/Mp3Player.h"
#include "runtime/Paths.h"
#include "util/SpeakViaInet.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

namespace {

// The speech service: answers every Speak request with the same short MP3.
class LocalSpeechService
{
  public:
    LocalSpeechService()
    {
        std::ifstream in(std::string(VELMORA_TEST_DATA_DIR) + "/tone.mp3", std::ios::binary);
        const std::string tone{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        server_.Get(".*", [tone](const httplib::Request&, httplib::Response& response) {
            response.set_content(tone, "audio/mpeg");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() is ignored until the accept loop runs.
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~LocalSpeechService()
    {
        server_.stop();
        thread_.join();
    }
    int Port() const { return port_; }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
};

struct Environment
{
    QTemporaryDir root;
    LocalSpeechService service;

    Environment()
    {
        const std::string dir = root.path().toStdString();
        std::filesystem::create_directory(dir + "/tmp");
        setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR"); // the cache is then a folder in TMPDIR, removed with it
        runtime::SetProgramDirectoryForTesting(dir);
        const std::string host = "127.0.0.1:" + std::to_string(service.Port());
        // "配置.ini", the settings file, in UTF-8 on disk.
        std::ofstream(dir + "/\xE9\x85\x8D\xE7\xBD\xAE.ini", std::ios::binary)
            << "[TranslatorSpeakHostSetting]\r\nTranslatorSpeakHostSetting=" << host << "\r\n";
        runtime::Mp3Player::Instance().SetOutputForTesting("test");
    }
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

void BM_SpeakCacheHit(benchmark::State& state)
{
    Env();
    const std::string text = "\xC4\xE3\xBA\xC3"; // "你好"
    util::SpeakViaInet(text);                    // fills the cache
    for (auto _ : state)
        util::SpeakViaInet(text);
}
BENCHMARK(BM_SpeakCacheHit);

void BM_SpeakCacheMiss(benchmark::State& state)
{
    Env();
    long counter = 0;
    for (auto _ : state)
        util::SpeakViaInet("miss " + std::to_string(counter++));
}
BENCHMARK(BM_SpeakCacheMiss);

// Keeps the console output and remembers each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                perIteration[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto hit = reporter.perIteration.find("BM_SpeakCacheHit");
    const auto miss = reporter.perIteration.find("BM_SpeakCacheMiss");
    if (hit != reporter.perIteration.end() && miss != reporter.perIteration.end() && hit->second > 0)
        std::printf("cache miss / cache hit time ratio: %.1f\n", miss->second / hit->second);
    runtime::Mp3Player::Instance().Stop();
    runtime::Mp3Player::Instance().WaitUntilIdleForTesting(std::chrono::seconds(10));
    benchmark::Shutdown();
    return 0;
}
