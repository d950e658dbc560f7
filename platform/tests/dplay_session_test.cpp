// DirectPlay sessions over loopback sockets: hosting, enumeration, joining, players and their
// data, messages with the receive-size protocol, broadcasts per local player, system messages,
// a lost host, the lobby launch kept in the registry, and hostile bytes on the wire. Every port
// is chosen by the system and kept in the test's own registry file.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dplay.h"
#include "platform_fixture.h"
#include "registry.h"

namespace {

// Application GUID every hosted session is created with and every listing filters on.
const GUID kApp = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};

// One session as a listing reports it: instance GUID, name, and maximum and current player counts.
struct Seen {
    GUID instance;
    std::string name;
    DWORD max, current;
};

// EnumSessions callback: a real session is recorded and TRUE asks for more; on the time-out call d
// is not read, a "<timed out>" marker is recorded and FALSE ends the listing.
BOOL CollectSessions(const DPSESSIONDESC2* d, DWORD*, DWORD flags, void* context) {
    auto* list = static_cast<std::vector<Seen>*>(context);
    if (flags & DPESC_TIMEDOUT) {
        list->push_back({GUID{}, "<timed out>", 0, 0});
        return FALSE;
    }
    list->push_back({d->guidInstance, d->lpszSessionNameA, d->dwMaxPlayers, d->dwCurrentPlayers});
    return TRUE;
}

// One player as EnumPlayers reports it.
struct Listed {
    DPID id;
    std::string name;
};
// Copies id and short name; name must be non-null with its short name set.
BOOL CollectPlayers(DPID id, DWORD, const DPNAME* name, DWORD, void* context) {
    static_cast<std::vector<Listed>*>(context)->push_back({id, name->lpszShortNameA});
    return TRUE;
}

// One received message, system messages decoded.
struct Got {
    // Holds the last Receive answer; DP_OK only when a message was read into bytes.
    HRESULT result = DP_OK;
    DPID from = 0, to = 0;
    std::vector<uint8_t> bytes;
    // System messages begin with their DWORD type; fewer than four bytes, as when nothing was
    // read, gives 0.
    DWORD type() const {
        DWORD t = 0;
        if (bytes.size() >= 4) std::memcpy(&t, bytes.data(), 4);
        return t;
    }
};

