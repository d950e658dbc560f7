// The level flow's rules: the in-level frame's fades, pause, match clock and latch, and a member
// key in a network team game; the load
// barrier over the loopback hub (three machines, a stranger, the waiting screen's dots, the
// time-out, no barrier without settings); the network level rotation; the story movies; the CD
// track of a level id from outside; the page body's word wrap; and the confirm window's yes and
// no buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "interface_fixture.h"
#include "testsupport/loopback_hub.h"
#include "net/msg.h"
#include "net/net_state.h"
#include "shell/inp.h"
#include "ui/fe.h"
#include "ui/fe_load_save.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_options.h"
#include "ui/fe_screens.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_flow.h"
#include "ui/hud_windows.h"
#include "ui/keymap.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "world_fixture.h"

namespace {

using Calls = std::vector<std::string>;

// Returns the trace entries that begin with `prefix`, in logged order; `rfind(prefix, 0) == 0`
// matches only at position 0, so "LVL_FinishLevel" also catches "LVL_FinishLevel(0,0)".
Calls Traced(const std::string& prefix) {
    Calls out;
    for (const std::string& e : TRC_TraceLog())
        if (e.rfind(prefix, 0) == 0)
            out.push_back(e);
    return out;
}

// The in-level frame over the world harness, with no window open (the exchange with the world is
// then a no-op) and the game clock under the test's hand.
class HudFrameTest : public WorldTest {
protected:
    // Each test starts inside a single-player level with no key or button held, no end pending and
    // tracing cleared, so every trace and fog value comes from the test's own frames.
    void SetUp() override {
        WorldTest::SetUp();
        GUI_Reset();
        HUD_ForgetWindows();
        g_ConfirmWindow = -1;
        CFG_SetDefaultKeys();
        for (int k = 0; k < INP_KEY_COUNT; ++k)
            INP_SetKeyState(k, 0);
        INP_SetMouseButton(0);
        g_Match.inLevel = 1;
        g_Match.mpGameRunning = 0;
        g_Match.levelWon = g_Match.levelFailed = g_Match.levelEndTime = 0;
        g_Match.halted = 0;
        g_LevelFrameCount = 50;
        HUD_ResetFrameState();
        // The fades scale the fog down from white, so the expected colours in the fade tests are
        // fractions of 1.0.
        g_FogColour[0] = g_FogColour[1] = g_FogColour[2] = 1.0f;
        // With one millisecond per frame, the number of HUD_Frame calls equals the level-end time
        // in milliseconds.
        g_GameClock.deltaMs = 1;
        // The request is reset to not pending; tests read `pending` and `won` to see whether the
        // frame asked for the level to end.
        g_LevelEndRequest = {0, 0, -1};
        TRC_TraceEnable(true);
        TRC_TraceClear();
    }
    void TearDown() override {
        TRC_TraceEnable(false);
        for (int k = 0; k < INP_KEY_COUNT; ++k)
            INP_SetKeyState(k, 0);
        g_Match = MatchState{};
        g_LevelEndRequest = {0, 0, -1};
        WorldTest::TearDown();
    }
    // Marks every message line free (life -1, empty text), so any line that FrameMessage finds
    // afterwards was written by the next frame.
    void ClearMessages() {
        for (int i = 0; i < HUD_MESSAGE_LINES; ++i) {
            g_HudMessages.text[i][0] = '\0';
            g_HudMessages.life[i] = -1;
        }
    }
    // Returns the first non-empty line with life 0, or "" if the frame wrote none.
    std::string FrameMessage() {
        for (int i = 0; i < HUD_MESSAGE_LINES; ++i)
            if (g_HudMessages.life[i] == 0 && g_HudMessages.text[i][0])
                return g_HudMessages.text[i];
        return "";
    }
};

// A failed level first drains green and blue to 0 by 1000 ms, holds red until 5000 ms, then drains
// red by 6000 ms; the end comes on the first frame past 6500 ms.
TEST_F(HudFrameTest, ALostLevelFadesGreenAndBlueFirstAndEndsAt6501Ms) {
    g_Match.levelFailed = 1;
    struct Stop {
        int ms;
        float r, g, b;
    };
    const Stop stops[] = {{1, 1.0f, 0.999f, 0.999f}, {500, 1.0f, 0.5f, 0.5f}, {1000, 1.0f, 0.0f, 0.0f},
                          {5000, 1.0f, 0.0f, 0.0f},  {5500, 0.5f, 0.0f, 0.0f}, {6000, 0.0f, 0.0f, 0.0f}};
    int ms = 0;
    for (const Stop& s : stops) {
        while (ms < s.ms) {
            HUD_Frame();
            ++ms;
        }
        EXPECT_EQ(g_Match.levelEndTime, s.ms);
        EXPECT_NEAR(g_FogColour[0], s.r, 0.01f) << s.ms;
        EXPECT_NEAR(g_FogColour[1], s.g, 0.01f) << s.ms;
        EXPECT_NEAR(g_FogColour[2], s.b, 0.01f) << s.ms;
    }
    // At 6500 ms the level has not ended yet: the end needs a time strictly greater than 6500.
    while (ms < 6500) {
        HUD_Frame();
        ++ms;
    }
    EXPECT_EQ(Traced("LVL_FinishLevel"), Calls{}) << "not before 6501 ms";
    EXPECT_EQ(g_LevelEndDue, 0);
    // The 6501st frame calls LVL_FinishLevel(0,0) and marks the end due; the next frame must not
    // call it a second time.
    HUD_Frame();
    EXPECT_EQ(Traced("LVL_FinishLevel"), Calls{"LVL_FinishLevel(0,0)"});
    EXPECT_EQ(g_LevelEndDue, 1);
    EXPECT_EQ(g_LevelEndRequest.pending, 1);
    EXPECT_EQ(Traced("CAM_Command").size(), 6501u) << "the camera turns every failed frame";
    HUD_Frame();
    EXPECT_EQ(Traced("LVL_FinishLevel").size(), 1u) << "the level ends once";
}

// At 100 ms a frame, 15 frames reach exactly 1500 ms with the fog already black but the end not
// due; the 16th frame passes 1500 and ends the level.
TEST_F(HudFrameTest, AWonLevelEndsAfter1500Ms) {
    g_Match.levelWon = 1;
    g_GameClock.deltaMs = 100;
    for (int i = 0; i < 15; ++i)
        HUD_Frame();
    EXPECT_EQ(g_Match.levelEndTime, 1500);
    EXPECT_EQ(g_LevelEndDue, 0) << "at 1500 ms the fade still runs";
    EXPECT_NEAR(g_FogColour[0], 0.0f, 0.001f);
    HUD_Frame();
    EXPECT_EQ(g_LevelEndDue, 1);
}

// Key 25 held over 25 frames toggles the pause only on its first frame, and the halted tint stays
// at (0.3, 0.3, 1.0).
TEST_F(HudFrameTest, HeldPauseTogglesOnceAndTheHaltedTintKeepsBlue) {
    INP_SetKeyState(25, 1);
    for (int i = 0; i < 5; ++i)
        HUD_Frame();
    EXPECT_EQ(g_Match.halted, 1u) << "held P pauses once";
    for (int i = 0; i < 20; ++i)
        HUD_Frame();
    EXPECT_NEAR(g_FogColour[0], 0.3f, 0.001f);
    EXPECT_NEAR(g_FogColour[1], 0.3f, 0.001f);
    EXPECT_NEAR(g_FogColour[2], 1.0f, 0.001f) << "blue stays";
    // Releasing the key clears g_KeyLatch without resuming; only the following press flips
    // `halted` back.
    INP_SetKeyState(25, 0);
    HUD_Frame();
    EXPECT_EQ(g_KeyLatch, 0);
    EXPECT_EQ(g_Match.halted, 1u);
    INP_SetKeyState(25, 1);
    HUD_Frame();
    EXPECT_EQ(g_Match.halted, 0u) << "a new press resumes";
}

// HUD_LatchedKey reports a held key once, and the latch follows only the most recent key: pressing
// 50 while 25 is held lets 50 act, and 25 then acts again.
TEST_F(HudFrameTest, TheLatchLetsAnotherKeyActWhileTheFirstIsHeld) {
    INP_SetKeyState(25, 1);
    EXPECT_EQ(HUD_LatchedKey(25), 1);
    EXPECT_EQ(HUD_LatchedKey(25), 0) << "held: acts once";
    INP_SetKeyState(50, 1);
    EXPECT_EQ(HUD_LatchedKey(50), 1) << "a different key acts while P is held";
    EXPECT_EQ(HUD_LatchedKey(25), 1) << "and P again after it";
    // Key codes outside the key table (-1, 300) always report 0.
    EXPECT_EQ(HUD_LatchedKey(-1), 0);
    EXPECT_EQ(HUD_LatchedKey(300), 0);
}

// In a network game the frame clears `halted` even when the test sets it directly, so pausing
// cannot stick.
TEST_F(HudFrameTest, ANetworkGameNeverStaysHalted) {
    g_Match.mpGameRunning = 1;
    INP_SetKeyState(25, 1);
    HUD_Frame();
    HUD_Frame();
    EXPECT_EQ(g_Match.halted, 0u);
    g_Match.halted = 1;
    HUD_Frame();
    EXPECT_EQ(g_Match.halted, 0u);
}

// The client only shows the clock; the test sets minutes and seconds as if received. With a
// 1-minute limit, second s shows 59 - s: s = 0 gives "00:59" and s = 59 gives "00:00".
TEST_F(HudFrameTest, AClientCountsDownToZeroThenShowsNothing) {
    g_Match.mpGameRunning = 1;
    g_Match.settings.timeLimit = 1;
    g_MatchClock.minutes = 0;
    for (int s = 0; s < 60; ++s) {
        g_MatchClock.seconds = s;
        ClearMessages();
        HUD_Frame();
        char expected[8];
        std::snprintf(expected, sizeof expected, "00:%02d", 59 - s);
        EXPECT_EQ(FrameMessage(), expected);
    }
    // At 1:00 elapsed the limit is reached and the frame writes no clock line.
    g_MatchClock.minutes = 1;
    g_MatchClock.seconds = 0;
    ClearMessages();
    HUD_Frame();
    EXPECT_EQ(FrameMessage(), "") << "the limit is reached";
}

// The host sends {0x22, minutes, seconds} of the time since start on every frame: 61000 ms gives
// 1:01, 62500 gives 1:02, and 125000 gives 2:05. Against a 5-minute limit, 300 - 125 - 1 = 174 s
// shows "02:54".
TEST_F(HudFrameTest, TheHostBroadcastsTheMatchClockEveryFrame) {
    LoopbackHub hub(2);
    hub.Use(0);
    g_Match.mpGameRunning = 1;
    g_Match.settings.timeLimit = 5;
    g_MatchClock.start = 0;
    const int32_t times[] = {61000, 62500, 125000};
    const std::vector<uint8_t> expected[] = {{0x22, 1, 1}, {0x22, 1, 2}, {0x22, 2, 5}};
    for (int i = 0; i < 3; ++i) {
        g_GameClock.nowMs = times[i];
        ClearMessages();
        HUD_Frame();
        std::vector<std::vector<uint8_t>> clocks;
        for (const auto& p : hub.Sent())
            if (!p.bytes.empty() && p.bytes[0] == 0x22)
                clocks.push_back(p.bytes);
        // Sent() accumulates, so exactly i + 1 clock packets mean each frame added one.
        ASSERT_EQ(clocks.size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(clocks.back(), expected[i]);
    }
    EXPECT_EQ(FrameMessage(), "02:54") << "host and client show the same value";
}

// The host tells a machine that appears during the level to leave, but nobody who was there at
// the level start: a record left empty at the start made the first frame tell slot 0 (the host
// itself in an online game, which then left its own game).
TEST_F(HudFrameTest, TheHostTellsOnlyAMachineThatAppearsDuringTheLevelToLeave) {
    g_Match.mpGameRunning = 1;
    // The hub carries the messages and names the slots' ids; the count is the transport's.
    g_Net.mode = NET_MODE_DIRECTPLAY;
    g_Net.dpPlayerCount = 2;
    // Collects the slots that machine 0 sent {0x0e, 1} to, which is the leave message.
    auto leaves = [](const LoopbackHub& hub) {
        std::vector<int> to;
        for (const auto& p : hub.Sent())
            if (p.machine == 0 && p.bytes == std::vector<uint8_t>{0x0e, 1})
                to.push_back(p.toSlot);
        return to;
    };
    {
        LoopbackHub hub(2);
        hub.Use(0);
        HUD_ResetFrameState();  // the level start
        for (int frame = 0; frame < 3; ++frame)
            HUD_Frame();
        EXPECT_TRUE(leaves(hub).empty());
    }
    // The two-machine hub is destroyed at the end of the block; the three-machine hub stands for
    // the same game after a join, with the level-start record still holding two machines.
    LoopbackHub grown(3);  // a third machine has joined meanwhile
    grown.Use(0);
    g_Net.dpPlayerCount = 3;
    HUD_Frame();
    HUD_Frame();
    EXPECT_EQ(leaves(grown), std::vector<int>{2}) << "once, to the newcomer's slot";
    g_Net.mode = 0;
    g_Net.dpPlayerCount = 0;
}

// Key 1 opens the confirm window, halts play, marks the dialog modal and records the leave
// request.
TEST_F(HudFrameTest, EscOpensTheConfirmWindowAndYesFailsTheLevel) {
    ASSERT_EQ(HUD_BuildConfirmWindow(), 1);
    INP_SetKeyState(1, 1);
    HUD_Frame();
    EXPECT_EQ(GUI_IsWindowOpen(g_ConfirmWindow), 1);
    EXPECT_EQ(g_Match.halted, 1u);
    EXPECT_EQ(g_ModalDialogOpen, 1);
    EXPECT_EQ(g_LeaveRequested, 1);
    // No closes the window and undoes both the halt and the modal flag.
    HUD_ConfirmNo();
    EXPECT_EQ(GUI_IsWindowOpen(g_ConfirmWindow), 0);
    EXPECT_EQ(g_Match.halted, 0u);
    EXPECT_EQ(g_ModalDialogOpen, 0);
    // Yes ends the level as failed: LVL_FinishLevel(0,0) is called and levelFailed is set.
    HUD_ConfirmYes();
    EXPECT_EQ(Traced("LVL_FinishLevel"), Calls{"LVL_FinishLevel(0,0)"});
    EXPECT_EQ(g_Match.levelFailed, 1);
    HUD_DestroyConfirmWindow();
    EXPECT_EQ(g_ConfirmWindow, -1);
}

// A member key in team mode of a network game hands the choice of member to the player without
// touching what the characters are doing: the last active member's character goes on with its
// blow and its order, only this machine's player flags are cleared, and a client tells the host
// {0x1d, index} for each of its characters (the host sends nothing).
TEST_F(HudFrameTest, AMemberKeyInANetworkTeamGameClearsTheFlagsAndLeavesTheLastMemberAtWork) {
    for (const bool host : {false, true}) {
        SCOPED_TRACE(host ? "host" : "client");
        WH_SetNetworkGame(host, 1);
        g_Match.settings.gameType = 6;
        g_Match.slotPlayerIds[1][1] = 5;  // this machine owns the ids 1 and 5
        Bod* striker = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, 0}, 0.0f, 64.0f);
        Bod* other = WH_MakeCharacter(BOD_CLASS_PLAYER, {200, 0, 0}, 0.0f, 64.0f);
        Bod* theirs = WH_MakeCharacter(BOD_CLASS_PLAYER, {400, 0, 0}, 0.0f, 64.0f);
        Bod* victim = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 60}, 0.0f, 64.0f);
        WH_SetPlayer(1, striker, 1);
        WH_SetPlayer(4, other, 5);
        WH_SetPlayer(2, theirs, 2);  // another machine's player
        // Every team slot is emptied first, with characterId -1 marking it unused, so only slots 0
        // (id 1) and 1 (id 5) take part.
        for (TeamSlot& t : g_TeamSlots) {
            t = TeamSlot{};
            t.characterId = -1;
        }
        g_TeamSlots[0].characterId = 1;
        g_TeamSlots[0].health = 100;
        g_TeamSlots[0].selected = 1;
        g_TeamSlots[1].characterId = 5;
        g_TeamSlots[1].health = 100;
        g_DirectControl = 0;
        g_ActiveSlot = 1;  // the member last steered, now striking on its own
        CharacterControl* c = WH_Character(striker);
        c->head.action = ACTION_MELEE;
        AICharacter* ai = WH_Ai(striker);
        ASSERT_NE(ai, nullptr);
        AICharacter* target = WH_Ai(victim);
        ASSERT_NE(target, nullptr);
        target->bod = victim;
        AI_OrderAttack(ai, target);
        const uint32_t orderKind = ai->orderKind;
        const int32_t aiState = ai->state;
        ASSERT_NE(orderKind, 0u);
        ASSERT_EQ(ai->orderTarget, victim);
        g_MsgPlayerFlags[1] = 1;
        g_MsgPlayerFlags[4] = 0;
        g_MsgPlayerFlags[2] = 1;
        WH_ClearMessages();

        // F2 is pressed for one frame and released for the next, so the latch sees a single press.
        INP_SetKeyState(60, 1);  // F2: member 1
        HUD_Frame();
        INP_SetKeyState(60, 0);
        HUD_Frame();

        EXPECT_EQ(g_TeamSlots[1].selected, 1);
        EXPECT_EQ(g_TeamSlots[0].selected, 0);
        EXPECT_EQ(g_DirectControl, 0);
        EXPECT_EQ(c->head.action, ACTION_MELEE) << "the blow goes on";
        EXPECT_EQ(ai->orderKind, orderKind) << "the order stays";
        EXPECT_EQ(ai->orderTarget, victim);
        EXPECT_EQ(ai->state, aiState);
        EXPECT_EQ(g_MsgPlayerFlags[1], 0);
        EXPECT_EQ(g_MsgPlayerFlags[4], 0);
        EXPECT_EQ(g_MsgPlayerFlags[2], 1) << "another machine's flag is not this machine's to clear";
        std::vector<std::string> offs;
        for (const WhMessage& m : WH_Messages())
            if (!m.bytes.empty() && m.bytes[0] == 0x1d)
                offs.push_back(std::to_string(m.from) + ">" + std::to_string(m.to) + " " + WH_FormatMessage(m));
        // A client sends one {0x1d, n} from machine 1 to machine 0 for each of its players (n = 1
        // and 4); a host sends none.
        const std::vector<std::string> expected =
            host ? std::vector<std::string>{}
                 : std::vector<std::string>{"1>0 " + WH_FormatMessage({1, 0, {0x1d, 1}}),
                                            "1>0 " + WH_FormatMessage({1, 0, {0x1d, 4}})};
        EXPECT_EQ(offs, expected);
    }
}

