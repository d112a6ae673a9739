// The present loop: input from the display backend and the replay becomes messages, and the
// windows drawn since they were last shown are composed and presented.
#include "user/user.h"

namespace wynplat {

void PumpDisplay() {
    if (!IsDisplayThread()) return;
    Display& d = GetDisplay();
    std::vector<InputEvent> events;
    d.Pump(events);
    for (auto& e : events) DeliverInput(e);
    ReplayPump();
    TakeRequestedScreenshot();
    bool headless = DisplayIsHeadless();
    // Headless, frames are composed only when a screenshot counts them.
    if (headless && !CountsFrames()) return;
    for (HWND t : TopLevelWindows()) {
        bool show, all = false;
        RECT part{};
        {
            std::lock_guard<std::recursive_mutex> lk(WindowLock());
            auto w = FindWindowRecord(t);
            show = w && (w->style & WS_VISIBLE) && !(w->style & WS_MINIMIZE) &&
                   TakeMarks(*w, &all, &part);
        }
        if (!show) continue;
        // Only the changed part is composed again, into the picture last shown.
        int w, h;
        RECT changed = part;
        const std::shared_ptr<Window> shown = ComposeShown(t, all, &changed, &w, &h);
        if (!shown) continue;
        if (!headless && !IsRectEmpty(&changed)) d.Present(t, shown->shown.data(), w, h, changed);
        OnFramePresented(t);
    }
}

}  // namespace wynplat
