// Entering a level in a real window: the main menu's single-player button opens the level map,
// where the graveyard's location (centre (448, 176)) is chosen and the start button (centre
// (590, 440)) loads level 0 behind the loading page; a key ends the page's wait, the window then
// shows the level's landscape (its checkered floor), and the close button ends the game with
// code 0. In the level the panel's sound button opens the volume selector over the panel, and a
// click on its bar 6 marks bars 0 to 6 only. The player turns member 0 on the spot until the view
// shows what a test looks at (members start facing a random way). The team and the zombies near
// it are told apart by their colours: the team in strong shirt colours, the zombies in pale
// grey-cyan flesh. In the view a right click on a team member names it in the hover label with
// the red pointer, and a left click on it selects that member alone; the level stands paused (the
// pause key) while the test looks for the members and runs only for each click.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// The hover label's light text on its dark band, right of the pointer and up to 30 pixels above
// it; the red pointer of a picked team member; the selection ring of the panel's faces, whose
// centres lie at these x.
constexpr uint32_t kLabelText = 0xF7F3E7, kLabelBand = 0x000000, kRedPointer = 0xDE2818, kRing = 0xFFF339;
constexpr int kFaceX[4] = {20, 155, 484, 620};
// The controlled member stands at the centre of the view, the camera following it.
constexpr int kCentreX = 320, kCentreY = 255;

int CountIn(const Screen& s, int x0, int x1, int y0, int y1, uint32_t colour) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, kHeight); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, kWidth); ++x)
            n += Near(s.At(x, y), colour);
    return n;
}

bool LabelAt(const Screen& s, int x, int y) {
    return s.Valid() && CountIn(s, x + 5, kWidth, y - 30, y, kLabelText) > 100 &&
           CountIn(s, x + 5, kWidth, y - 30, y, kLabelBand) > 500;
}
bool RedPointerAt(const Screen& s, int x, int y) {
    return s.Valid() && CountIn(s, x, x + 32, y, y + 32, kRedPointer) > 30;
}
// The faces whose selection ring shows.
std::vector<int> RingedFaces(const Screen& s) {
    std::vector<int> faces;
    for (int f = 0; s.Valid() && f < 4; ++f)
        if (CountIn(s, kFaceX[f] - 25, kFaceX[f] + 25, 424, 462, kRing) > 100)
            faces.push_back(f);
    return faces;
}
bool TeamShirt(uint32_t p) {
    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    return hi > 150 && hi - lo > 120;
}
bool ZombieFlesh(uint32_t p) {
    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    return g > 60 && std::abs(g - b) * 8 <= g && r * 10 >= g * 5 && r * 10 <= g * 8;
}
// A standing figure at (x, y): strong colours in at least 18 of the 64 rows around it, within 8
// pixels of x. The things lying on the ground (guns, boxes) are strong colours too, but a few
// rows high.
bool TallFigureAt(const Screen& s, int x, int y) {
    int rows = 0;
    for (int yy = std::max(y - 32, 0); yy < std::min(y + 32, 400); ++yy)
        for (int xx = std::max(x - 8, 0); xx < std::min(x + 9, kWidth); ++xx)
            if (TeamShirt(s.At(xx, yy))) {
                ++rows;
                break;
            }
    return rows >= 18;
}
// Where team members stand in the view (their shirts), nearest the centre first, leaving
// out the controlled member at the centre: the middle of each 16-pixel cell with enough of them
// that belongs to a standing figure.
std::vector<std::pair<int, int>> FiguresAroundTheCentre(const Screen& s) {
    std::vector<std::pair<int, int>> found;
    for (int cy = 0; cy + 16 <= 400; cy += 16)
        for (int cx = 0; cx + 16 <= kWidth; cx += 16) {
            if (cx >= 470 && cy < 150)
                continue;  // the radar
            int n = 0, sx = 0, sy = 0;
            for (int y = cy; y < cy + 16; ++y)
                for (int x = cx; x < cx + 16; ++x) {
                    if (TeamShirt(s.At(x, y))) {
                        ++n;
                        sx += x;
                        sy += y;
                    }
                }
            if (n < 12)
                continue;
            const int x = sx / n, y = sy / n;
            if ((std::abs(x - kCentreX) > 24 || std::abs(y - kCentreY) > 30) && TallFigureAt(s, x, y))
                found.push_back({x, y});
        }
    std::sort(found.begin(), found.end(), [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
        const int da = std::abs(a.first - kCentreX) + std::abs(a.second - kCentreY);
        const int db = std::abs(b.first - kCentreX) + std::abs(b.second - kCentreY);
        return da < db;
    });
    return found;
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
            f.team += TeamShirt(p);
            f.zombie += ZombieFlesh(p);
        }
    return f;
}
bool TeamAndZombiesShown(const Screen& s) {
    const Figures f = CountFigures(s);
    return f.team > 40 && f.zombie > 40;
}

