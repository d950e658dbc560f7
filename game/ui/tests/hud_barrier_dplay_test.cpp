// The level-start load barrier over the game's real DirectPlay transport and the platform's
// DirectPlay on loopback sockets: this process's game is one machine, a DirectPlay object driven
// by the test is the other. The host counts a client whose loaded message comes after a reload of
// the player list (the character screen's check, which may fall on the frame that starts the
// game); a client whose host left the session stops waiting; a host that gives up leaves the
// session, so that its clients see it go.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/match.h"
#include "dplay.h"
#include "testsupport/dplay_peer.h"
#include "interface_fixture.h"
#include "net/net.h"
#include "net/net_state.h"
#include "registry.h"
#include "ui/hud_flow.h"

namespace {

class BarrierOverDirectPlay : public InterfaceFixture {
protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(OpenGameDirectPlayOnLoopback("barrierdp", &scratch_));
        g_Match = MatchState{};
        g_Match.settings.settingsSet = 1;
        g_Match.mpGameRunning = 1;
        s_Peer = &peer_;
        s_Now = 0;
        s_Passes = 0;
        s_LeaveAtPass = -1;
        s_HostSlot = 0;
        static const HudLoadBarrierHooks hooks = {Pump, NET_GetPlayerCount, Ticks};
        HUD_SetLoadBarrierHooks(&hooks);
    }
    void TearDown() override {
        HUD_SetLoadBarrierHooks(nullptr);
        g_Match = MatchState{};
        CloseGameDirectPlay(scratch_);
        InterfaceFixture::TearDown();
    }
    // This game hosts with its player in slot 0; the test's machine joins with its player in slot 1.
    void HostWithOneClient() {
        ASSERT_EQ(NET_HostSession("Vault"), 0);
        ASSERT_EQ(NET_CreatePlayer("Ann"), 0);
        peer_.JoinFirst();
        peer_.CreatePlayer("Bob", 1);
        ASSERT_TRUE(PumpUntil([] { return NET_GetPlayerCount() == 2; }));
        TakeSlotIds();
    }
    // The slot table of the character screen: every slot's transport id.
    void TakeSlotIds() {
        for (int s = 0; s < GUI_MAX_SLOTS; ++s) g_Match.slotNetIds[s] = NET_GetPlayerId(s);
        g_Match.localSlot = NET_GetLocalSlot();
        for (uint32_t& loaded : g_Match.slotLoaded) loaded = 0;
    }

    // One pass's network: the peer still loading sends nothing; one in its own barrier (loaded)
    // sends its load each pass, as the game does; a peer hosting this machine leaves at its pass.
    static int Pump() {
        ++s_Passes;
        if (s_Passes == s_LeaveAtPass) {
            s_Peer->dp->DestroyPlayer(s_Peer->player);
            s_Peer->dp->Close();
            PumpUntil([] { return NET_GetPlayerName(s_HostSlot) == nullptr; });
            return 0;
        }
        if (s_PeerLoaded) {
            s_Peer->Broadcast(0x01);
            WaitForMessage();
        }
        return NET_Pump();
    }
    static uint32_t Ticks() { return s_Now += 500; }

    Peer peer_;
    std::string scratch_;
    static inline Peer* s_Peer;
    static inline uint32_t s_Now;
    static inline int s_Passes, s_LeaveAtPass, s_HostSlot;
    static inline bool s_PeerLoaded;
};

// The character screen reloads the transport's player list every 50 frames; when the host's
// game starts on such a frame, the reload has just cleared the message handlers, which the
// per-frame update would register again only at the next frame. The barrier runs before that
// frame: it must receive all the same, or the host never counts anyone and gives up while its
// clients, who counted the host, play the level alone.
TEST_F(BarrierOverDirectPlay, TheHostCountsAClientAfterAReloadOfThePlayerList) {
    ASSERT_NO_FATAL_FAILURE(HostWithOneClient());
    ASSERT_EQ(NET_ReloadPlayerList(-1), 2);
    s_PeerLoaded = true;

    EXPECT_EQ(HUD_RunLoadBarrier(), 1) << "passes: " << s_Passes;
    EXPECT_EQ(g_LoadedCount, 2);
    EXPECT_EQ(g_Match.slotLoaded[1], 1u);
    EXPECT_LT(s_Passes, 10);
}

// A client whose host leaves the session while it waits (the host gave up, or quit) waits for
// nobody: it gives up too, rather than count the machines that are left and play the level alone.
// The host's player is wherever its machine put it: in the first slot, or in a later one with
// this machine's player in the first.
TEST_F(BarrierOverDirectPlay, AClientWhoseHostLeavesGivesUp) {
    const struct {
        int hostSlot, ownSlot;
    } cases[] = {{0, 1}, {2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("the host's player in slot " + std::to_string(c.hostSlot));
        Peer host;
        s_Peer = &host;
        host.Host();
        host.CreatePlayer("Ann", c.hostSlot);
        int listed = -1;
        for (int tries = 0; tries < 40 && listed < 0; ++tries) listed = NET_EnumSessions();
        ASSERT_GE(listed, 0);
        ASSERT_EQ(NET_JoinSession(0), 1);
        ASSERT_EQ(NET_CreatePlayer("Bob"), c.ownSlot);
        ASSERT_EQ(NET_GetPlayerCount(), 2);
        ASSERT_EQ(NET_GetHostSlot(), c.hostSlot);
        TakeSlotIds();
        s_PeerLoaded = false;
        s_Passes = 0;
        s_LeaveAtPass = 3;
        s_HostSlot = c.hostSlot;

        EXPECT_EQ(HUD_RunLoadBarrier(), 0);
        EXPECT_EQ(s_Passes, 3) << "the pass that saw the host go is the last";
        EXPECT_EQ(g_Match.awaitingLoad, 0u);
        NET_DestroyPlayer(c.ownSlot);
        NET_LeaveSession();
        s_Peer = &peer_;
    }
}

// A host whose client never loads gives up after 60 s and goes back to the menus; its level
// start then leaves the session, which the client sees as the host's player destroyed (its game
// ends the level then, as for a host that quit).
TEST_F(BarrierOverDirectPlay, AHostThatGivesUpLeavesTheSessionForItsClients) {
    ASSERT_NO_FATAL_FAILURE(HostWithOneClient());
    s_PeerLoaded = false;
    const DPID host = DPID(NET_GetPlayerId(0));
    ASSERT_NE(host, DPID(-1));

    EXPECT_EQ(HUD_RunLoadBarrier(), 0);
    EXPECT_GE(s_Now, HUD_LOAD_TIMEOUT_MS) << "gave up at the time-out";
    peer_.DrainSeeing(0);
    HUD_DropToMainMenu();
    EXPECT_EQ(g_Match.mpGameRunning, 0u);
    // The host's player destroyed, or (when the closing socket outran it) the session lost: the
    // client's game empties the host's slot on either.
    bool told = false;
    for (int i = 0; i < 1500 && !told; ++i) {
        told = peer_.DrainSeeing(DPSYS_DESTROYPLAYERORGROUP, DPSYS_SESSIONLOST);
        if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(told) << "the client is told that the host is gone";
}

}  // namespace