// Waits (bounded) for the next message; size query first, as the game does.
Got Next(IDirectPlay3A* dp, int waitMs = 3000) {
    Got g;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        DWORD size = 0;
        // A null buffer with size 0 answers DPERR_BUFFERTOOSMALL when a message is waiting and
        // sets size to its length, so the buffer is resized and the same message read. Any other
        // answer, such as DPERR_NOMESSAGES, is retried every 2 ms until waitMs passes and is then
        // left in result, so callers check it.
        g.result = dp->Receive(&g.from, &g.to, DPRECEIVE_ALL, nullptr, &size);
        if (g.result == DPERR_BUFFERTOOSMALL) {
            g.bytes.resize(size);
            g.result = dp->Receive(&g.from, &g.to, DPRECEIVE_ALL, g.bytes.data(), &size);
            return g;
        }
        if (std::chrono::steady_clock::now() > until) return g;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Each test gets a registry file in its own scratch directory, keeping the ports hosts choose
// apart between tests, and a listing window of 150 instead of 300; TearDown releases everything in
// made and restores 300.
class DirectPlaySession : public plattest::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        plat::SetRegistryPath(scratch + "/registry.ini");
        plat::DpSetEnumWindow(150);
    }
    void TearDown() override {
        // Objects are released before the registry path is cleared.
        for (IDirectPlay3A* dp : made) dp->Release();
        plat::SetRegistryPath("");
        plat::DpSetEnumWindow(300);
        HeadlessTest::TearDown();
    }
    // Builds a DirectPlay object initialised on the TCP/IP provider with inet as its INet element;
    // an empty inet means this machine at the port kept in the registry, as a later test relies
    // on.
    IDirectPlay3A* Make(const std::string& inet = "") {
        IDirectPlayLobby2A* lobby = nullptr;
        EXPECT_EQ(DirectPlayLobbyCreateA(nullptr, &lobby, nullptr, nullptr, 0), DP_OK);
        uint8_t provider[16];
        std::memcpy(provider, &DPSPGUID_TCPIP, 0);
        // Data1 goes low byte first, so a Data1 of 0x11223344 would give 44 33 22 11; Data2 and
        // Data3 follow the same way and Data4's eight bytes are copied as they are.
        const GUID sp = DPSPGUID_TCPIP;
        // The provider element's data is the GUID's bytes in wire order.
        provider[0] = uint8_t(sp.Data1);
        provider[1] = uint8_t(sp.Data1 >> 8);
        provider[2] = uint8_t(sp.Data1 >> 16);
        provider[3] = uint8_t(sp.Data1 >> 24);
        provider[4] = uint8_t(sp.Data2);
        provider[5] = uint8_t(sp.Data2 >> 8);
        provider[6] = uint8_t(sp.Data3);
        provider[7] = uint8_t(sp.Data3 >> 8);
        std::memcpy(provider + 8, sp.Data4, 8);
        // The INet length counts the terminating zero, so an empty text is one byte long.
        const DPCOMPOUNDADDRESSELEMENT elements[] = {{DPAID_ServiceProvider, 16, provider},
                                                     {DPAID_INet, DWORD(inet.size() + 1), inet.c_str()}};
        DWORD size = 0;
        // The first call only reports the size needed; the second fills a buffer of that size,
        // which stays in addresses until the fixture is destroyed.
        lobby->CreateCompoundAddress(elements, 2, nullptr, &size);
        addresses.emplace_back(size);
        EXPECT_EQ(lobby->CreateCompoundAddress(elements, 2, addresses.back().data(), &size), DP_OK);
        lobby->Release();
        IDirectPlay3A* dp = nullptr;
        EXPECT_EQ(DirectPlayCreate(nullptr, &dp, nullptr), DP_OK);
        EXPECT_EQ(dp->InitializeConnection(addresses.back().data(), 0), DP_OK);
        // Recorded so TearDown releases it; a test that releases such an object itself must first
        // remove it from made.
        made.push_back(dp);
        return dp;
    }
    // Creates a session that keeps players alive and lets the host migrate, and returns the
    // instance GUID that Open fills in.
    GUID Host(IDirectPlay3A* dp, const char* name, DWORD max = 8) {
        DPSESSIONDESC2 d{};
        d.dwSize = sizeof d;
        d.dwFlags = DPSESSION_KEEPALIVE | DPSESSION_MIGRATEHOST;
        d.guidApplication = kApp;
        d.dwMaxPlayers = max;
        // The name is copied because lpszSessionNameA is not const.
        std::string text = name;
        d.lpszSessionNameA = text.data();
        EXPECT_EQ(dp->Open(&d, DPOPEN_CREATE | DPOPEN_RETURNSTATUS), DP_OK);
        return d.guidInstance;
    }
    // The sessions one listing finds. A listing waits a short window for the hosts' answers,
    // which a busy machine can miss, so it is repeated (as a session screen repeats it) until it
    // finds at least `want` sessions or has been tried 40 times.
    std::vector<Seen> Enum(IDirectPlay3A* dp, size_t want = 1) {
        DPSESSIONDESC2 d{};
        d.dwSize = sizeof d;
        d.guidApplication = kApp;
        std::vector<Seen> seen;
        // Each try clears the previous result and lists anew; the list returned is the last try's,
        // which can hold fewer than want after 40 tries.
        for (int tries = 0; tries < 40; ++tries) {
            seen.clear();
            EXPECT_EQ(dp->EnumSessions(&d, 0, CollectSessions, &seen, DPENUMSESSIONS_ALL | DPENUMSESSIONS_RETURNSTATUS),
                      DP_OK);
            EXPECT_FALSE(seen.empty());
            // The time-out marker is dropped so only real sessions are counted.
            if (!seen.empty()) {
                EXPECT_EQ(seen.back().name, "<timed out>") << "the last call is the time-out";
                seen.pop_back();
            }
            if (seen.size() >= want) break;
        }
        return seen;
    }
    // Joining needs only the instance GUID of a listed session.
    void Join(IDirectPlay3A* dp, const GUID& instance) {
        DPSESSIONDESC2 d{};
        d.dwSize = sizeof d;
        d.guidInstance = instance;
        ASSERT_EQ(dp->Open(&d, DPOPEN_JOIN), DP_OK);
    }
    // The slot travels as the player's 4-byte data, which GetPlayerData and the creation message
    // later give back.
    DPID Player(IDirectPlay3A* dp, const char* name, int32_t slot) {
        DPNAME n = {sizeof(DPNAME), 0, const_cast<char*>(name), nullptr};
        DPID id = 0;
        EXPECT_EQ(dp->CreatePlayer(&id, &n, nullptr, &slot, 4, 0), DP_OK);
        // Neither 0 nor 0xFFFFFFFF may be handed out as a player id.
        EXPECT_NE(id, 0u);
        EXPECT_NE(id, 0xFFFFFFFFu);
        return id;
    }
    std::vector<IDirectPlay3A*> made;
    std::vector<std::vector<uint8_t>> addresses;
};

