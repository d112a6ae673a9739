// Windows and messages between the programs of the set: the test process and a peer program
// find each other's windows by class, send with replies, post, enumerate the peer's thread,
// see it gone after it is killed, and never hang on a dead peer. Each case has its own
// runtime folder, so cases running side by side do not see each other.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <windows.h>
#include <wynplat.h>
#include "../../common/case_folder.h"
#include "../../common/wait_for.h"

namespace {

// Message numbers shared with the peer program; each is WM_USER plus a distinct offset so none
// collides with a system message. The peer's handling is judged only by the replies the cases
// expect, such as kAdd answering 40 and 2 with 42.
constexpr UINT kAdd = WM_USER + 1;
constexpr UINT kPostBack = WM_USER + 2;
constexpr UINT kSendBack = WM_USER + 3;
constexpr UINT kAsked = WM_USER + 4;
constexpr UINT kPosted = WM_USER + 5;
constexpr UINT kDie = WM_USER + 6;
constexpr UINT kIsForeground = WM_USER + 7;
constexpr UINT kSecondWindow = WM_USER + 8;

// Written only by TestProc on kPosted and read by the case that waits for the peer's post; it
// stays 0 until such a post is dispatched to this process's window.
WPARAM g_posted = 0;

LRESULT CALLBACK TestProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The reply to the peer's send is 100 plus wParam, so wParam 5 gives 105; the case that sends
    // kSendBack expects 106 back from the peer.
    if (m == kAsked) return static_cast<LRESULT>(100 + w);
    if (m == kPosted) {
        g_posted = w;
        return 0;
    }
    // Every other message, WM_CLOSE and WM_DESTROY among them, gets the default handling.
    return DefWindowProcA(h, m, w, l);
}

class Ipc : public ::testing::Test {
  protected:
    // Each case enters a folder of its own before any peer is started, so the window sockets and
    // event files it checks hold only this case's entries.
    void SetUp() override {
        // A runtime folder of this case alone; the peers inherit it.
        ASSERT_TRUE(EnterCaseRuntimeFolder(&runtime));
        // The program folder comes back in Linux form and is turned into the system form, as "/"
        // becomes "C:\\", so that Start can join it with a backslash and a file name.
        char buf[1024];
        WynPlat_ToSystemPath(WynPlat_ProgramDir(), buf, sizeof buf);
        programDir = buf;
    }
    void TearDown() override {
        // Every process Start made is here, those that already exited too; a wait on an exited
        // process returns at once, so only live peers cost up to the 20-second bound.
        for (auto& pi : started) {
            TerminateProcess(pi.hProcess, 0);
            WaitForSingleObject(pi.hProcess, 20000);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
    // The files of named events in the runtime folder.
    int EventFiles() const {
        // Counts entries whose name begins with "ev-"; rfind with position 0 is a prefix test, and
        // the bool adds as 0 or 1.
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(runtime))
            n += e.path().filename().string().rfind("ev-", 0) == 0;
        return n;
    }
    PROCESS_INFORMATION Start(const std::string& args) {
        // The peer is started by full path, while the command line begins with the bare program
        // name followed by the mode and its arguments, such as "plat_ipcpeer window WynIpcPeer".
        std::string exe = programDir + "\\plat_ipcpeer.exe";
        std::string line = "plat_ipcpeer " + args;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // The command line goes in as a writable buffer (std::string::data), since CreateProcessA
        // takes a non-const pointer to it.
        EXPECT_TRUE(CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &si, &pi))
            << args;
        started.push_back(pi);
        return pi;
    }
    // Starts the peer in window mode and polls FindWindowA by class until the peer's window
    // appears. If the wait ends without it, h stays null and the caller's ASSERT_NE stops the
    // case.
    HWND StartWindowPeer(const char* cls, PROCESS_INFORMATION* out = nullptr) {
        PROCESS_INFORMATION pi = Start(std::string("window ") + cls);
        if (out) *out = pi;
        HWND h = nullptr;
        WaitServing([&] { return (h = FindWindowA(cls, nullptr)) != nullptr; });
        return h;
    }
    // The class is registered and its result left unchecked; only the window handle that
    // CreateWindowExA returns is asserted on by the callers.
    HWND MakeOwnWindow() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TestProc;
        wc.lpszClassName = "WynIpcTest";
        RegisterClassA(&wc);
        return CreateWindowExA(0, "WynIpcTest", "test", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr,
                               nullptr, nullptr, nullptr);
    }
    // Also used only to wait for a process to end. STILL_ACTIVE is set first, so a process still
    // running after 20 seconds, or a failed query, reads as STILL_ACTIVE and fails the comparison.
    static DWORD ExitCode(HANDLE process) {
        WaitForSingleObject(process, 20000);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process, &code);
        return code;
    }
    // runtime is this case's folder from SetUp; programDir is the system-form folder that Start
    // looks in for the peer.
    std::string runtime, programDir;
    // Every process Start made, in order, each to be killed and have both handles closed in
    // TearDown.
    std::vector<PROCESS_INFORMATION> started;
};

