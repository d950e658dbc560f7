// The README's walk-through of the graveyard (level 0, "The graveyard, step by step"), played in a
// real window as written there, from whichever way member 1 happens to face at the start. M shows
// the eyeball, whose number tells which way member 1 faces; Left or Right turns it until the
// number reads 32 and Up held for 1.5 seconds walks it back towards the near wall, away from the
// other members, over the pistol lying there (its ammunition bar fills); Left turns it to 48 and
// Up held for 3 seconds walks it along that wall into the field's right half; Left turns it to 0
// and Up held until the picture fades walks it up the field into the goal box, the radar shown
// again to see member 1's place at the win (its last frame before the fade): alive, in the goal
// box. The level ends won: the
// window shows the cleared page (the headless play's golden picture of it). The game
// runs on real time in a window, as a player sees it: the turns are watched on the eyeball.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "window_fixture.h"

namespace wt {
namespace {

// The eyeball picture (52 x 52, drawn at (584, 4)): a white ring with the blue pupil 17 pixels
// from its centre (610, 30), at 5.65 degrees a frame anticlockwise from the top (the way member 1
// faces, seen from above with up the field at the top: 16 on the left, 48 on the right).
constexpr int kEyeX = 610, kEyeY = 30;
constexpr uint32_t kPupil = 0x3C6EFA;

// The eyeball frame the window shows (the pupil's angle), or -1 when no pupil shows.
int EyeballFrame(const Screen& s) {
    if (!s.Valid()) return -1;
    int n = 0, sx = 0, sy = 0;
    for (int y = kEyeY - 24; y <= kEyeY + 24; ++y)
        for (int x = kEyeX - 24; x <= kEyeX + 24; ++x) {
            const int dx = x - kEyeX, dy = y - kEyeY, d = dx * dx + dy * dy;
            if (d >= 10 * 10 && d <= 23 * 23 && Near(s.At(x, y), kPupil)) {
                ++n;
                sx += dx;
                sy += dy;
            }
        }
    if (n < 20) return -1;
    double degrees = std::atan2(-double(sx) / n, -double(sy) / n) * 180.0 / 3.14159265358979;
    if (degrees < 0) degrees += 360.0;
    return int(std::lround(degrees / 5.65)) % 64;
}

// Member 1's ammunition bar in the panel (from (52, 462), 10 high): filled in orange while it
// holds a loaded gun, empty with bare hands.
constexpr uint32_t kAmmoBar = 0xF0A028;
bool GunInHand(const Screen& s) {
    if (!s.Valid()) return false;
    int n = 0;
    for (int x = 54; x < 100; ++x) n += Near(s.At(x, 466), kAmmoBar);
    return n > 40;
}

// The radar (shown again by M for the last walk), centred on member 1's blip at (585, 55), shows
// the humans round it as green blips; once the level is won the radar keeps the frame of the win.
// The graveyard's four humans stand at the far end of the field, beyond the goal box's near edge
// by 600 to 700 units: at the win, member 1 in the box has the nearest of them about 9 pixels
// from its blip, while from the team's start, 2000 units from them, they show 25 pixels or more
// away. The distance from the radar's centre to the nearest green blip's middle, in pixels; a
// large number when none shows.
constexpr int kRadarX = 585, kRadarY = 55;
constexpr uint32_t kHumanBlip = 0x28DC3C;
double NearestHumanOnRadar(const Screen& s) {
    double nearest = 1e9;
    if (!s.Valid()) return nearest;
    std::vector<bool> seen(s.pixels.size(), false);
    auto green = [&](int x, int y) {
        const int dx = x - kRadarX, dy = y - kRadarY;
        return dx * dx + dy * dy < 48 * 48 && Near(s.At(x, y), kHumanBlip);
    };
    for (int y = kRadarY - 48; y <= kRadarY + 48; ++y)
        for (int x = kRadarX - 48; x <= kRadarX + 48; ++x) {
            if (seen[size_t(y) * kWidth + size_t(x)] || !green(x, y)) continue;
            // One blip: the green pixels joined to this one.
            std::vector<std::pair<int, int>> todo{{x, y}};
            seen[size_t(y) * kWidth + size_t(x)] = true;
            double sx = 0, sy = 0;
            int n = 0;
            while (!todo.empty()) {
                const auto [px, py] = todo.back();
                todo.pop_back();
                sx += px;
                sy += py;
                ++n;
                for (const auto& [qx, qy] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}})
                    if (!seen[size_t(qy) * kWidth + size_t(qx)] && green(qx, qy)) {
                        seen[size_t(qy) * kWidth + size_t(qx)] = true;
                        todo.push_back({qx, qy});
                    }
            }
            nearest = std::min(nearest, std::hypot(sx / n - kRadarX, sy / n - kRadarY));
        }
    return nearest;
}

