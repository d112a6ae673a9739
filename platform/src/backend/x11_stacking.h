// Topmost windows on an X server that no window manager runs on. Keeping a window above the
// others is a window manager's work: without one the server stacks each window where it was
// mapped or last raised, whatever SDL was told, and a window shown later covers a topmost one.
// So each program of the set marks its topmost windows on the server, and whenever it shows or
// raises a window that is not topmost it raises every marked window of the set above it again.
// Nothing is done on a server with a window manager, nor on other window systems. Kept apart
// from the display: the X headers' names clash with the system's.
#pragma once

#include <SDL.h>

namespace wynplat::x11 {

// Marks `window` (an SDL window on X11) topmost or not, for every program of the set to see.
void MarkTopmost(SDL_Window* window, bool topmost);
// On an X server without a window manager: raises the shown top-level windows marked topmost
// above the others, in the order they have, when one of them is below another window.
// `window` tells which server.
void KeepTopmostAbove(SDL_Window* window);

}  // namespace wynplat::x11
