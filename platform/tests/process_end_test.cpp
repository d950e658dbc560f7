// Ends from outside the program: SIGTERM and SIGINT close the main window through the message
// queue, so a program leaves through its own close handling, with 128 + the signal's number as its
// exit code; a program that never looks at its queue again is ended by the watchdog with the same
// code (after 3 s, or PLATFORM_END_WATCHDOG seconds); a second signal while ending ends the process
// at once. What the platform takes over stays out of the program's way: its own alarms, its own
// SIGALRM handler, errno where a signal lands, and the SIGPIPE action of the programs it starts.
//
// Each case runs in a fresh process (the "threadsafe" death tests run the test program again), so
// that the window it makes is the first of its process, as it is in a game.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform_fixture.h"
#include "win32.h"
#include "winprocess.h"
#include "winthread.h"

namespace {

class ProcessEndTest : public plattest::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    void TearDown() override {
        GTEST_FLAG_SET(death_test_style, "fast");
        HeadlessTest::TearDown();
    }
};

// Async-signal-safe output of a line on stderr.
void Say(const char* text) {
    const std::string line = std::string(text) + "\n";
    (void)!write(STDERR_FILENO, line.data(), line.size());
}

constexpr char kOwnClose[] = "test program: its own close handling ran";

// The program's own close handling: WM_CLOSE ends it with code 0, as the game's does, and says
// so, so that an end through it is told apart from the watchdog's.
LRESULT CloseEndsTheProgram(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        Say(kOwnClose);
        ExitProcess(0);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeMainWindow() {
    WNDCLASSEXA c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = CloseEndsTheProgram;
    c.lpszClassName = "EndTest";
    RegisterClassExA(&c);
    return CreateWindowExA(0, "EndTest", "end", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
}

// A main loop like the game's: messages first, else an idle pass that runs no frame.
[[noreturn]] void MainLoop() {
    MSG m;
    for (;;) {
        if (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&m, nullptr, 0, 0))
                ExitProcess(7);  // a quit instead of the close: not what is tested for
            DispatchMessageA(&m);
        } else {
            usleep(1000);
        }
    }
}

// Busy with something that never looks at the message queue: waits until a signal ends the
// program, in short sleeps rather than one pause(): under ThreadSanitizer a signal that lands just
// before the wait is held back until the thread next enters the runtime, which a pause() already
// waiting never does.
[[noreturn]] void Stuck() {
    for (;;)
        usleep(1000);
}

void OwnAlarm(int) {
    Say("test program: its own SIGALRM handler ran");
    _exit(5);
}

void SetOwnAlarmHandler() {
    struct sigaction action {};
    action.sa_handler = OwnAlarm;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
}

