// run.sh as the README runs it, from the user's own folder, after its build (a copy beside a
// set-up that has nothing left to do, and a build folder whose program folder is the test's):
// the files the user names by relative paths are the user's, and a headless run whose game
// hands back to the front-end ends with the game. And the README's examples on the virtual clock
// that hand over to the front-end, as written: in a real window the front-end waits for the
// player asleep; headless, where nobody can answer it, it ends and the set with it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../common/child_process.h"
#include "../common/process_log.h"
#include "../common/run_folder.h"
#include "../common/runtime_folder.h"
#include "../common/wait_for.h"
#include "../game/program_run.h"

namespace fs = std::filesystem;

namespace {

using programrun::BoundMs;
using programrun::ReadText;
using programrun::Tail;

class RunSh : public RunFolderTest {
  protected:
    RunSh() : RunFolderTest(true) {}
    void SetUp() override {
        RunFolderTest::SetUp();
        if (HasFatalFailure()) return;
        user = run + "/user";
        repo = run + "/repo";
        ASSERT_TRUE(MakeRuntimeFolder(run + "/rt"));
        fs::create_directories(user + "/shots");
        programrun::MakeProgramFolder(binDir, folder);
        MakeRunShClone(WYN_SOURCE_DIR "/run.sh", repo, run);
    }
    void TearDown() override {
        for (int pid : processlog::StartedPids(ReadText(user + "/process.log")))
            if (processlog::Running(pid)) kill(pid, SIGKILL);
        children.KillAll();
    }
    // `bash run.sh arguments` in the user's folder with `env` over this process's
    // environment, headless; its exit code (-1: still running after the bound).
    int RunScript(std::map<std::string, std::string> env, std::vector<std::string> arguments = {}) {
        env["WYN_HEADLESS"] = "1";
        env["WYN_RUNTIME_DIR"] = run + "/rt";
        env["WYN_PROGRAM_DIR"] = folder;
        std::vector<std::string> argv = {"/bin/bash", repo + "/run.sh"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const pid_t pid = children.Start(argv, env, user, user + "/err");
        return pid ? children.WaitShellCode(pid, static_cast<int>(BoundMs(120))) : -2;
    }
    std::string Diagnosis() const {
        return "\n--- process log:\n" + Tail(ReadText(user + "/process.log")) + "--- stderr:\n" +
               Tail(ReadText(user + "/err"));
    }
    std::string user, repo;  // the user's folder; the repository's copy
    ChildProcesses children;
};

// The README's headless example, its files named from the user's folder: the replay is read
// (the game closes after three seconds and ends with 0), and what the run writes lands there.
// The build's own tools, which link the platform layer too, stay out of the user's process log
// (the set-up here runs one).
TEST_F(RunSh, RelativePathsAreTheUsersFolder) {
    std::ofstream(repo + "/scripts/setup.sh") << "'" << binDir << "/platinfo' >/dev/null\n";
    std::ofstream(user + "/close.txt") << "3000 close\n";
    const int code = RunScript({{"WYN_MAIN", "wyntower"},
                                {"WYN_CLOCK", "virtual"},
                                {"WYN_GAME_FRAME_MS", "33"},
                                {"WYN_MSGBOX_ANSWERS", "6"},
                                {"WYN_REPLAY", "close.txt"},
                                {"WYN_PROCESS_LOG", "process.log"},
                                {"WYN_GAME_TRACE", "trace.txt"},
                                {"WYN_MSGBOX_LOG", "boxes.txt"},
                                {"WYN_SCREENSHOT", "shots/%p.png"},
                                {"WYN_AUDIO_CAPTURE", "sound.wav"}});
    EXPECT_EQ(code, 0) << Diagnosis();
    EXPECT_EQ(ReadText(user + "/err").find("cannot be read"), std::string::npos) << Diagnosis();
    EXPECT_NE(ReadText(user + "/process.log").find(" end wyntower "), std::string::npos)
        << Diagnosis();
    EXPECT_EQ(ReadText(user + "/process.log").find(" platinfo "), std::string::npos)
        << "the build's run is in the set's log" << Diagnosis();
    EXPECT_NE(ReadText(user + "/trace.txt").find("phase "), std::string::npos) << Diagnosis();
    EXPECT_NE(ReadText(user + "/boxes.txt").find("[MessageBox] "), std::string::npos);
    EXPECT_TRUE(fs::exists(user + "/sound.wav"));
    EXPECT_TRUE(fs::exists(user + "/shots/wyntower.png"));
}

// The game on its own plays a stage of one game minute to its end and hands back to the
// front-end, which nobody could answer headless: run.sh returns with the game's code and
// leaves nothing running.
TEST_F(RunSh, AHeadlessHandBackEndsWithTheGame) {
    const std::string make =
        "'" + binDir + "/stagemake' '" + folder + "' '" WYN_SHORT_STAGE "' >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const int code = RunScript({{"WYN_MAIN", "wyntower"},
                                {"WYN_CLOCK", "virtual"},
                                {"WYN_GAME_FRAME_MS", "33"},
                                {"WYN_PROCESS_LOG", user + "/process.log"}},
                               {"rjtt", "notclear"});
    EXPECT_EQ(code, 0) << Diagnosis();
    const std::string log = ReadText(user + "/process.log");
    EXPECT_NE(log.find(" start standby "), std::string::npos) << "handed back" << Diagnosis();
    EXPECT_NE(log.find(" end wyntower "), std::string::npos) << Diagnosis();
    for (int pid : processlog::StartedPids(log))
        EXPECT_FALSE(processlog::Running(pid)) << "process " << pid << Diagnosis();
}

