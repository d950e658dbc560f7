// netpeer's record of the HUD lines that appeared in a level, fed the game's own HUD message list
// frame by frame (lines added, then the frame's draw, which orders and ages them): every machine
// must record each line once, whether it listed a few lines in one frame or in frames apart.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../hud_lines_seen.h"
#include "common/match.h"
#include "ui/gui.h"
#include "ui/hud.h"

namespace {
class HudLinesSeenTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        g_HudMessages = {};
        for (int32_t& life : g_HudMessages.life)
            life = -1;
        g_Match.levelWon = 0;
        g_Match.levelFailed = 0;
    }
};

struct Added {
    int frame;
    const char* text;
    bool chat = false;
};

// Plays `frames` frames of one machine: the lines of each frame are added, the HUD is drawn, and
// the record is fed the list.
std::vector<std::string> Play(const std::vector<Added>& added, int frames) {
    g_HudMessages = {};
    for (int32_t& life : g_HudMessages.life)
        life = -1;
    HudLinesSeen seen;
    for (int f = 1; f <= frames; ++f) {
        for (const Added& a : added)
            if (a.frame == f) {
                if (a.chat)
                    HUD_AddChatMessage(a.text);
                else
                    HUD_AddMessage(a.text);
            }
        HUD_DrawMessages();
        seen.Note(g_HudMessages);
    }
    return seen.Seen();
}

TEST_F(HudLinesSeenTest, EachLineIsSeenOnceHoweverItsFramesFall) {
    const char* kA = "Player2 picked up Pistol clip";
    const char* kB = "Player1 picked up Shotgun shells";
    const char* kC = "Player1 picked up Pistol clip";
    const char* kD = "Player1 picked up Pump shotgun";
    const char* kE = "Player2 picked up Pistol";
    const std::vector<std::string> once = {kA, kB, kC, kD, kE};
    // The host takes the three objects of the shotgun's place in three frames; a client over
    // DirectPlay may get their messages in one frame, or two of them in one.
    const struct {
        const char* machine;
        std::vector<Added> added;
    } cases[] = {
        {"three frames", {{1, kA}, {60, kB}, {61, kC}, {62, kD}, {200, kE}}},
        {"one frame", {{1, kA}, {61, kB}, {61, kC}, {61, kD}, {200, kE}}},
        {"first two in one frame", {{1, kA}, {61, kB}, {61, kC}, {62, kD}, {200, kE}}},
        {"last two in one frame", {{1, kA}, {60, kB}, {62, kC}, {62, kD}, {200, kE}}},
        {"frames apart, the first still listed", {{1, kA}, {30, kB}, {40, kC}, {45, kD}, {70, kE}}},
        {"all in one frame", {{5, kA}, {5, kB}, {5, kC}, {5, kD}, {5, kE}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Play(c.added, 300), once) << c.machine;
}

// A text listed again while it shows gets its life back: one line on screen, seen once, however
// close the two come; listed again after it went, it is seen again.
TEST_F(HudLinesSeenTest, ALineListedAgainWhileItShowsIsOneLine) {
    const char* kX = "Player1 picked up Pistol clip";
    const char* kY = "Player2: hello";
    const struct {
        const char* machine;
        std::vector<Added> added;
        std::vector<std::string> seen;
    } cases[] = {
        {"in one frame", {{1, kX}, {1, kX}}, {kX}},
        {"in the next frame", {{1, kX}, {2, kX}}, {kX}},
        {"two frames apart", {{1, kX}, {3, kX}}, {kX}},
        {"while it shows", {{1, kX}, {40, kX}}, {kX}},
        {"after it went", {{1, kX}, {60, kX}}, {kX, kX}},
        {"a chat line while it shows", {{1, kY, true}, {10, kY, true}}, {kY}},
        {"a chat line and a line", {{1, kY, true}, {2, kX}}, {kY, kX}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Play(c.added, 200), c.seen) << c.machine;
}

// A frame message lives for one draw: listed again in every frame, it is one line on screen.
TEST_F(HudLinesSeenTest, AFrameMessageShownFrameAfterFrameIsOneLine) {
    HudLinesSeen seen;
    for (int f = 0; f < 20; ++f) {
        HUD_AddFrameMessage("WAITING");
        seen.Note(g_HudMessages);
        HUD_DrawMessages();
    }
    EXPECT_EQ(seen.Seen(), std::vector<std::string>{"WAITING"});
}
}  // namespace
