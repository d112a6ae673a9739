// Named events shared by the processes of the set: the state lives in a small file of the
// runtime folder mapped by every process that holds a handle. Each handle keeps a shared lock
// on the file, so a name whose last holder ended (even killed) is told apart from a live one
// and counts as absent, as the system forgets an event when its last handle closes; the last
// handle to close removes the file (one killed leaves it to the next maker of the name). Waits go
// through the process clock, which re-tests their condition every few milliseconds, so a
// change made by another process is seen without a wake-up of our own.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "ipc/ipc.h"
#include "ipc/runtime.h"
#include "kernel/paths.h"
#include "kernel/clock.h"
#include "kernel/waitable.h"

namespace wyn::ipc {
namespace {

constexpr uint32_t kMagic = 0x57594E45;  // "WYNE"
constexpr size_t kSize = 64;

// Whether `fd` is still the file named `file` in the folder `dir`: the file of an event whose
// last holder removed it is no longer the event of its name.
bool IsFileAt(int fd, int dir, const std::string& file) {
    struct stat held, named;
    return fstat(fd, &held) == 0 && fstatat(dir, file.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The mapped record: magic, manual-reset flag, set flag, pulse count.
struct Shared {
    uint32_t magic;
    uint32_t manual;
    uint32_t set;
    uint32_t pad;
    uint64_t pulses;
};
static_assert(sizeof(Shared) <= kSize, "event record");

class SharedEvent final : public wyn::sync::EventObject {
  public:
    // `dir` is the runtime folder's handle, kept open for the process's life.
    SharedEvent(int fd, Shared* s, int dir, std::string file)
        : fd_(fd), s_(s), dir_(dir), file_(std::move(file)) {}
    ~SharedEvent() override {
        munmap(s_, kSize);
        // The last holder takes the lock whole and removes the file: the set needs it no
        // more. A process opening the name meanwhile finds its file gone and makes it again.
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0 && IsFileAt(fd_, dir_, file_))
            unlinkat(dir_, file_.c_str(), 0);
        close(fd_);  // lets go of the lock
    }
    bool Signaled(DWORD, uint64_t epoch) const override {
        return __atomic_load_n(&s_->set, __ATOMIC_SEQ_CST) != 0 ||
               __atomic_load_n(&s_->pulses, __ATOMIC_SEQ_CST) != epoch;
    }
    bool Acquire(DWORD) override {
        if (!__atomic_load_n(&s_->manual, __ATOMIC_SEQ_CST))
            __atomic_store_n(&s_->set, 0u, __ATOMIC_SEQ_CST);
        return false;
    }
    uint64_t Epoch() const override { return __atomic_load_n(&s_->pulses, __ATOMIC_SEQ_CST); }
    void Set() override { __atomic_store_n(&s_->set, 1u, __ATOMIC_SEQ_CST); }
    void Reset() override { __atomic_store_n(&s_->set, 0u, __ATOMIC_SEQ_CST); }
    void Pulse() override {
        __atomic_add_fetch(&s_->pulses, 1, __ATOMIC_SEQ_CST);
        __atomic_store_n(&s_->set, 0u, __ATOMIC_SEQ_CST);
    }

  private:
    int fd_;
    Shared* s_;
    int dir_;
    std::string file_;
};

// Registered as events: SetEvent and its kin change them as any event.
constexpr auto kKind = wynplat::HandleKind::Event;

// The event's file in the runtime folder (`*dir`: the folder's handle, -1 when there is none).
std::string EventName(LPCSTR name, int* dir) {
    *dir = wynplat::RuntimeDirFd();
    return "ev-" + NameToFile(name);
}

Shared* Map(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kSize)) return nullptr;
    void* p = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* s = static_cast<Shared*>(p);
    if (s->magic != kMagic) {
        munmap(p, kSize);
        return nullptr;
    }
    return s;
}

HANDLE Register(int fd, Shared* s, int dir, const std::string& file) {
    auto ev = std::make_shared<SharedEvent>(fd, s, dir, file);
    return wyn::sync::RegisterWaitable(kKind, ev);
}

// Whether nobody holds the file: then its event ended with its last holder. Leaves `fd`
// holding a shared lock when somebody does.
bool Abandoned(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    while (flock(fd, LOCK_SH) != 0 && errno == EINTR) {}
    return false;
}

}  // namespace

HANDLE CreateSharedEvent(BOOL manualReset, BOOL initial, LPCSTR name) {
    int dir;
    const std::string file = EventName(name, &dir);
    if (dir < 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = openat(dir, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        const bool abandoned = Abandoned(fd);
        if (!IsFileAt(fd, dir, file)) {
            close(fd);  // removed by its last holder while we waited for the lock: anew
            continue;
        }
        if (abandoned) {
            // New, or left by holders that all ended: (re)made here under the exclusive lock.
            Shared init{kMagic, manualReset ? 1u : 0u, initial ? 1u : 0u, 0, 0};
            unsigned char buf[kSize] = {};
            std::memcpy(buf, &init, sizeof init);
            // 0600 whatever the umask: the other programs of the set open it for writing.
            bool ok = fchmod(fd, 0600) == 0 && ftruncate(fd, 0) == 0 &&
                      pwrite(fd, buf, kSize, 0) == static_cast<ssize_t>(kSize);
            flock(fd, LOCK_SH);  // keeps it while the handle is open
            Shared* s = ok ? Map(fd) : nullptr;
            if (!s) {
                close(fd);
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            HANDLE h = Register(fd, s, dir, file);
            SetLastError(ERROR_SUCCESS);
            return h;
        }
        if (Shared* s = Map(fd)) {
            HANDLE h = Register(fd, s, dir, file);
            SetLastError(ERROR_ALREADY_EXISTS);
            return h;
        }
        close(fd);  // caught between its maker's steps: look again
        usleep(1000);
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}

HANDLE OpenSharedEvent(LPCSTR name) {
    int dir;
    const std::string file = EventName(name, &dir);
    int fd = dir < 0 ? -1 : openat(dir, file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // Left by holders that all ended, killed before they could remove it (the next
    // CreateEventA of the name remakes it): removed here under the whole lock, as its last
    // holder would have. Or removed by its last holder while we waited for the lock.
    if (Abandoned(fd) || !IsFileAt(fd, dir, file)) {
        if (IsFileAt(fd, dir, file)) unlinkat(dir, file.c_str(), 0);
        close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    Shared* s = Map(fd);
    if (!s) {
        close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return Register(fd, s, dir, file);
}

bool SharedEventExists(LPCSTR name) {
    int dir;
    const std::string file = EventName(name, &dir);
    int fd = dir < 0 ? -1 : openat(dir, file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool live = flock(fd, LOCK_EX | LOCK_NB) != 0;
    // Nobody holds it (its holders were killed): gone, as its last holder would have left it.
    if (!live && IsFileAt(fd, dir, file)) unlinkat(dir, file.c_str(), 0);
    close(fd);
    return live;
}

}  // namespace wyn::ipc
