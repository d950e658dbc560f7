// Ends that come from outside the game: SIGTERM and SIGINT, and a window or display that went
// away. Each is one request: a line on standard error saying why, then a close of the main window
// that the message pump posts (the same close the window's close button makes), so that the game
// leaves through its own shutdown sequence from whichever message loop it is in; the process then
// exits with the request's code instead of 0. A watchdog ends the process with that code if the
// orderly shutdown has not finished within kWatchdogSeconds (or PLATFORM_END_WATCHDOG seconds: a
// test on a loaded machine makes it a mere guard against a hang), whatever it waits on; a second
// signal ends it at once.
//
// The watchdog is a thread of its own that sleeps until a request wakes it (sem_post, which a
// signal handler may call): SIGALRM and the real-time alarm stay the program's. The signal
// handlers leave errno as they found it.
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "internal.h"

namespace plat::detail {
namespace {
constexpr unsigned kWatchdogSeconds = 3;
constexpr unsigned kMostWatchdogSeconds = 3600;

// The watchdog's bound and its line, set once before any request (a signal handler writes it).
unsigned g_WatchdogSeconds = kWatchdogSeconds;
char g_WatchdogLine[96] = "platform: the game did not end within 3 s; ending it now\n";

// The exit code of the first request; 0 while there is none.
std::atomic<int> g_EndCode{0};
std::atomic<bool> g_ClosePosted{false};
std::atomic<bool> g_Installed{false};
// The platform set SIGPIPE to be ignored, over the starter's default.
std::atomic<bool> g_PipeIgnoredHere{false};
// The process the watchdog's thread runs in (a child made by fork has none of its own).
std::atomic<pid_t> g_WatchdogProcess{0};
sem_t g_WatchdogWake;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<pid_t>::is_always_lock_free,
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

[[noreturn]] void EndNow() {
    WriteLine(g_WatchdogLine);
    const int code = g_EndCode.load();
    _exit(code != 0 ? code : 1);
}

// PLATFORM_END_WATCHDOG: whole seconds from 1 to kMostWatchdogSeconds; anything else is reported
// and the default kept.
void ReadWatchdogSeconds() {
    const char* text = std::getenv("PLATFORM_END_WATCHDOG");
    if (!text || !*text)
        return;
    char* end = nullptr;
    errno = 0;
    const unsigned long seconds = std::strtoul(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || seconds < 1 || seconds > kMostWatchdogSeconds) {
        std::fprintf(stderr, "platform: PLATFORM_END_WATCHDOG \"%s\" is not a number of seconds from 1 to %u; ignored\n",
                     text, kMostWatchdogSeconds);
        return;
    }
    g_WatchdogSeconds = unsigned(seconds);
    std::snprintf(g_WatchdogLine, sizeof g_WatchdogLine, "platform: the game did not end within %u s; ending it now\n",
                  g_WatchdogSeconds);
}

// Waits for the first request, then gives the orderly way out g_WatchdogSeconds.
void* Watchdog(void*) {
    while (sem_wait(&g_WatchdogWake) != 0 && errno == EINTR) {
    }
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += g_WatchdogSeconds;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    EndNow();
}

// Starts the watchdog's thread once per process, with every signal blocked in it so that none of
// the program's signals is handled there.
void StartWatchdog() {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (g_WatchdogProcess.load() == getpid() || sem_init(&g_WatchdogWake, 0, 0) != 0)
        return;
    ReadWatchdogSeconds();
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, Watchdog, nullptr) == 0)
        g_WatchdogProcess = getpid();
    pthread_attr_destroy(&attributes);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void OnAlarm(int) {
    EndNow();
}

// Async-signal-safe. A child made by fork after the first window has no watchdog thread: there
// the watchdog is SIGALRM, when the program leaves it at its default.
void WakeWatchdog() {
    if (g_WatchdogProcess.load() == getpid()) {
        sem_post(&g_WatchdogWake);
        return;
    }
    struct sigaction old {};
    if (sigaction(SIGALRM, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
        return;
    struct sigaction action {};
    action.sa_handler = OnAlarm;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(g_WatchdogSeconds);
}

void OnSignal(int signal) {
    const int savedErrno = errno;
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
    WakeWatchdog();
    errno = savedErrno;
}

}  // namespace

void InstallEndSignals() {
    if (g_Installed.exchange(true))
        return;
    StartWatchdog();
    // A write to a connection whose other end has gone (Xlib's to an X server that ended) fails
    // with EPIPE and goes to that connection's error handling, which ends the game in order,
    // instead of killing the process on the spot. Left alone when the program handles it itself;
    // the programs it starts get the default back (RestoreStartersSignals).
    struct sigaction pipeAction {};
    if (sigaction(SIGPIPE, nullptr, &pipeAction) == 0 && !(pipeAction.sa_flags & SA_SIGINFO) &&
        pipeAction.sa_handler == SIG_DFL) {
        pipeAction = {};
        pipeAction.sa_handler = SIG_IGN;
        sigemptyset(&pipeAction.sa_mask);
        if (sigaction(SIGPIPE, &pipeAction, nullptr) == 0)
            g_PipeIgnoredHere = true;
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

void RestoreStartersSignals() {
    if (!g_PipeIgnoredHere.load())
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

void RequestEnd(int exitCode, const char* line) {
    int none = 0;
    if (!g_EndCode.compare_exchange_strong(none, exitCode != 0 ? exitCode : 1))
        return;  // already ending
    WriteLine(line);
    WriteLine("\n");
    StartWatchdog();
    WakeWatchdog();
}

bool TakeEndRequest() {
    return g_EndCode.load() != 0 && !g_ClosePosted.exchange(true);
}

int EndExitCode(int code) {
    const int end = g_EndCode.load();
    return (code == 0 && end != 0) ? end : code;
}

}  // namespace plat::detail
