// The desktop library, loaded when a desktop backend is first tried rather than with every
// program: a headless run (the tests, the benchmarks, the programs a test starts) never loads
// it, and it brings some sixty shared libraries of its own whose loading is most of a
// program's start. Calls go through this table: Sdl().SDL_CreateWindow(...).
#pragma once

#include <SDL.h>

namespace wynplat {

// The functions the display and the audio output call. SDL_BlitSurface and SDL_BlitScaled are
// macros of the library's header naming SDL_UpperBlit and SDL_UpperBlitScaled.
// clang-format off
#define WYN_SDL_FUNCTIONS(X)                                                                      \
    X(SDL_Init) X(SDL_InitSubSystem) X(SDL_GetError) X(SDL_SetHint) X(SDL_PollEvent)              \
    X(SDL_GetCurrentVideoDriver)                                                                  \
    X(SDL_GetMouseState) X(SDL_WarpMouseGlobal) X(SDL_ShowCursor) X(SDL_CreateSystemCursor)       \
    X(SDL_CreateColorCursor) X(SDL_SetCursor) X(SDL_FreeCursor) X(SDL_GetDesktopDisplayMode)      \
    X(SDL_GetCurrentDisplayMode) X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_GetWindowID)      \
    X(SDL_SetWindowTitle) X(SDL_SetWindowIcon) X(SDL_SetWindowPosition) X(SDL_SetWindowSize)      \
    X(SDL_SetWindowAlwaysOnTop) X(SDL_SetWindowFullscreen) X(SDL_SetWindowMouseRect)              \
    X(SDL_RaiseWindow) X(SDL_GetWindowSurface) X(SDL_UpdateWindowSurface)                         \
    X(SDL_UpdateWindowSurfaceRects) X(SDL_CreateRGBSurfaceWithFormatFrom) X(SDL_FreeSurface)      \
    X(SDL_FillRect) X(SDL_MapRGB) X(SDL_UpperBlit) X(SDL_UpperBlitScaled) X(SDL_CreateRenderer)   \
    X(SDL_DestroyRenderer) X(SDL_GetRendererInfo) X(SDL_RenderSetLogicalSize)                     \
    X(SDL_SetRenderDrawColor) X(SDL_RenderClear) X(SDL_RenderCopy) X(SDL_RenderPresent)           \
    X(SDL_CreateTexture) X(SDL_DestroyTexture) X(SDL_UpdateTexture) X(SDL_OpenAudioDevice)        \
    X(SDL_PauseAudioDevice) X(SDL_CloseAudioDevice)
// clang-format on

struct SdlLibrary {
#define WYN_SDL_POINTER(name) decltype(&::name) name = nullptr;
    WYN_SDL_FUNCTIONS(WYN_SDL_POINTER)
#undef WYN_SDL_POINTER
};

// Loads the library on the first call (once for the process, from any thread). False when it
// is missing or lacks one of the functions: then no desktop backend is available.
bool SdlLoaded();
// The loaded library's functions; only after SdlLoaded() returned true.
const SdlLibrary& Sdl();

}  // namespace wynplat