// The processor time process `pid` has had, in clock ticks (-1 when it is gone).
long ProcessorTicks(int pid) {
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stol(field);
        if (i == 15) system = std::stol(field);
    }
    return user + system;
}

// The README's real-window replay: `WYN_MAIN=wyntower WYN_CLOCK=virtual WYN_GAME_FRAME_MS=99
// WYN_REPLAY=<stage01.replay> bash run.sh`. The game plays the sample stage by its replay on the
// virtual clock, then hands back to the front-end, which has nothing to replay: it runs on the
// real clock and waits for the player asleep between its looks, not polling as fast as the
// machine goes (it had most of a processor). Ctrl+C ends the set.
TEST_F(RunSh, TheRealWindowReplayHandsBackToAFrontEndThatWaitsAsleep) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (the test script provides one)";
    const std::string make = "'" + binDir + "/stagemake' '" + folder +
                             "' '" WYN_SOURCE_DIR "/data/stages/rjtt/stage01.stage' >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const std::string log = user + "/process.log";
    const pid_t sh = children.Start(
        {"/bin/bash", repo + "/run.sh"},
        {{"WYN_HEADLESS", ""},
         {"WYN_BACKEND", "sdl"},
         {"WYN_MAIN", "wyntower"},
         {"WYN_CLOCK", "virtual"},
         {"WYN_GAME_FRAME_MS", "99"},
         {"WYN_REPLAY", WYN_SOURCE_DIR "/tests/game/frame/stages/rjtt/stage01.replay"},
         {"WYN_RUNTIME_DIR", run + "/rt"},
         {"WYN_PROGRAM_DIR", folder},
         {"WYN_PROCESS_LOG", log},
         {"ASAN_OPTIONS", "detect_leaks=0"}},
        user, user + "/err");
    ASSERT_NE(sh, 0);
    // The front-end stands once it has closed the stand-by window that launched it.
    int frontEnd = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string text = ReadText(log);
            const size_t start = text.find(" start standby ");
            if (start == std::string::npos ||
                text.find(" end standby ", start) == std::string::npos)
                return false;
            const size_t line = text.rfind('\n', start);
            const auto started =
                processlog::StartedPids(text.substr(line == std::string::npos ? 0 : line + 1));
            if (started.empty()) return false;
            frontEnd = started.front();
            return true;
        },
        static_cast<int>(BoundMs(240))))
        << "the game did not hand back to the front-end" << Diagnosis();
    ASSERT_TRUE(processlog::Running(frontEnd)) << Diagnosis();
    const std::string environment = ReadText("/proc/" + std::to_string(frontEnd) + "/environ");
    EXPECT_EQ(environment.find("WYN_CLOCK=virtual"), std::string::npos)
        << "the front-end was handed the virtual clock";
    // Its processor time while it waits for the player, against the real time that passed.
    const long ticks = sysconf(_SC_CLK_TCK);
    const long before = ProcessorTicks(frontEnd);
    const long t0 = programrun::MonotonicMs();
    usleep(3000000);
    const long used = ProcessorTicks(frontEnd) - before;
    const long waited = programrun::MonotonicMs() - t0;
    EXPECT_LT(used * 1000 / ticks, waited / 2)
        << "the front-end used " << used * 1000 / ticks << " ms of processor time in " << waited
        << " ms while it waited for the player";
    ASSERT_EQ(kill(sh, SIGINT), 0);
    EXPECT_EQ(children.WaitShellCode(sh, static_cast<int>(BoundMs(60))), 128 + SIGINT)
        << Diagnosis();
    for (int pid : processlog::StartedPids(ReadText(log)))
        EXPECT_FALSE(processlog::Running(pid)) << "process " << pid << Diagnosis();
}

// The README's headless demo, run in the program folder as written: `WYN_HEADLESS=1
// WYN_CLOCK=virtual WYN_DEMO_TRACE=t.txt ./wyndemoa 0 MENU`. The tour runs out and hands back
// to the front-end, which nobody can answer headless with nothing to replay: it says so and
// ends, the stand-by window leaves, and nothing of the set is left.
TEST_F(RunSh, TheHeadlessDemoEndsWithItsSet) {
    const std::string log = user + "/process.log";
    const pid_t sh = children.Start(
        {"/bin/sh", "-c",
         "WYN_HEADLESS=1 WYN_CLOCK=virtual WYN_DEMO_TRACE=t.txt ./wyndemoa 0 MENU"},
        {{"WYN_RUNTIME_DIR", run + "/rt"}, {"WYN_PROGRAM_DIR", folder}, {"WYN_PROCESS_LOG", log}},
        folder, user + "/err");
    ASSERT_NE(sh, 0);
    EXPECT_EQ(children.WaitShellCode(sh, static_cast<int>(BoundMs(300))), 0) << Diagnosis();
    const std::string trace = ReadText(folder + "/t.txt");
    EXPECT_NE(trace.find("handback 1 [vsk33.exe] [MENU]\n"), std::string::npos) << Tail(trace);
    // The stand-by window and the front-end end on their own, about when the demo does.
    const std::vector<int> started = processlog::StartedPids(ReadText(log));
    EXPECT_EQ(started.size(), 2u) << Diagnosis();
    for (int pid : started)
        EXPECT_TRUE(WaitFor([pid] { return !processlog::Running(pid); }))
            << "process " << pid << Diagnosis();
    EXPECT_NE(ReadText(log).find(" end vsk33 "), std::string::npos) << Diagnosis();
    EXPECT_NE(ReadText(user + "/err").find("nobody can answer the front-end"), std::string::npos)
        << Diagnosis();
}

}  // namespace
