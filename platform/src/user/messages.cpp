// The message queue of each thread: posted and sent messages, WM_QUIT, coalesced WM_PAINT
// and timers on the process clock, and the default window procedure.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

#include "audio/output.h"
#include "kernel/identity.h"
#include "user/remote_windows.h"
#include "user/user.h"

namespace wynplat {
namespace {

// Guarded by KernelLock().
std::unordered_map<DWORD, std::weak_ptr<Queue>>& Registry() {
    // Holds weak references only: each queue is owned by its thread's identity, and EndQueue
    // removes its entry.
    static auto* r = new std::unordered_map<DWORD, std::weak_ptr<Queue>>;
    return *r;
}

// The queue's thread ends: senders waiting on it get 0 instead of waiting forever.
void EndQueue(std::shared_ptr<void>& held) {
    // held is the identity's pointer; resetting it drops the thread's ownership, while the local q
    // keeps the queue alive until the cleanup is done.
    auto q = std::static_pointer_cast<Queue>(held);
    held.reset();
    std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
    // Once this is false, PostToQueue, SendMessageA and TranslateMessage refuse to add to the
    // queue.
    q->alive = false;
    for (auto& m : q->sent) m->done = true;
    q->sent.clear();
    q->posted.clear();
    Registry().erase(q->threadId);
    // Wakes the senders blocked in WaitServingSentLocked so they see their messages done.
    wyn::clock::NotifyLocked();
}

// Thread id of the display thread; 0 means none has been noted yet.
std::atomic<DWORD> g_displayThread{0};
// Timers without a window get ids counting up from 0x7F01.
std::atomic<UINT_PTR> g_nextTimerId{0x7F00};

bool InRange(UINT m, UINT first, UINT last) {
    // A filter of 0 and 0 matches every message; otherwise both bounds are inclusive, so
    // (WM_MOUSEMOVE, WM_MOUSEMOVE) matches moves only.
    return (first == 0 && last == 0) || (m >= first && m <= last);
}

bool HwndMatches(HWND msgHwnd, HWND filter) {
    if (!filter) return true;
    // A filter of -1 matches only thread messages, those without a window.
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return msgHwnd == nullptr;
    return msgHwnd == filter;
}

// Milliseconds on the process clock, truncated to DWORD, so the value wraps after about 49.7 days.
DWORD NowMs() { return static_cast<DWORD>(wyn::clock::PeekMicros() / 1000); }

void Stamp(MSG* m) {
    m->time = NowMs();
    // GetCursorPos takes the input mutex, so Stamp is only called after the kernel lock is
    // released.
    GetCursorPos(&m->pt);
}

// Serves messages other threads sent to this one.
void ServeSent(const std::shared_ptr<Queue>& q) {
    for (;;) {
        std::shared_ptr<SentMessage> m;
        {
            std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
            // Each message is popped under the kernel lock and run without it, so the window
            // procedure can itself post or send.
            if (q->sent.empty()) return;
            m = q->sent.front();
            q->sent.pop_front();
        }
        LRESULT r = CallWindow(m->hwnd, m->message, m->wParam, m->lParam);
        std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
        // The result is stored and done is set under the lock before notifying, so the waiting
        // sender reads a complete result.
        m->result = r;
        m->done = true;
        wyn::clock::NotifyLocked();
    }
}

// Waits (kernel lock held in `k`) until `ready` holds, serving what other threads send to this
// one meanwhile, so that two threads sending to each other go on.
void WaitServingSentLocked(std::unique_lock<std::mutex>& k, const std::function<bool()>& ready) {
    // A raw pointer is enough in the predicate: the calling thread's identity keeps its queue
    // alive.
    Queue* raw = CurrentQueue().get();
    for (;;) {
        // Wakes when the caller's condition holds or another thread has sent something here.
        wyn::clock::WaitUntil(k, wyn::clock::kNever,
                              [raw, &ready] { return ready() || !raw->sent.empty(); });
        // ready is tested first, so the wait ends even when sent messages are still pending; they
        // are served on the next look at the queue.
        if (ready()) return;
        auto in = raw->sent.front();
        raw->sent.pop_front();
        // The lock is released around the call, because the window procedure may send to the
        // thread that is waiting on this one.
        k.unlock();
        LRESULT r = CallWindow(in->hwnd, in->message, in->wParam, in->lParam);
        k.lock();
        in->result = r;
        in->done = true;
        wyn::clock::NotifyLocked();
    }
}

// The range from WM_MOUSEMOVE to WM_MBUTTONDBLCLK covers moves and every button message of the
// three buttons.
bool IsMouseButtonMessage(UINT m) { return m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK; }

// The user's requests to close a window that is disabled now leave the queue unseen: a second
// click on a close box while the first one's box is up would otherwise open a box in that box.
// The windows are looked at without the kernel lock, which is taken under the window lock.
void DropCloseRequestsOfDisabled(const std::shared_ptr<Queue>& q) {
    // Three steps: collect close requests under the kernel lock, check the windows without it,
    // then retake it only if something must be erased.
    std::vector<HWND> asked;
    {
        std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
        for (const PostedMessage& m : q->posted)
            if (m.closeRequest) asked.push_back(m.hwnd);
    }
    std::vector<HWND> disabled;
    for (HWND h : asked)
        if (!IsWindowEnabled(h)) disabled.push_back(h);
    if (disabled.empty()) return;
    std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
    std::erase_if(q->posted, [&](const PostedMessage& m) {
        return m.closeRequest &&
               std::find(disabled.begin(), disabled.end(), m.hwnd) != disabled.end();
    });
}

// One look at the queue in the system's order: sent, posted (and input), quit, paint,
// timers. Returns true with `out` filled.
bool Fetch(const std::shared_ptr<Queue>& q, MSG* out, HWND filter, UINT first, UINT last,
           bool remove) {
    // Devices post what is due by the clock before the queue is looked at (finished audio
    // buffers), so a program that dispatches its messages sees them as of now.
    wyn::audio::CatchUp();
    // Sent messages are served both before and after PumpDisplay, so those that arrive while it
    // runs are not left waiting for the next call.
    ServeSent(q);
    PumpDisplay();
    ServeSent(q);
    // Runs before the scan, so a dropped close request can never be returned by this look.
    DropCloseRequestsOfDisabled(q);
    bool quit = false;
    {
        std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
        // Posted messages are taken in queue order; a WM_CHAR put at the front by TranslateMessage
        // therefore comes first.
        for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
            if (!HwndMatches(it->hwnd, filter) || !InRange(it->message, first, last)) continue;
            *out = *it;
            // The erase is followed at once by the jump, so the invalidated iterator is not
            // touched again.
            if (remove) q->posted.erase(it);
            // Only posted messages update the time GetMessageTime reports, including when they are
            // only peeked.
            q->lastMessageTime = out->time;
            goto got;
        }
        // WM_QUIT is made only after no posted message matched; removing it clears the flag, so
        // each PostQuitMessage yields one WM_QUIT.
        if (q->quit && InRange(WM_QUIT, first, last)) {
            *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, 0, {}};
            if (remove) q->quit = false;
            quit = true;
        }
    }
    if (quit) {
        Stamp(out);
        return true;
    }
    // WM_PAINT is never queued; it is made each time FindPaintWindow names a window, so it comes
    // after posted messages and the quit flag.
    if (InRange(WM_PAINT, first, last)) {
        if (HWND h = FindPaintWindow(q.get(), filter)) {
            *out = MSG{h, WM_PAINT, 0, 0, 0, {}};
            Stamp(out);
            return true;
        }
    }
    if (InRange(WM_TIMER, first, last)) {
        uint64_t now = wyn::clock::PeekMicros();
        bool due = false;
        {
            std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
            // The first due timer in list order wins. Removing it reschedules from now, not from
            // the old due time: period 100 ms, due at 1000 ms, fetched at 1350 ms gives next due
            // 1450 ms.
            for (auto& t : q->timers) {
                if (t.due > now || !HwndMatches(t.hwnd, filter)) continue;
                *out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), 0, {}};
                if (remove) t.due = now + t.period;
                due = true;
                break;
            }
        }
        if (due) {
            Stamp(out);
            return true;
        }
    }
    return false;
