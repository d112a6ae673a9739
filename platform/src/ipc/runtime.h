// The runtime folder's plumbing shared by the window messages, events and mailslots.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <string>

namespace wyn::ipc {

// A Unix socket address for the file `name` of a folder of the runtime folder open as `dirfd`,
// reached through the handle (PathThroughFd), so that a folder put in its place afterwards
// receives nothing. Not ok when there is no folder (dirfd < 0) or the path is too long.
class SocketAddress {
  public:
    SocketAddress(int dirfd, const std::string& name);
    bool ok() const { return len_ != 0; }
    const sockaddr* addr() const { return reinterpret_cast<const sockaddr*>(&addr_); }
    socklen_t len() const { return len_; }

  private:
    sockaddr_un addr_{};
    socklen_t len_ = 0;
};

// Writes `data` to the file `name` of the folder open as `dirfd` so that readers see the whole
// file or none.
bool WriteFileAtomic(int dirfd, const std::string& name, const std::string& data);
// The pid part of a process key.
int PidOfKey(const std::string& key);
// A file-name-safe form of an object name (hex of its bytes, hashed when long).
std::string NameToFile(const std::string& name);
// Full writes and reads on a blocking descriptor (EINTR retried). False on error or EOF.
bool WriteAll(int fd, const void* data, size_t n);
bool ReadAll(int fd, void* data, size_t n);

}  // namespace wyn::ipc
