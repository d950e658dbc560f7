// Backend selection and the frames the display layer presents: the PLATFORM_* settings, the
// last frame (for PLATFORM_SCREENSHOT and tests), the frame count, the window's wait for the
// display's refresh, the virtual clock step, the input script, PLATFORM_FRAMES and
// PLATFORM_FRAME_FILE. Also ResetForTests, which returns all of it to the start.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "dinput.h"
#include "dsound.h"
#include "internal.h"
#include "mmsystem.h"
#include "plat_input.h"

namespace plat {
namespace detail {
namespace {
struct BackendState {
    std::mutex lock;
    bool configured = false;
    Config config;
    std::vector<uint32_t> lastFrame;
    int lastWidth = 0, lastHeight = 0;
    // The last frame while it is still in its surface's format (lastFrame is then stale).
    SurfaceFrame unconverted;
    bool lastUnconverted = false;
    uint64_t frames = 0;
    bool closePosted = false;
    plat::FrameObserver observer;
    bool observerReadsPixels = true;
    int frameFile = -1; // PLATFORM_FRAME_FILE, opened at the first frame
};
BackendState& S() {
    static BackendState* s = new BackendState; // never destroyed: the exit screenshot reads it
    return *s;
}

const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

Config ReadConfig() {
    Config c;
#if defined(PLATFORM_HAVE_SDL2)
    const bool haveSdl = true;
#else
    const bool haveSdl = false;
#endif
    const bool haveDisplay = Env("DISPLAY") || Env("WAYLAND_DISPLAY");
    c.backend = (haveSdl && haveDisplay) ? Backend::Sdl : Backend::Headless;
    if (const char* b = Env("PLATFORM_BACKEND")) {
        if (EqualNoCase(b, "headless")) {
            c.backend = Backend::Headless;
        } else if (EqualNoCase(b, "sdl")) {
            if (haveSdl) {
                c.backend = Backend::Sdl;
            } else {
                std::fprintf(stderr, "platform: built without SDL2; using the headless backend\n");
                c.backend = Backend::Headless;
            }
        } else {
            std::fprintf(stderr, "platform: unknown PLATFORM_BACKEND \"%s\" (headless or sdl)\n", b);
        }
    }
    if (const char* f = Env("PLATFORM_FRAMES")) {
        char* end = nullptr;
        errno = 0;
        unsigned long long n = std::strtoull(f, &end, 10);
        if (*f == '-' || end == f || *end != '\0' || errno != 0)
            std::fprintf(stderr, "platform: PLATFORM_FRAMES \"%s\" is not a frame count; ignored\n", f);
        else
            c.frameLimit = n;
    }
    if (const char* p = Env("PLATFORM_SCREENSHOT"))
        c.screenshotPath = p;
    if (const char* p = Env("PLATFORM_INPUT"))
        c.inputPath = p;
    if (const char* p = Env("PLATFORM_FRAME_FILE"))
        c.frameFilePath = p;
    return c;
}

// Called with the lock held.
void EnsureConfigured(BackendState& s) {
    if (s.configured)
        return;
    s.config = ReadConfig();
    s.configured = true;
    // The script is loaded outside this lock's concerns: it has its own.
    if (s.config.backend == Backend::Headless && !s.config.inputPath.empty())
        ScriptLoad(s.config.inputPath);
}
}  // namespace

const Config& GetConfig() {
    BackendState& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    EnsureConfigured(s);
    return s.config;
}

void ReloadConfig() {
    BackendState& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.configured = false;
    ScriptReset();
    EnsureConfigured(s);
}

void FallBackToHeadless() {
    BackendState& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    EnsureConfigured(s);
    if (s.config.backend == Backend::Headless)
        return;
    std::fprintf(stderr, "platform: no SDL window could be opened; using the headless backend\n");
    s.config.backend = Backend::Headless;
    if (!s.config.inputPath.empty())
        ScriptLoad(s.config.inputPath);
}

void ResetFrames() {
    BackendState& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.lastFrame.clear();
    s.lastUnconverted = false;
    s.lastWidth = s.lastHeight = 0;
    s.frames = 0;
    s.closePosted = false;
    s.observer = nullptr;
    s.observerReadsPixels = true;
    ResetRefreshPace();
    if (s.frameFile >= 0)
        close(s.frameFile);
    s.frameFile = -1;
}

// PLATFORM_FRAME_FILE: the count of presented frames, as 20 decimal digits and a newline written
// over the file's start after every frame, so that a test running several processes of one game
// can see how far each has got. Called with the lock held.
void WriteFrameFile(BackendState& s, const Config& config, uint64_t frames) {
    if (config.frameFilePath.empty())
        return;
    if (s.frameFile < 0) {
        s.frameFile = open(config.frameFilePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (s.frameFile < 0)
            return;
    }
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%020llu\n", static_cast<unsigned long long>(frames));
    if (pwrite(s.frameFile, text, static_cast<size_t>(n), 0) != n)
        std::fprintf(stderr, "platform: PLATFORM_FRAME_FILE \"%s\" could not be written\n",
                     config.frameFilePath.c_str());
}

namespace {
// Counts a presented frame whose pixels are already the last frame's (or that has none), and does
// what follows a present: the frame file, the frame limit, the SDL window, the observer, and on the
// headless backend the script's pace and the virtual clock. xrgb is null for a frame that has
// none or that is not converted yet (width and height are still its size). Entered with s.lock
// held by guard, which it releases before the observer runs.
void FinishPresent(BackendState& s, const Config& config, std::unique_lock<std::mutex>& guard, const uint32_t* xrgb,
                   int width, int height) {
    const uint64_t frames = ++s.frames;
    WriteFrameFile(s, config, frames);
    bool postClose = false;
    if (config.frameLimit != 0 && frames >= config.frameLimit && !s.closePosted) {
        s.closePosted = true;
        postClose = true;
    }
    guard.unlock();
    // A window shows a frame at the display's next refresh, and the flip returns then.
    if (config.backend == Backend::Sdl)
        WaitForRefresh();
#if defined(PLATFORM_HAVE_SDL2)
    if (config.backend == Backend::Sdl && xrgb && width > 0 && height > 0)
        SdlPresent(xrgb, width, height);
#endif
    FrameObserver observer;
    bool readsPixels = true;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        observer = s.observer;
        readsPixels = s.observerReadsPixels;
    }
    if (observer && (xrgb || !readsPixels) && width > 0 && height > 0)
        observer(readsPixels ? xrgb : nullptr, width, height, frames);
    if (config.backend == Backend::Headless) {
        ScriptPaceFrame();
        AdvanceVirtualTime(ScriptFrameStep());
        ScriptRunDue(frames);
    }
    if (postClose) {
        if (HWND main = MainWindow()) {
            PostToWindow(main, WM_CLOSE, 0, 0);
        } else {
            // No window to close yet: try again on the next frame.
            std::lock_guard<std::mutex> again(s.lock);
            s.closePosted = false;
        }
    }
}
}  // namespace

void PresentSurfaceFrame(SurfaceFrame& frame) {
    const Config& config = GetConfig();
    BackendState& s = S();
    std::unique_lock<std::mutex> guard(s.lock);
    if (frame.width <= 0 || frame.height <= 0) {
        FinishPresent(s, config, guard, nullptr, 0, 0);
        return;
    }
    std::swap(s.unconverted, frame);
    s.lastWidth = s.unconverted.width;
    s.lastHeight = s.unconverted.height;
    const bool wanted = config.backend == Backend::Sdl || (s.observer && s.observerReadsPixels);
    s.lastUnconverted = !wanted;
    if (wanted)
        SurfaceFrameToXrgb(s.unconverted, s.lastFrame);
    // The pixels stay where they are until the next present, which comes from this thread too.
    FinishPresent(s, config, guard, wanted ? s.lastFrame.data() : nullptr, s.lastWidth, s.lastHeight);
}

}  // namespace detail

using namespace detail;

Backend CurrentBackend() {
    return GetConfig().backend;
}

void PresentFrame(const uint32_t* xrgb, int width, int height) {
    const Config& config = GetConfig();
    BackendState& s = S();
    std::unique_lock<std::mutex> guard(s.lock);
    if (xrgb && width > 0 && height > 0) {
        // Copied with memcpy rather than assign (a memmove): the two never overlap, and under the
        // address sanitizer memmove is a plain byte loop, slower than the frame it copies.
        const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
        s.lastFrame.resize(pixels);
        std::memcpy(s.lastFrame.data(), xrgb, pixels * sizeof(uint32_t));
        s.lastUnconverted = false;
        s.lastWidth = width;
        s.lastHeight = height;
    }
    FinishPresent(s, config, guard, xrgb, width, height);
}

void SetFrameObserver(FrameObserver observer, bool readsPixels) {
    BackendState& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.observer = std::move(observer);
    s.observerReadsPixels = readsPixels;
}

uint64_t FrameCount() {
    BackendState& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.frames;
}

bool InteractiveInput() {
    const Config& config = GetConfig();
    if (config.backend == Backend::Sdl)
        return true;
    return ScriptHasEvents();
}

bool LastFrame(const uint32_t** xrgb, int* width, int* height) {
    BackendState& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.lastUnconverted && xrgb) {
        SurfaceFrameToXrgb(s.unconverted, s.lastFrame);
        s.lastUnconverted = false;
    }
    if (s.lastFrame.empty() && !s.lastUnconverted)
        return false;
    if (xrgb)
        *xrgb = s.lastFrame.data();
    if (width)
        *width = s.lastWidth;
    if (height)
        *height = s.lastHeight;
    return true;
}

void ResetForTests() {
    ResetWindows();
    ResetFrames();
    ResetClock();
    ResetInputState();
    ClearInput();
    DinputResetForTests();
    DsoundResetForTests();
    CdResetForTests();
    ResetScreenshot();
    srand(1);
    ReloadConfig();
}

}  // namespace plat
