// Window classes and windows: creation and destruction, geometry, styles and parents,
// visibility and activation, and the composition of child windows into their top-level
// window's picture.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "kernel/identity.h"
#include "user/remote_windows.h"
#include "user/icons.h"
#include "user/user.h"

namespace wynplat {

// A function-local static, made on first call. It is recursive because functions that take it call
// others that take it again: MarkDirty calls MarkDirtyPart, then ClientOffsetInTop, then
// FindWindowRecord, each locking.
std::recursive_mutex& WindowLock() {
    static std::recursive_mutex m;
    return m;
}

namespace {

// Frame metrics in pixels. FrameInsets and GetSystemMetrics both read these, so sizes reported to
// programs match the geometry used here.
constexpr int kCaption = 19;
constexpr int kFixedFrame = 3;
constexpr int kSizeFrame = 4;
constexpr int kBorder = 1;

// Every record of the layer, read and written under WindowLock. Classes are searched linearly by
// name. Windows are keyed by handle value. `tops` holds top-level windows in z-order, last on top.
struct State {
    std::vector<std::shared_ptr<WindowClass>> classes;
    std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
    std::vector<HWND> tops;  // top-level z-order, last on top
    // Each new window takes this value, and it then grows by 0x10: the first window gets 0x20010
    // and the second 0x20020. Handles are not reused while the counter grows.
    uintptr_t nextHandle = 0x20010;
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    bool fullScreen = false;
    int modeW = 0, modeH = 0;
};

State& S() {
    static State* s = new State;  // outlives static destructors run at exit
    return *s;
}

// Only ASCII a–z is folded; every other byte must match exactly. The lengths are compared first:
// "Edit" matches "EDIT", but "Edit" and "Edit2" differ at the size test.
bool EqualNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

// Null names and integer atoms (IS_INTRESOURCE) find nothing, so classes are found only by name.
std::shared_ptr<WindowClass> FindClass(const char* name) {
    if (!name) return nullptr;
    if (IS_INTRESOURCE(name)) return nullptr;
    for (auto& c : S().classes)
        if (EqualNoCase(c->name, name)) return c;
    return nullptr;
}

// Both the style bit and a parent handle are needed. A window with WS_CHILD but no parent counts
// as top-level for geometry, composition and native windows.
bool IsChild(const Window& w) { return (w.style & WS_CHILD) && w.parent; }

// Shows a top-level window to the other programs of the set (`again`: a new title for one
// they already see).
void PublishToOthers(HWND h, bool again) {
    // The record is looked up before the lock is taken. Destroyed and child windows are rejected
    // under the lock, and the card is built there so its fields belong to one state. The remote
    // calls run after the lock is released.
    auto w = FindWindowRecord(h);
    if (!w) return;
    remote::WindowCard card;
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        if (w->destroyed || (w->style & WS_CHILD)) return;
        card = remote::WindowCard{w->threadId, w->cls->name, w->title};
    }
    if (again)
        remote::Republish(h, card);
    else
        remote::Publish(h, card);
}

// Erase-remove drops every copy of `h`; an absent `h` leaves the list as it was.
void RemoveFrom(std::vector<HWND>& v, HWND h) {
    v.erase(std::remove(v.begin(), v.end(), h), v.end());
}

// Native windows show visible, not minimised top-level windows.
void SyncNative(Window& w) {
    // Callers here hold WindowLock. A child, hidden, minimised or destroyed window has its native
    // window hidden. Otherwise the native window gets the client rectangle and the title,
    // converted from code page 932 to UTF-8.
    Display& d = GetDisplay();
    bool shown = !IsChild(w) && (w.style & WS_VISIBLE) && !(w.style & WS_MINIMIZE) && !w.destroyed;
    if (!shown) {
        d.HideNative(w.handle);
        return;
    }
    RECT c = ClientRectOf(w);
    std::string title = TextToUtf8(w.title.c_str(), -1, 932);
    d.ShowNative(w.handle, title.c_str(), c.left, c.top, c.right - c.left, c.bottom - c.top,
                 w.topmost);
    // A window just shown, moved or resized on the display has its whole picture composed and
    // presented at the next pump, not only a marked part.
    w.dirty = true;
}

// Keeps the surface the size of the client area. Resize keeps the overlap of the old pixels, so a
// window that grows keeps what it drew.
void ResizeSurface(Window& w) {
    RECT c = ClientRectOf(w);
    w.surface.Resize(std::max<LONG>(0, c.right - c.left), std::max<LONG>(0, c.bottom - c.top));
}

// A child's pixels are composed into its top-level window's picture. A change to a child's style,
// visibility or place therefore marks the top-level window dirty; MarkDirty climbs there through
// TopLevelOf.
void MarkParentDirty(Window& w) {
    if (IsChild(w)) MarkDirty(w.parent);
}

// The new active window is recorded under the lock and also takes the focus. WM_ACTIVATE is sent
// after the lock is released, because window procedures run without it. Activating the window
// already active sends nothing. With a null `h`, only the old window is told, and nothing becomes
// active.
void Activate(HWND h, WPARAM how) {
    HWND old;
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        old = S().active;
        if (old == h) return;
        S().active = h;
        S().focus = h;
    }
    if (old) CallWindow(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(h));
    if (h) CallWindow(h, WM_ACTIVATE, how, reinterpret_cast<LPARAM>(old));
}

void DestroyTree(HWND h);

// A hidden window shows nothing a click could choose: the presses its program has not taken
// yet for it and its children are dropped, so that what it shows next (a menu shown again)
// does not take them for a choice of its own. Called without the window lock.
void DropPressesOfHidden(HWND h) {
    // A breadth-first walk over the window and all its descendants. It indexes instead of
    // iterating because the insert at the end can reallocate the vector.
    std::vector<HWND> tree{h};
    std::vector<std::shared_ptr<Queue>> queues;
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        for (size_t i = 0; i < tree.size(); ++i) {
            auto w = FindWindowRecord(tree[i]);
            if (!w) continue;
            // Each queue is kept once, so it is scanned a single time with the whole list of
            // windows.
            if (w->queue && std::find(queues.begin(), queues.end(), w->queue) == queues.end())
                queues.push_back(w->queue);
            tree.insert(tree.end(), w->children.begin(), w->children.end());
        }
    }
    // The queues are scanned after the window lock is released.
    for (const auto& q : queues) DropQueuedPresses(q, tree);
}

}  // namespace