TEST_F(Ipc, FindsPeerWindowAndTalksBothWays) {
    HWND own = MakeOwnWindow();
    ASSERT_NE(own, nullptr);
    PROCESS_INFORMATION pi{};
    HWND peer = StartWindowPeer("WynIpcPeer", &pi);
    ASSERT_NE(peer, nullptr) << "the peer's window is never found by class";
    EXPECT_NE(peer, own);
    EXPECT_TRUE(IsWindow(peer));
    // The class is matched without regard to case, and a given title must match as well, as the
    // next check shows with a title that does not.
    EXPECT_EQ(FindWindowA("wynipcpeer", "peer"), peer) << "class without case, with the title";
    EXPECT_EQ(FindWindowA("WynIpcPeer", "other title"), nullptr);
    // Both windows now exist, and the class of this process's own window still finds it.
    EXPECT_EQ(FindWindowA("WynIpcTest", nullptr), own) << "own windows are found first";

    // 40 plus 2: the reply is the sum of wParam and lParam.
    EXPECT_EQ(SendMessageA(peer, kAdd, 40, 2), 42) << "a synchronous send answers with the reply";
    // The peer's procedure sends back to this window while this thread waits for its reply.
    EXPECT_EQ(SendMessageA(peer, kSendBack, 5, 0), 106)
        << "a blocked sender serves what is sent to it";
    // The peer answers kPostBack by posting back to this process; only TestProc's kPosted branch
    // sets g_posted, so reaching 77 shows that message was delivered here.
    EXPECT_TRUE(PostMessageA(peer, kPostBack, 77, 0));
    EXPECT_TRUE(WaitServing([] { return g_posted == 77; }))
        << "the peer's post to this window never arrived";

    DWORD pid = 0;
    // The returned thread id must be the peer's first thread, the one CreateProcessA reported, and
    // the process id its process.
    EXPECT_EQ(GetWindowThreadProcessId(peer, &pid), pi.dwThreadId);
    EXPECT_EQ(pid, pi.dwProcessId);
    EXPECT_TRUE(SetForegroundWindow(peer));
    EXPECT_EQ(SendMessageA(peer, kIsForeground, 0, 0), 1)
        << "the peer became the foreground window";
    // Brought to the top, another program's window comes to the front as its foreground
    // window (a second copy of a program does so with the first's window).
    ASSERT_EQ(SendMessageA(peer, kSecondWindow, 0, 0), 1) << "the peer's second window in front";
    EXPECT_TRUE(BringWindowToTop(peer));
    EXPECT_EQ(SendMessageA(peer, kIsForeground, 0, 0), 1)
        << "the peer's first window came back to the front";

    // WM_CLOSE is sent rather than posted; the peer is then expected to destroy its window and
    // exit with code 0.
    SendMessageA(peer, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitServing([&] { return !IsWindow(peer); })) << "a destroyed window is seen gone";
    EXPECT_EQ(ExitCode(pi.hProcess), 0u);
    DestroyWindow(own);
}

TEST_F(Ipc, AThreadWithoutAQueueSendsToAPeer) {
    HWND peer = StartWindowPeer("WynIpcNoQueue");
    ASSERT_NE(peer, nullptr);
    // A fresh thread has no message queue yet; its first cross-process send makes one.
    std::atomic<int> done{0};
    // Atomics because the detached thread writes both values while this thread polls them.
    std::atomic<LRESULT> sum{0};
    std::thread([&] {
        // 1 plus 2 gives 3. The foreground call after it is not checked; the case only needs the
        // thread to return from both calls.
        sum = SendMessageA(peer, kAdd, 1, 2);
        SetForegroundWindow(peer);
        done = 1;
    }).detach();
    EXPECT_TRUE(WaitServing([&] { return done == 1; })) << "the sending thread never came back";
    EXPECT_EQ(sum, 3);
}

