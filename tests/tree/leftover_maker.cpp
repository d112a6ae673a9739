// A test program's way of leaving processes behind, for the test of the helpers that end them:
// leftover_maker <pid file> <exit|fail|abort> starts a virtual X display it never ends, a
// program through ChildProcesses that starts another in its group and leaves both running, and
// a program through a shell that the shell leaves running on its own; writes their process ids
// to <pid file>, one a line, the display's server first; then ends as asked: returning 0,
// failing a case (a failed assertion, the object that started the program still alive), or
// aborting, as a crash ends a test program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "../common/child_process.h"
#include "../common/wait_for.h"
#include "../common/x_display.h"

namespace {

std::string g_pidFile, g_end;

// The first line of `file`, waited for (its writer runs apart).
std::string FirstLine(const std::string& file) {
    std::string line;
    WaitFor([&] {
        std::ifstream in(file);
        return std::getline(in, line) && !line.empty();
    });
    return line;
}

TEST(LeftoverMaker, LeavesProcesses) {
    std::string why;
    auto* display = new VirtualDisplay;  // never destroyed, as a test's display of all cases
    ASSERT_TRUE(display->Start(320, 240, &why)) << why;
    const pid_t server = display->ServerPid();

    static ChildProcesses children;  // alive until the end of the process, as a fixture's
    const std::string inGroup = g_pidFile + ".group";
    const pid_t leader = children.Start(
        {"/bin/sh", "-c", "sleep 600 & echo $! > '" + inGroup + "'; exec sleep 600"}, {}, "/");
    ASSERT_GT(leader, 0);
    const std::string member = FirstLine(inGroup);

    const std::string alone = g_pidFile + ".alone";
    ASSERT_EQ(
        std::system(("sleep 600 </dev/null >/dev/null 2>&1 & echo $! > '" + alone + "'").c_str()),
        0);
    const std::string orphan = FirstLine(alone);

    std::ofstream(g_pidFile) << server << "\n"
                             << leader << "\n"
                             << member << "\n"
                             << orphan << "\n";
    if (g_end == "abort") std::abort();
    EXPECT_NE(g_end, "fail") << "a failed case";
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 3) return 2;
    g_pidFile = argv[1];
    g_end = argv[2];
    return RUN_ALL_TESTS();
}