TEST_F(DirectPlaySession, HostIsFoundJoinedAndPlayersExchangeMessages) {
    IDirectPlay3A* host = Make();
    const GUID instance = Host(host, "Crypt");
    uint8_t head[8];
    // The first eight bytes of the instance GUID.
    std::memcpy(head, &instance, 8);
    EXPECT_NE(std::vector<uint8_t>(head, head + 8), std::vector<uint8_t>(8, 0)) << "an instance never starts with 8 zeros";
    EXPECT_NE(plat::DpMachinePort(), 0u) << "the chosen port is kept in the machine's registry";

    const DPID hostPlayer = Player(host, "Ann", 0);
    IDirectPlay3A* client = Make("127.0.0.1");
    std::vector<Seen> seen = Enum(client);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].instance == instance);
    EXPECT_EQ(seen[0].name, "Crypt");
    EXPECT_EQ(seen[0].max, 8u);
    // Ann is the session's only player so far.
    EXPECT_EQ(seen[0].current, 1u);
    Join(client, instance);
    const DPID a = Player(client, "Bob", 1);
    const DPID b = Player(client, "Cy", 2);

    // The host hears of each new player with its name and its data (the slot it chose).
    for (auto [id, name, slot] : {std::tuple{a, "Bob", 1}, std::tuple{b, "Cy", 2}}) {
        // Creation messages reach the host in the order the client made its players.
        Got g = Next(host);
        ASSERT_EQ(g.result, DP_OK);
        EXPECT_EQ(g.from, DPID_SYSMSG);
        ASSERT_EQ(g.type(), DPSYS_CREATEPLAYERORGROUP);
        DPMSG_CREATEPLAYERORGROUP m;
        // Only the fixed structure is copied out; its name pointer must point into g.bytes, as
        // checked below, so it is read while g is alive.
        std::memcpy(&m, g.bytes.data(), sizeof m);
        EXPECT_EQ(m.dpId, id);
        EXPECT_STREQ(m.dpnName.lpszShortNameA, name);
        ASSERT_EQ(m.dwDataSize, 4u);
        // -1 is a sentinel that a missed copy would leave behind.
        int32_t data = -1;
        std::memcpy(&data, m.lpData, 4);
        EXPECT_EQ(data, slot);
        const uint8_t* inside = g.bytes.data();
        EXPECT_GE(reinterpret_cast<const uint8_t*>(m.dpnName.lpszShortNameA), inside);
        EXPECT_LT(reinterpret_cast<const uint8_t*>(m.dpnName.lpszShortNameA), inside + g.bytes.size());
    }

    // Players are listed local and remote, and their data can be read on either side.
    std::vector<Listed> local, remote;
    // The client's own players are Bob and Cy; the only remote one is the host's Ann.
    ASSERT_EQ(client->EnumPlayers(nullptr, CollectPlayers, &local, DPENUMPLAYERS_LOCAL), DP_OK);
    ASSERT_EQ(client->EnumPlayers(nullptr, CollectPlayers, &remote, DPENUMPLAYERS_REMOTE), DP_OK);
    ASSERT_EQ(local.size(), 2u);
    ASSERT_EQ(remote.size(), 1u);
    EXPECT_EQ(remote[0].id, hostPlayer);
    EXPECT_EQ(remote[0].name, "Ann");
    int32_t data = -1;
    DWORD size = 0;
    // A null buffer reports the 4 bytes needed.
    EXPECT_EQ(client->GetPlayerData(hostPlayer, nullptr, &size, 0), DPERR_BUFFERTOOSMALL);
    EXPECT_EQ(size, 4u);
    ASSERT_EQ(client->GetPlayerData(hostPlayer, &data, &size, 0), DP_OK);
    EXPECT_EQ(data, 0);
    ASSERT_EQ(host->GetPlayerData(b, &data, &size, 0), DP_OK);
    EXPECT_EQ(data, 2);
    // An id no player has is refused.
    EXPECT_EQ(host->GetPlayerData(0x7777, &data, &size, 0), DPERR_INVALIDPLAYER);

    // Nothing waiting: size 0. A broadcast reaches each local player of the client once, each copy
    // addressed to that player.
    size = 99;
    // size starts at 99 to show that an empty queue resets it to 0.
    EXPECT_EQ(client->Receive(nullptr, nullptr, DPRECEIVE_ALL, nullptr, &size), DPERR_NOMESSAGES);
    EXPECT_EQ(size, 0u);
    const uint8_t hello[] = {0x2a, 1, 2, 3, 4};
    // Sent to 0, every player: the client receives one copy per local player, in the order a then
    // b.
    ASSERT_EQ(host->Send(hostPlayer, 0, 0, hello, sizeof hello), DP_OK);
    std::vector<DPID> addressed;
    for (int i = 0; i < 2; ++i) {
        Got g = Next(client);
        ASSERT_EQ(g.result, DP_OK);
        EXPECT_EQ(g.from, hostPlayer);
        EXPECT_EQ(g.bytes, std::vector<uint8_t>(hello, hello + sizeof hello));
        addressed.push_back(g.to);
    }
    EXPECT_EQ(addressed, (std::vector<DPID>{a, b}));
    // A small buffer leaves a message waiting and names the size it needs.
    ASSERT_EQ(host->Send(hostPlayer, a, 0, hello, sizeof hello), DP_OK);
    // A two-byte buffer is too small for the five-byte message.
    uint8_t tiny[2];
    DWORD tinySize = 0;
    // While nothing has arrived, Receive answers DPERR_NOMESSAGES and sets the size to 0, so the
    // loop goes on; once the message is waiting the size becomes 5 and the loop ends, after at
    // most 1000 tries.
    for (int i = 0; i < 1000 && tinySize == 0; ++i) {
        tinySize = sizeof tiny;
        if (client->Receive(nullptr, nullptr, DPRECEIVE_ALL, tiny, &tinySize) == DPERR_NOMESSAGES)
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_EQ(tinySize, sizeof hello);
    // The message refused for its size is still waiting and is now read whole.
    Got directed = Next(client);
    EXPECT_EQ(directed.to, a);
    EXPECT_EQ(directed.bytes.size(), sizeof hello);

    // Client to host, and the client's own other player also gets the broadcast.
    ASSERT_EQ(client->Send(a, 0, 0, hello, 3), DP_OK);
    // Three bytes from a to everyone: the host's player gets one copy and b, a's fellow local
    // player, another.
    Got atHost = Next(host);
    EXPECT_EQ(atHost.from, a);
    EXPECT_EQ(atHost.to, hostPlayer);
    EXPECT_EQ(atHost.bytes.size(), 3u);
    Got atB = Next(client);
    EXPECT_EQ(atB.from, a);
    EXPECT_EQ(atB.to, b);
    EXPECT_EQ(client->Send(hostPlayer, a, 0, hello, 3), DPERR_INVALIDPLAYER) << "only from a local player";

    // A destroyed player is announced; then the host goes and the client loses the session.
    ASSERT_EQ(client->DestroyPlayer(b), DP_OK);
    // The host is told of b's destruction with b's id.
    Got destroyed = Next(host);
    ASSERT_EQ(destroyed.type(), DPSYS_DESTROYPLAYERORGROUP);
    DPMSG_DESTROYPLAYERORGROUP dm;
    std::memcpy(&dm, destroyed.bytes.data(), sizeof dm);
    EXPECT_EQ(dm.dpId, b);
    // Closing the host ends the session, and the client receives DPSYS_SESSIONLOST as a system
    // message.
    ASSERT_EQ(host->Close(), DP_OK);
    Got lost = Next(client);
    ASSERT_EQ(lost.result, DP_OK);
    EXPECT_EQ(lost.from, DPID_SYSMSG);
    EXPECT_EQ(lost.type(), DPSYS_SESSIONLOST);
}

