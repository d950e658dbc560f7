// SDL2, loaded when the sdl backend first needs it (its window or its sound device) rather than
// with this library: a process on the headless backend, as every test and tool is, then never maps
// SDL and the fifty-odd libraries SDL brings with it, which cost every start about 5 ms of
// processor time (13 ms under the address sanitizer). The functions used are reached through the
// table that Sdl() returns.
#pragma once
#if defined(PLATFORM_HAVE_SDL2)
#include <SDL.h>

namespace plat::detail {

#define PLATFORM_SDL_FUNCTIONS(X)                                                                            \
    X(SDL_CloseAudioDevice)                                                                                  \
    X(SDL_CreateRenderer)                                                                                    \
    X(SDL_CreateTexture)                                                                                     \
    X(SDL_CreateWindow)                                                                                      \
    X(SDL_DestroyRenderer)                                                                                   \
    X(SDL_DestroyTexture)                                                                                    \
    X(SDL_DestroyWindow)                                                                                     \
    X(SDL_GetError)                                                                                          \
    X(SDL_GetWindowDisplayMode)                                                                              \
    X(SDL_InitSubSystem)                                                                                     \
    X(SDL_OpenAudioDevice)                                                                                   \
    X(SDL_PauseAudioDevice)                                                                                  \
    X(SDL_PollEvent)                                                                                         \
    X(SDL_QuitSubSystem)                                                                                     \
    X(SDL_RenderClear)                                                                                       \
    X(SDL_RenderCopy)                                                                                        \
    X(SDL_RenderPresent)                                                                                     \
    X(SDL_RenderSetLogicalSize)                                                                              \
    X(SDL_SetHint)                                                                                           \
    X(SDL_SetRelativeMouseMode)                                                                              \
    X(SDL_SetRenderDrawColor)                                                                                \
    X(SDL_ShowWindow)                                                                                        \
    X(SDL_UpdateTexture)                                                                                     \
    X(SDL_WaitEventTimeout)

struct SdlLibrary {
#define PLATFORM_SDL_POINTER(name) decltype(&::name) name = nullptr;
    PLATFORM_SDL_FUNCTIONS(PLATFORM_SDL_POINTER)
#undef PLATFORM_SDL_POINTER
};

// The functions, loaded on the first call (from any thread); null when SDL cannot be loaded, and
// then SdlLoadError() says why. The library stays loaded to the end of the process.
const SdlLibrary* Sdl();
const char* SdlLoadError();

}  // namespace plat::detail
#endif
