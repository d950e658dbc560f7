// The sdl backend: a real window showing the presented frames (scaled, aspect kept), and SDL's
// events turned into what the game expects: quit -> WM_CLOSE, minimise/restore -> WM_SIZE and
// IsIconic, focus -> the input devices, keys and mouse -> the raw input queue (keys with Alt held
// also as system key messages, see plat_input.h); relative mouse mode while the game holds an exclusive mouse. A window or X display
// that goes away ends the game (backend_x11.cpp watches for it): from then on SDL's video is left
// alone. Built only with SDL2.
#if defined(PLATFORM_HAVE_SDL2)
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "backend_x11.h"
#include "dinput.h"
#include "internal.h"
#include "plat_input.h"
#include "sdl_library.h"

namespace plat::detail {
namespace {
// The key table is written with USB usage numbers; SDL's scan codes are those numbers.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_ESCAPE == 41 && SDL_SCANCODE_F12 == 69 &&
              SDL_SCANCODE_UP == 82 && SDL_SCANCODE_KP_PERIOD == 99 && SDL_SCANCODE_RALT == 230);

struct SdlState {
    std::mutex lock;
    // The thread holding the lock: an exit that starts inside a present (a library that exits
    // from within the call) must not wait for the lock its own thread holds.
    std::atomic<std::thread::id> holder{};
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    // The window or its display went away: no SDL video call is made any more.
    std::atomic<bool> lost{false};
};
SdlState& S() {
    static SdlState* s = new SdlState; // never destroyed: closed from the exit handler
    return *s;
}

// The state's lock, with its holder recorded.
class Held {
public:
    explicit Held(SdlState& s) : s_(s) {
        s_.lock.lock();
        s_.holder = std::this_thread::get_id();
    }
    ~Held() {
        s_.holder = std::thread::id();
        s_.lock.unlock();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    SdlState& s_;
};

// Called by the X handlers, from inside an SDL call on the thread that made it (which may hold
// the lock): only flags and the end request.
void OnDisplayLost(const char* line) {
    S().lost = true;
    RequestEnd(1, line);
}

// The keyboard's own repeat of a held key starts this long after the press at the soonest (X's
// default is 660 ms). A press that SDL calls a repeat sooner than this is a new press of a key whose
// release SDL dropped: it takes a release for the keyboard's repeat when a press of the same key
// within two milliseconds waits anywhere among the display's events, as it does when a typing tool
// taps keys without delay ("ll", or the "o"s of "too soon"). The release then goes in before the
// press, so that the key is seen pressed again.
constexpr uint32_t kSoonestRepeatMs = 150;
uint32_t g_KeyPressedAt[SDL_NUM_SCANCODES];

void PushKey(const SDL_KeyboardEvent& key) {
    const int scancode = key.keysym.scancode;
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return;
    uint8_t dik = DikFromSdlScancode(scancode);
    if (!dik)
        return;
    InputEvent ev;
    ev.scanCode = dik;
    ev.time = GetTickCount();
    if (key.type == SDL_KEYDOWN && key.repeat) {
        if (key.timestamp - g_KeyPressedAt[scancode] >= kSoonestRepeatMs)
            return;  // DirectInput reports a held key once
        ev.kind = InputKind::KeyUp;
        PushInput(ev);
    }
    if (key.type == SDL_KEYDOWN)
        g_KeyPressedAt[scancode] = key.timestamp;
    ev.kind = key.type == SDL_KEYDOWN ? InputKind::KeyDown : InputKind::KeyUp;
    PushInput(ev);
}

void PushMouseButton(const SDL_MouseButtonEvent& button) {
    InputEvent ev;
    switch (button.button) {
    case SDL_BUTTON_LEFT: ev.button = 0; break;
    case SDL_BUTTON_RIGHT: ev.button = 1; break;
    case SDL_BUTTON_MIDDLE: ev.button = 2; break;
    default: return;
    }
    ev.kind = button.type == SDL_MOUSEBUTTONDOWN ? InputKind::MouseDown : InputKind::MouseUp;
    ev.x = button.x;
    ev.y = button.y;
    ev.time = GetTickCount();
    PushInput(ev);
}

void Handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        if (HWND main = MainWindow())
            PostToWindow(main, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
            if (HWND main = MainWindow())
                SetIconic(main, true);
        } else if (e.window.event == SDL_WINDOWEVENT_RESTORED) {
            if (HWND main = MainWindow())
                SetIconic(main, false);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            DinputSetFocus(false);  // the game's foreground devices are lost
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            DinputSetFocus(true);
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        PushKey(e.key);
        break;
    case SDL_MOUSEMOTION: {
        InputEvent ev;
        ev.kind = InputKind::MouseMove;
        ev.dx = e.motion.xrel;
        ev.dy = e.motion.yrel;
        ev.x = e.motion.x;
        ev.y = e.motion.y;
        ev.time = GetTickCount();
        PushInput(ev);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        PushMouseButton(e.button);
        break;
    case SDL_SYSWMEVENT:
        X11EventSeen(e.syswm.msg);
        break;
    default:
        break;
    }
}
}  // namespace

bool SdlOpenWindow(const char* caption, int width, int height) {
    const SdlLibrary* loaded = Sdl();
    if (!loaded) {
        std::fprintf(stderr, "platform: SDL video: %s\n", SdlLoadError());
        return false;
    }
    const SdlLibrary& sdl = *loaded;
    SdlState& s = S();
    Held guard(s);
    if (s.window)
        return true;
    if (sdl.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "platform: SDL video: %s\n", sdl.SDL_GetError());
        return false;
    }
    // The window is shown only once its renderer exists: making an OpenGL renderer for a window
    // made without SDL_WINDOW_OPENGL destroys the system window and makes another. Shown at once,
    // the first window would be mapped and then vanish, and whoever found it on the display (a
    // screen reader, a capture, a test driving the game) would hold a window that no longer exists.
    s.window = sdl.SDL_CreateWindow(caption, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (s.window)
        s.renderer = sdl.SDL_CreateRenderer(s.window, -1, 0);
    if (!s.window || !s.renderer) {
        std::fprintf(stderr, "platform: SDL window: %s\n", sdl.SDL_GetError());
        if (s.window)
            sdl.SDL_DestroyWindow(s.window);
        s.window = nullptr;
        sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Presents keep to the display's refresh rate (0 when the display does not say).
    SDL_DisplayMode mode{};
    SetRefreshRate(sdl.SDL_GetWindowDisplayMode(s.window, &mode) == 0 ? mode.refresh_rate : 0);
    sdl.SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    WatchX11Display(s.window, OnDisplayLost);
    sdl.SDL_ShowWindow(s.window);
    sdl.SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    sdl.SDL_RenderClear(s.renderer);
    sdl.SDL_RenderPresent(s.renderer);
    return true;
}

void SdlCloseWindow() {
    SdlState& s = S();
    if (s.holder == std::this_thread::get_id())
        return;  // the process ends inside a present: the system takes the window with it
    Held guard(s);
    if (!s.window)
        return;
    if (s.lost) {
        // Nothing is left to destroy on the display's side, or nobody to ask.
        s.texture = nullptr;
        s.renderer = nullptr;
        s.window = nullptr;
        return;
    }
    const SdlLibrary& sdl = *Sdl();  // loaded: the window was opened through it
    if (s.texture)
        sdl.SDL_DestroyTexture(s.texture);
    sdl.SDL_DestroyRenderer(s.renderer);
    sdl.SDL_DestroyWindow(s.window);
    s.texture = nullptr;
    s.renderer = nullptr;
    s.window = nullptr;
    s.textureWidth = s.textureHeight = 0;
    sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlPresent(const uint32_t* xrgb, int width, int height) {
    SdlState& s = S();
    Held guard(s);
    if (!s.renderer || s.lost)
        return;
    const SdlLibrary& sdl = *Sdl();
    if (!s.texture || s.textureWidth != width || s.textureHeight != height) {
        if (s.texture)
            sdl.SDL_DestroyTexture(s.texture);
        // SDL_PIXELFORMAT_RGB888 is 32-bit XRGB, the layout of the presented frame.
        s.texture = sdl.SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width,
                                      height);
        if (!s.texture)
            return;
        s.textureWidth = width;
        s.textureHeight = height;
        sdl.SDL_RenderSetLogicalSize(s.renderer, width, height);
    }
    sdl.SDL_UpdateTexture(s.texture, nullptr, xrgb, width * 4);
    sdl.SDL_RenderClear(s.renderer);
    sdl.SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    sdl.SDL_RenderPresent(s.renderer);
}

void SdlSetRelativeMouse(bool on) {
    {
        SdlState& s = S();
        Held guard(s);
        if (!s.window || s.lost)
            return;
    }
    const SdlLibrary& sdl = *Sdl();
    sdl.SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

void SdlPump(int timeoutMs) {
    bool lost;
    {
        SdlState& s = S();
        Held guard(s);
        if (!s.window)
            return;
        lost = s.lost;
    }
    if (lost) {
        // No events can come any more; a waiting caller still waits, rather than spin.
        if (timeoutMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return;
    }
    const SdlLibrary& sdl = *Sdl();
    SDL_Event e;
    if (timeoutMs > 0) {
        if (!sdl.SDL_WaitEventTimeout(&e, timeoutMs))
            return;
        Handle(e);
    }
    // Once the window is lost SDL is asked nothing more.
    while (!S().lost && sdl.SDL_PollEvent(&e))
        Handle(e);
}

}  // namespace plat::detail
#endif