// Filled by CountWindows: the handle from the first callback and the number of callbacks.
struct EnumFound {
    HWND first = nullptr;
    int count = 0;
};

BOOL CALLBACK CountWindows(HWND h, LPARAM p) {
    auto* f = reinterpret_cast<EnumFound*>(p);
    // Only the first handle is kept; later callbacks just add to the count.
    if (!f->first) f->first = h;
    ++f->count;
    // TRUE keeps the enumeration going, so count reaches every window of the thread.
    return TRUE;
}

TEST_F(Ipc, EnumeratesTheWindowsOfAStartedProgramsThread) {
    PROCESS_INFORMATION pi{};
    HWND peer = StartWindowPeer("WynIpcEnum", &pi);
    ASSERT_NE(peer, nullptr);
    EnumFound found;
    // The peer's first thread owns exactly one window, the one found by class.
    EXPECT_TRUE(EnumThreadWindows(pi.dwThreadId, CountWindows, reinterpret_cast<LPARAM>(&found)));
    EXPECT_EQ(found.count, 1);
    EXPECT_EQ(found.first, peer);
    EnumFound none;
    // A thread id 100000 above the peer's is taken as one that owns no window: the call returns
    // FALSE and the callback never runs.
    EXPECT_FALSE(
        EnumThreadWindows(pi.dwThreadId + 100000, CountWindows, reinterpret_cast<LPARAM>(&none)));
    EXPECT_EQ(none.count, 0);
}

TEST_F(Ipc, AKilledPeerIsGoneAndNeverHangsASender) {
    PROCESS_INFORMATION pi{};
    HWND peer = StartWindowPeer("WynIpcKilled", &pi);
    ASSERT_NE(peer, nullptr);
    // Checked while the peer lives, so the failures after the kill come from the kill and not from
    // a peer that never answered.
    ASSERT_EQ(SendMessageA(peer, kAdd, 1, 1), 2);
    ASSERT_TRUE(TerminateProcess(pi.hProcess, 5));
    // Exit code 5 is the one TerminateProcess gave; ExitCode also waits, so the checks after it
    // meet a process that has ended.
    EXPECT_EQ(ExitCode(pi.hProcess), 5u);
    EXPECT_FALSE(IsWindow(peer)) << "the window of a killed process is gone";
    EXPECT_EQ(FindWindowA("WynIpcKilled", nullptr), nullptr);
    // A send to the dead window comes back with 0 instead of blocking for a reply.
    EXPECT_EQ(SendMessageA(peer, kAdd, 1, 1), 0);
    EXPECT_FALSE(PostMessageA(peer, kAdd, 1, 1));
    EXPECT_FALSE(SetForegroundWindow(peer));
    EnumFound found;
    EXPECT_FALSE(EnumThreadWindows(pi.dwThreadId, CountWindows, reinterpret_cast<LPARAM>(&found)));
}

