// A game whose window or display goes away ends by itself: another client destroys its window
// (as `xdotool windowclose` does), or the X server it shows on ends. Either way the program ends
// with a non-zero exit code and one line on standard error saying why, and never hangs in its own
// shutdown: it leaves through its shutdown sequence, whose end writes the screenshot asked for,
// and not through the watchdog (its line says so; here it waits 60 s, see game_run.cpp). How long
// the end takes is not looked at: a loaded machine makes it seconds.
#include <filesystem>
#include <string>

#include "window_fixture.h"

namespace wt {
namespace {


// The lines of `text` that contain `part`.
int LinesWith(const std::string& text, const std::string& part) {
    int n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        n += text.substr(start, end - start).find(part) != std::string::npos;
        start = end + 1;
    }
    return n;
}

TEST_F(WindowTest, TheGameEndsWhenAnotherClientDestroysItsWindow) {
    Start({{"PLATFORM_SCREENSHOT", Path("last.png")}});
    ASSERT_TRUE(WaitForMenu()) << game_->Errors();
    ASSERT_TRUE(Xdo(display_->Name(), {"windowclose", std::to_string(window_)}));
    const int code = game_->Wait(kHangSeconds);
    EXPECT_NE(code, -2) << "the game still runs " << kHangSeconds << " s after its window went\n" << game_->Errors();
    EXPECT_GT(code, 0) << "a lost window is an error\n" << game_->Errors();
    EXPECT_EQ(LinesWith(game_->Errors(), "window is lost"), 1) << game_->Errors();
    EXPECT_EQ(LinesWith(game_->Errors(), "did not end within"), 0) << "the watchdog ended the game\n" << game_->Errors();
    EXPECT_TRUE(std::filesystem::exists(Path("last.png"))) << "the game did not leave through its shutdown";
}

TEST_F(WindowTest, TheGameEndsWhenItsXServerEnds) {
    Start({{"PLATFORM_SCREENSHOT", Path("last.png")}});
    ASSERT_TRUE(WaitForMenu()) << game_->Errors();
    // Closes the test's own connection, then ends the server and waits for it to be gone.
    display_.reset();
    const int code = game_->Wait(kHangSeconds);
    EXPECT_NE(code, -2) << "the game still runs " << kHangSeconds << " s after its display ended\n"
                        << game_->Errors();
    EXPECT_GT(code, 0) << "a lost display is an error\n" << game_->Errors();
    EXPECT_EQ(LinesWith(game_->Errors(), "display is lost"), 1) << game_->Errors();
    EXPECT_EQ(LinesWith(game_->Errors(), "did not end within"), 0) << "the watchdog ended the game\n" << game_->Errors();
    EXPECT_TRUE(std::filesystem::exists(Path("last.png"))) << "the game did not leave through its shutdown";
}

}  // namespace
}  // namespace wt
