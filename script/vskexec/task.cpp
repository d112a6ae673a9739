// Tasks and the turn: task threads, handing the turn on, waits, pauses, ending tasks, the
// host's loop and its mailbox. One lock guards it all. The script work of every task runs as a
// context of its own (its own stack) on one thread, the runner: handing the turn on switches
// the runner's registers and stack to the next task's context, with no thread woken. Each task
// still has a thread of its own (its handle, its id), which stays suspended while its task
// lives (it costs no wake-up to start) and lends the runner its identity in the platform (its id,
// message queue, last error, owned mutexes), so that what a task does keyed by thread is done as
// that thread. The host's starts take a thread made ahead (while the former task ran), and a
// slot's former thread is let go without waiting for its end. Every other wait sleeps on one
// condition variable (on the process clock), which whoever changes what those waiters test wakes.
// Handing the turn on is skipped without the lock when no other task could take it.
#include <mmsystem.h>
#include <sys/mman.h>
#include <wynplat.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#if !defined(__x86_64__)
#include <ucontext.h>
#endif

#include "vskexec_internal.h"
#include "vsktask.h"

namespace vskexec {
namespace {

constexpr DWORD kMaxWaitMs = 10000;
// A task's stack, as large as a thread's by default; pages are taken only as they are used.
constexpr size_t kStackBytes = size_t(8) << 20;
constexpr size_t kGuardBytes = 64 << 10;
// The runner's own context: where it waits while no task holds the turn.
constexpr int kBase = VSK_TASKS;

// A word through which one thread lets another run (a platform baton), on a cache line of its
// own.
struct alignas(64) Baton {
    volatile LONG word = 0;
};

// A context switched out: where its registers were left, its stack, and the identity of the
// thread whose work it is (null for the runner's own).
struct Context {
#if defined(__x86_64__)
    void* sp = nullptr;
#else
    ucontext_t uc;
#endif
    char* stack = nullptr;  // the usable part, above the guard
    size_t size = 0;
    WynThreadIdentity* identity = nullptr;
    HANDLE thread = nullptr;  // the task's thread, let go when the context has ended
    bool fresh = false;       // as t_fresh, kept while switched out
#if defined(__SANITIZE_ADDRESS__)
    const void* bottom = nullptr;  // the stack as the sanitizer knows it
    size_t bytes = 0;
    void* fake = nullptr;  // the sanitizer's record of the frames it keeps aside
#endif
};

struct Scheduler {
    CRITICAL_SECTION lock;
    CONDITION_VARIABLE changed;
    std::atomic<uint32_t> timed{0};  // bit t: task t is in a wait for time, until due[t]
    tagVALUAREA* ctx = nullptr;
    std::atomic<DWORD> hostThread{0};
    HANDLE thread[VSK_TASKS] = {};  // kept to be joined after the task's slot is free
    DWORD due[VSK_TASKS] = {};
    bool anyEnd[VSK_TASKS] = {};  // the wait ends on any task's end flag (else its own)
    bool serving = false;         // the host has taken the standing request
    bool keep = false;            // the runner is to be kept on one processor
    bool kept = false;            // it is
    // The runner and its contexts. Only the runner touches the contexts of live tasks and
    // `ending`; a task's context is made before its slot is marked live.
    HANDLE runner = nullptr;
    Baton runnerTurn;                // passed when the host hands the idle runner a turn
    std::atomic<int> handed{-1};     // that turn's task
    std::atomic<bool> stop{false};   // the runner is to end
    Context context[VSK_TASKS + 1];  // the tasks', then the runner's own
    int ending = -1;                 // a task whose context ended and was switched away from
    int from = kBase;                // the context the runner last switched away from
    // A task's thread: its handle, and where its exit code (the task's result) is left for it.
    // The cell is the thread's own; the thread frees it when it has read it.
    DWORD* exitCode[VSK_TASKS] = {};
    // Bit t: task t's context has been left since its slot was last given a context (its stack
    // may be made afresh). Set by the runner without the lock, cleared under it.
    std::atomic<uint32_t> left{~uint32_t(0)};
    // Threads of ended tasks, let go and not yet joined: joined when the tasks end together
    // (or when many have gathered), so that starting a task never waits for one to end.
    std::vector<HANDLE> retired;
    // A suspended thread made ahead for the next task the host starts, so that the start does
    // not wait for a thread to be made.
    HANDLE spare = nullptr;
    DWORD spareId = 0;
    DWORD* spareExit = nullptr;
    Scheduler() {
        InitializeCriticalSection(&lock);
        InitializeConditionVariable(&changed);
    }
};

// Made when the library loads (nothing of it runs before): read on every statement, it is
// reached without a guard.
Scheduler g_scheduler;

inline Scheduler& S() { return g_scheduler; }

class Locked {
  public:
    Locked() { EnterCriticalSection(&S().lock); }
    ~Locked() { LeaveCriticalSection(&S().lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

void WakeAll() { WakeAllConditionVariable(&S().changed); }
void Block(DWORD ms) { SleepConditionVariableCS(&S().changed, &S().lock, ms); }

bool Due(DWORD due, DWORD now) { return int32_t(due - now) <= 0; }

void WakeHost() {
    if (DWORD host = S().hostThread.load()) PostThreadMessageA(host, WM_NULL, 0, 0);
}

uint32_t Bit(int t) { return uint32_t(1) << t; }

// ---- contexts ----

[[noreturn]] void ContextMain();

#if defined(__x86_64__)
// Saves the callee-saved registers, the floating-point control words and the stack pointer of
// the running context in `*save`, and goes on with the context whose stack pointer is `load`.
extern "C" void vskexec_switch(void** save, void* load);
asm(R"(
    .text
    .p2align 4
    .globl vskexec_switch
    .hidden vskexec_switch
    .type vskexec_switch, @function
vskexec_switch:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size vskexec_switch, .-vskexec_switch
)");

extern "C" [[noreturn]] void vskexec_context_start() { ContextMain(); }

// A fresh context starts in ContextMain when first switched to: its stack holds what
// vskexec_switch restores, then ContextMain's address to return to, placed so that the stack
// is aligned as after a call.
void Prepare(Context& c) {
    auto* top = reinterpret_cast<uint64_t*>(c.stack + c.size);  // 16-byte aligned
    uint64_t* ret = top - 2;
    ret[1] = 0;
    ret[0] = reinterpret_cast<uint64_t>(&vskexec_context_start);
    uint64_t* regs = ret - 6;  // r15 r14 r13 r12 rbx rbp, all 0
    for (int i = 0; i < 6; ++i) regs[i] = 0;
    uint32_t* controls = reinterpret_cast<uint32_t*>(regs - 1);
    controls[0] = 0x1F80;  // MXCSR: every exception masked, round to nearest
    controls[1] = 0x037F;  // x87: the same, extended precision
    c.sp = regs - 1;
}

void Jump(Context& from, Context& to) { vskexec_switch(&from.sp, to.sp); }
#else
void Prepare(Context& c) {
    getcontext(&c.uc);
    c.uc.uc_stack.ss_sp = c.stack;
    c.uc.uc_stack.ss_size = c.size;
    c.uc.uc_link = nullptr;
    makecontext(&c.uc, &ContextMain, 0);
}

void Jump(Context& from, Context& to) { swapcontext(&from.uc, &to.uc); }
#endif

// Gives task t's context a stack (kept for the slot's later tasks) and makes it fresh.
bool MakeContext(int t, HANDLE thread) {
    Context& c = S().context[t];
    if (!c.stack) {
        void* m = mmap(nullptr, kStackBytes + kGuardBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (m == MAP_FAILED) return false;
        mprotect(m, kGuardBytes, PROT_NONE);  // an overflow faults instead of writing on
        c.stack = static_cast<char*>(m) + kGuardBytes;
        c.size = kStackBytes;
    }
    c.identity = WynPlat_ThreadIdentityOf(thread);
    c.thread = thread;
    c.fresh = true;  // its first statement runs before anybody else's
#if defined(__SANITIZE_ADDRESS__)
    // The slot's former task left its frames' markings behind when its context was left.
    __asan_unpoison_memory_region(c.stack, c.size);
    c.bottom = c.stack;
    c.bytes = c.size;
    c.fake = nullptr;
#endif
    Prepare(c);
    return true;
}

// What a context does first whenever it runs, `to` being itself: a task whose context ended
// and was left lets its thread run (and end) now that its stack is no longer in use.
void Arrive([[maybe_unused]] Context& to) {
#if defined(__SANITIZE_ADDRESS__)
    Context& from = S().context[S().from];
    __sanitizer_finish_switch_fiber(to.fake, &from.bottom, &from.bytes);
#endif
    int t = S().ending;
    if (t < 0) return;
    S().ending = -1;
    HANDLE thread = S().context[t].thread;
    // Before the thread goes: a start that finds the mark unset waits for the thread's end.
    S().left.fetch_or(Bit(t));
    ResumeThread(thread);
}

// Runs the context of `to` (a task or kBase) on the runner in place of that of `from`, which
// goes on when a switch comes back to it. The runner takes on the task number and the thread
// identity of the context it runs.
void SwitchTo(int from, int to) {
    Context& a = S().context[from];
    Context& b = S().context[to];
    a.fresh = t_fresh;
    t_fresh = b.fresh;
    t_task = to == kBase ? -1 : to;
    WynPlat_AssumeThreadIdentity(b.identity);
    S().from = from;
#if defined(__SANITIZE_ADDRESS__)
    // An ended context never comes back: the sanitizer lets its frames go.
    a.fake = nullptr;
    __sanitizer_start_switch_fiber(from == S().ending ? nullptr : &a.fake, b.bottom, b.bytes);
#endif
    Jump(a, b);
    Arrive(a);
}

// ---- the turn ----

// Marks task t's slot live or free, with its thread's handle (the lock held).
void SetLive(tagVALUAREA* ctx, int t, HANDLE h) {
    std::atomic_ref<HANDLE>(ctx->taskhandle[t]).store(h);
    if (h)
        g_liveTasks.fetch_or(Bit(t));
    else
        g_liveTasks.fetch_and(~Bit(t));
}

// Names task t as the turn's holder; its context runs when the runner switches to it.
void SetTurn(tagVALUAREA* ctx, int t) { std::atomic_ref<int>(ctx->taskno).store(t); }

// The process clock, read at most once and only when somebody waits on it.
class Now {
  public:
    DWORD Get() {
        if (!read_) value_ = timeGetTime();
        read_ = true;
        return value_;
    }

  private:
    DWORD value_ = 0;
    bool read_ = false;
};

// Whether task t may take the turn now.
bool CanRun(tagVALUAREA* ctx, int t, Now& now) {
    if (!Live(ctx, t)) return false;
    DWORD f = Flags(ctx, t);
    if (f & VSK_TASKFLAG_END) return true;
    if (f & VSK_TASKFLAG_PAUSE) return false;
    if (S().timed.load() & Bit(t))
        return Due(S().due[t], now.Get()) || (S().anyEnd[t] && AnyEnd(ctx));
    return true;
}

// Whether some task other than `me` may want the turn, from a few loads and without the lock:
// false when every other live task is paused (and not ended) and none waits for time.
bool OthersMayRun(tagVALUAREA* ctx, int me) {
    uint32_t others = g_liveTasks.load() & ~Bit(me);
    if (others & S().timed.load()) return true;
    for (int t = 0; others; ++t, others >>= 1) {
        if (!(others & 1)) continue;
        DWORD f = Flags(ctx, t);
        if (!(f & VSK_TASKFLAG_PAUSE) || (f & VSK_TASKFLAG_END)) return true;
    }
    return false;
}

// The first task of `set` in the order me+1 ... me+19 modulo 20 (the bits above `me`, then
// those below it) for which `take` holds, else -1.
template <class Take>
int FirstAfter(int me, uint32_t set, Take take) {
    uint32_t above = set & ~((Bit(me) << 1) - 1);
    for (uint32_t part : {above, set & ~above}) {
        for (; part; part &= part - 1) {
            int t = __builtin_ctz(part);
            if (take(t)) return t;
        }
    }
    return -1;
}

// The task that gets the turn after `me`: the first in number order that can run; when none
// can and `me` is gone, the first live one (it keeps the turn while it waits); -1 when nobody
// else is there. Only the live slots are looked at.
int NextTurn(tagVALUAREA* ctx, int me) {
    Now now;
    uint32_t others = g_liveTasks.load() & ~Bit(me);
    int t = FirstAfter(me, others, [&](int t) { return CanRun(ctx, t, now); });
    if (t >= 0 || Live(ctx, me)) return t;
    return FirstAfter(me, others, [&](int t) { return Live(ctx, t); });
}

// Runs `next`, which the turn names, in place of `me` until the turn names `me` again (the lock
// held on entry and again on return, left meanwhile): whoever names `me` switches back to it.
void AwaitTurn(int me, int next) {
    LeaveCriticalSection(&S().lock);
    SwitchTo(me, next);
    EnterCriticalSection(&S().lock);
}

// Hands the turn to `next` and waits for it to come back (the lock held).
void PassTurn(tagVALUAREA* ctx, int me, int next) {
    SetTurn(ctx, next);
    AwaitTurn(me, next);
}

// The milliseconds until the earliest due time among the waiting tasks, INFINITE for none.
DWORD UntilEarliestDue(tagVALUAREA* ctx, DWORD now) {
    DWORD best = INFINITE;
    for (int t = 0; t < VSK_TASKS; ++t) {
        if (!(S().timed.load() & Bit(t)) || !Live(ctx, t)) continue;
        DWORD left = Due(S().due[t], now) ? 0 : S().due[t] - now;
        if (left < best) best = left;
    }
    return best;
}

// Lets the other tasks run until `due` (the lock held): hands the turn round while anybody
// else can run, else sleeps until the earliest due time or a change.
int WaitFor(tagVALUAREA* ctx, int me, DWORD due, bool anyEnd) {
    S().due[me] = due;
    S().anyEnd[me] = anyEnd;
    S().timed.fetch_or(Bit(me));
    int result = 1;
    for (;;) {
        if (anyEnd ? AnyEnd(ctx) : (Flags(ctx, me) & VSK_TASKFLAG_END) != 0) {
            result = 0;
            break;
        }
        DWORD now = timeGetTime();
        if (Due(due, now)) break;
        int next = ctx->tasksuper == me ? -1 : NextTurn(ctx, me);
        if (next >= 0)
            PassTurn(ctx, me, next);
        else
            Block(UntilEarliestDue(ctx, now));
    }
    S().timed.fetch_and(~Bit(me));
    return result;
}

// Once two tasks live, the runner stays on one processor (the lock held): their statements
// all run there, as they did when each task ran on a thread of its own kept together. A lone
// task is left where the system puts it.
void KeepTogether() {
    uint32_t live = g_liveTasks.load();
    if (!S().keep || S().kept || (live & (live - 1)) == 0) return;
    DWORD processor = GetCurrentProcessorNumber();
    S().kept = processor < 64 && SetThreadAffinityMask(S().runner, DWORD_PTR(1) << processor);
    S().keep = S().kept;
}

void JoinThread(HANDLE& h) {
    if (h) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
        h = nullptr;
    }
}

// A task's thread: its task's script runs as a context on the runner, which goes by this
// thread's identity meanwhile; the thread, made suspended, is let go only once the context
// has ended and been left, and just hands back the task's result.
DWORD WINAPI TaskMain(LPVOID param) {
    auto* cell = static_cast<DWORD*>(param);
    DWORD code = *cell;
    delete cell;
    return code;
}

// A suspended task thread and its exit cell; false when none could be made.
bool MakeTaskThread(HANDLE* h, DWORD* id, DWORD** cell) {
    *cell = new DWORD(0);
    *h = CreateThread(nullptr, 0, TaskMain, *cell, CREATE_SUSPENDED, id);
    if (*h) return true;
    delete *cell;
    *cell = nullptr;
    return false;
}

// Ends a suspended thread that never ran (a spare, or a task's that could not start).
void DropTaskThread(HANDLE& h, DWORD*& cell) {
    if (!h) return;
    TerminateThread(h, DWORD(-1));
    JoinThread(h);
    delete cell;
    cell = nullptr;
}

// Lets a slot's former thread go without waiting for it to end (the lock held).
void Retire(HANDLE& h) {
    if (!h) return;
    auto& retired = S().retired;
    // Threads let go long ago have ended: joining the oldest keeps the list short.
    if (retired.size() >= 64) {
        JoinThread(retired.front());
        retired.erase(retired.begin());
    }
    retired.push_back(h);
    h = nullptr;
}

void JoinRetired() {
    for (HANDLE& h : S().retired) JoinThread(h);
    S().retired.clear();
}

// Makes the spare thread when there is none (the calling thread: the host, after a start;
// the lock not held, as making a thread waits for it).
void MakeSpare() {
    {
        Locked l;
        if (S().spare) return;
    }
    HANDLE h = nullptr;
    DWORD id = 0;
    DWORD* cell = nullptr;
    if (!MakeTaskThread(&h, &id, &cell)) return;
    Locked l;
    if (S().spare || !S().ctx) {
        DropTaskThread(h, cell);
        return;
    }
    S().spare = h;
    S().spareId = id;
    S().spareExit = cell;
}

// A task's script work, on the runner.
[[noreturn]] void ContextMain() {
    int me = t_task;
    Arrive(S().context[me]);
    tagVALUAREA* ctx = S().ctx;
    int result = VSKEXEC_File(ctx, ctx->taskname[me]);
    // Every frame goes, the first one too, so that the slot starts clean when it is reused.
    tagVALUEBLOCK* local = VSKVAL_GetLocal(ctx, me);
    while (local->offset >= 0) VSKVAL_DeleteLocal(ctx, me);
    if (ctx->tasksuper == me) ctx->tasksuper = -1;
    VSKVAL_Clear(ctx, &ctx->vbsystem, VSK_SYS_TASKPRIVATE(me));
    DWORD* exitCode = S().exitCode[me];  // a start in the freed slot gives it another
    int next;
    {
        Locked l;
        SetLive(ctx, me, nullptr);
        S().timed.fetch_and(~Bit(me));
        next = NextTurn(ctx, me);
        SetTurn(ctx, next);
        WakeAll();  // for those who wait for this task's end
    }
    *exitCode = DWORD(result);
    S().ending = me;
    WakeHost();
    SwitchTo(me, next >= 0 ? next : kBase);
    __builtin_unreachable();  // nothing switches back to an ended context
}

// The runner's own context: runs the turn the host hands it while no task holds it.
DWORD WINAPI RunnerMain(LPVOID) {
    for (;;) {
        int t = S().handed.exchange(-1);
        if (t >= 0) {
            SwitchTo(kBase, t);
            continue;
        }
        if (S().stop.load()) return 0;
        WynPlat_TakeBaton(&S().runnerTurn.word);
    }
}

// Makes the runner when there is none (the lock held).
bool StartRunner() {
    if (S().runner) return true;
    S().stop = false;
    S().handed = -1;
    S().runnerTurn.word = 0;
    S().kept = false;
    S().runner = CreateThread(nullptr, 0, RunnerMain, nullptr, 0, nullptr);
    return S().runner != nullptr;
}

void StopRunner() {
    if (!S().runner) return;
    S().stop = true;
    WynPlat_PassBaton(&S().runnerTurn.word);
    JoinThread(S().runner);
}

void Bind(tagVALUAREA* ctx) {
    if (S().ctx == ctx) return;
    S().ctx = ctx;
    S().serving = false;
    S().timed = 0;
    S().keep = true;
    uint32_t live = 0;
    for (int t = 0; t < VSK_TASKS; ++t)
        if (Live(ctx, t)) live |= Bit(t);
    g_liveTasks = live;
    ForgetBindings();
    ctx->endtasks = [](tagVALUAREA* c) { VSKEXEC_EndTasks(c); };
}

}  // namespace

void Message(tagVALUAREA* ctx, const char* format, ...) {
    char text[VSK_BYTEBUF];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    VSKTASK_ErrorStop(ctx ? ctx->hwnd : nullptr, kCaption, text);
}

thread_local int t_task [[gnu::tls_model("initial-exec")]] = -1;
// A task's first statement runs before anybody else's: the new task runs first.
thread_local bool t_fresh [[gnu::tls_model("initial-exec")]] = false;
std::atomic<uint32_t> g_liveTasks{0};

void AwaitResume(tagVALUAREA* ctx, int me) {
    Locked l;
    for (;;) {
        DWORD f = Flags(ctx, me);
        if (!(f & VSK_TASKFLAG_PAUSE) || (f & VSK_TASKFLAG_END)) return;
        int next = NextTurn(ctx, me);
        if (next >= 0)
            PassTurn(ctx, me, next);
        else
            Block(INFINITE);
    }
}

bool AnyEnd(tagVALUAREA* ctx) {
    for (int t = 0; t < VSK_TASKS; ++t)
        if (Live(ctx, t) && (Flags(ctx, t) & VSK_TASKFLAG_END)) return true;
    return false;
}

}  // namespace vskexec

using namespace vskexec;

int WINAPI VSKEXEC_GetFreeTask(tagVALUAREA* ctx, int n) {
    if (n < 0) {
        for (int t = 0; t < VSK_TASKS; ++t)
            if (!Live(ctx, t)) return t;
        Message(ctx, "タスクの起動数が20を超えました。");
        return -1;
    }
    if (n >= VSK_TASKS) {
        Message(ctx, "タスクの指定値が不正です。");
        return -1;
    }
    if (Live(ctx, n)) {
        Message(ctx, "タスク %d はすでに起動されています。", n);
        return -1;
    }
    return n;
}

int WINAPI VSKEXEC_ExecuteTask(tagVALUAREA* ctx, int n, LPCSTR name) {
    if (!ctx || !name) return -1;
    n = VSKEXEC_GetFreeTask(ctx, n);
    if (n < 0) return -1;
    VSKVAL_Clear(ctx, &ctx->vbsystem, VSK_SYS_TASKPRIVATE(n));
    int me = t_task;
    if (me < 0) {
        // The host: make its message queue now, so that the tasks' wake-ups reach it.
        S().hostThread = GetCurrentThreadId();
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
    bool handToRunner = false;
    {
        Locked l;
        Bind(ctx);
        // The slot's stack is free once its former task's context has been left, which follows
        // at once on that task's end; its thread is let go only then, and ends soon after.
        if (S().left.load() & Bit(n))
            Retire(S().thread[n]);
        else
            JoinThread(S().thread[n]);
        if (!StartRunner()) return -1;
        std::snprintf(ctx->taskname[n], sizeof ctx->taskname[n], "%s", name);
        std::atomic_ref<DWORD>(ctx->taskflag[n]).store(0);
        ctx->tasklevel[n] = 0;
        DWORD id = 0;
        HANDLE h = nullptr;
        DWORD* cell = nullptr;
        if (S().spare) {
            h = std::exchange(S().spare, nullptr);
            id = S().spareId;
            cell = std::exchange(S().spareExit, nullptr);
        } else if (!MakeTaskThread(&h, &id, &cell)) {
            return -1;
        }
        if (!MakeContext(n, h)) {
            DropTaskThread(h, cell);
            return -1;
        }
        S().thread[n] = h;
        S().exitCode[n] = cell;
        S().left.fetch_and(~Bit(n));
        SetLive(ctx, n, h);
        KeepTogether();
        ctx->taskid[n] = id;
        int holder = std::atomic_ref<int>(ctx->taskno).load();
        if (me >= 0 || holder < 0) SetTurn(ctx, n);
        // A task starting another runs it at once; the host hands it to the idle runner.
        if (me >= 0) AwaitTurn(me, n);
        handToRunner = me < 0 && holder < 0;
    }
    if (handToRunner) {
        S().handed = n;
        WynPlat_PassBaton(&S().runnerTurn.word);
    }
    // The host's next start takes a thread made while this task runs.
    if (me < 0) MakeSpare();
    return n;
}

int WINAPI VSKEXEC_WaitTask(tagVALUAREA* ctx) {
    int me = t_task;
    if (!ctx || me < 0 || ctx->tasksuper == me) return 1;
    if (t_fresh) {
        t_fresh = false;
        return 1;
    }
    if (!OthersMayRun(ctx, me)) return 1;
    // No lock: only the turn's holder hands the turn on, and what the choice reads is the
    // runner's own (due times) or read whole (flags, live slots); a task the host starts
    // meanwhile is seen on a later pass.
    int next = NextTurn(ctx, me);
    if (next >= 0) {
        SetTurn(ctx, next);
        SwitchTo(me, next);
    }
    return 1;
}

int WINAPI VSKEXEC_Wait(tagVALUAREA* ctx, int ms) {
    if (ms < 0) ms = 0;
    DWORD length = DWORD(ms) < kMaxWaitMs ? DWORD(ms) : kMaxWaitMs;
    int me = t_task;
    if (!ctx || me < 0) {
        ::Sleep(length);
        return 1;
    }
    Locked l;
    return WaitFor(ctx, me, timeGetTime() + length, true);
}

int WINAPI VSKEXEC_WaitUntil(tagVALUAREA* ctx, DWORD due) {
    int me = t_task;
    if (!ctx || me < 0) {
        DWORD now = timeGetTime();
        if (!Due(due, now)) ::Sleep(due - now);
        return 1;
    }
    Locked l;
    return WaitFor(ctx, me, due, false);
}

int WINAPI VSKEXEC_EndTask(tagVALUAREA* ctx, int n) {
    if (!ctx || n < 0 || n >= VSK_TASKS || !Live(ctx, n)) return 1;
    VSKEXEC_SetTaskFlag(ctx, n, VSK_TASKFLAG_END);
    int me = t_task;
    if (me == n) return 0;
    if (me < 0) {
        Locked l;
        while (Live(ctx, n)) Block(INFINITE);
        return 1;
    }
    // The ended task sees its flag once it holds the turn: hand the turn on until it is gone.
    Locked l;
    while (Live(ctx, n)) {
        int next = NextTurn(ctx, me);
        if (next >= 0)
            PassTurn(ctx, me, next);
        else
            Block(INFINITE);
    }
    return 1;
}

int WINAPI VSKEXEC_TaskLive(tagVALUAREA* ctx, int n) {
    return ctx && n >= 0 && n < VSK_TASKS && Live(ctx, n) ? 1 : 0;
}

void WINAPI VSKEXEC_SetTaskFlag(tagVALUAREA* ctx, int n, DWORD bits) {
    if (!ctx || n < 0 || n >= VSK_TASKS) return;
    Locked l;
    std::atomic_ref<DWORD>(ctx->taskflag[n]).fetch_or(bits);
    WakeAll();
}

void WINAPI VSKEXEC_ClearTaskFlag(tagVALUAREA* ctx, int n, DWORD bits) {
    if (!ctx || n < 0 || n >= VSK_TASKS) return;
    Locked l;
    std::atomic_ref<DWORD>(ctx->taskflag[n]).fetch_and(~bits);
    WakeAll();
}

void WINAPI VSKEXEC_EndTasks(tagVALUAREA* ctx) {
    if (!ctx || S().ctx != ctx) return;
    for (int t = VSK_TASKS - 1; t >= 0; --t)
        if (Live(ctx, t)) VSKEXEC_SetTaskFlag(ctx, t, VSK_TASKFLAG_END);
    bool host = t_task < 0 && GetCurrentThreadId() == S().hostThread.load();
    for (;;) {
        if (host) {
            // Boxes on task threads ask the host window for the script's place: answer them.
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        bool live = false;
        for (int t = 0; t < VSK_TASKS; ++t) live = live || Live(ctx, t);
        if (!live) break;
        if (host) {
            WaitMessage();
        } else {
            Locked l;
            bool still = false;
            for (int t = 0; t < VSK_TASKS; ++t) still = still || Live(ctx, t);
            if (still) Block(INFINITE);
        }
    }
    Locked l;
    for (int t = 0; t < VSK_TASKS; ++t) JoinThread(S().thread[t]);
    JoinRetired();
    DropTaskThread(S().spare, S().spareExit);
    if (t_task < 0) StopRunner();
    std::atomic_ref<int>(ctx->taskno).store(-1);
    ctx->endtasks = nullptr;
    ForgetBindings();
    S().ctx = nullptr;
}

int WINAPI VSKEXEC_SystemTask(tagVALUAREA* ctx) {
    if (t_task < 0) S().hostThread = GetCurrentThreadId();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (!ctx) return 0;
    for (int t = 0; t < VSK_TASKS; ++t)
        if (Live(ctx, t)) return 1;
    return 0;
}

int WINAPI VSKEXEC_HostWait(tagVALUAREA* ctx) {
    if (!ctx) return 0;
    bool live = false, standing = false;
    {
        Locked l;
        for (int t = 0; t < VSK_TASKS; ++t) live = live || Live(ctx, t);
        DWORD c = std::atomic_ref<DWORD>(ctx->command).load();
        standing = c >= VSK_HOST_CREATEWINDOW && c <= VSK_HOST_KEYBOARD && !S().serving;
    }
    if (live && !standing) WaitMessage();
    return live ? 1 : 0;
}

int WINAPI VSKEXEC_HostRequest(tagVALUAREA* ctx, DWORD command, DWORD_PTR* data) {
    if (!ctx || !data) return 0;
    int me = t_task;
    {
        Locked l;
        std::atomic_ref<DWORD_PTR>(ctx->data).store(*data);
        std::atomic_ref<DWORD>(ctx->command).store(command);
    }
    WakeHost();
    Locked l;
    while (std::atomic_ref<DWORD>(ctx->command).load() != 0) {
        if (me >= 0 && (Flags(ctx, me) & VSK_TASKFLAG_END) && !S().serving) {
            // Ending while the host never took the request: nobody will read `data` now.
            std::atomic_ref<DWORD>(ctx->command).store(0);
            return 0;
        }
        Block(INFINITE);
    }
    *data = std::atomic_ref<DWORD_PTR>(ctx->data).load();
    return 1;
}

int WINAPI VSKEXEC_TakeRequest(tagVALUAREA* ctx, DWORD* command, DWORD_PTR* data) {
    if (!ctx) return 0;
    Locked l;
    DWORD c = std::atomic_ref<DWORD>(ctx->command).load();
    if (c < VSK_HOST_CREATEWINDOW || c > VSK_HOST_KEYBOARD || S().serving) return 0;
    S().serving = true;
    if (command) *command = c;
    if (data) *data = std::atomic_ref<DWORD_PTR>(ctx->data).load();
    return 1;
}

void WINAPI VSKEXEC_AnswerRequest(tagVALUAREA* ctx, DWORD_PTR data) {
    if (!ctx) return;
    Locked l;
    if (!S().serving) return;
    std::atomic_ref<DWORD_PTR>(ctx->data).store(data);
    std::atomic_ref<DWORD>(ctx->command).store(0);
    S().serving = false;
    WakeAll();
}
