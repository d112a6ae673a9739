// Windows on a desktop: the layer on its SDL backend, on a virtual X display of the test's own,
// looked at on the X server itself. A window the program shows is on the screen whatever other
// threads (another program bringing it to the front) asked before; one the desktop cannot make
// is reported and not counted as shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "../../common/wait_for.h"
#include "../../common/x_display.h"
#include "window_fixture.h"

using namespace wintest;

namespace {

// The test's display, started once; the layer chooses its backend at the first window, so
// every case of this program runs on it. It is never destroyed (the layer keeps its connection
// to the end): its server ends with the process.
VirtualDisplay* Desktop() {
    static VirtualDisplay* display = [] {
        auto* d = new VirtualDisplay;
        std::string why;
        if (!d->Start(1024, 768, &why)) return static_cast<VirtualDisplay*>(nullptr);
        setenv("DISPLAY", d->Name().c_str(), 1);
        setenv("WYN_HEADLESS", "0", 1);
        setenv("WYN_BACKEND", "sdl", 1);
        return d;
    }();
    return display;
}

HWND Popup(const char* title, int w, DWORD visible) {
    RegisterRecording("DesktopTest");
    return CreateWindowExA(0, "DesktopTest", title, WS_POPUP | visible, 10, 20, w, 100, nullptr,
                           nullptr, nullptr, nullptr);
}

// Whether the X server shows a window named `title`, while this thread pumps its messages.
bool OnTheScreen(VirtualDisplay* x, const char* title) {
    VirtualDisplay::TopWindow t;
    return WaitFor(
        [&] {
            PumpAll();
            return x->FindViewable(title, false, &t);
        },
        20000);
}

// The stand-by window brings the program it started to the front as soon as that program has a
// window, which may still be hidden: the layer then asks, on another thread, for the window to
// be kept off the screen. The show the program makes next must not be undone by that request.
TEST(Desktop, AShowAfterAnotherThreadsEarlyRaiseStaysOnTheScreen) {
    VirtualDisplay* x = Desktop();
    if (!x) GTEST_SKIP() << "no Xvfb";
    HWND h = Popup("early raise", 200, 0);
    ASSERT_TRUE(h);
    std::thread([h] { SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }).join();
    ShowWindow(h, SW_SHOW);
    EXPECT_TRUE(OnTheScreen(x, "early raise")) << x->Describe();
    // Still there after more looks at the queue.
    for (int i = 0; i < 20; ++i) PumpAll();
    VirtualDisplay::TopWindow t;
    EXPECT_TRUE(x->FindViewable("early raise", false, &t)) << x->Describe();
    EXPECT_TRUE(IsWindowVisible(h));
    DestroyWindow(h);
}

// A window wider than the desktop library makes: one line on stderr, and the window is not
// counted as shown, however it was asked for.
TEST(Desktop, AWindowTheDesktopCannotMakeIsReportedAndNotShown) {
    VirtualDisplay* x = Desktop();
    if (!x) GTEST_SKIP() << "no Xvfb";
    // A window that shows: the backend is the desktop's.
    HWND shown = Popup("shown", 200, WS_VISIBLE);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(OnTheScreen(x, "shown")) << x->Describe();
    DestroyWindow(shown);
    const struct {
        const char* how;
        int kind;  // 0 created visible, 1 ShowWindow, 2 SetWindowPos, 3 ShowWindow on another
                   // thread
    } kCases[] = {{"created visible", 0},
                  {"ShowWindow", 1},
                  {"SetWindowPos with SWP_SHOWWINDOW", 2},
                  {"ShowWindow on another thread", 3}};
    for (const auto& c : kCases) {
        testing::internal::CaptureStderr();
        HWND h = Popup("too wide", 20000, c.kind == 0 ? WS_VISIBLE : 0);
        if (c.kind == 0) {
            EXPECT_EQ(h, nullptr) << c.how;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << c.how;
        } else {
            ASSERT_TRUE(h) << c.how;
            if (c.kind == 1) ShowWindow(h, SW_SHOW);
            if (c.kind == 2) {
                EXPECT_FALSE(SetWindowPos(h, nullptr, 0, 0, 0, 0,
                                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW))
                    << c.how;
            }
            if (c.kind == 3) std::thread([h] { ShowWindow(h, SW_SHOW); }).join();
            PumpAll();
            EXPECT_FALSE(IsWindowVisible(h)) << c.how;
            DestroyWindow(h);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string line = "wyn: the window \"too wide\" cannot be shown: ";
        EXPECT_EQ(err.find(line), err.rfind(line)) << c.how << ": one line\n" << err;
        EXPECT_NE(err.find(line), std::string::npos) << c.how << "\n" << err;
        VirtualDisplay::TopWindow t;
        EXPECT_FALSE(x->FindViewable("too wide", false, &t)) << c.how;
    }
}

// Where two named windows lie on the X server: true when `above` is over `below`, both shown.
bool StackedAbove(VirtualDisplay* x, const char* above, const char* below) {
    int a = -1, b = -1, i = 0;
    for (const VirtualDisplay::TopWindow& t : x->TopWindows()) {
        if (t.viewable && t.name == above) a = i;
        if (t.viewable && t.name == below) b = i;
        ++i;
    }
    return a >= 0 && b >= 0 && a > b;
}

// A topmost window stays above the windows that are not, on an X server without a window
// manager (where nothing else keeps it there): when another window shows after it, is brought
// to the front, changes its size or its style (a window disabled while its box shows).
TEST(Desktop, ATopmostWindowStaysAboveOthersWithoutAWindowManager) {
    VirtualDisplay* x = Desktop();
    if (!x) GTEST_SKIP() << "no Xvfb";
    RegisterRecording("DesktopTest");
    HWND top = CreateWindowExA(WS_EX_TOPMOST, "DesktopTest", "topmost", WS_POPUP | WS_VISIBLE, 300,
                               300, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(top);
    ASSERT_TRUE(OnTheScreen(x, "topmost")) << x->Describe();
    HWND other = Popup("other", 200, 0);
    ASSERT_TRUE(other);
    const struct {
        const char* what;
        void (*act)(HWND);
    } kCases[] = {
        {"shown after it", [](HWND h) { ShowWindow(h, SW_SHOW); }},
        {"brought to the front", [](HWND h) { SetForegroundWindow(h); }},
        {"made larger",
         [](HWND h) { SetWindowPos(h, nullptr, 0, 0, 260, 140, SWP_NOMOVE | SWP_NOZORDER); }},
        {"disabled", [](HWND h) { EnableWindow(h, FALSE); }},
        {"enabled and moved",
         [](HWND h) {
             EnableWindow(h, TRUE);
             SetWindowPos(h, HWND_TOP, 40, 50, 0, 0, SWP_NOSIZE);
         }},
    };
    for (const auto& c : kCases) {
        c.act(other);
        EXPECT_TRUE(OnTheScreen(x, "other")) << c.what;
        EXPECT_TRUE(WaitFor(
            [&] {
                PumpAll();
                return StackedAbove(x, "topmost", "other");
            },
            20000))
            << c.what << "\n"
            << x->Describe();
    }
    DestroyWindow(other);
    DestroyWindow(top);
}

}  // namespace
