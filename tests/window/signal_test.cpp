// SIGTERM and SIGINT end the game in a window wherever it is: in the main menu, with the quit
// dialog open, and in a level. The program goes through its own shutdown and is gone within a few
// seconds, with the shell's code for the signal (128 + its number) and one line saying so.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "window_fixture.h"

namespace wt {
namespace {

constexpr double kEndSeconds = 5;
constexpr int kExitX = 30, kExitY = 460;  // the main menu's EXIT button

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
        Start();
        ASSERT_TRUE(WaitForMenu()) << game_->Errors();
        if (c.where == Where::Dialog) {
            ClickAt(kExitX, kExitY, DialogShown);
            ASSERT_TRUE(WaitFor(DialogShown, kStepSeconds)) << game_->Errors();
        } else if (c.where == Where::Level) {
            ASSERT_NO_FATAL_FAILURE(EnterLevel());
        }
        const pid_t pid = GameProcess();
        ASSERT_GT(pid, 0) << "the game's process is not found";
        ASSERT_EQ(kill(pid, c.signal), 0);
        const int code = game_->Wait(kEndSeconds);
        EXPECT_EQ(code, 128 + c.signal) << game_->Errors();
        EXPECT_NE(game_->Errors().find(std::string("platform: ") + c.signalName + " received"), std::string::npos)
            << game_->Errors();
        game_.reset();
        pointerX_ = kWidth / 2, pointerY_ = kHeight / 2;
    }
}

}  // namespace
}  // namespace wt
