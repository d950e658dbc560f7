// Entering a level in a real window: the main menu's single-player button opens the level map,
// where the graveyard's location (centre (448, 176)) is chosen and the start button (centre
// (590, 440)) loads level 0 behind the loading page; a key ends the page's wait, the window then
// shows the level's landscape (its checkered floor), and the close button ends the game with
// code 0. In the level the panel's sound button opens the volume selector over the panel, and a
// click on its bar 6 marks bars 0 to 6 only. The team and the zombies near it are told apart by
// their colours: the team in strong shirt colours, the zombies in pale grey-cyan flesh.
#include <algorithm>
#include <cstdlib>

#include "window_fixture.h"

namespace wt {
namespace {

constexpr int kSingleX = 100, kSingleY = 310;  // the main menu's single-player button
constexpr int kStartX = 590, kStartY = 440;    // the level map's start button
constexpr int kGraveX = 448, kGraveY = 176;    // the level map's graveyard location
constexpr int kSoundX = 352, kSoundY = 468;    // the panel's sound button
constexpr int kBar6X = 276, kBar6Y = 417;      // the selector's bar 6 (bars 9 pixels apart from 222)
// The selector's picture: its frame at the corners (115, 382), (388, 382) and (115, 457) (the
// button's hover label may cover the fourth), a bar mark's green.
constexpr uint32_t kSelectorFrame = 0x948E6B, kBarMark = 0x29DF39;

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

// Pixels of the 3D view (left of the radar, above the panel) by what shows there: a team
// member's shirt (a strong colour: red, yellow, blue or magenta) and a zombie's flesh (pale
// grey-cyan: green and blue alike, red well below them). The landscape has neither.
struct Figures {
    int team = 0, zombie = 0;
};
Figures CountFigures(const Screen& s) {
    Figures f;
    if (!s.Valid()) return f;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (x >= 470 && y < 150) continue;  // the radar
            const uint32_t p = s.At(x, y);
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
            f.team += hi > 150 && hi - lo > 120;
            f.zombie += g > 60 && std::abs(g - b) * 8 <= g && r * 10 >= g * 5 && r * 10 <= g * 8;
        }
    return f;
}
bool TeamAndZombiesShown(const Screen& s) {
    const Figures f = CountFigures(s);
    return f.team > 40 && f.zombie > 40;
}

TEST_F(WindowTest, TeamMembersAndZombiesLookApart) {
    Start({{"PLATFORM_SCREENSHOT", Path("figures.png")}});
    ASSERT_TRUE(WaitForMenu()) << game_->Errors();
    ClickAt(kSingleX, kSingleY, [](const Screen& s) { return s.Valid() && !MenuShown(s); });
    ClickUntilChanged(kGraveX, kGraveY);
    ClickUntilChanged(kStartX, kStartY);
    for (int i = 0; i < 20 && !WaitFor(LevelShown, 1.0, false); ++i)
        if (!game_->Running() || !PressKey(display_->Name(), "space"))
            break;
    ASSERT_TRUE(WaitFor(LevelShown, kStepSeconds)) << game_->Errors();
    // The team stands in view from the start; zombies walk in.
    EXPECT_TRUE(WaitFor(TeamAndZombiesShown, kStepSeconds)) << "team members and zombies in their own colours";
    ASSERT_TRUE(display_->RequestClose(window_));
    EXPECT_EQ(game_->Wait(kStepSeconds), 0) << game_->Errors();
}

TEST_F(WindowTest, InTheLevelTheSoundButtonOpensTheSelectorAndABarSetsTheVolume) {
    Start({{"PLATFORM_SCREENSHOT", Path("selector.png")}});
    ASSERT_TRUE(WaitForMenu()) << game_->Errors();
    ClickAt(kSingleX, kSingleY, [](const Screen& s) { return s.Valid() && !MenuShown(s); });
    ClickUntilChanged(kGraveX, kGraveY);
    ClickUntilChanged(kStartX, kStartY);
    for (int i = 0; i < 20 && !WaitFor(LevelShown, 1.0, false); ++i)
        if (!game_->Running() || !PressKey(display_->Name(), "space"))
            break;
    ASSERT_TRUE(WaitFor(LevelShown, kStepSeconds)) << game_->Errors();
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
