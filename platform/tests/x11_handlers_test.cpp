// The sdl backend's watch over its X display, on a private Xvfb display; skipped where Xvfb, SDL2
// or Xlib is missing. Xlib is reached through dlopen, as the platform reaches it.
// - Xlib's error handlers are the whole process's. The sdl backend takes them for its own display
//   and must hand an error of any other connection (one the program opened itself) to the handlers
//   that were there before, without ending the game.
// - Another client destroying the game's window ends the game.
#include <gtest/gtest.h>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform_fixture.h"
#include "win32.h"

namespace {

// An Xvfb server on a display number it picks itself, stopped by its process id.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char text[16] = {};
        size_t got = 0;
        while (pid_ > 0 && got < sizeof text - 1) {
            const ssize_t n = read(fds[0], text + got, sizeof text - 1 - got);
            if (n <= 0 || text[got + size_t(n) - 1] == '\n') {
                got += n > 0 ? size_t(n) : 0;
                break;
            }
            got += size_t(n);
        }
        close(fds[0]);
        if (got > 0 && text[0] >= '0' && text[0] <= '9')
            name_ = ":" + std::to_string(std::atoi(text));
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

struct Xlib {
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&XSetIOErrorHandler) setIoErrorHandler = nullptr;
    decltype(&XMapWindow) mapWindow = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XUnmapWindow) unmapWindow = nullptr;
    decltype(&XDestroyWindow) destroyWindow = nullptr;
    decltype(&XQueryTree) queryTree = nullptr;
    decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
    decltype(&XFree) freeData = nullptr;
    bool Load() {
        void* lib = dlopen("libX11.so.6", RTLD_NOW);
        if (!lib)
            return false;
        openDisplay = reinterpret_cast<decltype(openDisplay)>(dlsym(lib, "XOpenDisplay"));
        setErrorHandler = reinterpret_cast<decltype(setErrorHandler)>(dlsym(lib, "XSetErrorHandler"));
        setIoErrorHandler = reinterpret_cast<decltype(setIoErrorHandler)>(dlsym(lib, "XSetIOErrorHandler"));
        mapWindow = reinterpret_cast<decltype(mapWindow)>(dlsym(lib, "XMapWindow"));
        sync = reinterpret_cast<decltype(sync)>(dlsym(lib, "XSync"));
        unmapWindow = reinterpret_cast<decltype(unmapWindow)>(dlsym(lib, "XUnmapWindow"));
        destroyWindow = reinterpret_cast<decltype(destroyWindow)>(dlsym(lib, "XDestroyWindow"));
        queryTree = reinterpret_cast<decltype(queryTree)>(dlsym(lib, "XQueryTree"));
        getWindowAttributes = reinterpret_cast<decltype(getWindowAttributes)>(dlsym(lib, "XGetWindowAttributes"));
        freeData = reinterpret_cast<decltype(freeData)>(dlsym(lib, "XFree"));
        return openDisplay && setErrorHandler && setIoErrorHandler && mapWindow && sync && unmapWindow &&
               destroyWindow && queryTree && getWindowAttributes && freeData;
    }
};
Xlib g_X;

void Say(const std::string& line) {
    (void)!write(STDERR_FILENO, (line + "\n").data(), line.size() + 1);
}

bool g_OwnErrorSeen = false;
int OwnError(Display*, XErrorEvent* error) {
    Say("test program: its own X error handler saw error " + std::to_string(int(error->error_code)));
    g_OwnErrorSeen = true;
    return 0;
}
int OwnIoError(Display*) {
    Say("test program: its own X I/O error handler ran");
    _exit(42);
}

LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// Why the sdl backend on X cannot be tested here; empty when it can.
std::string Unavailable() {
    if (!g_X.Load())
        return "Xlib (libX11.so.6) is not installed";
    setenv("PLATFORM_BACKEND", "sdl", 1);
    plat::ResetForTests();
    const bool sdl = plat::CurrentBackend() == plat::Backend::Sdl;
    setenv("PLATFORM_BACKEND", "headless", 1);
    plat::ResetForTests();
    return sdl ? std::string() : "built without SDL2";
}

