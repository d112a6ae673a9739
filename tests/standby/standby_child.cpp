// A program the stand-by window launches in its tests. It appends its exact command line to
// child.txt in the runtime folder (with WYN_CHILD_NOTES=winmain also its WinMain's, with "clock"
// its clock), then either
// opens a window of class "StandbyTestChild" (a green client area, photographed to child.png in the
// runtime folder) and runs until it is closed, or, when its command line holds "nowin", never opens
// one and ends once the stand-by window is gone; with "starter" it starts the stand-by window
// itself and ends without handing over; with "latewindow" it stands for a slow stand-by program;
// with "slowclose" it stands for a stand-by window left from an earlier hand-over that is slow to
// close (it takes the first WM_CLOSE without closing, noting "close asked", and closes at the
// next; a STANDBY_RUN it notes as "run asked"); with "quick" it ends at once without a window.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include <windows.h>
#include <wynplat.h>

#include "standby_client.h"

namespace {

bool g_slowClose = false;

std::string RuntimeFile(const char* name) {
    const char* dir = std::getenv("WYN_RUNTIME_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

LRESULT CALLBACK ChildProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT r;
            GetClientRect(h, &r);
            HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
            FillRect(dc, &r, green);
            DeleteObject(green);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_COMMAND:
            // A STANDBY_RUN reaching a window left from an earlier hand-over.
            if (w == STANDBY_RUN_ID && l == STANDBY_RUN_ID) {
                if (FILE* f = std::fopen(RuntimeFile("child.txt").c_str(), "a")) {
                    std::fputs("run asked\n", f);
                    std::fclose(f);
                }
                return 0;
            }
            return DefWindowProcA(h, m, w, l);
        case WM_CLOSE:
            if (g_slowClose) {
                g_slowClose = false;
                if (FILE* f = std::fopen(RuntimeFile("child.txt").c_str(), "a")) {
                    std::fputs("close asked\n", f);
                    std::fclose(f);
                }
                return 0;
            }
            return DefWindowProcA(h, m, w, l);
        default:
            return DefWindowProcA(h, m, w, l);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR winMainLine, int show) {
    // The stand-by window's screenshot settings are not this program's.
    unsetenv("WYN_SCREENSHOT");
    unsetenv("WYN_SCREENSHOT_PAINT");
    const char* line = GetCommandLineA();
    if (FILE* f = std::fopen(RuntimeFile("child.txt").c_str(), "a")) {
        std::fprintf(f, "[%s]\n", line);
        // WYN_CHILD_NOTES=winmain: WinMain's own line too, in braces.
        const char* notes = std::getenv("WYN_CHILD_NOTES");
        if (notes && std::strstr(notes, "winmain")) std::fprintf(f, "{%s}\n", winMainLine);
        // WYN_CHILD_NOTES=clock: the clock it was given, "(clock <WYN_CLOCK or ->)".
        if (notes && std::strstr(notes, "clock")) {
            const char* clock = std::getenv("WYN_CLOCK");
            std::fprintf(f, "(clock %s)\n", clock && *clock ? clock : "-");
        }
        std::fclose(f);
    }
    // "starter": starts the stand-by window with this program as the one to launch, then ends
    // without handing over.
    if (std::strstr(line, "starter")) {
        char self[1024];
        GetModuleFileNameA(nullptr, self, sizeof self);
        return StandBy_Start(self, "never") ? 0 : 1;
    }
    if (std::strstr(line, "quick")) return 0;
    if (std::strstr(line, "nowin")) {
        // Real time, whatever the inherited clock: this stands for a program busy elsewhere.
        for (int i = 0; i < 6000 && FindWindowA("STANDBY", nullptr); ++i) usleep(10000);
        return 0;
    }
    // "latewindow", started in the stand-by program's stead: a stand-by program slow to show its
    // window on a busy machine, which opens a window of the stand-by class once the file
    // "release" is in the runtime folder, and runs until it is closed.
    const bool late = std::strstr(line, "latewindow") != nullptr;
    g_slowClose = std::strstr(line, "slowclose") != nullptr;
    for (int i = 0; late && i < 12000 && access(RuntimeFile("release").c_str(), F_OK) != 0; ++i)
        usleep(10000);
    const char* cls = late || g_slowClose ? STANDBY_CLASS : "StandbyTestChild";
    WNDCLASSA wc{};
    wc.lpfnWndProc = ChildProc;
    wc.hInstance = instance;
    wc.lpszClassName = cls;
    RegisterClassA(&wc);
    HWND h = CreateWindowExA(0, cls, "child", WS_OVERLAPPEDWINDOW, 40, 40, 160, 120, nullptr,
                             nullptr, instance, nullptr);
    ShowWindow(h, show);
    UpdateWindow(h);
    WynPlat_SaveWindowPng(h, RuntimeFile("child.png").c_str());
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
