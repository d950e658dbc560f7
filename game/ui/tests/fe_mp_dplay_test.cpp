// The host's character screen over the game's real DirectPlay transport and the platform's
// DirectPlay on loopback sockets: this process's game hosts, DirectPlay objects driven by the test
// are the joining machines. A machine whose player comes into the session after the host's start
// sent the game settings is sent them at the host's next count of players, also when another
// player left meanwhile (the count is then the same); the leaver's character is freed. Two machines
// that join at once and chose the same slot end in slots of their own. The host's private set-up
// lines reach a joining machine without any part of its player's name, also when the name has a
// blank or is the one the transport gives a player without a name of its own; a machine that
// hosted and left its session joins another one without taking it for lost. A joined player who
// comes back from the character screen browses again with its host kept; a host that leaves a
// previewed or joined session, or the character screen, is a lost host; a kicked player reads
// that the host dropped it; private lines reach a name typed in capitals or small letters.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/match.h"
#include "dplay.h"
#include "testsupport/dplay_peer.h"
#include "interface_fixture.h"
#include "net/msg.h"
#include "net/net.h"
#include "registry.h"
#include "shell/inp.h"
#include "ui/chat.h"
#include "ui/fe_mp.h"
#include "ui/fe_screens.h"

namespace {

constexpr uint8_t kSettings = 0, kTake = 9;
constexpr size_t kSettingsBytes = 11;

class CharacterScreenOverDirectPlay : public InterfaceFixture {
protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(OpenGameDirectPlayOnLoopback("charseldp", &scratch_));
        g_Match = MatchState{};
        ASSERT_EQ(NET_HostSession("Vault"), 0);
        ASSERT_EQ(NET_CreatePlayer("Ann"), 0);
        g_Match.localSlot = 0;
        g_HostSessionOpen = 1;
    }
    void TearDown() override {
        peers_.clear();
        g_Match = MatchState{};
        g_HostSessionOpen = 0;
        CloseGameDirectPlay(scratch_);
        InterfaceFixture::TearDown();
    }
    // A machine joins the session with its player in `slot`; the host's transport sees it.
    Peer& Join(const char* name, int32_t slot) {
        peers_.push_back(std::make_unique<Peer>());
        Peer& p = *peers_.back();
        p.JoinFirst();
        p.CreatePlayer(name, slot);
        EXPECT_TRUE(PumpUntil([slot] { return NET_GetPlayerId(slot) != -1; })) << name;
        return p;
    }
    // The host's network as its frame update has it: the game's receiver, then the pump.
    static void HostPump() {
        for (int s = 0; s < NET_MAX_SLOTS; ++s) NET_SetHandler(s, MSG_Receive);
        NET_Pump();
    }
    // The host's set-up screen with every joined player listed, and its start.
    void Start() {
        for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
            g_Match.slotNetIds[s] = NET_GetPlayerId(s);
            FE_MpCopyName(g_GameSetup.names[s], NET_GetPlayerName(s));
        }
        FE_SetupStart();
        ASSERT_TRUE(GUI_IsWindowOpen(g_CharSelectWindow));
    }
    // The host's character screen through its next count of players, which comes within one
    // round of frames unless the screen has stopped counting.
    static void HostCount() {
        HostPump();
        for (int i = 0; i < FE_CS_FRAMES_PER_CHECK; ++i) {
            FE_CharSelectFrameStep(0);
            if (g_CharSelect.frame == 1) return;
        }
        ADD_FAILURE() << "the host's character screen counted no players";
    }
    static int Settings(const std::vector<std::vector<uint8_t>>& got) {
        int n = 0;
        for (const auto& m : got) n += m.size() == kSettingsBytes && m[0] == kSettings ? 1 : 0;
        return n;
    }

    std::string scratch_;
    std::vector<std::unique_ptr<Peer>> peers_;
};

