// The tests' own start of a program (tests/game/program_run.h): the words of the environment and
// argument strings split as a shell splits them, the environment the program gets, its exit code
// as a shell would report it, and the bound that ends a run that hangs.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../program_run.h"

namespace {

struct WordsCase {
    const char* line;
    std::vector<std::string> words;
};
const WordsCase kWords[] = {
    {"", {}},
    {"  a  b\tc ", {"a", "b", "c"}},
    {"A=1 B='x y' C=\"p q\"", {"A=1", "B=x y", "C=p q"}},
    {"X='/a dir'/file 'it''s'", {"X=/a dir/file", "its"}},
    {"'' \"\" e\\ f g\\'", {"", "", "e f", "g'"}},
    {"rjtt stage01 '/tmp/out dir'", {"rjtt", "stage01", "/tmp/out dir"}},
};

TEST(ProgramRun, SplitsWordsAsTheShellDoes) {
    for (const WordsCase& c : kWords)
        EXPECT_EQ(programrun::ShellWords(c.line), c.words) << "[" << c.line << "]";
}

class ProgramRunSpawn : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path().string() + "/program_run_" +
                 std::to_string(getpid());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    int Spawn(const std::string& script, const std::vector<std::string>& env, long limitMs) {
        return programrun::SpawnBounded(folder, env, {"sh", "-c", script}, folder + "/out",
                                        folder + "/err", limitMs);
    }
    std::string folder;
};

// In its folder, without WYN_HEADLESS, each NAME=VALUE over the one before it; the exit code
// kept, standard output and error in their files.
TEST_F(ProgramRunSpawn, GivesTheProgramItsFolderEnvironmentAndOutputs) {
    setenv("WYN_HEADLESS", "1", 1);
    setenv("WYN_RUN_KEPT", "kept", 1);
    EXPECT_EQ(Spawn("printf '%s|%s|%s|%s' \"$A\" \"${WYN_HEADLESS-none}\" \"$WYN_RUN_KEPT\" "
                    "\"$(pwd)\"; echo oops >&2; exit 3",
                    {"A=one", "A=two words"}, 60000),
              3);
    unsetenv("WYN_RUN_KEPT");
    EXPECT_EQ(programrun::ReadText(folder + "/out"), "two words|none|kept|" + folder);
    EXPECT_EQ(programrun::ReadText(folder + "/err"), "oops\n");
}

// A program ended by a signal reports 128 + the signal, one that cannot start 127, and a run
// past its bound is ended and reports 124 (a bound of none: at once, so no result waits on
// the real clock).
TEST_F(ProgramRunSpawn, ReportsSignalsMissingProgramsAndTheBoundAsAShellDoes) {
    EXPECT_EQ(Spawn("kill -9 $$", {}, 60000), 128 + SIGKILL);
    EXPECT_EQ(programrun::SpawnBounded(folder, {}, {folder + "/missing"}, folder + "/out",
                                       folder + "/err", 60000),
              127);
    EXPECT_EQ(Spawn("sleep 600 & wait", {}, 0), 124);
}

}  // namespace
