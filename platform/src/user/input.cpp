// The input state (keys, buttons, the cursor) and the turning of backend and replay input
// into window messages.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "resources/resources.h"
#include "user/icons.h"
#include "user/user.h"

namespace wynplat {
namespace {

// Shared input state; SetKey, MouseKeys and Clamp read and write it without locking m themselves,
// so the exported functions below take m around each access.
struct InputState {
    std::mutex m;
    // Indexed by the virtual key masked to 0xFF, so any int key code lands inside the table.
    BYTE keys[256] = {};     // 0x80 held, 0x01 toggled
    // Set on every down event, auto-repeats included, and cleared only when GetAsyncKeyState reads
    // that key.
    bool pressed[256] = {};  // pressed since the last GetAsyncKeyState
    POINT cursor{0, 0};
    bool clipped = false;
    RECT clip{};
    // The cursor is shown natively while this is zero or more; each hide lowers it and each show
    // raises it.
    int showCount = 0;
    // The handle last given to SetCursor, compared there so an unchanged cursor causes no native
    // call.
    HCURSOR current = nullptr;
    // The last button press, for double clicks.
    HWND lastHwnd = nullptr;
    // Starts at -1, which matches no button, so the first press can never be read as a double
    // click.
    int lastButton = -1;
    uint64_t lastTime = 0;
    POINT lastPoint{};
};

InputState& In() {
    // Allocated once and never destroyed, so input calls made while static objects are torn down
    // at exit still find it.
    static auto* s = new InputState;
    return *s;
}

// Half a second, in the microseconds of wyn::clock::PeekMicros, between two presses of a double
// click.
constexpr uint64_t kDoubleClickMicros = 500000;

void SetKey(int vk, bool down) {
    InputState& s = In();
    vk &= 0xFF;
    bool was = s.keys[vk] & 0x80;
    if (down) {
        // The toggle bit flips only on an up-to-down change, so auto-repeated downs leave it
        // alone; two separate presses of a key set it and then clear it again.
        if (!was) s.keys[vk] ^= 0x01;
        s.keys[vk] |= 0x80;
        s.pressed[vk] = true;
    } else {
        s.keys[vk] &= ~0x80;
    }
}

// Builds the MK_ flags of mouse message wParams from the held bits of the three buttons, Shift and
// Control.
WPARAM MouseKeys() {
    InputState& s = In();
    WPARAM k = 0;
    if (s.keys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
    if (s.keys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
    if (s.keys[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
    if (s.keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
    if (s.keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
    return k;
}

// Right and bottom edges are exclusive; std::max keeps the upper bound at or above the lower one
// for an empty rectangle, since std::clamp needs lo <= hi. With a clip of {0,0,640,480}, x 700
// becomes 639.
POINT Clamp(POINT p) {
    InputState& s = In();
    if (s.clipped) {
        p.x = std::clamp<LONG>(p.x, s.clip.left, std::max(s.clip.left, s.clip.right - 1));
        p.y = std::clamp<LONG>(p.y, s.clip.top, std::max(s.clip.top, s.clip.bottom - 1));
    }
    return p;
}

UINT ButtonMessage(int button, bool down, bool dbl) {
    static const UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const UINT kDbl[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    // Out-of-range buttons fold to the nearest: -1 gives left-button messages and 5 gives
    // middle-button ones.
    button = std::clamp(button, 0, 2);
    return down ? (dbl ? kDbl[button] : kDown[button]) : kUp[button];
}

// The window a mouse event at (x, y) of `top`'s client area goes to, and the point in its
// client coordinates.
HWND MouseTarget(HWND top, POINT* p) {
    // With a capture window, the point moves from top's client coordinates to the capture window's
    // through their screen origins: top at (100,100), capture at (150,120), point (10,10) becomes
    // (-40,-10).
    if (HWND cap = CaptureWindowHandle()) {
        POINT screen = ClientOriginOnScreen(top);
        POINT o = ClientOriginOnScreen(cap);
        p->x += screen.x - o.x;
        p->y += screen.y - o.y;
        return cap;
    }
    return HitTest(top, p);
}

bool ClassHasDoubleClicks(HWND h) {
    auto w = FindWindowRecord(h);
    // The class style is read under the window lock; a missing window or class counts as no double
    // clicks.
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    return w && w->cls && (w->cls->style & CS_DBLCLKS);
}

}  // namespace

bool HasInputTarget(const InputEvent& ev) {
    if (ev.top) return true;  // meant for that window: it goes, or goes with the window
    // Keys, characters and wheel turns can go to the focus window even when no top-level window is
    // in front.
    if ((ev.kind == InputEvent::Key || ev.kind == InputEvent::Char ||
         ev.kind == InputEvent::Wheel) &&
        FocusWindowHandle())
        return true;
    return ForegroundTop() != nullptr;
}

void DeliverInput(const InputEvent& ev) {
    HWND top = ev.top;
    // An event aimed at a window that no longer exists is dropped rather than sent to the
    // foreground.
    if (top && !IsWindow(top)) return;
    if (!top) top = ForegroundTop();
    switch (ev.kind) {
        case InputEvent::Key: {
            int vk = ev.vk & 0xFF;
            int generic = vk;
            // Left and right variants update both their own entry and the generic one, so
            // GetKeyState(VK_SHIFT) and GetKeyState(VK_LSHIFT) agree; messages carry the generic
            // code.
            if (vk == VK_LSHIFT || vk == VK_RSHIFT) generic = VK_SHIFT;
            if (vk == VK_LCONTROL || vk == VK_RCONTROL) generic = VK_CONTROL;
            if (vk == VK_LMENU || vk == VK_RMENU) generic = VK_MENU;
            bool was;
            {
                std::lock_guard<std::mutex> lk(In().m);
                // Read before SetKey changes it, so an auto-repeated down can be marked with bit
                // 30 below.
                was = In().keys[generic] & 0x80;
                SetKey(generic, ev.down);
                if (generic != vk) SetKey(vk, ev.down);
            }
            HWND target = FocusWindowHandle();
            if (!target) target = top;
            if (!target) return;
            // Must stay outside the locked block above: GetKeyState takes m, which is not
            // recursive.
            bool alt = GetKeyState(VK_MENU) < 0;
            // Repeat count 1 in the low word and the scan code from bit 16; Escape gives
            // 0x00010001.
            LPARAM lp = 1 | (static_cast<LPARAM>(MapVirtualKeyScan(generic)) << 16);
            if (ev.down) {
                // Bit 30 means the key was already down, which is true for auto-repeats.
                if (was) lp |= 1L << 30;
            } else {
                // A release sets bit 30 (was down) and bit 31 (transition to up).
                lp |= (1L << 30) | (1L << 31);
            }
            // While Alt is held, other keys become system keys, but Alt itself stays
            // WM_KEYDOWN/WM_KEYUP; Alt+F4 posts WM_SYSKEYDOWN for F4.
            UINT msg = ev.down ? (alt && generic != VK_MENU ? WM_SYSKEYDOWN : WM_KEYDOWN)
                               : (alt && generic != VK_MENU ? WM_SYSKEYUP : WM_KEYUP);
            // F10 is a system key whether or not Alt is held.
            if (generic == VK_F10) msg = ev.down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
            PostToWindow(target, msg, generic, lp);
            return;
        }
        case InputEvent::Char: {
            HWND target = FocusWindowHandle();
            if (!target) target = top;
            // For character events ev.vk holds the character code; lParam is a repeat count of 1.
            if (target) PostToWindow(target, WM_CHAR, ev.vk, 1);
            return;
        }
        case InputEvent::Close:
            // A disabled window's close box does nothing (its program shows a box over it).
            if (top && IsWindowEnabled(top)) PostCloseRequest(top);
            return;
        default:
            break;
    }
    // The rest are mouse events (move, button, wheel), which need a top-level window for their
    // coordinates.
    if (!top) return;
    POINT origin = ClientOriginOnScreen(top);
    // Event coordinates are in top's client area; they go to the screen for clipping and back.
    // Origin (100,50), event x 600 and clip right 640 give screen x 639 and client x 539.
    POINT screen = Clamp(POINT{origin.x + ev.x, origin.y + ev.y});
    POINT p{screen.x - origin.x, screen.y - origin.y};
    {
        std::lock_guard<std::mutex> lk(In().m);
        // The cursor follows every mouse event, after clipping.
        In().cursor = screen;
        if (ev.kind == InputEvent::Button) {
            static const int kVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
            SetKey(kVk[std::clamp(ev.button, 0, 2)], ev.down);
        }
    }
    if (ev.kind == InputEvent::Wheel) {
        HWND target = FocusWindowHandle();
        if (!target) target = top;
        // The delta goes into the high word as a signed 16-bit value; unlike the other mouse
        // messages, lParam holds screen coordinates.
        WPARAM wp = MAKEWPARAM(MouseKeys(), static_cast<WORD>(static_cast<short>(ev.delta)));
        PostToWindow(target, WM_MOUSEWHEEL, wp, MAKELPARAM(screen.x, screen.y));
        return;
    }
    // MouseTarget rewrites p into the chosen window's client coordinates when it takes the capture
    // path.
    HWND target = MouseTarget(top, &p);
    if (!target) return;
    if (ev.kind == InputEvent::Move) {
        PostToWindow(target, WM_MOUSEMOVE, MouseKeys(), MAKELPARAM(p.x, p.y));
        return;
    }
    bool dbl = false;
    if (ev.down) {
        // Every press activates the top-level window before its message is posted.
        ActivateFromInput(top);
        uint64_t now = wyn::clock::PeekMicros();
        std::lock_guard<std::mutex> lk(In().m);
        InputState& s = In();
        // A double click needs the same target and button, at most 500000 µs between presses, and
        // at most 2 screen pixels on each axis: (100,100) then (102,99) 300 ms later qualifies.
        if (s.lastHwnd == target && s.lastButton == ev.button &&
            now - s.lastTime <= kDoubleClickMicros && std::abs(s.lastPoint.x - screen.x) <= 2 &&
            std::abs(s.lastPoint.y - screen.y) <= 2) {
            dbl = true;
            // Clearing the last window makes a third quick press start a new pair rather than give
            // a second double click.
            s.lastHwnd = nullptr;
        } else {
            s.lastHwnd = target;
            s.lastButton = ev.button;
            s.lastTime = now;
            s.lastPoint = screen;
        }
    }
    // Classes without CS_DBLCLKS get a plain down message, yet the pair history is already
    // cleared. This is checked outside m because it takes the window lock.
    if (dbl && !ClassHasDoubleClicks(target)) dbl = false;
    WPARAM keys;
    {
        std::lock_guard<std::mutex> lk(In().m);
        keys = MouseKeys();
    }
    // Release messages are never double clicks: ButtonMessage ignores dbl when down is false.
    PostToWindow(target, ButtonMessage(ev.button, ev.down, dbl), keys, MAKELPARAM(p.x, p.y));
}

// A plausible keyboard scan code for the lParam of key messages.
int MapVirtualKeyScan(int vk) {
    static const struct {
        int vk, scan;
    } kScan[] = {
        {VK_ESCAPE, 0x01},  {VK_BACK, 0x0E},  {VK_TAB, 0x0F},    {VK_RETURN, 0x1C},
        {VK_CONTROL, 0x1D}, {VK_SHIFT, 0x2A}, {VK_MENU, 0x38},   {VK_SPACE, 0x39},
        {VK_F1, 0x3B},      {VK_F2, 0x3C},    {VK_F3, 0x3D},     {VK_F4, 0x3E},
        {VK_F5, 0x3F},      {VK_F6, 0x40},    {VK_F7, 0x41},     {VK_F8, 0x42},
        {VK_F9, 0x43},      {VK_F10, 0x44},   {VK_HOME, 0x47},   {VK_UP, 0x48},
        {VK_PRIOR, 0x49},   {VK_LEFT, 0x4B},  {VK_RIGHT, 0x4D},  {VK_END, 0x4F},
        {VK_DOWN, 0x50},    {VK_NEXT, 0x51},  {VK_INSERT, 0x52}, {VK_DELETE, 0x53},
        {VK_F11, 0x57},     {VK_F12, 0x58},
    };
    // Keys in the table are matched first; digits and letters are handled after it.
    for (auto& k : kScan)
        if (k.vk == vk) return k.scan;
    static const char kRow[] = "1234567890";
    // std::strchr also matches the terminating null, so vk 0 is excluded. Digits map in row order
    // from 0x02: '3' is index 2 and gives 0x04.
    if (const char* c = std::strchr(kRow, vk); c && vk) return 0x02 + static_cast<int>(c - kRow);
    static const char kLetters[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
    static const int kLetterScan[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                                      0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                                      0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    // kLetters and kLetterScan are parallel arrays, so the position of vk in the string picks its
    // scan code; only uppercase codes can match.
    if (const char* c = std::strchr(kLetters, vk); c && vk) return kLetterScan[c - kLetters];
    // Unknown keys get scan code 0 in their lParam.
    return 0;
}

}  // namespace wynplat

using namespace wynplat;

SHORT WINAPI GetKeyState(int vk) {
    std::lock_guard<std::mutex> lk(In().m);
    BYTE k = In().keys[vk & 0xFF];
    // A held key gives 0xFF80, so the SHORT is negative and callers test it with < 0; the low bit
    // is the toggle. The state 0x81 gives 0xFF81.
    return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vk) {
    std::lock_guard<std::mutex> lk(In().m);
    vk &= 0xFF;
    // Bit 0 reports a press since the last call for this key; the flag is cleared, so a second
    // call right after returns 0 there unless the key was pressed again.
    int r = ((In().keys[vk] & 0x80) ? 0x8000 : 0) | (In().pressed[vk] ? 1 : 0);
    In().pressed[vk] = false;
    return static_cast<SHORT>(r);
}

BOOL WINAPI GetKeyboardState(PBYTE state) {
    if (!state) return FALSE;
    std::lock_guard<std::mutex> lk(In().m);
    // Copies the whole table, so the caller's buffer must hold 256 bytes.
    std::memcpy(state, In().keys, 256);
    return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT p) {
    if (!p) return FALSE;
    std::lock_guard<std::mutex> lk(In().m);
    *p = In().cursor;
    return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
    POINT p;
    {
        std::lock_guard<std::mutex> lk(In().m);
        // The clipped position is stored under the lock, and the native warp happens after it is
        // released.
        p = In().cursor = Clamp(POINT{x, y});
    }
    GetDisplay().WarpCursor(nullptr, p.x, p.y);
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND h, LPPOINT p) {
    if (!p || !IsWindow(h)) return FALSE;
    POINT o = ClientOriginOnScreen(h);
    p->x -= o.x;
    p->y -= o.y;
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND h, LPPOINT p) {
    if (!p || !IsWindow(h)) return FALSE;
    POINT o = ClientOriginOnScreen(h);
    p->x += o.x;
    p->y += o.y;
    return TRUE;
}

BOOL WINAPI ClipCursor(const RECT* r) {
    RECT clip{};
    {
        std::lock_guard<std::mutex> lk(In().m);
        // A null rectangle turns clipping off; the old rectangle stays stored but is no longer
        // used.
        In().clipped = r != nullptr;
        if (r) {
            In().clip = clip = *r;
            // Setting a clip pulls the current cursor inside it at once.
            In().cursor = Clamp(In().cursor);
        }
    }
    // clip is a copy taken under the lock, so the native call can run after the lock is released.
    GetDisplay().ConfineCursor(r ? &clip : nullptr);
    return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT r) {
    if (!r) return FALSE;
    std::lock_guard<std::mutex> lk(In().m);
    if (In().clipped) {
        *r = In().clip;
    } else {
        int w, h;
        // Without a clip, the whole screen is reported.
        ScreenSize(&w, &h);
        *r = RECT{0, 0, w, h};
    }
    return TRUE;
}

int WINAPI ShowCursor(BOOL show) {
    int count;
    {
        std::lock_guard<std::mutex> lk(In().m);
        // Two hides then one show leave -1, so the cursor stays hidden until the count reaches 0.
        count = In().showCount += show ? 1 : -1;
    }
    GetDisplay().ShowCursorNative(count >= 0);
    return count;
}

// Stock cursors are their resource number as a handle; there are no other cursor resources.
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    // A program instance or a named resource goes to the resource loader; only numbered stock
    // cursors are handled here.
    if (instance || !IS_INTRESOURCE(name)) return wyn::res::LoadCursorResource(instance, name);
    uintptr_t id = IS_INTRESOURCE(name) ? reinterpret_cast<uintptr_t>(name) : 32512;
    // Resource number 0 yields no cursor.
    if (id == 0) return nullptr;
    return reinterpret_cast<HCURSOR>(id);
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (instance || !IS_INTRESOURCE(name)) return wyn::res::LoadIconResource(instance, name);
    uintptr_t id = IS_INTRESOURCE(name) ? reinterpret_cast<uintptr_t>(name) : 32512;
    // Stock icons are offset by 0x10000, so that they never share a handle value with a stock
    // cursor of the same number: 32512 becomes 0x17F00.
    return reinterpret_cast<HICON>(id + 0x10000);
}

HCURSOR WINAPI SetCursor(HCURSOR c) {
    HCURSOR old;
    {
        std::lock_guard<std::mutex> lk(In().m);
        old = In().current;
        In().current = c;
    }
    // Setting the same handle again leaves the native cursor untouched.
    if (c == old) return old;
    // A handle with an image from the icon files is drawn as ARGB with its hot spot; any other
    // handle is passed to the display as a shape number, as stock cursors are.
    if (auto image = FindIconFile(c))
        GetDisplay().SetCursorImage(image->argb.data(), image->w, image->h, image->hotX,
                                    image->hotY);
    else
        GetDisplay().SetCursorShape(static_cast<int>(reinterpret_cast<uintptr_t>(c)));
    return old;
}

HCURSOR WINAPI GetCursor(void) {
    std::lock_guard<std::mutex> lk(In().m);
    return In().current;
}