// The rotation steps to the next level, skipping 3, 8 and 11; 14 and every id outside 0..14 wrap
// to 0.
TEST(HudFlowTables, TheNetworkRotationSkipsTheLevelsWithoutButtons) {
    const int cases[][2] = {{0, 1}, {2, 4}, {3, 4}, {7, 9}, {10, 12}, {13, 14}, {14, 0}, {16, 0}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(HUD_NextRotationLevel(c[0]), c[1]) << c[0];
    // Forty steps from 0 cycle through the whole rotation more than once without ever landing on a
    // skipped or out-of-range level.
    int level = 0;
    for (int i = 0; i < 40; ++i) {
        level = HUD_NextRotationLevel(level);
        EXPECT_TRUE(level != 3 && level != 8 && level != 11 && level >= 0 && level <= 14) << level;
    }
}

// A level and outcome pair maps to a movie path or to null; ids outside 0..16 and pairs with no
// movie (level 1 won, level 3 failed) give null.
TEST(HudFlowTables, StoryMoviesByLevelAndOutcome) {
    struct Case {
        int level, won;
        const char* movie;
    } const cases[] = {
        {0, 1, "graphics\\movies\\grave_w.avi"},  {15, 1, "graphics\\movies\\escape_w.avi"},
        {16, 1, "graphics\\movies\\outro_s.avi"}, {2, 0, "graphics\\movies\\ipops16.avi"},
        {12, 0, "graphics\\movies\\eat1s.avi"},   {14, 0, "graphics\\movies\\eat2snd.avi"},
        {16, 0, "graphics\\movies\\labexps.avi"}, {1, 1, nullptr},
        {3, 0, nullptr},                          {-1, 0, nullptr},
        {17, 1, nullptr},
    };
    for (const Case& c : cases) {
        const char* got = HUD_LevelEndMovie(c.level, c.won);
        EXPECT_EQ(got ? std::string(got) : "", c.movie ? std::string(c.movie) : "") << c.level << "," << c.won;
    }
}

// Ids 0..16 have CD tracks (0 gives 2, 16 gives 9), and anything outside gives -1, the int minimum
// included; the location picture also gives -1 for level 3.
TEST(HudFlowTables, ALevelFromOutsideHasNoTrack) {
    EXPECT_EQ(HUD_LevelCdTrack(0), 2);
    EXPECT_EQ(HUD_LevelCdTrack(16), 9);
    for (int bad : {-1, 17, 255, -2147483647 - 1})
        EXPECT_EQ(HUD_LevelCdTrack(bad), -1) << bad;
    EXPECT_EQ(FE_LocationPictureIndex(17), -1);
    EXPECT_EQ(FE_LocationPictureIndex(-1), -1);
    EXPECT_EQ(FE_LocationPictureIndex(3), -1) << "the drive-in has no picture";
    EXPECT_EQ(FE_LocationPictureIndex(16), 13);
}

// The body's layout with every character 10 wide and lines 20 high: where each character lands.
class WrapTest : public ::testing::Test {
protected:
    // Every small-font code is 10 wide and line height is 20, so x positions are 165 plus ten per
    // character and lines sit at 55, 75, and so on; TearDown restores the saved font.
    void SetUp() override {
        saved_ = g_Fonts[FNT_SMALL];
        for (int c = 0; c < FNT_CODES; ++c)
            g_Fonts[FNT_SMALL].width[c] = 10;
        g_Fonts[FNT_SMALL].height[0] = 20;
        s_Drawn.clear();
    }
    void TearDown() override { g_Fonts[FNT_SMALL] = saved_; }
    struct Drawn {
        char c;
        int x, y;
    };
    // Static because FE_DrawWrappedBody takes a plain function; the drawn characters are therefore
    // kept in the static s_Drawn, which SetUp clears.
    static void Record(char c, int x, int y) { s_Drawn.push_back({c, x, y}); }
    static inline std::vector<Drawn> s_Drawn;
    FontBlock saved_;
};

TEST_F(WrapTest, WordsBreakAt620AndLineFeedsStartANewLine) {
    // From x 165 a 44-letter first word ends at 605; the blank (10) and a 1-letter word would end
    // at 625: ">= 620" breaks. A word that ends at 610 stays.
    const std::string first(44, 'a');
    FE_DrawWrappedBody((first + " b").c_str(), Record);
    ASSERT_EQ(s_Drawn.size(), 45u) << "the blank at the break is not drawn";
    EXPECT_EQ(s_Drawn.back().c, 'b');
    EXPECT_EQ(s_Drawn.back().x, 165);
    EXPECT_EQ(s_Drawn.back().y, 75);

    s_Drawn.clear();
    const std::string shorter(43, 'a');  // ends at 595; blank + b end at 615: stays
    FE_DrawWrappedBody((shorter + " b").c_str(), Record);
    ASSERT_EQ(s_Drawn.size(), 45u);
    EXPECT_EQ(s_Drawn.back().x, 605);
    EXPECT_EQ(s_Drawn.back().y, 55);

    s_Drawn.clear();
    EXPECT_EQ(FE_DrawWrappedBody("ab\ncd", Record), 2);
    ASSERT_EQ(s_Drawn.size(), 4u);
    EXPECT_EQ(s_Drawn[2].x, 165);
    EXPECT_EQ(s_Drawn[2].y, 75);

    s_Drawn.clear();
    // A single 100-letter word is never broken: its last letter sits at 165 + 99 × 10 = 1155.
    const std::string noBlanks(100, 'x');
    EXPECT_EQ(FE_DrawWrappedBody(noBlanks.c_str(), Record), 1) << "no blank, no break";
    EXPECT_EQ(s_Drawn.back().x, 165 + 990);

    s_Drawn.clear();
    // A null text draws nothing and counts 0 lines.
    EXPECT_EQ(FE_DrawWrappedBody(nullptr, Record), 0);
    EXPECT_TRUE(s_Drawn.empty());
}

// The load barrier between three machines of the loopback hub: machine 0 (the host) runs it; the
// others broadcast their load after a number of pumps.
class BarrierTest : public InterfaceFixture {
protected:
    // Slots 0..2 get the hub's ids and the rest -1; machines 1 and 2 load after four pumps unless
    // a test changes s_LoadAfter or s_Loaders.
    void SetUp() override {
        InterfaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        hub_ = std::make_unique<LoopbackHub>(3);
        hub_->Use(0);
        NET_SetHandler(0, MSG_Receive);
        s_Hub = hub_.get();
        s_Pumps = 0;
        s_LoadAfter = 4;
        s_Loaders = {1, 2};
        s_Now = 0;
        s_Step = 0;
        s_Dots.clear();
        g_Match.localSlot = 0;
        g_Match.settings.settingsSet = 1;
        for (int s = 0; s < GUI_MAX_SLOTS; ++s)
            g_Match.slotNetIds[s] = s < 3 ? LoopbackHub::PlayerIdOfSlot(s) : -1;
        for (uint32_t& l : g_Match.slotLoaded)
            l = 0;
        // Static, so the hooks' address outlives SetUp; TearDown sets the hooks back to null.
        static const HudLoadBarrierHooks hooks = {Pump, Count, Ticks};
        HUD_SetLoadBarrierHooks(&hooks);
    }
    void TearDown() override {
        HUD_SetLoadBarrierHooks(nullptr);
        hub_.reset();
        g_Match = MatchState{};
        InterfaceFixture::TearDown();
    }
    // One barrier pass: it records the dots drawn so far, and on pump s_LoadAfter sends the loaded
    // byte from each loader, then delivers all queued packets to the host.
    static int Pump() {
        ++s_Pumps;
        s_Dots.push_back(g_LoadWaitDots);
        if (s_Pumps == s_LoadAfter) {
            const uint8_t loaded = 1;
            for (int m : s_Loaders) {
                // Use switches the sending machine; switching back to 0 keeps the host as the
                // hub's current machine for the barrier's own sends.
                s_Hub->Use(m);
                NET_Broadcast(m, &loaded, 1);
            }
            s_Hub->Use(0);
        }
        s_Hub->Deliver();
        return 0;
    }
    static int Count() { return 3; }
    // Each call advances the clock by s_Step, so with the default step of 0 time never passes and
    // no time-out can happen.
    static uint32_t Ticks() { return s_Now += s_Step; }
    // Collects, in order, the packets the host sent to one slot.
    std::vector<std::vector<uint8_t>> SentBy0(int toSlot) {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& p : hub_->Sent())
            if (p.machine == 0 && p.toSlot == toSlot)
                out.push_back(p.bytes);
        return out;
    }
    std::unique_ptr<LoopbackHub> hub_;
    static inline LoopbackHub* s_Hub;
    static inline int s_Pumps, s_LoadAfter;
    static inline std::vector<int> s_Loaders;
    static inline uint32_t s_Now, s_Step;
    static inline std::vector<int> s_Dots;
};

