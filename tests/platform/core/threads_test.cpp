// Threads, events, mutexes, waits and critical sections on the virtual clock (the test runs
// with WYN_CLOCK=virtual): every time-out below is exact, whatever the machine's load.
#include <windows.h>
#include <mmsystem.h>
#include <wynplat.h>
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

namespace {

// CreateThread with optional flags and id out; a failure is recorded and the handle still
// returned.
HANDLE Start(LPTHREAD_START_ROUTINE fn, void* param, DWORD flags = 0, DWORD* tid = nullptr) {
    HANDLE h = CreateThread(nullptr, 0, fn, param, flags, tid);
    EXPECT_NE(h, nullptr);
    return h;
}

// Reads the exit code, STILL_ACTIVE while the thread runs.
DWORD ExitCode(HANDLE h) {
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    return code;
}

// Written by the started thread and read by the test, hence atomic.
struct Ran {
    std::atomic<int> count{0};
    std::atomic<DWORD> tid{0};
};

// Records the thread's own id and a run; the 7 is checked as its exit code.
DWORD WINAPI CountAndReturn7(LPVOID p) {
    auto* ran = static_cast<Ran*>(p);
    ran->tid = GetCurrentThreadId();
    ++ran->count;
    return 7;
}

// How often thread `tid` has given up the processor of its own accord: once for each time it
// blocked, so a sleeper that nobody wakes keeps its count.
long VoluntarySwitches(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    // "voluntary_ctxt_switches:" is 24 characters; stol skips the tab after it. -1 when no such
    // line is read, as for a thread that is gone.
    while (std::getline(status, line))
        if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
    return -1;
}

// The state letter follows the last ')' and one space; the search runs from the end since the name
// in parentheses may hold a ')'. 'S' is an interruptible sleep, '?' means the file could not be
// read.
char RunState(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() ? text[paren + 2] : '?';
}

// Tests here require the virtual clock and set the read step to 0, so reading the clock does not
// move it and the exact differences below hold.
class VirtualTime : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(WynPlat_IsVirtualClock(), 1);
        WynPlat_SetClockReadStep(0);
    }
    // Microseconds: a 100 ms time-out reads as 100000.
    static uint64_t Now() { return WynPlat_ClockMicros(); }
};

}  // namespace

