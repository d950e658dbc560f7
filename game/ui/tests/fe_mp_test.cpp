// The network game's screens over the loopback hub's session service: several machines' screens
// in one process (each machine's interface state swapped in when the hub makes it current), with
// the bytes on the wire as tables: the settings at the start, takes, releases, ready marks, the
// roster, kicks, announcements and the newcomer's greeting; the steppers' bounds; the staging
// screen's disconnected state; and hostile values through every entry the message receiver uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/calltrace.h"
#include "common/mem.h"
#include "net/msg.h"
#include "net/net.h"
#include "shell/inp.h"
#include "shell/snd.h"
#include "testsupport/loopback_hub.h"
#include "ui/chat.h"
#include "ui/fe.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_mp.h"
#include "ui/fe_options.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/txt.h"

namespace {

using MpBytes = std::vector<uint8_t>;

// What one simulated machine keeps of the interface: everything the screens write.
struct MpMachineGlobals {
    MatchState match;
    GameSetupState setup;
    StagingState staging;
    CharacterSelectState charSelect;
    GameSetupCopies copies;
    int32_t hostOpen = 0;
    int32_t lobbyJoin = -1;
    char chat[CHAT_LOG_LINES][CHAT_LINE_CHARS] = {};
    char name[GUI_NAME_CHARS] = {};
    int32_t open[4] = {};
};

const char kMpTexts[] =
    "[>menus]\n"
    "mc_c0=Level is\nmc_c1=Game type is\nmc_fl=Frag limit\nmc_tl=Time limit\nmc_tr=Traps\nmc_ul=unlimited\n"
    "mc_mn=minutes\nmc_h5=Deathmatch\nmc_h6=Zombies\nop_on=on\nop_of=off\n"
    "mt_ds=Disconnected\nmt_d0=Kicked\nmt_dc=Dropped\nmt_wt=Waiting\nmt_ga=game\nmt_of=of\nmt_ru=running\n"
    "[<menus]\n"
    "[>locations]\ngraveyard=Graveyard\ntown=Town\nfarm=Farm\ndrivein=Drive-in\nshoppingmall=Mall\n"
    "[<locations]\n";

class MpScreens : public ::testing::Test {
protected:
    void SetUp() override {
        MEM_ResetTracker();
        TXT_FreeTexts();
        TXT_ParseBuffer(kMpTexts, sizeof kMpTexts - 1);
        TRC_ResetAll();
        GUI_Reset();
        CHAT_Reset();
        INP_SetMouseButton(0);
        g_Match = MatchState{};
        g_HostSessionOpen = 0;
        g_LobbyJoinState = -1;
        // The game starts without loading a level: the level start only reports.
        FE_SetMultiplayerLevelStart([] {
            TRC_Trace("HUD_StartLevel");
            return 1;
        });
    }
    void TearDown() override {
        FE_SetMultiplayerLevelStart(nullptr);
        hub_.reset();
        FE_DestroyCharacterSelect();
        FE_DestroyStaging();
        FE_DestroyGameSetup();
        FE_DestroyMultiMenu();
        g_Match = MatchState{};
        g_HostSessionOpen = 0;
        g_LobbyJoinState = -1;
        std::strcpy(g_PlayerName, "Player");
        TXT_FreeTexts();
        TRC_ResetAll();
    }

    // Machines 0..n-1 with the screens built; every machine starts from the same state.
    void Start(int machines) {
        hub_ = std::make_unique<LoopbackHub>(machines, true);
        ASSERT_EQ(FE_BuildMultiMenu(), 1);
        ASSERT_EQ(FE_BuildGameSetup(), 1);
        ASSERT_EQ(FE_BuildStaging(), 1);
        ASSERT_EQ(FE_BuildCharacterSelect(), 1);
        machines_.assign(size_t(machines), MpMachineGlobals{});
        for (int m = 0; m < machines; ++m) {
            Save(m);
            std::snprintf(machines_[size_t(m)].name, GUI_NAME_CHARS, "%s", m == 0 ? "Chris" : ("Player " + std::to_string(m)).c_str());
        }
        Load(0);
        hub_->SetMachineChangeHook([this](int from, int to) {
            Save(from);
            Load(to);
        });
    }
    static int32_t* Windows(int i) {
        int32_t* w[4] = {&g_GameSetupWindow, &g_StagingWindow, &g_CharSelectWindow, &g_MultiMenuWindow};
        return w[i];
    }
    void Save(int m) {
        MpMachineGlobals& g = machines_[size_t(m)];
        g.match = g_Match;
        g.setup = g_GameSetup;
        g.staging = g_Staging;
        g.charSelect = g_CharSelect;
        g.copies = g_GameSetupCopies;
        g.hostOpen = g_HostSessionOpen;
        g.lobbyJoin = g_LobbyJoinState;
        std::memcpy(g.chat, g_ChatLog, sizeof g.chat);
        std::memcpy(g.name, g_PlayerName, sizeof g.name);
        for (int i = 0; i < 4; ++i)
            g.open[i] = GUI_IsWindowOpen(*Windows(i));
    }
    void Load(int m) {
        const MpMachineGlobals& g = machines_[size_t(m)];
        g_Match = g.match;
        g_GameSetup = g.setup;
        g_Staging = g.staging;
        g_CharSelect = g.charSelect;
        g_GameSetupCopies = g.copies;
        g_HostSessionOpen = g.hostOpen;
        g_LobbyJoinState = g.lobbyJoin;
        std::memcpy(g_ChatLog, g.chat, sizeof g.chat);
        std::memcpy(g_PlayerName, g.name, sizeof g.name);
        for (int i = 0; i < 4; ++i) {
            if (g.open[i])
                GUI_OpenWindow(*Windows(i));
            else
                GUI_CloseWindow(*Windows(i));
        }
    }
    void Use(int m) { hub_->Use(m); }

    // Machine 0 hosts from the multiplayer menu; machines 1.. join from theirs.
    void HostAndJoin(int joiners) {
        Use(0);
        GUI_OpenWindow(g_MultiMenuWindow);
        FE_MultiMenuHost();
        ASSERT_EQ(g_HostSessionOpen, 1);
        for (int m = 1; m <= joiners; ++m) {
            Use(m);
            GUI_OpenWindow(g_MultiMenuWindow);
            FE_MultiMenuJoin();
            ASSERT_EQ(g_Staging.browsing, 1);
            FE_StagingJoinLeave();
            ASSERT_EQ(g_Staging.joined, 1) << m;
        }
        Use(0);
        FE_SetupPlayerListStep(0);
    }
    // `machines` machines, of which 0 hosts and 1 and 2 join (with the online service's ids when
    // `onlineIds`); the three go on to the character screen, where machine m takes character m + 3
    // and says it is ready when ready[m].
    void OnCharacterScreenWithThree(int machines, bool onlineIds, const std::array<bool, 3>& ready) {
        Start(machines);
        if (onlineIds)
            hub_->UseOnlineServiceIds();
        HostAndJoin(2);
        FE_SetupStart();
        hub_->Deliver();
        for (const int m : {0, 1, 2}) {
            Use(m);
            FE_CharSelectFrameStep(0);  // each screen's first frame takes the slots' owners
            hub_->Deliver();
        }
        for (const int m : {0, 1, 2}) {
            Use(m);
            FE_CharSelectTake(m + 3);
            if (ready[size_t(m)])
                FE_CharSelectReady();
            hub_->Deliver();
        }
    }
    // Packets sent since `from`, as (to slot, bytes).
    std::vector<std::pair<int, MpBytes>> SentSince(size_t from, uint8_t type) const {
        std::vector<std::pair<int, MpBytes>> out;
        const auto& sent = hub_->Sent();
        for (size_t i = from; i < sent.size(); ++i)
            if (!sent[i].bytes.empty() && sent[i].bytes[0] == type)
                out.emplace_back(sent[i].toSlot, sent[i].bytes);
        return out;
    }
    static MpBytes ChatBytes(int slot, const std::string& line) {
        MpBytes b(CHAT_MESSAGE_BYTES, 0);
        b[0] = 4;
        b[1] = uint8_t(slot);
        std::memcpy(b.data() + 2, line.data(), line.size());
        return b;
    }
    static std::string ChatText(const MpBytes& b) {
        return std::string(reinterpret_cast<const char*>(b.data() + 2), strnlen(reinterpret_cast<const char*>(b.data() + 2), 255));
    }