// The stranger's load still counts toward the three loaded machines, but the host also tells it to
// leave on every pass.
TEST_F(BarrierTest, ThreeMachinesLoadingAfterFourPumps) {
    g_Match.slotNetIds[2] = -1;  // machine 2 is not in the slot table: a stranger
    EXPECT_EQ(HUD_RunLoadBarrier(), 1);
    EXPECT_EQ(s_Pumps, 4);
    EXPECT_EQ(g_LoadedCount, 3);
    EXPECT_EQ(g_LoadWaitScreens, 3) << "a waiting screen after each short pass";
    EXPECT_EQ(g_Match.awaitingLoad, 0u);
    // Each pass: the ping and the load to everyone, and to the stranger in between the leave.
    using Bytes = std::vector<uint8_t>;
    std::vector<Bytes> toKnown, toStranger;
    // Four passes, each sending ping then load; the stranger also gets {0x0e, 0x01} in between.
    for (int pass = 0; pass < 4; ++pass) {
        toKnown.insert(toKnown.end(), {Bytes{0x1f}, Bytes{0x01}});
        toStranger.insert(toStranger.end(), {Bytes{0x1f}, Bytes{0x0e, 0x01}, Bytes{0x01}});
    }
    EXPECT_EQ(SentBy0(1), toKnown);
    EXPECT_EQ(SentBy0(2), toStranger);
}

