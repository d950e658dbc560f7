// Main menu and front-end frame tests: presses delivered once, the buttons' texts and hover font
// as drawn, the exit button's modal quit dialog, "no" and "yes", the click sound's silence inside
// a level whose end is decided, and the campaign reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/inp.h"
#include "common/mem.h"
#include "common/calltrace.h"
#include "common/match.h"
#include "shell/snd.h"
#include "ui/fe.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/hud_flow.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/txt.h"

namespace {

// Counts the calls to CountClick; SetUp and each case reset it.
int g_clicks;
void CountClick() {
    ++g_clicks;
}

struct MainMenu : ::testing::Test {
    void SetUp() override {
        // Each test starts with fresh trackers, texts, trace and GUI state, and with no earlier
        // press remembered in the mouse state.
        MEM_ResetTracker();
        TXT_FreeTexts();
        TRC_ResetAll();
        GUI_Reset();
        g_MouseState = MouseState{};
        // The modal flag and the in-level state are cleared because the quit dialog and the click
        // sound both depend on them.
        g_QuitModal = 0;
        g_Match.inLevel = 0;
        ASSERT_EQ(FE_BuildMainMenu(), 1);
        ASSERT_EQ(FE_BuildQuitDialog(), 1);
        // Only the main menu is open; the quit dialog is built but stays closed.
        GUI_OpenWindow(g_MainMenuWindow);
        g_clicks = 0;
    }
    void TearDown() override {
        FE_DestroyQuitDialog();
        FE_DestroyMainMenu();
        TXT_FreeTexts();
        TRC_ResetAll();
        // The button is released so that a press left held at the end of a test cannot carry into
        // the next one.
        INP_SetMouseButton(0);
        SND_SetCallTrace(nullptr);
        g_Match = MatchState{};
    }
    // One frame with the pointer at (x, y) and the given button reported.
    static void Frame(int x, int y, int button) {
        INP_SetMouseX(x);
        INP_SetMouseY(y);
        INP_SetMouseButton(button);
        // The button stays reported after the frame, so a following Frame with the same button is
        // a held press rather than a new one.
        FE_Frame();
    }
    // rfind from position 0 is a prefix test, so only text draw entries are kept, in the order
    // they were drawn.
    static std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const std::string& e : TRC_TraceLog())
            if (e.rfind("FNT_DrawText", 0) == 0)
                out.push_back(e);
        return out;
    }
};

TEST_F(MainMenu, RepeatedPressesActOnceThenAgainOnTheThirdFrame) {
    // A window of its own in front, so the press does not close anything.
    const int w = GUI_CreateWindow(GUI_SHAPE_RECT);
    // The 10 by 10 window at (50, 50) is placed under the pointer position that every case uses.
    GUI_SetWindowPos(w, 50, 50);
    GUI_SetWindowSize(w, 10, 10);
    GUI_OpenWindow(w);
    const int it = GUI_CreateItem(GUI_ITEM_RECT, 3, w);
    GUI_SetItemSize(it, 10, 10);
    GUI_SetItemEventCallback(it, GUI_EVENT_LEFT, CountClick);
    GUI_SetItemEventCallback(it, GUI_EVENT_RIGHT, CountClick);
    // A held button acts once, and a third frame in a row acts again; a release in between, or a
    // change of button as in {1, 2}, also counts as a new press.
    struct Case { std::vector<int> buttons; int want; } cases[] = {
        {{1}, 1}, {{1, 1}, 1}, {{1, 1, 1}, 2}, {{1, 0, 1}, 2}, {{2, 2}, 1}, {{1, 2}, 2}, {{0, 0}, 0},
    };
    for (const Case& c : cases) {
        g_clicks = 0;
        // Clearing lastPress makes each case start without the previous case's press.
        g_MouseState.lastPress = 0;
        for (int b : c.buttons)
            Frame(50, 50, b);
        EXPECT_EQ(g_clicks, c.want) << c.buttons.size();
    }
    // A press beside every item reaches nothing.
    g_clicks = 0;
    g_MouseState.lastPress = 0;
    // (5, 470) lies outside the test window and beside every menu item.
    Frame(5, 470, 1);
    EXPECT_EQ(g_clicks, 0);
}

TEST_F(MainMenu, ButtonsDrawTheirTextsAndHighlightUnderThePointer) {
    const std::string file = "[>menus]\nmm_sp=Campaign\nmm_mp=Network\nmm_op=Settings\n[<menus]\n";
    TXT_ParseBuffer(file.data(), uint32_t(file.size()));
    TRC_TraceEnable(true);
    Frame(100, 360, 0);  // over the multiplayer button (240 + 120, half height 20)
    // Clearing after the frame leaves only the entries from the draw below.
    TRC_TraceClear();
    GUI_DrawWindows();
    // Left edge 320 - 30 - 290 = 0; the exit text is missing and draws nothing.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"FNT_DrawText(Campaign,0,310,0,1)", "FNT_DrawText(Network,0,360,0,2)",
                                                 "FNT_DrawText(Settings,0,410,0,1)"}));
}

