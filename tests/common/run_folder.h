// The folders of a test that runs a program of the set: the program folder the build made
// (WYN_PROGRAM_DIR) and a run folder of the test's own (under WYN_RUNTIME_DIR, named after the
// test, made empty), and a program folder of the run's own linked to the build's.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>

#include "linked_folder.h"
#include "runtime_folder.h"

struct RunFolder {
    std::string bin;  // the build's program folder
    std::string run;  // the test's own folder
};

// `shortName`: the run folder is named by a number made from the suite and test names, for
// programs whose message sockets live there (a socket's path has a small limit).
// `ofThisProcess`: the name ends in the process id, so that runs of the test at once never meet.
inline ::testing::AssertionResult MakeRunFolder(RunFolder* f, bool shortName = false,
                                                bool ofThisProcess = false) {
    const char* base = std::getenv("WYN_RUNTIME_DIR");
    const char* bin = std::getenv("WYN_PROGRAM_DIR");
    if (!base || !bin) return ::testing::AssertionFailure() << "WYN_RUNTIME_DIR, WYN_PROGRAM_DIR";
    f->bin = bin;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    f->run = std::string(base) + "/" +
             (shortName ? std::to_string(std::hash<std::string>{}(name) % 100000)
                        : std::string(info->name())) +
             (ofThisProcess ? "." + std::to_string(getpid()) : std::string());
    std::filesystem::remove_all(f->run);
    // It may be the runtime folder of the programs the test runs.
    if (!MakeRuntimeFolder(f->run))
        return ::testing::AssertionFailure() << "cannot make " << f->run;
    return ::testing::AssertionSuccess();
}

// A program folder `dir` of the run's own: krn2.ini copied (the engine writes it back), the
// entries `data` of the build's program folder `bin` and every library (.dll) linked.
inline void LinkProgramFolder(const std::string& bin, const std::string& dir,
                              std::initializer_list<const char*> data) {
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    fs::copy_file(bin + "/krn2.ini", dir + "/krn2.ini");
    for (const char* d : data) fs::create_symlink(bin + "/" + d, dir + "/" + d);
    for (const auto& e : fs::directory_iterator(bin))
        if (e.path().extension() == ".dll")
            fs::create_symlink(e.path(), dir + "/" + e.path().filename().string());
}

// `repo` as a user's clone after its build, for `bash run.sh` there: a copy of the repository's
// run.sh (`script`), a set-up that has nothing left to do, and `build` as the build folder whose
// program folder (build/bin) the script runs.
inline void MakeRunShClone(const std::string& script, const std::string& repo,
                           const std::string& build) {
    namespace fs = std::filesystem;
    fs::create_directories(repo + "/scripts");
    fs::copy_file(script, repo + "/run.sh");
    std::ofstream(repo + "/scripts/setup.sh") << "exit 0\n";
    std::ofstream(repo + "/.last-build-dir") << build << "\n";
}

// Makes room for a file of the test's own at `rel` ('/' between folders) in `folder`, a program
// folder of links: each folder on the way that is a link becomes a folder of its own holding a
// link to each entry of the folder it stood for, and the link at `rel` itself goes. Nothing is
// ever written through a link into the build's program folder.
inline void UnlinkPath(const std::string& folder, const std::string& rel) {
    namespace fs = std::filesystem;
    fs::path at = folder;
    const fs::path path = rel;
    for (auto part = path.begin(); part != path.end(); ++part) {
        at /= *part;
        if (!fs::is_symlink(at)) continue;
        const fs::path target = fs::canonical(at);
        fs::remove(at);
        if (std::next(part) == path.end()) break;
        fs::create_directory(at);
        for (const auto& e : fs::directory_iterator(target))
            fs::create_symlink(e.path(), at / e.path().filename());
    }
}

// The fixture of a test that runs programs of the set: before each test, `binDir` is the
// build's program folder, `run` the test's own folder (made empty) and `folder` the run's
// program folder (run/bin, left for the test to make).
class RunFolderTest : public ::testing::Test {
  protected:
    // `shortName`, `ofThisProcess`: as MakeRunFolder's.
    explicit RunFolderTest(bool shortName = false, bool ofThisProcess = false)
        : shortName_(shortName), ofThisProcess_(ofThisProcess) {}
    void SetUp() override {
        RunFolder f;
        ASSERT_TRUE(MakeRunFolder(&f, shortName_, ofThisProcess_));
        binDir = f.bin;
        run = f.run;
        folder = run + "/bin";
    }

    std::string binDir, run, folder;

  private:
    bool shortName_, ofThisProcess_;
};