// In the death test's child: the sdl backend on `display`, and its window open. False when the
// window did not open there.
HWND OpenSdlWindow(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("PLATFORM_BACKEND", "sdl", 1);
    plat::ResetForTests();
    WNDCLASSEXA c{};
    c.lpfnWndProc = Proc;
    c.lpszClassName = "XTest";
    RegisterClassExA(&c);
    HWND window = CreateWindowExA(0, "XTest", "x", 0, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
    return window && plat::CurrentBackend() == plat::Backend::Sdl ? window : nullptr;
}

TEST(X11HandlersTest, ErrorsOfTheProgramsOwnDisplayGoToItsOwnHandlers) {
    if (const std::string why = Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const Xvfb server;
    if (server.Name().empty())
        GTEST_SKIP() << "Xvfb is not installed or did not start";
    EXPECT_EXIT(
        {
            Display* own = g_X.openDisplay(server.Name().c_str());
            if (!own)
                _exit(80);
            g_X.setErrorHandler(OwnError);
            g_X.setIoErrorHandler(OwnIoError);
            if (!OpenSdlWindow(server.Name()))
                _exit(81);
            // A request naming a window that does not exist: BadWindow on the program's connection.
            g_X.mapWindow(own, 0x1fffff);
            g_X.sync(own, False);
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                if (m.message == WM_CLOSE)
                    _exit(82);  // the platform took it for the game's display and ends the game
            if (!g_OwnErrorSeen)
                _exit(83);
            // The program's connection breaks: its own I/O error handler runs.
            shutdown(ConnectionNumber(own), SHUT_RDWR);
            g_X.sync(own, False);
            _exit(84);
        },
        testing::ExitedWithCode(42),
        "test program: its own X error handler saw error 3\n(.|\n)*test program: its own X I/O error handler ran");
}

// The one top-level window on the display that is mapped: the sdl backend's, shown once it opened.
Window MappedTopLevelWindow(Display* d) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!g_X.queryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (g_X.getWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
            found = found ? ~Window(0) : children[i];
    }
    if (children)
        g_X.freeData(children);
    return found == ~Window(0) ? 0 : found;
}

// The game's messages until its window is minimised: the window gone from the screen as SDL reports
// it. A close asked for before that ends the child with `closeCode`.
void WaitUntilMinimised(int closeCode) {
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        if (m.message == WM_SIZE && m.wParam == SIZE_MINIMIZED)
            return;
        if (m.message == WM_CLOSE)
            _exit(closeCode);
    }
    _exit(44);
}

// Another client destroys the game's window (`xdotool windowclose`): the game is asked to close,
// with one line saying why, whether the window was on the screen or minimised before. The
// destruction unmaps the window first, which the game takes for a minimise; and a single-player
// game stands still while minimised, drawing nothing, so no request of its own may ever meet the
// missing window and fail. The order is forced: the game has taken its window for minimised (the
// unmap that the test made, or the destruction's own) before it looks for the destruction, and it
// draws nothing from then on. A game that is never asked to close is ended by the alarm.
struct LostWindowCase {
    const char* name;
    bool minimisedFirst;
};

class X11LostWindowTest : public testing::TestWithParam<LostWindowCase> {};

TEST_P(X11LostWindowTest, TheGameIsAskedToCloseWithOneLine) {
    if (const std::string why = Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const Xvfb server;
    if (server.Name().empty())
        GTEST_SKIP() << "Xvfb is not installed or did not start";
    const bool minimisedFirst = GetParam().minimisedFirst;
    EXPECT_EXIT(
        {
            // A game that is never asked to close is ended here: a guard against a hang, not
            // what the test looks at.
            alarm(120);
            Display* other = g_X.openDisplay(server.Name().c_str());
            if (!other)
                _exit(80);
            if (!OpenSdlWindow(server.Name()))
                _exit(81);
            const Window game = MappedTopLevelWindow(other);
            if (!game)
                _exit(82);
            if (minimisedFirst) {
                g_X.unmapWindow(other, game);
                g_X.sync(other, False);
                WaitUntilMinimised(43);  // a minimised window is no reason to end
            }
            g_X.destroyWindow(other, game);
            g_X.sync(other, False);
            if (!minimisedFirst)
                WaitUntilMinimised(42);
            MSG m;
            while (GetMessageA(&m, nullptr, 0, 0) > 0)
                if (m.message == WM_CLOSE)
                    _exit(42);
            _exit(45);
        },
        testing::ExitedWithCode(42),
        "^platform: the window is lost \\([^\n]*\\); ending the game\n$");
}

INSTANTIATE_TEST_SUITE_P(Cases, X11LostWindowTest,
                         testing::Values(LostWindowCase{"Shown", false}, LostWindowCase{"Minimised", true}),
                         [](const testing::TestParamInfo<LostWindowCase>& info) { return info.param.name; });

}  // namespace
#endif