// A host whose machine names no port takes one the system chooses, and that port is its own:
// datagram sockets of other programs on the machine (another game's host) that allow reuse of
// their address must not share it, or the clients' session queries would reach them instead.
TEST_F(DirectPlaySession, AChosenPortIsSharedWithNoOtherSocket) {
    // Lifts the soft descriptor limit to the hard one so more sockets fit; the answer is not
    // checked, and the original limit is restored at the end.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &raised);
    // Other programs' sockets on system-chosen ports, allowing reuse, holding most of the ports
    // the system hands out (as many as the process may open).
    std::set<uint16_t> taken;
    std::vector<int> others;
    // Each socket binds to port 0 with SO_REUSEADDR so the system picks the port, and getsockname
    // reads which; the descriptor is kept before binding so it is closed even when binding fails.
    for (int i = 0; i < 20000; ++i) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t size = sizeof at;
        others.push_back(fd);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            break;
        taken.insert(ntohs(at.sin_port));
        // Stops 64 descriptors short of the limit.
        if (others.size() + 64 >= raised.rlim_cur)
            break;  // room for the host's own descriptors
    }
    // Several hosts one after another, each choosing afresh: a shared port would come up in about
    // half of them.
    std::vector<DWORD> ports;
    for (int round = 0; round < 6; ++round) {
        // A machine port of 0 makes each host choose a port anew.
        plat::DpSetMachinePort(0);
        IDirectPlay3A* host = Make();
        Host(host, "Crypt");
        ports.push_back(plat::DpMachinePort());
        // Taken off made before release so TearDown does not release it again.
        made.pop_back();
        host->Release();
    }
    for (const int fd : others)
        ::close(fd);
    setrlimit(RLIMIT_NOFILE, &limit);
    // With 100 or fewer held ports the check below would show too little.
    ASSERT_GT(taken.size(), 100u) << "too few sockets could be opened to show anything";
    // Each host's chosen port must be nonzero and differ from every port the other sockets hold.
    for (const DWORD port : ports) {
        EXPECT_NE(port, 0u);
        EXPECT_EQ(taken.count(uint16_t(port)), 0u) << "port " << port << " is another socket's too (" << taken.size()
                                                    << " others)";
    }
}

TEST_F(DirectPlaySession, EveryHostOfTheMachineAnswersAndPlayersOfAListedSessionCanBeAsked) {
    // Three hosts on this machine, each with its own session S0, S1 and S2.
    IDirectPlay3A* hosts[3] = {Make(), Make(), Make()};
    GUID instances[3];
    for (int i = 0; i < 3; ++i) instances[i] = Host(hosts[i], ("S" + std::to_string(i)).c_str());
    Player(hosts[1], "Dee", 5);
    IDirectPlay3A* client = Make();  // empty text: this machine, the registry's port
    // The listing repeats until all three hosts have answered or the tries run out.
    std::vector<Seen> seen = Enum(client, 3);
    ASSERT_EQ(seen.size(), 3u);
    std::vector<Listed> players;
    // The players of a listed session are asked of its host, whose answer must come within the
    // listing window; a busy machine can miss it, so ask again (at most 40 times).
    HRESULT asked = DPERR_NOSESSIONS;
    for (int tries = 0; tries < 40 && asked != DP_OK; ++tries) {
        players.clear();
        // Asked by instance GUID without joining; DPERR_NOSESSIONS comes back until the host of
        // that session has answered.
        asked = client->EnumPlayers(&instances[1], CollectPlayers, &players, DPENUMPLAYERS_SESSION);
    }
    ASSERT_EQ(asked, DP_OK);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].name, "Dee");
    int32_t data = 0;
    DWORD size = 4;
    // The id from that answer serves for GetPlayerData without joining, and the data is the 5 Dee
    // was created with.
    ASSERT_EQ(client->GetPlayerData(players[0].id, &data, &size, 0), DP_OK);
    EXPECT_EQ(data, 5);
    // Once hosts[0] closes, only the other two sessions are listed.
    hosts[0]->Close();
    EXPECT_EQ(Enum(client, 2).size(), 2u);
    // The application GUID names no session instance, so asking for its players finds no session.
    GUID unknown = kApp;
    EXPECT_EQ(client->EnumPlayers(&unknown, CollectPlayers, &players, DPENUMPLAYERS_SESSION), DPERR_NOSESSIONS);
}

