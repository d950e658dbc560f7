// A network level that loses its host, or a humans-against-zombies match that is down to one
// machine, ends: machines of one game over the loopback hub play frames of the per-frame update
// (which runs the interface's level frame), one machine leaves the game, and the level of the
// machine left behind ends as lost with the lost-connection text; a machine that still has its
// host plays on.
#include <string>

#include "common/calltrace.h"
#include "msg_world_fixture.h"
#include "net/msg_frame.h"
#include "testsupport/loopback_hub.h"
#include "ui/fe_screens.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_flow.h"
#include "ui/txt.h"
#include "world/game_state.h"
#include "world/lvl.h"

namespace {

class LevelAbandonedTest : public MsgWorldTest {
protected:
    void SetUp() override {
        MsgWorldTest::SetUp();
        MSG_ResetFrameStateForTests();
        g_ConfirmWindow = -1;
        g_ConfirmWord = 0;
        g_LevelEndRequest = {0, 0, -1};
        TRC_TraceEnable(true);
    }
    void TearDown() override {
        TRC_TraceEnable(false);
        if (g_ConfirmWindow != -1)
            HUD_DestroyConfirmWindow();
        g_LevelEndRequest = {0, 0, -1};
        MSG_ResetFrameStateForTests();
        // The records the frames filled live for the whole process: the next test starts afresh.
        for (int k = 0; k < MSG_NPCS; ++k)
            g_NetNpcs[k] = g_NetNpcsLast[k] = NetNpcState{};
        for (NetPlayerState& p : g_NetPlayersLast)
            p = NetPlayerState{};
        MsgWorldTest::TearDown();
    }
    // Frames of the per-frame update on `machine`; true once its level has been ended as lost.
    static bool Play(LoopbackHub& hub, int machine, int frames) {
        for (int f = 0; f < frames; ++f) {
            hub.Use(machine);
            MSG_FrameUpdate();
            hub.Deliver();
            if (g_Match.levelFailed)
                return true;
        }
        return false;
    }
    static int FinishCalls() {
        int n = 0;
        for (const std::string& e : TRC_TraceLog())
            n += e == "LVL_FinishLevel(0,0)" ? 1 : 0;
        return n;
    }
};

TEST_F(LevelAbandonedTest, TheMachineLeftBehindEndsItsLevel) {
    struct Case {
        const char* what;
        int gameType;
        int machines;
        int watched;  // the machine whose level is watched
        int leaving;  // the machine that leaves mid-level
        bool ends;
    } cases[] = {
        {"client, the host leaves", 5, 2, 1, 0, true},
        {"client of three, the host leaves", 5, 3, 2, 0, true},
        {"client of three, another client leaves", 5, 3, 2, 1, false},
        {"host, a client leaves", 5, 2, 0, 1, false},
        {"zombies: the host left alone", 6, 2, 0, 1, true},
        {"zombies: the client, the host leaves", 6, 2, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        WH_SetNetworkGame(c.watched == 0, c.watched, c.machines);
        g_Match.settings.gameType = c.gameType;
        LoopbackHub hub(c.machines);
        g_LevelFrameCount = 100;
        EXPECT_FALSE(Play(hub, c.watched, 40)) << "the level goes on while everybody plays";
        EXPECT_EQ(g_MsgLevelAbandoned, 0);
        TRC_TraceClear();
        hub.SetSlot(c.leaving, -1);
        const bool ended = Play(hub, c.watched, 10);
        EXPECT_EQ(ended, c.ends);
        EXPECT_EQ(g_MsgLevelAbandoned, c.ends ? 1 : 0);
        EXPECT_EQ(FinishCalls(), c.ends ? 1 : 0);
        if (c.ends) {
            EXPECT_TRUE(g_LevelEndRequest.pending);
            EXPECT_EQ(g_LevelEndRequest.won, 0);
            // Ten more frames: the level is ended once.
            Play(hub, c.watched, 10);
            EXPECT_EQ(FinishCalls(), 1);
        }
    }
}

// The host leaves while the confirm window is open on the client: the window turns to the
// lost-connection text (its mode 3) until the level ends.
TEST_F(LevelAbandonedTest, AnOpenConfirmWindowShowsTheLostConnection) {
    WH_SetNetworkGame(false, 1, 2);
    g_Match.settings.gameType = 5;
    LoopbackHub hub(2);
    ASSERT_EQ(HUD_BuildConfirmWindow(), 1);
    g_LevelFrameCount = 100;
    Play(hub, 1, 3);
    HUD_OpenConfirmWindow();
    ASSERT_EQ(GUI_IsWindowOpen(g_ConfirmWindow), 1);
    Play(hub, 1, 3);
    EXPECT_EQ(g_ConfirmWord, 0);
    hub.SetSlot(0, -1);
    Play(hub, 1, 1);
    EXPECT_EQ(g_ConfirmWord, HUD_CONFIRM_MODE_LOST);
}

}  // namespace