// Bea joins after the start's settings went out, before the host's first count: the count sends
// them to her (she would otherwise stay on the staging screen, and the host wait for her ready
// mark for ever); Bob, who had them, is not sent them again. Then Cid joins after the count that
// caught Bea up, and the next count sends them to him.
TEST_F(CharacterScreenOverDirectPlay, PlayersWhoJoinAfterTheStartAreSentTheSettings) {
    Peer& bob = Join("Bob", 1);
    g_Match.settings.level = 3;
    Start();
    std::vector<std::vector<uint8_t>> bobGot;
    ASSERT_TRUE(bob.WaitForGameMessage(kSettings, &bobGot)) << "the start's broadcast";

    Peer& bea = Join("Bea", 2);
    HostCount();
    std::vector<std::vector<uint8_t>> beaGot;
    ASSERT_TRUE(bea.WaitForGameMessage(kSettings, &beaGot)) << "the host's first count";
    EXPECT_EQ(beaGot.back()[2], 3) << "the level";

    Peer& cid = Join("Cid", 3);
    HostCount();
    std::vector<std::vector<uint8_t>> cidGot;
    EXPECT_TRUE(cid.WaitForGameMessage(kSettings, &cidGot)) << "the count after the one that caught Bea up";

    // A last message of the host's to everybody: what Bob got before it is all that was sent him.
    const uint8_t last = 0xfe;
    NET_Broadcast(0, &last, 1);
    ASSERT_TRUE(bob.WaitForGameMessage(last, &bobGot));
    EXPECT_EQ(Settings(bobGot), 1) << "Bob had them from the start";
}

// Bob takes a character and leaves, Bea joins, both before the host's next count: the count of
// players is the same, but the leaver's character is freed and the newcomer is sent the settings.
TEST_F(CharacterScreenOverDirectPlay, ALeaverAndANewcomerBetweenTwoCountsAreBothSeen) {
    Peer& bob = Join("Bob", 1);
    Start();
    std::vector<std::vector<uint8_t>> bobGot;
    ASSERT_TRUE(bob.WaitForGameMessage(kSettings, &bobGot));
    const uint8_t take[2] = {kTake, 4};
    bob.dp->Send(bob.player, 0, 0, const_cast<uint8_t*>(take), 2);
    for (int i = 0; i < 1500 && g_CharSelect.roster[4] != -1; ++i) {
        WaitForMessage();
        HostPump();
    }
    ASSERT_EQ(g_CharSelect.roster[4], -1) << "the host saw Bob take character 4";
    HostCount();  // the record now holds Bob

    bob.dp->DestroyPlayer(bob.player);
    ASSERT_TRUE(PumpUntil([] { return NET_GetPlayerId(1) == -1; }));
    Peer& bea = Join("Bea", 1);
    ASSERT_EQ(NET_GetPlayerCount(), 2);
    HostCount();
    std::vector<std::vector<uint8_t>> beaGot;
    EXPECT_TRUE(bea.WaitForGameMessage(kSettings, &beaGot)) << "the newcomer in the leaver's slot";
    EXPECT_EQ(g_CharSelect.roster[4], 4) << "the leaver's character is free again";
}

