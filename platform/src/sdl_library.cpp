// Loads SDL2 on first use (sdl_library.h).
#if defined(PLATFORM_HAVE_SDL2)
#include "sdl_library.h"

#include <dlfcn.h>

#include <string>

namespace plat::detail {
namespace {
// The name SDL2's shared library has carried through all its releases.
constexpr const char* kSdlLibraryName = "libSDL2-2.0.so.0";

struct Loaded {
    SdlLibrary functions;
    bool ok = false;
    std::string error;
};

Loaded* Load() {
    Loaded* l = new Loaded;  // never destroyed: the exit handler closes SDL's window through it
    void* handle = dlopen(kSdlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        l->error = why ? why : std::string(kSdlLibraryName) + " cannot be loaded";
        return l;
    }
#define PLATFORM_SDL_RESOLVE(name)                                                        \
    l->functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));        \
    if (!l->functions.name) {                                                             \
        l->error = std::string(kSdlLibraryName) + " has no " #name;                       \
        dlclose(handle);                                                                  \
        l->functions = SdlLibrary{};                                                      \
        return l;                                                                         \
    }
    PLATFORM_SDL_FUNCTIONS(PLATFORM_SDL_RESOLVE)
#undef PLATFORM_SDL_RESOLVE
    // SIGTERM and SIGINT are the platform's own (process_end.cpp): SDL would turn them into a quit
    // event that only a pumped event queue ever sees.
    l->functions.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    l->ok = true;
    return l;
}

const Loaded& Library() {
    static const Loaded* const l = Load();
    return *l;
}
}  // namespace

const SdlLibrary* Sdl() {
    const Loaded& l = Library();
    return l.ok ? &l.functions : nullptr;
}

const char* SdlLoadError() {
    return Library().error.c_str();
}

}  // namespace plat::detail
#endif