// Looks that find no other program's window are answered from what the last one saw while the
// windows folder stays as it was: a window published, taken back or left by a killed program
// afterwards is seen by the next look.
TEST_F(Ipc, LooksThatFoundNoneSeeWhatComesAndGoesAfterThem) {
    HWND own = MakeOwnWindow();  // the folder holds this process's window alone
    ASSERT_NE(own, nullptr);
    // Three looks that find nothing, so that later looks can be answered from what an earlier one
    // saw, and the next check shows a window published after them is still found.
    for (int look = 0; look < 3; ++look) EXPECT_EQ(FindWindowA("WynIpcLater", nullptr), nullptr);
    PROCESS_INFORMATION first{};
    HWND peer = StartWindowPeer("WynIpcLater", &first);
    ASSERT_NE(peer, nullptr) << "a window published after looks that found none";
    SendMessageA(peer, WM_CLOSE, 0, 0);
    EXPECT_EQ(ExitCode(first.hProcess), 0u);
    // Polled, not checked once, since the window must be seen gone even though the peer has
    // already exited.
    EXPECT_TRUE(WaitServing([] { return FindWindowA("WynIpcLater", nullptr) == nullptr; }))
        << "a window taken back is seen gone";
    // A second run of misses after the window was taken back, before the class is published again.
    for (int look = 0; look < 3; ++look) EXPECT_EQ(FindWindowA("WynIpcLater", nullptr), nullptr);
    PROCESS_INFORMATION second{};
    peer = StartWindowPeer("WynIpcLater", &second);
    ASSERT_NE(peer, nullptr) << "a window published again";
    // Killed rather than closed, so the peer never takes its window back itself; the very next
    // look must still miss it.
    ASSERT_TRUE(TerminateProcess(second.hProcess, 5));
    EXPECT_EQ(ExitCode(second.hProcess), 5u);
    EXPECT_EQ(FindWindowA("WynIpcLater", nullptr), nullptr) << "a killed program's window";
    // This process's own window is still found by its class after the peer's went.
    EXPECT_EQ(FindWindowA("WynIpcTest", nullptr), own);
    DestroyWindow(own);
}

TEST_F(Ipc, APeerDyingWhileHandlingASendGivesZero) {
    PROCESS_INFORMATION pi{};
    HWND peer = StartWindowPeer("WynIpcDies", &pi);
    ASSERT_NE(peer, nullptr);
    // The peer exits with code 9 while handling kDie, so no reply is ever given; the send returns
    // 0 instead of waiting on.
    EXPECT_EQ(SendMessageA(peer, kDie, 0, 0), 0);
    EXPECT_EQ(ExitCode(pi.hProcess), 9u);
    EXPECT_FALSE(IsWindow(peer));
}

TEST_F(Ipc, BadWindowHandlesGiveZero) {
    // Handles in the range of other processes' windows that were never handed out.
    const uintptr_t bad[] = {0x40000010, 0x40001230, 0x7FFFFFE0, 0x12345678};
    for (uintptr_t v : bad) {
        HWND h = reinterpret_cast<HWND>(v);
        EXPECT_FALSE(IsWindow(h)) << std::hex << v;
        EXPECT_EQ(SendMessageA(h, kAdd, 1, 1), 0) << std::hex << v;
        EXPECT_FALSE(PostMessageA(h, kAdd, 1, 1)) << std::hex << v;
        // A null process-id pointer is allowed; the thread id alone must come back 0.
        EXPECT_EQ(GetWindowThreadProcessId(h, nullptr), 0u) << std::hex << v;
    }
    EXPECT_EQ(FindWindowA("NoSuchClassAnywhere", nullptr), nullptr);
    // A class given as an integer atom rather than a string, one that no window here registered.
    EXPECT_EQ(FindWindowA(MAKEINTRESOURCEA(5), nullptr), nullptr);
}

// ---- named events and mailslots, the channels to the outside debugging tools ----

