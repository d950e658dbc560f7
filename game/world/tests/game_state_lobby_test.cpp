// The lobby game entry: only a launch from the online service or a lobby (transport modes 3 and 1)
// with a slot enters the network game; it then registers the game-message receiver on the slot,
// puts the member table and the roster back, closes the main menu and the staging screen and opens
// character selection with nobody marked ready (a type-6 game's host leaves the team flag clear).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/calltrace.h"
#include "common/match.h"
#include "common/mem.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/net_seam.h"
#include "shell/inp.h"
#include "ui/chat.h"
#include "ui/fe.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_mp.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/txt.h"
#include "world/game_state.h"

namespace {

// A session service of one machine whose transport mode, slot and host role a case chooses.
struct LobbyNet {
    // The defaults, mode 3 with slot 5, are a launch that enters. A handler slot of −1 and a null
    // handler mean no receiver was registered.
    int mode = 3;
    int slot = 5;
    int host = 0;
    int createdPlayers = 0;
    int handlerSlot = -1;
    NetMessageHandler handler = nullptr;
};
// The table callbacks are lambdas without captures, so they reach each case's choices through this
// global.
LobbyNet g_LobbyEntryNet;

// The entries are positional and must follow the declaration order of NetTestSessions. All of them
// report fixed success except the transport mode and the player creation.
const NetTestSessions kLobbySessions = {
    [] { return g_LobbyEntryNet.mode; },
    [] { return 1; },
    [](int) -> const char* { return "lobby"; },
    [](int) { return 1; },
    [](const char*) { return 1; },
    [] { return 1; },
    [] { return 1; },
    [](int) -> const char* { return "session"; },
    [](int) { return 1; },
    [] { return 1; },
    [](int) { return 1; },
    [](const char*) {
        // Player creation is counted and answers with the slot the case chose.
        ++g_LobbyEntryNet.createdPlayers;
        return g_LobbyEntryNet.slot;
    },
    [](int) { return 1; },
    [](int) { return 1; },
    [] { return 2; },
};

// Registering a receiver records its slot and handler so tests can check them. The host slot is
// the local slot only when the machine hosts and 0 otherwise, and ids are 1000 + slot.
const NetTestTransport kLobbyTransport = {
    [](int, int, const uint8_t*, int) { return 1; },
    [](int, const uint8_t*, int) { return 1; },
    [](int slot, NetMessageHandler handler) {
        g_LobbyEntryNet.handlerSlot = slot;
        g_LobbyEntryNet.handler = handler;
        return 1;
    },
    [] { return g_LobbyEntryNet.slot; },
    [] { return g_LobbyEntryNet.host ? g_LobbyEntryNet.slot : 0; },
    [] { return g_LobbyEntryNet.host; },
    [](int slot) { return 1000 + slot; },
    [](int) -> const char* { return "Chris"; },
};

class LobbyEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp is also called again inside the case loops, so every global the entry reads or
        // writes is reset here.
        MEM_ResetTracker();
        TRC_ResetAll();
        GUI_Reset();
        CHAT_Reset();
        INP_SetMouseButton(0);
        g_Match = MatchState{};
        g_LobbyJoinState = 0;
        g_LobbyEntryNet = LobbyNet{};
        ASSERT_EQ(FE_BuildMainMenu(), 1);
        ASSERT_EQ(FE_BuildStaging(), 1);
        ASSERT_EQ(FE_BuildCharacterSelect(), 1);
        // The main menu starts open so the tests can see whether the entry closed it.
        GUI_OpenWindow(g_MainMenuWindow);
        // Leftovers of an earlier game that the entry must clear.
        for (int s = 0; s < GUI_MAX_SLOTS; ++s)
            for (int k = 0; k < GUI_MEMBERS_PER_SLOT; ++k) {
                // Ids 7 and flags 0 are the leftovers; an entry must turn them into −1 and 1, and
                // roster 3 into 3 with takenBy −1.
                g_Match.slotPlayerIds[s][k] = 7;
                g_Match.slotMemberFlags[s][k] = 0;
            }
        g_CharSelect.roster[3] = -1;
        g_CharSelect.takenBy[3] = 1002;
    }
    void TearDown() override {
        // Installing null removes the test seams so later tests see no transport.
        NET_InstallTestSessions(nullptr);
        NET_InstallTestTransport(nullptr);
        FE_DestroyCharacterSelect();
        FE_DestroyStaging();
        FE_DestroyMainMenu();
        g_Match = MatchState{};
        g_LobbyJoinState = -1;
        TRC_ResetAll();
    }
    static void Connect() {
        NET_InstallTestSessions(&kLobbySessions);
        NET_InstallTestTransport(&kLobbyTransport);
    }
};