TEST_F(MainMenu, ExitOpensAModalQuitDialogAndNoClosesOnlyIt) {
    // The exit button sits at y 460.
    Frame(100, 460, 1);  // exit button
    ASSERT_EQ(GUI_IsWindowOpen(g_QuitDialog), 1);
    EXPECT_EQ(GUI_IsWindowOpen(g_MainMenuWindow), 1);
    EXPECT_EQ(g_QuitModal, 1);
    EXPECT_EQ(GUI_GetWindowX(g_QuitDialog), 320);
    EXPECT_EQ(GUI_GetWindowY(g_QuitDialog), 240);
    // Modal: a press on a main menu button does nothing.
    Frame(100, 310, 0);
    Frame(100, 310, 1);
    EXPECT_EQ(GUI_IsWindowOpen(g_MainMenuWindow), 1);
    EXPECT_EQ(GUI_IsWindowOpen(g_QuitDialog), 1);
    // The decoration on the dialog takes nothing either.
    Frame(240, 240, 0);
    Frame(240, 240, 1);
    EXPECT_EQ(GUI_IsWindowOpen(g_QuitDialog), 1);
    // No: centre (320 + 69, 240).
    Frame(389, 240, 0);
    Frame(389, 240, 1);
    EXPECT_EQ(GUI_IsWindowOpen(g_QuitDialog), 0);
    EXPECT_EQ(g_QuitModal, 0);
    // "No" leaves g_QuitAnswer at 0.
    EXPECT_EQ(g_QuitAnswer, 0);
    EXPECT_EQ(GUI_IsWindowOpen(g_MainMenuWindow), 1);
}

// No repaints whichever screen lies under the dialog, so that no picture of the dialog stays on it.
TEST_F(MainMenu, NoRepaintsTheScreenUnderTheDialog) {
    // The map and the character screen are built so that the dialog can be opened over each of
    // them.
    ASSERT_EQ(FE_BuildLevelMap(), 1);
    ASSERT_EQ(FE_BuildCharacterSelect(), 1);
    const struct Case {
        const char* screen;
        int32_t* window;
        int32_t* redraw;
    } cases[] = {{"main menu", &g_MainMenuWindow, &g_MainMenuRedraw},
                 {"level map", &g_LevelMapWindow, &g_MapRedraw},
                 {"character screen", &g_CharSelectWindow, &g_CharacterSelectRedraw}};
    for (const Case& c : cases) {
        GUI_CloseWindow(g_MainMenuWindow);
        GUI_OpenWindow(*c.window);
        // Opens the quit dialog over whichever of the three screens is open.
        FE_MainMenuExit();
        ASSERT_EQ(GUI_IsWindowOpen(g_QuitDialog), 1) << c.screen;
        // The redraw values are zeroed so only the "no" press can set them.
        g_MainMenuRedraw = g_MapRedraw = g_CharacterSelectRedraw = 0;
        GUI_SendEvent(GUI_GetWindowX(g_QuitDialog) + 69, GUI_GetWindowY(g_QuitDialog), GUI_EVENT_LEFT);
        EXPECT_EQ(GUI_IsWindowOpen(g_QuitDialog), 0) << c.screen;
        EXPECT_EQ(GUI_IsWindowOpen(*c.window), 1) << c.screen;
        EXPECT_EQ(*c.redraw, 3) << c.screen << " is not repainted";
        GUI_CloseWindow(*c.window);
    }
    FE_DestroyCharacterSelect();
    FE_DestroyLevelMap();
}

TEST_F(MainMenu, QuitDialogTextsDependOnTheScreenBehindIt) {
    const std::string file = "[>menus]\nmm_e0=Leave the game?\nmm_e1=Really?\ncb_qu=Back to the menu?\n[<menus]\n";
    TXT_ParseBuffer(file.data(), uint32_t(file.size()));
    Frame(100, 460, 0);
    Frame(100, 460, 1);
    TRC_TraceEnable(true);
    GUI_DrawWindows();
    // x = 320 - 106/2 - 16 + 22 = 273.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"FNT_DrawText(Leave the game?,273,231,1,3)",
                                                 "FNT_DrawText(Really?,273,249,1,3)"}));
    // With the main menu closed, the dialog draws its single other text at x 236, centred on y
    // 240.
    GUI_CloseWindow(g_MainMenuWindow);
    TRC_TraceClear();
    GUI_DrawWindows();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"FNT_DrawText(Back to the menu?,236,240,0,3)"}));
}

TEST_F(MainMenu, ButtonsWhoseScreensAreMissingCloseTheMenuOnly) {
    struct Case { int y; int32_t* returnWindow; } cases[] = {
        {310, &g_LevelMapReturnWindow}, {360, &g_MultiMenuReturnWindow}, {410, &g_OptionsReturnWindow}};
    for (const Case& c : cases) {
        GUI_OpenWindow(g_MainMenuWindow);
        *c.returnWindow = -1;
        Frame(100, c.y, 0);
        Frame(100, c.y, 1);
        EXPECT_EQ(GUI_IsWindowOpen(g_MainMenuWindow), 0) << c.y;
        EXPECT_EQ(*c.returnWindow, g_MainMenuWindow) << c.y;
        // The button reads as released once the press has acted.
        EXPECT_EQ(INP_GetMouseButton(), 0);
    }
}

