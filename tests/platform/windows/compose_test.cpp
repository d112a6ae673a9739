// Child windows are regions of their parent's picture: composed at their offsets, docked and
// floating (the style change and new parent the game's layouts make).
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "window_fixture.h"

using namespace wintest;

namespace {

// The three colours differ from each other and from black, so a probe can tell the parent's
// pixels, the child's pixels and undrawn black apart.
const COLORREF kRed = RGB(200, 0, 0), kBlue = RGB(0, 0, 220), kGreen = RGB(0, 180, 0);

TEST(Compose, ChildIsComposedAtItsOffsetDockedAndFloating) {
    RegisterRecording("ComposeTest");
    HWND parent = Popup("ComposeTest", 200, 150);
    // The child sits at (50,40) and is 60x30, so it covers parent pixels x 50..109 and y 40..69;
    // the docked probes below test both sides of each of these edges.
    HWND child = CreateWindowExA(0, "ComposeTest", "", WS_CHILD | WS_VISIBLE, 50, 40, 60, 30,
                                 parent, nullptr, nullptr, nullptr);
    ASSERT_TRUE(child);
    PumpAll();
    Fill(parent, RECT{0, 0, 200, 150}, kRed);
    Fill(child, RECT{0, 0, 60, 30}, kBlue);
    // The capture has the parent's own client size, 200x150, with the child composed into it
    // rather than adding to it.
    Picture p = Capture(parent);
    ASSERT_EQ(p.w, 200);
    ASSERT_EQ(p.h, 150);
    struct Probe {
        int x, y;
        COLORREF c;
    };
    // Probes: (49,39) is just above and left of the child, (50,40) is its origin, (109,69) is its
    // last pixel (50+60-1, 40+30-1), (110,69) is one past its right edge and (109,70) is one below
    // its bottom edge.
    const Probe docked[] = {
        {49, 39, kRed}, {50, 40, kBlue}, {109, 69, kBlue}, {110, 69, kRed}, {109, 70, kRed}};
    for (auto& pr : docked)
        EXPECT_EQ(p.At(pr.x, pr.y), Xrgb(pr.c)) << "docked at " << pr.x << "," << pr.y;

    // Float: captioned, no parent; the parent shows its own pixels again.
    SetWindowLongA(child, GWL_STYLE, WS_VISIBLE | WS_CAPTION);
    // The style is changed to a captioned top-level one before the parent is removed, so the
    // window is never a WS_CHILD without a parent.
    SetParent(child, nullptr);
    // The outer size is 46x45, so a frame taking 6 across and 25 down leaves the 40x20 client
    // checked below.
    MoveWindow(child, 300, 200, 40 + 6, 20 + 25, TRUE);
    EXPECT_EQ(GetParent(child), nullptr);
    // With the child no longer a child, the parent's capture at the old docked origin shows the
    // parent's red again.
    p = Capture(parent);
    EXPECT_EQ(p.At(50, 40), Xrgb(kRed));
    Picture own = Capture(child);
    EXPECT_EQ(own.w, 40);
    EXPECT_EQ(own.h, 20);
    // The pixels drawn while docked survive the new parent and the shrink from 60x30 to 40x20.
    EXPECT_EQ(own.At(0, 0), Xrgb(kBlue)) << "the floating window keeps its picture";
    RECT cr;
    GetClientRect(child, &cr);
    EXPECT_EQ(cr.right, 40);
    POINT o{0, 0};
    ClientToScreen(child, &o);
    // 303 = 300 + 3 of left frame; 222 = 200 + 22 of top frame and caption.
    EXPECT_EQ(o.x, 303);
    EXPECT_EQ(o.y, 222);

    // Dock again elsewhere.
    SetWindowLongA(child, GWL_STYLE, WS_CHILD | WS_VISIBLE);
    // From here on, MoveWindow coordinates are in the parent's client area again.
    SetParent(child, parent);
    MoveWindow(child, 10, 100, 30, 20, TRUE);
    // The child is refilled at its new 30x20 size so that every one of its pixels is green.
    Fill(child, RECT{0, 0, 30, 20}, kGreen);
    p = Capture(parent);
    // Green now spans x 10..39 and y 100..119; (40,119) is one past its right edge, and (50,40),
    // where it was docked before, is back to the parent's red.
    EXPECT_EQ(p.At(10, 100), Xrgb(kGreen));
    EXPECT_EQ(p.At(39, 119), Xrgb(kGreen));
    EXPECT_EQ(p.At(40, 119), Xrgb(kRed));
    EXPECT_EQ(p.At(50, 40), Xrgb(kRed));

    // Hidden children and children cut by the parent's edge.
    MoveWindow(child, 190, 140, 30, 20, TRUE);
    Fill(child, RECT{0, 0, 30, 20}, kGreen);
    p = Capture(parent);
    // The parent's last pixel comes from the child's pixel (9,9).
    EXPECT_EQ(p.At(199, 149), Xrgb(kGreen));
    ShowWindow(child, SW_HIDE);
    p = Capture(parent);
    // A hidden child is left out of the composition, so the parent's own red shows through.
    EXPECT_EQ(p.At(199, 149), Xrgb(kRed));
    DestroyWindow(parent);
    EXPECT_FALSE(IsWindow(child)) << "children go with their parent";
}

// A window's pixels are black until drawn: a new window, the part a larger size adds and a
// child that never drew (over its parent's picture); what was drawn stays where the sizes
// overlap.
TEST(Compose, PixelsAreBlackUntilDrawnAndKeptThroughResizes) {
    RegisterRecording("ComposeSizes");
    // The window starts at 40x30 and is never drawn before the first capture.
    HWND h = Popup("ComposeSizes", 40, 30);
    ASSERT_TRUE(h);
    PumpAll();
    Picture p = Capture(h);
    ASSERT_EQ(p.w * p.h, 40 * 30);
    // Only the low 24 bits of each pixel are compared, so the top byte of a pixel is not checked.
    for (size_t i = 0; i < p.px.size(); ++i)
        ASSERT_EQ(p.px[i] & 0xFFFFFF, 0u) << "new window, pixel " << i;
    Fill(h, RECT{0, 0, 40, 30}, kRed);
    struct Step {
        int w, h;        // the new client size
        int redW, redH;  // the drawn part kept
    };
    // Grown, cut down, grown again (what was cut off is gone), grown only in one direction.
    const Step kSteps[] = {
        {70, 50, 40, 30}, {25, 20, 25, 20}, {60, 45, 25, 20}, {60, 10, 25, 10}, {90, 10, 25, 10}};
    // Trace: red starts at 40x30. Growing to 70x50 keeps 40x30; cutting to 25x20 keeps 25x20;
    // growing to 60x45 still keeps only 25x20 because the cut part is gone; lowering the height to
    // 10 keeps 25x10; widening to 90 keeps 25x10.
    for (const Step& st : kSteps) {
        // The capture is expected to be exactly st.w x st.h, so for this popup the size given to
        // MoveWindow is also its client size.
        MoveWindow(h, 0, 0, st.w, st.h, TRUE);
        PumpAll();
        p = Capture(h);
        ASSERT_EQ(p.w, st.w);
        ASSERT_EQ(p.h, st.h);
        for (int y = 0; y < st.h; ++y)
            for (int x = 0; x < st.w; ++x) {
                const uint32_t want = x < st.redW && y < st.redH ? Xrgb(kRed) : 0u;
                ASSERT_EQ(p.At(x, y), want) << st.w << "x" << st.h << " at " << x << "," << y;
            }
    }
    // The parent is made wholly blue, so inside it only the new child's area can be black.
    MoveWindow(h, 0, 0, 60, 45, TRUE);
    Fill(h, RECT{0, 0, 60, 45}, kBlue);
    // The child covers parent pixels x 10..29 and y 5..19.
    HWND child = CreateWindowExA(0, "ComposeSizes", "", WS_CHILD | WS_VISIBLE, 10, 5, 20, 15, h,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(child);
    PumpAll();
    p = Capture(h);
    EXPECT_EQ(p.At(9, 5), Xrgb(kBlue));
    // (10,5) is the child's origin, (29,19) is its last pixel and (30,19) is one past its right
    // edge.
    EXPECT_EQ(p.At(10, 5), 0u) << "a child that never drew shows black";
    EXPECT_EQ(p.At(29, 19), 0u);
    EXPECT_EQ(p.At(30, 19), Xrgb(kBlue));
    DestroyWindow(h);
}

TEST(Compose, ScreenshotAsPng) {
    RegisterRecording("ComposeTest");
    HWND h = Popup("ComposeTest", 8, 4);
    Fill(h, RECT{0, 0, 8, 4}, kBlue);
    std::string path =
        std::string(getenv("WYN_RUNTIME_DIR") ? getenv("WYN_RUNTIME_DIR") : "/tmp") + "/shot.png";
    // The directory is made first so that opening the file for writing can succeed.
    std::string mk = "mkdir -p \"$(dirname '" + path + "')\"";
    ASSERT_EQ(system(mk.c_str()), 0);
    // 1 means the picture was written.
    ASSERT_EQ(WynPlat_SaveWindowPng(h, path.c_str()), 1);
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    unsigned char sig[8] = {};
    ASSERT_EQ(fread(sig, 1, 8, f), 8u);
    fclose(f);
    // A PNG file starts with one signature byte followed by the letters "PNG", so the second byte
    // is 'P'.
    EXPECT_EQ(sig[1], 'P');
    // A handle value that no window was created with makes the save return 0.
    EXPECT_EQ(WynPlat_SaveWindowPng(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x999999)),
                                    path.c_str()),
              0);
}