// EnumConnections callback that copies the IPX connection's address into context; TRUE keeps the
// listing going, so with several IPX entries the last would be kept.
BOOL KeepIpxAddress(const GUID* provider, void* connection, DWORD size, const DPNAME*, DWORD, void* context) {
    if (*provider == DPSPGUID_IPX) {
        const uint8_t* bytes = static_cast<const uint8_t*>(connection);
        static_cast<std::vector<uint8_t>*>(context)->assign(bytes, bytes + size);
    }
    return TRUE;
}

// A machine whose registry marks it as on an IPX network initialises the IPX provider as listed
// (no address element) and plays over it on loopback; any other value, or none, refuses IPX.
TEST_F(DirectPlaySession, IpxWorksOnlyOnAMachineMarkedAsOnAnIpxNetwork) {
    std::vector<uint8_t> ipx;
    {
        // A scratch object used only to list connections and released at once.
        IDirectPlay3A* lister = nullptr;
        ASSERT_EQ(DirectPlayCreate(nullptr, &lister, nullptr), DP_OK);
        ASSERT_EQ(lister->EnumConnections(nullptr, KeepIpxAddress, &ipx, 0), DP_OK);
        lister->Release();
    }
    // The IPX connection is listed even on a machine not marked for it.
    ASSERT_FALSE(ipx.empty());
    // The Ipx value under this key decides whether IPX may be initialised.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Platform\\DirectPlay", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Each attempt is kept in made, so TearDown releases it and the latest is made.back().
    auto initialise = [&]() {
        IDirectPlay3A* dp = nullptr;
        EXPECT_EQ(DirectPlayCreate(nullptr, &dp, nullptr), DP_OK);
        const HRESULT result = dp->InitializeConnection(ipx.data(), 0);
        made.push_back(dp);
        return result;
    };
    // Before any value is written, IPX is refused.
    EXPECT_EQ(initialise(), DPERR_UNAVAILABLE) << "no value";
    struct Case {
        const char* name;
        DWORD type;
        std::vector<uint8_t> bytes;
        HRESULT init;
    } cases[] = {
        {"dword 0", REG_DWORD, {0, 0, 0, 0}, DPERR_UNAVAILABLE},
        {"a string", REG_SZ, {'1', 0}, DPERR_UNAVAILABLE},
        {"two bytes", REG_BINARY, {1, 0}, DPERR_UNAVAILABLE},
        {"dword ffffffff", REG_DWORD, {0xff, 0xff, 0xff, 0xff}, DP_OK},
        {"dword 1", REG_DWORD, {1, 0, 0, 0}, DP_OK},
    };
    // Only a four-byte REG_DWORD other than zero is accepted; a zero DWORD, a string and a
    // two-byte binary value are refused.
    for (const Case& c : cases) {
        ASSERT_EQ(RegSetValueExA(key, "Ipx", 0, c.type, c.bytes.data(), DWORD(c.bytes.size())), ERROR_SUCCESS);
        EXPECT_EQ(initialise(), c.init) << c.name;
    }
    RegCloseKey(key);

    // Both ends over IPX: the client finds the host through the machine's port and joins.
    IDirectPlay3A* host = made.back();
    // The last case, DWORD 1, initialised successfully, so that object becomes the host; the value
    // stays 1 for the client.
    const GUID instance = Host(host, "Vault");
    Player(host, "Ann", 0);
    ASSERT_EQ(initialise(), DP_OK);
    IDirectPlay3A* client = made.back();
    // The client over IPX also finds the host through the machine's port.
    const std::vector<Seen> seen = Enum(client);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "Vault");
    Join(client, instance);
    Player(client, "Bob", 1);
    std::vector<Listed> players;
    // Flags 0 lists players both local and remote: the host's Ann and the client's Bob.
    ASSERT_EQ(client->EnumPlayers(nullptr, CollectPlayers, &players, 0), DP_OK);
    EXPECT_EQ(players.size(), 2u);
}