TEST_F(MainMenu, NewCampaignOpensTheChapterStartsAndCompletesTheButtonlessLevels) {
    // Every level is set to 7 first, so the values the reset writes can be told apart from the old
    // ones.
    for (int level = 0; level < 17; ++level)
        FE_SetLevelProgress(level, 7);
    // A current level of 9 shows the reset moving it back to 0.
    g_CurrentLevel = 9;
    Frame(100, 310, 0);
    Frame(100, 310, 1);
    std::string got;
    for (int level = 0; level < 17; ++level)
        got += char('0' + FE_GetLevelProgress(level));
    EXPECT_EQ(got, "10020100201200000");
    EXPECT_EQ(g_CurrentLevel, 0);
    // Levels outside 0 to 16 read as -1.
    EXPECT_EQ(FE_GetLevelProgress(17), -1);
    EXPECT_EQ(FE_GetLevelProgress(-1), -1);
}

TEST_F(MainMenu, NewCampaignGivesEveryLevelItsDefaultTeamWithEmptyHands) {
    // Member 3 of level 3 is filled in, and member 3 of level 0 is given a character, so the reset
    // must overwrite both.
    g_CampaignTeams[3][3] = CampaignMember{5, 5, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2, 2}};
    g_CampaignTeams[0][3].character = 12;
    Frame(100, 310, 0);
    Frame(100, 310, 1);
    struct Case { int level; int32_t members[4]; } cases[] = {
        {0, {49, 46, 42, -1}}, {3, {49, 46, 42, 23}}, {8, {9, 7, 47, 30}},
        {11, {15, 14, 16, 31}}, {13, {14, 15, 16, -1}}, {15, {49, 9, 15, 27}},
    };
    for (const Case& c : cases)
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ(g_CampaignTeams[c.level][m].character, c.members[m]) << c.level << "/" << m;
    const CampaignMember& member = g_CampaignTeams[3][3];
    EXPECT_EQ(member.status, -1);
    for (int e = 0; e < 9; ++e) {
        EXPECT_EQ(member.items[e], -1);
        EXPECT_EQ(member.counts[e], 0);
    }
}

// The front-end buttons click by the interface's one rule: always outside a level; inside one
// only while its end is open (not won, not failed, the match not ended, the game not over).
TEST_F(MainMenu, ButtonClicksAreSilentInsideALevelWhoseEndIsDecided) {
    // The vector is static so the lambda, which captures nothing, can still reach it.
    static std::vector<std::string> sounds;
    SND_SetCallTrace([](const char* entry) { sounds.push_back(entry); });
    const struct Case {
        const char* what;
        uint32_t inLevel;
        // A pointer to a member chooses which match flag a case sets.
        int32_t MatchState::*flag;  // set to 1 (null: none)
        int clicks;
    } cases[] = {
        {"outside a level, the level won", 0, &MatchState::levelWon, 1},
        {"outside a level, the game over", 0, &MatchState::gameOver, 1},
        {"inside a level", 1, nullptr, 1},
        {"inside a level, won", 1, &MatchState::levelWon, 0},
        {"inside a level, failed", 1, &MatchState::levelFailed, 0},
        {"inside a level, the match ended", 1, &MatchState::matchEnded, 0},
        {"inside a level, the game over", 1, &MatchState::gameOver, 0},
    };
    for (const Case& c : cases) {
        g_Match = MatchState{};
        g_Match.inLevel = c.inLevel;
        if (c.flag)
            g_Match.*c.flag = 1;
        FE_OpenQuitDialog();
        ASSERT_EQ(GUI_IsWindowOpen(g_QuitDialog), 1) << c.what;
        // The sounds are cleared after the dialog opens, so only the "no" press is counted.
        sounds.clear();
        // The dialog's "no" button, through the toolkit as a frame hands a press on.
        GUI_SendEvent(GUI_GetWindowX(g_QuitDialog) + 69, GUI_GetWindowY(g_QuitDialog), GUI_EVENT_LEFT);
        EXPECT_EQ(GUI_IsWindowOpen(g_QuitDialog), 0) << c.what << ": the button still acts";
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "SND_Play(0x6)"), c.clicks) << c.what;
    }
}

TEST_F(MainMenu, YesOverTheMainMenuEndsTheProgram) {
    // The threadsafe style runs the death test in a fresh run of the test program rather than in a
    // forked copy of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit is pressed at (100, 460), then "yes" at (341, 240); the process must end with code 0.
    EXPECT_EXIT(
        {
            Frame(100, 460, 0);
            Frame(100, 460, 1);
            Frame(341, 240, 0);
            Frame(341, 240, 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
