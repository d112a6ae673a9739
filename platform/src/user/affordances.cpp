// Developer and test affordances of the window layer, switched on by environment variables
// (see the README): screenshots of a window's client area as PNG, a replay file of timed
// input events, and a log of window titles on stderr.
#include <png.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <wynplat.h>

#include "kernel/run_record.h"
#include "user/user.h"

namespace wynplat {
namespace {

struct ReplayEvent {
    uint64_t due;
    InputEvent ev;
};

// Shared state behind the mutex m; every hook below reads or changes it only while m is held,
// except LogWindow, which reads logWindows without it.
struct Affordances {
    std::mutex m;
    bool init = false;
    bool logWindows = false;
    std::string shotPath;    // at exit
    std::string shotWindow;  // title to look for (UTF-8); empty: first top-level window
    int shotEvery = 0;       // every N frames
    bool shotPaint = false;  // after each paint
    // The top-level window being photographed: null until OnWindowShown or OnTitleChanged chooses
    // one, and null again once it is destroyed.
    HWND target = nullptr;
    std::vector<uint32_t> lastImage;  // the target's picture when it was destroyed
    int lastW = 0, lastH = 0;
    int frames = 0;
    int numbered = 0;
    std::deque<ReplayEvent> replay;
    // Set on the first window creation, so the WYN_REPLAY file is read at most once per run.
    bool replayLoaded = false;
};

Affordances& A() {
    // Allocated and never deleted, so it outlives static destruction and is still usable from
    // AtExit.
    static auto* a = new Affordances;
    return *a;
}

// WYN_REPLAY as this program was given it. A file named without a pattern is this program's
// own input: it is taken out of the environment when the layer is loaded, so that the programs
// this one starts do not replay it again (the front-end started anew after the game would
// take the click that started the game once more). A pattern names each program's own file
// and stays for them.
std::string& ReplaySetting() {
    // A function-local static is constructed on first use, so it exists when the load-time
    // constructor below fills it, whatever order static objects are initialized in.
    static std::string setting;
    return setting;
}

__attribute__((constructor)) void TakeReplaySetting() {
    const char* p = std::getenv("WYN_REPLAY");
    if (!p) return;
    ReplaySetting() = p;
    if (!HasRunPattern(p)) unsetenv("WYN_REPLAY");
}

std::atomic<bool> g_signalShot{false};
void OnSignal(int) { g_signalShot = true; }

bool EnvOn(const char* name) {
    const char* v = std::getenv(name);
    // Unset, empty and "0" count as off; any other text counts as on, even "no".
    return v && *v && std::strcmp(v, "0") != 0;
}

std::string NumberedPath(const std::string& base, int n) {
    std::string stem = base;
    // Strips a trailing ".png" only when something comes before it: "shot.png" with n=3 gives
    // "shot-00003.png", and "shot" also gives "shot-00003.png".
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0)
        stem.resize(stem.size() - 4);
    char buf[32];
    std::snprintf(buf, sizeof buf, "-%05d.png", n);
    return stem + buf;
}

bool WritePng(const std::string& path, const uint32_t* px, int w, int h) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // On a libpng error, control longjmps back here; the structs are freed, the file is closed,
    // and the result is false.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    // The size is clamped to at least 1x1, so a zero-size picture still gives a valid one-pixel
    // PNG.
    png_set_IHDR(png, info, std::max(1, w), std::max(1, h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The row starts zero-filled; when w or h is 0, the inner loop never runs and the pixel is
    // written black.
    std::vector<png_byte> row(static_cast<size_t>(std::max(1, w)) * 3, 0);
    for (int y = 0; y < std::max(1, h); ++y) {
        for (int x = 0; x < w && y < h; ++x) {
            uint32_t p = px[static_cast<size_t>(y) * w + x];
            // Pixels are 0x00RRGGBB words: 0x00FF8000 becomes the bytes 255, 128, 0, and the top
            // byte is dropped.
            row[x * 3] = (p >> 16) & 0xFF;
            row[x * 3 + 1] = (p >> 8) & 0xFF;
            row[x * 3 + 2] = p & 0xFF;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The fclose result counts, since buffered bytes that fail to flush make the write fail.
    return std::fclose(f) == 0;
}

void AtExit();

void Init() {
    Affordances& a = A();
    // Reads the environment only once; later calls return at once.
    if (a.init) return;
    a.init = true;
    a.logWindows = EnvOn("WYN_LOG_WINDOWS");
    if (const char* p = std::getenv("WYN_SCREENSHOT")) a.shotPath = ExpandRunPattern(p);
    if (const char* p = std::getenv("WYN_SCREENSHOT_WINDOW")) a.shotWindow = p;
    if (const char* p = std::getenv("WYN_SCREENSHOT_EVERY"))
        a.shotEvery = std::max(0, std::atoi(p));
    a.shotPaint = EnvOn("WYN_SCREENSHOT_PAINT");
    if (EnvOn("WYN_SCREENSHOT_SIGNAL")) std::signal(SIGUSR1, OnSignal);
    // The exit picture is only registered when WYN_SCREENSHOT names a file.
    if (!a.shotPath.empty()) std::atexit(AtExit);
}

bool IsTarget(HWND h) {
    Affordances& a = A();
    // False while no target is chosen; otherwise true when TopLevelOf(h) is the target.
    return a.target && TopLevelOf(h) == a.target;
}

void Shoot(HWND h, const std::string& path) {
    std::vector<uint32_t> px;
    int w, hh;
    if (ComposeWindow(h, px, &w, &hh)) WritePng(path, px.data(), w, hh);
}

// Callers must hold a.m. Numbering starts at 1 and grows by one for each shot taken, whether it
// came from a paint, a frame or a signal.
void ShootNumbered() {
    Affordances& a = A();
    if (a.shotPath.empty() || !a.target) return;
    Shoot(a.target, NumberedPath(a.shotPath, ++a.numbered));
}

void AtExit() {
    Affordances& a = A();
    std::lock_guard<std::mutex> lk(a.m);
    if (a.shotPath.empty()) return;
    // A live target is composed now. Otherwise its kept picture is written; if none was kept and
    // lastW is still 0, a black 1x1 PNG is written, so a file appears even when no window was
    // photographed.
    if (a.target && IsWindow(a.target))
        Shoot(a.target, a.shotPath);
    else if (!a.lastImage.empty() || a.lastW == 0)
        WritePng(a.shotPath, a.lastImage.data(), a.lastW, a.lastH);
}

int ParseVk(const std::string& s) {
    static const struct {
        const char* name;
        int vk;
    } kNames[] = {
        {"ESCAPE", VK_ESCAPE},   {"ESC", VK_ESCAPE},   {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN},
        {"SPACE", VK_SPACE},     {"TAB", VK_TAB},      {"BACK", VK_BACK},     {"LEFT", VK_LEFT},
        {"UP", VK_UP},           {"RIGHT", VK_RIGHT},  {"DOWN", VK_DOWN},     {"SHIFT", VK_SHIFT},
        {"CONTROL", VK_CONTROL}, {"CTRL", VK_CONTROL}, {"ALT", VK_MENU},      {"HOME", VK_HOME},
        {"END", VK_END},         {"PRIOR", VK_PRIOR},  {"NEXT", VK_NEXT},     {"INSERT", VK_INSERT},
        {"DELETE", VK_DELETE},
    };
    std::string u;
    // Names match in any case: "esc", "Esc" and "ESC" are all VK_ESCAPE.
    for (char c : s) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (auto& n : kNames)
        if (u == n.name) return n.vk;
    if (u.size() >= 2 && u[0] == 'F' && std::isdigit(static_cast<unsigned char>(u[1]))) {
        // "F5" gives VK_F1 + 4. "F13" is out of range and falls through to strtol, which fails on
        // the letter, so the result is 0.
        int n = std::atoi(u.c_str() + 1);
        if (n >= 1 && n <= 12) return VK_F1 + n - 1;
    }
    // A single letter or digit gives its upper-case character code, so "5" gives 53, not 5.
    if (u.size() == 1 && std::isalnum(static_cast<unsigned char>(u[0]))) return u[0];
    char* end = nullptr;
    // Parses the original text in any base: "0x41" gives 65, "010" gives 8. Values outside 1..255
    // and trailing text give 0, which callers treat as an error.
    long v = std::strtol(s.c_str(), &end, 0);
    if (end && *end == 0 && v > 0 && v < 256) return static_cast<int>(v);
    return 0;
}

int ParseButton(const std::string& s) {
    if (s == "right") return 1;
    if (s == "middle") return 2;
    // Any other word, including none at all, gives 0.
    return 0;
}

// Parses replay lines; returns the number of events or -1 (with the bad line) on an error.
int ParseReplay(std::istream& in, uint64_t base, std::deque<ReplayEvent>& out, int* badLine) {
    std::string line;
    int n = 0, lineNo = 0;
    // Events gather here and reach out only at the end, so a bad line leaves out unchanged.
    std::deque<ReplayEvent> evs;
    while (std::getline(in, line)) {
        ++lineNo;
        auto hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream ls(line);
        std::string kind;
        double ms;
        if (!(ls >> ms)) {
            // Blank and comment-only lines are skipped; any other line that does not start with a
            // number is an error.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            *badLine = lineNo;
            return -1;
        }
        // A time the clock's microseconds cannot hold (beyond some 31 years) is not understood.
        if (!(ls >> kind) || !(ms >= 0 && ms <= 1e12)) {
            *badLine = lineNo;
            return -1;
        }
        // Times are milliseconds after base, in microseconds: 1.5 gives base + 1500.
        uint64_t due = base + static_cast<uint64_t>(ms * 1000.0);
        InputEvent e;
        auto push = [&](InputEvent x) {
            evs.push_back({due, x});
            ++n;
        };
        if (kind == "key" || kind == "keydown" || kind == "keyup") {
            std::string k;
            ls >> k;
            e.kind = InputEvent::Key;
            e.vk = ParseVk(k);
            if (!e.vk) {
                *badLine = lineNo;
                return -1;
            }
            // "key" gives a down and then an up at the same due time; "keydown" and "keyup" give
            // only one of them.
            if (kind != "keyup") {
                e.down = true;
                push(e);
            }
            if (kind != "keydown") {
                e.down = false;
                push(e);
            }
        } else if (kind == "char") {
            std::string k;
            ls >> k;
            e.kind = InputEvent::Char;
            // Only the first byte is used; a missing argument gives a space.
            e.vk = k.empty() ? ' ' : static_cast<unsigned char>(k[0]);
            push(e);
        } else if (kind == "move" || kind == "click" || kind == "down" || kind == "up" ||
                   kind == "dblclick") {
            std::string b;
            if (!(ls >> e.x >> e.y)) {
                *badLine = lineNo;
                return -1;
            }
            ls >> b;
            e.button = ParseButton(b);
            e.kind = InputEvent::Move;
            // Every mouse line first moves the pointer to x,y. "dblclick 10 20" thus gives five
            // events: a move, then down, up, down, up.
            push(e);
            e.kind = InputEvent::Button;
            int clicks = kind == "dblclick" ? 2 : (kind == "click" ? 1 : 0);
            for (int i = 0; i < clicks; ++i) {
                e.down = true;
                push(e);
                e.down = false;
                push(e);
            }
            if (kind == "down" || kind == "up") {
                e.down = kind == "down";
                push(e);
            }
        } else if (kind == "wheel") {
            if (!(ls >> e.x >> e.y >> e.delta)) {
                *badLine = lineNo;
                return -1;
            }
            e.kind = InputEvent::Move;
            // The wheel also gets a move to x,y first, with the delta carried on the Wheel event.
            push(e);
            e.kind = InputEvent::Wheel;
            push(e);
        } else if (kind == "close") {
            e.kind = InputEvent::Close;
            push(e);
        } else {
            *badLine = lineNo;
            return -1;
        }
    }
    // Stable sorts keep equal-time events in line order, so a click's down stays before its up.
    // After the merge, events already queued stay ahead of new ones with the same time.
    std::stable_sort(evs.begin(), evs.end(),
                     [](const ReplayEvent& a, const ReplayEvent& b) { return a.due < b.due; });
    out.insert(out.end(), evs.begin(), evs.end());
    std::stable_sort(out.begin(), out.end(),
                     [](const ReplayEvent& a, const ReplayEvent& b) { return a.due < b.due; });
    // n counts pushed events, not lines: a "key" line counts two.
    return n;
}

int LoadReplayStream(std::istream& in, const char* what) {
    Affordances& a = A();
    int bad = 0;
    std::lock_guard<std::mutex> lk(a.m);
    // Times in the stream count from the current clock, so a script loaded later starts from when
    // it is loaded.
    int n = ParseReplay(in, wyn::clock::PeekMicros(), a.replay, &bad);
    if (n < 0) std::fprintf(stderr, "wyn: replay %s: line %d not understood\n", what, bad);
    // Wakes whoever waits on the clock so the new due times are taken into account; this happens
    // even after a parse error.
    wyn::clock::Notify();
    return n;
}

}  // namespace

void LogWindow(const char* fmt, ...) {
    // Init first, so logWindows is set even when logging comes before any window is created.
    Init();
    if (!A().logWindows) return;
    va_list ap;
    va_start(ap, fmt);
    std::fputs("wyn: ", stderr);
    std::vfprintf(stderr, fmt, ap);
    std::fputc('\n', stderr);
    va_end(ap);
}

void OnWindowCreated(HWND h) {
    Affordances& a = A();
    {
        std::lock_guard<std::mutex> lk(a.m);
        Init();
        if (!a.replayLoaded) {
            a.replayLoaded = true;
            if (const std::string& p = ReplaySetting(); !p.empty()) {
                // A pattern names one run's file: a run without one replays nothing.
                std::string path = ExpandRunPattern(p);
                std::ifstream f(path);
                if (f) {
                    // LoadReplayStream locks a.m itself, so the lock is released around the call
                    // and taken back before the guard unlocks it on leaving the block.
                    a.m.unlock();
                    LoadReplayStream(f, path.c_str());
                    a.m.lock();
                } else if (path == p) {
                    std::fprintf(stderr, "wyn: replay file %s cannot be read\n", p.c_str());
                }
            }
        }
    }
    auto w = FindWindowRecord(h);
    if (!w) return;
    std::string title = TextToUtf8(w->title.c_str(), -1, 932);
    bool top = !(w->style & WS_CHILD);
    static std::once_flag named;
    // The display backend is named once, before the first window line.
    std::call_once(named, [] { LogWindow("display backend %s", GetDisplay().Name()); });
    LogWindow("window \"%s\" (class %s%s)", title.c_str(), w->cls ? w->cls->name.c_str() : "?",
              top ? "" : ", child");
}

// The window screenshots photograph is the first top-level window that shows (a hidden
// helper window, such as the sound library's, is never photographed), or the first one that
// shows with WYN_SCREENSHOT_WINDOW in its title.
void OnWindowShown(HWND h) {
    auto w = FindWindowRecord(h);
    if (!w) return;
    std::string title;
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        // Style and title are read under the window lock, then released before a.m is taken.
        if ((w->style & WS_CHILD) || !(w->style & WS_VISIBLE)) return;
        title = TextToUtf8(w->title.c_str(), -1, 932);
    }
    Affordances& a = A();
    std::lock_guard<std::mutex> lk(a.m);
    Init();
    // The first target chosen stays. No target is chosen unless a file, frame or paint screenshot
    // was asked for.
    if (a.target || (a.shotPath.empty() && !a.shotEvery && !a.shotPaint)) return;
    if (a.shotWindow.empty() || title.find(a.shotWindow) != std::string::npos) a.target = h;
}

void OnTitleChanged(HWND h) {
    auto w = FindWindowRecord(h);
    if (!w) return;
    std::string title = TextToUtf8(w->title.c_str(), -1, 932);
    LogWindow("window title \"%s\"", title.c_str());
    Affordances& a = A();
    std::lock_guard<std::mutex> lk(a.m);
    // Picks up a shown top-level window whose title gains the WYN_SCREENSHOT_WINDOW text after it
    // showed.
    if (!a.target && !(w->style & WS_CHILD) && (w->style & WS_VISIBLE) && !a.shotWindow.empty() &&
        title.find(a.shotWindow) != std::string::npos)
        a.target = h;
}

void OnWindowDestroying(HWND h) {
    Affordances& a = A();
    std::lock_guard<std::mutex> lk(a.m);
    if (h != a.target) return;
    // The window is gone by the time the program exits: keep its last picture.
    ComposeWindow(h, a.lastImage, &a.lastW, &a.lastH);
    a.target = nullptr;
    a.shotWindow = "\x01";  // do not pick another window
}

void OnPainted(HWND h) {
    Affordances& a = A();
    std::lock_guard<std::mutex> lk(a.m);
    if (a.shotPaint && IsTarget(h)) ShootNumbered();
}

void OnFramePresented(HWND top) {
    Affordances& a = A();
    std::lock_guard<std::mutex> lk(a.m);
    // Frames are counted only for the target: with WYN_SCREENSHOT_EVERY=30, shots come at frames
    // 30, 60, 90 and so on.
    if (top != a.target) return;
    ++a.frames;
    if (a.shotEvery > 0 && a.frames % a.shotEvery == 0) ShootNumbered();
}

bool ScreenshotRequested() { return g_signalShot.load(); }

uint64_t NextReplayDue() {
    Affordances& a = A();
    ReplayEvent next;
    {
        std::lock_guard<std::mutex> lk(a.m);
        if (a.replay.empty()) return wyn::clock::kNever;
        // The front event is copied so HasInputTarget can run without a.m held.
        next = a.replay.front();
    }
    // An event that no window can take yet wakes nobody: it goes when a window shows.
    return HasInputTarget(next.ev) ? next.due : wyn::clock::kNever;
}

void ReplayPump() {
    Affordances& a = A();
    for (;;) {
        InputEvent ev;
        {
            std::lock_guard<std::mutex> lk(a.m);
            // Returns once the queue is empty or its front is not yet due.
            if (a.replay.empty() || a.replay.front().due > wyn::clock::PeekMicros()) return;
            ev = a.replay.front().ev;
        }
        // Due while no window can take it (the program still loading, its windows hidden):
        // it waits for one, and the events after it wait behind it, instead of being lost.
        // A close lost so would leave the program running on.
        if (!HasInputTarget(ev)) return;
        {
            std::lock_guard<std::mutex> lk(a.m);
            if (a.replay.empty()) return;
            // The front is read again under the lock, since the queue may have changed while
            // HasInputTarget ran unlocked.
            ev = a.replay.front().ev;
            a.replay.pop_front();
        }
        // Delivered without a.m held.
        DeliverInput(ev);
    }
}

bool CountsFrames() {
    Affordances& a = A();
    std::lock_guard<std::mutex> lk(a.m);
    // True only when frame-counted shots are on and a target is chosen.
    return a.shotEvery > 0 && a.target;
}

void TakeRequestedScreenshot() {
    // exchange clears the flag, so several signals before one call give one shot.
    if (!g_signalShot.exchange(false)) return;
    std::lock_guard<std::mutex> lk(A().m);
    ShootNumbered();
}

}  // namespace wynplat

using namespace wynplat;

int WynPlat_CaptureWindow(HWND hwnd, uint32_t* pixels, int capacity, int* width, int* height) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    if (!ComposeWindow(hwnd, px, &w, &h)) return 0;
    if (width) *width = w;
    if (height) *height = h;
    // With pixels null, only the size is reported. capacity counts pixels, not bytes; too small a
    // buffer gives 0.
    if (pixels) {
        if (capacity < w * h) return 0;
        std::copy(px.begin(), px.end(), pixels);
    }
    return 1;
}