void Surface::Resize(int nw, int nh) {
    // An unchanged size keeps the buffer and its pixels.
    if (nw == w && nh == h) return;
    // A zero count (either side 0) leaves the new buffer null, as the Surface field's rule asks.
    const size_t count = static_cast<size_t>(nw) * nh;
    std::unique_ptr<uint32_t[], Free> n;
    if (count) {
        // calloc gives zeroed (black) pixels. Its failure is raised as std::bad_alloc.
        n.reset(static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t))));
        if (!n) throw std::bad_alloc();
    }
    // Only the overlap of the old and new sizes is kept, row by row with each side's own stride.
    // Going from 100x50 to 80x60 copies 50 rows of 80 pixels, and the last 10 rows stay black.
    // keepW is 0 when either buffer is empty, so no row is copied from or to a null buffer.
    const int keepW = std::min(w, nw), keepH = std::min(h, nh);
    for (int y = 0; keepW > 0 && y < keepH; ++y)
        std::memcpy(n.get() + static_cast<size_t>(y) * nw, px.get() + static_cast<size_t>(y) * w,
                    sizeof(uint32_t) * keepW);
    px.swap(n);
    w = nw;
    h = nh;
}

// Returns shared ownership, so a record erased from the table by DestroyTree stays alive for a
// caller still using it.
std::shared_ptr<Window> FindWindowRecord(HWND h) {
    if (!h) return nullptr;
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    auto it = S().windows.find(reinterpret_cast<uintptr_t>(h));
    if (it == S().windows.end()) return nullptr;
    return it->second;
}

// One frame width is chosen, in this order: sizing frame 4, caption or dialog frame 3, plain
// border 1, else 0. A full caption adds 19 on top. WS_CAPTION includes the WS_BORDER bit, so the
// caption test compares the whole mask. For WS_OVERLAPPEDWINDOW the insets are 4, 23, 4, 4.
RECT FrameInsets(DWORD style, DWORD exStyle) {
    RECT r{0, 0, 0, 0};
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = kSizeFrame;
    else if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) ||
             (exStyle & WS_EX_DLGMODALFRAME))
        frame = kFixedFrame;
    else if (style & WS_BORDER)
        frame = kBorder;
    r.left = r.right = r.top = r.bottom = frame;
    if ((style & WS_CAPTION) == WS_CAPTION) r.top += kCaption;
    return r;
}

// Example: rect {10,20,650,500} with WS_OVERLAPPEDWINDOW gives client {14,43,646,496}, which is
// 632x453. A window smaller than its frame gets an empty client rectangle, never an inverted one.
RECT ClientRectOf(const Window& w) {
    RECT in = FrameInsets(w.style, w.exStyle);
    RECT c{w.rect.left + in.left, w.rect.top + in.top, w.rect.right - in.right,
           w.rect.bottom - in.bottom};
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

// The child's offset inside its top-level client area, plus that top-level window's client origin,
// which is already in screen coordinates.
POINT ClientOriginOnScreen(HWND h) {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    POINT p = ClientOffsetInTop(h);
    auto top = FindWindowRecord(TopLevelOf(h));
    if (top) {
        RECT c = ClientRectOf(*top);
        p.x += c.left;
        p.y += c.top;
    }
    return p;
}

HWND TopLevelOf(HWND h) {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    // Follows parent links while the window is a child. Null comes back when a record on the way
    // is gone or after 64 levels.
    for (int depth = 0; depth < 64; ++depth) {
        auto w = FindWindowRecord(h);
        if (!w) return nullptr;
        if (!IsChild(*w)) return h;
        h = w->parent;
    }
    return nullptr;
}

// Sums the client origin of each child on the way up, because each child's rect is in its parent's
// client coordinates. The top-level window's own origin is not added. Example: a child whose
// client origin is (5,5) inside a child at (10,20) gives (15,25).
POINT ClientOffsetInTop(HWND h) {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    POINT p{0, 0};
    for (int depth = 0; depth < 64; ++depth) {
        auto w = FindWindowRecord(h);
        if (!w || !IsChild(*w)) break;
        RECT c = ClientRectOf(*w);
        p.x += c.left;
        p.y += c.top;
        h = w->parent;
    }
    return p;
}

// The scope lives in the calling thread's identity, so it affects only that thread's marks. One
// scope is kept per thread, and destruction sets it back to none.
DirtyPartScope::DirtyPartScope(HWND h, const RECT& part) {
    wyn::ThreadIdentity& me = wyn::CurrentIdentity();
    me.scopeWindow = h;
    me.scopePart = part;
}
DirtyPartScope::~DirtyPartScope() { wyn::CurrentIdentity().scopeWindow = nullptr; }

// Only WS_VISIBLE is cleared. ShowWindow and SetWindowPos read the style after SyncNative to learn
// that the display failed.
void NativeWindowFailed(HWND h) {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    if (auto w = FindWindowRecord(h)) w->style &= ~WS_VISIBLE;
}

// Inside a DirtyPartScope for `h`, the mark becomes a part mark. Otherwise the whole top-level
// window is marked. Marking a child reaches its top-level window through TopLevelOf.
void MarkDirty(HWND h) {
    wyn::ThreadIdentity& me = wyn::CurrentIdentity();
    if (h && h == me.scopeWindow) {
        MarkDirtyPart(h, me.scopePart);
        return;
    }
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    HWND top = TopLevelOf(h);
    if (auto w = FindWindowRecord(top)) w->dirty = true;
}

// Part marks already made for the top-level window stand as they are. Only a window with no part
// mark gets marked whole.
void MarkDirtyUnlessMarked(HWND h) {
    wyn::ThreadIdentity& me = wyn::CurrentIdentity();
    if (h && h == me.scopeWindow) {
        MarkDirtyPart(h, me.scopePart);
        return;
    }
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    if (auto w = FindWindowRecord(TopLevelOf(h)); w && IsRectEmpty(&w->dirtyPart)) w->dirty = true;
}

// `part` is in `h`'s client coordinates. It is moved into the top-level window's client
// coordinates before joining that window's part mark.
void MarkDirtyPart(HWND h, const RECT& part) {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    const POINT o = ClientOffsetInTop(h);
    HWND top = TopLevelOf(h);
    auto w = FindWindowRecord(top);
    // A window already marked whole needs no part.
    if (!w || w->dirty) return;
    RECT r = part;
    OffsetRect(&r, o.x, o.y);
    if (IsRectEmpty(&r)) return;
    RECT u;
    // The parts join into one bounding rectangle: {0,0,10,10} and {20,20,30,30} give {0,0,30,30},
    // so undrawn pixels between them are composed again too. UnionRect with an empty dirtyPart
    // yields `r` alone.
    UnionRect(&u, &w->dirtyPart, &r);
    w->dirtyPart = u;
}

namespace {

// Callers hold WindowLock. (ox,oy) is where `w`'s client origin falls in `dst`, and `clip` must
// lie within `dst`. `w`'s own pixels are copied first, then visible, non-minimised children in
// list order, so later children cover earlier ones. Each child is clipped both to its parent's
// area and to `clip`.
void ComposeInto(const Window& w, uint32_t* dst, int dw, int dh, int ox, int oy, RECT clip) {
    RECT area{ox, oy, ox + w.surface.w, oy + w.surface.h};
    RECT r;
    if (IntersectRect(&r, &area, &clip)) {
        for (int y = r.top; y < r.bottom; ++y)
            std::memcpy(
                dst + static_cast<size_t>(y) * dw + r.left,
                w.surface.px.get() + static_cast<size_t>(y - oy) * w.surface.w + (r.left - ox),
                sizeof(uint32_t) * (r.right - r.left));
    }
    for (HWND ch : w.children) {
        auto c = FindWindowRecord(ch);
        if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_MINIMIZE)) continue;
        RECT cc = ClientRectOf(*c);
        RECT cr{ox + cc.left, oy + cc.top, ox + cc.right, oy + cc.bottom};
        RECT sub;
        RECT inParent;
        if (!IntersectRect(&inParent, &cr, &area)) continue;
        if (!IntersectRect(&sub, &inParent, &clip)) continue;
        ComposeInto(*c, dst, dw, dh, cr.left, cr.top, sub);
    }
}

}  // namespace

