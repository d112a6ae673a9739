// Every program of the set on a display it cannot open: it says so on stderr, naming the display
// and the reason, and ends with 1 at once, instead of running unseen (SDL's drawing-only drivers
// show nothing) and never ending. With no display named at all the programs still run headless.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "../common/case_folder.h"
#include "../common/child_process.h"
#include "../common/program_output.h"

namespace fs = std::filesystem;

namespace {

// Whether an X server takes clients on display `n` (its socket in the abstract namespace or in
// the file system).
bool XServerOn(int n) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 ||
        stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) == 0)
        return true;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // Abstract: a leading NUL, then the path.
    std::memcpy(a.sun_path + 1, path.data(), path.size());
    const socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    const bool answered = connect(fd, reinterpret_cast<sockaddr*>(&a), len) == 0;
    close(fd);
    return answered;
}

// A display name no X server answers on (far above the numbers servers pick for themselves).
std::string UnopenedDisplay() {
    for (int n = 700 + getpid() % 200;; ++n)
        if (!XServerOn(n)) return ":" + std::to_string(n);
}

TEST(UnopenedDisplay, EveryProgramSaysSoAndEnds) {
    const char* bin = std::getenv("WYN_PROGRAM_DIR");
    ASSERT_NE(bin, nullptr);
    const fs::path dir = MakeCaseFolder("unopened_display");
    const std::string display = UnopenedDisplay();
    const std::string named = "DISPLAY=\"" + display + "\"";
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;  // over the test's, "" removes a name
        std::string names;                       // the display's names as the line gives them
    };
    const Case cases[] = {
        // SDL falls back to its "offscreen" driver there.
        {"an X display without a server", {{"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}}, named},
        // The desktop's own backend asked for by name.
        {"the desktop's backend named",
         {{"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}, {"WYN_BACKEND", "sdl"}},
         named},
        // Wayland tried too, without its runtime folder: libwayland has its own line to say.
        {"a Wayland display besides, without a runtime folder",
         {{"DISPLAY", display}, {"WAYLAND_DISPLAY", "wyn-none"}, {"XDG_RUNTIME_DIR", ""}},
         named + " WAYLAND_DISPLAY=\"wyn-none\""},
    };
    ChildProcesses children;
    int n = 0;
    for (const Case& c : cases) {
        for (const char* program : {"wynopen", "wyntower", "standby", "vsk33", "wyndemoa"}) {
            SCOPED_TRACE(std::string(program) + " on " + c.what);
            const fs::path err = dir / ("err" + std::to_string(n++) + ".txt");
            std::map<std::string, std::string> env = c.env;
            env["WYN_HEADLESS"] = "";
            env["WYN_LANG"] = "en";
            const pid_t pid = children.Start({std::string(bin) + "/" + program, "rjtt", "stage01"},
                                             env, bin, err.string());
            ASSERT_NE(pid, 0);
            // It ends by itself: a program running unseen is ended at the bound and fails.
            EXPECT_EQ(children.Wait(pid), 1);
            const std::string said = programrun::ReadText(err.string());
            const std::string line = "wyn: no window can be shown on the display " + c.names + ": ";
            EXPECT_NE(said.find(line), std::string::npos) << said;
            EXPECT_EQ(said.find(line), said.rfind(line)) << "one line\n" << said;
            EXPECT_NE(said.find("; the program ends\n"), std::string::npos) << said;
            EXPECT_EQ(programrun::Count(said, "[MessageBox]"), 0) << said;
        }
    }
    // No display named at all: headless, as before (the game with nothing to play ends with 0).
    const fs::path err = dir / "headless.txt";
    const pid_t pid = children.Start(
        {std::string(bin) + "/wyntower"},
        {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"WYN_HEADLESS", ""}, {"WYN_BACKEND", "sdl"}},
        bin, err.string());
    ASSERT_NE(pid, 0);
    EXPECT_EQ(children.Wait(pid), 0) << programrun::ReadText(err.string());
    EXPECT_EQ(programrun::ReadText(err.string()).find("wyn: no window"), std::string::npos);
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
