// Entering a level in a real window: the main menu's single-player button opens the level map,
// where the graveyard's location (centre (448, 176)) is chosen and the start button (centre
// (590, 440)) loads level 0 behind the loading page; a key ends the page's wait, the window then
// shows the level's landscape (its checkered floor), and the close button ends the game with
// code 0.
#include "window_fixture.h"

namespace wt {
namespace {

constexpr int kSingleX = 100, kSingleY = 310;  // the main menu's single-player button
constexpr int kStartX = 590, kStartY = 440;    // the level map's start button
constexpr int kGraveX = 448, kGraveY = 176;    // the level map's graveyard location

// A good part of the screen is the landscape's floor, and the main menu is gone.
bool LevelShown(const Screen& s) {
    if (!s.Valid() || MenuShown(s)) return false;
    int floor = 0;
    for (uint32_t p : s.pixels) {
        const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        // The demo landscape's two floors: green, and brown.
        floor += (g > r + 15 && g > b + 40) || (r > g + 15 && g > b + 15);
    }
    return floor > 20000;
}

TEST_F(WindowTest, SinglePlayerThenStartEntersTheLevel) {
    Start({{"PLATFORM_SCREENSHOT", Path("level.png")}});
    ASSERT_TRUE(WaitForMenu()) << game_->Errors();
    EXPECT_FALSE(LevelShown(Now()));
    // Held until the menu gives way: a press released within the same game frame is no click, and
    // a loaded machine can make a frame longer than a quick click.
    ClickAt(kSingleX, kSingleY, [](const Screen& s) { return s.Valid() && !MenuShown(s); });
    ClickUntilChanged(kGraveX, kGraveY);
    ClickUntilChanged(kStartX, kStartY);
    // The loading page waits for a key.
    for (int i = 0; i < 20 && !WaitFor(LevelShown, 1.0, false); ++i)
        if (!game_->Running() || !PressKey(display_->Name(), "space"))
            break;
    ASSERT_TRUE(WaitFor(LevelShown, kStepSeconds)) << "the start button enters the level\n" << game_->Errors();
    ASSERT_TRUE(display_->RequestClose(window_));
    EXPECT_EQ(game_->Wait(kStepSeconds), 0) << game_->Errors();
    EXPECT_TRUE(LevelShown(FromPng(Path("level.png")))) << "the last frame is the level";
}

}  // namespace
}  // namespace wt