    std::unique_ptr<LoopbackHub> hub_;
    std::vector<MpMachineGlobals> machines_;
};

TEST_F(MpScreens, SessionNameFollowsTheLastLetterOfThePlayerName) {
    struct Case { const char* player; const char* session; } cases[] = {
        {"Chris", "Chris' game"}, {"Anna", "Anna's game"}, {"s", "s' game"}, {"", "'s game"},
        {"ChrisS", "ChrisS's game"},
    };
    for (const Case& c : cases) {
        Start(2);
        std::strcpy(g_PlayerName, c.player);
        FE_OpenGameSetup();
        EXPECT_EQ(hub_->SessionName(), c.session);
        EXPECT_EQ(g_HostSessionOpen, 1);
        TearDown();
        SetUp();
    }
}

TEST_F(MpScreens, LevelSteppersSkipTheMissingLevelsAndWrap) {
    Start(2);
    HostAndJoin(1);
    struct Case { int from; int delta; int want; } cases[] = {
        {0, -1, 14}, {14, +1, 0}, {2, +1, 4}, {7, +1, 9}, {10, +1, 12}, {4, -1, 2}, {9, -1, 7}, {12, -1, 10},
    };
    for (const Case& c : cases) {
        g_GameSetupCopies.level = c.from;
        const size_t before = hub_->Sent().size();
        c.delta > 0 ? FE_SetupLevelUp() : FE_SetupLevelDown();
        EXPECT_EQ(g_GameSetupCopies.level, c.want) << c.from << " " << c.delta;
        EXPECT_EQ(g_Match.settings.level, c.want);
        EXPECT_EQ(SentSince(before, 4).size(), 1u) << "every level step is announced";
    }
    // The announcement's exact bytes: 257 of them, the line zero-filled.
    g_GameSetupCopies.level = 2;
    const size_t before = hub_->Sent().size();
    FE_SetupLevelUp();
    const auto sent = SentSince(before, 4);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second, ChatBytes(0, "Level is \"Mall\""));
    EXPECT_STREQ(g_ChatLog[CHAT_LOG_LINES - 1], "<Chris> Level is \"Mall\"") << "shown here as said by the host";
}

TEST_F(MpScreens, LimitsClampSilentlyAndEveryRealChangeIsAnnounced) {
    Start(2);
    HostAndJoin(1);
    struct Case {
        void (*step)();
        int32_t MpGameSettings::*field;
        int from, want;
        const char* line;  // null: silent
    } cases[] = {
        {FE_SetupFragUp, &MpGameSettings::fragLimit, 100, 100, nullptr},
        {FE_SetupFragUp, &MpGameSettings::fragLimit, 5, 10, "Frag limit = 10"},
        {FE_SetupFragDown, &MpGameSettings::fragLimit, 0, 0, nullptr},
        {FE_SetupFragDown, &MpGameSettings::fragLimit, 5, 0, "Frag limit unlimited"},
        {FE_SetupFragUp, &MpGameSettings::fragLimit, -5, 0, "Frag limit = unlimited!"},
        {FE_SetupTimeUp, &MpGameSettings::timeLimit, 60, 60, nullptr},
        {FE_SetupTimeUp, &MpGameSettings::timeLimit, 0, 5, "Time limit = 5 minutes"},
        {FE_SetupTimeDown, &MpGameSettings::timeLimit, 0, 0, nullptr},
        {FE_SetupTimeDown, &MpGameSettings::timeLimit, 5, 0, "Time limit unlimited"},
        {FE_SetupTrapsToggle, &MpGameSettings::traps, 0, 1, "Traps on"},
        {FE_SetupTrapsToggle, &MpGameSettings::traps, 1, 0, "Traps off"},
    };
    for (const Case& c : cases) {
        g_Match.settings.*c.field = c.from;
        const size_t before = hub_->Sent().size();
        c.step();
        EXPECT_EQ(g_Match.settings.*c.field, c.want) << c.from;
        const auto sent = SentSince(before, 4);
        if (!c.line) {
            EXPECT_TRUE(sent.empty()) << c.from;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.line;
        EXPECT_EQ(sent[0].second, ChatBytes(0, c.line));
    }
}

TEST_F(MpScreens, GameTypeForcesPlayerCountAndTeamSlotsAndHoldsAtItsBounds) {
    Start(2);
    HostAndJoin(1);
    struct Case { void (*step)(); int from, type, playerField, lastSlot; bool announced; } cases[] = {
        {FE_SetupTypeUp, 5, 6, 1, 3, true},
        {FE_SetupTypeUp, 6, 6, 1, 3, false},
        {FE_SetupTypeDown, 6, 5, 7, 0, true},
        {FE_SetupTypeDown, 5, 5, 7, 0, false},
    };
    for (const Case& c : cases) {
        g_GameSetupCopies.gameType = g_Match.settings.gameType = c.from;
        FE_SetupApplyTypeRule();
        g_Match.settings.playerCount = c.from == 6 ? 1 : 7;
        const size_t before = hub_->Sent().size();
        c.step();
        FE_SetupApplyTypeRule();  // the type item's draw runs it every frame
        EXPECT_EQ(g_Match.settings.gameType, c.type);
        EXPECT_EQ(g_Match.settings.playerCount, c.playerField) << c.from;
        EXPECT_EQ(g_Match.settings.modeA, c.lastSlot) << c.from;
        EXPECT_EQ(SentSince(before, 4).size(), c.announced ? 1u : 0u) << c.from;
    }
}

TEST_F(MpScreens, StartSendsTheSettingsAndEveryMachineMovesToCharacterSelection) {
    Start(2);
    HostAndJoin(1);
    // Fewer than two named players: refused, nothing sent.
    std::memset(g_GameSetup.names[1], 0, FE_MP_NAME_CHARS);
    size_t before = hub_->Sent().size();
    FE_SetupStart();
    EXPECT_TRUE(SentSince(before, 0).empty());
    EXPECT_TRUE(GUI_IsWindowOpen(g_GameSetupWindow));

    FE_SetupPlayerListStep(0);
    g_GameSetup.refreshMs = 1;
    g_Match.settings.modeB = 1;
    FE_SetupLevelUp();
    FE_SetupLevelUp();
    FE_SetupLevelUp();
    FE_SetupFragUp();
    FE_SetupFragUp();
    g_Match.settings.traps = 0;
    FE_SetupTrapsToggle();
    before = hub_->Sent().size();
    FE_SetupStart();
    const auto sent = SentSince(before, 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second, (MpBytes{0x00, 0x05, 0x04, 0x07, 0x01, 0x00, 0x00, 0x01, 0x0A, 0x00, 0x01}));
    EXPECT_FALSE(GUI_IsWindowOpen(g_GameSetupWindow));
    EXPECT_TRUE(GUI_IsWindowOpen(g_CharSelectWindow));
    EXPECT_EQ(g_CharSelect.returnWindow, g_GameSetupWindow);

    hub_->Deliver();
    Use(1);
    EXPECT_FALSE(GUI_IsWindowOpen(g_StagingWindow));
    EXPECT_TRUE(GUI_IsWindowOpen(g_CharSelectWindow));
    EXPECT_EQ(g_Match.settings.level, 4);
    EXPECT_EQ(g_Match.settings.fragLimit, 10);
    EXPECT_EQ(g_CharSelect.returnWindow, g_StagingWindow);
}

class MpCharacters : public MpScreens {
protected:
    void SetUp() override {
        MpScreens::SetUp();
        Start(2);
        HostAndJoin(1);
        FE_SetupStart();
        hub_->Deliver();
    }
};

// The information box names the pointed-at character alone, then shows its description.
TEST_F(MpCharacters, TheInformationBoxShowsTheNameAloneThenTheDescription) {
    Use(0);
    const std::string texts = "[>characters]\nc=Abel~Calm\nc=Bea~Quick\n[<characters]\n";
    TXT_ParseBuffer(texts.data(), uint32_t(texts.size()));
    FE_CharSelectShowInfo(1);
    TRC_ResetAll();
    TRC_TraceEnable(true);
    GUI_DrawWindows();
    TRC_TraceEnable(false);
    std::vector<std::string> drawn;
    for (const std::string& e : TRC_TraceLog())
        if (e.rfind("FNT_DrawText(", 0) == 0)
            drawn.push_back(e.substr(13, e.find(',') - 13));
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Bea"), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Quick"), drawn.end());
    for (const std::string& d : drawn)
        EXPECT_EQ(d.find('\n'), std::string::npos) << d;
}

