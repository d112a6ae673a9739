/*
 * Runs a private Xvfb server for a test and answers questions about its screen through one Xlib
 * connection. Start forks the server, reads the display number it reports on a pipe and connects;
 * until that succeeds the connection is null and every other method returns false or an empty
 * result. TopWindows lists the root's children, and FindViewable, Describe, Grab, AskToClose and
 * PressKey build on that connection. The destructor closes the connection, then ends the server
 * and reaps it.
 */
#include "x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

// A window can go between two questions about it: such an error is an answer, not a failure
// of the test (Xlib's own handler would end the process).
int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

::Display* X(void* x) { return static_cast<::Display*>(x); }

// One colour of a pixel as 8 bits, by the visual's mask for it.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
    // A visual without this channel gives 0.
    if (!mask) return 0;
    // Scales the channel to 8 bits: a 5-bit mask 0xF800 with the pixel 0xF800 gives 31, shifted
    // left 3 to 248; an 8-bit mask 0xFF0000 passes its value through unchanged.
    const unsigned long v = (pixel & mask) >> __builtin_ctzl(mask);
    const int bits = __builtin_popcountl(mask);
    return static_cast<uint32_t>(bits >= 8 ? v >> (bits - 8) : v << (8 - bits));
}

std::string NameOf(::Display* d, ::Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The UTF-8 _NET_WM_NAME comes first, and XFetchName's name is the fallback when that is
    // empty.
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    std::string name;
    // 1024 is counted in 32-bit units, so names up to 4096 bytes are read; only 8-bit data is
    // taken, and `count` is then its byte count.
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 8)
        name.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    if (name.empty()) {
        char* plain = nullptr;
        if (XFetchName(d, w, &plain) && plain) name = plain;
        if (plain) XFree(plain);
    }
    return name;
}

// `name` looked up on PATH, as a shell would find the program (empty when it is not there).
std::string OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        // As in a shell, an empty entry means the current folder: "/usr/bin:" tries "./Xvfb" last,
        // because the loop also runs for `at == size`.
        const std::string dir = end > at ? dirs.substr(at, end - at) : ".";
        const std::string file = dir + "/" + name;
        if (access(file.c_str(), X_OK) == 0) return file;
        at = end + 1;
    }
    return "";
}

}  // namespace

VirtualDisplay::~VirtualDisplay() {
    if (x_) XCloseDisplay(X(x_));
    // server_ is positive only after a fork that succeeded, so a failed Start kills nothing.
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
}

bool VirtualDisplay::Start(int w, int h, std::string* why) {
    const std::string program = OnPath("Xvfb");
    if (program.empty()) {
        *why = "Xvfb could not be started";
        return false;
    }
    // O_CLOEXEC keeps both ends out of the other programs this process starts; only the child's
    // descriptor 3 is made inheritable.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        *why = "no pipe";
        return false;
    }
    const std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
    // With -displayfd the server picks a free display number itself, so displays of tests running
    // at once do not collide.
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3",         "-screen",
                                     "0",    screen,       "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Read before the fork so the child can tell whether its parent already ended before the death
    // signal was set.
    const pid_t parent = getpid();
    // Started by hand for what posix_spawn cannot ask: the server ends with the process that
    // started it, however that ends (a failed assertion, a crash, a timeout's kill), also when
    // nothing destroys this object. The signal follows the starting thread: a test starts its
    // display on the thread that runs it.
    server_ = fork();
    if (server_ == 0) {
        // Only async-signal-safe calls between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that ended before prctl would never send the signal, so the child exits instead
        // of running on unseen.
        if (getppid() != parent) _exit(127);
        // The server writes its display number to descriptor 3 once it takes clients.
        if (ready[1] == 3 ? fcntl(3, F_SETFD, 0) < 0 : dup2(ready[1], 3) < 0) _exit(127);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execve(program.c_str(), argv.data(), environ);
        _exit(127);
    }
    // With the write end closed here, a server that dies before reporting gives end of file
    // instead of a wait of the full bound.
    close(ready[1]);
    if (server_ < 0) {
        server_ = 0;
        close(ready[0]);
        *why = "Xvfb could not be started";
        return false;
    }
    std::string number;
    pollfd p{ready[0], POLLIN, 0};
    // A generous bound for a loaded machine; the server is normally up within a second.
    for (int waited = 0; waited < 60000 && number.find('\n') == std::string::npos;) {
        const int n = poll(&p, 1, 1000);
        if (n < 0 && errno != EINTR) break;
        waited += 1000;
        if (n <= 0) continue;
        char buf[32];
        const ssize_t got = read(ready[0], buf, sizeof buf);
        // End of file or an error means the server ended without a full line.
        if (got <= 0) break;
        number.append(buf, static_cast<size_t>(got));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        *why = "Xvfb did not say its display";
        return false;
    }
    // The reply "99\n" gives ":99".
    name_ = ":" + number.substr(0, number.find('\n'));
    XSetErrorHandler(IgnoreXError);
    x_ = XOpenDisplay(name_.c_str());
    if (!x_) *why = "no connection to " + name_;
    return x_ != nullptr;
}

