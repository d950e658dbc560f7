// Xlib's error handlers for the sdl backend's window, and the window's destruction seen among the
// display's events (see backend_x11.h). Xlib is not linked: SDL loaded it, and its functions are
// found in the copy already in the process. The handlers are process-wide; only the errors of
// SDL's display are taken here.
#if defined(PLATFORM_HAVE_SDL2)
#include "backend_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

namespace plat::detail {
namespace {
void (*g_Lost)(const char* line) = nullptr;
Display* g_Display = nullptr;      // SDL's display, the one whose broken connection Xlib survives
Window g_Window = 0;               // the game's window on it
bool g_ReturnFromIoError = false;  // Xlib can carry on after a broken connection
// Xlib's handlers are the whole process's: those that were set before ours (Xlib's own defaults,
// SDL's, the program's) still get the errors of every other display.
XErrorHandler g_PreviousError = nullptr;
XIOErrorHandler g_PreviousIoError = nullptr;

const char* ErrorName(int code) {
    static const char* const kNames[] = {"Success",  "BadRequest", "BadValue", "BadWindow",   "BadPixmap",
                                         "BadAtom",  "BadCursor",  "BadFont",  "BadMatch",    "BadDrawable",
                                         "BadAccess", "BadAlloc",  "BadColor", "BadGC",       "BadIDChoice",
                                         "BadName",  "BadLength",  "BadImplementation"};
    return code >= 0 && code < int(sizeof kNames / sizeof kNames[0]) ? kNames[code] : nullptr;
}

// An X error that SDL did not catch itself. Xlib's own handler prints it and exits; here the
// game ends through its shutdown instead. A window or drawable that is gone means another client
// destroyed the window.
int OnXError(Display* display, XErrorEvent* error) {
    if (display != g_Display)
        return g_PreviousError ? g_PreviousError(display, error) : 0;
    char line[160];
    const char* name = ErrorName(error->error_code);
    char number[16];
    if (!name) {
        std::snprintf(number, sizeof number, "%d", int(error->error_code));
        name = number;
    }
    const bool windowGone = error->error_code == BadWindow || error->error_code == BadDrawable;
    std::snprintf(line, sizeof line, "platform: %s (X error %s, request %d); ending the game",
                  windowGone ? "the window is lost" : "the X display failed", name, int(error->request_code));
    g_Lost(line);
    return 0;
}

int OnXIoError(Display* display) {
    if (display != g_Display)
        return g_PreviousIoError ? g_PreviousIoError(display) : 0;
    g_Lost("platform: the X display is lost (connection broken); ending the game");
    // Xlib would exit from here, inside the call that met the broken connection, when it cannot
    // carry on (an Xlib older than 1.7, without the exit handler).
    if (!g_ReturnFromIoError)
        _exit(1);
    return 0;
}

// Called after OnXIoError; returning lets the Xlib call that met the broken connection return.
void OnXIoErrorExit(Display*, void*) {}
}  // namespace

bool WatchX11Display(SDL_Window* window, void (*lost)(const char* line)) {
    using GetWmInfo = SDL_bool (*)(SDL_Window*, SDL_SysWMinfo*);
    using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
    using SetIoErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
    using SetIoErrorExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
    using EventState = Uint8 (*)(Uint32, int);
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    const auto getWmInfo = sdl ? reinterpret_cast<GetWmInfo>(dlsym(sdl, "SDL_GetWindowWMInfo")) : nullptr;
    const auto eventState = sdl ? reinterpret_cast<EventState>(dlsym(sdl, "SDL_EventState")) : nullptr;
    const auto setError = xlib ? reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler")) : nullptr;
    const auto setIoError = xlib ? reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler")) : nullptr;
    const auto setIoExit =
        xlib ? reinterpret_cast<SetIoErrorExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler")) : nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const bool ok = getWmInfo && setError && setIoError && getWmInfo(window, &info) == SDL_TRUE &&
                    info.subsystem == SDL_SYSWM_X11 && info.info.x11.display;
    if (ok) {
        g_Lost = lost;
        g_Display = info.info.x11.display;
        g_Window = info.info.x11.window;
        // The display's own events come as SDL_SYSWMEVENT too: the window's destruction is one.
        if (eventState)
            eventState(SDL_SYSWMEVENT, SDL_ENABLE);
        // A window opened again finds ours in place: the ones before stay those that were first.
        if (XErrorHandler previous = setError(OnXError); previous != OnXError)
            g_PreviousError = previous;
        if (XIOErrorHandler previous = setIoError(OnXIoError); previous != OnXIoError)
            g_PreviousIoError = previous;
        if (setIoExit) {
            setIoExit(info.info.x11.display, OnXIoErrorExit, nullptr);
            g_ReturnFromIoError = true;
        }
    }
    // The handles only count references: both libraries stay loaded by SDL.
    if (xlib)
        dlclose(xlib);
    if (sdl)
        dlclose(sdl);
    return ok;
}

void X11EventSeen(const SDL_SysWMmsg* message) {
    if (!g_Window || !message || message->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& event = message->msg.x11.event;
    if (event.type == DestroyNotify && event.xdestroywindow.window == g_Window)
        g_Lost("platform: the window is lost (destroyed by another client); ending the game");
}

}  // namespace plat::detail
#endif
