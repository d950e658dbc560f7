// The X11 side of the sdl backend (backend_x11.cpp), kept apart from the platform's Windows
// names because Xlib's headers define names of their own (Bool, Status, None, Window).
#pragma once
#if defined(PLATFORM_HAVE_SDL2)

struct SDL_Window;
struct SDL_SysWMmsg;

namespace plat::detail {

// Watches the X display that SDL opened for `window`: an X error, or a connection to the server
// that broke, calls `lost` with a line saying what happened instead of Xlib ending the process
// from inside the call that met it (its exit handlers would then wait on the present that made
// the call). After a broken connection Xlib's calls return at once; `lost` must make sure that no
// more are made. False when the window is not on X11 (Wayland, a dummy driver) or Xlib's handlers
// cannot be reached. It also has SDL hand over the display's own events (SDL_SYSWMEVENT), which go
// to X11EventSeen.
bool WatchX11Display(SDL_Window* window, void (*lost)(const char* line));

// One of the display's events. A window destroyed by another client (`xdotool windowclose`, a
// window manager's kill) calls `lost`. The destruction is seen here rather than through the X error
// of a later request: it first unmaps the window, which SDL reports as minimised, and a game that
// stands still while minimised makes no request that would meet the missing window.
void X11EventSeen(const SDL_SysWMmsg* message);

}  // namespace plat::detail
#endif
