// standby: the small topmost window that covers the change from one program of the set to the
// next. It shows its picture until STANDBY_RUN arrives, then dims the picture, launches the
// program named on its command line, waits until that program has a window, and leaves.
#include "standby.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <wynplat.h>

#include "standby_client.h"

namespace standby {

CommandSplit SplitCommand(const char* line) {
    size_t cut = StandBy_CommandCut(line);
    CommandSplit s;
    s.program.assign(line, cut);
    s.arguments.assign(line + cut);
    if (!s.program.empty() && !std::strchr(line, '.')) s.program += ".exe";
    return s;
}

}  // namespace standby

namespace {

char g_command[STANDBY_LINE_MAX + 1];
HBITMAP g_bitmap;
int g_pictureW, g_pictureH;
int g_windowW, g_windowH;
HWND g_window;
HWND g_processWindow;
// Set while RunExec waits: a second STANDBY_RUN then must not launch the program again.
bool g_launching;
// A STANDBY_RUN was handled.
bool g_launched;
// The window closed itself before any STANDBY_RUN: it is hidden, but still takes the
// STANDBY_RUN that hands over, and leaves after it.
bool g_retired;

int CheckLanguage() { return StandBy_IsJapanese(); }

// Posted by the watch below; nothing else sends it. wParam tells why.
constexpr UINT kWakeMessage = WM_APP + 0x86;
constexpr WPARAM kWakeWaitOver = 0;       // the wait after a hand-over is over
constexpr WPARAM kWakeStarterEnded = 1;   // the program that started this one has ended
constexpr WPARAM kWakeLaunchedEnded = 2;  // the program launched last has ended

struct Watch {
    HWND window = nullptr;
    pid_t starter = 0;               // the program that started this one: its parent
    std::atomic<pid_t> launched{0};  // the program launched last
    std::atomic<bool> handedOver{false};
    std::atomic<DWORD> since{0};  // the end of the last hand-over
    std::atomic<unsigned> looks{0}, wakes{0};
    int stop[2] = {-1, -1};  // a pipe: a byte in it ends the watch at once
    pthread_t thread{};
    bool running = false;
};
Watch g_watch;

// Whether the program that started this one has ended: this one then has another parent.
bool StarterEnded() { return getppid() != g_watch.starter; }

// Whether `pid`, a program this one launched, has ended: it is gone or a zombie, or the number
// is another's (not this program's child) by now.
bool ChildEnded(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return true;
    char buf[512];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    const char* paren = std::strrchr(buf, ')');
    char state = 0;
    int parent = 0;
    return !paren || std::sscanf(paren + 1, " %c %d", &state, &parent) != 2 || state == 'Z' ||
           parent != getpid();
}

bool LaunchedEnded() {
    const pid_t pid = g_watch.launched.load();
    return pid && ChildEnded(pid);
}

void Wake(WPARAM why) {
    PostMessageA(g_watch.window, kWakeMessage, why, 0);
    ++g_watch.wakes;
}

// Whether the wait after the last hand-over, kHandOverWaitMs of the process clock from its end,
// is over.
bool WaitOver() {
    return g_watch.handedOver.load() &&
           GetTickCount() - g_watch.since.load() >= standby::kHandOverWaitMs;
}

// The window looks at the time only when a message arrives, and a hidden one gets none: this
// watch looks every 50 ms of real time and wakes the message loop once the program that
// started the window has ended (the hand-over it owes can no longer come), once the program it
// launched has ended (nothing is left that would close it) and, after a hand-over, while its
// wait is over. A timer would set a deadline on the clock, which on the virtual clock moves
// time on at once while the window waits for another program; and on the virtual clock a
// window waiting with no message takes no time, so its wait after a hand-over could not end.
void* WatchClock(void*) {
    pollfd p{g_watch.stop[0], POLLIN, 0};
    bool starterTold = false;
    pid_t launchedTold = 0;
    for (;;) {
        const int r = poll(&p, 1, 50);
        if (r > 0 || (r < 0 && errno != EINTR)) return nullptr;
        // Posted after the end was seen: a STANDBY_RUN the starter posted before it ended is
        // ahead of it in the queue.
        if (!starterTold && StarterEnded()) {
            starterTold = true;
            Wake(kWakeStarterEnded);
        }
        const pid_t launched = g_watch.launched.load();
        if (launched && launched != launchedTold && LaunchedEnded()) {
            launchedTold = launched;
            Wake(kWakeLaunchedEnded);
        }
        if (WaitOver()) Wake(kWakeWaitOver);
        ++g_watch.looks;
    }
}

void StartWatch(HWND window) {
    g_watch.window = window;
    g_watch.handedOver = false;
    g_watch.launched = 0;
    g_watch.looks = 0;
    g_watch.wakes = 0;
    g_watch.running = pipe2(g_watch.stop, O_CLOEXEC) == 0 &&
                      pthread_create(&g_watch.thread, nullptr, WatchClock, nullptr) == 0;
}

void StopWatch() {
    if (g_watch.running) {
        const char byte = 1;
        while (write(g_watch.stop[1], &byte, 1) < 0 && errno == EINTR) {}
        pthread_join(g_watch.thread, nullptr);
        g_watch.running = false;
    }
    for (int& fd : g_watch.stop) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

// Set once the quit message was seen inside RunExec's wait.
bool g_quit;
int g_quitCode;

void Task() {
    // The quit message (a WM_CLOSE served during RunExec's wait) is kept for the main loop,
    // which would otherwise never end.
    if (g_quit) return;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            g_quit = true;
            g_quitCode = static_cast<int>(msg.wParam);
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

BOOL CALLBACK EnumThreadWndProc(HWND h, LPARAM) {
    if (g_processWindow) return TRUE;
    g_processWindow = h;
    return FALSE;
}

// The environment of the program launched: this one's. But on the virtual clock, which serves
// replays, a program that has nothing to replay (no replay named for each program is left
// here: one named without "%p" or "%n" was its first program's alone) is the player's: on a
// desktop it runs on the real clock, where it waits for the player as it would in any run,
// instead of polling for input as fast as the machine goes. Headless nobody can answer it
// either way: it keeps the clock of the set.
std::vector<char> LaunchEnvironment() {
    std::vector<char> block;
    if (!WynPlat_IsVirtualClock() || WynPlat_IsHeadless() || std::getenv("WYN_REPLAY"))
        return block;
    static const char kClock[] = "WYN_CLOCK=";
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, kClock, sizeof kClock - 1) == 0) continue;
        block.insert(block.end(), *e, *e + std::strlen(*e) + 1);
    }
    block.push_back('\0');
    return block;
}

