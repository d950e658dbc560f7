// Ends from outside the program: SIGTERM and SIGINT close the main window through the message
// queue, so a program leaves through its own close handling, with 128 + the signal's number as its
// exit code; a program that never looks at its queue again is ended by the watchdog with the same
// code; a second signal while ending ends the process at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "platform_fixture.h"
#include "win32.h"

namespace {
using plattest::HeadlessTest;

// The program's own close handling: WM_CLOSE ends it with code 0, as the game's does.
LRESULT CloseEndsTheProgram(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE)
        ExitProcess(0);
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

// Busy with something that never looks at the message queue.
[[noreturn]] void Stuck() {
    for (;;)
        pause();
}

TEST_F(HeadlessTest, SignalsEndTheProgramThroughItsCloseOrTheWatchdog) {
    struct Case {
        const char* name;
        int signals[2];  // sent in this order (0: none)
        bool pumps;      // the program keeps running its message loop
        int code;
        const char* line;
    } const cases[] = {
        {"SIGTERM, main loop running", {SIGTERM, 0}, true, 128 + SIGTERM, "platform: SIGTERM received; ending the game"},
        {"SIGINT, main loop running", {SIGINT, 0}, true, 128 + SIGINT, "platform: SIGINT received; ending the game"},
        {"SIGTERM, nothing pumps", {SIGTERM, 0}, false, 128 + SIGTERM,
         "SIGTERM received; ending the game\nplatform: the game did not end within 3 s; ending it now"},
        {"SIGINT then SIGTERM, nothing pumps", {SIGINT, SIGTERM}, false, 128 + SIGINT,
         "SIGINT received; ending the game\nplatform: SIGTERM received while ending; ending now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                if (!MakeMainWindow())
                    _exit(90);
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

}  // namespace
