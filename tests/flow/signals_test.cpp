// Signals end the programs of the set on a desktop as they do headless: SIGTERM (a kill, or
// `timeout`) ends each program with the shell's code 143, SIGINT to run.sh (Ctrl+C in its
// terminal) ends every program of the set, then run.sh with 130, and a game ended by a signal
// makes run.sh return what a shell would, or 1 where run.sh cannot know the signal, never 0.
// Real windows (the SDL backend) on the display the test script provides; every wait is for an
// event, with a generous bound.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

class Signals : public RunFolderTest {
  protected:
    // Short: the programs' message sockets live in the run folder.
    Signals() : RunFolderTest(true) {}
    void SetUp() override {
        RunFolderTest::SetUp();
        if (HasFatalFailure()) return;
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no display (the test script provides one)";
        ASSERT_TRUE(MakeRuntimeFolder(run + "/rt"));
        programrun::MakeProgramFolder(binDir, folder);
    }
    // Whatever a failed case left running, by the pids of its own log.
    void TearDown() override {
        for (int pid : processlog::StartedPids(ReadText(run + "/process.log")))
            if (processlog::Running(pid)) kill(pid, SIGKILL);
        children.KillAll();
    }
    // The programs on the desktop, on the real clock, in the run's program folder.
    std::map<std::string, std::string> Desktop() const {
        return {{"WYN_HEADLESS", ""},
                {"WYN_BACKEND", "sdl"},
                {"WYN_CLOCK", ""},
                {"WYN_PROGRAM_DIR", folder},
                {"WYN_RUNTIME_DIR", run + "/rt"},
                {"WYN_PROCESS_LOG", run + "/process.log"},
                {"WYN_MSGBOX_LOG", run + "/boxes"},
                {"WYN_LOG_WINDOWS", "1"},
                {"ASAN_OPTIONS", "detect_leaks=0"}};
    }
    std::string Diagnosis(const std::string& err) const {
        return "\n--- process log:\n" + Tail(ReadText(run + "/process.log")) + "--- boxes:\n" +
               Tail(ReadText(run + "/boxes")) + "--- stderr:\n" + Tail(ReadText(err));
    }
    // `bash run.sh` of a clone made by MakeRunShClone in `repo`, starting `main` on the desktop
    // (the front-end's START box answered through its replay), once the game has painted its
    // window; 0 when it did not.
    pid_t StartRunShUntilTheGameShows(const std::string& repo, const char* main,
                                      const std::string& err) {
        std::map<std::string, std::string> env = Desktop();
        env["WYN_MAIN"] = main;
        env["WYN_MSGBOX_ANSWERS"] = "1";
        env["WYN_REPLAY"] = run + "/%p.replay";
        env["WYN_SCREENSHOT"] = run + "/%p.png";
        env["WYN_SCREENSHOT_PAINT"] = "1";
        const pid_t sh = children.Start({"/bin/bash", repo + "/run.sh"}, env, run, err);
        EXPECT_NE(sh, 0);
        if (!sh) return 0;
        const bool shown = WaitFor([&] { return fs::exists(run + "/wyntower-00001.png"); },
                                   static_cast<int>(BoundMs(120)));
        EXPECT_TRUE(shown) << "the game did not show" << Diagnosis(err);
        return shown ? sh : 0;
    }
    ChildProcesses children;
};

struct Program {
    const char* name;
    std::vector<std::string> arguments;
};
const Program kSet[] = {
    {"wynopen", {}},     {"standby", {}},
    {"vsk33", {}},       {"wyntower", {"rjtt", "stage01"}},
    {"wyndemoa", {"0"}}, {"wyndemob", {"0"}},
    {"wyndemoc", {"0"}},
};

// Each program, once its first window is up on the desktop (the desktop library has set
// itself up by then), ends on SIGTERM as the shell's default would end it.
TEST_F(Signals, SigtermEndsEachProgramOfTheSetOnTheDesktop) {
    for (const Program& p : kSet) {
        SCOPED_TRACE(p.name);
        const std::string err = run + "/" + p.name + ".err";
        std::vector<std::string> argv = {folder + "/" + p.name};
        argv.insert(argv.end(), p.arguments.begin(), p.arguments.end());
        const pid_t pid = children.Start(argv, Desktop(), folder, err);
        ASSERT_NE(pid, 0);
        ASSERT_TRUE(WaitFor(
            [&] {
                const std::string text = ReadText(err);
                return text.find("wyn: display backend sdl") != std::string::npos &&
                       text.find("wyn: window \"", text.find("display backend")) !=
                           std::string::npos;
            },
            static_cast<int>(BoundMs(60))))
            << "no window on the desktop" << Diagnosis(err);
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        EXPECT_EQ(children.WaitShellCode(pid, static_cast<int>(BoundMs(60))), 128 + SIGTERM)
            << Diagnosis(err);
    }
}