// The game's DirectPlay object with a step of the test's run just before each player creation: a
// creation of another machine's that falls between this machine's listing and its own creation.
struct CreationHook : IDirectPlay3A {
    IDirectPlay3A* real = nullptr;  // set only while a test steps in; the tear-down puts it back
    std::function<void()> before;
    HRESULT QueryInterface(REFIID i, void** o) override { return real->QueryInterface(i, o); }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT EnumConnections(const GUID* a, LPDPENUMCONNECTIONSCALLBACK c, void* x, DWORD f) override {
        return real->EnumConnections(a, c, x, f);
    }
    HRESULT InitializeConnection(void* c, DWORD f) override { return real->InitializeConnection(c, f); }
    HRESULT Close() override { return real->Close(); }
    HRESULT Open(DPSESSIONDESC2* d, DWORD f) override { return real->Open(d, f); }
    HRESULT EnumSessions(DPSESSIONDESC2* d, DWORD t, LPDPENUMSESSIONSCALLBACK2 c, void* x, DWORD f) override {
        return real->EnumSessions(d, t, c, x, f);
    }
    HRESULT EnumPlayers(const GUID* i, LPDPENUMPLAYERSCALLBACK2 c, void* x, DWORD f) override {
        return real->EnumPlayers(i, c, x, f);
    }
    HRESULT CreatePlayer(DPID* id, const DPNAME* n, void* e, const void* d, DWORD s, DWORD f) override {
        if (before) std::exchange(before, nullptr)();
        return real->CreatePlayer(id, n, e, d, s, f);
    }
    HRESULT DestroyPlayer(DPID id) override { return real->DestroyPlayer(id); }
    HRESULT GetPlayerData(DPID id, void* d, DWORD* s, DWORD f) override { return real->GetPlayerData(id, d, s, f); }
    HRESULT GetPlayerAddress(DPID id, void* a, DWORD* s) override { return real->GetPlayerAddress(id, a, s); }
    HRESULT Send(DPID a, DPID b, DWORD f, const void* d, DWORD s) override { return real->Send(a, b, f, d, s); }
    HRESULT Receive(DPID* a, DPID* b, DWORD f, void* d, DWORD* s) override { return real->Receive(a, b, f, d, s); }
};

// The players of the session as its host's DirectPlay lists them: id and player data (the slot
// their machine chose).
std::vector<std::pair<DPID, int32_t>> HostsList(Peer& host) {
    std::vector<std::pair<DPID, int32_t>> out;
    auto each = [](DPID id, DWORD, const DPNAME*, DWORD, void* context) -> BOOL {
        static_cast<std::vector<std::pair<DPID, int32_t>>*>(context)->push_back({id, -1});
        return TRUE;
    };
    host.dp->EnumPlayers(nullptr, each, &out, 0);
    for (auto& [id, slot] : out) {
        DWORD size = sizeof slot;
        host.dp->GetPlayerData(id, &slot, &size, 0);
    }
    return out;
}

