/*
 * Keeps windows marked topmost above the others on an X server with no window manager. It reaches
 * Xlib and SDL only through symbols of libraries already loaded in the process. X() resolves the
 * function table once, and XWindowOf turns an SDL window into a display and window id; each public
 * call returns early when either step fails. MarkTopmost sets or deletes a cardinal property on
 * the window. KeepTopmostAbove reads the root's children from bottom to top, and when a shown
 * unmarked window lies above a marked one it raises every marked one in its current order, with X
 * errors silenced meanwhile.
 */
#include "backend/x11_stacking.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <type_traits>
#include <vector>

namespace wynplat::x11 {
namespace {

// Xlib as the desktop library loaded it: never loaded here for itself.
struct Xlib {
    decltype(&::XInternAtom) InternAtom = nullptr;
    decltype(&::XQueryTree) QueryTree = nullptr;
    decltype(&::XGetWindowAttributes) GetWindowAttributes = nullptr;
    decltype(&::XGetWindowProperty) GetWindowProperty = nullptr;
    decltype(&::XChangeProperty) ChangeProperty = nullptr;
    decltype(&::XDeleteProperty) DeleteProperty = nullptr;
    decltype(&::XRaiseWindow) RaiseWindow = nullptr;
    decltype(&::XDefaultRootWindow) DefaultRoot = nullptr;
    decltype(&::XSync) Sync = nullptr;
    decltype(&::XSetErrorHandler) SetErrorHandler = nullptr;
    decltype(&::XFree) Free = nullptr;
    decltype(&::SDL_GetWindowWMInfo) GetWindowWMInfo = nullptr;
    bool ok = false;
};

// Binds the table on the first call only (static initialisation). With RTLD_NOLOAD a library not
// yet in the process yields null, ok stays false, and every caller then does nothing.
const Xlib& X() {
    static const Xlib x = [] {
        Xlib l;
        void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!xlib || !sdl) return l;
        bool all = true;
        // Stores each symbol cast to the member's own pointer type; any missing symbol clears
        // `all`, so ok is true only when all twelve are bound.
        auto bind = [&all](void* lib, auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            all = all && fn;
        };
        bind(xlib, l.InternAtom, "XInternAtom");
        bind(xlib, l.QueryTree, "XQueryTree");
        bind(xlib, l.GetWindowAttributes, "XGetWindowAttributes");
        bind(xlib, l.GetWindowProperty, "XGetWindowProperty");
        bind(xlib, l.ChangeProperty, "XChangeProperty");
        bind(xlib, l.DeleteProperty, "XDeleteProperty");
        bind(xlib, l.RaiseWindow, "XRaiseWindow");
        bind(xlib, l.DefaultRoot, "XDefaultRootWindow");
        bind(xlib, l.Sync, "XSync");
        bind(xlib, l.SetErrorHandler, "XSetErrorHandler");
        bind(xlib, l.Free, "XFree");
        bind(sdl, l.GetWindowWMInfo, "SDL_GetWindowWMInfo");
        l.ok = all;
        return l;
    }();
    return x;
}

bool XWindowOf(SDL_Window* window, ::Display** display, ::Window* id) {
    const Xlib& x = X();
    if (!x.ok || !window) return false;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the caller's SDL version written into the struct before the call.
    SDL_VERSION(&info.version);
    // Windows of any other SDL video subsystem stop here.
    if (!x.GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *id = info.info.x11.window;
    // A null display or a zero window id counts as failure too.
    return *display && *id;
}

// Swallows every X error: nothing is printed and the program goes on.
int IgnoreError(::Display*, XErrorEvent*) { return 0; }

// While one lives, an error about a window that went away meanwhile (another program's) is an
// answer: Xlib's own handler would end the program.
class QuietErrors {
  public:
    explicit QuietErrors(::Display* d) : d_(d) {
        // Syncs first so that errors of requests queued before this point still reach the old
        // handler, not this one.
        X().Sync(d_, False);
        old_ = X().SetErrorHandler(IgnoreError);
    }
    ~QuietErrors() {
        // Syncs again so that errors of the requests made meanwhile arrive while IgnoreError is
        // still installed.
        X().Sync(d_, False);
        X().SetErrorHandler(old_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

  private:
    ::Display* d_;
    int (*old_)(::Display*, XErrorEvent*) = nullptr;
};

// The window that `property` of `w` names, or 0.
::Window WindowProperty(::Display* d, ::Window w, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window found = 0;
    // Asks for one 32-bit WINDOW item; an absent property, another type, format or count leaves
    // found at 0.
    if (X().GetWindowProperty(d, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                              &after, &data) == Success &&
        data && type == XA_WINDOW && format == 32 && count == 1)
        found = *reinterpret_cast<::Window*>(data);
    // data may be allocated even when the checks above fail, so it is freed whenever set.
    if (data) X().Free(data);
    return found;
}

// A window manager that follows the desktop's conventions names a window of its own on the
// root, which names itself again (a stale name left by one that ended does not).
bool HasWindowManager(::Display* d, ::Window root) {
    // only_if_exists is False, so a missing atom is created, and reading it then finds no
    // property.
    const Atom check = X().InternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const ::Window wm = WindowProperty(d, root, check);
    return wm && WindowProperty(d, wm, check) == wm;
}

bool Marked(::Display* d, ::Window w, Atom mark) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Only the presence of one cardinal counts; its value is never read.
    const bool marked = X().GetWindowProperty(d, w, mark, 0, 1, False, XA_CARDINAL, &type, &format,
                                              &count, &after, &data) == Success &&
                        data && type == XA_CARDINAL && count == 1;
    if (data) X().Free(data);
    return marked;
}

}  // namespace

void MarkTopmost(SDL_Window* window, bool topmost) {
    ::Display* d = nullptr;
    ::Window id = 0;
    if (!XWindowOf(window, &d, &id)) return;
    // Interned by name, so every program on the same server gets the same atom and sees the
    // others' marks.
    const Atom mark = X().InternAtom(d, "_WYN_TOPMOST", False);
    if (topmost) {
        // In Xlib's format-32 property data each item is held in a long, hence one long and a
        // count of 1.
        const long one = 1;
        X().ChangeProperty(d, id, mark, XA_CARDINAL, 32, PropModeReplace,
                           reinterpret_cast<const unsigned char*>(&one), 1);
    } else {
        X().DeleteProperty(d, id, mark);
    }
}

void KeepTopmostAbove(SDL_Window* window) {
    ::Display* d = nullptr;
    ::Window id = 0;
    if (!XWindowOf(window, &d, &id)) return;
    // Installed before any query, since another program's window may be destroyed between
    // QueryTree and GetWindowAttributes.
    QuietErrors quiet(d);
    const ::Window root = X().DefaultRoot(d);
    // A window manager stacks windows itself; nothing is changed then.
    if (HasWindowManager(d, root)) return;
    ::Window rootOut = 0, parent = 0, *kids = nullptr;
    unsigned int count = 0;
    // QueryTree lists the root's children from the bottom of the stack to its top.
    if (!X().QueryTree(d, root, &rootOut, &parent, &kids, &count)) return;
    const Atom mark = X().InternAtom(d, "_WYN_TOPMOST", False);
    // Bottom to top: the marked windows that show, and whether one lies under another window.
    std::vector<::Window> marked;
    bool under = false;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        // Unmapped windows, and ones whose attributes fail (gone meanwhile), count neither as
        // marked nor as covering.
        if (!X().GetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable) continue;
        // Example: bottom to top A, M1 (marked), B, M2 (marked) gives marked {M1, M2} and under
        // true, because B lies above M1.
        if (Marked(d, kids[i], mark))
            marked.push_back(kids[i]);
        else if (!marked.empty())
            under = true;
    }
    if (kids) X().Free(kids);
    // When every shown marked window already lies above all unmarked ones, no raise is sent.
    if (!under) return;
    // Raising in list order leaves the last one on top, so the marked windows keep their order
    // among themselves: M1 then M2 ends with M2 above M1, both above B.
    for (::Window w : marked) X().RaiseWindow(d, w);
}

}  // namespace wynplat::x11