// Before a removed mouse message is returned, its window gets WM_SETCURSOR with HTCLIENT and the
// message number in lParam, which DefWindowProcA answers from the class cursor.
got:
    if (remove && out->hwnd && IsMouseButtonMessage(out->message))
        CallWindow(out->hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(out->hwnd),
                   MAKELPARAM(HTCLIENT, out->message));
    return true;
}

uint64_t NextDeadline(const std::shared_ptr<Queue>& q) {
    uint64_t d = wyn::clock::kNever;
    {
        std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
        // Earliest timer due time, or kNever when there are no timers.
        for (auto& t : q->timers) d = std::min(d, t.due);
    }
    if (IsDisplayThread()) {
        // The display thread also wakes for the next replayed input and, when the display must be
        // polled, within 5000 µs.
        d = std::min(d, NextReplayDue());
        // Desktop input is polled in short slices.
        if (GetDisplay().NeedsPolling()) d = std::min(d, wyn::clock::PeekMicros() + 5000);
    }
    return d;
}

void WaitForWork(const std::shared_ptr<Queue>& q) {
    // Computed before the lock is taken, because NextDeadline takes the kernel lock itself.
    uint64_t deadline = NextDeadline(q);
    std::unique_lock<std::mutex> k(wyn::clock::KernelLock());
    Queue* raw = q.get();
    bool display = IsDisplayThread();
    // Sleeps until the queue is ready, the deadline passes or a notification arrives; the display
    // thread also wakes for a screenshot request.
    wyn::clock::WaitUntil(
        k, deadline, [raw, display] { return raw->Ready() || (display && ScreenshotRequested()); });
}

}  // namespace