TEST_F(DirectPlaySession, ModemAddressListsNoModemAndEnumAddressChecksLengths) {
    IDirectPlay3A* modem = nullptr;
    // A modem object, used only for its address.
    ASSERT_EQ(DirectPlayCreate(&DPSPGUID_MODEM, &modem, nullptr), DP_OK);
    DWORD size = 0;
    // A size query first, then the address of player 0 fetched at that size.
    ASSERT_EQ(modem->GetPlayerAddress(0, nullptr, &size), DPERR_BUFFERTOOSMALL);
    std::vector<uint8_t> address(size);
    ASSERT_EQ(modem->GetPlayerAddress(0, address.data(), &size), DP_OK);
    modem->Release();
    IDirectPlayLobby2A* lobby = nullptr;
    ASSERT_EQ(DirectPlayLobbyCreateA(nullptr, &lobby, nullptr, nullptr, 0), DP_OK);
    struct Element {
        GUID type;
        std::vector<uint8_t> data;
    };
    std::vector<Element> elements;
    auto collect = [](const GUID& type, DWORD length, const void* data, void* context) -> BOOL {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        static_cast<std::vector<Element>*>(context)->push_back({type, std::vector<uint8_t>(p, p + length)});
        return TRUE;
    };
    // EnumAddress walks the address and calls collect once per element.
    ASSERT_EQ(lobby->EnumAddress(collect, address.data(), size, &elements), DP_OK);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_TRUE(elements[0].type == DPAID_Modem);
    EXPECT_EQ(elements[0].data, std::vector<uint8_t>{0}) << "only the empty name that ends the run";
    // Every length from 1 up to one short of the whole address is refused without a single
    // callback.
    for (DWORD cut = 1; cut < size; ++cut) {
        elements.clear();
        EXPECT_EQ(lobby->EnumAddress(collect, address.data(), cut, &elements), DPERR_INVALIDPARAMS) << cut;
        EXPECT_TRUE(elements.empty()) << "a damaged address calls back nothing";
    }
    void* again = nullptr;
    // QueryInterface adds a reference to the same lobby, so the first Release leaves 1 and the
    // second 0.
    ASSERT_EQ(lobby->QueryInterface(IID_IDirectPlayLobby2A, &again), DP_OK);
    EXPECT_EQ(lobby->Release(), 1u);
    EXPECT_EQ(static_cast<IDirectPlayLobby2A*>(again)->Release(), 0u);
}

TEST_F(DirectPlaySession, LobbyLaunchFromTheRegistryCreatesAndJoins) {
    // Stored in the registry, from where a lobby object reads it back as its connection settings.
    plat::DpLobbyLaunch launch;
    launch.flags = DPLCONNECTION_CREATESESSION;
    launch.application = kApp;
    launch.maxPlayers = 4;
    launch.sessionName = "Lobby game";
    launch.playerName = "Host player";
    launch.address = "127.0.0.1";
    ASSERT_TRUE(plat::DpStoreLobbyLaunch(&launch));

    IDirectPlayLobby2A* lobby = nullptr;
    ASSERT_EQ(DirectPlayLobbyCreateA(nullptr, &lobby, nullptr, nullptr, 0), DP_OK);
    DWORD size = 0;
    // A size query, then the whole settings block at that size.
    ASSERT_EQ(lobby->GetConnectionSettings(0, nullptr, &size), DPERR_BUFFERTOOSMALL);
    std::vector<uint8_t> block(size);
    ASSERT_EQ(lobby->GetConnectionSettings(0, block.data(), &size), DP_OK);
    // The fixed header is copied out; its pointers point into block, as checked below, so block
    // must outlive c.
    DPLCONNECTION c;
    std::memcpy(&c, block.data(), sizeof c);
    auto inside = [&](const void* p) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        return b >= block.data() && b < block.data() + block.size();
    };
    EXPECT_EQ(c.dwFlags, DWORD(DPLCONNECTION_CREATESESSION));
    ASSERT_TRUE(inside(c.lpSessionDesc) && inside(c.lpPlayerName) && inside(c.lpAddress));
    ASSERT_TRUE(inside(c.lpSessionDesc->lpszSessionNameA) && inside(c.lpPlayerName->lpszShortNameA));
    EXPECT_STREQ(c.lpSessionDesc->lpszSessionNameA, "Lobby game");
    EXPECT_STREQ(c.lpPlayerName->lpszShortNameA, "Host player");
    EXPECT_EQ(c.lpSessionDesc->dwMaxPlayers, 4u);

    // The session flags are set before the settings are written back for Connect to use.
    c.lpSessionDesc->dwFlags = DPSESSION_KEEPALIVE | DPSESSION_MIGRATEHOST;
    ASSERT_EQ(lobby->SetConnectionSettings(0, 0, &c), DP_OK);
    IDirectPlay3A* host = nullptr;
    // With the create flag, Connect hosts the session and hands back the connected object.
    ASSERT_EQ(lobby->Connect(0, &host, nullptr), DP_OK);
    made.push_back(host);
    lobby->Release();
    EXPECT_EQ(DirectPlayLobbyCreateA(nullptr, &lobby, nullptr, nullptr, 0), DP_OK);
    EXPECT_EQ(lobby->GetConnectionSettings(0, nullptr, &size), DPERR_NOTLOBBIED) << "the launch was taken up";
    lobby->Release();
    const DPID hostPlayer = Player(host, "Host player", 0);

    // A client launched to join the first session at that address.
    launch.flags = DPLCONNECTION_JOINSESSION;
    // The same application, session and address, now to join, with only the player name changed.
    launch.playerName = "Guest";
    ASSERT_TRUE(plat::DpStoreLobbyLaunch(&launch));
    ASSERT_EQ(DirectPlayLobbyCreateA(nullptr, &lobby, nullptr, nullptr, 0), DP_OK);
    IDirectPlay3A* guest = nullptr;
    ASSERT_EQ(lobby->Connect(0, &guest, nullptr), DP_OK);
    made.push_back(guest);
    lobby->Release();
    const DPID guestPlayer = Player(guest, "Guest", 1);
    const uint8_t ping[] = {7};
    ASSERT_EQ(guest->Send(guestPlayer, hostPlayer, 0, ping, 1), DP_OK);
    // The host first hears of the guest's player being created, then gets the ping.
    Got g = Next(host);
    EXPECT_EQ(g.type(), DPSYS_CREATEPLAYERORGROUP);
    g = Next(host);
    EXPECT_EQ(g.from, guestPlayer);
    EXPECT_EQ(g.bytes, std::vector<uint8_t>(ping, ping + 1));
}

