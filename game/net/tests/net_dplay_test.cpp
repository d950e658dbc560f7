// The transport's DirectPlay back end against the platform's DirectPlay on loopback sockets: the
// game's transport on one side, a second DirectPlay object driven by the test on the other.
// Slots follow the player data, sessions keep their indexes across listings, the lists stop at
// their sizes, a lobby launch runs a session that exchanges messages, and player data from
// another machine outside the game's slots is refused.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dplay.h"
#include "net/net.h"
#include "net/net_seam.h"
#include "net/net_state.h"
#include "registry.h"
#include "common/mem.h"
#include "testsupport/dplay_peer.h"

namespace {

struct Delivery {
    int sender, receiver;
    std::string bytes;
};
std::vector<Delivery> g_Got;
int Record(int sender, int receiver, const uint8_t* bytes, int length) {
    g_Got.push_back({sender, receiver, std::string(reinterpret_cast<const char*>(bytes), size_t(length))});
    return 0;
}

// The game's session listing waits a short window for the hosts' answers, which a busy machine
// can miss; list again (as the session screen does) until the last index reaches `want`, at most 40
// times, and return the last listing's answer.
int ListSessions(int want) {
    int last = -1;
    for (int tries = 0; tries < 40; ++tries)
        if ((last = NET_EnumSessions()) >= want) break;
    return last;
}

class NetDirectPlay : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "netdp-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        plat::SetRegistryPath(scratch + "/registry.ini");
        plat::DpSetEnumWindow(120);
        NET_Shutdown();
        MEM_ResetTracker();
        g_Got.clear();
    }
    void TearDown() override {
        NET_Shutdown();
        plat::DpSetExtraProviders(0);
        plat::DpSetEnumWindow(300);
        plat::SetRegistryPath("");
        std::filesystem::remove_all(scratch);
        EXPECT_EQ(g_MemBytes, 0u) << "the transport leaves nothing on the tracked heap";
    }
    void StartTcpIp() {
        ASSERT_EQ(NET_Init(nullptr, kGhouldenGuid, NET_MODE_DIRECTPLAY, 8), 1);
        const int tcp = TcpIpIndex();
        ASSERT_GE(tcp, 0);
        NET_SetIPAddress("127.0.0.1");
        ASSERT_EQ(NET_InitConnection(tcp), 1);
    }
    void HandleEverySlot() {
        for (int slot = 0; slot < NET_MAX_SLOTS; ++slot) NET_SetHandler(slot, Record);
    }
    std::string scratch;
};

TEST_F(NetDirectPlay, ClientTakesTheNextSlotAndFindsTheHostsSlot) {
    Peer host;
    host.Host("Crypt");
    const DPID hostId = host.Player("Ann", 0);
    StartTcpIp();
    ASSERT_EQ(ListSessions(0), 0);
    EXPECT_STREQ(NET_GetSessionName(0), "Crypt");
    ASSERT_EQ(NET_JoinSession(0), 1);
    EXPECT_EQ(NET_GetPlayerCount(), 1);
    EXPECT_EQ(NET_GetPlayerId(0), int(hostId));
    EXPECT_STREQ(NET_GetPlayerName(0), "Ann");
    ASSERT_EQ(NET_CreatePlayer("Bob"), 1);
    EXPECT_EQ(NET_GetLocalSlot(), 1);
    EXPECT_EQ(NET_GetHostSlot(), 0);
    EXPECT_EQ(NET_IsHost(), 0);
    EXPECT_EQ(NET_GetPlayerCount(), 2);

    // Both ways: a broadcast from the client reaches the host's player; the host's message to
    // the client's player reaches slot 1's handler from slot 0.
    HandleEverySlot();
    const uint8_t hello[] = {0x2a, 7, 7};
    ASSERT_EQ(NET_Broadcast(1, hello, sizeof hello), 1);
    DPID from = 0, to = 0;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(host.Next(&from, &to, &bytes));
    EXPECT_EQ(from, DPID(NET_GetPlayerId(1)));
    EXPECT_EQ(to, hostId);
    EXPECT_EQ(bytes, std::vector<uint8_t>(hello, hello + 3));
    ASSERT_EQ(host.dp->Send(hostId, DPID(NET_GetPlayerId(1)), 0, hello, 2), DP_OK);
    ASSERT_TRUE(PumpUntil([] { return !g_Got.empty(); }));
    EXPECT_EQ(g_Got[0].sender, 0);
    EXPECT_EQ(g_Got[0].receiver, 1);
    EXPECT_EQ(g_Got[0].bytes.size(), 2u);

    // A later player announced with the slot it chose takes that slot (the creator's choice);
    // one whose data names no free slot of this game takes the first free one.
    Peer third;
    third.JoinFirst();
    third.Player("Cy", 5);
    ASSERT_TRUE(PumpUntil([] { return NET_GetPlayerCount() == 3; }));
    EXPECT_STREQ(NET_GetPlayerName(5), "Cy");
    third.Player("Dee", 1);  // slot 1 is this machine's
    third.Player("Eve", -4);
    third.Player("Fay", 8);
    ASSERT_TRUE(PumpUntil([] { return NET_GetPlayerCount() == 6; }));
    EXPECT_STREQ(NET_GetPlayerName(2), "Dee");
    EXPECT_STREQ(NET_GetPlayerName(3), "Eve");
    EXPECT_STREQ(NET_GetPlayerName(4), "Fay");

    // The host goes: the client is told, and the players of the lost session are gone from its
    // slots (the game then sees the host's slot empty and ends its level); its own stays.
    testing::internal::CaptureStdout();
    host.dp->Close();
    PumpUntil([] { return false; });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("DPSYS_SESSIONLOST: bad news..."), std::string::npos);
    for (int slot : {0, 2, 3, 4, 5}) {
        EXPECT_EQ(NET_GetPlayerName(slot), nullptr) << slot;
        EXPECT_EQ(NET_GetPlayerId(slot), -1) << slot;
    }
    EXPECT_STREQ(NET_GetPlayerName(1), "Bob");
    EXPECT_EQ(NET_GetPlayerCount(), 1);
    EXPECT_EQ(NET_GetHostSlot(), -1);
}