TEST_F(BarrierTest, TheWaitingDotsCycleFromZeroToNine) {
    s_LoadAfter = 14;
    EXPECT_EQ(HUD_RunLoadBarrier(), 1);
    // Pump k sees the dots drawn by pass k - 1.
    const std::vector<int> expected = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2};
    EXPECT_EQ(s_Dots, expected);
}

// Only machine 1 loads, so the count stops at 2 and the barrier gives up with 0, clearing
// awaitingLoad.
TEST_F(BarrierTest, AMachineThatNeverLoadsEndsTheWaitAt60Seconds) {
    s_Loaders = {1};
    s_Step = 1000;
    EXPECT_EQ(HUD_RunLoadBarrier(), 0);
    EXPECT_EQ(g_LoadedCount, 2);
    EXPECT_EQ(s_Pumps, 59) << "passes until the tick count is 60 s past the start";
    EXPECT_EQ(g_Match.awaitingLoad, 0u);
}

// Without settings the barrier returns 1 at once: no pumps, no packets, no waiting screen.
TEST_F(BarrierTest, NoSettingsNoWait) {
    g_Match.settings.settingsSet = 0;
    EXPECT_EQ(HUD_RunLoadBarrier(), 1);
    EXPECT_EQ(s_Pumps, 0);
    EXPECT_TRUE(hub_->Sent().empty());
    EXPECT_EQ(g_LoadWaitScreens, 0);
}

}  // namespace

