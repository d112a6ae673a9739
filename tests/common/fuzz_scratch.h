// Scratch files for the fuzz targets whose readers take a path or a file handle: a folder of
// the process's own, emptied when an input is done and removed with the process, so that no
// input sees another's files and no run leaves a file behind; and a program folder of the
// process's own for the targets that run code which writes into its program folder (stage
// records, ini files). Both lie on a memory file system where there is one (/dev/shm): a writer
// that flushes every file to the disk, as the ini writer does, would otherwise spend the run
// waiting for it. The folder is kept from one input to the next: made and removed for each, it
// cost the path resolver a folder to learn anew every time.
#pragma once

#include <sys/statvfs.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <windows.h>
#include <wynplat.h>

#include "linked_folder.h"

namespace fuzzscratch {

// Where scratch folders go: /dev/shm when it can be written and has room (a small one full of
// inputs would make the targets pass over them), else TMPDIR, else /tmp. Chosen once.
inline const std::filesystem::path& Base() {
    static const std::filesystem::path base = [] {
        struct statvfs fs {};
        if (access("/dev/shm", W_OK | X_OK) == 0 && statvfs("/dev/shm", &fs) == 0 &&
            double(fs.f_bavail) * double(fs.f_frsize) >= 256.0 * 1024 * 1024)
            return std::filesystem::path("/dev/shm");
        const char* tmp = std::getenv("TMPDIR");
        return std::filesystem::path(tmp && *tmp ? tmp : "/tmp");
    }();
    return base;
}

// The folders this process made, removed when it ends.
class Made {
  public:
    static Made& Of() {
        static Made made;
        return made;
    }
    // Whether `dir` is new to this process (then it is noted).
    bool Note(const std::filesystem::path& dir) { return dirs_.insert(dir).second; }
    ~Made() {
        std::error_code ec;
        for (const auto& d : dirs_) std::filesystem::remove_all(d, ec);
    }

  private:
    std::set<std::filesystem::path> dirs_;
};

class Folder {
  public:
    // `kind` tells apart the folders one process holds at once.
    explicit Folder(const std::string& kind = "") {
        dir_ = Base() / ("wyn-fuzz-" + std::to_string(getpid()) + kind);
        std::error_code ec;
        // One left by an earlier process of the same number goes first.
        if (Made::Of().Note(dir_)) std::filesystem::remove_all(dir_, ec);
        std::filesystem::create_directories(dir_, ec);
    }
    // Empties the folder.
    ~Folder() { Empty(dir_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Writes the bytes as `name` (a path inside the folder, '/' between its parts) and gives
    // its system path, or "" when it cannot be written or named.
    std::string Put(const std::string& name, const uint8_t* data, size_t size) {
        const std::filesystem::path p = dir_ / name;
        std::error_code ec;
        std::filesystem::create_directories(p.parent_path(), ec);
        std::ofstream f(p, std::ios::binary);
        if (size) f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        f.close();
        return f ? Sys(name) : std::string();
    }
    // The system path of `name` inside the folder (which need not exist), or "".
    std::string Sys(const std::string& name) const {
        char sys[MAX_PATH];
        if (!WynPlat_ToSystemPath((dir_ / name).c_str(), sys, sizeof sys)) return "";
        return sys;
    }

  protected:
    // Removes what `dir` holds; the folder itself stays.
    static void Empty(const std::filesystem::path& dir) {
        std::error_code ec;
        std::vector<std::filesystem::path> entries;
        for (auto it = std::filesystem::directory_iterator(dir, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            entries.push_back(it->path());
        for (const auto& e : entries) std::filesystem::remove_all(e, ec);
    }

    std::filesystem::path dir_;
};

// The process's program folder (WYN_PROGRAM_DIR, the build's) as a folder of links, but for the
// folders in `own`, which are its own and empty, and krn2.ini and config.ini, which are copies:
// what the code under test writes there stays in the scratch folder. Made once per process;
// Reset() empties the own folders again, so that no input sees what another one wrote. They are
// emptied, not made anew: a folder made anew changes the program folder, and the path resolver
// would then look into it afresh for every input.
class ProgramFolder : public Folder {
  public:
    explicit ProgramFolder(std::set<std::string> own) : Folder("-home"), own_(std::move(own)) {
        LinkBuildFolder(WynPlat_ProgramDir(), dir_.string(), own_);
        Reset();
    }
    void Reset() {
        std::error_code ec;
        for (const std::string& o : own_) {
            const std::filesystem::path own = dir_ / o;
            if (std::filesystem::is_directory(std::filesystem::symlink_status(own, ec))) {
                Empty(own);
            } else {  // gone, or something else in its place
                std::filesystem::remove_all(own, ec);
                std::filesystem::create_directories(own, ec);
            }
        }
    }
    // The folder's system path with its trailing backslash, as the game keeps its program
    // folder.
    std::string SysFolder() const {
        const std::string s = Sys("x");
        return s.empty() ? s : s.substr(0, s.size() - 1);
    }

  private:
    std::set<std::string> own_;
};

}  // namespace fuzzscratch
