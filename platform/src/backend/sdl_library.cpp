#include "backend/sdl_library.h"

#include <dlfcn.h>

namespace wynplat {
namespace {

SdlLibrary g_sdl;

bool Load() {
    // Kept loaded to the end of the process: its threads and atexit work run from it.
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    bool all = true;
#define WYN_SDL_BIND(name)                                                  \
    g_sdl.name = reinterpret_cast<decltype(g_sdl.name)>(dlsym(lib, #name)); \
    all = all && g_sdl.name != nullptr;
    WYN_SDL_FUNCTIONS(WYN_SDL_BIND)
#undef WYN_SDL_BIND
    // Before any part of it starts: its handlers would turn SIGINT and SIGTERM into a quit
    // event that no program of the set asks for, and Ctrl+C or a kill would end nothing. A
    // program on a desktop ends on them as it does headless.
    if (all) g_sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return all;
}

}  // namespace

bool SdlLoaded() {
    static const bool loaded = Load();
    return loaded;
}

const SdlLibrary& Sdl() { return g_sdl; }

}  // namespace wynplat