TEST_F(MpCharacters, TakeReleaseAndReadyTravelToEveryMachine) {
    Use(1);
    size_t before = hub_->Sent().size();
    FE_CharSelectTake(7);
    EXPECT_EQ(SentSince(before, 9), (std::vector<std::pair<int, MpBytes>>{{0, {0x09, 0x07}}}));
    EXPECT_EQ(g_CharSelect.team[0], 7);
    FE_CharSelectTake(8);
    EXPECT_EQ(g_CharSelect.team[1], -1) << "one team slot in game type 5";

    before = hub_->Sent().size();
    FE_CharSelectReady();
    const auto ready = SentSince(before, 6);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].second, (MpBytes{0x06, 0, 0, 0, 0xE9, 0x03, 0, 0, 0x07, 0xFF, 0xFF, 0xFF, 1, 1, 1, 1}));
    EXPECT_EQ(g_CharSelect.readyFlags[1], 1);
    hub_->Deliver();
    Use(0);
    EXPECT_EQ(g_CharSelect.roster[7], -1);
    EXPECT_EQ(g_CharSelect.takenBy[7], LoopbackHub::PlayerIdOfSlot(1));
    EXPECT_EQ(g_CharSelect.readyFlags[1], 1);
    EXPECT_EQ(g_Match.slotPlayerIds[1][0], 7);

    Use(1);
    before = hub_->Sent().size();
    FE_CharSelectRelease(0);
    EXPECT_EQ(SentSince(before, 8), (std::vector<std::pair<int, MpBytes>>{{0, {0x08, 0x07}}}));
    EXPECT_EQ(g_CharSelect.readyFlags[1], 0) << "release clears the own ready flag";
    hub_->Deliver();
    Use(0);
    EXPECT_EQ(g_CharSelect.roster[7], 7);
    EXPECT_EQ(g_CharSelect.takenBy[7], -1);
    EXPECT_EQ(g_CharSelect.readyFlags[1], 0) << "and the sender's flag on every machine";
}

// With the online service's transport ids (slot + 1), a not-ready names its slot by the owner's
// id on every machine. Machine 2 (slot 2, id 3) keeps its own ready mark against a not-ready of
// its own id; when machine 1 (slot 1, id 2) is gone from the session, the host's next check sends
// the not-ready of id 2, and machine 2 clears slot 1's mark (else a newcomer in slot 1 would show
// ready there).
TEST_F(MpScreens, ANotReadyNamesItsSlotByTransportIdWithOnlineServiceIds) {
    Start(3);
    hub_->UseOnlineServiceIds();
    HostAndJoin(2);
    FE_SetupStart();
    hub_->Deliver();
    // Each machine's first frame of the character screen takes the slots' owners.
    for (const int m : {0, 1, 2}) {
        Use(m);
        FE_CharSelectFrameStep(0);
        hub_->Deliver();
    }
    for (const int m : {1, 2}) {
        Use(m);
        ASSERT_EQ(g_Match.slotNetIds[m], m + 1);
        FE_CharSelectTake(m);
        FE_CharSelectReady();
        hub_->Deliver();
    }
    Use(2);
    ASSERT_EQ(g_CharSelect.readyFlags[1], 1);
    ASSERT_EQ(g_CharSelect.readyFlags[2], 1);

    Use(0);
    const MpBytes own = {0x07, 0, 0, 0, 3, 0, 0, 0};
    NET_Broadcast(g_Match.localSlot, own.data(), int(own.size()));
    hub_->Deliver();
    Use(2);
    EXPECT_EQ(g_CharSelect.readyFlags[2], 1) << "its own not-ready changes nothing here";
    EXPECT_EQ(g_CharSelect.readyFlags[1], 1);

    Use(0);
    for (int f = 1; f < FE_CS_FRAMES_PER_CHECK; ++f)
        FE_CharSelectFrameStep(0);
    hub_->SetSlot(1, -1);
    const size_t before = hub_->Sent().size();
    FE_CharSelectFrameStep(0);
    const auto notReady = SentSince(before, 7);
    ASSERT_FALSE(notReady.empty());
    for (const auto& packet : notReady)
        EXPECT_EQ(packet.second, (MpBytes{0x07, 0, 0, 0, 2, 0, 0, 0})) << "to slot " << packet.first;
    hub_->Deliver();
    Use(2);
    EXPECT_EQ(g_CharSelect.readyFlags[1], 0) << "the player of slot 1 is not ready any more";
    EXPECT_EQ(g_CharSelect.readyFlags[2], 1);
}

// A machine's table of the slots' owners is taken from the transport only every
// FE_CS_FRAMES_PER_CHECK frames (and online not before the lobby's players are all present), so a
// ready or not-ready can come from a player that the transport lists and the table does not yet:
// a slow client whose screen has not taken the host when the host's READY arrives. The mark must
// still land, or the two screens disagree for good (the host sends its ready once).
TEST_F(MpScreens, AReadyFromAPlayerTheTableHasNotTakenYetIsMarked) {
    Start(2);
    hub_->UseOnlineServiceIds();
    HostAndJoin(1);
    FE_SetupStart();
    hub_->Deliver();
    Use(0);
    FE_CharSelectFrameStep(0);
    Use(1);
    for (int32_t& id : g_Match.slotNetIds)
        id = -1;  // its screen's first check has not come yet
    ASSERT_EQ(NET_GetPlayerId(0), 1) << "the transport lists the host";
    Use(0);
    FE_CharSelectTake(0);
    FE_CharSelectReady();
    hub_->Deliver();
    Use(1);
    EXPECT_EQ(g_CharSelect.readyFlags[0], 1) << "the host's READY";
    EXPECT_EQ(g_Match.slotPlayerIds[0][0], 0) << "with its character";
    const MpBytes notReady = {0x07, 0, 0, 0, 1, 0, 0, 0};
    Use(0);
    NET_Broadcast(g_Match.localSlot, notReady.data(), int(notReady.size()));
    hub_->Deliver();
    Use(1);
    EXPECT_EQ(g_CharSelect.readyFlags[0], 0) << "and its not-ready";

    // An id that the transport does not list either changes no slot.
    const MpBytes stranger = {0x06, 0, 0, 0, 9, 0, 0, 0, 3, 0xff, 0xff, 0xff, 1, 1, 1, 1};
    Use(0);
    NET_Broadcast(g_Match.localSlot, stranger.data(), int(stranger.size()));
    hub_->Deliver();
    Use(1);
    for (int s = 0; s < GUI_MAX_SLOTS; ++s)
        EXPECT_EQ(g_CharSelect.readyFlags[s], 0) << "slot " << s;
}

