// A game that joined another's network game, played its level and left it by Esc then YES hosts a
// game of its own, and its set-up screen answers: each `>>` (level, frag limit, time limit) steps
// its value and announces the change in the screen's chat log. The window's game is the joiner,
// driven by X input as a player drives it; the other machine, headless, hosts the first game (the
// graveyard), starts it once both are listed, takes a character and says ready.
// The pointer is followed as the player's eye follows it: relative moves from where the game put
// it, and a level start puts it on the panel's centre button, not at the centre of the screen. A
// script that counted from the centre there clicked below the leave dialog's YES, and after the
// level every click on the set-up screen's arrows at the top landed 198 pixels low, while START at
// the bottom still took its click at the screen's edge.
#include <filesystem>
#include <fstream>

#include "window_fixture.h"

namespace wt {
namespace {

#ifdef GHOULDEN_NETPEER
// A portrait and the ready button of the character screen.
constexpr int kPortraitX = 80, kPortraitY = 30, kReadyX = 560, kReadyY = 460;
// Where a level start puts the pointer: the panel's centre button.
constexpr int kLevelPointerX = 320, kLevelPointerY = 438;
// The set-up screen's `>>` of the level, the frag limit and the time limit (x 610, rows 40, 65,
// 90), each row's value (x 230..590), and the chat log (y 290..396).
constexpr int kArrowUpX = 610;

struct Rect {
    int x0, y0, x1, y1;
};

bool SameIn(const Screen& a, const Screen& b, Rect r) {
    if (!a.Valid() || !b.Valid()) return false;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            if (a.At(x, y) != b.At(x, y)) return false;
    return true;
}
int CountIn(const Screen& s, uint32_t colour, Rect r) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) n += Near(s.At(x, y), colour);
    return n;
}

// The staging, set-up and character screens: the back button's pink outline.
bool BackShown(const Screen& s) {
    return s.Valid() && s.Count(kNoOutline) > 400;
}
// The character screen: its 54 portraits' yellow frames.
bool CharacterScreenShown(const Screen& s) {
    return s.Valid() && s.Count(kButtonOutline) > 5000;
}
// The leave dialog in the level: its YES and NO outlines around the middle of the screen (the
// panel's ellipses are of the same green).
bool LeaveDialogShown(const Screen& s) {
    const Rect middle{300, 220, 420, 260};
    return s.Valid() && CountIn(s, kYesOutline, middle) > 40 && CountIn(s, kNoOutline, middle) > 40;
}