// Every truncation of a stored lobby launch is refused, and a lobby holding one is not lobbied.
TEST_F(DirectPlaySession, TruncatedLobbyLaunchesAreRefused) {
    plat::DpLobbyLaunch launch;
    launch.flags = DPLCONNECTION_JOINSESSION;
    launch.application = kApp;
    launch.maxPlayers = 8;
    launch.sessionName = "S";
    launch.playerName = "P";
    launch.address = "127.0.0.1:1";
    // The launch as the registry stores it; parsed back, its address must match.
    const std::vector<uint8_t> whole = plat::DpWriteLobbyLaunch(launch);
    plat::DpLobbyLaunch back;
    ASSERT_TRUE(plat::DpParseLobbyLaunch(whole.data(), whole.size(), &back));
    EXPECT_EQ(back.address, launch.address);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Platform\\DirectPlay", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Every prefix shorter than the whole is refused by the parser.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        EXPECT_FALSE(plat::DpParseLobbyLaunch(whole.data(), cut, &back)) << cut;
        // Every seventh prefix, the empty one included, is also stored as the registry value a
        // lobby reads, and the lobby must then report not being lobbied.
        if (cut % 7 == 0) {
            ASSERT_EQ(RegSetValueExA(key, "LobbyLaunch", 0, REG_BINARY, whole.data(), DWORD(cut)), ERROR_SUCCESS);
            IDirectPlayLobby2A* lobby = nullptr;
            ASSERT_EQ(DirectPlayLobbyCreateA(nullptr, &lobby, nullptr, nullptr, 0), DP_OK);
            DWORD size = 0;
            EXPECT_EQ(lobby->GetConnectionSettings(0, nullptr, &size), DPERR_NOTLOBBIED) << cut;
            lobby->Release();
        }
    }
    // A single trailing zero byte is enough to be refused.
    std::vector<uint8_t> longer = whole;
    longer.push_back(0);
    EXPECT_FALSE(plat::DpParseLobbyLaunch(longer.data(), longer.size(), &back)) << "nothing may follow";
    std::vector<uint8_t> neither = whole;
    neither[4] = 0;
    EXPECT_FALSE(plat::DpParseLobbyLaunch(neither.data(), neither.size(), &back)) << "create or join";
    RegCloseKey(key);
}