// Three machines on the character screen, each with a character; machine 1 leaves. The host's
// next check frees the leaver's character (a release, 0x08) and sends its not-ready (0x07, by
// its transport id). Every machine must then show the same marks: the leaver's gone, the host's
// and machine 2's as they were. The release is the host's, but the character was the leaver's:
// the host's own mark stays. And machine 2 may have taken the slots' owners anew before the
// host's messages come (its own check frame), so that the leaver's id is no longer in its table.
TEST_F(MpScreens, EveryMachineShowsTheSameReadyMarksAfterAPlayerLeaves) {
    struct Case {
        const char* name;
        bool hostReady;
        bool client2ChecksFirst;  // machine 2's check frame runs between the leave and the messages
        bool onlineIds;
    };
    const Case cases[] = {
        {"host ready", true, false, false},
        {"host ready, machine 2 checked first", true, true, false},
        {"host not ready, machine 2 checked first", false, true, false},
        {"host ready, online ids, machine 2 checked first", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnCharacterScreenWithThree(3, c.onlineIds, {c.hostReady, true, true});
        const int32_t before[3] = {c.hostReady ? 1 : 0, 1, 1};
        for (const int m : {0, 2}) {
            Use(m);
            for (int s = 0; s < 3; ++s)
                ASSERT_EQ(g_CharSelect.readyFlags[s], before[s]) << "machine " << m << " slot " << s;
        }
        // Machine 1 leaves the session; the frames run up to the host's (and machine 2's) next check.
        for (const int m : {0, 2}) {
            Use(m);
            for (int f = 1; f < FE_CS_FRAMES_PER_CHECK; ++f)
                FE_CharSelectFrameStep(0);
        }
        hub_->SetSlot(1, -1);
        if (c.client2ChecksFirst) {
            Use(2);
            FE_CharSelectFrameStep(0);
            ASSERT_EQ(g_Match.slotNetIds[1], -1) << "machine 2 no longer lists the leaver";
        }
        Use(0);
        const size_t sent = hub_->Sent().size();
        FE_CharSelectFrameStep(0);
        ASSERT_FALSE(SentSince(sent, 8).empty()) << "the host frees the leaver's character";
        ASSERT_FALSE(SentSince(sent, 7).empty()) << "and says it is not ready";
        hub_->Deliver();
        if (!c.client2ChecksFirst) {
            Use(2);
            FE_CharSelectFrameStep(0);
        }
        const int32_t after[3] = {c.hostReady ? 1 : 0, 0, 1};
        for (const int m : {0, 2}) {
            Use(m);
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ(g_CharSelect.readyFlags[s], after[s]) << "machine " << m << " slot " << s;
            EXPECT_EQ(g_CharSelect.roster[4], 4) << "the leaver's character is free on machine " << m;
        }
        // The host gives its own character back: its own mark goes, on every machine.
        Use(0);
        FE_CharSelectRelease(0);
        hub_->Deliver();
        for (const int m : {0, 2}) {
            Use(m);
            EXPECT_EQ(g_CharSelect.readyFlags[0], 0) << "machine " << m;
            EXPECT_EQ(g_CharSelect.readyFlags[2], 1) << "machine " << m;
        }
        TearDown();
        SetUp();
    }
}

// Machines 0..2 on the character screen, each with a character; machine 3 joins late. The host's
// next check brings it up to date: the settings, a take (0x09) from the host for every taken
// character, the ready players' readies. So every take the newcomer hears is the host's, and the
// others hear the host take again what they already know as another player's. Then machine 1
// leaves and the host frees its character (0x08). That release must clear no mark of the host's
// on any machine: the character was the leaver's. The newcomer shows the characters taken that
// are, and every machine goes on with the host's own release and a player's own.
TEST_F(MpScreens, AfterALateJoinerALeaverClearsOnlyItsOwnMarkEverywhere) {
    struct Case {
        const char* name;
        bool leaverReady;
        bool hostReadiesLate;  // the host readies only after the newcomer was brought up to date
        bool onlineIds;
    };
    const Case cases[] = {
        {"leaver ready", true, false, false},
        {"leaver not ready", false, false, false},
        {"leaver not ready, host ready after the newcomer", false, true, false},
        {"leaver ready, online ids", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnCharacterScreenWithThree(4, c.onlineIds, {!c.hostReadiesLate, c.leaverReady, true});
        // Machine 3 joins; the host's next check brings it up to date.
        Use(3);
        GUI_OpenWindow(g_MultiMenuWindow);
        FE_MultiMenuJoin();
        FE_StagingJoinLeave();
        ASSERT_EQ(g_Staging.joined, 1);
        Use(0);
        for (int f = 1; f < FE_CS_FRAMES_PER_CHECK; ++f)
            FE_CharSelectFrameStep(0);
        size_t sent = hub_->Sent().size();
        FE_CharSelectFrameStep(0);
        const auto takes = SentSince(sent, 9);
        ASSERT_EQ(std::count_if(takes.begin(), takes.end(), [](const auto& p) { return p.first == 3; }), 3)
            << "the host re-announces the three taken characters to the newcomer";
        hub_->Deliver();
        Use(3);
        ASSERT_TRUE(GUI_IsWindowOpen(g_CharSelectWindow)) << "the newcomer is on the character screen";
        FE_CharSelectFrameStep(0);
        hub_->Deliver();
        if (c.hostReadiesLate) {
            Use(0);
            FE_CharSelectReady();
            hub_->Deliver();
        }
        for (const int m : {0, 2, 3}) {
            Use(m);
            for (int ch = 3; ch <= 5; ++ch)
                EXPECT_EQ(g_CharSelect.roster[ch], -1) << "character " << ch << " shows taken on machine " << m;
            EXPECT_EQ(g_CharSelect.roster[6], 6) << "machine " << m;
        }
        const int32_t before[4] = {1, c.leaverReady ? 1 : 0, 1, 0};
        for (const int m : {0, 2, 3}) {
            Use(m);
            for (int s = 0; s < 4; ++s)
                ASSERT_EQ(g_CharSelect.readyFlags[s], before[s]) << "machine " << m << " slot " << s;
        }
        // Machine 1 leaves; the frames run up to every machine's next check.
        for (const int m : {0, 2, 3}) {
            Use(m);
            while (g_CharSelect.frame != 0)
                FE_CharSelectFrameStep(0);
        }
        hub_->SetSlot(1, -1);
        Use(0);
        sent = hub_->Sent().size();
        FE_CharSelectFrameStep(0);
        const auto releases = SentSince(sent, 8);
        ASSERT_EQ(std::count_if(releases.begin(), releases.end(), [](const auto& p) { return p.first == 3; }), 1)
            << "the host frees the leaver's character";
        hub_->Deliver();
        for (const int m : {2, 3}) {
            Use(m);
            FE_CharSelectFrameStep(0);
        }
        const int32_t after[4] = {1, 0, 1, 0};
        for (const int m : {0, 2, 3}) {
            Use(m);
            for (int s = 0; s < 4; ++s)
                EXPECT_EQ(g_CharSelect.readyFlags[s], after[s]) << "machine " << m << " slot " << s;
            EXPECT_EQ(g_CharSelect.roster[4], 4) << "the leaver's character is free on machine " << m;
            EXPECT_EQ(g_CharSelect.roster[5], -1) << "machine 2's stays taken on machine " << m;
        }
        // The newcomer takes a character, readies and gives it back; machine 2 gives its own back;
        // the host gives its own back: each time that player's mark alone goes, on every machine.
        Use(3);
        FE_CharSelectTake(7);
        FE_CharSelectReady();
        hub_->Deliver();
        const struct {
            int machine;
            int32_t marks[4];
        } ownReleases[] = {{3, {1, 0, 1, 0}}, {2, {1, 0, 0, 0}}, {0, {0, 0, 0, 0}}};
        for (const auto& r : ownReleases) {
            Use(3);
            EXPECT_EQ(g_CharSelect.readyFlags[3], r.machine == 3 ? 1 : 0) << "the newcomer's ready";
            Use(r.machine);
            FE_CharSelectRelease(0);
            hub_->Deliver();
            for (const int m : {0, 2, 3}) {
                Use(m);
                for (int s = 0; s < 4; ++s)
                    EXPECT_EQ(g_CharSelect.readyFlags[s], r.marks[s])
                        << "machine " << r.machine << " released; machine " << m << " slot " << s;
            }
        }
        TearDown();
        SetUp();
    }
}

// A ready or not-ready names its sender by transport id; -1 is nobody's id (a machine that has no
// player yet, or a slot the host lists without an owner). It marks no slot: an empty slot's id is
// -1 too, and the mark would wait there for the next player to take that place.
TEST_F(MpScreens, AReadyOrNotReadyOfIdMinusOneMarksNoSlot) {
    Start(2);
    HostAndJoin(1);
    FE_SetupStart();
    hub_->Deliver();
    for (const int m : {0, 1}) {
        Use(m);
        FE_CharSelectFrameStep(0);
        hub_->Deliver();
    }
    Use(1);
    ASSERT_EQ(g_Match.slotNetIds[5], -1) << "slot 5 is empty";
    g_CharSelect.readyFlags[5] = 1;  // a mark left there
    const MpBytes ready = {0x06, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 3, 0xff, 0xff, 0xff, 1, 1, 1, 1};
    const MpBytes notReady = {0x07, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
    Use(0);
    NET_Broadcast(g_Match.localSlot, ready.data(), int(ready.size()));
    hub_->Deliver();
    Use(1);
    for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
        EXPECT_EQ(g_CharSelect.readyFlags[s], s == 5 ? 1 : 0) << "slot " << s;
        EXPECT_EQ(g_Match.slotPlayerIds[s][0], -1) << "slot " << s << " takes no member";
    }
    Use(0);
    NET_Broadcast(g_Match.localSlot, notReady.data(), int(notReady.size()));
    hub_->Deliver();
    Use(1);
    EXPECT_EQ(g_CharSelect.readyFlags[2], 0);
    EXPECT_EQ(g_CharSelect.readyFlags[5], 1) << "nor does its not-ready clear one";
}

TEST_F(MpCharacters, AllReadyOnTheHostSendsTheRosterAndStartsTheLevel) {
    Use(1);
    FE_CharSelectTake(1);
    FE_CharSelectReady();
    hub_->Deliver();
    Use(0);
    FE_CharSelectTake(0);
    // A single ready player never starts.
    FE_CharSelectFrameStep(0);
    size_t before = hub_->Sent().size();
    TRC_TraceEnable(true);
    FE_CharSelectFrameStep(0);
    EXPECT_TRUE(SentSince(before, 5).empty());
    FE_CharSelectReady();
    hub_->Deliver();
    before = hub_->Sent().size();
    FE_CharSelectFrameStep(0);
    const auto roster = SentSince(before, 5);
    ASSERT_EQ(roster.size(), 1u);
    MpBytes want(65, 0xFF);
    want[0] = 5;
    want[1] = 0;
    want[5] = 1;
    for (int i = 33; i < 65; ++i)
        want[size_t(i)] = 1;
    EXPECT_EQ(roster[0].second, want);
    EXPECT_FALSE(GUI_IsWindowOpen(g_CharSelectWindow));
    const auto& log = TRC_TraceLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "FE_StartMultiplayerGame"), log.end());
}

