// The end of a won single-player level, from the pending level end through the level-end sequence
// and the campaign step, over the demo install's interface with the headless platform's input:
// where the team status screen opens (behind the level-completed page, before its key wait), the
// team it shows, and how the factory and the escape end (the escape level starts at once, the
// credits open) without leaving the screen open.
#include <cstring>
#include <string>
#include <vector>

#include "interface_fixture.h"
#include "team_status_setup.h"
#include "common/calltrace.h"
#include "common/match.h"
#include "engine/rnd_display.h"
#include "engine/rnd_frame.h"
#include "engine/rnd_options.h"
#include "engine/rnd_state.h"
#include "engine/rnd_view.h"
#include "plat.h"
#include "world/game_state.h"
#include "plat_input.h"
#include "shell/inp.h"
#include "ui/fe.h"
#include "ui/fe_credits.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_options.h"
#include "ui/fe_screens.h"
#include "ui/fe_team_status.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_records.h"
#include "world/ai.h"
#include "world/lvl.h"

namespace {

// Each poll of the input module goes into the call trace, with whether the team status screen is
// open then; the third poll brings a key press (it ends whichever key wait polls).
std::vector<int> g_TeamStatusOpenAtPoll;

void TracePoll(const char* entry) {
    if (std::strcmp(entry, "INP_Poll") != 0)
        return;
    TRC_Trace("INP_Poll");
    g_TeamStatusOpenAtPoll.push_back(GUI_IsWindowOpen(g_TeamStatusWindow));
    if (g_TeamStatusOpenAtPoll.size() == 3) {
        plat::InputEvent e;
        e.kind = plat::InputKind::KeyDown;
        e.scanCode = 57;
        plat::PushInput(e);
        e.kind = plat::InputKind::KeyUp;
        plat::PushInput(e);
    }
}

class WonLevelEnd : public InterfaceFixture {
protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(INP_Init(nullptr, window, 640, 480), 1);
        ASSERT_EQ(INP_AcquireMouse(), 1);
        ASSERT_EQ(INP_AcquireKeyboard(), 1);
        INP_SetCallTrace(TracePoll);
        savedOptions_ = g_Options;
        savedApplied_ = g_AppliedOptions;
        g_Options.levelMovies = g_AppliedOptions.levelMovies = 0;
        g_Options.cdMusic = 0;
        FE_SetLevelStart([] { return 1; });  // the escape's level itself is not loaded here
    }
    void TearDown() override {
        FE_SetLevelStart(nullptr);
        INP_SetCallTrace(nullptr);
        INP_Shutdown();
        TRC_TraceEnable(false);
        g_Options = savedOptions_;
        g_AppliedOptions = savedApplied_;
        g_Match = MatchState{};
        g_ChosenLevel = -1;
        g_CreditsText = nullptr;
        g_AiSurvivorCount = 0;
        InterfaceFixture::TearDown();
    }
    // The team that played: 20 and the fixed member 14; three survivors (30, 31, 32).
    static void TeamOfTheLevel() {
        for (TeamSlot& t : g_TeamSlots)
            t = TeamSlot{};
        SetTheWonLevelsTeam();
    }
    // The trace's team status openings, polls and level starts, in order.
    static std::vector<std::string> Steps() {
        std::vector<std::string> out;
        for (const std::string& e : TRC_TraceLog())
            if (e == "FE_OpenTeamStatus" || e == "INP_Poll" || e == "FE_StartSelectedLevel")
                out.push_back(e);
        return out;
    }
    GameOptions savedOptions_{};
    AppliedOptions savedApplied_{};
};