// Member 1's health bar in the panel (from (3, 461), 10 high): green while it lives.
constexpr uint32_t kHealthBar = 0x28DC3C;
bool MemberOneAlive(const Screen& s) {
    if (!s.Valid()) return false;
    int n = 0;
    for (int x = 4; x < 20; ++x) n += Near(s.At(x, 466), kHealthBar);
    return n > 10;
}

// The cleared page: nearly every pixel as in its golden picture (the pointer may stand elsewhere).
bool PageShown(const Screen& s, const Screen& golden) {
    if (!s.Valid() || !golden.Valid()) return false;
    size_t same = 0;
    for (size_t i = 0; i < s.pixels.size(); ++i) same += Near(s.pixels[i], golden.pixels[i]);
    return same * 100 >= s.pixels.size() * 98;
}

class WalkthroughTest : public WindowTest {
protected:
    // The README's "turn until the eye reads ...": Left or Right, whichever way is shorter (Left
    // counts the eye's number up, Right down). The key is held until the eye reads one of `aim`,
    // the middle of the README's range, or has passed it; a number passed by is come back to with
    // short taps of the other key, as the README says. A tap is timed, not held until the eye
    // changes: on a loaded machine a screenshot takes long enough for the eye to turn past a
    // range three numbers wide. A tap the game missed (pressed and released within one of its
    // frames) is pressed again a little longer. Taps aim for `aim`; after a dozen that bounced
    // round it, any number of the README's `range` is taken, as a player would.
    bool TurnUntil(const std::set<int>& aim, const std::set<int>& range) {
        // Steps up (positive) or down from `frame` to the nearest number of `frames`.
        const auto way = [](int frame, const std::set<int>& frames) {
            int best = 64;
            for (int f : frames) {
                const int up = ((f - frame) % 64 + 64) % 64, down = up - 64;
                for (int d : {up, down})
                    if (std::abs(d) < std::abs(best)) best = d;
            }
            return best;
        };
        // The number once the eye has stopped: two readings in a row alike.
        const auto settled = [this] {
            int last = EyeballFrame(Now());
            for (int i = 0; i < 20 && last >= 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                const int now = EyeballFrame(Now());
                if (now == last) break;
                last = now;
            }
            return last;
        };
        int frame = settled();
        if (frame < 0) return false;
        if (aim.count(frame)) return true;
        const int first = way(frame, aim);
        const std::string firstKey = first > 0 ? "Left" : "Right";
        if (!Xdo(display_->Name(), {"keydown", firstKey})) return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end && game_->Running()) {
            const int now = EyeballFrame(Now());
            if (now < 0 || aim.count(now) || (way(now, aim) > 0) != (first > 0)) break;
        }
        if (!Xdo(display_->Name(), {"keyup", firstKey})) return false;
        int tapMs = 40;
        frame = settled();
        for (int taps = 0; taps < 40 && frame >= 0 && game_->Running(); ++taps) {
            if (aim.count(frame) || (taps >= 12 && range.count(frame))) return true;
            const std::string key = way(frame, aim) > 0 ? "Left" : "Right";
            if (!Xdo(display_->Name(), {"keydown", key})) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(tapMs));
            if (!Xdo(display_->Name(), {"keyup", key})) return false;
            const int after = settled();
            if (after == frame) tapMs = std::min(tapMs + 40, 400);
            frame = after;
        }
        return frame >= 0 && range.count(frame);
    }
    bool Hold(const std::string& key, double seconds) {
        if (!Xdo(display_->Name(), {"keydown", key})) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(long(seconds * 1000)));
        return Xdo(display_->Name(), {"keyup", key});
    }
};