// The buffer is sized to `h`'s surface, zeroed, then composed whole. `h`'s own record and its
// `shown` picture are left alone.
bool ComposeWindow(HWND h, std::vector<uint32_t>& out, int* w, int* hgt) {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    auto win = FindWindowRecord(h);
    if (!win) return false;
    *w = win->surface.w;
    *hgt = win->surface.h;
    out.assign(static_cast<size_t>(*w) * *hgt, 0);
    ComposeInto(*win, out.data(), *w, *hgt, 0, 0, RECT{0, 0, *w, *hgt});
    return true;
}

bool TakeMarks(Window& w, bool* all, RECT* part) {
    // The marks are read and cleared in one step under the caller's lock. A mark made after this
    // call reaches the next pump instead of being lost.
    const bool marked = w.dirty || !IsRectEmpty(&w.dirtyPart);
    *all = w.dirty;
    *part = w.dirtyPart;
    w.dirty = false;
    w.dirtyPart = RECT{};
    return marked;
}

std::shared_ptr<Window> ComposeShown(HWND h, bool all, RECT* changed, int* w, int* hgt) {
    // Callers read `shown` after the lock is released. The returned pointer keeps the record, and
    // with it that buffer, alive meanwhile.
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    auto win = FindWindowRecord(h);
    if (!win) return nullptr;
    *w = win->surface.w;
    *hgt = win->surface.h;
    const RECT whole{0, 0, *w, *hgt};
    std::vector<uint32_t>& px = win->shown;
    // The whole picture is composed again when asked to, or when the surface size no longer
    // matches the kept picture, as after a resize.
    if (all || px.size() != static_cast<size_t>(*w) * *hgt) {
        px.assign(static_cast<size_t>(*w) * *hgt, 0);
        ComposeInto(*win, px.data(), *w, *hgt, 0, 0, whole);
        *changed = whole;
        return win;
    }
    RECT part;
    // `changed` is clipped to the window. With no overlap the part becomes empty, nothing is
    // composed, and the caller presents nothing.
    if (!IntersectRect(&part, changed, &whole)) part = RECT{};
    // The part is cleared to black before being composed again, so its pixels match what a full
    // compose of those pixels would give.
    for (int y = part.top; y < part.bottom; ++y)
        std::fill_n(px.data() + static_cast<size_t>(y) * *w + part.left, part.right - part.left,
                    0u);
    if (!IsRectEmpty(&part)) ComposeInto(*win, px.data(), *w, *hgt, 0, 0, part);
    *changed = part;
    return win;
}

// In a full-screen mode the stored mode size is the screen. Otherwise the display is asked for the
// desktop size after the lock is released.
void ScreenSize(int* w, int* h) {
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        if (S().fullScreen) {
            *w = S().modeW;
            *h = S().modeH;
            return;
        }
    }
    GetDisplay().DesktopSize(w, h);
}

// The mode is recorded under the lock first, so ScreenSize answers with it. The display is told
// after the lock is released.
void SetScreenMode(bool fullScreen, int w, int h) {
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        S().fullScreen = fullScreen;
        S().modeW = w;
        S().modeH = h;
    }
    GetDisplay().SetFullScreen(fullScreen, w, h);
}

HWND ActiveWindowHandle() {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    return S().active;
}
// Falls back to the active window when no focus is set or the focus window is gone.
HWND FocusWindowHandle() {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    if (S().focus && FindWindowRecord(S().focus)) return S().focus;
    return S().active;
}
HWND CaptureWindowHandle() {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    return S().capture;
}

// The deepest visible window under a point given in client coordinates of `top`; the
// point is turned into that window's client coordinates.
HWND HitTest(HWND top, POINT* p) {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    auto w = FindWindowRecord(top);
    if (!w) return nullptr;
    HWND found = top;
    for (int depth = 0; depth < 64; ++depth) {
        HWND next = nullptr;
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
            auto c = FindWindowRecord(*it);
            if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_MINIMIZE)) continue;
            RECT cc = ClientRectOf(*c);
            if (p->x >= cc.left && p->x < cc.right && p->y >= cc.top && p->y < cc.bottom) {
                p->x -= cc.left;
                p->y -= cc.top;
                next = *it;
                w = c;
                break;
            }
        }
        if (!next) break;
        found = next;
    }
    return found;
}

// The visible top-level window on top, for input with no window named.
HWND ForegroundTop() {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    // A hidden window that was made the active one (another program of the set brought this
    // one's first published window to the front, say the sound library's hidden window) takes
    // no input: the user's, or the replay's, goes to the window on the screen.
    if (S().active && FindWindowRecord(S().active)) {
        HWND top = TopLevelOf(S().active);
        auto w = FindWindowRecord(top);
        if (w && (w->style & WS_VISIBLE)) return top;
    }
    // Else the topmost visible top-level window, minimised or not, is taken.
    for (auto it = S().tops.rbegin(); it != S().tops.rend(); ++it) {
        auto w = FindWindowRecord(*it);
        if (w && (w->style & WS_VISIBLE)) return *it;
    }
    return nullptr;
}

