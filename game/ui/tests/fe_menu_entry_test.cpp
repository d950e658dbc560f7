// Main menu entry tests, driven by the front-end frame's presses: entering the main menu closes
// the multiplayer menu and the level map for a whole repaint at their next opening, ends the
// hosting of the set-up screen and makes ready for the next level start; the multiplayer menu
// opens for a whole repaint whichever way it was left.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "fe_screen_fixture.h"
#include "fe_press.h"
#include "common/match.h"
#include "testsupport/loopback_hub.h"
#include "ui/fe.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_mp.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_flow.h"

namespace {

constexpr int kMenuMultiplayer[2] = {100, 360};
constexpr int kMultiHost[2] = {290, 360};
constexpr int kMultiBack[2] = {290, 460};

struct MenuEntry : FrontEndScreenFixture {
    void SetUp() override {
        FrontEndScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_Match = MatchState{};
        g_HostSessionOpen = 0;
        cdMusic_ = g_Options.cdMusic;
        g_Options.cdMusic = 0;
        hub_ = std::make_unique<LoopbackHub>(2, true);
        hub_->Use(0);
        ASSERT_EQ(FE_BuildQuitDialog(), 1);
        ASSERT_EQ(FE_BuildMultiMenu(), 1);
        FE_BuildGameSetup();
        ASSERT_NE(g_GameSetupWindow, -1);
        ASSERT_EQ(FE_BuildLevelMap(), 1);
        GUI_OpenWindow(g_MainMenuWindow);
    }
    void TearDown() override {
        FE_DestroyLevelMap();
        FE_DestroyGameSetup();
        FE_DestroyMultiMenu();
        FE_DestroyQuitDialog();
        hub_.reset();
        g_Match = MatchState{};
        g_HostSessionOpen = 0;
        g_Options.cdMusic = cdMusic_;
        FrontEndScreenFixture::TearDown();
    }
    // Draws frames until the screen's whole background has been drawn out.
    static void DrawOut(const int32_t* redraw) {
        for (int i = 0; i < 4; ++i)
            GUI_DrawWindows();
        ASSERT_EQ(*redraw, 0);
    }
    std::unique_ptr<LoopbackHub> hub_;
    int32_t cdMusic_ = 0;
};

TEST_F(MenuEntry, EnteringTheMainMenuLeavesTheClosedScreensForAWholeRepaint) {
    const struct Case {
        const char* screen;
        const int (*button)[2];
        int32_t* window;
        int32_t* redraw;
    } cases[] = {
        {"multiplayer menu", &kMenuMultiplayer, &g_MultiMenuWindow, &g_MultiMenuRedraw},
        {"level map", &kMenuSinglePlayer, &g_LevelMapWindow, &g_MapRedraw},
    };
    for (const Case& c : cases) {
        FE_EnterMainMenu();
        FrontEndPress(*c.button);
        ASSERT_TRUE(GUI_IsWindowOpen(*c.window)) << c.screen;
        DrawOut(c.redraw);
        FE_EnterMainMenu();
        EXPECT_TRUE(GUI_IsWindowOpen(g_MainMenuWindow)) << c.screen;
        EXPECT_FALSE(GUI_IsWindowOpen(*c.window)) << c.screen;
        EXPECT_EQ(*c.redraw, 3) << c.screen;
    }
}

TEST_F(MenuEntry, EnteringTheMainMenuEndsTheHostingAndWaitsForTheNextLoads) {
    FrontEndPress(kMenuMultiplayer);
    FrontEndPress(kMultiHost);
    ASSERT_TRUE(GUI_IsWindowOpen(g_GameSetupWindow));
    ASSERT_EQ(g_HostSessionOpen, 1);
    // As a finished level start leaves the load barrier.
    g_LoadedCount = 2;
    g_Match.awaitingLoad = 0;
    FE_EnterMainMenu();
    EXPECT_FALSE(GUI_IsWindowOpen(g_GameSetupWindow));
    EXPECT_EQ(g_HostSessionOpen, 0);
    EXPECT_EQ(g_CharSelect.teamFlag, 1);
    EXPECT_EQ(g_Match.mpGameRunning, 0u);
    EXPECT_EQ(g_LoadedCount, 0);
    EXPECT_EQ(g_Match.awaitingLoad, 1u);
}

TEST_F(MenuEntry, TheMultiplayerMenuOpensForAWholeRepaintWhicheverWayItWasLeft) {
    // A small window of its own over the menu's corner takes the press outside the menu.
    const int w = GUI_CreateWindow(GUI_SHAPE_RECT);
    GUI_SetWindowPos(w, 20, 20);
    GUI_SetWindowSize(w, 10, 10);
    const int kOutside[2] = {20, 20};
    const struct Case {
        const char* way;
        std::function<void()> leave;
    } cases[] = {
        {"its back button", [] { FrontEndPress(kMultiBack); }},
        {"a press outside it",
         [&] {
             GUI_OpenWindow(w);
             FrontEndPress(kOutside);
             GUI_CloseWindow(w);
         }},
        {"entering the main menu", [] { FE_EnterMainMenu(); }},
    };
    for (const Case& c : cases) {
        FE_EnterMainMenu();
        FrontEndPress(kMenuMultiplayer);
        ASSERT_TRUE(GUI_IsWindowOpen(g_MultiMenuWindow)) << c.way;
        DrawOut(&g_MultiMenuRedraw);
        c.leave();
        ASSERT_TRUE(GUI_IsWindowOpen(g_MainMenuWindow)) << c.way;
        ASSERT_FALSE(GUI_IsWindowOpen(g_MultiMenuWindow)) << c.way;
        EXPECT_EQ(g_MultiMenuRedraw, 3) << c.way << " left the menu without a repaint ahead";
        DrawOut(&g_MainMenuRedraw);
        FrontEndPress(kMenuMultiplayer);
        ASSERT_TRUE(GUI_IsWindowOpen(g_MultiMenuWindow)) << c.way;
        EXPECT_EQ(g_MultiMenuRedraw, 3) << c.way;
    }
}

}  // namespace