TEST_F(WalkthroughTest, TheReadmesStepsWinTheGraveyard) {
    const Screen cleared = FromPng(CLEARED_PAGE_PNG);
    ASSERT_TRUE(cleared.Valid()) << CLEARED_PAGE_PNG;
    Start({{"PLATFORM_SCREENSHOT", Path("last.png")}});
    ASSERT_TRUE(WaitForMenu()) << game_->Errors();
    ASSERT_NO_FATAL_FAILURE(EnterLevel());
    // 1. M: the eyeball in place of the radar.
    ASSERT_TRUE(PressKey(display_->Name(), "m"));
    ASSERT_TRUE(WaitFor([](const Screen& s) { return EyeballFrame(s) >= 0; }, kStepSeconds)) << game_->Errors();
    // Member 1 starts bare-handed: looked at before the first turn, since on a busy machine a long
    // turn can already bring it over the pistol that lies half a square behind it.
    const Screen start = Now();
    WritePng(Path("start.png"), start);
    EXPECT_FALSE(GunInHand(start)) << "member 1 starts bare-handed; the window showed " << Path("start.png");
    // 2., 3. Back towards the near wall, away from the other members, for 1.5 seconds, over the
    // pistol and its ammunition.
    ASSERT_TRUE(TurnUntil({31, 32, 33}, {29, 30, 31, 32, 33, 34, 35})) << "towards the near wall\n" << game_->Errors();
    ASSERT_TRUE(Hold("Up", 1.5));
    EXPECT_TRUE(WaitFor(GunInHand, kStepSeconds)) << "member 1 took the pistol\n" << game_->Errors();
    // 4., 5. Along the near wall into the field's right half, for 3 seconds.
    ASSERT_TRUE(TurnUntil({47, 48, 49}, {45, 46, 47, 48, 49, 50, 51})) << "towards the right wall\n" << game_->Errors();
    ASSERT_TRUE(Hold("Up", 3.0));
    // 6. Up the field.
    ASSERT_TRUE(TurnUntil({63, 0, 1}, {61, 62, 63, 0, 1, 2, 3})) << "up the field\n" << game_->Errors();
    // 7. Up until the panel vanishes and the picture goes: into the goal box. M first shows the radar again, which
    // keeps member 1's place at the win: member 1, alive, stands in the goal box.
    ASSERT_TRUE(PressKey(display_->Name(), "m"));
    ASSERT_TRUE(WaitFor([](const Screen& s) { return EyeballFrame(s) < 0; }, kStepSeconds)) << game_->Errors();
    ASSERT_TRUE(Xdo(display_->Name(), {"keydown", "Up"}));
    Screen won;
    const bool faded = WaitFor([&](const Screen& s) {
        if (s.Valid() && LevelShown(s)) won = s;
        return s.Valid() && !LevelShown(s);
    }, 30);
    ASSERT_TRUE(Xdo(display_->Name(), {"keyup", "Up"}));
    ASSERT_TRUE(faded) << game_->Errors();
    WritePng(Path("won.png"), won);
    EXPECT_TRUE(MemberOneAlive(won)) << "member 1 lives at the win; the window showed " << Path("won.png");
    const double human = NearestHumanOnRadar(won);
    EXPECT_LE(human, 12.0) << "member 1 stands in the goal box at the win, by the humans standing beyond it: the "
                              "nearest is " << human << " pixels away on the radar; the window showed " << Path("won.png");
    // The level is won: its cleared page shows.
    EXPECT_TRUE(WaitFor([&](const Screen& s) { return PageShown(s, cleared); }, kStepSeconds))
        << "the cleared page\n" << game_->Errors();
    ASSERT_TRUE(display_->RequestClose(window_));
    EXPECT_EQ(game_->Wait(kStepSeconds), 0) << game_->Errors();
}

}  // namespace
}  // namespace wt