// A host whose own slot is marked ready before it has chosen (the online service's lobby entry
// once marked it so) does not start when the others are ready: it would enter the level without a
// player of its own. Once it takes one, it starts.
TEST_F(MpCharacters, AHostMarkedReadyWithoutACharacterWaitsUntilItTakesOne) {
    Use(0);
    FE_SetPlayerReady(g_Match.localSlot);  // as the lobby entry marks it
    Use(1);
    FE_CharSelectTake(1);
    FE_CharSelectReady();
    hub_->Deliver();
    Use(0);
    ASSERT_EQ(g_CharSelect.readyFlags[0], 1);
    ASSERT_EQ(g_CharSelect.readyFlags[1], 1);
    size_t before = hub_->Sent().size();
    FE_CharSelectFrameStep(0);
    EXPECT_TRUE(SentSince(before, 5).empty()) << "no roster while the host has no character";
    EXPECT_TRUE(GUI_IsWindowOpen(g_CharSelectWindow));
    FE_CharSelectTake(0);
    hub_->Deliver();
    before = hub_->Sent().size();
    FE_CharSelectFrameStep(0);
    const auto roster = SentSince(before, 5);
    ASSERT_EQ(roster.size(), 1u);
    EXPECT_EQ(roster[0].second[1], 0) << "the host's character";
    EXPECT_EQ(roster[0].second[5], 1) << "the other machine's character";
    EXPECT_FALSE(GUI_IsWindowOpen(g_CharSelectWindow));
}

// The level of a network game starts with no front-end screen left open over it, on the host that
// starts it from the character screen as on the machine the roster starts it on: the options
// screen closes as its own close does (the edge scroll shown there becomes the one in use), and
// the set-up screen as its own close does (no hosting left open, the character screen's team flag
// 1 again, which a type-6 host's screen had at 0).
TEST_F(MpCharacters, TheGameStartClosesTheOptionsAndTheSetUpScreenAsTheirOwnClosesDo) {
    ASSERT_EQ(FE_BuildOptions(), 1);
    const GameOptions savedOptions = g_Options;
    const AppliedOptions savedApplied = g_AppliedOptions;
    Use(0);
    g_Match.settings.gameType = 6;
    g_Match.settings.modeA = 3;
    FE_OpenCharacterSelect();
    ASSERT_EQ(g_CharSelect.teamFlag, 0);
    Use(1);
    FE_CharSelectTake(1);
    FE_CharSelectReady();
    hub_->Deliver();
    Use(0);
    FE_CharSelectTake(0);
    FE_CharSelectReady();
    hub_->Deliver();
    Use(0);
    // The options screen of each machine is open, showing an edge scroll not yet in use, as the
    // game starts there: by the host's all-ready frame, then by the roster the host sent.
    struct Case {
        const char* name;
        int machine;
        std::function<void()> start;
    } const cases[] = {
        {"the host's all-ready frame", 0, [] { FE_CharSelectFrameStep(0); }},
        {"the roster on the other machine", 1, [this] { hub_->Deliver(); }},
    };
    for (const Case& c : cases) {
        if (c.machine == 1)
            Use(1);
        GUI_OpenWindow(g_OptionsWindow);
        g_AppliedOptions.edgeScroll = 0;
        g_Options.edgeScroll = 1;
        TRC_ResetAll();
        TRC_TraceEnable(true);
        c.start();
        TRC_TraceEnable(false);
        const auto& log = TRC_TraceLog();
        ASSERT_NE(std::find(log.begin(), log.end(), "FE_StartMultiplayerGame"), log.end()) << c.name;
        EXPECT_FALSE(GUI_IsWindowOpen(g_OptionsWindow)) << c.name;
        EXPECT_EQ(g_AppliedOptions.edgeScroll, 1) << c.name;
        EXPECT_FALSE(GUI_IsWindowOpen(g_GameSetupWindow)) << c.name;
        EXPECT_EQ(g_HostSessionOpen, 0) << c.name;
        EXPECT_EQ(g_CharSelect.teamFlag, 1) << c.name;
    }
    FE_DestroyOptions();
    g_Options = savedOptions;
    g_AppliedOptions = savedApplied;
}

TEST_F(MpCharacters, TypeSixHostCannotTakeSideZeroAndSurplusSlotsAreReleased) {
    Use(0);
    g_Match.settings.gameType = 6;
    g_Match.settings.modeA = 3;
    FE_OpenCharacterSelect();
    EXPECT_EQ(g_CharSelect.teamFlag, 0);
    FE_CharSelectTake(1);
    EXPECT_EQ(g_CharSelect.team[0], -1) << "side 0";
    for (int c : {2, 3, 4, 5, 6})
        FE_CharSelectTake(c);
    EXPECT_EQ((std::vector<int32_t>(g_CharSelect.team, g_CharSelect.team + 4)), (std::vector<int32_t>{2, 3, 4, 5}));
    // Back to type 5: the slots above the first are released at the next frame.
    g_Match.settings.gameType = 5;
    g_Match.settings.modeA = 0;
    const size_t before = hub_->Sent().size();
    FE_CharSelectFrameStep(0);
    EXPECT_EQ(SentSince(before, 8).size(), 3u);
    EXPECT_EQ(g_CharSelect.team[0], 2);
    EXPECT_EQ(g_CharSelect.team[3], -1);
}

