// The compiler's time per megabyte of source, for sources of 1, 4 and 16 MB: statements,
// calls with strings and a macro (so pass 1 runs twice and inserts text), compiled from
// memory as the executor compiles a script it has read. Flat "ms_per_MB" figures over the
// sizes show a compile whose time grows with the source, not with its square; "vs_memcpy" is
// the compile's time over a copy of the same bytes in the same process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "vskcomp.h"
#include "vsktask.h"

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A source of `mb` megabytes.
std::string Source(int mb) {
    const std::string lines = "$1 = 1;\nPrint(\"text\", VSKRED + $1);\n";
    const size_t size = size_t(mb) << 20;
    std::string text;
    text.reserve(size + lines.size());
    while (text.size() < size) text += lines;
    return text;
}

// Seconds for one compile of `source`, or a negative number when it failed.
double Compile(const std::string& source) {
    auto* text = static_cast<BYTE*>(VSKTASK_AllocMemory(nullptr, source.size() + 2));
    std::memcpy(text, source.data(), source.size());
    text[source.size()] = 0x1A;
    tagCOMPBLOCK job{};
    std::strcpy(job.name, "BENCH.SNA");
    job.lpoldtop = job.lpold = text;
    job.oldsize = DWORD(source.size() + 2);
    double t0 = CpuSeconds();
    int ok = VSKCOMP_Comp(&job);
    double seconds = CpuSeconds() - t0;
    VSKTASK_FreeMemory(nullptr, ok ? job.lpnewtop : job.lpoldtop);
    return ok ? seconds : -1;
}

// The best of a few copies of the source's bytes.
double CopySeconds(const std::string& source) {
    std::vector<char> to(source.size());
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        double t0 = CpuSeconds();
        std::memcpy(to.data(), source.data(), source.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        best = std::min(best, CpuSeconds() - t0);
    }
    return best;
}

void BM_CompilePerMB(benchmark::State& state) {
    const int mb = int(state.range(0));
    const std::string source = Source(mb);
    const double copy = CopySeconds(source);
    double best = 1e9;
    for (auto _ : state) {
        double seconds = Compile(source);
        if (seconds < 0) {
            state.SkipWithError("the source did not compile");
            return;
        }
        best = std::min(best, seconds);
    }
    state.counters["ms_per_MB"] = best * 1e3 / double(mb);
    state.counters["vs_memcpy"] = best / copy;
}
BENCHMARK(BM_CompilePerMB)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
