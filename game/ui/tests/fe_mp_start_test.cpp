// The start of a network level on one machine of an eight-slot game (slot s owns character s,
// slot 2 has no member): what the start leaves in the match state, the message layer's records
// and tables, the player characters and the team's faces, with a level start that only records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/calltrace.h"
#include "common/match.h"
#include "net/msg.h"
#include "ui/fe.h"
#include "ui/gui.h"
#include "ui/hud.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/wo.h"
#include "world_fixture.h"
#include "world_harness.h"

namespace {

// What the match looked like when the level start ran.
struct MpStartSeen {
    // Counts the calls of the level start, so a test can check that one start runs it exactly
    // once.
    int calls = 0;
    // Each slot's loaded flag copied at the moment of the call, before anything after the level
    // start can change it.
    uint32_t loaded[GUI_MAX_SLOTS] = {};
    uint32_t running = 0;
    int32_t chosenLevel = -1;
};
MpStartSeen s_MpStartSeen;
// What the recording start returns: SetUp puts it back to 1, and a test sets 0 to have the start
// give up.
int s_MpStartResult = 1;

// Installed through FE_SetMultiplayerLevelStart in place of a real level load. It traces under the
// name HUD_StartLevel so the trace log shows where it ran among the start's steps, then snapshots
// the match as the start left it at that moment.
int MpStartRecordingStart() {
    TRC_Trace("HUD_StartLevel");
    ++s_MpStartSeen.calls;
    for (int s = 0; s < GUI_MAX_SLOTS; ++s)
        s_MpStartSeen.loaded[s] = g_Match.slotLoaded[s];
    s_MpStartSeen.running = g_Match.mpGameRunning;
    s_MpStartSeen.chosenLevel = g_ChosenLevel;
    return s_MpStartResult;
}

// Written into every AI record's health by Arrange; a start that gave up must leave it, while one
// that succeeds replaces it with 64.
constexpr float kMpStartStaleHealth = 12.0f;
// Filled into every record, table and frag count: neither the 0 nor the -1 a start writes, so each
// untouched entry shows.
constexpr int kMpStartStale = 5;

class MpStartTest : public WorldTest {
protected:
    // The snapshot and the result are file-level globals that outlive a test, so each test starts
    // them afresh.
    void SetUp() override {
        WorldTest::SetUp();
        s_MpStartSeen = MpStartSeen{};
        s_MpStartResult = 1;
        FE_SetMultiplayerLevelStart(MpStartRecordingStart);
        // Reset before enabling, so the first entry the log holds is the start's own
        // FE_StartMultiplayerGame.
        TRC_ResetAll();
        TRC_TraceEnable(true);
    }
    // Everything the start writes is global, and the faces test calls TearDown and SetUp between
    // its cases, so all of it is put back here.
    void TearDown() override {
        FE_SetMultiplayerLevelStart(nullptr);
        TRC_ResetAll();
        for (NetPlayerState& p : g_NetPlayers)
            p = NetPlayerState{};
        for (NetPlayerState& p : g_NetPlayersLast)
            p = NetPlayerState{};
        for (int32_t& flag : g_MsgPlayerFlags)
            flag = 0;
        g_ActiveSlot = 0;
        g_ChosenLevel = -1;
        g_Match = MatchState{};
        WorldTest::TearDown();
    }