// The player turns the controlled member on the spot (the Left key held, as the level starts
// under direct control) until the view shows what `seen` looks for: each member starts the level
// facing a way of its own chosen at random, and the camera looks the way the member faces.
class LevelViewTest : public WindowTest {
protected:
    bool TurnUntil(const std::function<bool(const Screen&)>& seen, double seconds) {
        if (WaitFor(seen, 0, false))
            return true;
        EXPECT_TRUE(Xdo(display_->Name(), {"keydown", "Left"}));
        const bool shown = WaitFor(seen, seconds);
        EXPECT_TRUE(Xdo(display_->Name(), {"keyup", "Left"}));
        return shown;
    }
};

TEST_F(LevelViewTest, TeamMembersAndZombiesLookApart) {
    Start({{"PLATFORM_SCREENSHOT", Path("figures.png")}});
    ASSERT_TRUE(WaitForMenu()) << game_->Errors();
    ASSERT_NO_FATAL_FAILURE(EnterLevel());
    // The team stands near member 0 and the zombies walk down the field at it: a turn on the
    // spot brings both into view.
    EXPECT_TRUE(TurnUntil(TeamAndZombiesShown, kStepSeconds)) << "team members and zombies in their own colours";
    ASSERT_TRUE(display_->RequestClose(window_));
    EXPECT_EQ(game_->Wait(kStepSeconds), 0) << game_->Errors();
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

// The level paused: the pause text over the view, centred at (320, 50) in the hover label's light
// font.
bool PausedShown(const Screen& s) {
    return s.Valid() && CountIn(s, 290, 350, 38, 62, kLabelText) > 40;
}

// The picking tests hold the level paused while they look for the figures, and let it run only
// for each click: the game picks nothing in a paused frame or the one that ends the pause, and on
// a loaded machine the members would walk away from where a screenshot saw them (they fetch
// things and fight the zombies) in the seconds the search takes.
class PickingTest : public LevelViewTest {
protected:
    // The pause key held until the level shows `paused`; pressed again when the game missed it
    // (a key released and pressed within one frame is no new press).
    void SetPaused(bool paused) {
        const auto shows = [paused](const Screen& s) { return s.Valid() && PausedShown(s) == paused; };
        bool shown = WaitFor(shows, 0, false);
        for (int i = 0; i < 10 && !shown && game_->Running(); ++i) {
            ASSERT_TRUE(Xdo(display_->Name(), {"keydown", "p"}));
            shown = WaitFor(shows, 3.0, false);
            ASSERT_TRUE(Xdo(display_->Name(), {"keyup", "p"}));
            shown = shown || WaitFor(shows, 0.3, false);
        }
        ASSERT_TRUE(WaitFor(shows, 0)) << (paused ? "the pause key pauses the level" : "the pause key ends the pause")
                                       << "\n" << game_->Errors();
    }
    // From a paused level: the pointer to (x, y), the level running, a click of `button` held until
    // `seen` holds (at most `seconds`), the level paused again. Whether `seen` held.
    bool ClickRunning(int x, int y, int button, const std::function<bool(const Screen&)>& seen, double seconds) {
        bool held = false;
        MoveTo(x, y);
        SetPaused(false);
        if (HasFatalFailure())
            return false;
        EXPECT_TRUE(HeldClick(display_->Name(), [&] { return !game_->Running() || (held = seen(Now())); }, seconds,
                              button));
        SetPaused(true);
        return held;
    }
};

// The hover label and the red pointer of a team member picked at (x, y).
std::function<bool(const Screen&)> Named(int x, int y) {
    return [x, y](const Screen& s) { return LabelAt(s, x, y) && RedPointerAt(s, x, y); };
}
// One member selected, not member 0.
bool AnotherSelected(const Screen& s) {
    const std::vector<int> faces = RingedFaces(s);
    return faces.size() == 1 && faces[0] != 0;
}

TEST_F(PickingTest, InTheViewARightClickNamesAMemberAndALeftClickSelectsIt) {
    Start({{"PLATFORM_SCREENSHOT", Path("picking.png")}});
    ASSERT_TRUE(WaitForMenu()) << game_->Errors();
    ASSERT_NO_FATAL_FAILURE(EnterLevel());
    pointerX_ = kWidth / 2;
    pointerY_ = kHeight / 2;
    ASSERT_TRUE(WaitFor([](const Screen& s) { return RingedFaces(s) == std::vector<int>{0}; }, kStepSeconds))
        << "member 0 alone is selected at the start";
    // Member 0 turned until another member stands well inside the view, clear of its edges and
    // of the panel.
    const auto memberInView = [](const Screen& s) {
        for (const auto& f : FiguresAroundTheCentre(s))
            if (f.first > 60 && f.first < 580 && f.second > 100 && f.second < 360)
                return true;
        return false;
    };
    ASSERT_TRUE(TurnUntil(memberInView, kStepSeconds)) << "another member comes into view as member 0 turns\n"
                                                      << game_->Errors();
    ASSERT_NO_FATAL_FAILURE(SetPaused(true));
    // The controlled member at the centre: a right click on its body names it, with the red
    // pointer (its thin body is tried from the chest down).
    bool centreNamed = false;
    for (int y = kCentreY - 12; y <= kCentreY + 12 && !centreNamed && game_->Running(); y += 4)
        centreNamed = ClickRunning(kCentreX, y, 3, Named(kCentreX, y), 1.0);
    ASSERT_TRUE(centreNamed) << "the right click names the member under the pointer\n" << game_->Errors();
    EXPECT_EQ(RingedFaces(Now()), std::vector<int>{0}) << "a right click selects nobody";
    // Another member: the figure nearest the centre that a right click names as a team member
    // (red pointer); a left click on it selects that member alone. The figures are looked for
    // afresh in each pause, leaving out places already tried.
    std::vector<std::pair<int, int>> tried;
    std::ostringstream attempts;  // what each attempt clicked and saw, for a failure
    bool selected = false;
    for (int attempt = 0; attempt < 12 && !selected && game_->Running(); ++attempt) {
        const Screen paused = Now();
        const std::string shot = Path("attempt-" + std::to_string(attempt + 1) + ".png");
        WritePng(shot, paused);
        std::pair<int, int> at{-1, -1};
        for (const auto& f : FiguresAroundTheCentre(paused))
            if (std::none_of(tried.begin(), tried.end(), [&](const std::pair<int, int>& t) {
                    return std::abs(t.first - f.first) + std::abs(t.second - f.second) < 8;
                })) {
                at = f;
                break;
            }
        attempts << "\n" << shot << ": ";
        if (at.first < 0) {
            // Every member in view was tried, or the members walked out of it while the level ran
            // for the clicks: member 0 turns until another stands in view again, and the search
            // starts afresh there.
            attempts << "no figure left to try; member 0 turns again";
            ASSERT_NO_FATAL_FAILURE(SetPaused(false));
            const bool again = TurnUntil(memberInView, kStepSeconds);
            ASSERT_NO_FATAL_FAILURE(SetPaused(true));
            if (!again)
                break;
            tried.clear();
            continue;
        }
        tried.push_back(at);
        attempts << "right click at (" << at.first << ", " << at.second << ")";
        if (!ClickRunning(at.first, at.second, 3, Named(at.first, at.second), 1.5)) {
            attempts << " named nobody";
            continue;
        }
        // The member may have taken a step while the level ran for the click: the left click goes
        // to the figure now nearest the named place.
        const std::pair<int, int> named = at;
        int nearest = 16;
        for (const auto& f : FiguresAroundTheCentre(Now())) {
            const int d = std::abs(f.first - named.first) + std::abs(f.second - named.second);
            if (d < nearest) {
                nearest = d;
                at = f;
            }
        }
        selected = ClickRunning(at.first, at.second, 1, AnotherSelected, 2.0);
        attempts << " named a member; left click at (" << at.first << ", " << at.second << ") "
                 << (selected ? "selected it" : "selected nobody else");
    }
    EXPECT_TRUE(selected) << "a left click on another member selects it alone" << attempts.str() << "\n"
                          << game_->Errors();
    ASSERT_TRUE(display_->RequestClose(window_));
    EXPECT_EQ(game_->Wait(kStepSeconds), 0) << game_->Errors();
}

}  // namespace
}  // namespace wt