// Returns a copy, so callers can walk it without the lock while windows are created or destroyed.
std::vector<HWND> TopLevelWindows() {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    return S().tops;
}

namespace {
// Depth-first, a parent before its children, matching the queue by pointer. A filter that names
// another window still lets the walk descend into this one's children, where the named window may
// be.
HWND PaintIn(HWND h, const Queue* q, HWND filter) {
    auto w = FindWindowRecord(h);
    if (!w) return nullptr;
    if (w->needsPaint && w->queue.get() == q && (!filter || filter == h)) return h;
    for (HWND c : w->children)
        if (HWND f = PaintIn(c, q, filter)) return f;
    return nullptr;
}
}  // namespace

// Top-level windows are tried bottom of the z-order first.
HWND FindPaintWindow(const Queue* q, HWND filter) {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    for (HWND t : S().tops)
        if (HWND f = PaintIn(t, q, filter)) return f;
    return nullptr;
}

void ActivateFromInput(HWND top) {
    if (top && top != ActiveWindowHandle()) Activate(top, WA_CLICKACTIVE);
}

// A null `r` means the whole client area; any other is clipped to the surface. An empty result,
// such as on a zero-size surface, changes nothing. The update region stays one rectangle, grown by
// union.
void MarkNeedsPaint(Window& w, const RECT* r, bool erase) {
    RECT full{0, 0, w.surface.w, w.surface.h};
    RECT add = full;
    if (r && !IntersectRect(&add, r, &full)) return;
    if (IsRectEmpty(&add)) return;
    if (w.needsPaint)
        UnionRect(&w.update, &w.update, &add);
    else
        w.update = add;
    if (erase) w.needsErase = true;
    // The queue counts a window once: only on the change from no paint pending to paint pending.
    // The count is kept under KernelLock, and waiters are woken so GetMessageA sees WM_PAINT.
    // WindowLock is held here first, then KernelLock.
    if (!w.needsPaint && w.queue) {
        w.needsPaint = true;
        std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
        ++w.queue->paintCount;
        wyn::clock::NotifyLocked();
    }
    w.needsPaint = true;
}

void ClearNeedsPaint(Window& w) {
    // The count drops only for a window that was counted, mirroring MarkNeedsPaint, so paintCount
    // stays the number of windows with a paint pending.
    if (w.needsPaint && w.queue) {
        std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
        --w.queue->paintCount;
    }
    w.needsPaint = false;
    w.needsErase = false;
    SetRectEmpty(&w.update);
}

}  // namespace wynplat

using namespace wynplat;

// A name already registered, compared without case, fails with ERROR_CLASS_ALREADY_EXISTS. The
// atom is 0xC000 plus the new count, so the first class gets 0xC001. Classes are still found by
// name, not by atom.
static ATOM RegisterRecord(const WindowClass& c) {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    if (FindClass(c.name.c_str())) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    S().classes.push_back(std::make_shared<WindowClass>(c));
    return static_cast<ATOM>(0xC000 + S().classes.size());
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    // Atom names and a missing window procedure are refused. The class-extra bytes and the menu
    // name are not kept, and a negative cbWndExtra becomes 0.
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WindowClass c;
    c.name = wc->lpszClassName;
    c.style = wc->style;
    c.proc = wc->lpfnWndProc;
    c.wndExtra = std::max(0, wc->cbWndExtra);
    c.instance = wc->hInstance;
    c.cursor = wc->hCursor;
    c.icon = wc->hIcon;
    c.background = wc->hbrBackground;
    return RegisterRecord(c);
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Copies the fields shared with WNDCLASSA and registers through RegisterClassA; cbSize and the
    // small icon are not read.
    WNDCLASSA a{wc->style, wc->lpfnWndProc, wc->cbClsExtra,    wc->cbWndExtra,   wc->hInstance,
                wc->hIcon, wc->hCursor,     wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName};
    return RegisterClassA(&a);
}