TEST_F(MpScreens, SurplusPlayerIsKickedEveryFrame) {
    Start(3);
    HostAndJoin(2);
    g_Match.settings.playerCount = 1;
    const size_t before = hub_->Sent().size();
    for (int frame = 0; frame < 3; ++frame)
        FE_SetupPlayerListStep(16);
    EXPECT_EQ(SentSince(before, 0x0e),
              (std::vector<std::pair<int, MpBytes>>{{2, {0x0e, 0}}, {2, {0x0e, 0}}, {2, {0x0e, 0}}}));
    // The kicked machine drops out to the staging screen's disconnected state.
    hub_->Deliver();
    Use(2);
    EXPECT_EQ(g_Match.localSlot, -1);
    EXPECT_EQ(g_Staging.lost, 1);
    EXPECT_EQ(g_Staging.joined, 0);
    EXPECT_STREQ(FE_StagingLineText(), "Kicked") << "a kick reads as the host's drop, whatever its byte 1";
    EXPECT_STREQ(g_ChatLog[CHAT_LOG_LINES - 1], "Dropped") << "the chat line follows the kick's byte 1 (0)";
}

// The refresh runs in the frame that finds the accumulator at 0; five seconds later the players
// that refresh found for the first time are greeted, each once.
TEST_F(MpScreens, NewcomerIsGreetedWithTheFiveSettingsLines) {
    Start(2);
    Use(0);
    GUI_OpenWindow(g_MultiMenuWindow);
    FE_MultiMenuHost();
    FE_SetupPlayerListStep(16);
    FE_SetupPlayerListStep(4984);  // greets the host itself, found by the first refresh
    EXPECT_EQ(SentSince(0, 4).size(), 5u);
    Use(1);
    FE_CreateOrJoinSession();
    FE_StagingJoinLeave();
    Use(0);
    g_Match.settings.fragLimit = 0;
    g_Match.settings.timeLimit = 15;
    g_Match.settings.traps = 1;
    g_GameSetupCopies.level = g_Match.settings.level = 4;
    FE_SetupPlayerListStep(16);  // this refresh finds the newcomer
    size_t before = hub_->Sent().size();
    FE_SetupPlayerListStep(4983);
    EXPECT_TRUE(SentSince(before, 4).empty());
    FE_SetupPlayerListStep(1);
    std::vector<std::string> lines;
    for (const auto& p : SentSince(before, 4)) {
        lines.push_back(ChatText(p.second));
        EXPECT_EQ(p.second[1], 0) << "from the host's slot";
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "/msg Player 1 Game type is \"Deathmatch\"",
                         "/msg Player 1 Level is \"Mall\"",
                         "/msg Player 1 Frag limit = unlimited!",
                         "/msg Player 1 Time limit = 15 minutes",
                         "/msg Player 1 Traps on",
                     }));
    EXPECT_STRNE(g_ChatLog[CHAT_LOG_LINES - 1], "/msg Player 1 Traps on") << "not shown here";
    // The next refresh greets nobody.
    FE_SetupPlayerListStep(16);
    before = hub_->Sent().size();
    FE_SetupPlayerListStep(4984);
    EXPECT_TRUE(SentSince(before, 4).empty());
}

TEST_F(MpScreens, StagingWithNoSessionsShowsTheLostTextFor500Frames) {
    Start(2);
    Use(1);
    GUI_OpenWindow(g_MultiMenuWindow);
    FE_MultiMenuJoin();
    EXPECT_TRUE(GUI_IsWindowOpen(g_StagingWindow));
    EXPECT_FALSE(GUI_IsWindowOpen(g_MultiMenuWindow));
    EXPECT_EQ(g_Staging.returnWindow, g_MultiMenuWindow);
    FE_StagingPlayerListStep(16);
    FE_StagingSessionLineStep();
    EXPECT_EQ(g_Staging.lost, 1);
    int lostFrames = 0;
    for (int frame = 0; frame < 600; ++frame) {
        FE_StagingSessionLineStep();
        if (std::string(FE_StagingLineText()) == "Disconnected")
            ++lostFrames;
    }
    EXPECT_EQ(lostFrames, 500);
    EXPECT_EQ(g_Staging.lost, 0);
    EXPECT_EQ(g_Staging.browsing, 1);
    EXPECT_STREQ(FE_StagingLineText(), "") << "browsing again, and the empty list is not lost a second time";
    // A session appears: its line, with the index and the count counted from one.
    Use(0);
    FE_OpenGameSetup();
    Use(1);
    FE_StagingPlayerListStep(0);
    FE_StagingSessionLineStep();
    EXPECT_STREQ(FE_StagingLineText(), "Chris' game <game 1 of 1 running>");
    EXPECT_STREQ(g_Staging.names[0], "Chris") << "previewed by slot";
    // Next and previous stop silently at the ends.
    FE_StagingNext();
    EXPECT_EQ(g_Staging.session, 0);
    FE_StagingPrevious();
    EXPECT_EQ(g_Staging.session, 0);
    // Leave: back to the menu.
    FE_StagingLeave();
    EXPECT_FALSE(GUI_IsWindowOpen(g_StagingWindow));
    EXPECT_TRUE(GUI_IsWindowOpen(g_MultiMenuWindow));
}