TEST(Compose, EnumeratesTheProcessWindows) {
    RegisterRecording("ComposeTest");
    HWND a = Popup("ComposeTest", 8, 4);
    HWND b = CreateWindowExA(0, "ComposeTest", "hidden", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr,
                             nullptr, nullptr);
    // The vector is static because the callbacks must capture nothing to convert to plain function
    // pointers for the enumeration calls.
    static std::vector<HWND> seen;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM) {
            seen.push_back(h);
            return TRUE;
        },
        0);
    EXPECT_NE(std::find(seen.begin(), seen.end(), a), seen.end());
    // The hidden window b is enumerated as well as the shown window a.
    EXPECT_NE(std::find(seen.begin(), seen.end(), b), seen.end());
    seen.clear();
    EnumWindows(
        [](HWND h, LPARAM) {
            seen.push_back(h);
            // Returning FALSE ends the enumeration after the first window.
            return FALSE;
        },
        0);
    EXPECT_EQ(seen.size(), 1u) << "stops when the callback says so";
}

TEST(Compose, TopmostIconicAndRestore) {
    RegisterRecording("ComposeTest");
    // WS_MINIMIZE makes the window start iconic; it has no WS_CAPTION, yet the client checks below
    // subtract a caption.
    HWND h =
        CreateWindowExA(0, "ComposeTest", "stand-by", WS_MINIMIZE | WS_CLIPCHILDREN | WS_SYSMENU,
                        10, 10, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(h);
    EXPECT_TRUE(IsIconic(h));
    // SWP_NOMOVE keeps the 10,10 position, so only the z-order changes.
    EXPECT_TRUE(SetWindowPos(h, HWND_TOPMOST, 0, 0, 100, 100, SWP_NOMOVE));
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 10);
    ShowWindow(h, SW_SHOWNORMAL);
    EXPECT_FALSE(IsIconic(h));
    ShowWindow(h, SW_MINIMIZE);
    // OpenIcon succeeds on a minimised window and restores it.
    EXPECT_TRUE(OpenIcon(h));
    EXPECT_FALSE(IsIconic(h));
    // An overlapped window always has a caption: client = outer - frame - caption.
    GetClientRect(h, &r);
    EXPECT_EQ(r.right, 100 - 2 * GetSystemMetrics(SM_CXFIXEDFRAME));
    EXPECT_EQ(r.bottom,
              100 - 2 * GetSystemMetrics(SM_CYFIXEDFRAME) - GetSystemMetrics(SM_CYCAPTION));
    RECT a{0, 0, 400, 400};
    AdjustWindowRect(&a, WS_CAPTION, FALSE);
    // For WS_CAPTION the outer rectangle gains 2*SM_CXBORDER plus 4 across, and the same plus
    // SM_CYCAPTION down.
    EXPECT_EQ(a.right - a.left, 400 + 2 * GetSystemMetrics(SM_CXBORDER) + 4);
    EXPECT_EQ(a.bottom - a.top,
              400 + 2 * GetSystemMetrics(SM_CYBORDER) + 4 + GetSystemMetrics(SM_CYCAPTION));
}