std::shared_ptr<Queue> CurrentQueue() {
    // The queue of the thread the caller goes by (a task's context runs as its task's thread).
    wyn::ThreadIdentity& me = wyn::CurrentIdentity();
    // Each thread's queue is made on first use and registered so other threads can post to it;
    // g_endQueue lets the identity call EndQueue when the thread ends.
    if (!me.queue) {
        auto q = std::make_shared<Queue>();
        q->threadId = me.tid;
        std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
        wyn::g_endQueue = &EndQueue;
        Registry()[q->threadId] = q;
        me.queue = q;
    }
    return std::static_pointer_cast<Queue>(me.queue);
}

std::shared_ptr<Queue> QueueOfThread(DWORD threadId) {
    // The caller's own queue is made if needed; other threads' queues are found only while
    // registered and still alive, and lock() gives null once they are gone.
    if (threadId == GetCurrentThreadId()) return CurrentQueue();
    std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
    auto it = Registry().find(threadId);
    return it == Registry().end() ? nullptr : it->second.lock();
}

void NoteDisplayThread(DWORD threadId) {
    DWORD none = 0;
    // Only the first nonzero thread id is kept; later calls change nothing.
    g_displayThread.compare_exchange_strong(none, threadId);
}

bool IsDisplayThread() { return g_displayThread.load() == GetCurrentThreadId(); }

LRESULT CallWindow(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    auto w = FindWindowRecord(h);
    if (!w) return 0;
    WNDPROC proc;
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        // The procedure is read under the window lock and called without it, so it may use any
        // window call.
        proc = w->proc;
    }
    // A window without a procedure gets the default handling.
    if (!proc) return DefWindowProcA(h, message, wParam, lParam);
    return proc(h, message, wParam, lParam);
}

bool PostToQueue(const std::shared_ptr<Queue>& q, const PostedMessage& m) {
    std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
    if (!q->alive) return false;
    // Moves not yet taken fold into the newest, as the system's input queue does, so a slow
    // program is not flooded by a fast mouse.
    if (m.message == WM_MOUSEMOVE && !q->posted.empty() &&
        q->posted.back().message == WM_MOUSEMOVE && q->posted.back().hwnd == m.hwnd &&
        q->posted.back().wParam == m.wParam) {
        q->posted.back() = m;
        wyn::clock::NotifyLocked();
        return true;
    }
    q->posted.push_back(m);
    wyn::clock::NotifyLocked();
    return true;
}

