// The network game's screens drawn by the real renderer on the headless display over the demo
// install's pictures and texts, each whole frame compared pixel for pixel with a kept PNG (drawn
// here and looked at before it was kept; a differing one is written to the build folder): the
// multiplayer menu, the set-up screen of a machine without a session, the staging screen
// showing its disconnected text once its first frame found no session listed and the session
// line of a host's session listed from the first frames, and the character screen of a
// host that has taken character 0 (its face in the first team slot, every other portrait drawn).
#include <cstring>
#include <memory>
#include <vector>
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

class FeMpFrames : public FrontEndInterfaceFixture {
protected:
    void SetUp() override {
        FrontEndInterfaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        RestPointer(600, 20);
        g_FrontEndTick[0] = g_FrontEndTick[1] = 0;
        CHAT_Reset();  // each screen starts with an empty chat log, whichever test ran before
    }
    void TearDown() override {
        hub_.reset();
        FrontEndInterfaceFixture::TearDown();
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
    // The first frame fetches the session list; the second finds it empty.
    RND_BeginFrame();
    RND_EndScene();
    GUI_DrawWindows();
    ExpectFrame("fe_mp_staging_lost");
    EXPECT_EQ(g_Staging.lost, 1);
}

TEST_F(FeMpFrames, TheStagingScreenShowsAHostsSessionFromItsFirstFrames) {
    hub_ = std::make_unique<LoopbackHub>(2, true);
    hub_->Use(0);
    FE_MainMenuMultiplayer();
    FE_MultiMenuHost();
    ASSERT_EQ(g_HostSessionOpen, 1);
    GUI_CloseWindow(g_GameSetupWindow);
    hub_->Use(1);
    g_Match.localSlot = -1;
    FE_MultiMenuJoin();
    ASSERT_TRUE(GUI_IsWindowOpen(g_StagingWindow));
    RND_BeginFrame();
    RND_EndScene();
    GUI_DrawWindows();
    EXPECT_EQ(g_Staging.lost, 0);
    ExpectFrame("fe_mp_staging_listed");
    EXPECT_EQ(g_Staging.lost, 0) << "never the disconnected text";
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

// The chat box of the set-up and staging screens repaints only while its screen's redraw counter
// runs: a received line scrolls the log, so every line must be drawn over a clean background in
// both buffers of the flip, never over the line that stood there before.
class ChatBoxFrames : public FeMpFrames {
protected:
    void Frame() {
        GUI_Tick();
        RND_SetBackgroundColour(nullptr);
        RND_BeginFrame();
        RND_EndScene();
        GUI_Draw();
        RND_Flip();
    }
    // The chat log's box (centre (320, 103 + 240) less its half size) as presented.
    static std::vector<uint32_t> LogBox() {
        std::vector<uint32_t> r;
        for (int y = 343 - 53; y < 343 + 53; ++y)
            for (int x = 320 - 315; x < 320 + 315; ++x)
                r.push_back(Shown(x, y));
        return r;
    }
};

TEST_F(ChatBoxFrames, ReceivedLinesScrollTheLogWithoutDrawingOverEachOther) {
    struct Screen {
        const char* name;
        bool join;
    };
    for (const Screen screen : {Screen{"set-up", false}, Screen{"staging", true}}) {
        SCOPED_TRACE(screen.name);
        hub_ = std::make_unique<LoopbackHub>(2, true);
        hub_->Use(screen.join ? 1 : 0);
        FE_MainMenuMultiplayer();
        if (screen.join)
            FE_MultiMenuJoin();
        else
            FE_MultiMenuHost();
        for (int i = 0; i < 4; ++i)
            Frame();
        const char* lines[] = {"FIRST LINE", "WWWWWWWWWWWWWWWWWWWW", "a third", "IIIIIIIIIIIIIIIII", "MMMMMM MMMMMM",
                               "the sixth", "and a seventh"};
        for (const char* text : lines) {
            uint8_t message[CHAT_MESSAGE_BYTES] = {CHAT_MESSAGE_TYPE, 0xFF};
            std::memcpy(message + 2, text, std::strlen(text));
            CHAT_ReceiveMessage(message, CHAT_MESSAGE_BYTES);
            Frame();
        }
        Frame();
        Frame();
        const std::vector<uint32_t> shown = LogBox();
        // The same log drawn whole from the background.
        g_GameSetupRedraw = g_StagingRedraw = 3;
        for (int i = 0; i < 4; ++i)
            Frame();
        EXPECT_EQ(shown, LogBox());
        FE_MpClearChatLog();
        hub_.reset();
        GUI_CloseWindow(screen.join ? g_StagingWindow : g_GameSetupWindow);
        GUI_CloseWindow(g_MultiMenuWindow);
    }
}

// A key held down while the host button opens the set-up screen was pressed for the menu, not for
// the chat line: the line takes only the presses made on the screen.
TEST_F(ChatBoxFrames, AKeyHeldWhileTheSetUpScreenOpensIsNotTyped) {
    constexpr int kKeyA = 30, kKeyB = 48;
    hub_ = std::make_unique<LoopbackHub>(2, true);
    hub_->Use(0);
    FE_MainMenuMultiplayer();
    Frame();
    INP_SetKeyState(kKeyA, 1);
    FE_MultiMenuHost();
    ASSERT_EQ(g_HostSessionOpen, 1);
    for (int i = 0; i < 3; ++i)
        Frame();
    INP_SetKeyState(kKeyA, 0);
    Frame();
    EXPECT_STREQ(g_ChatInput, "") << "the held key is not typed";
    INP_SetKeyState(kKeyB, 1);
    Frame();
    INP_SetKeyState(kKeyB, 0);
    Frame();
    EXPECT_STREQ(g_ChatInput, "b") << "a press on the screen is";
    g_ChatInput[0] = '\0';
    hub_.reset();
    GUI_CloseWindow(g_GameSetupWindow);
}

}  // namespace