namespace {

// The level-select map over the demo install's interface.
class LevelMapTest : public InterfaceFixture {
protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        FE_ResetCampaign();
        GUI_CloseWindow(g_MainMenuWindow);
        GUI_OpenWindow(g_LevelMapWindow);
        TRC_TraceEnable(true);
        TRC_TraceClear();
    }
    void TearDown() override {
        TRC_TraceEnable(false);
        g_Match = MatchState{};
        g_ChosenLevel = -1;
        InterfaceFixture::TearDown();
    }
    // Linear search of the map button specs; returns -1 when no button carries that level.
    static int ButtonOf(int level) {
        for (int i = 0; i < FE_MAP_BUTTONS; ++i)
            if (g_MapButtonSpecs[i].level == level)
                return i;
        return -1;
    }
    // Imitates a click by making the level's button the last hit item before calling the click
    // handler.
    static void Click(int level) {
        g_GuiLastHitItem = g_MapButtons[ButtonOf(level)];
        FE_ClickMapLocation();
    }
};

// Level 5 is completed and level 1 is not open; a refused click leaves the button in state 3 and
// the chosen level at -1, while an accepted one sets state 1 and the level.
TEST_F(LevelMapTest, OnlyOpenLocationsTakeAClick) {
    FE_SetLevelProgress(5, 2);  // completed
    struct Case {
        int level;
        bool takes;
    } const cases[] = {{1, false}, {5, false}, {0, true}, {10, true}};
    for (const Case& c : cases) {
        g_ChosenLevel = -1;
        FE_ResetMapButtons();
        Click(c.level);
        EXPECT_EQ(GUI_GetItemState(g_MapButtons[ButtonOf(c.level)]), c.takes ? 1 : 3) << c.level;
        EXPECT_EQ(g_ChosenLevel, c.takes ? c.level : -1) << c.level;
    }
    // A second accepted click moves the selection, returning the first button to state 3.
    Click(0);
    Click(10);
    EXPECT_EQ(GUI_GetItemState(g_MapButtons[ButtonOf(0)]), 3) << "one location selected at a time";
    EXPECT_TRUE(g_MapTypewriter.running);
}