// What is drawn through a window's device context marks only the part it drew (a child's part
// at the child's place in its top-level window); a device context released with nothing marked
// marks the whole window, as before. The picture shown, composed again only in the marked
// part, stays the picture of the whole window.
TEST(Compose, DrawingMarksOnlyThePartItDrew) {
    RegisterRecording("ComposePart");
    HWND top = Popup("ComposePart", 200, 150);
    HWND child = CreateWindowExA(0, "ComposePart", "", WS_CHILD | WS_VISIBLE, 50, 40, 60, 30, top,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(child);
    PumpAll();
    // shown holds the picture built up only from marked parts; whole is a full capture to compare
    // it with after each case.
    std::vector<uint32_t> shown(200 * 150), whole(200 * 150);
    auto show = [&] {
        RECT changed{};
        // The call copies the newly composed part into shown and reports the marked box in
        // changed.
        EXPECT_EQ(WynPlat_ShowDrawnPart(top, &changed, shown.data(), 200 * 150), 1);
        return changed;
    };
    // The first show takes in everything marked while the windows were created and pumped, so each
    // case starts with nothing marked.
    show();
    HBRUSH green = CreateSolidBrush(kGreen);
    HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
    HDC mem = CreateCompatibleDC(nullptr);
    // A 16x16 bitmap blitted at (190,140) has only 10x10 inside the 200x150 window, which gives
    // the "past the edge" box.
    HBITMAP bmp = CreateCompatibleBitmap(mem, 16, 16);
    SelectObject(mem, bmp);
    struct Case {
        const char* what;
        HWND h;
        std::function<void(HDC)> how;
        RECT want;  // in the top-level window
    };
    const RECT all{0, 0, 200, 150};
    const Case kCases[] = {
        {"FillRect", top,
         [&](HDC dc) {
             RECT r{10, 20, 30, 25};
             FillRect(dc, &r, green);
         },
         RECT{10, 20, 30, 25}},
        {"FillRect in the child", child,
         [&](HDC dc) {
             // The child is at (50,40), so its rectangle (1,2,5,6) is marked as (51,42,55,46) in
             // the top-level window.
             RECT r{1, 2, 5, 6};
             FillRect(dc, &r, green);
         },
         RECT{51, 42, 55, 46}},
        {"BitBlt past the edge", top,
         [&](HDC dc) { BitBlt(dc, 190, 140, 16, 16, mem, 0, 0, SRCCOPY); },
         RECT{190, 140, 200, 150}},
        {"SetPixel", top, [&](HDC dc) { SetPixel(dc, 7, 8, kRed); }, RECT{7, 8, 8, 9}},
        {"LineTo", top,
         [&](HDC dc) {
             SelectObject(dc, pen);
             MoveToEx(dc, 20, 30, nullptr);
             // The line runs from (20,30) to (40,35), and the expected box (19,29)-(42,37) reaches
             // one pixel past its start and two past its end.
             LineTo(dc, 40, 35);
         },
         RECT{19, 29, 42, 37}},
        {"nothing drawn", top, [](HDC) {}, all},
        {"drawn wholly outside", top,
         [&](HDC dc) {
             // Nothing inside the window is drawn, so the release marks the whole window, as in
             // the case with no drawing.
             RECT r{300, 300, 310, 310};
             FillRect(dc, &r, green);
         },
         all},
    };
    for (const Case& c : kCases) {
        HDC dc = GetDC(c.h);
        c.how(dc);
        ReleaseDC(c.h, dc);
        const RECT got = show();
        EXPECT_TRUE(EqualRect(&got, &c.want)) << c.what << ": " << got.left << "," << got.top << ","
                                              << got.right << "," << got.bottom;
        int w = 0, h = 0;
        ASSERT_EQ(WynPlat_CaptureWindow(top, whole.data(), 200 * 150, &w, &h), 1);
        // Composing only the marked part must still leave shown identical to a full capture.
        EXPECT_EQ(shown, whole) << c.what;
    }
    // Two parts before one show: the box round both.
    Fill(child, RECT{0, 0, 60, 30}, kBlue);
    // The child's fill marks (50,40)-(110,70) and this fill marks (0,0)-(20,20), so one show
    // reports the box (0,0)-(110,70) that holds both.
    Fill(top, RECT{0, 0, 20, 20}, kRed);
    const RECT got = show(), want{0, 0, 110, 70};
    EXPECT_TRUE(EqualRect(&got, &want));
    int w = 0, h = 0;
    ASSERT_EQ(WynPlat_CaptureWindow(top, whole.data(), 200 * 150, &w, &h), 1);
    EXPECT_EQ(shown, whole);
    // The memory DC is deleted before its bitmap, because a bitmap still selected into a DC cannot
    // be deleted.
    DeleteDC(mem);
    DeleteObject(bmp);
    DeleteObject(pen);
    DeleteObject(green);
    DestroyWindow(top);
}

}  // namespace
