// The list, cookie and encoder routines must grow linearly with their input. Each benchmark runs over a
// range of sizes and reports its fitted complexity (expected: O(N)).

#include "util/Base64.h"
#include "util/Encoding.h"
#include "util/HeadersCookies.h"
#include "util/TextLists.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

namespace {

std::string CommaItems(std::int64_t count)
{
    std::string text;
    for (std::int64_t i = 0; i < count; ++i)
        text += std::to_string(i % 5000) + ",";
    return text;
}

void RemoveDuplicateItemsByDelimiter(benchmark::State& state)
{
    const std::string text = CommaItems(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(util::RemoveDuplicateItems(text, std::string(",")));
    state.SetComplexityN(state.range(0));
}

void RemoveDuplicateCharacters(benchmark::State& state)
{
    std::string text;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        text += static_cast<char>('a' + i % 26);
    for (auto _ : state)
        benchmark::DoNotOptimize(util::RemoveDuplicateItems(text));
    state.SetComplexityN(state.range(0));
}

void MergeManyCookies(benchmark::State& state)
{
    std::string sent;
    std::string received;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        sent += "s" + std::to_string(i) + "=1;";
        received += "s" + std::to_string(2 * i) + "=2;";
    }
    for (auto _ : state) {
        std::string request = sent;
        benchmark::DoNotOptimize(util::MergeCookies(request, received));
    }
    state.SetComplexityN(state.range(0));
}

void UrlEncodeUtf8(benchmark::State& state)
{
    const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(util::UrlEncode(text, false, true));
    state.SetComplexityN(state.range(0));
}

void Base64OfBytes(benchmark::State& state)
{
    const runtime::ByteBuffer data(static_cast<std::size_t>(state.range(0)), 0xA5);
    for (auto _ : state)
        benchmark::DoNotOptimize(util::Base64Encode(data));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(RemoveDuplicateItemsByDelimiter)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();
BENCHMARK(RemoveDuplicateCharacters)->RangeMultiplier(4)->Range(1 << 12, 1 << 22)->Complexity();
BENCHMARK(MergeManyCookies)->RangeMultiplier(4)->Range(1 << 8, 1 << 16)->Complexity();
BENCHMARK(UrlEncodeUtf8)->RangeMultiplier(4)->Range(1 << 12, 1 << 22)->Complexity();
BENCHMARK(Base64OfBytes)->RangeMultiplier(4)->Range(1 << 12, 1 << 22)->Complexity();

// Freed memory stays with the process, so that each size measures the routines' own work rather than the
// first touch of fresh pages, which glibc's trimming and mmap thresholds bring in only above some sizes
// and which costs tens of microseconds a page on some virtual machines.
int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