// Without a chosen level, start leaves the map open and the level not started.
TEST_F(LevelMapTest, StartDoesNothingWithoutASelectionOrTheEscape) {
    FE_ResetMapButtons();
    FE_StartSelectedLevel();
    EXPECT_EQ(g_Match.inLevel, 0u);
    EXPECT_EQ(GUI_IsWindowOpen(g_LevelMapWindow), 1);
}

// No screen opens the language screen; opened over the map, a level started from the map closes
// it before the level itself starts, as it closes every other front-end screen.
TEST_F(LevelMapTest, ALevelStartClosesTheLanguageScreen) {
    // Static locals, so the captureless lambda can reach them and still convert to the plain
    // function FE_SetLevelStart takes.
    static int starts;
    static int languageOpenAtStart;
    starts = 0;
    languageOpenAtStart = -1;
    FE_SetLevelStart([] {
        ++starts;
        languageOpenAtStart = GUI_IsWindowOpen(g_LanguageWindow);
        return 1;
    });
    ASSERT_EQ(FE_BuildLanguage(), 1);
    g_AppliedOptions.levelMovies = 0;
    FE_ResetMapButtons();
    Click(0);
    // The language screen returns to the map, so it is open over the map when start is pressed.
    g_LanguageReturnWindow = g_LevelMapWindow;
    GUI_OpenWindow(g_LanguageWindow);
    ASSERT_EQ(GUI_IsWindowOpen(g_LanguageWindow), 1);
    FE_StartSelectedLevel();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(languageOpenAtStart, 0) << "closed before the level starts";
    EXPECT_EQ(GUI_IsWindowOpen(g_LanguageWindow), 0);
    EXPECT_EQ(GUI_IsWindowOpen(g_LevelMapWindow), 0);
    EXPECT_EQ(g_Match.inLevel, 1u);
    EXPECT_EQ(g_CurrentLevel, 0);
    FE_SetLevelStart(nullptr);
    FE_DestroyLanguage();
}