TEST_F(NetDirectPlay, HostHoldsSlotZeroAndSeesTheClientInSlotOne) {
    StartTcpIp();
    ASSERT_EQ(NET_HostSession("Vault"), 0);
    EXPECT_EQ(NET_IsHost(), 1);
    ASSERT_EQ(NET_CreatePlayer("Ann"), 0);
    EXPECT_EQ(NET_GetHostSlot(), 0);
    Peer client;
    client.JoinFirst();
    const DPID bob = client.Player("Bob", 1);
    ASSERT_TRUE(PumpUntil([] { return NET_GetPlayerCount() == 2; }));
    EXPECT_EQ(NET_GetPlayerId(1), int(bob));
    EXPECT_EQ(NET_ReloadPlayerList(-1), 2);
    EXPECT_EQ(NET_GetPlayerId(1), int(bob)) << "the listing agrees with the announcement";
    ASSERT_EQ(client.dp->DestroyPlayer(bob), DP_OK);
    ASSERT_TRUE(PumpUntil([] { return NET_GetPlayerCount() == 1; }));
    EXPECT_EQ(NET_GetPlayerId(1), -1);
}

// Two machines that made their players at once chose the same slot: the announcements and the
// listing alike give it to the player made first, and the other the first free slot.
TEST_F(NetDirectPlay, ASlotTwoPlayersChoseGoesToTheOneMadeFirst) {
    StartTcpIp();
    ASSERT_EQ(NET_HostSession("Vault"), 0);
    ASSERT_EQ(NET_CreatePlayer("Ann"), 0);
    Peer one, two;
    one.JoinFirst();
    two.JoinFirst();
    const DPID first = one.Player("Bob", 1);
    const DPID second = two.Player("Bea", 1);
    ASSERT_TRUE(PumpUntil([] { return NET_GetPlayerCount() == 3; }));
    EXPECT_EQ(NET_GetPlayerId(1), int(first));
    EXPECT_EQ(NET_GetPlayerId(2), int(second));
    EXPECT_EQ(NET_ReloadPlayerList(-1), 3) << "the listing keeps both";
    EXPECT_EQ(NET_GetPlayerId(1), int(first));
    EXPECT_STREQ(NET_GetPlayerName(1), "Bob");
    EXPECT_EQ(NET_GetPlayerId(2), int(second));
    EXPECT_STREQ(NET_GetPlayerName(2), "Bea");
}