std::vector<VirtualDisplay::TopWindow> VirtualDisplay::TopWindows() {
    std::vector<TopWindow> out;
    if (!x_) return out;
    ::Display* d = X(x_);
    ::Window root = DefaultRootWindow(d), parent = 0, *kids = nullptr;
    unsigned int count = 0;
    // XQueryTree gives the children from the bottom of the stacking order to the top.
    if (!XQueryTree(d, root, &root, &parent, &kids, &count)) return out;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        // A window that went away after the query is skipped.
        if (!XGetWindowAttributes(d, kids[i], &a)) continue;
        TopWindow t;
        t.id = kids[i];
        t.name = NameOf(d, kids[i]);
        t.x = a.x;
        t.y = a.y;
        t.w = a.width;
        t.h = a.height;
        t.viewable = a.map_state == IsViewable;
        out.push_back(t);
    }
    if (kids) XFree(kids);
    return out;
}

bool VirtualDisplay::FindViewable(const std::string& name, bool prefix, TopWindow* out) {
    const std::vector<TopWindow> all = TopWindows();
    // Walking from the top finds the window that is uppermost among those matching.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        // With `prefix`, "Game" matches "Game - level 1", and an empty name matches any viewable
        // window.
        const bool named = prefix ? it->name.compare(0, name.size(), name) == 0 : it->name == name;
        if (!it->viewable || !named) continue;
        *out = *it;
        return true;
    }
    return false;
}

bool VirtualDisplay::Grab(int x, int y, int w, int h, Png* out) {
    if (!x_) return false;
    ::Display* d = X(x_);
    const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
    // The rectangle is clipped to the screen: x=-10, w=50 on a 640-wide screen gives columns 0 to
    // 40; nothing left gives false.
    const int left = std::max(0, x), top = std::max(0, y);
    const int right = std::min(sw, x + w), bottom = std::min(sh, y + h);
    if (right <= left || bottom <= top) return false;
    XImage* img = XGetImage(d, DefaultRootWindow(d), left, top, right - left, bottom - top,
                            AllPlanes, ZPixmap);
    if (!img) return false;
    out->w = right - left;
    out->h = bottom - top;
    out->px.resize(static_cast<size_t>(out->w) * out->h);
    for (int row = 0; row < out->h; ++row)
        for (int col = 0; col < out->w; ++col) {
            const unsigned long p = XGetPixel(img, col, row);
            // Each pixel is packed as 0xRRGGBB.
            out->px[static_cast<size_t>(row) * out->w + col] = Channel(p, img->red_mask) << 16 |
                                                               Channel(p, img->green_mask) << 8 |
                                                               Channel(p, img->blue_mask);
        }
    XDestroyImage(img);
    return true;
}

bool VirtualDisplay::AskToClose(unsigned long id) {
    if (!x_) return false;
    ::Display* d = X(x_);
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    // With an empty event mask the message goes to the client that made the window; one that
    // follows the WM_DELETE_WINDOW protocol closes it. The result tells only that it was sent.
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, id, False, NoEventMask, &e) != 0;
    XFlush(d);
    return sent;
}

bool VirtualDisplay::PressKey(unsigned long id, const char* keysym) {
    if (!x_) return false;
    ::Display* d = X(x_);
    const KeySym sym = XStringToKeysym(keysym);
    // An unknown keysym name, or one without a keycode in the server's keymap, gives false.
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!code) return false;
    bool sent = true;
    for (const int type : {KeyPress, KeyRelease}) {
        XEvent e;
        std::memset(&e, 0, sizeof e);
        e.xkey.type = type;
        e.xkey.window = id;
        e.xkey.root = DefaultRootWindow(d);
        e.xkey.time = CurrentTime;
        e.xkey.x = e.xkey.y = e.xkey.x_root = e.xkey.y_root = 1;
        e.xkey.keycode = code;
        e.xkey.same_screen = True;
        // XSendEvent comes first in the && so the release is still sent when the press failed.
        sent =
            XSendEvent(d, id, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e) && sent;
    }
    // Without the flush the events could stay in Xlib's buffer.
    XFlush(d);
    return sent;
}

std::string VirtualDisplay::Describe() {
    std::string text;
    // One line per window, such as `  "Game" 640x480+0+0 viewable`.
    for (const TopWindow& t : TopWindows())
        text += "  \"" + t.name + "\" " + std::to_string(t.w) + "x" + std::to_string(t.h) + "+" +
                std::to_string(t.x) + "+" + std::to_string(t.y) +
                (t.viewable ? " viewable\n" : " unmapped\n");
    return text;
}
