// SIGTERM and SIGINT end the game wherever it is: in a window in the main menu, with the quit
// dialog open, and in a level; headless in the menu and in a level. The program goes through its
// own shutdown (whose end writes the screenshot asked for; the watchdog's end writes none and says
// so), with the shell's code for the signal (128 + its number) and one line saying so. How long
// the end takes is not looked at: a loaded machine makes it seconds (the watchdog waits 60 s here,
// see game_run.cpp).
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>

#include "window_fixture.h"

namespace wt {
namespace {


// The process id of this test's child running the game, or -1.
pid_t GameProcess() {
    DIR* proc = opendir("/proc");
    if (!proc) return -1;
    pid_t found = -1;
    while (dirent* e = readdir(proc)) {
        const std::string name = e->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat("/proc/" + name + "/stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...
        const size_t close = line.rfind(')');
        const size_t open = line.find('(');
        if (close == std::string::npos || open == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == getpid() && line.substr(open + 1, close - open - 1) == "ghoulden") found = std::stoi(name);
    }
    closedir(proc);
    return found;
}

// Sends `signal` to the game and checks that it ends through its shutdown, with the shell's code
// for the signal and the line that names it.
void SignalAndExpectEnd(GameRun& game, int signal, const char* signalName) {
    const pid_t pid = GameProcess();
    ASSERT_GT(pid, 0) << "the game's process is not found";
    ASSERT_EQ(kill(pid, signal), 0);
    const int code = game.Wait(kHangSeconds);
    EXPECT_EQ(code, 128 + signal) << game.Errors();
    EXPECT_NE(game.Errors().find(std::string("platform: ") + signalName + " received"), std::string::npos)
        << game.Errors();
    // The watchdog ends a game that did not leave with the same code and line: its own line says
    // the way out was not the game's.
    EXPECT_EQ(game.Errors().find("did not end within"), std::string::npos)
        << "the watchdog ended the game, not its shutdown\n" << game.Errors();
}

TEST_F(WindowTest, SigtermAndSigintEndTheGameInTheMenuTheDialogAndALevel) {
    enum class Where { Menu, Dialog, Level };
    struct Case {
        const char* name;
        Where where;
        int signal;
        const char* signalName;
    } const cases[] = {
        {"SIGTERM in the menu", Where::Menu, SIGTERM, "SIGTERM"},
        {"SIGINT with the quit dialog open", Where::Dialog, SIGINT, "SIGINT"},
        {"SIGTERM in a level", Where::Level, SIGTERM, "SIGTERM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shot = Path("last.png");
        std::remove(shot.c_str());
        Start({{"PLATFORM_SCREENSHOT", shot}});
        ASSERT_TRUE(WaitForMenu()) << game_->Errors();
        if (c.where == Where::Dialog) {
            ClickAt(kExitX, kExitY, DialogShown);
            ASSERT_TRUE(WaitFor(DialogShown, kStepSeconds)) << game_->Errors();
        } else if (c.where == Where::Level) {
            ASSERT_NO_FATAL_FAILURE(EnterLevel());
        }
        ASSERT_NO_FATAL_FAILURE(SignalAndExpectEnd(*game_, c.signal, c.signalName));
        // The screenshot is written at the end of the shutdown sequence.
        EXPECT_TRUE(std::ifstream(shot).good()) << "the game did not leave through its shutdown";
        game_.reset();
        pointerX_ = kWidth / 2, pointerY_ = kHeight / 2;
    }
}

TEST_F(WindowTest, SigtermAndSigintEndAHeadlessGameInTheMenuAndInALevel) {
    struct Case {
        const char* name;
        bool level;  // played into level 0 by the install's demo script, else left in the menu
        long frames; // presented before the signal: the menu shows from frame 300, the level from 500
        int signal;
        const char* signalName;
    } const cases[] = {
        {"SIGTERM in the menu", false, 350, SIGTERM, "SIGTERM"},
        {"SIGINT in the menu", false, 350, SIGINT, "SIGINT"},
        {"SIGTERM in a level", true, 560, SIGTERM, "SIGTERM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string frameFile = Path("frames.txt");
        const std::string shot = Path("last.png");
        std::remove(frameFile.c_str());
        std::remove(shot.c_str());
        game_ = Run({{"PLATFORM_BACKEND", "headless"},
                     {"PLATFORM_FRAME_FILE", frameFile},
                     {"PLATFORM_SCREENSHOT", shot},
                     {"PLATFORM_INPUT", c.level ? install_ + "/demo-input.txt" : ""}},
                    "stderr.txt");
        ASSERT_TRUE(game_->Started());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(long(kStartSeconds));
        while (FramesIn(frameFile) < c.frames && game_->Running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_GE(FramesIn(frameFile), c.frames) << game_->Errors();
        ASSERT_NO_FATAL_FAILURE(SignalAndExpectEnd(*game_, c.signal, c.signalName));
        // The screenshot is written at the end of the shutdown sequence.
        EXPECT_TRUE(std::ifstream(shot).good()) << "the game did not leave through its shutdown";
        game_.reset();
    }
}

}  // namespace
}  // namespace wt