// The staging window's frames as its items draw: the session line before the player list, which
// fetches the session list. Opened with a host's session listed, the screen shows it at once and
// never the disconnected text; opened with none, the disconnected text shows once, for 500 frames.
TEST_F(MpScreens, StagingWaitsForTheFirstSessionListBeforeJudgingTheSession) {
    struct Case {
        const char* what;
        bool hosted;
        int lostFrames;
        const char* line;
    };
    const Case cases[] = {
        {"a host's session is listed", true, 0, "Chris' game <game 1 of 1 running>"},
        {"no session is listed (the frame that finds it so and 500 more)", false, 501, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_Match = MatchState{};
        g_HostSessionOpen = 0;
        g_LobbyJoinState = -1;
        CHAT_Reset();
        g_Staging.browsing = g_Staging.joined = 0;
        hub_.reset();  // one hub at a time: the next one is made by Start
        Start(2);
        if (c.hosted) {
            Use(0);
            GUI_OpenWindow(g_MultiMenuWindow);
            FE_MultiMenuHost();
            ASSERT_EQ(g_HostSessionOpen, 1);
        }
        Use(1);
        GUI_OpenWindow(g_MultiMenuWindow);
        FE_MultiMenuJoin();
        ASSERT_TRUE(GUI_IsWindowOpen(g_StagingWindow));
        int lostFrames = 0;
        std::string first;
        for (int frame = 0; frame < 600; ++frame) {
            FE_StagingSessionLineStep();
            FE_StagingPlayerListStep(16);
            lostFrames += std::string(FE_StagingLineText()) == "Disconnected" ? 1 : 0;
        }
        EXPECT_EQ(lostFrames, c.lostFrames);
        EXPECT_STREQ(FE_StagingLineText(), c.line);
        FE_StagingLeave();
    }
}

TEST_F(MpScreens, HostChangeWhileJoinedEntersTheLostState) {
    Start(3);
    HostAndJoin(2);
    Use(1);
    FE_StagingPlayerListStep(16);
    EXPECT_EQ(g_Staging.lost, 0);
    hub_->SetHost(2);
    FE_StagingPlayerListStep(16);
    EXPECT_EQ(g_Staging.lost, 1);
    EXPECT_EQ(g_Staging.joined, 0);
    EXPECT_EQ(g_Match.localSlot, -1);
    EXPECT_STREQ(g_ChatLog[CHAT_LOG_LINES - 1], "Disconnected");
}

TEST_F(MpScreens, MenuHostResetsTheBookkeepingAndBackWithoutReturnOpensNothing) {
    Start(2);
    for (int c = 0; c < FE_ROSTER_CHARACTERS; ++c) {
        g_CharSelect.roster[c] = -1;
        g_CharSelect.takenBy[c] = 7;
    }
    g_CharSelect.team[2] = 9;
    g_Match.slotPlayerIds[3][1] = 4;
    g_Match.slotMemberFlags[3][1] = 0;
    g_CharSelect.readyFlags[5] = 1;
    GUI_OpenWindow(g_MultiMenuWindow);
    FE_MultiMenuHost();
    for (int c = 0; c < FE_ROSTER_CHARACTERS; ++c) {
        EXPECT_EQ(g_CharSelect.roster[c], c);
        EXPECT_EQ(g_CharSelect.takenBy[c], -1);
    }
    EXPECT_EQ(g_CharSelect.team[2], -1);
    EXPECT_EQ(g_Match.slotPlayerIds[3][1], -1);
    EXPECT_EQ(g_Match.slotMemberFlags[3][1], 1);
    EXPECT_EQ(g_CharSelect.readyFlags[5], 0);
    EXPECT_TRUE(GUI_IsWindowOpen(g_GameSetupWindow));
    EXPECT_EQ(g_GameSetup.returnWindow, g_MultiMenuWindow);

    GUI_CloseWindow(g_GameSetupWindow);
    g_MultiMenuReturnWindow = -1;
    GUI_OpenWindow(g_MultiMenuWindow);
    FE_MultiMenuBack();
    EXPECT_FALSE(GUI_IsWindowOpen(g_MultiMenuWindow));
    for (int w = 1; w < GUI_MAX_WINDOWS; ++w)
        EXPECT_FALSE(GUI_IsWindowOpen(w)) << w;
}

// A session name longer than the line buffer is cut to it; a player without a name lists as "".
TEST_F(MpScreens, OverlongSessionNamesAreCutToTheLine) {
    Start(2);
    Use(0);
    const std::string longName(400, 'x');
    ASSERT_EQ(NET_HostSession(longName.c_str()), 0);
    ASSERT_EQ(NET_CreatePlayer("Chris"), 0);
    Use(1);
    FE_CreateOrJoinSession();
    FE_StagingPlayerListStep(16);
    FE_StagingSessionLineStep();
    EXPECT_EQ(std::strlen(FE_StagingLineText()), size_t(FE_MP_NAME_CHARS - 1));
    EXPECT_EQ(std::string(FE_StagingLineText()).substr(0, 10), "xxxxxxxxxx");
    EXPECT_STREQ(g_Staging.names[0], "Chris");
    EXPECT_STREQ(g_Staging.names[1], "");
}

std::vector<std::string> g_MpSounds;
void MpRecordSound(const char* entry) {
    if (std::string(entry).rfind("SND_Play(", 0) == 0)
        g_MpSounds.push_back(entry);
}

// Previous stops only at index 0 and next only at the last listed session: a step in the other
// direction moves with a click and a refresh, also from an index beyond a list that has shrunk.
TEST_F(MpScreens, PreviousAndNextEachHoldOnlyTheirOwnEnd) {
    Start(2);
    Use(0);
    GUI_OpenWindow(g_MultiMenuWindow);
    FE_MultiMenuHost();
    ASSERT_EQ(g_HostSessionOpen, 1);
    hub_->SetOtherSessions(2);
    Use(1);
    GUI_OpenWindow(g_MultiMenuWindow);
    FE_MultiMenuJoin();
    FE_StagingPlayerListStep(16);
    ASSERT_EQ(g_Staging.sessionCount, 2) << "three sessions listed";
    GUI_InitSoundIds();
    SND_SetCallTrace(MpRecordSound);
    const std::vector<std::string> click = {"SND_Play(0x6)"}, none;
    struct Step {
        const char* what;
        void (*act)();  // null: the two other sessions close
        int session;
        const std::vector<std::string>* sounds;
    } const steps[] = {
        {"previous at 0", FE_StagingPrevious, 0, &none},
        {"next", FE_StagingNext, 1, &click},
        {"next", FE_StagingNext, 2, &click},
        {"next at the last", FE_StagingNext, 2, &none},
        {"the other two sessions close", nullptr, 2, &none},
        {"previous from beyond the list", FE_StagingPrevious, 1, &click},
        {"next beyond the list", FE_StagingNext, 0, &none},
    };
    for (const Step& step : steps) {
        if (!step.act) {
            hub_->SetOtherSessions(0);
            continue;
        }
        g_MpSounds.clear();
        g_Staging.refreshMs = 77;
        step.act();
        EXPECT_EQ(g_Staging.session, step.session) << step.what;
        EXPECT_EQ(g_MpSounds, *step.sounds) << step.what;
        EXPECT_EQ(g_Staging.refreshMs, step.sounds->empty() ? 77 : 0) << step.what;
        EXPECT_EQ(g_Staging.lost, 0) << step.what;
    }
    SND_SetCallTrace(nullptr);
    GUI_ClearSoundIds();
}

// Clicks for every real change, the refusal sound for a start or a ready without a second
// player, and silence at a stepper's bound.
TEST_F(MpScreens, ClicksAndRefusals) {
    Start(2);
    Use(0);
    GUI_OpenWindow(g_MultiMenuWindow);
    FE_MultiMenuHost();
    FE_SetupPlayerListStep(16);
    GUI_InitSoundIds();
    SND_SetCallTrace(MpRecordSound);
    const std::string click = "SND_Play(0x6)", refusal = "SND_Play(0x5)";
    struct Case { const char* what; void (*act)(); std::vector<std::string> want; } cases[] = {
        {"level up", FE_SetupLevelUp, {click}},
        {"frag up at 100", [] { g_Match.settings.fragLimit = 100; FE_SetupFragUp(); }, {}},
        {"time down at 0", [] { g_Match.settings.timeLimit = 0; FE_SetupTimeDown(); }, {}},
        {"type up at 6", [] { g_GameSetupCopies.gameType = 6; FE_SetupTypeUp(); }, {}},
        {"traps", FE_SetupTrapsToggle, {click}},
        {"start alone", FE_SetupStart, {refusal}},
        {"ready alone", [] { g_CharSelect.team[0] = 3; FE_CharSelectReady(); }, {refusal}},
        {"ready without a team", [] { g_CharSelect.team[0] = -1; FE_CharSelectReady(); }, {}},
    };
    for (const Case& c : cases) {
        g_MpSounds.clear();
        c.act();
        EXPECT_EQ(g_MpSounds, c.want) << c.what;
    }
    SND_SetCallTrace(nullptr);
    GUI_ClearSoundIds();
}

// A connection that cannot be used here (as IPX on a machine that is not on an IPX network):
// hosting opens the set-up screen without a session and joining opens the staging screen without
// a session list. Neither stays silent: each says in its chat log that it is disconnected. The
// host's start then does nothing at all.
TEST_F(MpScreens, AConnectionThatCannotBeUsedSaysSo) {
    Start(2);
    GUI_InitSoundIds();
    SND_SetCallTrace(MpRecordSound);
    constexpr int kUnusable = 5;  // the hub initialises connections 0 and 1 only
    Use(0);
    g_GameSetup.connection = kUnusable;
    GUI_OpenWindow(g_MultiMenuWindow);
    FE_MultiMenuHost();
    EXPECT_TRUE(GUI_IsWindowOpen(g_GameSetupWindow));
    EXPECT_EQ(g_HostSessionOpen, 0);
    EXPECT_STREQ(g_ChatLog[CHAT_LOG_LINES - 1], "Disconnected");
    g_MpSounds.clear();
    FE_SetupStart();
    EXPECT_EQ(g_MpSounds, std::vector<std::string>{}) << "start does nothing without a session";
    EXPECT_TRUE(GUI_IsWindowOpen(g_GameSetupWindow));
    EXPECT_EQ(g_Match.settings.settingsSet, 0);

    Use(1);
    g_Staging.connection = kUnusable;
    GUI_OpenWindow(g_MultiMenuWindow);
    FE_MultiMenuJoin();
    EXPECT_TRUE(GUI_IsWindowOpen(g_StagingWindow));
    EXPECT_EQ(g_Staging.browsing, 0);
    EXPECT_STREQ(g_ChatLog[CHAT_LOG_LINES - 1], "Disconnected");
    SND_SetCallTrace(nullptr);
    GUI_ClearSoundIds();
}

// Every value the message receiver hands the screens is checked: outside values change nothing.
TEST_F(MpCharacters, HostileValuesThroughEveryReceiverEntryChangeNothing) {
    Use(1);
    const CharacterSelectState cs = g_CharSelect;
    const MpGameSettings settings = g_Match.settings;
    int32_t slots[GUI_MAX_SLOTS][GUI_MEMBERS_PER_SLOT];
    std::memcpy(slots, g_Match.slotPlayerIds, sizeof slots);
    struct Case { const char* what; MpBytes message; } messages[] = {
        {"take 200", {0x09, 200}},
        {"release 200", {0x08, 200}},
        {"settings type 7", {0x00, 7, 4, 7, 0, 0, 0, 1, 0, 0, 0}},
        {"settings level 3", {0x00, 5, 3, 7, 0, 0, 0, 1, 0, 0, 0}},
        {"settings level 15", {0x00, 5, 15, 7, 0, 0, 0, 1, 0, 0, 0}},
        {"settings player count 12", {0x00, 5, 4, 12, 0, 0, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : messages) {
        MSG_Receive(0, 1, c.message.data(), int(c.message.size()));
        EXPECT_EQ(std::memcmp(&g_CharSelect, &cs, sizeof cs), 0) << c.what;
        EXPECT_EQ(std::memcmp(&g_Match.settings, &settings, sizeof settings), 0) << c.what;
        EXPECT_EQ(std::memcmp(g_Match.slotPlayerIds, slots, sizeof slots), 0) << c.what;
        EXPECT_EQ(g_Match.mpGameRunning, 1u) << c.what;
        EXPECT_TRUE(GUI_IsWindowOpen(g_CharSelectWindow)) << c.what;
    }
    // The setters themselves, as any other caller would reach them.
    FE_MarkCharacterTaken(200, 1);
    FE_MarkCharacterTaken(7, 9);
    FE_MarkCharacterTaken(-1, 0);
    FE_MarkCharacterFree(200);
    FE_MarkCharacterFree(-3);
    FE_SetPlayerReady(9);
    FE_SetPlayerReady(-1);
    FE_ClearPlayerReady(9);
    FE_ClearPlayerReady(1 << 20);
    EXPECT_EQ(std::memcmp(&g_CharSelect, &cs, sizeof cs), 0);
    // A transport that reports twelve players fills no more than eight names.
    hub_->SetReportedPlayerCount(12);
    g_Staging.joined = 1;
    g_Staging.refreshMs = 0;
    FE_StagingPlayerListStep(0);
    EXPECT_LE(g_Staging.playerCount, 8);
}

// A machine whose player comes into the session after the host sent the settings, or after the
// host's last count of players, never heard the settings: the host's next count on the character
// screen must send them to it, whenever it came, or it stays on the staging screen and the host
// waits for its ready mark for ever. Machine 1 joins before the start; machines 2 and 3 join at
// the moments of the table, each before the host's next count.
TEST_F(MpScreens, APlayerWhoJoinsAfterTheSettingsWentOutIsSentThem) {
    Start(4);
    HostAndJoin(1);
    FE_SetupStart();
    hub_->Deliver();
    auto join = [this](int m) {
        Use(m);
        GUI_OpenWindow(g_MultiMenuWindow);
        FE_MultiMenuJoin();
        FE_StagingJoinLeave();
        ASSERT_EQ(g_Staging.joined, 1) << m;
    };
    // The host's character screen up to and through its next count of players: a count comes
    // within one round of frames, or the screen has stopped counting.
    auto hostCount = [this] {
        Use(0);
        for (int i = 0; i < FE_CS_FRAMES_PER_CHECK; ++i) {
            FE_CharSelectFrameStep(0);
            if (g_CharSelect.frame == 1)
                return true;
        }
        return false;
    };
    struct Case {
        const char* when;
        int machine;
    };
    const Case cases[] = {
        {"just after the start, before the host's first count", 2},
        {"just after the host's count that caught the one before up", 3},
    };
    for (const Case& c : cases) {
        const size_t before = hub_->Sent().size();
        join(c.machine);
        ASSERT_TRUE(hostCount()) << c.when << ": the host's character screen counted no players";
        const auto settings = SentSince(before, 0);
        ASSERT_EQ(settings.size(), 1u) << c.when;
        EXPECT_EQ(settings[0].first, c.machine) << c.when;
        hub_->Deliver();
        Use(c.machine);
        EXPECT_FALSE(GUI_IsWindowOpen(g_StagingWindow)) << c.when;
        EXPECT_TRUE(GUI_IsWindowOpen(g_CharSelectWindow)) << c.when;
    }
}

// The online service's lobby starts every machine at once and they reach the game server in any
// order. The machines that got there before the host wait on the character screen until the host
// is there too: the players there so far are not all of them, and a '$' from a machine that knows
// more does not open the screen while the host is not listed. Taken for complete, the screen would
// have ended the program (the host looked lost), or sent takes and ready marks the host never got.
// Once the host is listed and marked, every screen opens and a take reaches the host.
TEST_F(MpScreens, OnlineMachinesThatArriveBeforeTheHostWaitForIt) {
    Start(3);
    hub_->UseOnlineServiceIds();
    HostAndJoin(2);
    FE_SetupStart();  // the settings and an emptied roster on every machine
    hub_->Deliver();
    hub_->UseOnlineServiceMode();
    hub_->SetSlot(0, -1);  // the host's machine is not at the server yet
    for (const int m : {1, 2}) {
        Use(m);
        ASSERT_EQ(FE_OpenCharacterSelect(), 1);
    }
    // Frames of `ms` milliseconds: a machine whose handshake is complete says so every 5 seconds.
    auto frames = [this](std::initializer_list<int> machines, int rounds, int ms) {
        for (int round = 0; round < rounds; ++round)
            for (const int m : machines) {
                Use(m);
                FE_CharSelectFrameStep(ms);
                hub_->Deliver();
            }
    };
    // Each frame's marks and a '$' from a machine that knows more: neither opens the screen (which
    // would then take the host for lost and end the program).
    const uint8_t allPresent = 0x24;
    for (int round = 0; round < 3; ++round)
        for (const int m : {1, 2}) {
            Use(m);
            FE_CharSelectFrameStep(20);
            if (round == 2)
                NET_Broadcast(g_Match.localSlot, &allPresent, 1);
            hub_->Deliver();
            for (const int other : {1, 2}) {
                Use(other);
                ASSERT_EQ(g_Match.lobbyAllPresent, 0u) << "machine " << other << " counted the players without the host";
                ASSERT_EQ(g_CharSelectStarted, 0) << other;
            }
        }
    frames({1, 2}, 6, 1000);

    hub_->SetSlot(0, 0);
    Use(0);
    ASSERT_EQ(FE_OpenCharacterSelect(), 1);
    frames({0, 1, 2}, 6, 1000);
    for (const int m : {0, 1, 2}) {
        Use(m);
        EXPECT_EQ(g_Match.lobbyAllPresent, 1u) << m;
        EXPECT_EQ(g_CharSelectStarted, 1) << m;
        EXPECT_TRUE(GUI_IsWindowOpen(g_CharSelectWindow)) << m;
        EXPECT_EQ(g_CharSelect.hostSlot, 0) << m;
    }
    Use(1);
    FE_CharSelectTake(7);
    hub_->Deliver();
    Use(0);
    EXPECT_EQ(g_CharSelect.roster[7], -1) << "the host heard of the take";
}

}  // namespace
