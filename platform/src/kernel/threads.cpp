// Threads: CreateThread over POSIX threads, waitable through the handle table. A thread made
// with CREATE_SUSPENDED exists at once (so that its id is known) but runs its routine only
// after ResumeThread; SuspendThread and TerminateThread act only on such threads not yet
// started (stopping a running thread at an arbitrary point would leave locks held), and are
// refused with ERROR_ACCESS_DENIED on running ones.
#include <windows.h>
#include <wynplat.h>

#include <pthread.h>
#include <sched.h>

#include <condition_variable>

#include "kernel/clock.h"
#include "kernel/identity.h"
#include "kernel/waitable.h"

namespace wyn::sync {
namespace {

// A waitable record for a thread made by CreateThread. Every field below is read and written under
// clock::KernelLock(). Signaled ignores both of its arguments and reports only exited, so a wait
// on the handle ends once the routine returns, ExitThread runs, or TerminateThread stops the
// thread before it starts.
class Thread final : public Waitable {
  public:
    bool Signaled(DWORD, uint64_t) const override { return exited; }

    // All under clock::KernelLock().
    LPTHREAD_START_ROUTINE start = nullptr;
    LPVOID param = nullptr;
    DWORD tid = 0;
    // Starts at 1 with CREATE_SUSPENDED and at 0 otherwise. Once released is set the count stays
    // 0, because SuspendThread refuses released threads.
    DWORD suspendCount = 0;
    // Set at creation for non-suspended threads, or by ResumeThread when the count drops to 0.
    // Trampoline waits on startCv until this or exited is set.
    bool released = false;  // may run its routine
    // Set once, by Finish or TerminateThread. Finish returns early if it is already set, so the
    // first exit code recorded stays.
    bool exited = false;
    DWORD exitCode = STILL_ACTIVE;
    int priority = THREAD_PRIORITY_NORMAL;
    // Set by Trampoline before tid is published and cleared by Finish. WynPlat_ThreadIdentityOf
    // returns it only while exited is false.
    ThreadIdentity* identity = nullptr;  // the thread's own record, until it ends
    std::condition_variable startCv;     // the creator waits for tid, the thread for release
};

// Set only inside Trampoline, so it is null on any thread not made by CreateThread. On such
// threads ExitThread skips Finish, and the pseudo-handle reads STILL_ACTIVE and t_otherPriority.
thread_local std::shared_ptr<Thread> t_self;  // the running thread's own record, if ours
thread_local int t_otherPriority = THREAD_PRIORITY_NORMAL;  // threads not made by CreateThread

// The handle GetCurrentThread gives: it means the caller, whoever that is.
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

// AbandonOwnedMutexes runs before the kernel lock is taken. identity is cleared even when the
// thread is already marked exited. clock::NotifyLocked runs with the lock held, after exited is
// set.
void Finish(Thread& t, DWORD code) {
    AbandonOwnedMutexes();
    std::lock_guard<std::mutex> g(clock::KernelLock());
    t.identity = nullptr;
    if (t.exited) return;
    t.exitCode = code;
    t.exited = true;
    clock::NotifyLocked();
}

// arg is the heap copy of the shared_ptr made by CreateThread. Copying it into self and then
// deleting it keeps the record alive for as long as this thread runs.
void* Trampoline(void* arg) {
    auto* holder = static_cast<std::shared_ptr<Thread>*>(arg);
    std::shared_ptr<Thread> self = *holder;
    delete holder;
    t_self = self;
    {
        // One condition variable serves both directions. Publishing tid releases CreateThread, and
        // the wait predicate also covers a release or termination that was signalled before this
        // wait began.
        std::unique_lock<std::mutex> lock(clock::KernelLock());
        self->identity = &OwnIdentity();
        self->tid = self->identity->tid;
        self->startCv.notify_all();
        self->startCv.wait(lock, [&] { return self->released || self->exited; });
        if (self->exited) return nullptr;  // terminated before it ever ran
    }
    // The thread is counted only when it is released, by CountNewThread in CreateThread or
    // CountNewThreadLocked in ResumeThread. That is why the terminated path above returns without
    // adopting.
    clock::AdoptCountedThread();
    DWORD code = self->start(self->param);
    // Not reached if the routine calls ExitThread, which runs Finish itself and then leaves
    // through pthread_exit.
    Finish(*self, code);
    return nullptr;
}

std::shared_ptr<Thread> LookupThread(HANDLE h) {
    // Returns null if h is not a handle of kind Thread. The static cast is sound only because the
    // kind was checked.
    auto t = wynplat::LookupHandleAs<Waitable>(h, wynplat::HandleKind::Thread);
    return std::static_pointer_cast<Thread>(t);
}

}  // namespace
}  // namespace wyn::sync

