// run.sh as the README runs it, from the user's own folder, after its build (a copy beside a
// set-up that has nothing left to do, and a build folder whose program folder is the test's):
// the files the user names by relative paths are the user's, and a headless run whose game
// hands back to the front-end ends with the game.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../common/child_process.h"
#include "../common/process_log.h"
#include "../common/run_folder.h"
#include "../common/runtime_folder.h"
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

}  // namespace
