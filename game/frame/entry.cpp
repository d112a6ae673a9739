// The game program's entry, its two windows and the main loop that drives the phase word.
#include <cstdio>
#include <cstdlib>

#include "frame/frame_internal.h"
#include "standby_client.h"
#include "tov42.h"
#include "wynplat.h"

namespace {

// CheckSingleInstance looks for a window of this class to detect a copy already running.
constexpr char kMainClass[] = "WYN2_MIRUTA2";
constexpr char kViewClass[] = "WYN2_3DNAME";

// The input words both windows store.
bool StoreInput(UINT msg, WPARAM wp, LPARAM lp) {
    GameInput& in = GetGameInput();
    const int32_t x = LOWORD(lp), y = HIWORD(lp);
    switch (msg) {
        case WM_KEYDOWN:
            in.keycode = static_cast<int32_t>(wp);
            return true;
        case WM_LBUTTONDOWN:
            // A press sets both bits and its position; the release clears only bit 1 (3 & 1 = 1),
            // so a click that ends before the frame reads it still shows bit 0.
            in.lbutton = 3, in.lbx = x, in.lby = y;
            return true;
        case WM_LBUTTONUP:
            in.lbutton &= 1;
            return true;
        case WM_RBUTTONDOWN:
            in.rbutton = 3, in.rbx = x, in.rby = y;
            return true;
        case WM_RBUTTONUP:
            in.rbutton &= 1;
            return true;
        case WM_MBUTTONDOWN:
            in.mbutton = 3, in.mbx = x, in.mby = y;
            return true;
        case WM_MBUTTONUP:
            in.mbutton &= 1;
            return true;
        case WM_MOUSEWHEEL:
            // The wheel delta is the signed high word of wParam, for example -120 for one notch
            // toward the user.
            in.wheel = static_cast<int16_t>(HIWORD(wp));
            return true;
        default:
            return false;
    }
}

// The close box: the window is never destroyed here; Yes ends the stage and the program.
void ConfirmClose(HWND hwnd) {
    // Sounds are paused while the box is up.
    PauseAllSounds(1);
    char caption[128];
    std::snprintf(caption, sizeof caption, "%sの確認", kGameTitle);
    if (MessageBoxA(hwnd, "終了しますか？", caption, MB_YESNO | MB_TASKMODAL) == IDYES) {
        // quitbyuser makes GameMain skip the stand-by send after the loop ends.
        Handles().quitbyuser = 1;
        SetGamePhase(GAMEPHASE_EXIT);
        return;
    }
    // Sounds resume only when the stage is in play, so a stage that was already paused stays
    // silent.
    if (GetStageState() == STAGE_PLAY) PauseAllSounds(0);
    // The time spent in the box is no game time.
    ResetFrameClock();
}

int CheckSingleInstance() {
    HWND other = FindWindowA(kMainClass, nullptr);
    if (!other) return 0;
    // The running copy is brought to the front, and the return of 1 makes GameMain exit.
    SetForegroundWindow(other);
    return 1;
}

bool RegisterClasses(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconA(instance, "TinyIcon");
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.hInstance = instance;
    wc.style = CS_BYTEALIGNWINDOW;
    wc.lpfnWndProc = WndProc;
    wc.lpszClassName = kMainClass;
    if (!RegisterClassA(&wc)) return false;
    // The view class reuses the same cursor, icon and brush, and adds full redraw when the window
    // is resized.
    wc.style = CS_BYTEALIGNWINDOW | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ViewWndProc;
    wc.lpszClassName = kViewClass;
    return RegisterClassA(&wc) != 0;
}

// WYN_GAME_FRAME_MS: on the virtual clock every frame lasts exactly that long.
void SetUpFrameStep() {
    const char* ms = std::getenv("WYN_GAME_FRAME_MS");
    // Requires a non-empty variable and the virtual clock; a value such as "33" makes every frame
    // 33 ms, and a zero, negative or non-numeric value changes nothing.
    if (!ms || !*ms || !WynPlat_IsVirtualClock()) return;
    const int n = std::atoi(ms);
    if (n <= 0) return;
    SetFrameStepMs(n);
    WynPlat_SetClockReadStep(0);
}

}  // namespace

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Stored input is handled before any other message, so these messages never reach
    // DefWindowProcA.
    if (StoreInput(msg, wp, lp)) return 0;
    switch (msg) {
        case WM_DESTROY:
            // The posted WM_QUIT is what makes PumpMessages and MainStep report 0.
            PostQuitMessage(0);
            return 0;
        case WM_PAINT: {
            HZEMSCREEN screen = GetMainScreen();
            // Without a main screen, painting falls through to DefWindowProcA.
            if (!screen) break;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            ZEM_RefreshScreen(screen, dc, nullptr);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_CLOSE:
            ConfirmClose(hwnd);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK ViewWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (StoreInput(msg, wp, lp)) return 0;
    switch (msg) {
        case WM_PAINT: {
            // Painting needs both the main screen and the engine; with either missing, it falls
            // through to DefWindowProcA.
            if (!GetMainScreen() || !GetEngine()) break;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            KRN_Refresh(GetEngine(), 0, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_CLOSE:
            // Closing the floating view would leave the engine drawing into a destroyed
            // window: it asks what the main window's close box asks, and like that close box
            // nothing while the main window is disabled (its question is up already).
            if (IsWindowEnabled(GetMainWindow())) ConfirmClose(GetMainWindow());
            return 0;
        case WM_WINDOWPOSCHANGING: {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
            // Adjusts the proposed size only when the phase word is 0x10000000 or higher, the view
            // is separate, and the proposed width is non-zero.
            if (GetGamePhaseWord() < 0x10000000u || !GetViewSeparate() || pos->cx == 0) break;
            // The client area stays four times as wide as high, at least 100 high.
            const SIZE frame = ViewFrameSize();
            SIZE outer;
            RECT client;
            // If FitViewWindow fails, the proposed size is left as it was.
            if (!FitViewWindow(pos->cx, pos->cy, frame.cx, frame.cy, &outer, &client)) break;
            pos->cx = outer.cx;
            pos->cy = outer.cy;
            View().wantrect = client;
            // viewchanged is raised only when the fitted client rectangle differs from the current
            // view rectangle.
            if (!EqualRect(&client, &View().viewrect)) View().viewchanged = 1;
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// Drains every waiting message and keeps going past WM_QUIT; the return is 0 if a quit was seen,
// otherwise 1.
int PumpMessages() {
    int result = 1;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            result = 0;
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return result;
}

// Handles one message per call and does game work only when no message is waiting, so input is
// always taken before a frame.
int MainStep() {
    MSG m;
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) return 0;
        TranslateMessage(&m);
        DispatchMessageA(&m);
        return 1;
    }
    TOV_Task();
    switch (GetGamePhase()) {
        case GAMEPHASE_RESET:
            StageReset();
            SetGamePhase(GAMEPHASE_SETUP);
            break;
        case GAMEPHASE_SETUP:
            StageSetup();
            // An exit asked during set-up (a missing layer file, the close box) holds.
            if (GetGamePhase() == GAMEPHASE_SETUP) SetGamePhase(GAMEPHASE_RUNNING);
            break;
        case GAMEPHASE_RUNNING:
            FrameMain();
            break;
        case GAMEPHASE_EXIT:
            StageExit();
            SetGamePhase(GAMEPHASE_SHUTDOWN);
            break;
        case GAMEPHASE_SHUTDOWN:
            // StageExit runs a second time only while the airport resource flag is still set.
            if (HasResourceFlag(RESOURCE_AIRPORT)) StageExit();
            // Clearing running ends the loop in GameMain.
            Handles().running = 0;
            GameEnd();
            break;
        default:
            break;
    }
    return 1;
}

int GameMain(HINSTANCE instance, const char* cmdline) {
    FrameHandles& f = Handles();
    f.instance = instance;
    SetUpFrameStep();
    // The script host hands over through the stand-by window: wait until it has closed.
    while (FindWindowA("Veskeran33", nullptr)) {
        Sleep(0);
        MainStep();
    }
    // An empty or missing command line ends the program. Otherwise word 0 is the airport, taken
    // into an 8-byte field, and word 1 is the scenario, taken into a 16-byte field.
    if (!cmdline || !*cmdline) return 0;
    GetWord(cmdline, 0, f.airport, 8);
    GetWord(cmdline, 1, f.scenario, 16);
    if (CheckSingleInstance()) return 0;
    GetHomeDirectory();
    if (!RegisterClasses(instance)) return 0;

    const ScreenInfo& s = GetScreenInfo();
    if (s.fullscreen) {
        f.mainwnd = CreateWindowExA(0, kMainClass, kGameTitle, WS_POPUP | WS_VISIBLE, 0, 0, 800,
                                    600, nullptr, nullptr, instance, nullptr);
    } else {
        // A client area of 804×604 plus the borders and caption, placed so that an 800×600 area is
        // centred on the screen.
        const int w = 804 + 2 * GetSystemMetrics(SM_CXBORDER);
        const int h = 604 + 2 * GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYCAPTION);
        f.mainwnd = CreateWindowExA(
            0, kMainClass, kGameTitle, WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU,
            (s.width - 800) / 2, (s.height - 600) / 2, w, h, nullptr, nullptr, instance, nullptr);
    }
    // The view is a child window of the main window, created without WS_VISIBLE.
    f.viewwnd = CreateWindowExA(0, kViewClass, "ビューウインドウ", WS_CHILD, 0, 0, 800, 600,
                                f.mainwnd, nullptr, instance, nullptr);

    // If GameInit fails, the loop is skipped and the window is destroyed at once.
    if (GameInit()) {
        f.running = 1;
        while (f.running) MainStep();
    }
    DestroyWindow(f.mainwnd);
    f.mainwnd = nullptr;
    // The stand-by message is sent only when the program did not end through a confirmed close
    // box.
    if (!f.quitbyuser) GameTrace("standby send %d", StandBy_Send(STANDBY_LOOK_ONCE));
    return 0;
}