BOOL RunExec(const char* line) {
    standby::CommandSplit s = standby::SplitCommand(line);
    if (s.program.empty()) return FALSE;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWDEFAULT;
    PROCESS_INFORMATION pi{};
    std::string arguments = s.arguments;
    std::vector<char> environment = LaunchEnvironment();
    BOOL ok = CreateProcessA(s.program.c_str(), arguments.data(), nullptr, nullptr, FALSE, 0,
                             environment.empty() ? nullptr : environment.data(), nullptr, &si, &pi);
    if (!ok) return FALSE;
    g_watch.launched = static_cast<pid_t>(pi.dwProcessId);
    // Bounded, so that a program that never opens a window (or waits for the sender of
    // STANDBY_RUN to go first) cannot hold the stand-by window and its sender for ever. The
    // wait sleeps on the started process, so it ends early when that program ends.
    g_launching = true;
    DWORD t0 = GetTickCount();
    for (;;) {
        EnumThreadWindows(pi.dwThreadId, EnumThreadWndProc, 0);
        if (g_processWindow) break;
        Task();
        if (GetTickCount() - t0 >= standby::kLaunchWaitMs) break;
        if (WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0) break;
    }
    g_launching = false;
    if (g_quit) {
        g_quit = false;
        PostQuitMessage(g_quitCode);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return ok;
}

void Dim() {
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, g_bitmap);
    for (int y = 0; y < g_pictureH; ++y)
        for (int x = y % 2; x < g_pictureW; x += 2) SetPixelV(mem, x, y, RGB(0, 0, 0));
    SelectObject(mem, old);
    DeleteDC(mem);
}

bool IsRun(UINT message, WPARAM wParam, LPARAM lParam) {
    return message == WM_COMMAND && wParam == STANDBY_RUN_ID && lParam == STANDBY_RUN_ID;
}

void PaintBlack(HWND h) {
    HDC dc = GetDC(h);
    RECT r{0, 0, g_pictureW, g_pictureH};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(h, dc);
}

LRESULT CALLBACK WndProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, g_bitmap);
            BitBlt(dc, 0, 0, g_pictureW, g_pictureH, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_WINDOWPOSCHANGING: {
            if (auto* pos = reinterpret_cast<WINDOWPOS*>(lParam)) {
                pos->cx = g_windowW;
                pos->cy = g_windowH;
            }
            return 0;
        }
        case WM_CLOSE:
            PaintBlack(h);
            DestroyWindow(h);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_COMMAND:
            if (!IsRun(message, wParam, lParam) || g_launching) return 0;
            g_launched = true;
            Dim();
            if (g_command[0]) RunExec(g_command);
            g_watch.since = GetTickCount();  // the wait for a close starts now
            g_watch.handedOver = true;
            InvalidateRect(h, nullptr, FALSE);
            UpdateWindow(h);
            // The launched program may have ended already, its wake taken during the wait.
            if (g_retired || LaunchedEnded()) DestroyWindow(h);
            return 0;
        default:
            return DefWindowProcA(h, message, wParam, lParam);
    }
}

