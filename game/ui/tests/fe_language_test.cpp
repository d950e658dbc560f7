// Language screen tests: no screen opens it, so it is driven here: its five names in the system
// font, and the three ways it closes back to its return window (a choice, a press outside) or
// closes with the other screens (entering the main menu).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fe_screen_fixture.h"
#include "common/calltrace.h"
#include "common/mem.h"
#include "shell/inp.h"
#include "ui/fe.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/txt.h"

namespace {

struct LanguageScreen : FrontEndScreenFixture {
    void SetUp() override {
        FrontEndScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(FE_BuildLanguage(), 1);
        // Opened over the main menu, as a screen that offered it would.
        g_LanguageReturnWindow = g_MainMenuWindow;
        GUI_OpenWindow(g_LanguageWindow);
    }
    void TearDown() override {
        FE_DestroyLanguage();
        FrontEndScreenFixture::TearDown();
    }
    static void Press(int x, int y) {
        INP_SetMouseX(x);
        INP_SetMouseY(y);
        INP_SetMouseButton(1);
        g_MouseState.lastPress = 0;
        FE_Frame();
        INP_SetMouseButton(0);
    }
    void ExpectClosedToTheMenu() {
        EXPECT_FALSE(GUI_IsWindowOpen(g_LanguageWindow));
        EXPECT_TRUE(GUI_IsWindowOpen(g_MainMenuWindow));
        EXPECT_EQ(g_LanguageReturnWindow, -1);
    }
};

TEST_F(LanguageScreen, FiveNamesInTheSystemFont) {
    TRC_TraceEnable(true);
    GUI_DrawWindows();
    std::vector<std::string> names;
    for (const std::string& e : TRC_TraceLog())
        if (e.rfind("FNT_DrawText", 0) == 0)
            names.push_back(e);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "FNT_DrawText(english,190,240,1,-1)", "FNT_DrawText(norwegian,259,240,1,-1)",
                         "FNT_DrawText(french,328,240,1,-1)", "FNT_DrawText(spanish,397,240,1,-1)",
                         "FNT_DrawText(italian,466,240,1,-1)"}));
}

TEST_F(LanguageScreen, AChoiceClosesItAndChangesNothing) {
    GUI_SendEvent(328, 240, GUI_EVENT_LEFT);
    ExpectClosedToTheMenu();
}

TEST_F(LanguageScreen, APressOutsideClosesIt) {
    Press(320, 400);
    ExpectClosedToTheMenu();
}

TEST_F(LanguageScreen, EnteringTheMainMenuClosesIt) {
    FE_EnterMainMenu();
    EXPECT_FALSE(GUI_IsWindowOpen(g_LanguageWindow));
}

TEST_F(LanguageScreen, ABuildAfterAnEarlierOneLeavesOneWindow) {
    const int before = g_LanguageWindow;
    ASSERT_EQ(FE_BuildLanguage(), 1);
    EXPECT_EQ(g_LanguageWindow, before) << "the earlier window was destroyed and its slot reused";
    for (int32_t it : g_LanguageItems)
        EXPECT_NE(it, -1);
}

}  // namespace