// Only level 0 is open (progress 1); save must refuse until it is completed (progress 2).
TEST_F(LevelMapTest, SaveWaitsForACompletedLevel) {
    for (int level = 0; level < 17; ++level)
        FE_SetLevelProgress(level, level == 0 ? 1 : 0);
    // Finds the item under the save point only once the map buttons exist; -1 fails the assertion.
    const int save = g_MapButtons[0] == -1 ? -1 : GUI_ItemAtPoint(590, 301);
    ASSERT_NE(save, -1);
    GUI_SendEvent(590, 301, GUI_EVENT_LEFT);
    EXPECT_EQ(GUI_IsWindowOpen(g_LoadSaveWindow), 0);
    EXPECT_EQ(GUI_IsWindowOpen(g_LevelMapWindow), 1);
    FE_SetLevelProgress(0, 2);
    GUI_SendEvent(590, 301, GUI_EVENT_LEFT);
    EXPECT_EQ(GUI_IsWindowOpen(g_LoadSaveWindow), 1);
    EXPECT_EQ(GUI_IsWindowOpen(g_LevelMapWindow), 0);
}

// Opening level 16 makes the draw pass set g_MapForceProgress only; FE_LevelMapFrame then marks
// levels 0..15 completed and leaves 16 at 1.
TEST_F(LevelMapTest, TheOpenEscapeMarksTheOtherLevelsOutsideTheDrawPass) {
    FE_SetLevelProgress(16, 1);
    FE_DrawLevelMap(g_LevelMapWindow);
    EXPECT_EQ(FE_GetLevelProgress(1), 0) << "the draw pass writes no progress";
    EXPECT_EQ(g_MapForceProgress, 1);
    FE_LevelMapFrame();
    for (int level = 0; level < 16; ++level)
        EXPECT_EQ(FE_GetLevelProgress(level), 2) << level;
    EXPECT_EQ(FE_GetLevelProgress(16), 1);
}

}  // namespace
