// Runtime folders made by tests. The programs of the set meet only in a runtime folder that is
// the user's own and closed to everyone else (mode 0700): a test that names one makes it so.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

// Makes `dir` (and what is missing above it) and closes it to all but its owner. Returns
// whether it is there so.
inline bool MakeRuntimeFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return chmod(dir.c_str(), 0700) == 0;
}
