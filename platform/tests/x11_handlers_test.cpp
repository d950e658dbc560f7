// Xlib's error handlers are the whole process's. The sdl backend takes them for its own display
// and must hand an error of any other connection (one the program opened itself) to the handlers
// that were there before, without ending the game. Runs on a private Xvfb display; skipped where
// Xvfb, SDL2 or Xlib is missing. Xlib is reached through dlopen, as the platform reaches it.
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
    bool Load() {
        void* lib = dlopen("libX11.so.6", RTLD_NOW);
        if (!lib)
            return false;
        openDisplay = reinterpret_cast<decltype(openDisplay)>(dlsym(lib, "XOpenDisplay"));
        setErrorHandler = reinterpret_cast<decltype(setErrorHandler)>(dlsym(lib, "XSetErrorHandler"));
        setIoErrorHandler = reinterpret_cast<decltype(setIoErrorHandler)>(dlsym(lib, "XSetIOErrorHandler"));
        mapWindow = reinterpret_cast<decltype(mapWindow)>(dlsym(lib, "XMapWindow"));
        sync = reinterpret_cast<decltype(sync)>(dlsym(lib, "XSync"));
        return openDisplay && setErrorHandler && setIoErrorHandler && mapWindow && sync;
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

TEST(X11HandlersTest, ErrorsOfTheProgramsOwnDisplayGoToItsOwnHandlers) {
    if (!g_X.Load())
        GTEST_SKIP() << "Xlib (libX11.so.6) is not installed";
    setenv("PLATFORM_BACKEND", "sdl", 1);
    plat::ResetForTests();
    const bool sdl = plat::CurrentBackend() == plat::Backend::Sdl;
    setenv("PLATFORM_BACKEND", "headless", 1);
    plat::ResetForTests();
    if (!sdl)
        GTEST_SKIP() << "built without SDL2";
    const Xvfb server;
    if (server.Name().empty())
        GTEST_SKIP() << "Xvfb is not installed or did not start";
    EXPECT_EXIT(
        {
            setenv("DISPLAY", server.Name().c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("PLATFORM_BACKEND", "sdl", 1);
            plat::ResetForTests();
            Display* own = g_X.openDisplay(server.Name().c_str());
            if (!own)
                _exit(80);
            g_X.setErrorHandler(OwnError);
            g_X.setIoErrorHandler(OwnIoError);
            WNDCLASSEXA c{};
            c.lpfnWndProc = Proc;
            c.lpszClassName = "XTest";
            RegisterClassExA(&c);
            if (!CreateWindowExA(0, "XTest", "x", 0, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr) ||
                plat::CurrentBackend() != plat::Backend::Sdl)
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

}  // namespace
#endif
