// A test program ends what it started, passed or failed: its virtual X display, the programs it
// started and those they started in turn, and the programs a shell it ran left running. When it
// crashes, its X server still ends with it.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../common/case_folder.h"
#include "../common/child_process.h"
#include "../common/process_log.h"
#include "../common/wait_for.h"

TEST(TestPrograms, EndWhatTheyStartedHoweverTheyEnd) {
    if (std::system("command -v Xvfb >/dev/null") != 0) GTEST_SKIP() << "no Xvfb";
    const std::string dir = MakeCaseFolder().string();
    const char* kWhat[] = {"the X server", "a started program", "a program it started",
                           "a program a shell left"};
    const struct {
        const char* end;
        int code;       // of leftover_maker (-1000: ended by a signal)
        size_t ending;  // how many of kWhat end with it
    } kCases[] = {{"exit", 0, 4}, {"fail", 1, 4}, {"abort", -1000, 1}};
    for (const auto& c : kCases) {
        const std::string pidFile = dir + "/" + c.end + ".pids";
        // Looked at while the maker's own process group is still there (ChildProcesses keeps
        // an ended program until its end, then kills its group).
        ChildProcesses maker;
        const pid_t pid =
            maker.Start({LEFTOVER_MAKER, pidFile, c.end}, {}, dir, dir + "/" + c.end + ".err");
        ASSERT_GT(pid, 0) << c.end;
        EXPECT_EQ(maker.Wait(pid), c.code) << c.end;
        std::vector<int> pids;
        std::ifstream in(pidFile);
        for (int p = 0; in >> p;) pids.push_back(p);
        ASSERT_EQ(pids.size(), 4u) << c.end << ": the maker did not start all";
        for (size_t i = 0; i < pids.size(); ++i) {
            if (i < c.ending) {
                EXPECT_TRUE(WaitFor([&] { return !processlog::Running(pids[i]); }))
                    << c.end << ": " << kWhat[i] << " (" << pids[i] << ") still runs";
            }
            kill(pids[i], SIGKILL);  // what a crash leaves, this program's own from now on
        }
    }
}