TEST_F(Ipc, NamedEventsAreSharedBetweenProcesses) {
    // Manual-reset and unsignalled; ERROR_SUCCESS afterwards shows the name was made new here, not
    // opened.
    HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, "WynTestEvent");
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // The peer opens the name and sets it; the manual-reset event stays signalled until reset, so
    // the wait sees it even if the peer ran first.
    PROCESS_INFORMATION setter = Start("event-set WynTestEvent");
    EXPECT_EQ(WaitForSingleObject(ev, 20000), WAIT_OBJECT_0) << "the peer's SetEvent is seen here";
    EXPECT_EQ(ExitCode(setter.hProcess), 0u);

    // The other way: the peer waits on an event this process sets.
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, "WynTestGo");
    // Auto-reset; the peer is given only "WynTestGo", and the case expects it to signal the name
    // with "-done" added once it got through.
    HANDLE done = CreateEventA(nullptr, FALSE, FALSE, "WynTestGo-done");
    PROCESS_INFORMATION waiter = Start("event-wait WynTestGo");
    // Within 200 ms the peer must still be blocked on the unset "go" event.
    EXPECT_EQ(WaitForSingleObject(done, 200), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the peer went on unsignalled";
    EXPECT_TRUE(SetEvent(go));
    EXPECT_EQ(WaitForSingleObject(done, 20000), WAIT_OBJECT_0);
    // The wait that saw "done" consumed its signal, since it is auto-reset.
    EXPECT_EQ(WaitForSingleObject(done, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "auto-reset after one wait";
    EXPECT_EQ(ExitCode(waiter.hProcess), 0u);
    CloseHandle(go);
    CloseHandle(done);
    CloseHandle(ev);
    // Every handle here is closed and both peers have exited, so no "ev-" file may remain in the
    // runtime folder.
    EXPECT_EQ(EventFiles(), 0) << "the peers and this process have let every event go";
}

// A holder killed before it could remove its event's file leaves the file; whoever next looks
// for the name finds nobody holding it and removes it, as the last holder would have.
TEST_F(Ipc, AnEventFileLeftByAKilledHolderGoesWhenTheNameIsNextLookedFor) {
    HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, "WynKilledHolder");
    ASSERT_NE(ev, nullptr);
    PROCESS_INFORMATION holder = Start("event-wait WynKilledHolder");
    // The peer holds the event once its file is among the peer's open files.
    const std::string fds = "/proc/" + std::to_string(holder.dwProcessId) + "/fd";
    EXPECT_TRUE(WaitServing([&] {
        std::error_code ec;
        // The error_code forms keep a folder or link that vanishes mid-walk from throwing; such an
        // error just ends this poll with false.
        for (auto it = std::filesystem::directory_iterator(fds, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            const auto target = std::filesystem::read_symlink(it->path(), ec);
            if (!ec && target.filename().string().rfind("ev-", 0) == 0) return true;
        }
        return false;
    })) << "the peer never opened the event";
    // Closing this handle leaves the peer as the only holder of the event.
    CloseHandle(ev);
    EXPECT_EQ(EventFiles(), 1) << "the peer still holds it";
    TerminateProcess(holder.hProcess, 9);
    // Only waits for the kill to finish; the exit code is not checked.
    ExitCode(holder.hProcess);
    EXPECT_EQ(EventFiles(), 1) << "a killed holder removes nothing";
    // Cleared so the error read afterwards is the one OpenEventA set.
    SetLastError(0);
    EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "WynKilledHolder"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(EventFiles(), 0) << "the file nobody holds was removed when looked for";
}

TEST_F(Ipc, NamedEventsLiveAsLongAsAHandle) {
    SetLastError(0);
    // No event of this name was made, so opening fails with ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(OpenEventA(EVENT_MODIFY_STATE, FALSE, "WynNoEvent"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    PROCESS_INFORMATION lone = Start("event-set WynNoEvent");
    // The peer exits with 1 when it cannot open the named event.
    EXPECT_EQ(ExitCode(lone.hProcess), 1u) << "a peer cannot open an event nobody made";

    HANDLE a = CreateEventA(nullptr, TRUE, FALSE, "WynTwice");
    // The second create of the same name opens the existing event and sets ERROR_ALREADY_EXISTS;
    // the state arguments are not applied again.
    HANDLE b = CreateEventA(nullptr, TRUE, FALSE, "WynTwice");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(SetEvent(a));
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0) << "one event behind both handles";
    EXPECT_TRUE(ResetEvent(b));
    EXPECT_EQ(WaitForSingleObject(a, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // Two handles, one event, so one file.
    EXPECT_EQ(EventFiles(), 1);
    CloseHandle(a);
    EXPECT_EQ(EventFiles(), 1) << "one handle still holds it";
    CloseHandle(b);
    EXPECT_EQ(EventFiles(), 0) << "the last handle removes its file";
    EXPECT_EQ(OpenEventA(EVENT_MODIFY_STATE, FALSE, "WynTwice"), nullptr)
        << "forgotten with its last handle";
    // Auto-reset and initially signalled, unlike the earlier manual-reset unsignalled one; the
    // next wait consumes that initial signal.
    HANDLE c = CreateEventA(nullptr, FALSE, TRUE, "WynTwice");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "made anew";
    EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_OBJECT_0) << "with its new initial state";
    CloseHandle(c);
    EXPECT_EQ(EventFiles(), 0);
    // Unnamed events stay within the process.
    HANDLE local = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_TRUE(SetEvent(local));
    EXPECT_EQ(WaitForSingleObject(local, 0), WAIT_OBJECT_0);
    CloseHandle(local);
}

TEST_F(Ipc, AMailslotIsWrittenAndReadBetweenProcesses) {
    const char* name = "\\\\.\\mailslot\\wyn\\debugstring";
    // Messages of any size, a read time-out of 20000 ms, which GetMailslotInfo reports back below.
    HANDLE slot = CreateMailslotA(name, 0, 20000, nullptr);
    ASSERT_NE(slot, INVALID_HANDLE_VALUE);
    PROCESS_INFORMATION writer = Start(std::string("mailslot-write ") + name + " hello-monitor");
    // Waiting for the writer to exit first means its message is already in the slot when ReadFile
    // runs.
    EXPECT_EQ(ExitCode(writer.hProcess), 0u);
    char buf[64] = {};
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(slot, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "hello-monitor");
    // count starts at 7 so that a call which left it untouched would fail the check for 0.
    DWORD next = 0, count = 7, timeout = 0;
    ASSERT_TRUE(GetMailslotInfo(slot, nullptr, &next, &count, &timeout));
    // After the only message was read, no next message is waiting.
    EXPECT_EQ(next, MAILSLOT_NO_MESSAGE);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(timeout, 20000u);
    CloseHandle(slot);

    // The peer reads a slot of its own, written here (the name ignores case).
    PROCESS_INFORMATION reader = Start("mailslot-read \\\\.\\mailslot\\wyn\\Value");
    HANDLE ready = nullptr;
    WaitServing([&] {
        return (ready = OpenEventA(SYNCHRONIZE, FALSE, "\\\\.\\mailslot\\wyn\\Value-ready")) !=
               nullptr;
    });
    ASSERT_NE(ready, nullptr);
    // The slot is opened by a name differing in case from the one the peer made.
    HANDLE f = CreateFileA("\\\\.\\MAILSLOT\\wyn\\value", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // The text fills the start of a 256-byte buffer and the rest stays zero; the whole buffer is
    // written as one message.
    char record[256] = "12 TASK00    1 WAIT";
    EXPECT_TRUE(WriteFile(f, record, sizeof record, &n, nullptr));
    EXPECT_EQ(n, 256u);
    CloseHandle(f);
    CloseHandle(ready);
    // The peer's exit code is the byte count it read divided by four, so 256 bytes give 64.
    EXPECT_EQ(ExitCode(reader.hProcess), 256u / 4) << "the peer read the whole 256-byte record";
}

TEST_F(Ipc, AMailslotWithoutAReaderFailsAtOnce) {
    const char* name = "\\\\.\\mailslot\\zem\\debugstring";
    SetLastError(0);
    // With no reader, opening the name fails at once with ERROR_FILE_NOT_FOUND instead of waiting.
    EXPECT_EQ(CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    PROCESS_INFORMATION writer = Start(std::string("mailslot-write ") + name + " x");
    // The peer exits with 1 when it cannot open the slot.
    EXPECT_EQ(ExitCode(writer.hProcess), 1u);

    // A reader that closed leaves no slot behind; one that was killed neither.
    HANDLE slot = CreateMailslotA(name, 0, 0, nullptr);
    ASSERT_NE(slot, INVALID_HANDLE_VALUE);
    // A second create of a name already held fails and sets ERROR_ALREADY_EXISTS.
    EXPECT_EQ(CreateMailslotA(name, 0, 0, nullptr), INVALID_HANDLE_VALUE) << "one reader per name";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(slot);
    // Once the reader closed its handle, the name can no longer be opened.
    EXPECT_EQ(CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    PROCESS_INFORMATION reader = Start(std::string("mailslot-read ") + name);
    HANDLE ready = nullptr;
    WaitServing([&] {
        return (ready = OpenEventA(SYNCHRONIZE, FALSE, (std::string(name) + "-ready").c_str())) !=
               nullptr;
    });
    ASSERT_NE(ready, nullptr);
    CloseHandle(ready);
    // The reader is killed after it signalled readiness, so its slot existed before the kill.
    TerminateProcess(reader.hProcess, 0);
    ExitCode(reader.hProcess);
    EXPECT_EQ(CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The killed reader's name is free to be created again.
    HANDLE again = CreateMailslotA(name, 0, 0, nullptr);
    EXPECT_NE(again, INVALID_HANDLE_VALUE) << "the killed reader's name is taken over";
    CloseHandle(again);
}

TEST_F(Ipc, MailslotBadInput) {
    // A bare name, a prefix with no name after it, a pipe path and an empty string all fail with
    // ERROR_INVALID_NAME.
    const char* badNames[] = {"debugstring", "\\\\.\\mailslot\\", "\\\\.\\pipe\\x", ""};
    for (const char* n : badNames) {
        EXPECT_EQ(CreateMailslotA(n, 0, 0, nullptr), INVALID_HANDLE_VALUE) << n;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << n;
    }
    EXPECT_EQ(CreateMailslotA(nullptr, 0, 0, nullptr), INVALID_HANDLE_VALUE);
    HANDLE slot = CreateMailslotA("\\\\.\\mailslot\\wyn\\bad", 0, 0, nullptr);
    ASSERT_NE(slot, INVALID_HANDLE_VALUE);
    char buf[8];
    // n starts at 5 so the check for 0 shows the failed read set it.
    DWORD n = 5;
    // The slot was made with a time-out of 0, so a read on the empty slot fails at once with
    // ERROR_SEM_TIMEOUT.
    EXPECT_FALSE(ReadFile(slot, buf, sizeof buf, &n, nullptr)) << "nothing waits, no time-out";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SEM_TIMEOUT));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(WriteFile(slot, "x", 1, &n, nullptr)) << "the reader's handle does not write";
    HANDLE f = CreateFileA("\\\\.\\mailslot\\wyn\\bad", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ReadFile(f, buf, sizeof buf, &n, nullptr)) << "a writer's handle does not read";
    // 18 bytes, more than the 8-byte buffer below.
    ASSERT_TRUE(WriteFile(f, "too long a message", 18, &n, nullptr));
    // Too small a buffer fails with ERROR_INSUFFICIENT_BUFFER and leaves the message in the slot,
    // as the 18 from GetMailslotInfo and the next read show.
    EXPECT_FALSE(ReadFile(slot, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    DWORD next = 0;
    EXPECT_TRUE(GetMailslotInfo(slot, nullptr, &next, nullptr, nullptr));
    EXPECT_EQ(next, 18u) << "the message stays for a larger buffer";
    char big[32];
    EXPECT_TRUE(ReadFile(slot, big, sizeof big, &n, nullptr));
    EXPECT_EQ(n, 18u);
    // A writer's handle gives no mailslot information.
    EXPECT_FALSE(GetMailslotInfo(f, nullptr, nullptr, nullptr, nullptr));
    CloseHandle(f);
    CloseHandle(slot);
}

// The sockets a program binds in the runtime folder (for its windows' messages, for a mailslot's
// reader) are open to their owner whatever the umask took: a peer connects only with the right
// to write the socket, and without it the programs of one user could not reach each other.
TEST_F(Ipc, SocketsAreOpenToTheirOwnerWhateverTheUmask) {
    // 0277 clears owner write and every group and other bit, so a socket left to the umask would
    // be 0500, unwritable. It is set before the peer starts and the slot is made, and restored
    // after.
    const mode_t was = umask(0277);
    PROCESS_INFORMATION pi{};
    HWND peer = StartWindowPeer("WynIpcUmask", &pi);
    HANDLE slot = CreateMailslotA("\\\\.\\mailslot\\wyn\\umask", 0, 0, nullptr);
    umask(was);
    ASSERT_NE(peer, nullptr);
    ASSERT_NE(slot, INVALID_HANDLE_VALUE);
    int sockets = 0;
    for (const auto& e : std::filesystem::directory_iterator(runtime)) {
        if (e.path().extension() != ".sock") continue;
        ++sockets;
        struct stat st {};
        ASSERT_EQ(stat(e.path().c_str(), &st), 0) << e.path();
        // Each socket must have exactly 0600: owner read and write, nothing else, whatever the
        // umask took.
        EXPECT_EQ(st.st_mode & 07777, 0600u) << e.path();
    }
    // At least the peer's window socket and the mailslot's socket.
    EXPECT_GE(sockets, 2) << "the peer's and the mailslot's";
    // The peer still answers, so its socket can be written even under the strict umask.
    EXPECT_EQ(SendMessageA(peer, kAdd, 1, 2), 3);
    CloseHandle(slot);
}

}  // namespace