TEST_F(VirtualTime, SuspendedThreadRunsOnlyAfterResume) {
    Ran ran;
    DWORD tid = 0;
    // Created suspended with a count of 1; the id written out must be a new thread's.
    HANDLE h = Start(CountAndReturn7, &ran, CREATE_SUSPENDED, &tid);
    EXPECT_NE(tid, 0u);
    EXPECT_NE(tid, GetCurrentThreadId());
    EXPECT_EQ(ExitCode(h), static_cast<DWORD>(STILL_ACTIVE));
    uint64_t t0 = Now();
    // The only deadline is this 100 ms time-out, so the clock jumps exactly to it.
    EXPECT_EQ(WaitForSingleObject(h, 100), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(Now() - t0, 100000u) << "the time-out passes on the virtual clock";
    EXPECT_EQ(ran.count, 0);
    // Both calls return the previous count: suspend 1→2, then resume 2→1 still leaves it
    // suspended, and resume 1→0 lets it run.
    EXPECT_EQ(SuspendThread(h), 1u);  // suspended twice now
    EXPECT_EQ(ResumeThread(h), 2u);
    EXPECT_EQ(ran.count, 0);
    EXPECT_EQ(ResumeThread(h), 1u);  // runs
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(ran.count, 1);
    EXPECT_EQ(ran.tid, tid) << "the id CreateThread gives is the thread's own";
    EXPECT_EQ(ExitCode(h), 7u);
    // Resuming an ended thread returns 0.
    EXPECT_EQ(ResumeThread(h), 0u);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(VirtualTime, ExitCodesFromReturnExitThreadAndTerminate) {
    struct Case {
        const char* name;
        LPTHREAD_START_ROUTINE fn;
        DWORD code;
    };
    // Static so the capture-less lambdas, which convert to LPTHREAD_START_ROUTINE, can reach it.
    static std::atomic<int> afterExit{0};
    const Case cases[] = {
        {"return", [](LPVOID) -> DWORD { return 42; }, 42},
        {"ExitThread",
         [](LPVOID) -> DWORD {
             ExitThread(99);
             ++afterExit;
             return 1;
         },
         99},
        {"ExitThread(0)",
         [](LPVOID) -> DWORD {
             ExitThread(0);
             return 1;
         },
         0},
    };
    for (const auto& c : cases) {
        HANDLE h = Start(c.fn, nullptr);
        EXPECT_EQ(WaitForSingleObject(h, 1000), static_cast<DWORD>(WAIT_OBJECT_0)) << c.name;
        EXPECT_EQ(ExitCode(h), c.code) << c.name;
        CloseHandle(h);
    }
    EXPECT_EQ(afterExit, 0) << "nothing runs after ExitThread";

    // A thread not yet started can be ended cleanly; a running one is refused.
    Ran ran;
    // A suspended thread terminated with 5 before it ever ran; the resume afterwards still returns
    // 1, and Sleep(10) gives time in which a resumed body would have run.
    HANDLE never = Start(CountAndReturn7, &ran, CREATE_SUSPENDED);
    EXPECT_TRUE(TerminateThread(never, 5));
    EXPECT_EQ(WaitForSingleObject(never, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(ExitCode(never), 5u);
    EXPECT_EQ(ResumeThread(never), 1u);
    Sleep(10);
    EXPECT_EQ(ran.count, 0) << "a terminated thread never runs";
    CloseHandle(never);

    HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE running = Start(
        [](LPVOID g) -> DWORD {
            WaitForSingleObject(static_cast<HANDLE>(g), INFINITE);
            return 3;
        },
        gate);
    // A running thread blocked on the gate can be neither terminated, with ERROR_ACCESS_DENIED,
    // nor suspended.
    EXPECT_FALSE(TerminateThread(running, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(SuspendThread(running), static_cast<DWORD>(-1));
    // Opening the gate lets it return 3.
    SetEvent(gate);
    EXPECT_EQ(WaitForSingleObject(running, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(ExitCode(running), 3u);
    CloseHandle(running);
    CloseHandle(gate);
}

namespace {
// One timed wait: the event to wait on, or null for a plain Sleep, its length in ms, and the
// result with the clock read before and after.
struct Timed {
    HANDLE event;
    DWORD ms;
    DWORD result;
    uint64_t start, end;
};
DWORD WINAPI WaitTimed(LPVOID p) {
    auto* t = static_cast<Timed*>(p);
    t->start = WynPlat_ClockMicros();
    // With no event the comma expression sleeps and records WAIT_TIMEOUT.
    t->result = t->event ? WaitForSingleObject(t->event, t->ms) : (Sleep(t->ms), WAIT_TIMEOUT);
    t->end = WynPlat_ClockMicros();
    return 0;
}
}  // namespace

// The main thread blocks without limit on the worker, so the worker's 500 ms deadline is the only
// one and the clock jumps straight to it.
TEST_F(VirtualTime, WaitingThreadTimesOutAtItsVirtualDeadline) {
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Timed t{never, 500, 0, 0, 0};
    HANDLE h = Start(WaitTimed, &t);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(t.result, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(t.end - t.start, 500000u);
    CloseHandle(h);
    CloseHandle(never);
}

TEST_F(VirtualTime, ExplicitAdvanceWakesAWaiterWhileTheTestRuns) {
    // The main thread never blocks here, so only the test's own steps move the clock.
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Timed t{never, 1000, 0, 0, 0};
    HANDLE h = Start(WaitTimed, &t);
    int steps = 0;
    // Each step advances 300 ms and yields; the 1000 ms deadline passes within four steps (1200
    // ms), so end − start may exceed 1000000. The step cap bounds the loop.
    while (WaitForSingleObject(h, 0) == WAIT_TIMEOUT && steps < 1000000) {
        WynPlat_AdvanceClock(300000);
        ++steps;
        Sleep(0);
    }
    EXPECT_EQ(t.result, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(t.end - t.start, 1000000u);
    CloseHandle(h);
    CloseHandle(never);
}

TEST_F(VirtualTime, SleepersSideBySideWakeInDeadlineOrder) {
    // Started in an order other than their deadlines: 300, 100, 200 ms.
    Timed t[3] = {{nullptr, 300, 0, 0, 0}, {nullptr, 100, 0, 0, 0}, {nullptr, 200, 0, 0, 0}};
    uint64_t t0 = Now();
    HANDLE h[3];
    for (int i = 0; i < 3; ++i) h[i] = Start(WaitTimed, &t[i]);
    EXPECT_EQ(WaitForMultipleObjects(3, h, TRUE, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    for (int i = 0; i < 3; ++i) {
        // Starting the threads takes no virtual time, so all begin at t0.
        EXPECT_EQ(t[i].start, t0) << "sleeper " << i;
        EXPECT_EQ(t[i].end - t[i].start, t[i].ms * 1000ull) << "sleeper " << i;
        CloseHandle(h[i]);
    }
    // Side by side the total is the longest sleep, 300 ms, not 600.
    EXPECT_EQ(Now() - t0, 300000u) << "side by side, not one after the other";
}

TEST_F(VirtualTime, ThreadsOutsideTheLayerDoNotHangTheClock) {
    // The main thread blocks in join(), which the clock cannot see; the sleeper still wakes,
    // at its own deadline.
    uint64_t start = 0, end = 0;
    // A std::thread, not made through CreateThread.
    std::thread other([&] {
        start = WynPlat_ClockMicros();
        Sleep(250);
        end = WynPlat_ClockMicros();
    });
    other.join();
    EXPECT_EQ(end - start, 250000u);
}

TEST_F(VirtualTime, AThreadWorkingOutsideTheLayerHoldsTheClockBack) {
    // The main thread works outside the layer for a while, asleep in the kernel most of that
    // time (short waits, as for a disk or the X server's replies) yet making progress: the
    // sleeper's deadline waits for it, however the work is spread over real time. Only once
    // the main thread is blocked for good (in join) does the clock move on by itself.
    std::atomic<bool> working{true};
    std::atomic<pid_t> tid{0};
    bool wokeDuringWork = true;
    const uint64_t t0 = Now();
    std::thread sleeper([&] {
        tid = static_cast<pid_t>(syscall(SYS_gettid));
        Sleep(50);
        wokeDuringWork = working;
    });
    while (tid == 0 || RunState(tid) != 'S') std::this_thread::yield();
    // About 400 ms of real time in 1 ms sleeps: the main thread keeps returning to the kernel, yet
    // the sleeper must not wake before working is false.
    for (int i = 0; i < 400; ++i) usleep(1000);
    working = false;
    sleeper.join();
    EXPECT_FALSE(wokeDuringWork) << "virtual time moved on while the main thread was working";
    // Once the main thread is in join the clock moves exactly to the 50 ms deadline.
    EXPECT_EQ(Now() - t0, 50000u);
}

TEST_F(VirtualTime, AThreadJoiningARunnableHelperHoldsTheClockBack) {
    // The main thread blocks in join() on a helper thread that the clock does not count and
    // that stays runnable (as one kept from a processor on a busy machine, or one holding a
    // lock the main thread waits for): the main thread sleeps in the kernel without processor
    // time, yet the process is making progress, so the sleeper's deadline waits for the helper.
    std::atomic<bool> working{true};
    std::atomic<pid_t> tid{0};
    bool wokeDuringWork = true;
    const uint64_t t0 = Now();
    std::thread sleeper([&] {
        tid = static_cast<pid_t>(syscall(SYS_gettid));
        Sleep(50);
        wokeDuringWork = working;
    });
    while (tid == 0 || RunState(tid) != 'S') std::this_thread::yield();
    std::thread helper([&] {
        // Runnable all along, never in the layer; long enough for several looks of the clock.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < until) {}
        working = false;
    });
    // The helper is joined first; the sleeper must wake only after the helper cleared working.
    helper.join();
    sleeper.join();
    EXPECT_FALSE(wokeDuringWork) << "virtual time moved on while a helper thread was runnable";
    EXPECT_EQ(Now() - t0, 50000u);
}

namespace {

// Two threads taking turns through batons: each notes whose turn it found, and the partner
// sleeps `sleepMs` on the clock in each of its turns.
struct Relay {
    // baton[1] is taken by the partner and baton[0] by the main thread; each is passed by the
    // other thread.
    volatile LONG baton[2] = {};
    int turn = 0;   // whose turn it is, as the passer left it
    int wrong = 0;  // turns found to be the other thread's
    int rounds = 0;
    // Sleep on the clock in each partner turn; 0 for none.
    DWORD sleepMs = 0;
};

// Each round the partner takes its baton, checks that the turn is 1, sleeps if asked, and sets the
// turn to 0 before passing back so the main thread finds it.
DWORD WINAPI RelayPartner(LPVOID p) {
    auto* r = static_cast<Relay*>(p);
    for (int i = 0; i < r->rounds; ++i) {
        WynPlat_TakeBaton(&r->baton[1]);
        if (r->turn != 1) ++r->wrong;
        if (r->sleepMs) Sleep(r->sleepMs);
        r->turn = 0;
        WynPlat_PassBaton(&r->baton[0]);
    }
    return 0;
}

// The main thread's side: `rounds` turns handed over and taken back; the clock's advance.
uint64_t RunRelay(Relay& r) {
    HANDLE partner = Start(RelayPartner, &r);
    uint64_t t0 = WynPlat_ClockMicros();
    for (int i = 0; i < r.rounds; ++i) {
        // The turn is set before the pass so the partner finds 1.
        r.turn = 1;
        WynPlat_PassBaton(&r.baton[1]);
        WynPlat_TakeBaton(&r.baton[0]);
        if (r.turn != 0) ++r.wrong;
    }
    // Measured before the join, so the partner's exit is not counted.
    uint64_t elapsed = WynPlat_ClockMicros() - t0;
    EXPECT_EQ(WaitForSingleObject(partner, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(partner);
    return elapsed;
}

}  // namespace

TEST_F(VirtualTime, BatonsHandTheTurnOverAndTheirSleepersCountAsBlocked) {
    Relay quick;
    quick.rounds = 2000;
    // 2000 rounds of hand-offs with no sleeps take 0 µs.
    EXPECT_EQ(RunRelay(quick), 0u) << "hand-offs alone do not move the clock";
    EXPECT_EQ(quick.wrong, 0) << "a thread ran while the other held the turn";

    // While the main thread sleeps on its baton the partner's sleeps are all that is left, so
    // the clock jumps through them; and none of them ends early.
    Relay sleepy;
    sleepy.rounds = 5;
    sleepy.sleepMs = 40;
    // Five partner turns of 40 ms each: exactly 200000 µs.
    EXPECT_EQ(RunRelay(sleepy), 200000u);
    EXPECT_EQ(sleepy.wrong, 0);

    volatile LONG passedEarly = 0;
    // A pass before the take makes the take return at once and leaves the word at 0.
    WynPlat_PassBaton(&passedEarly);
    WynPlat_TakeBaton(&passedEarly);  // passed before it was taken: no sleep
    EXPECT_EQ(passedEarly, 0);
}

namespace {

// Three threads in a ring, each passing to the next and warning the one after it, as the
// script tasks do: `wrong` counts turns found to be another thread's.
struct Ring {
    // One baton per seat; turn and wrong are atomic as three threads read and write them.
    volatile LONG baton[3] = {};
    std::atomic<int> turn{0};
    std::atomic<int> wrong{0};
    int rounds = 0;
};
struct RingSeat {
    Ring* ring;
    int me;
};

DWORD WINAPI RingMember(LPVOID p) {
    auto* seat = static_cast<RingSeat*>(p);
    Ring& r = *seat->ring;
    // next receives the turn and is passed to; after, the seat beyond it, is warned.
    int me = seat->me, next = (me + 1) % 3, after = (me + 2) % 3;
    for (int i = 0; i < r.rounds; ++i) {
        WynPlat_TakeBaton(&r.baton[me]);
        if (r.turn.load() != me) ++r.wrong;
        // The turn is set before the pass so the next seat finds its own number.
        r.turn = next;
        WynPlat_PassBaton(&r.baton[next]);
        WynPlat_WarnBaton(&r.baton[after]);
    }
    return 0;
}

}  // namespace

TEST_F(VirtualTime, WarnedBatonTakersLookBrieflyThenSleepAsBlocked) {
    Ring ring;
    ring.rounds = 2000;
    RingSeat seats[3] = {{&ring, 0}, {&ring, 1}, {&ring, 2}};
    // Seats 1 and 2 run on new threads; seat 0 is the main thread, running RingMember itself.
    HANDLE members[2] = {Start(RingMember, &seats[1]), Start(RingMember, &seats[2])};
    uint64_t t0 = WynPlat_ClockMicros();
    // The main thread passes its own baton first, so seat 0's first take returns and the ring
    // starts there.
    WynPlat_PassBaton(&ring.baton[0]);
    RingMember(&seats[0]);
    for (HANDLE h : members) {
        EXPECT_EQ(WaitForSingleObject(h, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
        CloseHandle(h);
    }
    EXPECT_EQ(ring.wrong.load(), 0) << "a thread ran while another held the turn";
    // 2000 rounds of three hand-offs each take no virtual time.
    EXPECT_EQ(WynPlat_ClockMicros() - t0, 0u) << "hand-offs alone do not move the clock";

    // A warned taker whose baton does not come stops looking and sleeps as blocked, whether it
    // warned its own baton before taking it or was woken by a warning: the main thread's sleep
    // is then all there is, and the clock jumps through it.
    volatile LONG never = 0;
    // The taker warns its own baton, then takes it; nobody passes it until the end.
    HANDLE taker = Start(
        [](LPVOID p) -> DWORD {
            auto* baton = static_cast<volatile LONG*>(p);
            WynPlat_WarnBaton(baton);
            WynPlat_TakeBaton(baton);
            return 0;
        },
        const_cast<LONG*>(&never));
    while (__atomic_load_n(&never, __ATOMIC_SEQ_CST) != 2) Sleep(1);
    // A warning from the main thread as well; its 50 ms sleep must then take exactly 50 ms, so the
    // taker counts as blocked.
    WynPlat_WarnBaton(&never);
    uint64_t t1 = WynPlat_ClockMicros();
    Sleep(50);
    EXPECT_EQ(WynPlat_ClockMicros() - t1, 50000u);
    // The pass releases the taker.
    WynPlat_PassBaton(&never);
    EXPECT_EQ(WaitForSingleObject(taker, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(taker);
}

TEST_F(VirtualTime, EventsManualAndAutoReset) {
    HANDLE autoEv = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);  // starts set
    ASSERT_NE(autoEv, nullptr);
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(SetEvent(autoEv));
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "auto reset";
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "stays set";
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // A pulse on a reset manual event with no waiters leaves it reset.
    EXPECT_TRUE(PulseEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "a pulse leaves the event reset";
    CloseHandle(autoEv);
    CloseHandle(manual);
}

TEST_F(VirtualTime, EventSetByAnotherThreadEndsTheWaitThen) {
    HANDLE ev = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE setter = Start(
        [](LPVOID e) -> DWORD {
            Sleep(50);
            SetEvent(static_cast<HANDLE>(e));
            return 0;
        },
        ev);
    uint64_t t0 = Now();
    EXPECT_EQ(WaitForSingleObject(ev, 1000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(Now() - t0, 50000u);
    WaitForSingleObject(setter, INFINITE);
    CloseHandle(setter);
    CloseHandle(ev);
}

TEST_F(VirtualTime, AutoResetEventReleasesOneWaiterPerSet) {
    struct Shared {
        HANDLE ev;
        std::atomic<int> woke{0};
    } s;
    s.ev = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    auto waiter = [](LPVOID p) -> DWORD {
        auto* sh = static_cast<Shared*>(p);
        WaitForSingleObject(sh->ev, INFINITE);
        ++sh->woke;
        return 0;
    };
    HANDLE h[2] = {Start(waiter, &s), Start(waiter, &s)};
    Sleep(10);  // both are waiting now
    SetEvent(s.ev);
    // The any-wait returns the index of the waiter that finished, 0 or 1.
    DWORD first = WaitForMultipleObjects(2, h, FALSE, 1000);
    ASSERT_LT(first, 2u);
    // 100 ms later the other is still waiting: one set released one waiter.
    Sleep(100);
    EXPECT_EQ(s.woke, 1);
    EXPECT_EQ(WaitForSingleObject(h[1 - first], 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(s.ev);
    // A second set releases the other, so the all-wait succeeds and woke reaches 2.
    EXPECT_EQ(WaitForMultipleObjects(2, h, TRUE, 1000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(s.woke, 2);
    CloseHandle(h[0]);
    CloseHandle(h[1]);
    CloseHandle(s.ev);
}

TEST_F(VirtualTime, NamedEventsWithinTheProcess) {
    HANDLE a = CreateEventA(nullptr, TRUE, FALSE, "ZemEventON");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Asking manual FALSE and initially set opens the existing event instead: a new handle, its
    // state still reset.
    HANDLE b = CreateEventA(nullptr, FALSE, TRUE, "ZemEventON");  // the existing one
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_NE(a, b);
    EXPECT_EQ(WaitForSingleObject(b, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "its state is kept";
    SetEvent(a);
    HANDLE c = OpenEventA(EVENT_ALL_ACCESS, FALSE, "ZemEventON");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(WaitForSingleObject(c, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // A name differing only in case fails with ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "zemeventon"), nullptr)
        << "names keep their case";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A mutex with the event's name fails with ERROR_INVALID_HANDLE.
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "ZemEventON"), nullptr) << "one namespace";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, nullptr), nullptr);
    CloseHandle(a);
    CloseHandle(b);
    CloseHandle(c);
    // With all three handles closed the name is gone.
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "ZemEventON"), nullptr)
        << "the name goes with its last handle";
}

TEST_F(VirtualTime, MutexOwnershipRecursionAndAbandonment) {
    // Created owned by the main thread; the wait below takes it a second time.
    HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "recursive";
    struct Try {
        HANDLE m;
        DWORD result;
        BOOL released;
    } t{m, 0, FALSE};
    // On another thread: the release fails as not owner, then a 100 ms wait; the exit code is the
    // last error afterwards, expected still ERROR_NOT_OWNER after a time-out. A successful take is
    // released, leaving the mutex free.
    auto tryTake = [](LPVOID p) -> DWORD {
        auto* x = static_cast<Try*>(p);
        x->released = ReleaseMutex(x->m);  // not the owner
        x->result = WaitForSingleObject(x->m, 100);
        if (x->result == WAIT_OBJECT_0) ReleaseMutex(x->m);
        return GetLastError();
    };
    HANDLE h = Start(tryTake, &t);
    WaitForSingleObject(h, INFINITE);
    EXPECT_FALSE(t.released);
    EXPECT_EQ(ExitCode(h), static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_EQ(t.result, static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(h);
    // Two releases for two takes; a third fails.
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m)) << "released as often as taken";
    // The same Try is reused; now the mutex is free and the other thread gets it.
    h = Start(tryTake, &t);
    WaitForSingleObject(h, INFINITE);
    EXPECT_EQ(t.result, static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(h);

    // A thread that ends owning the mutex hands it on as abandoned.
    h = Start([](LPVOID p) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(p), 0); }, m);
    WaitForSingleObject(h, INFINITE);
    EXPECT_EQ(ExitCode(h), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(m, 0), static_cast<DWORD>(WAIT_ABANDONED));
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(h);

    // So does a thread the layer did not make.
    DWORD taken = WAIT_FAILED;
    // The same holds for a std::thread.
    std::thread([&] { taken = WaitForSingleObject(m, 0); }).join();
    EXPECT_EQ(taken, static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(m, 0), static_cast<DWORD>(WAIT_ABANDONED));
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST_F(VirtualTime, WaitForMultipleAnyAndAll) {
    HANDLE e[3];
    for (auto& h : e) h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    uint64_t t0 = Now();
    // None is set, so the 20 ms time-out passes exactly on the clock.
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 20), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(Now() - t0, 20000u);
    SetEvent(e[2]);
    SetEvent(e[1]);
    // Events 1 and 2 are set; the any-wait reports 1, the lowest.
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0 + 1))
        << "the lowest index that is set";
    EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(e[0]);
    EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    for (auto& h : e) CloseHandle(h);
}

TEST(SyncBadInput, UnknownHandlesAndParametersFailCleanly) {
    // An integer cast to a handle that this code never made.
    HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x7ff0));
    HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closed);
    // A made-up handle, null, INVALID_HANDLE_VALUE and a closed event; SetLastError(0) first so
    // ERROR_INVALID_HANDLE must come from the wait.
    for (HANDLE h : {bogus, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, closed}) {
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED) << h;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << h;
        EXPECT_FALSE(SetEvent(h)) << h;
        EXPECT_FALSE(ResetEvent(h)) << h;
        EXPECT_FALSE(ReleaseMutex(h)) << h;
        EXPECT_EQ(ResumeThread(h), static_cast<DWORD>(-1)) << h;
        EXPECT_EQ(SuspendThread(h), static_cast<DWORD>(-1)) << h;
        DWORD code;
        EXPECT_FALSE(GetExitCodeThread(h, &code)) << h;
        EXPECT_FALSE(TerminateThread(h, 0)) << h;
        EXPECT_FALSE(SetThreadPriority(h, THREAD_PRIORITY_NORMAL)) << h;
        EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_ERROR_RETURN) << h;
        // One bad handle fails the whole wait though ev is valid.
        HANDLE pair[2] = {ev, h};
        EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 0), WAIT_FAILED) << h;
    }
    EXPECT_FALSE(SetEvent(mutex)) << "a mutex is not an event";
    EXPECT_FALSE(ReleaseMutex(ev)) << "an event is not a mutex";
    // Zero handles, 65 (one above the limit of 64, with ERROR_INVALID_PARAMETER), a null array and
    // a null start routine all fail.
    EXPECT_EQ(WaitForMultipleObjects(0, &ev, FALSE, 0), WAIT_FAILED);
    HANDLE many[65];
    for (auto& h : many) h = ev;
    EXPECT_EQ(WaitForMultipleObjects(65, many, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(WaitForMultipleObjects(1, nullptr, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    CloseHandle(ev);
    CloseHandle(mutex);
}

TEST(ThreadPriority, AcceptedAndReported) {
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_HIGHEST);
    HANDLE h = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, CREATE_SUSPENDED, nullptr);
    // A new thread starts at normal priority; its priority can be set while suspended.
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_TIME_CRITICAL);
    // 7 is not a valid level.
    EXPECT_FALSE(SetThreadPriority(h, 7));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ResumeThread(h);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
}

// A thread kept on the caller's processor runs there only; the mask it had is given back.
TEST(ThreadAffinity, AThreadKeptOnOneProcessorRunsThereAlone) {
    // Static so the capture-less lambda can read it; below 64 so the shift fits in DWORD_PTR.
    static DWORD processor = 0;
    processor = GetCurrentProcessorNumber();
    ASSERT_LT(processor, 64u);
    const DWORD_PTR one = DWORD_PTR(1) << processor;
    HANDLE h = Start(
        [](LPVOID) -> DWORD {
            // 10000 looks; it returns 1 as soon as it finds itself on another processor.
            for (int i = 0; i < 10000; ++i)
                if (GetCurrentProcessorNumber() != processor) return 1;
            return 0;
        },
        nullptr, CREATE_SUSPENDED);
    // Returns the previous mask, which must include the caller's processor; a second call returns
    // the mask just set.
    DWORD_PTR former = SetThreadAffinityMask(h, one);
    EXPECT_NE(former & one, 0u) << "the process may use the caller's processor";
    EXPECT_EQ(SetThreadAffinityMask(h, one), one) << "the mask just set";
    ResumeThread(h);
    WaitForSingleObject(h, INFINITE);
    EXPECT_EQ(ExitCode(h), 0u) << "it ran elsewhere";
    // An ended thread returns 0.
    EXPECT_EQ(SetThreadAffinityMask(h, one), 0u) << "an ended thread";
    CloseHandle(h);

    EXPECT_EQ(SetThreadAffinityMask(nullptr, one), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The main thread is pinned too and its previous mask kept; restoring returns the
    // one-processor mask.
    DWORD_PTR mine = SetThreadAffinityMask(GetCurrentThread(), one);
    EXPECT_NE(mine & one, 0u);
    EXPECT_EQ(GetCurrentProcessorNumber(), processor);
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), mine), one) << "given back";
}

// A thread doing the work of another that sleeps meanwhile goes by that thread's identity:
// its id, last error, message queue and the mutexes it takes are the other thread's, and its
// own are as it left them when it goes back to them.
TEST(ThreadIdentity, GoingByAnotherThreadsIdentityActsAsThatThread) {
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD otherId = 0;
    // The other thread blocks on release until the end, keeping its identity alive.
    HANDLE other = Start(
        [](LPVOID p) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(p), INFINITE); },
        release, 0, &otherId);
    WynThreadIdentity* theirs = WynPlat_ThreadIdentityOf(other);
    ASSERT_NE(theirs, nullptr);
    // An event handle has no thread identity.
    EXPECT_EQ(WynPlat_ThreadIdentityOf(release), nullptr) << "an event is no thread";
    const DWORD mine = GetCurrentThreadId();
    WynThreadIdentity* own = WynPlat_CurrentThreadIdentity();
    MSG msg;
    // Touching the queue with PM_NOREMOVE first, so the main thread has a queue to post to.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ASSERT_TRUE(PostThreadMessageA(mine, WM_USER + 1, 0, 0));
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    // 11 marks the main thread's own last error, checked after returning to it.
    SetLastError(11);

    // From here until AssumeThreadIdentity(nullptr) the main thread acts as the other thread.
    WynPlat_AssumeThreadIdentity(theirs);
    EXPECT_EQ(WynPlat_CurrentThreadIdentity(), theirs);
    EXPECT_EQ(GetCurrentThreadId(), otherId);
    EXPECT_EQ(GetLastError(), 0u) << "the other thread's last error";
    SetLastError(22);
    // Posted to the other thread's id, the message arrives in the queue read now, and the main
    // thread's WM_USER + 1 does not.
    ASSERT_TRUE(PostThreadMessageA(otherId, WM_USER + 2, 0, 0));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 2)) << "the other thread's queue";
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "and nothing of mine";
    // The mutex taken now belongs to the other thread.
    EXPECT_EQ(WaitForSingleObject(m, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // nullptr goes back to the thread's own identity.
    WynPlat_AssumeThreadIdentity(nullptr);

    EXPECT_EQ(WynPlat_CurrentThreadIdentity(), own);
    EXPECT_EQ(GetCurrentThreadId(), mine);
    EXPECT_EQ(GetLastError(), 11u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 1));
    // Owned by the other thread: release fails and a zero wait times out.
    EXPECT_FALSE(ReleaseMutex(m)) << "the other thread owns it";
    EXPECT_EQ(WaitForSingleObject(m, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(release);
    WaitForSingleObject(other, INFINITE);
    EXPECT_EQ(WynPlat_ThreadIdentityOf(other), nullptr) << "gone with its thread";
    // The other thread ended owning it, so the next taker gets WAIT_ABANDONED.
    EXPECT_EQ(WaitForSingleObject(m, 0), static_cast<DWORD>(WAIT_ABANDONED))
        << "the other thread ended owning it";
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
    CloseHandle(other);
    CloseHandle(release);
}

namespace {
struct Counter {
    CRITICAL_SECTION cs;
    long value = 0;
    LONG atomic = 0;
};
// 20000 rounds, entering the section twice and leaving twice around the plain increment, plus an
// interlocked one.
DWORD WINAPI AddMany(LPVOID p) {
    auto* c = static_cast<Counter*>(p);
    for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&c->cs);
        EnterCriticalSection(&c->cs);  // recursive
        ++c->value;
        LeaveCriticalSection(&c->cs);
        LeaveCriticalSection(&c->cs);
        InterlockedIncrement(&c->atomic);
    }
    return 0;
}
}  // namespace

TEST(CriticalSection, RecursiveAndExclusive) {
    Counter c;
    InitializeCriticalSection(&c.cs);
    HANDLE h[4];
    for (auto& x : h) x = CreateThread(nullptr, 0, AddMany, &c, 0, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(4, h, TRUE, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    // 4 threads × 20000 rounds = 80000 on both counters.
    EXPECT_EQ(c.value, 80000);
    EXPECT_EQ(c.atomic, 80000);
    for (auto& x : h) CloseHandle(x);

    EnterCriticalSection(&c.cs);
    std::atomic<int> other{-1};
    // A std::thread, so the try comes from a thread other than the owner.
    std::thread t([&] {
        other = TryEnterCriticalSection(&c.cs);
        if (other) LeaveCriticalSection(&c.cs);
    });
    t.join();
    EXPECT_EQ(other, 0) << "held by this thread";
    // The owner enters again, so two leaves follow.
    EXPECT_TRUE(TryEnterCriticalSection(&c.cs)) << "but open to its owner again";
    LeaveCriticalSection(&c.cs);
    LeaveCriticalSection(&c.cs);
    DeleteCriticalSection(&c.cs);
}

namespace {
struct Handover {
    CRITICAL_SECTION cs;
    std::atomic<pid_t> tid{0};
    // timeGetTime when the waiter got the section.
    DWORD entered = 0;
};
DWORD WINAPI EnterAndNoteTheTime(LPVOID p) {
    auto* h = static_cast<Handover*>(p);
    h->tid = static_cast<pid_t>(syscall(SYS_gettid));
    EnterCriticalSection(&h->cs);
    h->entered = timeGetTime();
    LeaveCriticalSection(&h->cs);
    return 0;
}
}  // namespace

// A thread that waits for a section is ready to run once the owner leaves it: virtual time
// does not jump over it to the deadline of the owner's next sleep.
TEST_F(VirtualTime, ASectionLeftToAWaiterHoldsVirtualTimeUntilTheWaiterRuns) {
    // 20 rounds since the outcome hangs on scheduling.
    for (int round = 0; round < 20; ++round) {
        Handover h;
        InitializeCriticalSection(&h.cs);
        EnterCriticalSection(&h.cs);
        // The main thread holds the section, so the new thread blocks entering it.
        HANDLE t = Start(EnterAndNoteTheTime, &h);
        while (h.tid == 0) Sleep(0);
        while (RunState(h.tid) != 'S') std::this_thread::yield();  // waiting for the section
        // Taken just before leaving; the main thread's Sleep(1000) would let the clock jump if the
        // ready waiter were not counted, and then entered would differ from left.
        DWORD left = timeGetTime();
        LeaveCriticalSection(&h.cs);
        Sleep(1000);
        EXPECT_EQ(WaitForSingleObject(t, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_EQ(h.entered, left) << "round " << round << ": the waiter ran when it was free";
        CloseHandle(t);
        DeleteCriticalSection(&h.cs);
    }
}

TEST(Interlocked, ReturnsWhatTheSystemReturns) {
    LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 11), 12) << "no exchange when it differs";
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);
}

TEST(WaitOnProcesses, ProcessHandlesJoinWaitsOnSeveralObjects) {
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::string args = " exit=3";
    PROCESS_INFORMATION pi = {};
    // args is passed by data() since CreateProcessA may write into the command line.
    ASSERT_TRUE(CreateProcessA("plat_child.exe", args.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, nullptr, &pi));
    HANDLE both[2] = {never, pi.hProcess};
    // The event is never set, so the any-wait returns index 1 once the child exits.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE),
              static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    // The all-wait times out while the event is reset.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(never);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 3u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(never);
}

namespace {
struct Gate {
    CRITICAL_SECTION cs;
    CONDITION_VARIABLE cv;
    bool open = false;
};
// Sleeps 200 ms, opens the gate inside the section and wakes every waiter.
DWORD WINAPI OpenAfter200(LPVOID p) {
    auto* g = static_cast<Gate*>(p);
    Sleep(200);
    EnterCriticalSection(&g->cs);
    g->open = true;
    LeaveCriticalSection(&g->cs);
    WakeAllConditionVariable(&g->cv);
    return 0;
}
}  // namespace

TEST(ConditionVariable, WaitsOnTheClockUntilWokenOrTimedOut) {
    Gate g;
    InitializeCriticalSection(&g.cs);
    InitializeConditionVariable(&g.cv);
    // Not a fixture test: the read step is set to 0 here and put back to 100 at the end.
    WynPlat_SetClockReadStep(0);

    EnterCriticalSection(&g.cs);
    DWORD t0 = timeGetTime();
    SetLastError(0);
    // Nobody wakes it: FALSE with ERROR_TIMEOUT after exactly 500 ms.
    EXPECT_FALSE(SleepConditionVariableCS(&g.cv, &g.cs, 500)) << "nobody wakes it";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(timeGetTime() - t0, 500u) << "the time-out runs on the virtual clock";
    // After the wait the section is held again; TryEnter takes it a second time and one leave
    // keeps it held for the next part.
    EXPECT_TRUE(TryEnterCriticalSection(&g.cs)) << "the section is held again";
    LeaveCriticalSection(&g.cs);

    t0 = timeGetTime();
    HANDLE h = Start(OpenAfter200, &g);
    while (!g.open) SleepConditionVariableCS(&g.cv, &g.cs, INFINITE);
    // Exactly the opener's 200 ms.
    EXPECT_EQ(timeGetTime() - t0, 200u) << "woken when the other thread opened the gate";
    LeaveCriticalSection(&g.cs);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    DeleteCriticalSection(&g.cs);
    WynPlat_SetClockReadStep(100);
}

namespace {
struct PingPong {
    CRITICAL_SECTION cs;
    CONDITION_VARIABLE ping, pong;
    int sent = 0, answered = 0;
    bool stop = false;
};
// Holds the section except while waiting; each ping is answered by setting answered to sent and
// waking pong; stop ends it.
DWORD WINAPI AnswerEachPing(LPVOID p) {
    auto* g = static_cast<PingPong*>(p);
    EnterCriticalSection(&g->cs);
    while (!g->stop) {
        while (g->answered == g->sent && !g->stop)
            SleepConditionVariableCS(&g->ping, &g->cs, INFINITE);
        g->answered = g->sent;
        WakeAllConditionVariable(&g->pong);
    }
    LeaveCriticalSection(&g->cs);
    return 0;
}

struct Sleeper {
    Gate gate;
    std::atomic<pid_t> tid{0};
};
DWORD WINAPI SleepUntilOpened(LPVOID p) {
    auto* s = static_cast<Sleeper*>(p);
    EnterCriticalSection(&s->gate.cs);
    // tid is stored inside the section, so once the main thread can enter and leave the section
    // the sleeper has given it up inside its wait.
    s->tid = static_cast<pid_t>(syscall(SYS_gettid));
    while (!s->gate.open) SleepConditionVariableCS(&s->gate.cv, &s->gate.cs, INFINITE);
    LeaveCriticalSection(&s->gate.cs);
    return 0;
}
}  // namespace

// A wake-up reaches the threads asleep on that variable only: the others sleep on, so that
// handing work between two threads does not wake every waiting thread of the process. (On the
// virtual clock every waiter also looks for a stall every few ms of real time.)
TEST(ConditionVariable, WakingOneVariableLeavesTheSleepersOfAnotherAsleep) {
    // Real time for this test; the virtual clock is set back at the end.
    WynPlat_SetVirtualClock(0);
    {
        Sleeper quiet;
        InitializeCriticalSection(&quiet.gate.cs);
        InitializeConditionVariable(&quiet.gate.cv);
        HANDLE sleeper = Start(SleepUntilOpened, &quiet);
        // Once the section is free again, the sleeper is inside its wait.
        while (quiet.tid == 0) Sleep(1);
        EnterCriticalSection(&quiet.gate.cs);
        LeaveCriticalSection(&quiet.gate.cs);
        while (RunState(quiet.tid) != 'S') std::this_thread::yield();

        PingPong pp;
        InitializeCriticalSection(&pp.cs);
        InitializeConditionVariable(&pp.ping);
        InitializeConditionVariable(&pp.pong);
        HANDLE partner = Start(AnswerEachPing, &pp);
        long before = VoluntarySwitches(quiet.tid);
        constexpr int kRounds = 300;
        EnterCriticalSection(&pp.cs);
        // 300 rounds, each a wake-up on ping and a wait on pong.
        for (int i = 0; i < kRounds; ++i) {
            ++pp.sent;
            WakeAllConditionVariable(&pp.ping);
            while (pp.answered != pp.sent) SleepConditionVariableCS(&pp.pong, &pp.cs, INFINITE);
        }
        pp.stop = true;
        WakeAllConditionVariable(&pp.ping);
        LeaveCriticalSection(&pp.cs);
        WaitForSingleObject(partner, INFINITE);
        long woken = VoluntarySwitches(quiet.tid) - before;
        // A sleeper woken by each of the 300 rounds would show hundreds of switches; the bound is
        // 10.
        EXPECT_LT(woken, 10) << "the sleeper was woken by the other variable's wake-ups";
        EnterCriticalSection(&pp.cs);
        // With no one left to wake ping, the 20 ms wait ends by its deadline and returns FALSE.
        EXPECT_FALSE(SleepConditionVariableCS(&pp.ping, &pp.cs, 20)) << "its own deadline ends it";
        LeaveCriticalSection(&pp.cs);

        EnterCriticalSection(&quiet.gate.cs);
        // The gate is opened inside the section, then its sleeper is woken.
        quiet.gate.open = true;
        LeaveCriticalSection(&quiet.gate.cs);
        WakeAllConditionVariable(&quiet.gate.cv);
        EXPECT_EQ(WaitForSingleObject(sleeper, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
        CloseHandle(sleeper);
        CloseHandle(partner);
        DeleteCriticalSection(&pp.cs);
        DeleteCriticalSection(&quiet.gate.cs);
    }
    WynPlat_SetVirtualClock(1);
}