// A real-time alarm of the program's own, 20 ms from now.
void ArmOwnAlarm() {
    itimerval timer{};
    timer.it_value.tv_usec = 20000;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

TEST_F(ProcessEndTest, SignalsEndTheProgramThroughItsCloseOrTheWatchdog) {
    struct Case {
        const char* name;
        int signals[2];       // sent in this order (0: none)
        bool pumps;           // the program keeps running its message loop
        bool ownAlarmHandler; // the program handles SIGALRM itself (set after its window)
        int code;
        const char* line;
        const char* watchdog = nullptr;  // PLATFORM_END_WATCHDOG
    } const cases[] = {
        // Through the program's own close: the line, then its close handling.
        {"SIGTERM, main loop running", {SIGTERM, 0}, true, false, 128 + SIGTERM,
         "platform: SIGTERM received; ending the game\ntest program: its own close handling ran"},
        {"SIGINT, main loop running", {SIGINT, 0}, true, false, 128 + SIGINT,
         "platform: SIGINT received; ending the game\ntest program: its own close handling ran"},
        {"SIGTERM, nothing pumps", {SIGTERM, 0}, false, false, 128 + SIGTERM,
         "SIGTERM received; ending the game\nplatform: the game did not end within 3 s; ending it now"},
        {"SIGTERM, nothing pumps, the program's own SIGALRM handler", {SIGTERM, 0}, false, true, 128 + SIGTERM,
         "SIGTERM received; ending the game\nplatform: the game did not end within 3 s; ending it now"},
        {"SIGINT then SIGTERM, nothing pumps", {SIGINT, SIGTERM}, false, false, 128 + SIGINT,
         "SIGINT received; ending the game\nplatform: SIGTERM received while ending; ending now"},
        // The watchdog's bound set by the environment; one that is no number of seconds is said so.
        {"SIGTERM, nothing pumps, a watchdog of 1 s", {SIGTERM, 0}, false, false, 128 + SIGTERM,
         "SIGTERM received; ending the game\nplatform: the game did not end within 1 s; ending it now", "1"},
        {"SIGTERM, nothing pumps, a watchdog bound of 0 s", {SIGTERM, 0}, false, false, 128 + SIGTERM,
         "platform: PLATFORM_END_WATCHDOG \"0\" is not a number of seconds from 1 to 3600; ignored\n(.|\n)*"
         "platform: the game did not end within 3 s; ending it now",
         "0"},
        {"SIGTERM, nothing pumps, a watchdog bound that is no number", {SIGTERM, 0}, false, false, 128 + SIGTERM,
         "platform: PLATFORM_END_WATCHDOG \"3x\" is not a number of seconds from 1 to 3600; ignored\n(.|\n)*"
         "platform: the game did not end within 3 s; ending it now",
         "3x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                if (c.watchdog)
                    setenv("PLATFORM_END_WATCHDOG", c.watchdog, 1);
                if (!MakeMainWindow())
                    _exit(90);
                if (c.ownAlarmHandler)
                    SetOwnAlarmHandler();
                for (int s : c.signals)
                    if (s)
                        raise(s);
                if (c.pumps)
                    MainLoop();
                Stuck();
            },
            testing::ExitedWithCode(c.code), c.line);
    }
}

// SIGALRM stays the program's: its own alarm does what it would without the platform, and its own
// handler, set before the first window, is still the one that runs.
TEST_F(ProcessEndTest, TheProgramsOwnAlarmStaysItsOwn) {
    EXPECT_EXIT(
        {
            if (!MakeMainWindow())
                _exit(90);
            ArmOwnAlarm();
            Stuck();
        },
        testing::KilledBySignal(SIGALRM), "");
    EXPECT_EXIT(
        {
            SetOwnAlarmHandler();
            if (!MakeMainWindow())
                _exit(90);
            ArmOwnAlarm();
            Stuck();
        },
        testing::ExitedWithCode(5), "test program: its own SIGALRM handler ran");
}

// A signal that lands between a failed call and the look at its errno leaves errno alone, even
// when the handler's own writes fail (standard error closed here).
TEST_F(ProcessEndTest, ASignalLeavesErrnoAsItWas) {
    EXPECT_EXIT(
        {
            if (!MakeMainWindow())
                _exit(90);
            close(STDERR_FILENO);
            errno = ENOTTY;
            raise(SIGTERM);
            _exit(errno == ENOTTY ? 20 : 21);
        },
        testing::ExitedWithCode(20), "");
}

// The platform ignores SIGPIPE for itself; a program it starts gets the starter's own action: a
// shell that sends itself SIGPIPE dies of it (128 + 13) unless the starter ignored it already.
// The starter's action is set in the child either way: the child is this test program run again,
// and an ignored SIGPIPE outlives that exec, so a window that an earlier test of the same run
// made would otherwise have decided the case.
TEST_F(ProcessEndTest, StartedProgramsGetTheStartersOwnSigpipeAction) {
    struct Case {
        const char* name;
        bool starterIgnores;
        int childCode;
    } const cases[] = {
        {"the starter keeps the default", false, 128 + SIGPIPE},
        {"the starter ignores SIGPIPE", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                signal(SIGPIPE, c.starterIgnores ? SIG_IGN : SIG_DFL);
                if (!MakeMainWindow())
                    _exit(90);
                char line[] = "sh -c \"kill -PIPE $$; exit 3\"";
                PROCESS_INFORMATION info{};
                if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
                    _exit(91);
                WaitForSingleObject(info.hProcess, INFINITE);
                DWORD code = 0;
                GetExitCodeProcess(info.hProcess, &code);
                _exit(int(code));
            },
            testing::ExitedWithCode(c.childCode), "");
    }
}

}  // namespace