using namespace wyn;
using sync::Thread;

// The security attributes are ignored. The thread is detached, so it is never joined; callers wait
// on it through the returned handle instead.
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stack, LPTHREAD_START_ROUTINE start,
                           LPVOID param, DWORD flags, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto t = std::make_shared<Thread>();
    t->start = start;
    t->param = param;
    bool suspended = (flags & CREATE_SUSPENDED) != 0;
    t->suspendCount = suspended ? 1 : 0;
    t->released = !suspended;
    // Counted before pthread_create and taken back with UncountNewThread if creation fails.
    if (!suspended) clock::CountNewThread();

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    size_t defaultStack = 0;
    pthread_attr_getstacksize(&attr, &defaultStack);
    // stack only ever raises the size. A request at or below the attribute's default keeps the
    // default, so 0 means the default.
    if (stack > defaultStack) pthread_attr_setstacksize(&attr, stack);
    pthread_t thread;
    // A heap copy keeps the record alive past this frame until Trampoline takes its own copy. It
    // is deleted here if the thread never starts.
    auto* holder = new std::shared_ptr<Thread>(t);
    int rc = pthread_create(&thread, &attr, sync::Trampoline, holder);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete holder;
        if (!suspended) clock::UncountNewThread();
        // Any pthread_create failure code is reported as ERROR_NOT_ENOUGH_MEMORY.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        std::unique_lock<std::mutex> lock(clock::KernelLock());
        // Waits for Trampoline to publish tid, so threadId and the handle's tid are valid even for
        // a suspended thread. This relies on a thread's tid never being 0.
        t->startCv.wait(lock, [&] { return t->tid != 0; });
    }
    if (threadId) *threadId = t->tid;
    return sync::RegisterWaitable(wynplat::HandleKind::Thread, t);
}

// Returns the previous count. Example: with count 2 a call returns 2 and leaves 1; the next
// returns 1, drops the count to 0 and releases the thread; later calls return 0 and do nothing.
// The pseudo-handle always returns 0.
DWORD WINAPI ResumeThread(HANDLE h) {
    if (h == sync::kCurrentThread) return 0;
    auto t = sync::LookupThread(h);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    std::lock_guard<std::mutex> g(clock::KernelLock());
    DWORD previous = t->suspendCount;
    // A thread already terminated before it started is neither counted nor released, even when its
    // count reaches 0.
    if (previous > 0 && --t->suspendCount == 0 && !t->released && !t->exited) {
        clock::CountNewThreadLocked();
        t->released = true;
        t->startCv.notify_all();
    }
    return previous;
}