void DropQueuedPresses(const std::shared_ptr<Queue>& q, const std::vector<HWND>& windows) {
    // Only presses and double clicks are dropped; releases and moves for those windows stay
    // queued.
    const auto press = [](UINT m) {
        return m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDOWN ||
               m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDOWN || m == WM_MBUTTONDBLCLK;
    };
    std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
    std::erase_if(q->posted, [&](const PostedMessage& m) {
        return press(m.message) &&
               std::find(windows.begin(), windows.end(), m.hwnd) != windows.end();
    });
}

bool PostToWindow(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    auto w = FindWindowRecord(h);
    if (!w) return false;
    // The MSG part comes first; the second member marks a close request, set only by
    // PostCloseRequest.
    PostedMessage m{{h, message, wParam, lParam, NowMs(), {}}};
    GetCursorPos(&m.pt);
    return PostToQueue(w->queue, m);
}

bool PostCloseRequest(HWND h) {
    auto w = FindWindowRecord(h);
    if (!w) return false;
    PostedMessage m{{h, WM_CLOSE, 0, 0, NowMs(), {}}, true};
    GetCursorPos(&m.pt);
    return PostToQueue(w->queue, m);
}

}  // namespace wynplat

using namespace wynplat;

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    if (!msg) return FALSE;
    auto q = CurrentQueue();
    return Fetch(q, msg, hwnd, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last) {
    // -1 is returned through BOOL for a null MSG or a bad window filter.
    if (!msg) return -1;
    // The -1 filter for thread messages is not a window and passes this check.
    if (hwnd && hwnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    auto q = CurrentQueue();
    for (;;) {
        // WM_QUIT is returned with FALSE, which ends a program's message loop.
        if (Fetch(q, msg, hwnd, first, last, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
        // The wait may end for a message outside the filter, so the loop fetches again instead of
        // assuming a match.
        WaitForWork(q);
    }
}

BOOL WINAPI WaitMessage(void) {
    auto q = CurrentQueue();
    ServeSent(q);
    PumpDisplay();
    {
        uint64_t now = wyn::clock::PeekMicros();
        std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
        // A due timer counts as work, since timers are never put on the queue.
        if (q->Ready()) return TRUE;
        for (auto& t : q->timers)
            if (t.due <= now) return TRUE;
    }
    WaitForWork(q);
    return TRUE;
}

// Time stamp of the last posted message this thread fetched, 0 before any.
DWORD WINAPI GetMessageTime(void) { return CurrentQueue()->lastMessageTime; }

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    int vk = static_cast<int>(msg->wParam);
    bool shift = GetKeyState(VK_SHIFT) < 0;
    int ch = 0;
    // Letters are lowercase unless Shift is held ('A' 65 becomes 'a' 97), digits give characters
    // only without Shift, numpad digits always do, and the five control keys use their key code as
    // the character.
    if (vk >= 'A' && vk <= 'Z')
        ch = shift ? vk : vk + 32;
    else if (vk >= '0' && vk <= '9' && !shift)
        ch = vk;
    else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        ch = '0' + vk - VK_NUMPAD0;
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE)
        ch = vk;
    if (!ch) return FALSE;
    // The character comes next, before the key's release or anything queued after it.
    auto w = FindWindowRecord(msg->hwnd);
    if (!w) return FALSE;
    // The character keeps the key's lParam, time and cursor point.
    PostedMessage m{{msg->hwnd, WM_CHAR, static_cast<WPARAM>(ch), msg->lParam, msg->time, msg->pt}};
    std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
    if (!w->queue->alive) return FALSE;
    w->queue->posted.push_front(m);
    wyn::clock::NotifyLocked();
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // A timer with a callback in lParam runs that callback, with the message time as its last
        // argument, instead of the window procedure.
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    // Thread messages have no window to dispatch to and return 0.
    if (!msg->hwnd) return 0;
    return CallWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window posts a thread message to the caller's own thread.
    if (!hwnd) return PostThreadMessageA(GetCurrentThreadId(), message, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        // Each top-level window gets the message; individual failures are ignored and TRUE is
        // returned.
        for (HWND t : TopLevelWindows()) PostToWindow(t, message, wParam, lParam);
        return TRUE;
    }
    if (!PostToWindow(hwnd, message, wParam, lParam)) {
        // A handle unknown here is tried as a window of another process before failing.
        if (remote::IsRemote(hwnd)) return remote::Post(hwnd, message, wParam, lParam);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

void remote::WaitServingSentMessages(const std::function<bool()>& ready) {
    // The queue is made before the lock is taken: making it takes the same lock (a thread that
    // had no queue yet, such as one that has made no window, would wait on itself).
    CurrentQueue();
    std::unique_lock<std::mutex> k(wyn::clock::KernelLock());
    WaitServingSentLocked(k, ready);
}

BOOL WINAPI PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    auto q = QueueOfThread(threadId);
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    PostedMessage m{{nullptr, message, wParam, lParam, NowMs(), {}}};
    GetCursorPos(&m.pt);
    return PostToQueue(q, m) ? TRUE : FALSE;
}

LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        for (HWND t : TopLevelWindows()) SendMessageA(t, message, wParam, lParam);
        return 0;
    }
    auto w = FindWindowRecord(hwnd);
    if (!w) {
        if (remote::IsRemote(hwnd)) return remote::Send(hwnd, message, wParam, lParam);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto mine = CurrentQueue();
    // A window on the caller's own queue is called directly, without queueing.
    if (w->queue == mine) return CallWindow(hwnd, message, wParam, lParam);
    auto m = std::make_shared<SentMessage>(SentMessage{hwnd, message, wParam, lParam});
    std::unique_lock<std::mutex> k(wyn::clock::KernelLock());
    // A queue whose thread has ended gets nothing, and the caller gets 0 without waiting.
    if (!w->queue->alive) return 0;
    w->queue->sent.push_back(m);
    wyn::clock::NotifyLocked();
    SentMessage* sm = m.get();
    // m's shared pointer keeps the message alive across the wait, so the raw pointer in the
    // predicate stays valid.
    WaitServingSentLocked(k, [sm] { return sm->done; });
    return m->result;
}

void WINAPI PostQuitMessage(int code) {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
    // Only one code is kept; a second call before the quit is fetched replaces it.
    q->quit = true;
    q->quitCode = code;
    wyn::clock::NotifyLocked();
}

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc) {
    std::shared_ptr<Queue> q;
    if (hwnd) {
        auto w = FindWindowRecord(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        q = w->queue;
    } else {
        q = CurrentQueue();
        // A timer without a window ignores the given id and gets a fresh one, so KillTimer must be
        // given the returned value.
        id = ++g_nextTimerId;
    }
    // Periods below 10 ms are raised to 10 ms: ms 0 gives 10000 µs and ms 250 gives 250000 µs.
    uint64_t period = static_cast<uint64_t>(std::max<UINT>(ms, 10)) * 1000;
    uint64_t due = wyn::clock::PeekMicros() + period;
    std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
    // Setting a timer with an existing window and id replaces its period, due time and callback
    // rather than adding a second timer.
    for (auto& t : q->timers)
        if (t.hwnd == hwnd && t.id == id) {
            t.period = period;
            t.due = due;
            t.proc = proc;
            wyn::clock::NotifyLocked();
            // A window timer with id 0 returns 1, although it is stored and matched with id 0.
            return hwnd ? (id ? id : 1) : id;
        }
    q->timers.push_back(Timer{hwnd, id, period, due, proc});
    wyn::clock::NotifyLocked();
    return hwnd ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
    std::shared_ptr<Queue> q;
    if (hwnd) {
        auto w = FindWindowRecord(hwnd);
        if (!w) return FALSE;
        q = w->queue;
    } else {
        q = CurrentQueue();
    }
    std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
    auto& t = q->timers;
    auto it = std::find_if(t.begin(), t.end(),
                           [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
    if (it == t.end()) return FALSE;
    t.erase(it);
    // A WM_TIMER already posted for it is not delivered any more.
    return TRUE;
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam,
                               LPARAM lParam) {
    if (!proc) return 0;
    return proc(hwnd, message, wParam, lParam);
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    auto w = FindWindowRecord(hwnd);
    if (!w || !ps) return nullptr;
    std::memset(ps, 0, sizeof(*ps));
    bool erase;
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        // When the window was not flagged for painting, rcPaint is empty.
        ps->rcPaint = w->needsPaint ? w->update : RECT{0, 0, 0, 0};
        erase = w->needsErase;
        ClearNeedsPaint(*w);
    }
    HDC dc = GetDC(hwnd);
    ps->hdc = dc;
    // fErase stays TRUE when WM_ERASEBKGND returned 0, telling the painter the background still
    // needs erasing.
    if (erase)
        ps->fErase =
            CallWindow(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    ReleaseDC(hwnd, ps->hdc);
    // A window destroyed during painting is not told it was painted.
    if (IsWindow(hwnd)) OnPainted(hwnd);
    return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto w = FindWindowRecord(hwnd);
    if (!w) return 0;
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            // By default a close request destroys the window.
            DestroyWindow(hwnd);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // The default paint only clears the update state, so the window stops being offered
            // for WM_PAINT.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH b;
            {
                std::lock_guard<std::recursive_mutex> lk(WindowLock());
                b = w->cls ? w->cls->background : nullptr;
            }
            // Without a class brush nothing is erased and 0 is returned, which leaves fErase TRUE
            // in BeginPaint.
            if (!b) return 0;
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, b);
            return 1;
        }
        case WM_WINDOWPOSCHANGED: {
            auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
            RECT c;
            {
                std::lock_guard<std::recursive_mutex> lk(WindowLock());
                c = ClientRectOf(*w);
            }
            // With no WINDOWPOS, both WM_MOVE and WM_SIZE are sent.
            if (!wp || !(wp->flags & SWP_NOMOVE))
                CallWindow(hwnd, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
            if (!wp || !(wp->flags & SWP_NOSIZE))
                CallWindow(hwnd, WM_SIZE, IsIconic(hwnd) ? SIZE_MINIMIZED : SIZE_RESTORED,
                           MAKELPARAM(c.right - c.left, c.bottom - c.top));
            return 0;
        }
        case WM_SETCURSOR: {
            // A child asks its parent first; a TRUE from the parent ends the handling.
            HWND parent = (w->style & WS_CHILD) ? w->parent : nullptr;
            if (parent && CallWindow(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
            if (LOWORD(lParam) == HTCLIENT) {
                HCURSOR c;
                {
                    std::lock_guard<std::recursive_mutex> lk(WindowLock());
                    c = w->cls ? w->cls->cursor : nullptr;
                }
                if (c) SetCursor(c);
                // TRUE only when the class has a cursor and it was set.
                return c ? TRUE : FALSE;
            }
            return FALSE;
        }
        case WM_MOUSEWHEEL: {
            HWND parent = (w->style & WS_CHILD) ? w->parent : nullptr;
            // Child windows pass wheel turns up to their parent; top-level windows return 0.
            return parent ? CallWindow(parent, message, wParam, lParam) : 0;
        }
        case WM_SYSCOMMAND:
            // The low four bits of a system command are masked off before it is compared.
            if ((wParam & 0xFFF0) == SC_CLOSE) CallWindow(hwnd, WM_CLOSE, 0, 0);
            if ((wParam & 0xFFF0) == SC_MINIMIZE) ShowWindow(hwnd, SW_MINIMIZE);
            if ((wParam & 0xFFF0) == SC_RESTORE) ShowWindow(hwnd, SW_RESTORE);
            return 0;
        case WM_SETTEXT:
            return SetWindowTextA(hwnd, reinterpret_cast<LPCSTR>(lParam));
        case WM_GETTEXT:
            return GetWindowTextA(hwnd, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
        case WM_GETTEXTLENGTH:
            return GetWindowTextLengthA(hwnd);
        case WM_MOUSEACTIVATE:
            // 1 is MA_ACTIVATE: a click activates the window and is still delivered.
            return 1;
        case WM_NCHITTEST:
            // Every point counts as the client area.
            return HTCLIENT;
        default:
            return 0;
    }
}
