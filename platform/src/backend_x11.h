// The X11 side of the sdl backend (backend_x11.cpp), kept apart from the platform's Windows
// names because Xlib's headers define names of their own (Bool, Status, None, Window).
#pragma once
#if defined(PLATFORM_HAVE_SDL2)

struct SDL_Window;

namespace plat::detail {

// Watches the X display that SDL opened for `window`: an X error, or a connection to the server
// that broke, calls `lost` with a line saying what happened instead of Xlib ending the process
// from inside the call that met it (its exit handlers would then wait on the present that made
// the call). After a broken connection Xlib's calls return at once; `lost` must make sure that no
// more are made. False when the window is not on X11 (Wayland, a dummy driver) or Xlib's handlers
// cannot be reached.
bool WatchX11Display(SDL_Window* window, void (*lost)(const char* line));

}  // namespace plat::detail
#endif
