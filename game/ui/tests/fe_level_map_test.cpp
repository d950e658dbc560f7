// Level map tests over the demo install's interface, driven by the front-end frame's presses: every
// way back to the map (a new campaign, the load and save screen, the team status screen's
// continue) shows it in its location view with no description typing; after a loaded campaign
// the quit dialog leaves the map for the main menu; the view and location buttons click while
// load and save are silent; the escape's clock starts once the key over the loading page is in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "interface_fixture.h"
#include "fe_press.h"
#include "common/calltrace.h"
#include "common/match.h"
#include "shell/snd.h"
#include "team_status_setup.h"
#include "ui/fe.h"
#include "ui/fe_load_save.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_options.h"
#include "ui/fe_screens.h"
#include "ui/fe_team_status.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_flow.h"
#include "world/save.h"

namespace {

// Screen points of the buttons: the map's items lie at offsets from (320, 240).
constexpr int kMapView[2] = {590, 89};
constexpr int kMapLoad[2] = {590, 161};
constexpr int kMapQuit[2] = {590, 232};
constexpr int kMapSave[2] = {590, 301};
constexpr int kMapStart[2] = {590, 440};
constexpr int kMapLevel0[2] = {448, 176};
constexpr int kQuitYes[2] = {341, 240};
constexpr int kLoadSaveBack[2] = {180, 460};
constexpr int kLoadSaveSlot0[2] = {66, 110};
constexpr int kTeamStatusContinue[2] = {320, 450};

std::vector<std::string>& Sounds() {
    static std::vector<std::string> sounds;
    return sounds;
}

class LevelMapPaths : public FrontEndInterfaceFixture {
protected:
    void SetUp() override {
        FrontEndInterfaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_AppliedOptions.levelMovies = 0;
        g_CampaignSaveRequest = 0;
        std::filesystem::create_directories("data");
        g_GuiSoundIds[6] = SND_MakeId(0, 6);
        SND_SetCallTrace([](const char* entry) { Sounds().push_back(entry); });
        Sounds().clear();
    }
    void TearDown() override {
        SND_SetCallTrace(nullptr);
        FE_SetLevelStart(nullptr);
        g_Match = MatchState{};
        g_ChosenLevel = -1;
        FrontEndInterfaceFixture::TearDown();
    }
    static int Clicks() {
        return int(std::count(Sounds().begin(), Sounds().end(), "SND_Play(0x6)"));
    }
    // A new campaign from the main menu, with location 0 chosen and the team shown.
    static void MapInTeamView() {
        FE_EnterMainMenu();
        FrontEndPress(kMenuSinglePlayer);
        ASSERT_TRUE(GUI_IsWindowOpen(g_LevelMapWindow));
        FrontEndPress(kMapLevel0);
        FrontEndPress(kMapView);
        ASSERT_EQ(g_MapTeamView, 1);
        ASSERT_EQ(g_MapTypewriter.running, 1);
    }
};

TEST_F(LevelMapPaths, EveryWayBackShowsTheMapInItsLocationView) {
    const struct Case {
        const char* way;
        std::function<void()> leaveAndComeBack;
    } cases[] = {
        {"quit to the main menu, then a new campaign",
         [] {
             FrontEndPress(kMapQuit);
             FrontEndPress(kQuitYes);
             ASSERT_TRUE(GUI_IsWindowOpen(g_MainMenuWindow));
             FrontEndPress(kMenuSinglePlayer);
         }},
        {"the load screen's back button",
         [] {
             FrontEndPress(kMapLoad);
             ASSERT_TRUE(GUI_IsWindowOpen(g_LoadSaveWindow));
             FrontEndPress(kLoadSaveBack);
         }},
        {"a level played and the team status screen's continue",
         [] {
             GUI_CloseWindow(g_LevelMapWindow);  // as the level start closes it
             OpenTeamStatusAfterAWin();
             ASSERT_TRUE(GUI_IsWindowOpen(g_TeamStatusWindow));
             FrontEndPress(kTeamStatusContinue);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        MapInTeamView();
        c.leaveAndComeBack();
        EXPECT_TRUE(GUI_IsWindowOpen(g_LevelMapWindow));
        EXPECT_EQ(g_MapTeamView, 0) << "the map came back in its team view";
        EXPECT_EQ(g_MapTypewriter.running, 0);
        EXPECT_EQ(GUI_GetItemState(GUI_ItemAtPoint(kMapLevel0[0], kMapLevel0[1])), 3);
    }
}

// A map shown without a window to return to (as before any new campaign) takes the main menu as
// its quit dialog's way back once a campaign is loaded.
TEST_F(LevelMapPaths, AfterALoadTheQuitDialogLeavesTheMapForTheMainMenu) {
    FE_ResetCampaign();
    g_ChosenLevel = 0;
    ASSERT_EQ(SAVE_SaveGame(0), 1);
    GUI_CloseWindow(g_MainMenuWindow);
    g_LevelMapReturnWindow = -1;
    GUI_OpenWindow(g_LevelMapWindow);
    FrontEndPress(kMapLoad);
    ASSERT_TRUE(GUI_IsWindowOpen(g_LoadSaveWindow));
    FrontEndPress(kLoadSaveSlot0);
    ASSERT_TRUE(GUI_IsWindowOpen(g_LevelMapWindow));
    FrontEndPress(kMapQuit);
    ASSERT_TRUE(GUI_IsWindowOpen(g_QuitDialog));
    FrontEndPress(kQuitYes);
    EXPECT_FALSE(GUI_IsWindowOpen(g_QuitDialog));
    EXPECT_FALSE(GUI_IsWindowOpen(g_LevelMapWindow));
    EXPECT_TRUE(GUI_IsWindowOpen(g_MainMenuWindow));
}

// The quit button opens the quit dialog silently, as load and save open their screen.
TEST_F(LevelMapPaths, TheViewAndLocationButtonsClickWhileLoadSaveAndQuitAreSilent) {
    const struct Case {
        const char* button;
        const int (*at)[2];
        int clicks;
        const int32_t* opens;
    } cases[] = {
        {"location", &kMapLevel0, 1, nullptr}, {"view", &kMapView, 1, nullptr},
        {"load", &kMapLoad, 0, &g_LoadSaveWindow}, {"save", &kMapSave, 0, &g_LoadSaveWindow},
        {"quit", &kMapQuit, 0, &g_QuitDialog}};
    for (const Case& c : cases) {
        FE_EnterMainMenu();
        FrontEndPress(kMenuSinglePlayer);
        ASSERT_TRUE(GUI_IsWindowOpen(g_LevelMapWindow));  // level 3 completed: the save button acts
        Sounds().clear();
        FrontEndPress(*c.at);
        EXPECT_EQ(Clicks(), c.clicks) << c.button;
        if (c.opens) {
            EXPECT_TRUE(GUI_IsWindowOpen(*c.opens)) << c.button;
        }
        GUI_CloseWindow(g_QuitDialog);
        g_QuitModal = 0;
    }
}

// The escape's clock starts after the level's timed events are reset, once the key over the
// loading page is in; the other levels have no such clock. The escape, once reached, starts from
// the single player button at once.
TEST_F(LevelMapPaths, TheEscapeClockStartsAfterTheKeyOverTheLoadingPage) {
    const struct Case {
        int escape;
        std::vector<std::string> after;
    } cases[] = {
        {0, {"LVL_ResetTimedEvents"}},
        {1, {"LVL_ResetTimedEvents", "LVL_StartEscapeTimer"}},
    };
    FE_SetLevelStart([] {
        TRC_Trace("level started");
        return 1;
    });
    for (const Case& c : cases) {
        g_Match.inLevel = 0;
        FE_EnterMainMenu();
        FE_SetLevelProgress(16, c.escape);  // as the factory level's win leaves it
        TRC_TraceClear();
        FrontEndPress(kMenuSinglePlayer);
        if (!c.escape) {
            FrontEndPress(kMapLevel0);
            FrontEndPress(kMapStart);
        }
        const std::vector<std::string>& log = TRC_TraceLog();
        const auto started = std::find(log.begin(), log.end(), "level started");
        ASSERT_NE(started, log.end()) << c.escape;
        std::vector<std::string> after;
        for (auto e = started; e != log.end(); ++e)
            if (e->rfind("LVL_", 0) == 0)
                after.push_back(*e);
        EXPECT_EQ(after, c.after) << c.escape;
        EXPECT_EQ(g_ChosenLevel, c.escape ? 16 : 0);
    }
}

}  // namespace