int WynPlat_ShowDrawnPart(HWND hwnd, RECT* changed, uint32_t* pixels, int capacity) {
    bool all = false;
    RECT part{};
    {
        std::lock_guard<std::recursive_mutex> lk(WindowLock());
        auto w = FindWindowRecord(hwnd);
        if (!w) return 0;
        // TakeMarks runs under the window lock and hands back the whole-window flag and the
        // changed rectangle.
        TakeMarks(*w, &all, &part);
    }
    int w = 0, h = 0;
    const std::shared_ptr<Window> shown = ComposeShown(hwnd, all, &part, &w, &h);
    // changed must be given. pixels may be null, in which case only the rectangle is returned.
    if (!shown || !changed || (pixels && capacity < w * h)) return 0;
    *changed = part;
    if (pixels) std::copy(shown->shown.begin(), shown->shown.end(), pixels);
    return 1;
}

int WynPlat_SaveWindowPng(HWND hwnd, const char* path) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    if (!path || !ComposeWindow(hwnd, px, &w, &h)) return 0;
    return WritePng(path, px.data(), w, h) ? 1 : 0;
}

int WynPlat_LoadReplay(const char* path) {
    // A null path opens "", which fails and gives -1. A line that is not understood also gives -1.
    std::ifstream f(path ? path : "");
    if (!f) return -1;
    return LoadReplayStream(f, path);
}

int WynPlat_ReplayScript(const char* text) {
    std::istringstream s(text ? text : "");
    // Null text is read as an empty script and queues 0 events.
    return LoadReplayStream(s, "script");
}

int WynPlat_PendingReplay(void) {
    std::lock_guard<std::mutex> lk(A().m);
    // Counts queued events, not lines.
    return static_cast<int>(A().replay.size());
}

int WynPlat_HasReplay(void) {
    Affordances& a = A();
    std::lock_guard<std::mutex> lk(a.m);
    if (!a.replay.empty()) return 1;
    const std::string& p = ReplaySetting();
    // Before the first window loads the file, this reports whether this run's file can be opened;
    // after that, only queued events count.
    if (a.replayLoaded || p.empty()) return 0;
    return std::ifstream(ExpandRunPattern(p)) ? 1 : 0;
}

int WynPlat_IsHeadless(void) { return DisplayIsHeadless() ? 1 : 0; }