// Two machines whose players have no name of their own (the default "Player", in any case, or
// none) are told apart: such a player takes "Player" and its slot counted from one, with no
// blank between (a private chat line's name ends at a blank), on this machine and in the name
// the other machines are told. A name of its own is kept.
TEST_F(NetDirectPlay, PlayersWithoutANameOfTheirOwnGetDistinctNames) {
    Peer host;
    host.Host("Crypt");
    host.Player("Player1", 0);  // the host's game named its own player the same way
    StartTcpIp();
    ASSERT_EQ(ListSessions(0), 0);
    ASSERT_EQ(NET_JoinSession(0), 1);
    ASSERT_EQ(NET_CreatePlayer("PLAYER"), 1);
    EXPECT_STREQ(NET_GetPlayerName(1), "Player2");
    // The host's machine is told the same name.
    std::string told;
    for (int i = 0; i < 1500 && told.empty(); ++i) {
        DPID from = 0, to = 0;
        DWORD size = 0;
        if (host.dp->Receive(&from, &to, DPRECEIVE_ALL, nullptr, &size) != DPERR_BUFFERTOOSMALL) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        std::vector<uint8_t> bytes(size);
        host.dp->Receive(&from, &to, DPRECEIVE_ALL, bytes.data(), &size);
        DPMSG_CREATEPLAYERORGROUP m;
        if (from == DPID_SYSMSG && size >= sizeof m) {
            std::memcpy(&m, bytes.data(), sizeof m);
            if (m.dwType == DPSYS_CREATEPLAYERORGROUP && m.dpnName.lpszShortNameA)
                told = m.dpnName.lpszShortNameA;
        }
    }
    EXPECT_EQ(told, "Player2");
    NET_DestroyPlayer(1);
    for (const char* name : {"Player", "", "Ann"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(NET_CreatePlayer(name), 1);
        EXPECT_STREQ(NET_GetPlayerName(1), *name == 'A' ? "Ann" : "Player2");
        NET_DestroyPlayer(1);
    }
}

// Player data from another machine outside 0..max-1 ends the listing at that player.
TEST_F(NetDirectPlay, ListingStopsAtPlayerDataOutsideTheGamesSlots) {
    for (int32_t bad : {-1, -100, 8, 99, 1000}) {
        SCOPED_TRACE(bad);
        Peer host;
        host.Host("Odd");
        host.Player("Ann", 0);
        host.Player("Bad", bad);
        host.Player("Cy", 2);
        StartTcpIp();
        ASSERT_EQ(ListSessions(0), 0);
        ASSERT_EQ(NET_JoinSession(0), 1);
        EXPECT_EQ(NET_GetPlayerCount(), 1);
        EXPECT_STREQ(NET_GetPlayerName(0), "Ann");
        for (int slot = 1; slot < NET_MAX_SLOTS; ++slot) ASSERT_EQ(NET_GetPlayerId(slot), -1) << slot;
        NET_Shutdown();
    }
}

TEST_F(NetDirectPlay, SessionsKeepTheirIndexesAndTheListStopsAtFifty) {
    StartTcpIp();
    {
        std::vector<std::unique_ptr<Peer>> hosts;
        for (int i = 0; i < 3; ++i) {
            hosts.push_back(std::make_unique<Peer>());
            hosts.back()->Host(("S" + std::to_string(i)).c_str());
        }
        ASSERT_EQ(ListSessions(2), 2);
        std::vector<std::string> before;
        for (int i = 0; i < 3; ++i) before.push_back(NET_GetSessionName(i));
        int closed = -1;
        for (int i = 0; i < 3; ++i)
            if (before[i] == "S1") closed = i;
        hosts[1]->dp->Close();
        auto othersListed = [&] {
            for (int i = 0; i < 3; ++i)
                if (i != closed && (!NET_GetSessionName(i) || before[i] != NET_GetSessionName(i))) return false;
            return true;
        };
        for (int tries = 0; tries < 40; ++tries) {
            NET_EnumSessions();
            if (othersListed()) break;
        }
        for (int i = 0; i < 3; ++i) {
            if (i == closed)
                EXPECT_EQ(NET_GetSessionName(i), nullptr) << "the closed one leaves a gap";
            else
                EXPECT_EQ(NET_GetSessionName(i), before[i]) << i;
        }
    }
    std::vector<std::unique_ptr<Peer>> many;
    for (int i = 0; i < 51; ++i) {
        many.push_back(std::make_unique<Peer>());
        many.back()->Host(("M" + std::to_string(i)).c_str());
    }
    // The replies of 51 hosts are collected for the whole window: a loaded machine needs time.
    plat::DpSetEnumWindow(3000);
    EXPECT_EQ(ListSessions(49), 49) << "50 sessions are kept";
    int named = 0;
    for (int i = 0; i < NET_MAX_SESSIONS; ++i)
        if (NET_GetSessionName(i)) ++named;
    EXPECT_EQ(named, 50);
}

// Every start that ends on DirectPlay lists the machine's modems afresh, the plain start of the
// game (start mode 2) as well as the one that tried the online service first: a modem list from
// before is gone (this machine has no modem) and the listing selects the first entry.
TEST_F(NetDirectPlay, EveryDirectPlayStartListsTheModems) {
    for (const int startMode : {int(NET_MODE_DIRECTPLAY), int(NET_START_ONLINE_FIRST)}) {
        SCOPED_TRACE(startMode);
        NET_Shutdown();
        ASSERT_EQ(g_Net.connectionCount, 0) << "no connection listed before the start";
        g_Net.modemName[0] = static_cast<char*>(MEM_Alloc(16, MEM_TAG_NET));
        ASSERT_NE(g_Net.modemName[0], nullptr);
        std::strcpy(g_Net.modemName[0], "Old Modem");
        g_Net.modemCount = 1;
        g_Net.selectedModem = -1;
        ASSERT_EQ(NET_Init(nullptr, kGhouldenGuid, startMode, 8), 1);
        ASSERT_EQ(NET_GetMode(), NET_MODE_DIRECTPLAY);
        EXPECT_EQ(g_Net.modemCount, 0) << "the modems listed now, not the ones of before";
        EXPECT_EQ(g_Net.modemName[0], nullptr);
        EXPECT_EQ(g_Net.selectedModem, 0) << "a listing that succeeded selects the first entry";
        // The start itself lists the connections: asking for them again would list them anew.
        EXPECT_GT(g_Net.connectionCount, 0) << "and the connections are listed";
        EXPECT_NE(g_Net.connectionName[0], nullptr);
    }
}

TEST_F(NetDirectPlay, ConnectionsStopAtFortyNineAndOnlyTcpIpInitialises) {
    plat::DpSetExtraProviders(60);
    ASSERT_EQ(NET_Init(nullptr, kGhouldenGuid, NET_MODE_DIRECTPLAY, 8), 1);
    EXPECT_EQ(NET_EnumConnections(), 49) << "a 50th connection is not kept";
    EXPECT_STREQ(NET_GetConnectionName(48), "Test Connection 45");
    EXPECT_EQ(NET_GetConnectionName(49), nullptr);
    EXPECT_EQ(NET_InitConnection(48), 0) << "a provider none of the four cannot be initialised";
    for (int i = 0; i < 4; ++i) {
        const std::string name = NET_GetConnectionName(i);
        EXPECT_EQ(NET_InitConnection(i), name.find("TCP/IP") != std::string::npos ? 1 : 0) << name;
    }
    EXPECT_EQ(NET_InitConnection(-3), 0);
    EXPECT_EQ(NET_InitConnection(49), 0);
}

// A game started by a lobby: the host flag follows CREATESESSION, the launched client joins, and
// messages flow both ways (the selected connection, the session and the local player are set).
TEST_F(NetDirectPlay, LobbyLaunchedGameExchangesMessages) {
    plat::DpLobbyLaunch launch;
    launch.flags = DPLCONNECTION_CREATESESSION;
    launch.application = AppGuid();
    launch.maxPlayers = 8;
    launch.sessionName = "Lobby";
    launch.playerName = "Ann";
    launch.address = "127.0.0.1";
    ASSERT_TRUE(plat::DpStoreLobbyLaunch(&launch));
    ASSERT_EQ(NET_Init(nullptr, kGhouldenGuid, NET_START_ONLINE_FIRST, 8), 1);
    EXPECT_EQ(NET_GetMode(), NET_MODE_DIRECTPLAY);
    EXPECT_EQ(NET_IsHost(), 1);
    EXPECT_EQ(NET_GetLocalSlot(), 0);
    EXPECT_EQ(NET_GetPlayerCount(), 1);
    EXPECT_STREQ(NET_GetPlayerName(0), "Ann");
    EXPECT_STREQ(NET_GetSessionName(0), "Lobby");
    EXPECT_EQ(NET_ReloadPlayerList(-1), 1) << "the player listing works";

    Peer client;
    client.JoinFirst();
    const DPID bob = client.Player("Bob", 1);
    HandleEverySlot();
    ASSERT_TRUE(PumpUntil([] { return NET_GetPlayerCount() == 2; }));
    const uint8_t ping[] = {1, 2, 3};
    ASSERT_EQ(client.dp->Send(bob, DPID(NET_GetPlayerId(0)), 0, ping, 3), DP_OK);
    ASSERT_TRUE(PumpUntil([] { return !g_Got.empty(); }));
    EXPECT_EQ(g_Got[0].sender, 1);
    EXPECT_EQ(g_Got[0].receiver, 0);
    ASSERT_EQ(NET_Send(0, 1, ping, 2), 1);
    DPID from = 0, to = 0;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(client.Next(&from, &to, &bytes));
    EXPECT_EQ(from, DPID(NET_GetPlayerId(0)));
    EXPECT_EQ(bytes.size(), 2u);
    NET_Shutdown();

    // Without CREATESESSION the launched game joins and is no host.
    Peer host;
    host.Host("Other");
    host.Player("Cy", 0);
    launch.flags = DPLCONNECTION_JOINSESSION;
    launch.playerName = "Dee";
    ASSERT_TRUE(plat::DpStoreLobbyLaunch(&launch));
    ASSERT_EQ(NET_Init(nullptr, kGhouldenGuid, NET_START_ONLINE_FIRST, 8), 1);
    EXPECT_EQ(NET_IsHost(), 0);
    EXPECT_EQ(NET_GetLocalSlot(), 1) << "the first slot the session leaves free";
    EXPECT_EQ(NET_GetHostSlot(), 0);
}

}  // namespace
