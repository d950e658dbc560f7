// The network game's screens drawn by the real renderer on the headless display over the demo
// install's pictures and texts, each whole frame compared pixel for pixel with a kept PNG (drawn
// here and looked at before it was kept; a differing one is written to the build folder): the
// multiplayer menu, the set-up screen of a machine without a session, the staging screen
// showing its disconnected text because no session is listed, and the character screen of a
// host that has taken character 0 (its face in the first team slot, every other portrait drawn).
#include <memory>
#include <string>

#include "interface_fixture.h"
#include "engine/rnd_frame.h"
#include "engine/rnd_state.h"
#include "engine/tests/rnd_display_fixture.h"
#include "frame_golden.h"
#include "shell/inp.h"
#include "testsupport/loopback_hub.h"
#include "ui/chat.h"
#include "ui/fe.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_mp.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"

namespace {

class FeMpFrames : public InterfaceFixture {
protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_Match.inLevel = 0;
        for (int i = 0; i < 3; ++i) {
            g_MouseState.x[i] = 600;
            g_MouseState.y[i] = 20;
        }
        INP_SetMouseX(600);
        INP_SetMouseY(20);
        g_FrontEndTick[0] = g_FrontEndTick[1] = 0;
        CHAT_Reset();  // each screen starts with an empty chat log, whichever test ran before
    }
    void TearDown() override {
        hub_.reset();
        InterfaceFixture::TearDown();
    }
    std::unique_ptr<LoopbackHub> hub_;
};

TEST_F(FeMpFrames, TheMultiplayerMenu) {
    FE_MainMenuMultiplayer();
    ASSERT_TRUE(GUI_IsWindowOpen(g_MultiMenuWindow));
    ExpectFrame("fe_mp_menu");
}

TEST_F(FeMpFrames, TheSetUpScreenWithoutASession) {
    FE_MainMenuMultiplayer();
    FE_MultiMenuHost();
    ASSERT_TRUE(GUI_IsWindowOpen(g_GameSetupWindow));
    EXPECT_EQ(g_HostSessionOpen, 0) << "no transport runs";
    FE_SetupLevelUp();
    FE_SetupLevelUp();
    FE_SetupLevelUp();
    FE_SetupFragUp();
    FE_SetupTimeUp();
    FE_SetupTrapsToggle();
    ExpectFrame("fe_mp_setup");
}

TEST_F(FeMpFrames, TheStagingScreenWithNoSessionListed) {
    hub_ = std::make_unique<LoopbackHub>(2, true);
    hub_->Use(1);
    FE_MainMenuMultiplayer();
    FE_MultiMenuJoin();
    ASSERT_TRUE(GUI_IsWindowOpen(g_StagingWindow));
    ExpectFrame("fe_mp_staging_lost");
    EXPECT_EQ(g_Staging.lost, 1);
}

TEST_F(FeMpFrames, TheCharacterScreenDrawsTheFreePortraitsAndTheTakenFace) {
    hub_ = std::make_unique<LoopbackHub>(2, true);
    hub_->Use(0);
    FE_MainMenuMultiplayer();
    FE_MultiMenuHost();
    ASSERT_EQ(g_HostSessionOpen, 1);
    FE_CloseGameSetup();
    FE_ResetCharacterSelect();
    FE_OpenCharacterSelect();
    ASSERT_TRUE(GUI_IsWindowOpen(g_CharSelectWindow));
    FE_CharSelectTake(0);
    ASSERT_EQ(g_CharSelect.team[0], 0);
    ExpectFrame("fe_mp_charsel");
}

}  // namespace
