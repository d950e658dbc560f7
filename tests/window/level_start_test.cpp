// Entering a level in a real window: the main menu's single-player button opens the level map,
// where the graveyard's location (centre (448, 176)) is chosen and the start button (centre
// (590, 440)) loads level 0 behind the loading page; a key ends the page's wait, the window then
// shows the level's landscape (its checkered floor), and the close button ends the game with
// code 0. In the level the panel's sound button opens the volume selector over the panel, and a
// click on its bar 6 marks bars 0 to 6 only.
#include "window_fixture.h"

namespace wt {
namespace {

constexpr int kSoundX = 352, kSoundY = 468;    // the panel's sound button
constexpr int kBar6X = 276, kBar6Y = 417;      // the selector's bar 6 (bars 9 pixels apart from 222)
// The selector's picture: its frame at the corners (115, 382), (388, 382) and (115, 457) (the
// button's hover label may cover the fourth), a bar mark's green.
constexpr uint32_t kSelectorFrame = 0x948E6B, kBarMark = 0x29DF39;

bool SelectorShown(const Screen& s) {
    return s.Valid() && Near(s.At(115, 382), kSelectorFrame) && Near(s.At(388, 382), kSelectorFrame) &&
           Near(s.At(115, 457), kSelectorFrame);
}

// Marks on bars 0 and 6 (x 222 and 273 on the bars' middle row), none on bar 7 (x 285).
bool MarksUpToBar6(const Screen& s) {
    return SelectorShown(s) && Near(s.At(222, 417), kBarMark) && Near(s.At(273, 417), kBarMark) &&
           !Near(s.At(285, 417), kBarMark);
}

TEST_F(WindowTest, SinglePlayerThenStartEntersTheLevel) {
    Start({{"PLATFORM_SCREENSHOT", Path("level.png")}});
    ASSERT_TRUE(WaitForMenu()) << game_->Errors();
    EXPECT_FALSE(LevelShown(Now()));
    ASSERT_NO_FATAL_FAILURE(EnterLevel());
    ASSERT_TRUE(display_->RequestClose(window_));
    EXPECT_EQ(game_->Wait(kStepSeconds), 0) << game_->Errors();
    EXPECT_TRUE(LevelShown(FromPng(Path("level.png")))) << "the last frame is the level";
}

TEST_F(WindowTest, InTheLevelTheSoundButtonOpensTheSelectorAndABarSetsTheVolume) {
    Start({{"PLATFORM_SCREENSHOT", Path("selector.png")}});
    ASSERT_TRUE(WaitForMenu()) << game_->Errors();
    ASSERT_NO_FATAL_FAILURE(EnterLevel());
    // The level starts with the pointer in the middle of the screen.
    pointerX_ = kWidth / 2;
    pointerY_ = kHeight / 2;
    ClickAt(kSoundX, kSoundY, SelectorShown);
    ASSERT_TRUE(WaitFor(SelectorShown, kStepSeconds)) << "the sound button opens the selector\n" << game_->Errors();
    ClickAt(kBar6X, kBar6Y, MarksUpToBar6);
    ASSERT_TRUE(WaitFor(MarksUpToBar6, kStepSeconds)) << "bar 6 marks bars 0 to 6\n" << game_->Errors();
    ASSERT_TRUE(display_->RequestClose(window_));
    EXPECT_EQ(game_->Wait(kStepSeconds), 0) << game_->Errors();
}

}  // namespace
}  // namespace wt
