// The host's game set-up screen in a real window: its back button's outline (pink, the only
// pink on the screen), found in a first run's screenshot, is where a click takes. The second run
// clicks the outline's own top-right corner pixel, the last pixel of the hit region, and the
// screen gives way to the multiplayer menu.
#include <algorithm>
#include <fstream>

#include "window_fixture.h"

namespace wt {
namespace {

// The multiplayer menu: no pink, and its first button's outline along its top edge (y 340).
bool MultiplayerMenuShown(const Screen& s) {
    if (!s.Valid() || s.Count(kNoOutline) > 0) return false;
    for (int x : {40, 300, 560})
        if (!Near(s.At(x, 340), kButtonOutline)) return false;
    return !MenuShown(s);
}

TEST_F(WindowTest, TheSetUpScreensBackOutlineOfAFirstRunIsWhereTheSecondRunClicks) {
    // First run, headless along the same pointer path (from the centre to the multiplayer
    // button, click, the host button at the same place, click): its screenshot shows the set-up.
    {
        std::ofstream script(Path("to-setup.txt"));
        script << "300 mouse move " << kMultiplayerX - kWidth / 2 << " " << kMultiplayerY - kHeight / 2 << "\n"
               << "302 mouse down 0\n303 mouse up 0\n"
               << "320 mouse down 0\n321 mouse up 0\n";
    }
    std::unique_ptr<GameRun> first =
        Run({{"PLATFORM_BACKEND", "headless"}, {"PLATFORM_INPUT", Path("to-setup.txt")}, {"PLATFORM_FRAMES", "360"},
             {"PLATFORM_SCREENSHOT", Path("setup.png")}},
            "first-stderr.txt");
    ASSERT_EQ(first->Wait(kStartSeconds), 0) << first->Errors();
    const Screen shot = FromPng(Path("setup.png"));
    ASSERT_TRUE(SetUpShown(shot)) << "the first run stops on the set-up screen";
    int maxX = -1, minY = kHeight;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (Near(shot.At(x, y), kNoOutline)) {
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
            }
    ASSERT_GE(maxX, 0);

    // Second run, in the window: the same screens, then a click on the outline's top-right
    // corner.
    Start();
    ASSERT_TRUE(WaitForMenu()) << game_->Errors();
    ClickAt(kMultiplayerX, kMultiplayerY, MultiplayerMenuShown);
    ASSERT_TRUE(WaitFor(MultiplayerMenuShown, kStepSeconds)) << game_->Errors();
    ClickAt(kHostX, kHostY, SetUpShown);
    ASSERT_TRUE(WaitFor(SetUpShown, kStepSeconds)) << game_->Errors();
    ClickAt(maxX, minY, MultiplayerMenuShown);
    EXPECT_TRUE(WaitFor(MultiplayerMenuShown, kStepSeconds))
        << "a click at (" << maxX << ", " << minY << ") leaves the set-up screen\n" << game_->Errors();
    ASSERT_TRUE(display_->RequestClose(window_));
    EXPECT_EQ(game_->Wait(kStepSeconds), 0) << game_->Errors();
}

}  // namespace
}  // namespace wt