// A won level 0..14 opens the team status screen before the level-completed page waits for its
// key, and the campaign step opens it again once it has kept the team: the screen shows the team
// that played and the survivors. The factory (15) shows no page: its opening is closed again by
// the escape level, which starts at once. The escape (16) ends with the credits and no team
// status screen, under them or after them.
TEST_F(WonLevelEnd, TheTeamStatusScreenOpensBeforeTheKeyWaitAndNoneIsLeftAfterTheFactoryOrTheEscape) {
    const std::vector<std::string> page = {"FE_OpenTeamStatus", "INP_Poll", "INP_Poll", "INP_Poll",
                                           "FE_OpenTeamStatus"};
    const std::vector<std::string> factory = {"FE_OpenTeamStatus", "FE_StartSelectedLevel", "INP_Poll",
                                              "INP_Poll", "INP_Poll"};
    struct Case {
        int level;
        std::vector<std::string> steps;
        std::vector<int> openAtPolls;  // the team status screen at each poll
        bool teamStatusAfter;
        bool creditsAfter;
    } const cases[] = {
        {0, page, {1, 1, 1}, true, false},
        {3, page, {1, 1, 1}, true, false},
        {14, page, {1, 1, 1}, true, false},
        {15, factory, {0, 0, 0}, false, false},  // the escape's loading page
        {16, {}, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        FE_ResetCampaign();
        GUI_CloseWindow(g_TeamStatusWindow);
        GUI_CloseWindow(g_CreditsWindow);
        g_Match = MatchState{};
        g_Match.inLevel = 1;
        g_ChosenLevel = c.level;
        g_CampaignSquadSource = 0;
        TeamOfTheLevel();
        g_TeamStatusOpenAtPoll.clear();
        TRC_TraceEnable(true);
        TRC_TraceClear();
        LVL_RunPendingLevelEnd(1, 0);
        EXPECT_EQ(Steps(), c.steps);
        EXPECT_EQ(g_TeamStatusOpenAtPoll, c.openAtPolls);
        EXPECT_EQ(GUI_IsWindowOpen(g_TeamStatusWindow), c.teamStatusAfter ? 1 : 0);
        EXPECT_EQ(GUI_IsWindowOpen(g_CreditsWindow), c.creditsAfter ? 1 : 0);
        EXPECT_EQ(GUI_IsWindowOpen(g_MainMenuWindow), 0);
        if (c.teamStatusAfter) {
            EXPECT_EQ(g_TeamStatus.mode, 1);
            EXPECT_EQ(g_TeamStatus.rowCount[0], 1);
            EXPECT_EQ(g_TeamStatus.rows[0][0].character, 20);
            EXPECT_EQ(g_TeamStatus.squad[0].character, 14) << "the fixed member";
            EXPECT_EQ(g_TeamStatus.rowCount[1], 3) << "the survivors";
            EXPECT_EQ(g_CampaignTeams[c.level][0].character, 20) << "the team kept for the level";
        }
        if (c.level == 15) {
            EXPECT_EQ(g_ChosenLevel, 16) << "the escape started";
        }
        if (c.creditsAfter) {
            // The credits run to the end of their text and hand over to the main menu.
            g_CreditsText = "]AB";
            GUI_DrawWindows();
            EXPECT_EQ(GUI_IsWindowOpen(g_CreditsWindow), 0);
            EXPECT_EQ(GUI_IsWindowOpen(g_MainMenuWindow), 1);
            EXPECT_EQ(GUI_IsWindowOpen(g_TeamStatusWindow), 0) << "nothing left beside the main menu";
            g_CreditsText = nullptr;
        }
        TRC_TraceEnable(false);
    }
}

// The level's end clears the clip rectangle to the whole screen in every option mode, the 320 x 240
// ones of both devices included, so that the frames until the level-end sequence fill and draw
// the whole screen and not its top-left quarter.
class LevelEndClip : public InterfaceFixture {
protected:
    void TearDown() override {
        g_Options = savedOptions_;
        g_Match = MatchState{};
        g_LevelEndRequest = {0, 0, -1};
        g_LevelFrameCount = 0;
        RND_SetTextureShrink(0);  // the hardware modes' switch set it
        InterfaceFixture::TearDown();
    }
    GameOptions savedOptions_ = g_Options;
};

TEST_F(LevelEndClip, TheLevelsEndClipsTheWholeScreenInEveryMode) {
    const struct {
        int mode, width, height;
    } cases[] = {
        {0, 320, 240}, {1, 320, 240}, {2, 320, 240}, {3, 320, 240},
        {4, 640, 480}, {5, 640, 480}, {6, 640, 480}, {7, 640, 480},
    };
    const float white[3] = {1.0f, 1.0f, 1.0f}, black[3] = {0.0f, 0.0f, 0.0f};
    for (const auto& c : cases) {
        SCOPED_TRACE("option mode " + std::to_string(c.mode));
        g_Options.displayMode = c.mode;
        RND_SetBackgroundColour(black);  // the switch clears the screen with it
        APP_SetDisplayMode(c.mode, 1);
        ASSERT_EQ(PixelOf(g_Rnd.backBuffer, c.width - 1, c.height - 1), 0u);
        ASSERT_EQ(RND_GetScreenWidth(), float(c.width));
        // In the level: its start leaves the panel's band out of the clip rectangle.
        g_Match = MatchState{};
        g_Match.inLevel = 1;
        g_LevelFrameCount = 50;
        RND_SetClipRect(0, 0, 640, 425);
        LVL_FinishLevel(1, 0);
        ASSERT_EQ(g_LevelEndRequest.pending, 1);
        int clip[4];
        RND_GetClipRectRaw(clip);
        EXPECT_EQ(clip[0], 0);
        EXPECT_EQ(clip[1], 0);
        EXPECT_EQ(clip[2], c.width);
        EXPECT_EQ(clip[3], c.height);
        // The next frame's background fill reaches the screen's far corner.
        RND_SetBackgroundColour(white);
        RND_BeginFrame();
        RND_EndScene();
        EXPECT_NE(PixelOf(g_Rnd.backBuffer, c.width - 1, c.height - 1), 0u);
        EXPECT_NE(PixelOf(g_Rnd.backBuffer, c.width / 2, c.height / 2), 0u);
        RND_SetBackgroundColour(nullptr);
    }
}

}  // namespace