    // Eight slots, slot 2 without a member; characters in slots 0, 1 and 3..6 (slot 4's without
    // an AI record), none in slot 7; every record, flag and table holding stale values.
    void Arrange(bool host, int localSlot, int gameType) {
        WH_SetNetworkGame(host, localSlot, 8);
        // A first member id of -1 leaves slot 2 without a member, which shifts the player index of
        // every later slot down by one.
        g_Match.slotPlayerIds[2][0] = -1;
        g_Match.settings.gameType = gameType;
        g_Match.settings.level = 9;
        // Each value is the opposite of what a successful start leaves, so the checks see that the
        // start changed it.
        g_Match.settings.settingsSet = 0;
        g_Match.matchEnded = g_Match.gameOver = 1;
        g_Match.inLevel = 0;
        for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
            g_Match.slotLoaded[s] = 1;
            g_Match.slotFrags[s] = kMpStartStale;
            g_MatchFinished[s] = 1;
            g_MsgPlayerFlags[s] = 1;
            // Cleared first, so slots 2 and 7, which the loop skips, keep null and no character of
            // an earlier case.
            players_[s] = nullptr;
            g_PlayerBods[s] = nullptr;
            if (s == 2 || s == 7)
                continue;
            // The position grows with s, so each record can be matched to its own character; slot
            // 4's health of -1 leaves that character with no AI record.
            players_[s] = WH_MakeCharacter(BOD_CLASS_PLAYER, {10.0f * float(s), 2.0f, -3.0f * float(s)}, 0.0f,
                                           s == 4 ? -1.0f : kMpStartStaleHealth);
            WH_SetPlayer(s, players_[s], s);
        }
        // Both the current records and the last ones get the same stale contents; the start must
        // rewrite both.
        for (NetPlayerState* records : {g_NetPlayers, g_NetPlayersLast})
            for (int s = 0; s < MSG_PLAYERS; ++s) {
                NetPlayerState& r = records[s];
                r.positionReceived = r.statusReceived = 0;
                // 777 marks a position that no character's position supplied.
                r.position[0] = r.position[1] = r.position[2] = 777.0f;
                for (int e = 0; e < MSG_ITEM_ENTRIES; ++e) {
                    r.entryKinds[e] = kMpStartStale;
                    r.entryCounts[e] = kMpStartStale;
                    // A non-null pointer, so the check for nullptr after the start proves the item
                    // lists were emptied.
                    r.entryObjects[e] = players_[0];
                }
            }
        for (auto& table : g_MsgPlayerStats)
            for (int32_t& v : table)
                v = kMpStartStale;
        for (auto& table : g_MsgNpcStats)
            for (int32_t& v : table)
                v = kMpStartStale;
        for (int i = 0; i < MSG_OBJECT_COUNTS; ++i)
            g_ObjectTypeNow[i] = g_ObjectTypeSent[i] = kMpStartStale;
        // Variant 2 is neither 0 nor 1, the two values the start is expected to write.
        for (TeamSlot& t : g_TeamSlots)
            t.faceVariant = 2;
        // Slot 7 has no character, so whatever slot is followed afterwards was chosen by the
        // start.
        g_ActiveSlot = 7;
    }

    // Indexed by slot; null for slots 2 and 7.
    Bod* players_[GUI_MAX_SLOTS] = {};
};

TEST_F(MpStartTest, TheLevelStartSeesOnlyThisMachineLoaded) {
    // A client in slot 3 of type 5: only its own slot may be seen as loaded.
    Arrange(false, 3, 5);
    FE_StartMultiplayerGame();
    EXPECT_EQ(s_MpStartSeen.calls, 1);
    for (int s = 0; s < GUI_MAX_SLOTS; ++s)
        EXPECT_EQ(s_MpStartSeen.loaded[s], s == 3 ? 1u : 0u) << s;
    EXPECT_EQ(s_MpStartSeen.running, 1u);
    EXPECT_EQ(s_MpStartSeen.chosenLevel, 9) << "the level of the settings";
    const auto& log = TRC_TraceLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "FE_StartMultiplayerGame");
    EXPECT_EQ(log.back(), "HUD_StartLevel") << "nothing is drawn after the level start";
    // After the start: in the level, the settings applied, the match open again.
    EXPECT_EQ(g_Match.inLevel, 1u);
    EXPECT_EQ(g_Match.mpGameRunning, 1u);
    EXPECT_EQ(g_Match.settings.settingsSet, 1);
    EXPECT_EQ(g_Match.matchEnded, 0);
    EXPECT_EQ(g_Match.gameOver, 0);
    // Every slot, the local one included, loses its stale frags and finished mark.
    for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
        EXPECT_EQ(g_Match.slotLoaded[s], s == 3 ? 1u : 0u) << s;
        EXPECT_EQ(g_Match.slotFrags[s], 0) << s;
        EXPECT_EQ(g_MatchFinished[s], 0) << s;
    }
}

TEST_F(MpStartTest, DirectControlFlagsFollowThePlayerIndexOfEachFirstMember) {
    Arrange(true, 0, 5);
    FE_StartMultiplayerGame();
    // Slot 2 has no member, so the seven first members are player indexes 0..6; index 7 is none.
    const int32_t want[MSG_PLAYERS] = {1, 1, 1, 1, 1, 1, 1, 0};
    for (int i = 0; i < MSG_PLAYERS; ++i)
        EXPECT_EQ(g_MsgPlayerFlags[i], want[i]) << i;
}

TEST_F(MpStartTest, PlayersWithAnAiRecordGetFullAiHealth) {
    Arrange(true, 0, 5);
    FE_StartMultiplayerGame();
    for (int s : {0, 1, 3, 5, 6})
        EXPECT_EQ(WH_Ai(players_[s])->health, 64.0f) << s;
    EXPECT_EQ(WH_Ai(players_[4]), nullptr) << "a character without an AI record keeps none";
}

