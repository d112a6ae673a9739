// Runtime folders made by tests. The programs of the set meet only in a runtime folder that is
// the user's own and closed to everyone else (mode 0700): a test that names one makes it so.
// A test's runtime folder is also where it keeps its scratch files.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

// Makes `dir` (and what is missing above it) and closes it to all but its owner. Returns
// whether it is there so.
inline bool MakeRuntimeFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return chmod(dir.c_str(), 0700) == 0;
}

// Where a test keeps its scratch files: its runtime folder (WYN_RUNTIME_DIR, the test's own
// folder in the build's run folder), else the temporary folder; never the program folder the
// test runs in, which a user plays from.
inline std::filesystem::path ScratchHome() {
    const char* run = std::getenv("WYN_RUNTIME_DIR");
    if (run && *run) return run;
    std::error_code ec;
    return std::filesystem::temp_directory_path(ec);
}