// Ctrl+C in the terminal of `bash run.sh` while the front-end has handed over to the game:
// run.sh passes it on, the set ends, and so does run.sh.
TEST_F(Signals, SigintToRunShEndsTheWholeSet) {
    // run.sh as a user runs it, after its build: a copy beside a set-up that has nothing left to
    // do and a build folder whose program folder is the run's.
    const std::string repo = run + "/repo";
    MakeRunShClone(WYN_SOURCE_DIR "/run.sh", repo, run);
    // The front-end's Start row, its START box answered: the stand-by window starts the game.
    std::ofstream(run + "/vsk33.replay") << "1500 key RETURN\n";
    const std::string err = run + "/run.err";
    const pid_t sh = StartRunShUntilTheGameShows(repo, "vsk33", err);
    ASSERT_NE(sh, 0);
    const std::vector<int> started = processlog::StartedPids(ReadText(run + "/process.log"));
    ASSERT_GE(started.size(), 2u) << Diagnosis(err);
    ASSERT_EQ(kill(sh, SIGINT), 0);
    EXPECT_EQ(children.WaitShellCode(sh, static_cast<int>(BoundMs(60))), 128 + SIGINT)
        << Diagnosis(err);
    for (int pid : processlog::StartedPids(ReadText(run + "/process.log")))
        EXPECT_FALSE(processlog::Running(pid)) << "process " << pid << Diagnosis(err);
}

// The process of the game: run.sh's own child when it started the game, else a program the set
// started (the process log names it).
int GamePid(pid_t sh, const std::string& log) {
    const std::vector<int> started = processlog::StartedPids(log);
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = ReadText(e.path().string() + "/stat");
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos ||
            stat.substr(open + 1, close - open - 1) != "wyntower")
            continue;
        const int pid = std::stoi(name);
        const int parent = std::atoi(stat.c_str() + close + 4);
        if (parent == sh || std::find(started.begin(), started.end(), pid) != started.end())
            return pid;
    }
    return 0;
}

// The game ended by SIGTERM or SIGKILL while it plays, the last program of the set: run.sh
// returns the shell's code when it started the game itself (it waits for its own child), and 1
// when the front-end handed over to the game (another program's child, whose signal it cannot
// know); never 0, as if the game had ended well.
TEST_F(Signals, RunShDoesNotReturn0ForAGameEndedByASignal) {
    const std::string repo = run + "/repo";
    MakeRunShClone(WYN_SOURCE_DIR "/run.sh", repo, run);
    // The front-end's Start row, its START box answered: the stand-by window starts the game.
    std::ofstream(run + "/vsk33.replay") << "1500 key RETURN\n";
    struct Case {
        const char* main;
        int signal;
        int code;
    };
    const Case cases[] = {
        {"wyntower", SIGTERM, 128 + SIGTERM},
        {"wyntower", SIGKILL, 128 + SIGKILL},
        {"vsk33", SIGTERM, 1},
        {"vsk33", SIGKILL, 1},
    };
    for (const Case& c : cases) {
        const std::string what = std::string("run.sh starting ") + c.main + ", the game ended by " +
                                 (c.signal == SIGTERM ? "SIGTERM" : "SIGKILL");
        SCOPED_TRACE(what);
        for (const char* old : {"/process.log", "/wyntower-00001.png"}) fs::remove(run + old);
        const std::string err = run + "/run.err";
        const pid_t sh = StartRunShUntilTheGameShows(repo, c.main, err);
        ASSERT_NE(sh, 0);
        const int game = GamePid(sh, ReadText(run + "/process.log"));
        ASSERT_NE(game, 0) << Diagnosis(err);
        ASSERT_EQ(kill(game, c.signal), 0);
        EXPECT_EQ(children.WaitShellCode(sh, static_cast<int>(BoundMs(60))), c.code)
            << Diagnosis(err);
        for (int pid : processlog::StartedPids(ReadText(run + "/process.log")))
            EXPECT_FALSE(processlog::Running(pid)) << "process " << pid << Diagnosis(err);
        TearDown();
    }
}

}  // namespace