TEST_F(LobbyEntryTest, OnlyALobbyLaunchWithASlotEntersTheGame) {
    struct Case {
        const char* name;
        bool connected;
        int mode;
        int localSlot;
        bool enters;
    };
    // Mode 2 never enters; a local slot of −1 blocks even modes 3 and 1; without Connect no
    // transport is installed at all.
    const Case cases[] = {
        {"no transport", false, 0, 5, false},
        {"direct play screens", true, 2, 5, false},
        {"online service without a slot", true, 3, -1, false},
        {"lobby without a slot", true, 1, -1, false},
        {"online service", true, 3, 5, true},
        {"lobby", true, 1, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Running TearDown and then SetUp gives each case fresh screens and tables.
        TearDown();
        SetUp();
        if (c.connected)
            Connect();
        g_LobbyEntryNet.mode = c.mode;
        g_Match.localSlot = c.localSlot;
        APP_EnterLobbyGame();
        EXPECT_EQ(GUI_IsWindowOpen(g_CharSelectWindow) != 0, c.enters);
        EXPECT_EQ(GUI_IsWindowOpen(g_MainMenuWindow) != 0, !c.enters);
        EXPECT_EQ(g_Match.mpGameRunning, c.enters ? 1 : 0);
        EXPECT_EQ(g_LobbyEntryNet.handler != nullptr, c.enters);
        if (!c.enters) {
            // A refused entry leaves the leftover member flags as they were.
            EXPECT_EQ(g_Match.slotMemberFlags[2][1], 0);
        }
    }
}

TEST_F(LobbyEntryTest, EnteringResetsTheTablesWithNobodyReady) {
    Connect();
    g_Match.localSlot = 5;
    // A ready mark left by an earlier game, which the entry must clear.
    g_CharSelect.readyFlags[1] = 1;
    APP_EnterLobbyGame();
    const int slot = g_Match.localSlot;
    ASSERT_EQ(slot, 5);
    EXPECT_EQ(g_LobbyEntryNet.handlerSlot, slot);
    // The receiver is MSG_Receive, registered on the local slot.
    EXPECT_EQ(g_LobbyEntryNet.handler, &MSG_Receive);
    for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
        for (int k = 0; k < GUI_MEMBERS_PER_SLOT; ++k) {
            EXPECT_EQ(g_Match.slotMemberFlags[s][k], 1);
            EXPECT_EQ(g_Match.slotPlayerIds[s][k], -1);
        }
        // Not even this machine: its READY marks it, on every machine at once.
        EXPECT_EQ(g_CharSelect.readyFlags[s], 0) << "slot " << s;
    }
    EXPECT_EQ(g_CharSelect.roster[3], 3);
    EXPECT_EQ(g_CharSelect.takenBy[3], -1);
    EXPECT_FALSE(GUI_IsWindowOpen(g_StagingWindow));
    EXPECT_FALSE(GUI_IsWindowOpen(g_MainMenuWindow));
    EXPECT_TRUE(GUI_IsWindowOpen(g_CharSelectWindow));
}

TEST_F(LobbyEntryTest, TheHostOfAZombieGameLeavesTheTeamFlagClear) {
    struct Case {
        int gameType;
        int host;
        int teamFlag;
    };
    // Only type 6 with the host role leaves the flag at 0; a type-6 client and type 5 either way
    // set it to 1.
    const Case cases[] = {{6, 1, 0}, {6, 0, 1}, {5, 1, 1}, {5, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.gameType) + " host " + std::to_string(c.host));
        TearDown();
        SetUp();
        Connect();
        // One switch drives both the host role and the host slot the transport reports.
        g_LobbyEntryNet.host = c.host;
        g_Match.localSlot = 5;
        g_Match.settings.gameType = c.gameType;
        APP_EnterLobbyGame();
        EXPECT_EQ(g_CharSelect.teamFlag, c.teamFlag);
    }
}

}  // namespace
