// A virtual X display of a test's own (Xvfb, on a display number the server picks, so that
// tests running at once never share one), and what the test asks its X server: the top-level
// windows as the server has them, the screen's pixels, and a window closed as a window manager
// closes it and a key pressed in a window. Xlib stays inside x_display.cpp: its macros would clash
// with the system's names.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "png_read.h"

class VirtualDisplay {
  public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    // Ends the server (the programs still connected to it lose their display).
    ~VirtualDisplay();

    // Starts Xvfb with one screen of w x h at 24 bits and connects to it; false with the
    // reason when there is no Xvfb or it did not come up within a generous bound. The server
    // ends with the thread that started it, if this object is not destroyed first.
    bool Start(int w, int h, std::string* why);
    // The display's name for DISPLAY (":N").
    const std::string& Name() const { return name_; }
    // The server's process id (0 before Start).
    pid_t ServerPid() const { return server_; }

    struct TopWindow {
        unsigned long id = 0;
        std::string name;  // _NET_WM_NAME (UTF-8), else WM_NAME
        int x = 0, y = 0, w = 0, h = 0;
        bool viewable = false;  // mapped, on the screen
    };
    // The children of the root window, bottom to top.
    std::vector<TopWindow> TopWindows();
    // The topmost viewable top-level window named `name` (`prefix`: whose name begins so).
    bool FindViewable(const std::string& name, bool prefix, TopWindow* out);
    // The screen's pixels in a rectangle (clipped to the screen), as the server shows them.
    bool Grab(int x, int y, int w, int h, Png* out);
    // Asks top-level window `id` to close, as a window manager does for its close box.
    bool AskToClose(unsigned long id);
    // Sends window `id` a press and a release of the key named `keysym` ("Return", "Escape"),
    // after every request sent before it, as the server delivers a key to the focused window.
    bool PressKey(unsigned long id, const char* keysym);
    // One line per top-level window, for a failure's message.
    std::string Describe();

  private:
    pid_t server_ = 0;
    void* x_ = nullptr;  // the Xlib connection
    std::string name_;
};