// Refused while any record still in the table uses the class. The instance argument is not read.
BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE) {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    auto c = FindClass(name);
    if (!c) return FALSE;
    for (auto& [k, w] : S().windows)
        if (w->cls == c) return FALSE;  // still in use
    S().classes.erase(std::remove(S().classes.begin(), S().classes.end(), c), S().classes.end());
    return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    // The creating thread's queue is made on first use. The first thread to create a window
    // becomes the display thread.
    auto q = CurrentQueue();
    NoteDisplayThread(q->threadId);
    std::shared_ptr<Window> w;
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        auto cls = FindClass(className);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        std::shared_ptr<Window> parentRec;
        if (parent) {
            parentRec = FindWindowRecord(parent);
            if (!parentRec) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
        }
        if ((style & WS_CHILD) && !parentRec) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        // Overlapped top-level windows always have a caption.
        if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
        w = std::make_shared<Window>();
        w->handle = reinterpret_cast<HWND>(S().nextHandle);
        S().nextHandle += 0x10;
        w->cls = cls;
        w->proc = cls->proc;
        w->instance = instance;
        w->title = title ? title : "";
        // WS_VISIBLE is held back here. The window becomes visible only through ShowWindow at the
        // end, after WM_CREATE has run.
        w->style = style & ~WS_VISIBLE;
        w->exStyle = exStyle;
        w->topmost = (exStyle & WS_EX_TOPMOST) != 0;
        // Extra bytes are rounded up to whole LONG_PTR slots, plus one. With 8-byte slots,
        // wndExtra 4 gives (4+7)/8+1 = 2 slots, and 0 gives 1 slot.
        w->extra.assign((cls->wndExtra + sizeof(LONG_PTR) - 1) / sizeof(LONG_PTR) + 1, 0);
        w->threadId = q->threadId;
        w->queue = q;
        // For a child, the menu argument is its control id. An owned popup's owner is the parent's
        // top-level window.
        if (style & WS_CHILD) {
            w->parent = parent;
            w->id = reinterpret_cast<LONG_PTR>(menu);
        } else if (parentRec) {
            w->owner = TopLevelOf(parent);
        }
        // A default x puts the window at (0,0); a default width makes it 640x480.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) {
            width = 640;
            height = 480;
        }
        w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
        ResizeSurface(*w);
        // The record is in the table and in its parent's or the top-level list before any message
        // is sent, so handlers can use the handle.
        S().windows[reinterpret_cast<uintptr_t>(w->handle)] = w;
        if (w->parent)
            parentRec->children.push_back(w->handle);
        else
            S().tops.push_back(w->handle);
    }
    HWND h = w->handle;
    // The structure carries the style as asked, WS_VISIBLE included, and the caller's sizes before
    // clamping.
    CREATESTRUCTA cs{
        param, instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        title, className, exStyle};
    // WM_NCCREATE returning 0, or WM_CREATE returning -1, destroys the new window and fails the
    // call. WM_CREATE is not sent after a refused WM_NCCREATE.
    if (!CallWindow(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        CallWindow(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (!IsWindow(h)) return nullptr;  // destroyed by its own handler
    w->created = true;
    RECT c = ClientRectOf(*w);
    // WM_SIZE carries the client size and WM_MOVE the client origin, in the coordinates of the
    // window's rect.
    CallWindow(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
    CallWindow(h, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
    OnWindowCreated(h);
    PublishToOthers(h, false);
    // Shown minimised without activation when both WS_VISIBLE and WS_MINIMIZE were asked for.
    if (style & WS_VISIBLE) {
        ShowWindow(h, (style & WS_MINIMIZE) ? SW_SHOWMINNOACTIVE : SW_SHOW);
        // A window asked for visible that the display could not show is no window the caller
        // can use.
        if (!(style & WS_CHILD) && IsWindow(h) && !(GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE)) {
            DestroyWindow(h);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    return IsWindow(h) ? h : nullptr;
}

namespace wynplat {
namespace {

// The destroyed flag is set first, so a second DestroyWindow reached from a handler stops there.
// The order is owned windows, native window hidden, WM_DESTROY, children depth-first,
// WM_NCDESTROY, then the record leaves the table. During the messages the handle still resolves.
void DestroyTree(HWND h) {
    auto w = FindWindowRecord(h);
    if (!w) return;
    std::vector<HWND> owned, kids;
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        if (w->destroyed) return;
        w->destroyed = true;
        for (auto& [k, o] : S().windows)
            if (o->owner == h && !o->destroyed) owned.push_back(o->handle);
        kids = w->children;
    }
    OnWindowDestroying(h);
    remote::Withdraw(h);
    for (HWND o : owned) DestroyWindow(o);
    GetDisplay().HideNative(h);
    CallWindow(h, WM_DESTROY, 0, 0);
    for (HWND k : kids) DestroyTree(k);
    CallWindow(h, WM_NCDESTROY, 0, 0);
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        ClearNeedsPaint(*w);
        if (w->parent) {
            if (auto p = FindWindowRecord(w->parent)) {
                RemoveFrom(p->children, h);
                p->dirty = true;
            }
            // The parent's top-level picture is composed again without the child's pixels.
            MarkDirty(w->parent);
        }
        RemoveFrom(S().tops, h);
        // Active, focus and capture are cleared without messages; DestroyWindow passes activation
        // on afterwards.
        if (S().active == h) S().active = nullptr;
        if (S().focus == h) S().focus = nullptr;
        if (S().capture == h) S().capture = nullptr;
        S().windows.erase(reinterpret_cast<uintptr_t>(h));
    }
    {
        // Timers are queue state and so are kept under KernelLock. Every timer of this window is
        // dropped.
        std::lock_guard<std::mutex> k(wyn::clock::KernelLock());
        auto& t = w->queue->timers;
        t.erase(std::remove_if(t.begin(), t.end(), [h](const Timer& x) { return x.hwnd == h; }),
                t.end());
    }
}

}  // namespace
}  // namespace wynplat

BOOL WINAPI DestroyWindow(HWND h) {
    auto w = FindWindowRecord(h);
    if (!w || w->destroyed) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Read before the tree is destroyed, because destruction clears the active handle.
    bool wasActive = ActiveWindowHandle() == h;
    DestroyTree(h);
    if (wasActive) {
        // Activation passes to the next visible top-level window.
        HWND next = ForegroundTop();
        if (next) Activate(next, WA_ACTIVE);
    }
    return TRUE;
}

// True only for windows of this process still in the table.
bool wynplat::remote::IsLocalWindow(HWND h) { return FindWindowRecord(h) != nullptr; }

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR title) {
    // Class atoms are not registered across processes; the system looks windows up by name.
    if (className && IS_INTRESOURCE(className)) return nullptr;
    // Searched topmost first. The class is compared without case and the title byte for byte.
    // Other programs of the set are asked only when no local window matches.
    auto tops = TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        auto w = FindWindowRecord(*it);
        if (!w) continue;
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        if (!w->destroyed && (!className || lstrcmpiA(w->cls->name.c_str(), className) == 0) &&
            (!title || w->title == title))
            return *it;
    }
    return remote::Find(className, title);
}

// True for this process's windows and also for live windows of other programs of the set.
BOOL WINAPI IsWindow(HWND h) {
    if (FindWindowRecord(h)) return TRUE;
    return remote::Alive(h) ? TRUE : FALSE;
}

// Returns whether the window was disabled before. WM_ENABLE is sent only when the state changes.
// Disabling the focus window first takes the focus away.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
    if (!FindWindowRecord(hwnd)) return FALSE;
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    bool wasDisabled = (style & WS_DISABLED) != 0;
    LONG next = enable ? (style & ~WS_DISABLED) : (style | WS_DISABLED);
    if (next != style) {
        SetWindowLongA(hwnd, GWL_STYLE, next);
        if (!enable && GetFocus() == hwnd) SetFocus(nullptr);
        SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    if (!FindWindowRecord(hwnd)) return FALSE;
    return (GetWindowLongA(hwnd, GWL_STYLE) & WS_DISABLED) ? FALSE : TRUE;
}

// Every window up to and including the top-level one must carry WS_VISIBLE.
BOOL WINAPI IsWindowVisible(HWND h) {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    for (int depth = 0; depth < 64; ++depth) {
        auto w = FindWindowRecord(h);
        if (!w || !(w->style & WS_VISIBLE)) return FALSE;
        if (!IsChild(*w)) return TRUE;
        h = w->parent;
    }
    return FALSE;
}

BOOL WINAPI ShowWindow(HWND h, int cmd) {
    auto w = FindWindowRecord(h);
    if (!w) return FALSE;
    bool wasVisible, activate = false, hidden = false;
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        wasVisible = (w->style & WS_VISIBLE) != 0;
        switch (cmd) {
            case SW_HIDE:
                w->style &= ~WS_VISIBLE;
                break;
            case SW_MINIMIZE:
            case SW_SHOWMINIMIZED:
            case SW_SHOWMINNOACTIVE:
                w->style |= WS_VISIBLE | WS_MINIMIZE;
                break;
            case SW_SHOWNORMAL:
            case SW_RESTORE:
            case SW_SHOWDEFAULT:
            case SW_SHOWMAXIMIZED:
                // Maximise is treated as a restore: neither WS_MAXIMIZE nor the rectangle changes.
                w->style = (w->style | WS_VISIBLE) & ~WS_MINIMIZE;
                activate = !IsChild(*w);
                break;
            default:  // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE
                w->style |= WS_VISIBLE;
                // Only SW_SHOW activates, and only a non-minimised top-level window; SW_SHOWNA and
                // SW_SHOWNOACTIVATE never do.
                activate = cmd == SW_SHOW && !IsChild(*w) && !(w->style & WS_MINIMIZE);
                break;
        }
        bool nowVisible = (w->style & WS_VISIBLE) != 0;
        // A window that just became visible gets its whole client area invalidated, with erase.
        if (nowVisible && !wasVisible) MarkNeedsPaint(*w, nullptr, true);
        SyncNative(*w);
        MarkParentDirty(*w);
        // The display could not show it: it stays hidden.
        activate = activate && (w->style & WS_VISIBLE);
        hidden = wasVisible && !(w->style & WS_VISIBLE);
    }
    // These steps run without the window lock, since they call into queues, hooks and window
    // procedures.
    if (hidden) DropPressesOfHidden(h);
    if (!wasVisible) OnWindowShown(h);
    if (activate) Activate(h, WA_ACTIVE);
    // Returns whether the window was visible before the call.
    return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND h) {
    auto w = FindWindowRecord(h);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL WINAPI IsZoomed(HWND h) {
    auto w = FindWindowRecord(h);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL WINAPI OpenIcon(HWND h) {
    if (!IsWindow(h)) return FALSE;
    ShowWindow(h, SW_RESTORE);
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND h) {
    auto w = FindWindowRecord(h);
    if (!w) return FALSE;
    bool paint;
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        paint = w->needsPaint;
    }
    // The paint is sent and handled synchronously; nothing is sent when no update region is
    // pending.
    if (paint) SendMessageA(h, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND h, const RECT* r, BOOL erase) {
    // A null handle fails here instead of naming every window.
    if (!h) return FALSE;
    auto w = FindWindowRecord(h);
    if (!w) return FALSE;
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    MarkNeedsPaint(*w, r, erase != 0);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND h, const RECT*) {
    auto w = FindWindowRecord(h);
    if (!w) return FALSE;
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    // The rectangle argument is not read; the whole update region is cleared.
    ClearNeedsPaint(*w);
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND h, LPRECT r, BOOL) {
    auto w = FindWindowRecord(h);
    if (!w) return FALSE;
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    if (r) *r = w->needsPaint ? w->update : RECT{0, 0, 0, 0};
    return w->needsPaint ? TRUE : FALSE;
}

BOOL WINAPI SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
    auto w = FindWindowRecord(h);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    WINDOWPOS wp{h, after, x, y, cx, cy, flags};
    RECT old;
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        old = w->rect;
    }
    // The kept position and size are filled in, so WM_WINDOWPOSCHANGING and the code after it see
    // the full result.
    if (flags & SWP_NOMOVE) {
        wp.x = old.left;
        wp.y = old.top;
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = old.right - old.left;
        wp.cy = old.bottom - old.top;
    }
    if (!(flags & SWP_NOSENDCHANGING))
        CallWindow(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    // The handler may have destroyed the window. The new rectangle is taken from `wp` as the
    // handler left it.
    if (!IsWindow(h)) return FALSE;
    bool activate = false, failed = false, hidden = false;
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        RECT oldClient = ClientRectOf(*w);
        w->rect = RECT{wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)};
        // HWND_TOP, HWND_TOPMOST and HWND_NOTOPMOST move the window to the top of its list, and
        // HWND_BOTTOM to the bottom. A real window handle as `after` leaves the order as it is.
        // Only top-level windows raise their native window, and not for HWND_NOTOPMOST.
        if (!(wp.flags & SWP_NOZORDER)) {
            std::vector<HWND>* list = &S().tops;
            if (IsChild(*w)) {
                auto p = FindWindowRecord(w->parent);
                list = p ? &p->children : nullptr;
            }
            if (after == HWND_TOPMOST) w->topmost = true;
            if (after == HWND_NOTOPMOST) w->topmost = false;
            if (list && (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST)) {
                RemoveFrom(*list, h);
                list->push_back(h);
                if (list == &S().tops && after != HWND_NOTOPMOST) GetDisplay().RaiseNative(h);
            } else if (list && after == HWND_BOTTOM) {
                RemoveFrom(*list, h);
                list->insert(list->begin(), h);
            }
        }
        if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
        if ((wp.flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
            w->style &= ~WS_VISIBLE;
            hidden = true;
        }
        ResizeSurface(*w);
        RECT nc = ClientRectOf(*w);
        // Only a change of client size counts, so a move alone asks for no repaint.
        bool sized = (nc.right - nc.left) != (oldClient.right - oldClient.left) ||
                     (nc.bottom - nc.top) != (oldClient.bottom - oldClient.top);
        if ((sized || (wp.flags & (SWP_SHOWWINDOW | SWP_FRAMECHANGED))) &&
            !(wp.flags & SWP_NOREDRAW))
            MarkNeedsPaint(*w, nullptr, true);
        SyncNative(*w);
        MarkParentDirty(*w);
        // The display could not show it: it stays hidden, and the caller is told.
        failed = (wp.flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE);
        activate =
            (wp.flags & SWP_SHOWWINDOW) && !(wp.flags & SWP_NOACTIVATE) && !IsChild(*w) && !failed;
    }
    if (hidden) DropPressesOfHidden(h);
    CallWindow(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (wp.flags & SWP_SHOWWINDOW) OnWindowShown(h);
    if (activate) Activate(h, WA_ACTIVE);
    // FALSE only when the display could not show the window; other outcomes return TRUE.
    return failed ? FALSE : TRUE;
}

BOOL WINAPI MoveWindow(HWND h, int x, int y, int width, int height, BOOL repaint) {
    // No z-order change and no activation. Repaint is requested only when the client size changes
    // and `repaint` is set.
    return SetWindowPos(h, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI BringWindowToTop(HWND h) {
    // Another program's top-level window comes to the front as that program's active window.
    if (remote::IsRemote(h)) return remote::Foreground(h);
    // Raises the window without moving or sizing it. No SWP_SHOWWINDOW is passed, so SetWindowPos
    // does not activate it.
    return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL WINAPI SetForegroundWindow(HWND h) {
    if (remote::IsRemote(h)) return remote::Foreground(h);
    // A child brings up its top-level window, which is then raised and activated.
    h = TopLevelOf(h);
    if (!h) return FALSE;
    BringWindowToTop(h);
    Activate(h, WA_ACTIVE);
    return TRUE;
}

HWND WINAPI GetForegroundWindow(void) { return ActiveWindowHandle(); }
HWND WINAPI GetActiveWindow(void) { return ActiveWindowHandle(); }

HWND WINAPI SetActiveWindow(HWND h) {
    // Returns the previously active window. A child activates its top-level window.
    HWND old = ActiveWindowHandle();
    if (!IsWindow(h)) return nullptr;
    Activate(TopLevelOf(h), WA_ACTIVE);
    return old;
}

HWND WINAPI SetFocus(HWND h) {
    // Focus only records the handle; no WM_SETFOCUS or WM_KILLFOCUS is sent here. An unknown
    // non-null handle leaves the focus as it is and returns null; a null handle clears it.
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    HWND old = S().focus;
    if (h && !FindWindowRecord(h)) return nullptr;
    S().focus = h;
    return old;
}

HWND WINAPI GetFocus(void) {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    return S().focus;
}

HWND WINAPI SetCapture(HWND h) {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    // An unknown handle leaves the capture as it was, but the old capture is still returned.
    HWND old = S().capture;
    if (FindWindowRecord(h)) S().capture = h;
    return old;
}

BOOL WINAPI ReleaseCapture(void) {
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    S().capture = nullptr;
    return TRUE;
}

HWND WINAPI GetCapture(void) { return CaptureWindowHandle(); }

HWND WINAPI GetDesktopWindow(void) {
    // A fixed handle below the first window handle. The table never holds it, so FindWindowRecord
    // finds nothing for it.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010));
}

BOOL WINAPI GetWindowRect(HWND h, LPRECT r) {
    auto w = FindWindowRecord(h);
    if (!w || !r) return FALSE;
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    *r = w->rect;
    // A child's rect is in its parent's client coordinates. Adding the parent's offset inside the
    // top-level window and that window's client origin gives screen coordinates.
    if (IsChild(*w)) {
        POINT o = ClientOffsetInTop(w->parent);
        auto top = FindWindowRecord(TopLevelOf(h));
        RECT tc = top ? ClientRectOf(*top) : RECT{};
        OffsetRect(r, o.x + tc.left, o.y + tc.top);
    }
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND h, LPRECT r) {
    auto w = FindWindowRecord(h);
    if (!w || !r) return FALSE;
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    // The client rectangle always starts at (0,0); only its size is reported.
    RECT c = ClientRectOf(*w);
    *r = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

// The inverse of ClientRectOf; the menu flag is not read. For WS_OVERLAPPEDWINDOW, {0,0,640,480}
// becomes {-4,-23,644,484}.
BOOL WINAPI AdjustWindowRectEx(LPRECT r, DWORD style, BOOL, DWORD exStyle) {
    if (!r) return FALSE;
    RECT in = FrameInsets(style, exStyle);
    r->left -= in.left;
    r->top -= in.top;
    r->right += in.right;
    r->bottom += in.bottom;
    return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT r, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(r, style, menu, 0);
}

BOOL WINAPI SetWindowTextA(HWND h, LPCSTR text) {
    auto w = FindWindowRecord(h);
    if (!w) return FALSE;
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        w->title = text ? text : "";
        std::string t = TextToUtf8(w->title.c_str(), -1, 932);
        // Only top-level windows have a native title. Children just keep the new text.
        if (!IsChild(*w)) GetDisplay().SetTitle(h, t.c_str());
    }
    OnTitleChanged(h);
    PublishToOthers(h, true);
    return TRUE;
}

int WINAPI GetWindowTextA(HWND h, LPSTR buf, int cap) {
    auto w = FindWindowRecord(h);
    if (!w || !buf || cap <= 0) return 0;
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    // Copies at most cap-1 bytes and always ends with a NUL: a 10-byte title with cap 5 gives 4
    // bytes. Returns the count of bytes copied.
    int n = std::min<int>(cap - 1, static_cast<int>(w->title.size()));
    std::memcpy(buf, w->title.data(), n);
    buf[n] = 0;
    return n;
}

int WINAPI GetWindowTextLengthA(HWND h) {
    auto w = FindWindowRecord(h);
    return w ? static_cast<int>(w->title.size()) : 0;
}

ULONG_PTR WINAPI GetClassLongPtrA(HWND h, int index) {
    auto w = FindWindowRecord(h);
    if (!w || !w->cls) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    // Only the icon and cursor indexes are served; any other fails with ERROR_INVALID_INDEX.
    if (index == GCLP_HICON) return reinterpret_cast<ULONG_PTR>(w->cls->icon);
    if (index == GCLP_HCURSOR) return reinterpret_cast<ULONG_PTR>(w->cls->cursor);
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

// The class's icon becomes the icon of its top-level windows on the display (a file icon; any
// other keeps the display's own).
ULONG_PTR WINAPI SetClassLongPtrA(HWND h, int index, LONG_PTR value) {
    auto w = FindWindowRecord(h);
    if (!w || !w->cls) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    ULONG_PTR old = 0;
    std::vector<HWND> shown;
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        // Top-level windows of the class are collected under the lock. The display is told after
        // the lock is released.
        if (index == GCLP_HICON) {
            old = reinterpret_cast<ULONG_PTR>(w->cls->icon);
            w->cls->icon = reinterpret_cast<HICON>(value);
            for (auto& [key, other] : S().windows)
                if (other->cls == w->cls && !(other->style & WS_CHILD))
                    shown.push_back(other->handle);
        } else if (index == GCLP_HCURSOR) {
            old = reinterpret_cast<ULONG_PTR>(w->cls->cursor);
            w->cls->cursor = reinterpret_cast<HCURSOR>(value);
        } else {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
    }
    // Only an icon FindIconFile knows reaches the display. A cursor change affects only the class
    // record.
    if (auto icon = FindIconFile(reinterpret_cast<HICON>(value)))
        for (HWND top : shown) GetDisplay().SetIcon(top, icon->argb.data(), icon->w, icon->h);
    return old;
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND h, int index) {
    auto w = FindWindowRecord(h);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    switch (index) {
        case GWL_STYLE:
            return static_cast<LONG>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(w->exStyle);
        case GWL_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWL_HWNDPARENT:
            // A child reports its parent, any other window its owner.
            return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        case GWL_USERDATA:
            return w->userData;
        case GWL_ID:
            return w->id;
        default:
            // Other indexes are byte offsets into the extra slots, rounded down to a slot: with
            // 8-byte slots, index 8 reads slot 1, and so does index 12.
            if (index >= 0 && static_cast<size_t>(index) / sizeof(LONG_PTR) < w->extra.size())
                return w->extra[index / sizeof(LONG_PTR)];
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND h, int index, LONG_PTR value) {
    auto w = FindWindowRecord(h);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    LONG_PTR old = 0;
    switch (index) {
        case GWL_STYLE: {
            old = static_cast<LONG>(w->style);
            w->style = static_cast<DWORD>(value);
            // The frame follows the style at once; the window rectangle stays. Any style bit
            // may change what the screen shows (visible, minimized, caption).
            ResizeSurface(*w);
            MarkNeedsPaint(*w, nullptr, true);
            SyncNative(*w);
            MarkParentDirty(*w);
            break;
        }
        case GWL_EXSTYLE:
            old = static_cast<LONG>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            break;
        case GWL_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            // A null procedure leaves the current one in place, yet the old one is still returned.
            if (value) w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWL_USERDATA:
            old = w->userData;
            w->userData = value;
            break;
        case GWL_ID:
            old = w->id;
            w->id = value;
            break;
        case GWL_HWNDPARENT:
            // Only the owner changes. The parent, which gives a child its coordinates, stays.
            old = reinterpret_cast<LONG_PTR>(w->owner);
            w->owner = reinterpret_cast<HWND>(value);
            break;
        default:
            if (index >= 0 && static_cast<size_t>(index) / sizeof(LONG_PTR) < w->extra.size()) {
                old = w->extra[index / sizeof(LONG_PTR)];
                w->extra[index / sizeof(LONG_PTR)] = value;
                break;
            }
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
    return old;
}

LONG WINAPI GetWindowLongA(HWND h, int index) {
    return static_cast<LONG>(GetWindowLongPtrA(h, index));
}
LONG WINAPI SetWindowLongA(HWND h, int index, LONG value) {
    // The window procedure is a full pointer on this platform; a 32-bit value cannot hold it.
    if (index == GWL_WNDPROC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<LONG>(SetWindowLongPtrA(h, index, value));
}

HWND WINAPI SetParent(HWND h, HWND parent) {
    auto w = FindWindowRecord(h);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lk(WindowLock());
    std::shared_ptr<Window> p;
    if (parent) {
        p = FindWindowRecord(parent);
        if (!p || parent == h) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // A window cannot become a child of its own descendant.
        for (HWND a = parent; a;) {
            if (a == h) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            auto r = FindWindowRecord(a);
            a = r && IsChild(*r) ? r->parent : nullptr;
        }
    }
    HWND old = w->parent;
    if (old) {
        // The window leaves its old parent's children, or the top-level list. The old parent's
        // picture is composed again without it.
        if (auto op = FindWindowRecord(old)) RemoveFrom(op->children, h);
        MarkDirty(old);
    } else {
        RemoveFrom(S().tops, h);
    }
    w->parent = parent;
    if (p) {
        p->children.push_back(h);
        // A window given a parent drops its owner; with no parent it joins the top of the
        // top-level z-order.
        w->owner = nullptr;
    } else {
        S().tops.push_back(h);
    }
    // A window that leaves its parent keeps its coordinates, now on the screen.
    ResizeSurface(*w);
    MarkNeedsPaint(*w, nullptr, true);
    SyncNative(*w);
    if (parent) MarkDirty(parent);
    // Returns the old parent, or the desktop handle when the window was top-level.
    return old ? old : GetDesktopWindow();
}

HWND WINAPI GetParent(HWND h) {
    auto w = FindWindowRecord(h);
    if (!w) return nullptr;
    // Children report their parent, other windows their owner, null when they have none.
    if (w->style & WS_CHILD) return w->parent;
    return w->owner;
}

int WINAPI GetSystemMetrics(int index) {
    int sw, sh;
    switch (index) {
        case SM_CXSCREEN:
        case SM_CXFULLSCREEN:
        case SM_CXMAXIMIZED:
            ScreenSize(&sw, &sh);
            return sw;
        case SM_CYSCREEN:
        case SM_CYMAXIMIZED:
            ScreenSize(&sw, &sh);
            return sh;
        case SM_CYFULLSCREEN:
            ScreenSize(&sw, &sh);
            // The full-screen height leaves out one caption height.
            return sh - kCaption;
        case SM_CYCAPTION:
            return kCaption;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return kBorder;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return kFixedFrame;
        case SM_CXFRAME:
        case SM_CYFRAME:
            return kSizeFrame;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
            return 16;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CYMENU:
            return 19;
        case SM_MOUSEPRESENT:
        case SM_MOUSEWHEELPRESENT:
            return 1;
        case SM_CXMIN:
            return 112;
        case SM_CYMIN:
            return 27;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
            return 4;
        case SM_CMOUSEBUTTONS:
            return 3;
        // Unknown indexes give 0.
        default:
            return 0;
    }
}

BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM param) {
    if (!proc) return FALSE;
    // Works on a copy, topmost first. Windows destroyed during the walk are skipped through
    // IsWindow. Returning FALSE from the callback stops the walk and the call returns FALSE.
    std::vector<HWND> tops = TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (IsWindow(*it) && !proc(*it, param)) return FALSE;
    return TRUE;
}

BOOL WINAPI EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param) {
    if (!proc) return FALSE;
    std::vector<HWND> tops = TopLevelWindows();
    bool any = false;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        auto w = FindWindowRecord(*it);
        // Only top-level windows are enumerated. Other programs of the set are asked only when
        // this process has none for that thread.
        if (!w || w->destroyed || w->threadId != threadId) continue;
        any = true;
        if (!proc(*it, param)) return FALSE;
    }
    if (!any) {
        // A thread of another program of the set (one started with CreateProcessA).
        bool stopped = false;
        any = remote::EnumThreadWindows(threadId, proc, param, &stopped);
        if (stopped) return FALSE;
    }
    return any ? TRUE : FALSE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND h, LPDWORD processId) {
    auto w = FindWindowRecord(h);
    // Windows of other programs are answered by the remote table. Local windows report this
    // process and the creating thread.
    if (!w) return remote::ThreadProcess(h, processId);
    if (processId) *processId = GetCurrentProcessId();
    return w->threadId;
}
