// The music of a network level through the in-level frame and the CD drive of the platform: the
// track chosen with left Shift + left Ctrl + a function key is the one that plays again when the
// music is switched off and on through the panel's music button and the selector, not the
// level's own track.
#include <gtest/gtest.h>

#include "interface_fixture.h"
#include "common/match.h"
#include "mmsystem.h"
#include "shell/cda.h"
#include "shell/inp.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_options.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_flow.h"
#include "ui/hud_windows.h"
#include "ui/img.h"
#include "world/game_state.h"

namespace {

constexpr int kLeftShift = 42, kLeftCtrl = 29;

class HudMusic : public InterfaceFixture {
protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        plat::CdResetForTests();
        CDA_Open();
        GUI_CloseWindow(g_MainMenuWindow);
        IMG_LoadIngameWindows(0);
        g_Match.inLevel = 1;
        g_LevelFrameCount = 50;
        HUD_ResetFrameState();
        GUI_OpenWindow(g_PanelWindow);
        INP_SetMouseX(320);
        INP_SetMouseY(240);
    }
    void TearDown() override {
        for (int k = 0; k < INP_KEY_COUNT; ++k)
            INP_SetKeyState(k, 0);
        CDA_Stop();
        CDA_Close();
        plat::CdResetForTests();
        g_Match.inLevel = 0;
        g_Match.mpGameRunning = 0;
        g_Match.halted = 0;
        g_ChosenLevel = -1;
        InterfaceFixture::TearDown();
    }
    // One interface step of the level.
    static void Frame() { GUI_Tick(); }
    static void Keys(std::initializer_list<int> codes, int down) {
        for (int k : codes)
            INP_SetKeyState(k, down);
        Frame();
    }
    // A left click at the item's centre: a frame with the button down, one with it up.
    static void Click(int item) {
        INP_SetMouseX(GUI_ItemScreenX(item));
        INP_SetMouseY(GUI_ItemScreenY(item));
        INP_SetMouseButton(1);
        Frame();
        INP_SetMouseButton(0);
        Frame();
    }
    // The track the drive plays, 0 when silent.
    static int Playing() {
        int from = 0, to = 0;
        return plat::CdPlaying(&from, &to) ? from : 0;
    }
};

TEST_F(HudMusic, ANetworkGamesMusicComesBackWithTheTrackChosenByTheKeys) {
    struct Case {
        const char* what;
        int functionKey;  // F1 = 59
        int track;        // the track it chooses
        int level;        // the network game's level, whose own track differs
    };
    const Case cases[] = {
        {"F3 over the level of the default settings", 61, 3, 4},
        {"F9 over the graveyard", 67, 9, 0},
        {"F1 over the farm", 59, 1, 2},
    };
    g_Match.mpGameRunning = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_Match.settings.level = c.level;
        ASSERT_NE(c.track, HUD_LevelCdTrack(c.level));
        g_Options.cdMusic = 1;
        CDA_Stop();
        Keys({kLeftShift, kLeftCtrl, c.functionKey}, 1);
        Keys({kLeftShift, kLeftCtrl, c.functionKey}, 0);
        EXPECT_EQ(Playing(), c.track) << "the chord plays its track at once";

        Click(g_MusicButton);
        ASSERT_TRUE(GUI_IsWindowOpen(g_SelectorWindow));
        ASSERT_EQ(g_SelectorMusicMode, 1);
        Click(g_SelectorBars[8]);
        EXPECT_EQ(g_Options.cdMusic, 0);
        EXPECT_EQ(Playing(), 0) << "music off";
        Click(g_SelectorBars[8]);
        EXPECT_EQ(g_Options.cdMusic, 1);
        EXPECT_EQ(Playing(), c.track) << "music on";
        HUD_CloseSelectorWindow();
    }
}

}  // namespace
