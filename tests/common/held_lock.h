// A lock on a folder held by the test, as another program of the set holds it around its write,
// and the moment a writer of the code under test stands waiting for it: what the other program
// does meanwhile comes, without a race, between what the writer looked at before it waited and
// what it does once it holds the lock.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "wait_for.h"

class HeldFolderLock {
  public:
    explicit HeldFolderLock(const std::string& dir) {
        fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (fd_ >= 0 && fstat(fd_, &st) == 0 && flock(fd_, LOCK_EX) == 0) ino_ = st.st_ino;
    }
    ~HeldFolderLock() { Release(); }
    HeldFolderLock(const HeldFolderLock&) = delete;
    HeldFolderLock& operator=(const HeldFolderLock&) = delete;

    bool held() const { return ino_ != 0 && fd_ >= 0; }
    // Whether someone came to wait for the lock (the kernel lists each waiting request in
    // /proc/locks with "->"), within a generous bound.
    bool WaitForWaiter() const {
        const std::string inode = ":" + std::to_string(ino_) + " ";
        return WaitFor(
            [&] {
                std::ifstream in("/proc/locks");
                for (std::string line; std::getline(in, line);)
                    if (line.find("->") != std::string::npos &&
                        line.find(inode) != std::string::npos)
                        return true;
                return false;
            },
            60000);
    }
    void Release() {
        if (fd_ < 0) return;
        flock(fd_, LOCK_UN);
        close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    ino_t ino_ = 0;
};