// Only a thread that is not yet released and not exited can be suspended, and the call returns its
// previous count. Both the pseudo-handle and running threads get ERROR_ACCESS_DENIED.
DWORD WINAPI SuspendThread(HANDLE h) {
    auto t = h == sync::kCurrentThread ? nullptr : sync::LookupThread(h);
    if (!t && h != sync::kCurrentThread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    if (t) {
        std::lock_guard<std::mutex> g(clock::KernelLock());
        if (!t->released && !t->exited) return t->suspendCount++;
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return static_cast<DWORD>(-1);
}

// The pseudo-handle is refused with ERROR_ACCESS_DENIED. An exited thread succeeds without
// changing its recorded code.
BOOL WINAPI TerminateThread(HANDLE h, DWORD code) {
    auto t = sync::LookupThread(h);
    if (!t) {
        SetLastError(h == sync::kCurrentThread ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(clock::KernelLock());
    if (t->exited) return TRUE;
    if (t->released) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    t->exitCode = code;
    t->exited = true;
    // Wakes Trampoline, which sees exited and returns without running the routine. NotifyLocked
    // then signals the handle's waiters.
    t->startCv.notify_all();
    clock::NotifyLocked();
    return TRUE;
}

// pthread_exit never returns, so the Finish in Trampoline is skipped. On threads not made by
// CreateThread, nothing records an exit code.
void WINAPI ExitThread(DWORD code) {
    if (sync::t_self) sync::Finish(*sync::t_self, code);
    pthread_exit(nullptr);
}

// The handle is validated before the output pointer. The pseudo-handle on a thread not made by
// CreateThread always reports STILL_ACTIVE.
BOOL WINAPI GetExitCodeThread(HANDLE h, LPDWORD code) {
    std::shared_ptr<Thread> t = h == sync::kCurrentThread ? sync::t_self : sync::LookupThread(h);
    if (!t && h != sync::kCurrentThread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!code) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!t) {
        *code = STILL_ACTIVE;
        return TRUE;
    }
    std::lock_guard<std::mutex> g(clock::KernelLock());
    *code = t->exited ? t->exitCode : STILL_ACTIVE;
    return TRUE;
}

// Priorities are kept and reported but change nothing: the system only uses them as hints.
BOOL WINAPI SetThreadPriority(HANDLE h, int priority) {
    // Accepts LOWEST through HIGHEST plus the two special values. The handle is checked before the
    // value, so a bad handle wins over a bad priority.
    bool valid = (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
                 priority == THREAD_PRIORITY_TIME_CRITICAL || priority == THREAD_PRIORITY_IDLE;
    std::shared_ptr<Thread> t = h == sync::kCurrentThread ? sync::t_self : sync::LookupThread(h);
    if (!t && h != sync::kCurrentThread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!t) {
        sync::t_otherPriority = priority;
        return TRUE;
    }
    std::lock_guard<std::mutex> g(clock::KernelLock());
    t->priority = priority;
    return TRUE;
}

int WINAPI GetThreadPriority(HANDLE h) {
    std::shared_ptr<Thread> t = h == sync::kCurrentThread ? sync::t_self : sync::LookupThread(h);
    if (!t && h != sync::kCurrentThread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    if (!t) return sync::t_otherPriority;
    std::lock_guard<std::mutex> g(clock::KernelLock());
    return t->priority;
}

// Bits 0 to 63 of mask map to CPUs 0 to 63. For example, 0x5 selects CPUs 0 and 2. A zero mask is
// refused. The previous set is read before the new one is applied, and is returned with any CPU
// above 63 dropped.
DWORD_PTR WINAPI SetThreadAffinityMask(HANDLE h, DWORD_PTR mask) {
    // For sched_getaffinity and sched_setaffinity, a tid of 0 means the calling thread, which is
    // what the pseudo-handle asks for.
    pid_t tid = 0;  // 0: the caller
    if (h != sync::kCurrentThread) {
        auto t = sync::LookupThread(h);
        if (!t) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        std::lock_guard<std::mutex> g(clock::KernelLock());
        if (t->exited) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        tid = pid_t(t->tid);
    }
    cpu_set_t former, wanted;
    CPU_ZERO(&wanted);
    for (int n = 0; n < 64; ++n)
        if (mask & (DWORD_PTR(1) << n)) CPU_SET(n, &wanted);
    if (!mask || sched_getaffinity(tid, sizeof former, &former) != 0 ||
        sched_setaffinity(tid, sizeof wanted, &wanted) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD_PTR old = 0;
    for (int n = 0; n < 64; ++n)
        if (CPU_ISSET(n, &former)) old |= DWORD_PTR(1) << n;
    return old;
}

DWORD WINAPI GetCurrentProcessorNumber(void) {
    int n = sched_getcpu();
    // sched_getcpu returns a negative value on failure, which is reported as processor 0.
    return n < 0 ? 0 : DWORD(n);
}

HANDLE WINAPI GetCurrentThread(void) { return sync::kCurrentThread; }

DWORD WINAPI GetCurrentThreadId(void) { return sync::CurrentThreadId(); }

// Returns null for the pseudo-handle, for a handle that is not a thread, and for an exited thread.
WynThreadIdentity* WynPlat_ThreadIdentityOf(HANDLE h) {
    auto t = h == sync::kCurrentThread ? nullptr : sync::LookupThread(h);
    if (!t) return nullptr;
    std::lock_guard<std::mutex> g(clock::KernelLock());
    return reinterpret_cast<WynThreadIdentity*>(t->exited ? nullptr : t->identity);
}
