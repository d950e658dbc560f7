// Ends that come from outside the game: SIGTERM and SIGINT, and a window or display that went
// away. Each is one request: a line on standard error saying why, then a close of the main window
// that the message pump posts (the same close the window's close button makes), so that the game
// leaves through its own shutdown sequence from whichever message loop it is in; the process then
// exits with the request's code instead of 0. A watchdog (SIGALRM) ends the process with that code
// if the orderly shutdown has not finished within kWatchdogSeconds, whatever it waits on; a second
// signal ends it at once.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "internal.h"

namespace plat::detail {
namespace {
constexpr unsigned kWatchdogSeconds = 3;
#define PLATFORM_WATCHDOG_TEXT "3"  // kWatchdogSeconds, for the watchdog's line

// The exit code of the first request; 0 while there is none.
std::atomic<int> g_EndCode{0};
std::atomic<bool> g_ClosePosted{false};
std::atomic<bool> g_Installed{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "used from signal handlers");

// Async-signal-safe output of one line.
void WriteLine(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void OnWatchdog(int) {
    WriteLine("platform: the game did not end within " PLATFORM_WATCHDOG_TEXT " s; ending it now\n");
    _exit(g_EndCode.load());
}

void OnSignal(int signal) {
    const char* name = signal == SIGTERM ? "SIGTERM" : "SIGINT";
    int first = 0;
    if (!g_EndCode.compare_exchange_strong(first, 128 + signal)) {
        // Already ending, and asked again: no more waiting.
        WriteLine("platform: ");
        WriteLine(name);
        WriteLine(" received while ending; ending now\n");
        _exit(first);
    }
    WriteLine("platform: ");
    WriteLine(name);
    WriteLine(" received; ending the game\n");
    alarm(kWatchdogSeconds);
}
}  // namespace

void InstallEndSignals() {
    if (g_Installed.exchange(true))
        return;
    struct sigaction watchdog {};
    watchdog.sa_handler = OnWatchdog;
    sigemptyset(&watchdog.sa_mask);
    sigaction(SIGALRM, &watchdog, nullptr);
    // A write to a connection whose other end has gone (Xlib's to an X server that ended) fails
    // with EPIPE and goes to that connection's error handling, which ends the game in order,
    // instead of killing the process on the spot. Left alone when the program handles it itself.
    struct sigaction pipeAction {};
    if (sigaction(SIGPIPE, nullptr, &pipeAction) == 0 && pipeAction.sa_handler == SIG_DFL) {
        pipeAction = {};
        pipeAction.sa_handler = SIG_IGN;
        sigemptyset(&pipeAction.sa_mask);
        sigaction(SIGPIPE, &pipeAction, nullptr);
    }
    for (int signal : {SIGTERM, SIGINT}) {
        // A signal that the starter ignores (nohup, a background job) stays ignored, and one that
        // the program handles itself (a tool's own stop) stays its own.
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, SIGTERM);
        sigaddset(&action.sa_mask, SIGINT);
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

void RequestEnd(int exitCode, const char* line) {
    int none = 0;
    if (!g_EndCode.compare_exchange_strong(none, exitCode))
        return;  // already ending
    WriteLine(line);
    WriteLine("\n");
    if (!g_Installed.load()) {
        struct sigaction watchdog {};
        watchdog.sa_handler = OnWatchdog;
        sigemptyset(&watchdog.sa_mask);
        sigaction(SIGALRM, &watchdog, nullptr);
    }
    alarm(kWatchdogSeconds);
}

bool TakeEndRequest() {
    return g_EndCode.load() != 0 && !g_ClosePosted.exchange(true);
}

int EndExitCode(int code) {
    const int end = g_EndCode.load();
    return (code == 0 && end != 0) ? end : code;
}

}  // namespace plat::detail