class StagingOverDirectPlay : public InterfaceFixture {
protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(OpenGameDirectPlayOnLoopback("stagingdp", &scratch_));
        g_Match = MatchState{};
        g_LobbyJoinState = -1;
    }
    void TearDown() override {
        if (hook_.real) g_Net.directPlay = hook_.real;
        g_Match = MatchState{};
        CloseGameDirectPlay(scratch_);
        InterfaceFixture::TearDown();
    }
    // The staging screen's frames (its player list's step) with the network pumped, until `done`.
    template <typename Done>
    static bool StagingFramesUntil(Done done) {
        for (int i = 0; i < 1500; ++i) {
            NET_Pump();
            FE_StagingPlayerListStep(16);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    std::string scratch_;
    CreationHook hook_;
};

// Cy's machine makes its player in slot 1 after this machine listed the session's players for
// its own and before its own was made: both chose slot 1. The player made first keeps the slot;
// this machine's staging screen makes its player again in a slot that is free, so that the host
// lists three players in three slots and this machine's slot is the one the host sees.
TEST_F(StagingOverDirectPlay, TwoMachinesJoiningAtOnceEndInSlotsOfTheirOwn) {
    Peer host;
    host.Host("Crypt");
    host.CreatePlayer("Ann", 0);
    Peer cy;
    cy.JoinFirst();
    g_Staging.connection = TcpIpIndex();
    GUI_OpenWindow(g_MultiMenuWindow);
    FE_MultiMenuJoin();
    ASSERT_EQ(g_Staging.browsing, 1);
    ASSERT_TRUE(StagingFramesUntil([] { return g_Staging.sessionCount >= 0; })) << "the session is listed";

    hook_.real = static_cast<IDirectPlay3A*>(g_Net.directPlay);
    DPID cyId = 0;
    hook_.before = [&] { cyId = cy.Player("Cy", 1); };
    g_Net.directPlay = &hook_;
    FE_StagingJoinLeave();
    g_Net.directPlay = hook_.real;
    hook_.real = nullptr;
    ASSERT_EQ(g_Staging.joined, 1);
    ASSERT_NE(cyId, 0u);

    auto settled = [&] {
        const auto list = HostsList(host);
        std::set<int32_t> slots;
        for (const auto& p : list) slots.insert(p.second);
        return list.size() == 3 && slots.size() == 3;
    };
    EXPECT_TRUE(StagingFramesUntil(settled)) << "three players in three slots at the host";
    for (const auto& [id, slot] : HostsList(host)) {
        if (id == cyId) {
            EXPECT_EQ(slot, 1) << "the player made first keeps its slot";
        }
        if (id == DPID(NET_GetPlayerId(g_Match.localSlot))) {
            EXPECT_EQ(slot, g_Match.localSlot) << "this machine's slot is the one the host sees";
        }
    }
    EXPECT_EQ(g_Match.localSlot, 2);
    EXPECT_EQ(NET_GetLocalSlot(), 2);
    EXPECT_EQ(NET_GetPlayerId(1), int(cyId));
    EXPECT_EQ(g_Staging.joined, 1);
}

// The set-up screen of this machine's game greets a joiner with five private lines; a machine
// whose game joins a session as the player so greeted shows them.
class SetUpLinesOverDirectPlay : public StagingOverDirectPlay {
protected:
    void TearDown() override {
        std::strcpy(g_PlayerName, "Player");
        g_HostSessionOpen = 0;
        CHAT_Reset();
        StagingOverDirectPlay::TearDown();
    }
    // This machine's game hosts from its set-up screen as Chris; a machine joins with its player
    // named `joiner` in slot 1 and is greeted. The lines the joiner got, in order.
    std::vector<std::vector<uint8_t>> GreetingsTo(const char* joiner) {
        std::vector<std::vector<uint8_t>> lines;
        std::strcpy(g_PlayerName, "Chris");
        g_GameSetup.connection = TcpIpIndex();
        FE_OpenGameSetup();
        EXPECT_EQ(g_HostSessionOpen, 1);
        EXPECT_EQ(g_Match.localSlot, 0);
        Peer peer;
        peer.JoinFirst();
        peer.CreatePlayer(joiner, 1);
        EXPECT_TRUE(PumpUntil([] { return NET_GetPlayerId(1) != -1; })) << joiner;
        FE_SetupPlayerListStep(1);                     // the refresh that finds the joiner
        FE_SetupPlayerListStep(FE_MP_REFRESH_MS - 1);  // greets the players it found
        std::vector<std::vector<uint8_t>> got;
        const uint8_t last = 0xfe;
        NET_Broadcast(0, &last, 1);
        EXPECT_TRUE(peer.WaitForGameMessage(last, &got));
        const std::string privateTo = std::string("/msg ") + joiner + " ";
        for (const auto& m : got)
            if (m.size() == CHAT_MESSAGE_BYTES && m[0] == CHAT_MESSAGE_TYPE &&
                std::string(reinterpret_cast<const char*>(m.data() + 2)).rfind(privateTo, 0) == 0)
                lines.push_back(m);
        FE_SetupLeave();
        return lines;
    }
};

// A machine that hosted a game, was joined and left its set-up screen goes to join another game:
// the players of its closed session are no more, so the staging screen takes the new session's
// host as its host and does not report the host lost.
TEST_F(SetUpLinesOverDirectPlay, AMachineThatHostedJoinsAnotherGameWithoutALostHost) {
    ASSERT_EQ(GreetingsTo("Bob").size(), 5u);
    Peer host;
    host.Host("Chris's game");
    host.CreatePlayer("Chris", 0);
    std::strcpy(g_PlayerName, "Ann");
    g_Staging.connection = TcpIpIndex();
    GUI_OpenWindow(g_MultiMenuWindow);
    FE_MultiMenuJoin();
    ASSERT_TRUE(StagingFramesUntil([] { return g_Staging.sessionCount >= 0; })) << "the session is listed";
    int frames = 0;
    StagingFramesUntil([&] { return ++frames == 10; });
    FE_StagingJoinLeave();
    ASSERT_EQ(g_Staging.joined, 1);
    frames = 0;
    StagingFramesUntil([&] { return ++frames == 10; });
    EXPECT_EQ(g_Staging.joined, 1);
    EXPECT_EQ(g_Staging.lost, 0);
    for (const auto& line : g_ChatLog) EXPECT_STREQ(line, "");
    EXPECT_EQ(NET_GetHostSlot(), 0);
    FE_StagingLeave();
    GUI_CloseWindow(g_MultiMenuWindow);
}

// A player left without a name of its own and one typed with a blank: the host's lines to each
// read, on the joiner's screen, "-Chris-" and the message, with no part of the name.
TEST_F(SetUpLinesOverDirectPlay, TheHostsLinesReachTheJoinerWithoutItsName) {
    const struct {
        const char* typed;   // the joiner's name in its options
        const char* player;  // its player's name in the session
    } cases[] = {{"Player", "Player2"}, {"Ann Lee", "Ann Lee"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::vector<std::vector<uint8_t>> lines = GreetingsTo(c.player);
        ASSERT_EQ(lines.size(), 5u) << "the five set-up lines to " << c.player;

        // Chris's machine hosts again; the joiner's machine (this game, started afresh) joins
        // from its staging screen.
        CloseGameDirectPlay(scratch_);
        ASSERT_NO_FATAL_FAILURE(OpenGameDirectPlayOnLoopback("setuplinesdp", &scratch_));
        g_Match = MatchState{};
        g_LobbyJoinState = -1;
        Peer host;
        host.Host("Chris's game");
        host.CreatePlayer("Chris", 0);
        std::strcpy(g_PlayerName, c.typed);
        CHAT_Reset();
        g_Staging.connection = TcpIpIndex();
        GUI_OpenWindow(g_MultiMenuWindow);
        FE_MultiMenuJoin();
        ASSERT_TRUE(StagingFramesUntil([] { return g_Staging.sessionCount >= 0; })) << "the session is listed";
        FE_StagingJoinLeave();
        ASSERT_EQ(g_Staging.joined, 1);
        ASSERT_EQ(g_Match.localSlot, 1);
        ASSERT_STREQ(NET_GetPlayerName(1), c.player);

        std::vector<std::string> expected;
        for (const auto& m : lines) {
            host.dp->Send(host.player, DPID(NET_GetPlayerId(1)), 0, const_cast<uint8_t*>(m.data()), DWORD(m.size()));
            const std::string text(reinterpret_cast<const char*>(m.data() + 2));
            expected.push_back("-Chris-" + text.substr(std::strlen("/msg ") + std::strlen(c.player)));
        }
        EXPECT_TRUE(StagingFramesUntil([] { return g_ChatLog[CHAT_LOG_LINES - 5][0] != '\0'; })) << "five lines";
        std::vector<std::string> shown;
        for (int i = CHAT_LOG_LINES - 5; i < CHAT_LOG_LINES; ++i) shown.push_back(g_ChatLog[i]);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(shown[1].rfind("-Chris- ", 0), 0u) << shown[1];

        FE_StagingLeave();
        GUI_CloseWindow(g_MultiMenuWindow);
        CloseGameDirectPlay(scratch_);
        ASSERT_NO_FATAL_FAILURE(OpenGameDirectPlayOnLoopback("setuplinesdp", &scratch_));
        g_Match = MatchState{};
    }
}

// This game's staging screen in the session of a host machine driven by the test: the screen's
// frames (its session line, then its player list, as the window draws them) and the typing of
// its chat line.
class JoinedStagingOverDirectPlay : public StagingOverDirectPlay {
protected:
    void TearDown() override {
        ReleaseKeys();
        std::strcpy(g_PlayerName, "Player");
        if (GUI_IsWindowOpen(g_StagingWindow)) FE_StagingLeave();
        GUI_CloseWindow(g_MultiMenuWindow);
        CHAT_Reset();
        StagingOverDirectPlay::TearDown();
    }
    // `frames` frames of `ms` milliseconds each, with the network pumped before each.
    static void StagingFrames(int frames, int ms = 16) {
        for (int i = 0; i < frames; ++i) {
            NET_Pump();
            FE_StagingSessionLineStep();
            FE_StagingPlayerListStep(ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Frames until `done`, a bounded number.
    template <typename Done>
    static bool StagingFramesUntil(Done done, int ms = 16) {
        for (int i = 0; i < 1500; ++i) {
            StagingFrames(1, ms);
            if (done()) return true;
        }
        return false;
    }
    // The multiplayer menu's join opens the staging screen, which browses until the session is
    // listed and previewed.
    static void OpenStaging() {
        CHAT_Reset();
        g_Staging.connection = TcpIpIndex();
        GUI_OpenWindow(g_MultiMenuWindow);
        FE_MultiMenuJoin();
        ASSERT_EQ(g_Staging.browsing, 1);
        ASSERT_TRUE(StagingFramesUntil([] { return g_Staging.sessionCount >= 0 && g_Staging.names[0][0]; }))
            << "the session is listed and previewed";
    }
    // Then the join item joins it; the screen's frames take its host.
    static void JoinFromStaging() {
        ASSERT_NO_FATAL_FAILURE(OpenStaging());
        FE_StagingJoinLeave();
        ASSERT_EQ(g_Staging.joined, 1);
        StagingFrames(10);
        ASSERT_EQ(g_Staging.joined, 1);
        ASSERT_EQ(g_Staging.lost, 0);
    }
    static bool ChatLogHas(const char* text) {
        for (const auto& line : g_ChatLog)
            if (std::strcmp(line, text) == 0) return true;
        return false;
    }
    static void ReleaseKeys() {
        for (int c = 0; c < INP_KEY_COUNT; ++c) INP_SetKeyState(c, 0);
    }
    // The staging screen's typing step with `code` pressed (Shift held when `shifted`), then
    // with every key up again.
    static void Press(int code, bool shifted) {
        constexpr int kLeftShift = 42;
        const int input = g_Staging.items[FE_STAGING_ITEMS - 1];
        ReleaseKeys();
        if (shifted) INP_SetKeyState(kLeftShift, 1);
        INP_SetKeyState(code, 1);
        CHAT_SendLine(input);
        ReleaseKeys();
        CHAT_SendLine(input);
    }
    // Types `text` key by key on the chat line and presses Enter.
    static void TypeLine(const char* text) {
        constexpr int kEnter = 28;
        for (const char* c = text; *c; ++c) {
            const std::string ch(1, *c);
            int code = 2;
            while (code < INP_KEY_COUNT && ch != INP_GetKeyText(code) && ch != INP_GetShiftedKeyText(code)) ++code;
            ASSERT_LT(code, INP_KEY_COUNT) << "a key that types " << ch;
            Press(code, ch != INP_GetKeyText(code));
        }
        Press(kEnter, false);
    }
    void SendToThisGame(Peer& from, const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(from.dp->Send(from.player, DPID(NET_GetPlayerId(g_Match.localSlot)), 0,
                                const_cast<uint8_t*>(bytes.data()), DWORD(bytes.size())),
                  DP_OK);
    }
    // The host machine's session "Crypt" with its player `hostName` in slot 0.
    static void HostCrypt(Peer& host, const char* hostName = "Chris") {
        host.Host("Crypt");
        host.CreatePlayer(hostName, 0);
    }
    // That session, joined from the staging screen by this game's player `name`.
    static void JoinCrypt(Peer& host, const char* hostName = "Chris", const char* name = "Ann") {
        HostCrypt(host, hostName);
        std::strcpy(g_PlayerName, name);
        ASSERT_NO_FATAL_FAILURE(JoinFromStaging());
    }
    // The host starts: type 5, level 0, one more player, frag limit 10, 15 minutes. The joined
    // player goes on to the character screen.
    void HostStarts(Peer& host) {
        ASSERT_NO_FATAL_FAILURE(SendToThisGame(host, {kSettings, 5, 0, 1, 0, 0, 0, 1, 10, 15, 0}));
        ASSERT_TRUE(PumpUntil([] { return GUI_IsWindowOpen(g_CharSelectWindow); }));
    }
};

// A joined player goes on to the character screen when the host starts and comes back with its
// back button: the screen browses the sessions again with the same host and previews its
// players, and no host is lost.
TEST_F(JoinedStagingOverDirectPlay, BackOnTheCharacterScreenBrowsesWithTheHostKept) {
    Peer host;
    ASSERT_NO_FATAL_FAILURE(JoinCrypt(host));
    ASSERT_NO_FATAL_FAILURE(HostStarts(host));
    EXPECT_FALSE(GUI_IsWindowOpen(g_StagingWindow));
    for (int i = 0; i < 3; ++i) FE_CharSelectFrameStep(16);
    ASSERT_TRUE(GUI_IsWindowOpen(g_CharSelectWindow)) << "the host is there";

    FE_CharSelectBack();
    ASSERT_TRUE(GUI_IsWindowOpen(g_StagingWindow));
    EXPECT_EQ(g_Match.localSlot, -1);
    // Through two refreshes of the preview.
    StagingFrames(2 * FE_MP_REFRESH_MS / 100 + 5, 100);
    EXPECT_EQ(g_Staging.lost, 0);
    EXPECT_EQ(g_Staging.browsing, 1);
    EXPECT_EQ(g_Staging.joined, 0);
    EXPECT_FALSE(ChatLogHas("Disconnected"));
    EXPECT_EQ(std::string(FE_StagingLineText()).rfind("Crypt", 0), 0u) << FE_StagingLineText();
    EXPECT_EQ(g_Staging.playerCount, 1);
    EXPECT_STREQ(g_Staging.names[0], "Chris");
}

// The host of the session that the screen previews or has joined leaves it: its player goes
// while its machine goes on serving the session, or it ends the session. Either way the screen
// reports the host lost.
TEST_F(JoinedStagingOverDirectPlay, TheHostLeavingIsALostHostWhetherPreviewedOrJoined) {
    const struct {
        const char* name;
        bool joined;
        bool ends;  // the host's machine ends the session, else only its player goes
    } cases[] = {
        {"previewed, the host's player goes", false, false},
        {"previewed, the session ends", false, true},
        {"joined, the host's player goes", true, false},
        {"joined, the session ends", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Peer host;
            HostCrypt(host);
            Peer dan;
            dan.JoinFirst();
            dan.CreatePlayer("Dan", 1);
            std::strcpy(g_PlayerName, "Ann");
            if (c.joined) {
                ASSERT_NO_FATAL_FAILURE(JoinFromStaging());
            } else {
                ASSERT_NO_FATAL_FAILURE(OpenStaging());
                ASSERT_TRUE(StagingFramesUntil([] { return g_Staging.playerCount == 2; }));
                StagingFrames(10);
                ASSERT_EQ(g_Staging.lost, 0);
            }
            if (c.ends)
                host.dp->Close();
            else
                ASSERT_EQ(host.dp->DestroyPlayer(host.player), DP_OK);
            EXPECT_TRUE(StagingFramesUntil([] { return g_Staging.lost == 1; }, 100));
            EXPECT_STREQ(FE_StagingLineText(), "Disconnected");
            EXPECT_EQ(g_Staging.joined, 0);
            EXPECT_EQ(g_Match.localSlot, -1);
        }
        FE_StagingLeave();
        GUI_CloseWindow(g_MultiMenuWindow);
    }
}

// The host ends the session while the joined player is on the character screen: the screen
// goes back to the staging screen's lost state, which then browses with no player of the ended
// session taken for a host.
TEST_F(JoinedStagingOverDirectPlay, AHostLostOnTheCharacterScreenLeavesTheStagingScreenLost) {
    Peer host;
    ASSERT_NO_FATAL_FAILURE(JoinCrypt(host));
    ASSERT_NO_FATAL_FAILURE(HostStarts(host));
    host.dp->Close();
    for (int i = 0; i < 1500 && GUI_IsWindowOpen(g_CharSelectWindow); ++i) {
        NET_Pump();
        FE_CharSelectFrameStep(16);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(GUI_IsWindowOpen(g_StagingWindow));
    EXPECT_EQ(g_Match.localSlot, -1);
    EXPECT_EQ(g_Staging.lost, 1);
    EXPECT_STREQ(g_ChatLog[CHAT_LOG_LINES - 1], "Disconnected");
    StagingFrames(20, 100);  // through the preview's refresh, which finds no session
    EXPECT_EQ(g_Staging.lost, 1);
    EXPECT_STREQ(FE_StagingLineText(), "Disconnected");
    EXPECT_EQ(NET_GetHostSlot(), -1);
    EXPECT_EQ(g_Staging.playerCount, 0);
}

// The host's kick (message 14, whose byte 1 the host sends as 0): the session line reads that
// the host dropped this player, the chat box reads the text of the message's reason, and the
// screen browses again afterwards without taking the host for lost.
TEST_F(JoinedStagingOverDirectPlay, AKickedPlayerReadsDroppedByTheHost) {
    Peer host;
    ASSERT_NO_FATAL_FAILURE(JoinCrypt(host));
    ASSERT_NO_FATAL_FAILURE(SendToThisGame(host, {0x0e, 0}));
    EXPECT_TRUE(StagingFramesUntil([] { return g_Staging.lost == 1; }));
    EXPECT_EQ(g_Match.localSlot, -1);
    EXPECT_EQ(g_Staging.joined, 0);
    EXPECT_EQ(g_Staging.browsing, 1);
    EXPECT_STREQ(g_ChatLog[CHAT_LOG_LINES - 1], "Dropped from the game");
    StagingFrames(20, 100);  // through the preview's refresh
    EXPECT_STREQ(FE_StagingLineText(), "Dropped by the host");
    EXPECT_FALSE(ChatLogHas("Disconnected"));
}

// Private lines to the players' names as the screen's capitals show them: a line typed with the
// default name of the host's player in capitals or in small letters reaches that player; a line
// to this player's name in other letters reads without the name.
TEST_F(JoinedStagingOverDirectPlay, PrivateLinesReachTheNameAsShownInEitherCase) {
    Peer host;
    ASSERT_NO_FATAL_FAILURE(JoinCrypt(host, "Player1", "Ann Lee"));
    for (const char* line : {"/msg PLAYER1 hello", "/msg player1 hi there"}) {
        SCOPED_TRACE(line);
        ASSERT_NO_FATAL_FAILURE(TypeLine(line));
        EXPECT_EQ(std::string(g_ChatLog[CHAT_LOG_LINES - 1]), std::string("->") + (line + 5)) << "the own copy";
        std::vector<std::vector<uint8_t>> got;
        ASSERT_TRUE(host.WaitForGameMessage(CHAT_MESSAGE_TYPE, &got)) << "the host's player got the line";
        ASSERT_EQ(got.back().size(), size_t(CHAT_MESSAGE_BYTES));
        EXPECT_STREQ(reinterpret_cast<const char*>(got.back().data() + 2), line);
    }

    std::vector<uint8_t> toAnn(CHAT_MESSAGE_BYTES, 0);
    toAnn[0] = CHAT_MESSAGE_TYPE;
    toAnn[1] = 0;
    const char text[] = "/msg ANN LEE see you";
    std::memcpy(toAnn.data() + 2, text, sizeof text);
    ASSERT_NO_FATAL_FAILURE(SendToThisGame(host, toAnn));
    EXPECT_TRUE(StagingFramesUntil([] { return std::strncmp(g_ChatLog[CHAT_LOG_LINES - 1], "-Player1-", 9) == 0; }));
    EXPECT_STREQ(g_ChatLog[CHAT_LOG_LINES - 1], "-Player1- see you");
}

}  // namespace