// The self-close at the first message after kSelfCloseMs. Before any STANDBY_RUN the window
// only hides: a STANDBY_RUN that comes later (the script host posts it when it exits) must
// still hand over.
void SelfClose() {
    if (g_launched) {
        SendMessageA(g_window, WM_CLOSE, 0, 0);
        return;
    }
    g_retired = true;
    PaintBlack(g_window);
    ShowWindow(g_window, SW_HIDE);
}

void ReportTooLong() {
    if (CheckLanguage())
        MessageBoxA(nullptr, "スタンバイのコマンドラインが長すぎます。", "standby",
                    MB_OK | MB_ICONSTOP);
    else
        MessageBoxA(nullptr, "The stand-by command line is too long.", "standby",
                    MB_OK | MB_ICONSTOP);
}

}  // namespace

namespace standby {

unsigned WatchLooks() { return g_watch.looks.load(); }
unsigned WatchWakes() { return g_watch.wakes.load(); }

}  // namespace standby

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdLine, int show) {
    // Taken first: the starter waits for the window, so it is still there.
    g_watch.starter = getppid();
    if (FindWindowA(STANDBY_CLASS, nullptr)) return -1;
    g_bitmap = nullptr;
    g_window = g_processWindow = nullptr;
    g_launching = g_launched = g_retired = g_quit = false;
    // A longer line cut short would launch some other command.
    if (std::strlen(cmdLine) > STANDBY_LINE_MAX) {
        ReportTooLong();
        return 0;
    }
    std::strcpy(g_command, cmdLine);

    WNDCLASSA wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "dsktopicon");
    wc.hCursor = LoadCursorA(nullptr, IDC_WAIT);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = STANDBY_CLASS;
    RegisterClassA(&wc);

    g_bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, "standby.bmp", IMAGE_BITMAP, 0, 0,
                                               LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!g_bitmap) {
        UnregisterClassA(STANDBY_CLASS, instance);
        return 0;
    }
    BITMAP bm{};
    GetObjectA(g_bitmap, sizeof bm, &bm);
    g_pictureW = bm.bmWidth;
    g_pictureH = bm.bmHeight;

    const char* title = CheckLanguage() ? "しばらくお待ちください " : "Please wait for a while.";
    int frameX = GetSystemMetrics(SM_CXDLGFRAME), frameY = GetSystemMetrics(SM_CYDLGFRAME);
    int caption = GetSystemMetrics(SM_CYCAPTION);
    g_windowW = g_pictureW + 2 * frameX;
    g_windowH = g_pictureH + 2 * frameY + caption;
    int x = (GetSystemMetrics(SM_CXSCREEN) - g_pictureW) / 2 - frameX;
    int y = (GetSystemMetrics(SM_CYSCREEN) - g_pictureH) / 2 - frameY - caption;
    g_window = CreateWindowExA(0, STANDBY_CLASS, title, WS_MINIMIZE | WS_CLIPCHILDREN | WS_SYSMENU,
                               x, y, g_windowW, g_windowH, nullptr, nullptr, instance, nullptr);
    if (!g_window) {
        DeleteObject(g_bitmap);
        UnregisterClassA(STANDBY_CLASS, instance);
        return 0;
    }
    SetWindowPos(g_window, HWND_TOPMOST, 0, 0, g_windowW, g_windowH, SWP_NOMOVE);
    ShowWindow(g_window, show);
    UpdateWindow(g_window);

    DWORD t0 = GetTickCount();
    StartWatch(g_window);
    bool selfClosed = false;
    MSG msg{};
    BOOL got;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0 && got != -1) {
        if (msg.hwnd == g_window && msg.message == kWakeMessage) {
            // The program that started the window ended without handing over: nothing is left
            // to cover. While it runs the window waits, however long its player takes.
            if (msg.wParam == kWakeStarterEnded) {
                if (!g_launched && !g_launching) DestroyWindow(g_window);
                continue;
            }
            // The program it launched has ended without closing it (it ended at once, or
            // failed): nothing is left that would.
            if (msg.wParam == kWakeLaunchedEnded) {
                if (g_launched && !g_launching) DestroyWindow(g_window);
                continue;
            }
            // A wake from before the last hand-over: its wait is not over.
            if (!WaitOver()) continue;
        }
        // No timer: the time is looked at only when a message arrives. A STANDBY_RUN that
        // arrives late is handled before the window closes, so the hand-over still happens.
        bool run = msg.hwnd == g_window && IsRun(msg.message, msg.wParam, msg.lParam);
        bool late = !selfClosed && GetTickCount() - t0 > standby::kSelfCloseMs;
        if (late && !run) {
            selfClosed = true;
            SelfClose();
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        if (late && run && IsWindow(g_window)) {
            selfClosed = true;
            SelfClose();
        }
    }
    StopWatch();
    DeleteObject(g_bitmap);
    g_bitmap = nullptr;
    UnregisterClassA(STANDBY_CLASS, instance);
    if (g_processWindow) SetForegroundWindow(g_processWindow);
    return static_cast<int>(msg.wParam);
}
