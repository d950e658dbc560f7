// A broken install in a real window: with data.muf cut short the game shows its fatal-error screen
// (a box at the top of the screen that toggles between black and a dark blue frame) naming the
// archive, and however it is left, with the window's close button, with the Alt+F4 the screen asks
// for (there is no window manager on the test's display to turn Alt+F4 into a close) or by
// SIGTERM, the game ends with status 1, through its own shutdown.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "window_fixture.h"

namespace wt {
namespace {

// The fatal screen's frame colour, (0, 0, 0.3).
constexpr uint32_t kFatalFrame = 0x00004D;

// The framed state of the fatal screen: its frame along the box's edges, black inside and below.
bool FatalScreenShown(const Screen& s) {
    return s.Valid() && Near(s.At(3, 3), kFatalFrame) && Near(s.At(636, 76), kFatalFrame) &&
           Near(s.At(20, 40), 0) && Near(s.At(320, 300), 0);
}

class FatalTest : public WindowTest {
protected:
    // The install again, in this test's folder, with its data.muf cut to 100000 bytes: every other
    // entry is a link to the shared install's, and the test's registry names the copy.
    void MakeBrokenInstall() {
        namespace fs = std::filesystem;
        const std::string broken = Path("install");
        fs::create_directories(broken);
        for (const fs::directory_entry& e : fs::directory_iterator(install_))
            if (e.path().filename() != "data.muf" && e.path().filename().string().rfind("registry.ini", 0) != 0)
                fs::create_symlink(e.path(), broken + "/" + e.path().filename().string());
        std::ifstream registryIn(Path("registry.ini"));
        std::string registry((std::istreambuf_iterator<char>(registryIn)), std::istreambuf_iterator<char>());
        registryIn.close();
        for (size_t at = registry.find(install_); at != std::string::npos; at = registry.find(install_, at))
            registry.replace(at, install_.size(), broken), at += broken.size();
        std::ofstream(Path("registry.ini")) << registry;
        std::ifstream in(install_ + "/data.muf", std::ios::binary);
        std::vector<char> head(100000);
        ASSERT_TRUE(in.read(head.data(), std::streamsize(head.size()))) << "the demo data.muf is too short";
        std::ofstream(broken + "/data.muf", std::ios::binary).write(head.data(), std::streamsize(head.size()));
        install_ = broken;
    }
};

TEST_F(FatalTest, ABrokenInstallsFatalScreenEndsWithStatusOneHoweverItIsLeft) {
    enum class Leave { CloseButton, AltF4, Sigterm };
    struct Case {
        const char* name;
        Leave leave;
    } const cases[] = {
        {"the close button", Leave::CloseButton},
        {"Alt+F4", Leave::AltF4},
        {"SIGTERM", Leave::Sigterm},
    };
    ASSERT_NO_FATAL_FAILURE(MakeBrokenInstall());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shot = Path("last.png");
        std::remove(shot.c_str());
        Start({{"PLATFORM_SCREENSHOT", shot}});
        ASSERT_TRUE(WaitFor(FatalScreenShown, kStartSeconds)) << game_->Errors();
        EXPECT_NE(game_->Errors().find("FATAL ERROR: Archive damaged or cut short: " + install_ + "/data.muf\n"),
                  std::string::npos)
            << game_->Errors();
        if (c.leave == Leave::CloseButton)
            ASSERT_TRUE(display_->RequestClose(window_));
        else if (c.leave == Leave::AltF4)
            ASSERT_TRUE(PressKey(display_->Name(), "alt+F4"));
        else
            ASSERT_EQ(kill(game_->Pid(), SIGTERM), 0);
        const int code = game_->Wait(kStepSeconds);
        EXPECT_EQ(code, 1) << "a fatal error is no success\n" << game_->Errors();
        EXPECT_EQ(game_->Errors().find("did not end within"), std::string::npos) << game_->Errors();
        // The screenshot is written at the end of the shutdown sequence.
        EXPECT_TRUE(std::filesystem::exists(shot)) << "the game did not leave through its shutdown";
        game_.reset();
    }
}

}  // namespace
}  // namespace wt