TEST_F(MpStartTest, PlayerRecordsTakeThePositionsAndEmptyItemLists) {
    // A client in slot 1; the records of every slot are reset all the same.
    Arrange(false, 1, 5);
    FE_StartMultiplayerGame();
    for (const NetPlayerState* records : {g_NetPlayers, g_NetPlayersLast})
        for (int s = 0; s < MSG_PLAYERS; ++s) {
            const NetPlayerState& r = records[s];
            EXPECT_EQ(r.positionReceived, 1) << s;
            EXPECT_EQ(r.statusReceived, 1) << s;
            if (players_[s]) {
                const Vec3 at = BOD_PositionOf(WH_Character(players_[s]));
                EXPECT_EQ(r.position[0], at.x) << s;
                EXPECT_EQ(r.position[1], at.y) << s;
                EXPECT_EQ(r.position[2], at.z) << s;
            } else {
                EXPECT_EQ(r.position[0], 777.0f) << "a slot without a character keeps its position " << s;
            }
            for (int e = 0; e < MSG_ITEM_ENTRIES; ++e) {
                EXPECT_EQ(r.entryKinds[e], -1) << s << "/" << e;
                EXPECT_EQ(r.entryCounts[e], 0) << s << "/" << e;
                EXPECT_EQ(r.entryObjects[e], nullptr) << s << "/" << e;
            }
        }
    for (const auto& table : g_MsgPlayerStats)
        for (int32_t v : table)
            EXPECT_EQ(v, 0);
    for (const auto& table : g_MsgNpcStats)
        for (int32_t v : table)
            EXPECT_EQ(v, 0);
}

// The followed slot is the local slot's player index counted over member slots only: slot 3 behind
// empty slot 2 is index 2, slot 7 is index 6. Face variant 1 comes only for a type-6 host.
TEST_F(MpStartTest, FacesAndFollowedSlotByGameTypeHostAndLocalSlot) {
    struct Case {
        const char* name;
        int gameType;
        bool host;
        int localSlot;
        int faceVariant;
        int activeSlot;
    } const cases[] = {
        {"zombies, host", 6, true, 0, 1, 0},
        {"zombies, client", 6, false, 1, 0, 1},
        {"humans, host", 5, true, 0, 0, 0},
        {"humans, client behind the empty slot", 5, false, 3, 0, 2},
        {"humans, client in the last slot", 5, false, 7, 0, 6},
        {"a slot without a member follows index 0", 5, false, 2, 0, 0},
        {"no slot follows index 0", 5, false, -1, 0, 0},
    };
    for (const Case& c : cases) {
        // Arrange recreates the characters, so each case first drops the previous case's world and
        // globals.
        TearDown();
        SetUp();
        Arrange(c.host, c.localSlot, c.gameType);
        FE_StartMultiplayerGame();
        for (int m = 0; m < HUD_TEAM_SLOTS; ++m)
            EXPECT_EQ(g_TeamSlots[m].faceVariant, c.faceVariant) << c.name << " member " << m;
        EXPECT_EQ(g_ActiveSlot, c.activeSlot) << c.name;
    }
}

// Ids 128 and 200 lie outside the table, and the object without a network id is skipped; ids 0, 5
// and 127 land at their own index.
TEST_F(MpStartTest, ObjectTypeTablesTakeEachObjectAtItsNetworkIdAndSkipIdsFrom128) {
    Arrange(true, 0, 5);
    struct Placed {
        uint8_t netId;
        uint32_t type;
    } const placed[] = {{128, 40}, {0, 11}, {5, 12}, {127, 13}, {200, 41}, {WO_NO_NET_ID, 42}};
    for (const Placed& p : placed)
        WH_Object(WH_MakeObject(BOD_CLASS_OBJECT, p.type, {0, 0, 0}))->netId = p.netId;
    FE_StartMultiplayerGame();
    for (int i = 0; i < MSG_OBJECT_COUNTS; ++i) {
        // Every other index reads 0: the stale 5 in each entry is cleared, not just overwritten
        // where an object sits.
        const int32_t want = i == 0 ? 11 : i == 5 ? 12 : i == 127 ? 13 : 0;
        EXPECT_EQ(g_ObjectTypeNow[i], want) << i;
        EXPECT_EQ(g_ObjectTypeSent[i], want) << i;
    }
}

TEST_F(MpStartTest, AStartThatGaveUpSetsUpNothingOfTheMatch) {
    Arrange(false, 1, 6);
    // The start still calls the level start once, but returning 0 makes it skip all the set-up
    // that follows.
    s_MpStartResult = 0;
    FE_StartMultiplayerGame();
    EXPECT_EQ(s_MpStartSeen.calls, 1);
    EXPECT_EQ(g_Match.inLevel, 0u);
    for (int i = 0; i < MSG_PLAYERS; ++i)
        EXPECT_EQ(g_NetPlayers[i].entryKinds[0], kMpStartStale) << i;
    EXPECT_EQ(WH_Ai(players_[0])->health, kMpStartStaleHealth);
    EXPECT_EQ(g_TeamSlots[0].faceVariant, 2);
    EXPECT_EQ(g_ObjectTypeNow[0], kMpStartStale);
}

}  // namespace
