// The runtime folder, process keys and the small file and socket helpers of the IPC layer.
#include "ipc/runtime.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ipc/ipc.h"
#include "kernel/paths.h"
#include "kernel/text.h"
#include "user/own_box.h"

#include <wynplat.h>

namespace wyn::ipc {
namespace {

// Start time of process `pid` in clock ticks since boot, and whether it has ended (zombie);
// false when there is no such process.
bool ReadProcessStat(int pid, unsigned long long* start, bool* ended) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return false;
    // The command name may hold blanks and parentheses: fields follow the last ')'.
    size_t close = line.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    rest >> state;
    std::string field;
    // After the last ')' the first field is the state (field 3); this loop skips fields 4 to 21,
    // so the next read is field 22, the start time in ticks since boot; a line cut short stops the
    // loop and the read below fails.
    for (int i = 4; i <= 21 && rest >> field; ++i) {}
    unsigned long long st = 0;
    if (!(rest >> st)) return false;
    *start = st;
    *ended = state == "Z" || state == "X";
    return true;
}

}  // namespace

const std::string& SelfKey() {
    // Computed once on first call; if this process's stat cannot be read, start stays 0 and the
    // key ends in "-0".
    static const std::string key = [] {
        unsigned long long start = 0;
        bool ended = false;
        ReadProcessStat(getpid(), &start, &ended);
        return std::to_string(getpid()) + "-" + std::to_string(start);
    }();
    return key;
}

// atoi reads only the leading digits, so "1234-98765" gives pid 1234.
int PidOfKey(const std::string& key) { return std::atoi(key.c_str()); }

bool ProcessAlive(const std::string& key) {
    // Our own key is answered without reading /proc.
    if (key == SelfKey()) return true;
    size_t dash = key.find('-');
    if (dash == std::string::npos) return false;
    unsigned long long start = 0;
    bool ended = false;
    if (!ReadProcessStat(PidOfKey(key), &start, &ended)) return false;
    // The start time guards against pid reuse: key "1234-500" is dead once pid 1234 belongs to a
    // process started at tick 800, as well as when that process is a zombie.
    return !ended && std::to_string(start) == key.substr(dash + 1);
}

std::string NameToFile(const std::string& name) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Names up to 100 bytes become two lowercase hex digits per byte ("Ab" gives "4162"), so
    // distinct short names never collide and stay legal file names; longer ones become "h" plus 16
    // hex digits.
    if (name.size() <= 100) {
        for (unsigned char c : name) {
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        return out;
    }
    // FNV-1a, 64-bit: long names only need to stay apart, not to be read back.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    char buf[40];
    std::snprintf(buf, sizeof buf, "h%016llx", static_cast<unsigned long long>(h));
    return buf;
}

bool WriteFileAtomic(int dirfd, const std::string& name, const std::string& data) {
    // The pid in the temporary name keeps two processes writing the same file from sharing a
    // temporary; renameat then replaces `name` in one step, so a reader sees the old or the new
    // content whole, never a partial write.
    const std::string tmp = name + ".part" + std::to_string(getpid());
    int fd =
        openat(dirfd, tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data.data(), data.size());
    close(fd);
    if (!ok || renameat(dirfd, tmp.c_str(), dirfd, name.c_str()) != 0) {
        unlinkat(dirfd, tmp.c_str(), 0);
        return false;
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n) {
        ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        // send with MSG_NOSIGNAL makes a closed peer fail with an error instead of raising
        // SIGPIPE; descriptors that are not sockets fall back to write.
        if (w < 0 && errno == ENOTSOCK) w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        // A zero-byte write is treated as failure so the loop cannot spin forever.
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t n) {
    char* p = static_cast<char*>(data);
    while (n) {
        ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        // End of file before `n` bytes arrive counts as failure, as does any error other than an
        // interruption.
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

SocketAddress::SocketAddress(int dirfd, const std::string& name) {
    addr_.sun_family = AF_UNIX;
    if (dirfd < 0) return;  // no runtime folder: no address anywhere else
    const std::string use = wynplat::PathThroughFd(dirfd, name);
    // The path must fit in sun_path together with its terminating NUL; otherwise the address is
    // left without a path.
    if (use.size() >= sizeof addr_.sun_path) return;
    std::memcpy(addr_.sun_path, use.c_str(), use.size() + 1);
    // The length covers the family field, the path and its NUL.
    len_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + use.size() + 1);
}

}  // namespace wyn::ipc

namespace {

// Why a folder could not be used, in the user's language.
std::string Reason(int err) {
    const bool ja = WynPlat_IsJapanese();
    switch (err) {
        case EACCES:
        case EPERM:
            return ja ? "書き込む権限がありません" : "no permission to write there";
        case EROFS:
            return ja ? "読み出し専用の場所です" : "the file system is read-only";
        case ENOTDIR:
        case EEXIST:
            return ja ? "パスの途中にフォルダでないものがあります"
                      : "a part of the path is not a folder";
        case ENOENT:
            return ja ? "作れません" : "it cannot be made";
        case ENOSPC:
        case EDQUOT:
            return ja ? "空きがありません" : "no space is left";
        case ENAMETOOLONG:
            return ja ? "パスが長すぎます" : "the path is too long";
        default:
            return std::strerror(err);
    }
}

std::string Reason(const wynplat::RuntimeDirCheck& check) {
    const bool ja = WynPlat_IsJapanese();
    const char* format;
    unsigned value;
    // A folder owned by someone else reports the owner's uid; one open to others reports its mode
    // in octal, such as 0777; every other fault falls back to the errno text.
    if (check.fault == wynplat::RuntimeDirCheck::kNotOwn) {
        format = ja ? "ほかのユーザー uid %u のものです" : "it belongs to another user, uid %u";
        value = unsigned(check.owner);
    } else if (check.fault == wynplat::RuntimeDirCheck::kOpen) {
        format =
            ja ? "ほかのユーザーも使えるモード %04o です" : "its mode %04o lets other users in";
        value = unsigned(check.mode);
    } else {
        return Reason(check.err);
    }
    char text[160];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// Returns 1 when the runtime folder is usable; otherwise shows a stop box explaining why and
// returns 0, leaving the exit to the caller.
int WynPlat_CheckRuntimeDir(void) {
    wynplat::RuntimeDirCheck check;
    if (wynplat::RuntimeDirStatus(&check)) return 1;
    // The folder path is converted from UTF-8 to code page 932 for the message text.
    const std::string folder = wynplat::FromUtf8(check.dir, 932);
    std::string text = WynPlat_IsJapanese() ? "実行時フォルダ " + folder + " を使えません（" +
                                                  Reason(check) + "）。\nプログラムを終了します。"
                                            : "The runtime folder " + folder + " cannot be used (" +
                                                  Reason(check) + ").\nThe program ends.";
    wynplat::ShowOwnBox(text, MB_OK | MB_ICONSTOP);
    return 0;
}
