// The executor's speed on a statement-heavy loop,
//   Loop(N) { $A = $A + 1; $B = $A * 3 % 7; };
// run as 1 task and split over 2, 5 and 20 tasks (the turn passes after every statement),
// beside the same loop in Lua 5.4: one plain loop, and as many coroutines that yield after
// each statement, resumed round robin. The "vs_lua" counter is the executor's time over
// Lua's for the same statements; with the statements the same in number, flat figures over
// the task counts show a hand-off whose cost does not grow with the tasks. Runs of one pass
// (one task, and 2, 5 and 20 tasks) show the part of each figure that is the tasks' starts
// rather than their statements, against the same Lua time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <windows.h>

#include "vskexec.h"
#include "vskval.h"
#include "wynplat.h"

namespace {

namespace fs = std::filesystem;

constexpr int kIterations = 20000;
// The long loop's passes: its statements outweigh the task's start.
constexpr int kLongIterations = 1000000;
constexpr int kTaskCounts[] = {2, 5, 20};

// Seconds of processor time the whole process used: the statements run on one thread while
// the host sleeps, so this leaves out the time other programs had the processor.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double Seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

class Host {
  public:
    Host() {
        dir_ = fs::temp_directory_path() / ("vsk_bench_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        fs::remove(dir_ / "STANDARD.DLL");
        fs::create_symlink(fs::path(VSK_BENCH_BIN_DIR) / "STANDARD.DLL", dir_ / "STANDARD.DLL");
        std::ofstream(dir_ / "ONE.SNA") << "$A = 0; " << Body(kIterations);
        std::ofstream(dir_ / "START.SNA") << "$A = 0; " << Body(1);
        std::ofstream(dir_ / "LONG.SNA") << "$A = 0; " << Body(kLongIterations);
        // MANYn starts n - 1 copies of PARTn as further tasks and runs one itself; STARTSn
        // the same with one pass each.
        for (int tasks : kTaskCounts) {
            Many("MANY", "PART", tasks, kIterations / tasks);
            Many("STARTS", "SPART", tasks, 1);
        }
        ctx_ = VSKVAL_Create(GetModuleHandleA(nullptr));
        char sys[MAX_PATH] = {};
        WynPlat_ToSystemPath(dir_.c_str(), sys, sizeof sys);
        for (char* p = sys; *p; ++p) *p = char(std::toupper(static_cast<unsigned char>(*p)));
        std::snprintf(ctx_->execdir, sizeof ctx_->execdir, "%s", sys);
        SetCurrentDirectoryA(sys);
    }
    ~Host() {
        VSKVAL_Delete(ctx_);
        fs::remove_all(dir_);
    }
    void Run(const char* name) {
        VSKVAL_CreateLocal(ctx_, 0, nullptr);
        VSKEXEC_ExecuteTask(ctx_, 0, name);
        while (VSKEXEC_SystemTask(ctx_)) VSKEXEC_HostWait(ctx_);
    }

  private:
    void Many(const std::string& many, const std::string& part, int tasks, int passes) {
        std::string n = std::to_string(tasks);
        std::string body = Body(passes);
        std::ofstream(dir_ / (part + n + ".SNA")) << "$A = 0; " << body;
        std::string text = "TaskSuper(1);";
        for (int t = 1; t < tasks; ++t)
            text += " TaskStart(" + std::to_string(t) + ", \"" + part + n + "\");";
        text += " TaskSuper(0); $A = 0; " + body;
        std::ofstream(dir_ / (many + n + ".SNA")) << text;
    }
    static std::string Body(int n) {
        return "Loop(" + std::to_string(n) + ") { $A = $A + 1; $B = $A * 3 % 7; };";
    }

    fs::path dir_;
    tagVALUAREA* ctx_;
};

Host& TheHost() {
    static Host host;
    return host;
}

const char kLuaOne[] = R"(
local n = ...
local a, b = 0, 0
for i = 1, n do a = a + 1; b = a * 3 % 7 end
)";

const char kLuaMany[] = R"(
local n, tasks = ...
local function body()
  local a, b = 0, 0
  for i = 1, n // tasks do
    a = a + 1; coroutine.yield()
    b = a * 3 % 7; coroutine.yield()
  end
end
local all = {}
for t = 1, tasks do all[t] = coroutine.create(body) end
local live = tasks
while live > 0 do
  live = 0
  for t = 1, tasks do
    if coroutine.status(all[t]) ~= "dead" then coroutine.resume(all[t]); live = live + 1 end
  end
end
)";

// Seconds for one run of a Lua chunk over `iterations` passes, the best of a few, on `clock`.
double LuaSeconds(const char* chunk, int tasks, int iterations = kIterations,
                  double (*clock)() = Seconds) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        double t0 = clock();
        luaL_loadstring(L, chunk);
        lua_pushinteger(L, iterations);
        lua_pushinteger(L, tasks);
        lua_pcall(L, 2, 0, 0);
        best = std::min(best, clock() - t0);
    }
    lua_close(L);
    return best;
}

void Script(benchmark::State& state, const std::string& name, const char* luaChunk, int tasks,
            int statements = 2 * kIterations) {
    Host& host = TheHost();
    double lua = LuaSeconds(luaChunk, tasks);
    double total = 0;
    for (auto _ : state) {
        double t0 = Seconds();
        host.Run(name.c_str());
        total += Seconds() - t0;
    }
    double perRun = total / double(state.iterations());
    state.counters["statements_per_s"] = double(statements) / perRun;
    state.counters["vs_lua"] = perRun / lua;
}

void BM_OneTask(benchmark::State& state) { Script(state, "ONE", kLuaOne, 1); }
// The cost of a statement alone: a loop long enough that the task's start does not count,
// timed in processor time (as Lua's) so that a busy machine moves the figures less.
void BM_Statements(benchmark::State& state) {
    Host& host = TheHost();
    const double lua = LuaSeconds(kLuaOne, 1, kLongIterations, CpuSeconds);
    double best = 1e9;
    for (auto _ : state) {
        double t0 = CpuSeconds();
        host.Run("LONG");
        best = std::min(best, CpuSeconds() - t0);
    }
    double statements = 2.0 * kLongIterations;
    state.counters["ns_per_statement"] = best * 1e9 / statements;
    state.counters["lua_ns_per_statement"] = lua * 1e9 / statements;
    state.counters["vs_lua"] = best / lua;
}
void BM_Tasks(benchmark::State& state) {
    int tasks = int(state.range(0));
    Script(state, "MANY" + std::to_string(tasks), kLuaMany, tasks);
}
// One pass of the loop: what a task costs before its statements (finding and compiling its
// script, its thread), which the one-task figure carries beside the loop.
void BM_TaskStartOnly(benchmark::State& state) { Script(state, "START", kLuaOne, 1, 2); }
void BM_TaskStartsOnly(benchmark::State& state) {
    int tasks = int(state.range(0));
    Script(state, "STARTS" + std::to_string(tasks), kLuaMany, tasks, 2 * tasks);
}
BENCHMARK(BM_TaskStartOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneTask)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Statements)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Tasks)
    ->Arg(kTaskCounts[0])
    ->Arg(kTaskCounts[1])
    ->Arg(kTaskCounts[2])
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskStartsOnly)
    ->Arg(kTaskCounts[0])
    ->Arg(kTaskCounts[1])
    ->Arg(kTaskCounts[2])
    ->Unit(benchmark::kMillisecond);

}  // namespace