// Each packet kind: the whole packet reads back, every truncation is refused, and a seeded run of
// mutations never reads outside the bytes (checked by the sanitizers) and never yields a player
// id of 0 or a player's data longer than allowed.
TEST(DirectPlayWire, EveryPacketKindRefusesTruncationsAndSurvivesMutations) {
    // One session record and two player records, each player's data four bytes with embedded
    // zeros, kept by the length-taking string constructor.
    plat::DpSessionRecord s{{0x1234, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}}, {9, 9, 9, {}}, 0x44, 8, 2, 4711, "Vault"};
    const std::vector<plat::DpPlayerRecord> players = {{0x101, std::string("\0\0\0\0", 4), "Ann"},
                                                       {0x102, std::string("\1\0\0\0", 4), "Bob"}};
    const uint8_t payload[] = {0x10, 0x20, 0x30};
    struct Kind {
        const char* name;
        std::vector<uint8_t> bytes;
        bool (*parse)(const std::vector<uint8_t>&);
        bool anyLengthPrefix;  // a message's payload runs to the end, so a cut message still reads
    };
    // Each kind pairs bytes from its writer with a parse that reports success.
    const Kind kinds[] = {
        {"enumeration reply", plat::DpWriteEnumReply(s),
         [](const std::vector<uint8_t>& b) {
             plat::DpSessionRecord out;
             return plat::DpParseEnumReply(b.data(), b.size(), &out);
         },
         false},
        {"join reply", plat::DpWriteJoinReply(0, s),
         [](const std::vector<uint8_t>& b) {
             plat::DpSessionRecord out;
             DWORD status;
             return plat::DpParseJoinReply(b.data(), b.size(), &status, &out);
         },
         false},
        {"player list", plat::DpWritePlayerList(s.instance, players),
         [](const std::vector<uint8_t>& b) {
             GUID g;
             std::vector<plat::DpPlayerRecord> out;
             const bool ok = plat::DpParsePlayerList(b.data(), b.size(), &g, &out);
             // Every player yielded is checked even when the list as a whole is refused; the
             // system-message parse checks its player only on success.
             for (const auto& p : out) EXPECT_TRUE(p.id != 0 && p.data.size() <= kDpMaxPlayerData);
             return ok;
         },
         false},
        {"message", plat::DpWriteMessage(0x101, 0, payload, sizeof payload),
         [](const std::vector<uint8_t>& b) {
             DPID from, to;
             size_t at = 0;
             const bool ok = plat::DpParseMessage(b.data(), b.size(), &from, &to, &at);
             if (ok) {
                 EXPECT_LE(at, b.size());
             }
             return ok;
         },
         true},
        {"system message", plat::DpWriteSystem(DPSYS_CREATEPLAYERORGROUP, players[1]),
         [](const std::vector<uint8_t>& b) {
             DWORD type;
             plat::DpPlayerRecord out;
             const bool ok = plat::DpParseSystem(b.data(), b.size(), &type, &out);
             if (ok) {
                 EXPECT_TRUE(out.id != 0 && out.data.size() <= kDpMaxPlayerData);
             }
             return ok;
         },
         false},
    };
    // A fixed seed, so each run applies the same mutations and a failure can be repeated.
    std::mt19937 random(2026);
    for (const Kind& k : kinds) {
        EXPECT_TRUE(k.parse(k.bytes)) << k.name;
        // For a message only cuts shorter than 9 bytes must be refused, since a longer cut still
        // reads with a shorter payload; every other kind must refuse each cut, so a 30-byte reply
        // would be tried at lengths 0 to 29.
        const size_t shortest = k.anyLengthPrefix ? 9 : k.bytes.size();
        for (size_t cut = 0; cut < shortest; ++cut)
            EXPECT_FALSE(k.parse(std::vector<uint8_t>(k.bytes.begin(), k.bytes.begin() + long(cut)))) << k.name << " " << cut;
        for (int round = 0; round < 3000; ++round) {
            std::vector<uint8_t> m = k.bytes;
            // One to four edits per round.
            const int edits = 1 + int(random() % 4);
            for (int e = 0; e < edits; ++e) {
                switch (random() % 3) {
                // Overwrites a random byte.
                case 0: m[random() % m.size()] = uint8_t(random()); break;
                // Cuts to a random length from 0 to the full size, putting back one zero byte if
                // nothing is left, so later edits always have a byte to index.
                case 1: m.resize(random() % (m.size() + 1)); if (m.empty()) m.push_back(0); break;
                // Inserts a random byte before a random position.
                default: m.insert(m.begin() + long(random() % m.size()), uint8_t(random())); break;
                }
            }
            // The answer is ignored; what matters is that parsing stays inside the bytes and that
            // the checks within the parse hold.
            k.parse(m);
        }
    }
}

// A host fed garbage drops that connection and goes on serving the others.
TEST_F(DirectPlaySession, HostDropsAHostileConnectionAndKeepsServing) {
    IDirectPlay3A* host = Make();
    const GUID instance = Host(host, "Keep");
    const DPID hostPlayer = Player(host, "Ann", 0);
    IDirectPlay3A* client = Make();
    std::vector<Seen> seen = Enum(client);
    ASSERT_EQ(seen.size(), 1u);

    // The host's TCP port is in the enumeration reply; ask for it by hand.
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    // Asks the host directly over UDP at the machine's port.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(uint16_t(plat::DpMachinePort()));
    // Five fixed bytes followed by sixteen zero bytes, the query as sent here.
    std::vector<uint8_t> query = {0x44, 0x50, 0x4c, 0x59, 1};
    query.resize(query.size() + 16, 0);
    sendto(udp, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // Waits at most two seconds for the reply, and later for each close.
    timeval wait{2, 0};
    setsockopt(udp, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    uint8_t reply[2048];
    const ssize_t n = recv(udp, reply, sizeof reply, 0);
    close(udp);
    ASSERT_GT(n, 4);
    plat::DpSessionRecord record;
    // The reply is parsed from its fifth byte on, which is why more than four bytes must have
    // arrived; the record carries the host's TCP port.
    ASSERT_TRUE(plat::DpParseEnumReply(reply + 4, size_t(n - 4), &record));

    const std::vector<std::vector<uint8_t>> hostile = {
        {0xff, 0xff, 0xff, 0xff, 5},             // a frame longer than allowed
        {0, 0, 0, 0},                            // an empty frame
        {5, 0, 0, 0, 10, 1, 1, 0, 0},            // a message before joining
        {3, 0, 0, 0, 5, 1, 2},                   // a join cut short
    };
    // Each hostile frame goes over its own new TCP connection to that port.
    for (const auto& bytes : hostile) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        to.sin_port = htons(record.port);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        // MSG_NOSIGNAL keeps a connection already closed by the host from raising SIGPIPE.
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
        char c;
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        // recv returns 0 only on an orderly close; a connection left open would time out and
        // return -1.
        EXPECT_EQ(recv(fd, &c, 1, 0), 0) << "the host closes the connection";
        close(fd);
    }
    // After all four, the ordinary client still joins, and its player's message reaches the host
    // after the creation notice.
    Join(client, instance);
    const DPID guest = Player(client, "Guest", 1);
    const uint8_t hi[] = {1, 2};
    ASSERT_EQ(client->Send(guest, hostPlayer, 0, hi, 2), DP_OK);
    Got g = Next(host);
    EXPECT_EQ(g.type(), DPSYS_CREATEPLAYERORGROUP);
    g = Next(host);
    EXPECT_EQ(g.from, guest);
}

}  // namespace