class SecondHostingTest : public WindowTest {
protected:
    // A click at (x, y) held until the picture within `r` changes; false when it never did.
    // `kept` takes the picture from just before the press (the pointer already there).
    bool ClickChanges(int x, int y, Rect r, double seconds, Screen* kept = nullptr) {
        MoveTo(x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const Screen before = Now();
        if (kept) *kept = before;
        bool changed = false;
        EXPECT_TRUE(HeldClick(display_->Name(), [&] {
            changed = !game_->Running() || !SameIn(before, Now(), r);
            return changed;
        }, seconds));
        return changed && game_->Running();
    }
};

TEST_F(SecondHostingTest, AGameThatJoinedAndLeftALevelHostsWithArrowsThatAnswer) {
    const int port = FreePort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(WriteRegistry(install_ + "/registry.ini", Path("registry.ini"), port));
    ASSERT_TRUE(WriteRegistry(install_ + "/registry.ini", Path("host-registry.ini"), port));
    // The other machine hosts: multiplayer, host (the same place), and the level's `<<` three
    // times, from the mall (level 4, a new install's) to the graveyard. It starts the game, takes
    // character 0 (its folder is "p1") and says ready once two players are listed.
    const std::string hostDir = Path("p1");
    std::filesystem::create_directories(hostDir);
    {
        std::ofstream script(Path("host.txt"));
        script << "0 pace 20\n"
               << "300 mouse move " << kMultiplayerX - kWidth / 2 << " " << kMultiplayerY - kHeight / 2 << "\n"
               << "302 mouse down 0\n303 mouse up 0\n320 mouse down 0\n321 mouse up 0\n"
               << "330 mouse move " << 210 - kMultiplayerX << " " << 40 - kMultiplayerY << "\n"
               << "340 mouse down 0\n341 mouse up 0\n350 mouse down 0\n351 mouse up 0\n"
               << "360 mouse down 0\n361 mouse up 0\n";
    }
    GameRun host(hostDir, display_->Name(),
                 {{"PLATFORM_BACKEND", "headless"},
                  {"PLATFORM_REGISTRY", Path("host-registry.ini")},
                  {"PLATFORM_HOST_ADDRESS", "127.0.0.1"},
                  {"PLATFORM_INPUT", Path("host.txt")},
                  {"NETPEER_PLAYERS", "2"},
                  {"NETPEER_START", "400"},
                  {"NETPEER_SELECT", "400 420"}},
                 Path("host-stderr.txt"), {GHOULDEN_NETPEER, Path("host-digest.txt")});
    ASSERT_TRUE(host.Started());

    // The window's game joins: multiplayer, join a game, and the staging screen's join, clicked
    // again until its button turns into leave (the host's session may be listed later).
    Start({{"PLATFORM_HOST_ADDRESS", "127.0.0.1"}});
    ASSERT_TRUE(WaitForMenu()) << game_->Errors();
    ClickAt(kMultiplayerX, kMultiplayerY, [](const Screen& s) { return s.Valid() && !MenuShown(s); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ClickAt(kJoinMenuX, kJoinMenuY, BackShown);
    ASSERT_TRUE(WaitFor(BackShown, kStepSeconds)) << game_->Errors();
    const Rect joinButton{10, 60, 70, 80};
    const auto joinBy = std::chrono::steady_clock::now() + std::chrono::seconds(long(kStartSeconds));
    bool joined = false;
    while (!joined && host.Running() && std::chrono::steady_clock::now() < joinBy)
        joined = ClickChanges(kJoinX, kJoinY, joinButton, 2.0) || CharacterScreenShown(Now());
    ASSERT_TRUE(joined) << "the staging screen's join never took\n" << host.Errors() << game_->Errors();

    // The host starts; a portrait, then ready, and the level loads on both machines.
    ASSERT_TRUE(WaitFor(CharacterScreenShown, kStartSeconds)) << host.Errors() << game_->Errors();
    ClickUntilChanged(kPortraitX, kPortraitY);
    ClickUntilChanged(kReadyX, kReadyY);
    ASSERT_TRUE(WaitFor(LevelShown, kStartSeconds)) << host.Errors() << game_->Errors();

    // Leave by Esc, then YES, counting from where the level start put the pointer.
    pointerX_ = kLevelPointerX;
    pointerY_ = kLevelPointerY;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(PressKey(display_->Name(), "Escape"));
    ASSERT_TRUE(WaitFor(LeaveDialogShown, kStepSeconds)) << game_->Errors();
    ClickAt(kYesX, kAnswerY, [](const Screen& s) { return !LeaveDialogShown(s); });
    ASSERT_TRUE(WaitFor(MenuShown, kStartSeconds)) << "YES leaves the level for the main menu\n" << game_->Errors();

    // Host a game: multiplayer, host.
    ClickAt(kMultiplayerX, kMultiplayerY, [](const Screen& s) { return s.Valid() && !MenuShown(s); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ClickAt(kMultiplayerX, kMultiplayerY, BackShown);
    ASSERT_TRUE(WaitFor(BackShown, kStepSeconds)) << game_->Errors();
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // Each `>>` steps its value and announces it in the chat log.
    const Rect chatLog{5, 290, 635, 396};
    for (const auto& [row, what] : {std::pair<int, const char*>{40, "level"}, {65, "frag limit"}, {90, "time limit"}}) {
        const Rect value{230, row - 10, 590, row + 10};
        Screen before;
        EXPECT_TRUE(ClickChanges(kArrowUpX, row, value, kStepSeconds, &before))
            << "the " << what << "'s >> changed nothing\n" << game_->Errors();
        EXPECT_TRUE(WaitFor([&](const Screen& s) { return !SameIn(before, s, chatLog); }, kStepSeconds))
            << "the " << what << "'s >> announced no line\n" << game_->Errors();
    }
    ASSERT_TRUE(display_->RequestClose(window_));
    EXPECT_EQ(game_->Wait(kStepSeconds), 0) << game_->Errors();
}
#endif

}  // namespace
}  // namespace wt
