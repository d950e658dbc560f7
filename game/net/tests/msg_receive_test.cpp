// The receiver as a table: each case is a message and the harness state it meets, mapped to the
// calls it makes and the globals it changes. Every type 0x00..0x27 is applied at its exact length;
// every type 0x00..0x75 one byte short, every index at its table's bounds, and the level guard make
// no call and change nothing.
#include <cmath>
#include <functional>

#include "msg_world_fixture.h"
#include "net/msg_catalogue.h"
#include "net/net.h"
#include "world/wo_carry.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "world/mdl_world.h"

namespace {

// One row of the receive table: the message bytes, the calls the receiver must record in order, a
// check run afterwards, an optional state to set up first, and whether this machine acts as host.
// Rows are rebuilt for each run because their lambdas capture pointers into the fixture's current
// world.
struct ReceiveCase {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<std::string> calls;
    std::function<void()> check;       // the globals it changed
    std::function<void()> arrange = {};  // the state it meets (beyond the fixture)
    // Passed as the first argument of WH_SetNetworkGame in Arrange; the game end and gib rows
    // differ only in this flag and expect different sends and calls.
    bool host = false;
};

// Builds a 257-byte chat message: type 0x04, the slot byte, then the text from offset 2, with
// every byte after the text either 0 or 'x'. For Chat(2, "hello") bytes 2..6 hold the text and
// byte 7 is 0, so the line ends there; unterminated with empty text, bytes 2..256 are 255 'x'
// bytes and no terminator.
std::vector<uint8_t> Chat(uint8_t slot, const std::string& text, bool terminated = true) {
    std::vector<uint8_t> bytes(257, terminated ? 0 : 'x');
    bytes[0] = 0x04;
    bytes[1] = slot;
    // The text may be at most 255 bytes, the room from offset 2 to 256; a 254-byte text leaves
    // byte 256 as its terminator.
    for (size_t i = 0; i < text.size(); ++i)
        bytes[2 + i] = uint8_t(text[i]);
    return bytes;
}

// Builds a 65-byte roster: type 0x05, then 32 id bytes for the 8 x 4 slot table at 1 + 4 * slot +
// member, with 0xff meaning none, then 32 flag bytes from offset 33 in the same order.
std::vector<uint8_t> Roster() {
    std::vector<uint8_t> bytes(65, 0xff);
    bytes[0] = 0x05;
    // Every flag byte is cleared, so a flag of 1 seen after the receive, as for slot 2's empty
    // member, comes from the receiver and not from the message.
    for (int k = 0; k < 32; ++k)
        bytes[size_t(33 + k)] = 0;
    // Each slot takes four bytes, so byte 1 is slot 0 member 0 and byte 5 is slot 1 member 0.
    bytes[1] = 10;  // slot 0, member 0
    bytes[5] = 11;  // slot 1, member 0
    bytes[33] = 0;
    return bytes;
}

// Adds the row table and the per-row setup to the world fixture; each row is applied to a freshly
// set up world.
class MsgReceiveTest : public MsgWorldTest {
protected:
    // Must be called after SetUp: it fetches the controls of the current world's objects and
    // characters while building the rows.
    std::vector<ReceiveCase> Cases();
    void Arrange(const ReceiveCase& c) {
        // The host or client role is set first so that a row's arrange step can still change match
        // state after it.
        WH_SetNetworkGame(c.host, 0, 8);
        if (c.arrange)
            c.arrange();
        // Rebuilt after arrange so the cache the receiver reads reflects the state the row set up.
        MSG_RebuildFrameCache();
    }
};

std::vector<ReceiveCase> MsgReceiveTest::Cases() {
    // Captured by value in lambdas; these pointers belong only to the world this call of Cases was
    // made in.
    WorldObjectControl* lyingObject = WH_Object(lying);
    CharacterControl* carrier = WH_Character(players[1]);
    return {
        {"settings without staging", {0x00, 5, 4, 4, 1, 0, 9, 9, 10, 15, 1}, {"FE_CloseGameSetup"},
         [] {
             const MpGameSettings& s = g_Match.settings;
             EXPECT_EQ(s.gameType, 5);
             EXPECT_EQ(s.level, 4);
             EXPECT_EQ(s.modeB, 1);
             EXPECT_EQ(s.fragLimit, 10);
             EXPECT_EQ(s.timeLimit, 15);
             EXPECT_EQ(s.traps, 1);
             // Applying settings marks the multiplayer game as running; with no staging window
             // open only the game setup screen closes.
             EXPECT_EQ(g_Match.mpGameRunning, 1u);
             EXPECT_EQ(g_Match.slotPlayerIds[1][0], 1) << "the team table stays";
         }},
        {"level loaded while waiting", {0x01}, {}, [] { EXPECT_EQ(g_Match.slotLoaded[kSender], 1u); },
         [] { g_Match.awaitingLoad = 1; }},
        {"game end on a client answers the host", {0x02}, {},
         [] {
             // A client that sees the game end answers the host, machine 0, with a one-byte 0x03
             // acknowledgement.
             EXPECT_EQ(g_Match.gameEndSeen, 1u);
             // ASSERT ends the row before [0] is read from an empty list.
             ASSERT_EQ(WH_Messages().size(), 1u);
             EXPECT_EQ(WH_Messages()[0].to, 0);
             EXPECT_EQ(WH_Messages()[0].bytes, std::vector<uint8_t>{0x03});
         }},
        {"game end on the host sends nothing", {0x02}, {},
         [] {
             // The host records the end the same way but sends no acknowledgement.
             EXPECT_EQ(g_Match.gameEndSeen, 1u);
             EXPECT_TRUE(WH_Messages().empty());
         },
         {}, true},
        {"game end acknowledged", {0x03}, {},
         [] {
             // The acknowledgement is recorded under the sender's slot and also counts as seeing
             // the game end.
             EXPECT_EQ(g_Match.gameEndAcks[kSender], 1u);
             EXPECT_EQ(g_Match.gameEndSeen, 1u);
         }},
        {"chat", Chat(2, "hello"), {"CHAT_ReceiveLine(hello,2)"}, [] {}},
        {"chat of 255 bytes with its terminator", Chat(3, std::string(254, 'a')),
         {"CHAT_ReceiveLine(" + std::string(254, 'a') + ",3)"}, [] {}},
        {"chat without terminator stops at the message's end", Chat(9, "", false),
         {"CHAT_ReceiveLine(" + std::string(255, 'x') + ",-1)"}, [] {}},
        // The roster starts the game: black frames, the display made again, the loading
        // picture three times, then the level start.
        {"roster", Roster(),
         {"FE_CloseCharacterSelect", "FE_StartMultiplayerGame", "RND_SetBackgroundColour(0x000000)",
          "RND_BeginFrame", "RND_EndScene", "RND_Flip", "RND_BeginFrame", "RND_EndScene", "RND_Flip",
          "APP_SetDisplayMode(0,1)", "RND_SetDisplayMode(320,240,8)", "RND_SetDisplayMode(640,480,16)",
          "LND_SetViewProjection(100.0,2500.0,2500.0,0.6283,0.4712)", "RND_ClearScreen", "RND_Flip",
          "RND_ClearScreen", "RND_Flip", "RND_BeginFrame", "RND_EndScene", "RND_Flip", "RND_BeginFrame",
          "RND_EndScene", "RND_Flip", "RND_BeginFrame", "RND_EndScene", "RND_Flip",
          "RND_SetBackgroundColour(null)", "HUD_StartLevel"},
         [] {
             // Ids land at [slot][member] from byte 1 + 4 * slot + member: byte 1 gives slot 0 its
             // 10 and byte 5 gives slot 1 its 11; flags come from byte 33 onward.
             EXPECT_EQ(g_Match.slotPlayerIds[0][0], 10);
             EXPECT_EQ(g_Match.slotPlayerIds[1][0], 11);
             EXPECT_EQ(g_Match.slotMemberFlags[0][0], 0);
             EXPECT_EQ(g_Match.slotPlayerIds[2][0], -1);
             EXPECT_EQ(g_Match.slotMemberFlags[2][0], 1) << "an empty member is flagged";
         }},
        {"slot ready", MsgBytes({0x06, 0, 0, 0}).u32(102).pad(16), {"FE_SetPlayerReady(2)"},
         [] { EXPECT_EQ(g_Match.slotPlayerIds[2][0], 0); }},
        {"slot not ready", MsgBytes({0x07, 0, 0, 0}).u32(103), {"FE_ClearPlayerReady(3)"}, [] {}},
        {"release a character", {0x08, 53}, {"FE_MarkCharacterFree(53)", "FE_ClearPlayerReady(1)"}, [] {}},
        {"take a character", {0x09, 0}, {"FE_MarkCharacterTaken(0,1)"}, [] {}},
        {"sound without a loaded buffer", MsgBytes({0x0a, 0, 0, 0}).u32(0x10007), {}, [] {}},
        {"positional sound without a loaded buffer",
         MsgBytes({0x0b, 0, 0, 0}).u32(0x10007).vec(0, 0, 0).f32(100).f32(500), {}, [] {}},
        {"particle burst", MsgBytes({0x0c, 0, 0, 0}).vec(1, 2, 3).vec(0, 1, 0),
         {"PTC_EmitRemoteBurst(1.00,2.00,3.00,0.00,1.00,0.00)"}, [] {}},
        {"level halted", {0x0d, 1}, {}, [] { EXPECT_EQ(g_Match.halted, 1u); }},
        {"kick", {0x0e, 1}, {"FE_EnterDroppedState", "CHAT_ReceiveLine(,-1)"},
         [] { EXPECT_EQ(g_Match.localSlot, -1); }},
        {"match end", {0x0f, 1, 1, 0}, {},
         [] {
             EXPECT_EQ(g_Match.matchEnded, 1) << "the end-of-match state of the host's end";
             EXPECT_EQ(g_Match.gameOver, 0) << "not the lost-connection end";
             // One message sets this frame's end state together with the result and which limit
             // was reached, leaving the lost-connection flag alone.
             EXPECT_EQ(g_Match.gameOverThisFrame, 1);
             EXPECT_EQ(g_Match.gameResult, 1);
             EXPECT_EQ(g_Match.fragLimitReached, 1);
             EXPECT_EQ(g_Match.timeLimitReached, 0);
         }},
        {"frag event", MsgBytes({0x10, 1, 2, 0}).u32(3).u32(4), {},
         [] {
             // Bytes 1 and 2 name the killer's and victim's slots and the two u32 values are their
             // counts, 3 and 4; on the host with game type 5 the counts are stored without any
             // message going out.
             EXPECT_EQ(g_Match.slotFrags[1], 3);
             EXPECT_EQ(g_Match.slotFrags[2], 4);
             EXPECT_TRUE(WH_Messages().empty()) << "recorded without sending";
         },
         [] { g_Match.settings.gameType = 5; }, true},
        {"detach a limb", MsgBytes({0x11, 1, 1, 0}).vec(1, 2, 3).u32(2).pad(24),
         {"CMB_DetachLimb(player1,1.00,2.00,3.00,2,0,1)"}, [] {}},
        // The gib's damage does nothing on a client; on the host it kills, through the damage path
        // that the AI hears of, once.
        {"gib on a client only blows apart", {0x13, 1, 1},
         {"CMB_GibCharacter(player1,0)", "ACT_DamageCharacter(player1,128,7)"}, [] {}},
        {"gib on the host also kills", {0x13, 0, 19},
         {"CMB_GibCharacter(npc19,0)", "ACT_DamageCharacter(npc19,128,7)", "AI_OnDamaged(own,128)", "AI_OnHurt(-64)",
          "ACT_KillCharacter(npc19,none,7,1)", "AI_OnDamaged(own,64)"},
         [] {}, {}, true},
        {"gib of a character already in action 51", {0x13, 1, 2}, {}, [] {},
         [this] { static_cast<BodControl*>(players[2]->control)->action = 51; }},
        {"gib at a point", MsgBytes({0x14, 1, 3, 0}).vec(1, 2, 3).vec(4, 5, 6),
         {"CMB_GibCharacterAt(player3,0,1.00,2.00,3.00,4.00,5.00,6.00)", "ACT_DamageCharacter(player3,128,7)",
          "AI_OnDamaged(own,128)", "AI_OnHurt(-64)", "ACT_KillCharacter(player3,none,7,1)", "AI_OnDamaged(own,64)"},
         [] {}, {}, true},
        {"explosion", MsgBytes({0x15, 4, 0xff, 0}).vec(1, 2, 3), {"EXP_Spawn(4,1,2,3,1,-1)"}, [] {}},
        {"box burst", MsgBytes({0x16, 2, 0, 0}).vec(1, 2, 3).vec(4, 5, 6).u32(100),
         {"EXP_SpawnBoxBurst(1,2,3,4,5,6,100,0xffffffff,1,2)"}, [] {}},
        {"spawn an object", MsgBytes({0x17, 0, 0, 0}).u32(149).vec(1, 2, 3).vec(4, 5, 6).vec(7, 8, 9),
         {"WOSpawnFromModel(149,1.00,2.00,3.00,4.00,5.00,6.00,7.00,8.00,9.00)"}, [] {}},
        {"shock effect", MsgBytes({0x18, 1, 1, 0}).f32(1.5f), {},
         [this] {
             // The shock message for player 1 attaches the shock effect as the first bone effect
             // of that character's model instance.
             ModelInstance* instance = WH_Character(players[1])->instance;
             ASSERT_NE(instance, nullptr);
             EXPECT_EQ(instance->boneEffects[0], &MDL_ShockEffect);
         }},
        {"place an object", MsgBytes({0x19, 5, 0, 0}).vec(40, 0, 50), {},
         [lyingObject] {
             // The position (40, 0, 50) lands in the object's transform, x in m[9] and z in m[11].
             EXPECT_EQ(lyingObject->transform.m[9], 40.0f);
             EXPECT_EQ(lyingObject->transform.m[11], 50.0f);
         }},
        {"object lying", MsgBytes({0x1a, 0, 0xff, 0, 5, 0, 0, 0}).vec(60, 0, 70), {},
         [this, lyingObject] {
             // Byte 1 of 0 means lying, with 0xff as no carrier; object 5 becomes inactive and is
             // moved to x 60.
             EXPECT_EQ(lying->active, 0u);
             EXPECT_EQ(lyingObject->transform.m[9], 60.0f);
         }},
        {"object carried", MsgBytes({0x1a, 1, 2, 1, 5, 0, 0, 0}).vec(-1, -1, -1), {},
         [this] {
             // Byte 1 of 1 means carried, byte 2 names player 2 and byte 3 the entry: object 5
             // becomes player 2's item 1, and the announce flag is raised.
             EXPECT_EQ(WH_Character(players[2])->items[1].itemBod, lying);
             EXPECT_EQ(g_WOAnnounce, 1);
         }},
        {"object already carried changes only the active word", MsgBytes({0x1a, 1, 1, 0, 8, 0, 0, 0}).vec(-1, -1, -1),
         {},
         [this, carrier] {
             // Object 8 is already player 1's entry 2; the message sets its active word to 0 and
             // leaves it in that entry although byte 3 names entry 0.
             EXPECT_EQ(carried[1]->active, 0u);
             EXPECT_EQ(carrier->items[2].itemBod, carried[1]);
         }},
        {"frag counts", MsgBytes({0x1b, 0, 0, 0}).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).u32(7).u32(uint32_t(-8)), {},
         [] {
             // Eight u32 counts fill slots 0..7 in order and are read back signed, so the last
             // value, uint32_t(-8), is stored as -8.
             EXPECT_EQ(g_Match.slotFrags[0], 1);
             EXPECT_EQ(g_Match.slotFrags[7], -8);
         }},
        {"flag on", {0x1c, 7}, {}, [] { EXPECT_EQ(g_MsgPlayerFlags[7], 1); }},
        {"flag off", {0x1d, 0}, {}, [] { EXPECT_EQ(g_MsgPlayerFlags[0], 0); }, [] { g_MsgPlayerFlags[0] = 1; }},
        {"speech", {0x1e, 1, 11}, {"SND_PlayCharacterSpeech(player1,11)"}, [] {}},
        {"load ping answered", {0x1f}, {},
         [] {
             // A load ping is answered to its sender with the one-byte pong 0x20.
             ASSERT_EQ(WH_Messages().size(), 1u);
             EXPECT_EQ(WH_Messages()[0].to, kSender);
             EXPECT_EQ(WH_Messages()[0].bytes, std::vector<uint8_t>{0x20});
         }},
        // A machine whose level is ending is on its way out of it: its answer would tell a host
        // that has loaded the next match's level that this machine is there too.
        {"load ping from a won level unanswered", {0x1f}, {}, [] { EXPECT_TRUE(WH_Messages().empty()); },
         [] { g_Match.levelWon = 1; }},
        {"load ping from a failed level unanswered", {0x1f}, {}, [] { EXPECT_TRUE(WH_Messages().empty()); },
         [] { g_Match.levelFailed = 1; }},
        {"load ping after the match end unanswered", {0x1f}, {}, [] { EXPECT_TRUE(WH_Messages().empty()); },
         [] { g_Match.matchEnded = 1; }},
        {"load ping after the game over unanswered", {0x1f}, {}, [] { EXPECT_TRUE(WH_Messages().empty()); },
         [] { g_Match.gameOver = 1; }},
        {"load pong while waiting", {0x20}, {},
         [] {
             // One pong while waiting marks every slot as loaded, not only the sender's.
             for (uint32_t loaded : g_Match.slotLoaded)
                 EXPECT_EQ(loaded, 1u);
         },
         [] { g_Match.awaitingLoad = 1; }},
        {"remove a carried object", {0x21, 8}, {},
         [this, carrier] {
             // Object 8 sat in player 1's entry 2 between carried[0] and carried[2]: it is marked
             // for removal, the entry after it moves up one, and the freed last entry becomes
             // empty.
             EXPECT_EQ(carried[1]->flags & BOD_FLAG_REMOVE, BOD_FLAG_REMOVE);
             EXPECT_EQ(carrier->items[1].itemBod, carried[0]);
             EXPECT_EQ(carrier->items[2].itemBod, carried[2]) << "the later object moves up";
             EXPECT_EQ(carrier->items[3].itemType, ACT_NO_ITEM);
             // The network player's entry kinds shift the same way: 31 stays in entry 1, 33 moves
             // from entry 3 to 2, and entry 3 becomes -1.
             EXPECT_EQ(g_NetPlayers[1].entryKinds[1], 31);
             EXPECT_EQ(g_NetPlayers[1].entryKinds[2], 33);
             EXPECT_EQ(g_NetPlayers[1].entryKinds[3], -1);
         }},
        {"remove a lying object only marks it", {0x21, 5}, {},
         [this] { EXPECT_EQ(lying->flags & BOD_FLAG_REMOVE, BOD_FLAG_REMOVE); }},
        {"match clock", {0x22, 5, 30}, {},
         [] {
             // Byte 1 is the minutes and byte 2 the seconds.
             EXPECT_EQ(g_MatchClock.minutes, 5);
             EXPECT_EQ(g_MatchClock.seconds, 30);
         }},
        {"lobby present", {0x23}, {}, [] { EXPECT_EQ(g_Match.lobbyPresent[kSender], 1u); }},
        {"lobby all present", {0x24}, {},
         [] {
             // The all-present message sets the overall flag and also marks each slot present.
             EXPECT_EQ(g_Match.lobbyAllPresent, 1u);
             for (uint32_t mark : g_Match.lobbyPresent)
                 EXPECT_EQ(mark, 1u);
         }},
        {"object count", {0x25, 5, 17}, {},
         [lyingObject] {
             // The count for object 5 goes both to the object's ammo and to the per-object count
             // table.
             EXPECT_EQ(lyingObject->ammo, 17);
             EXPECT_EQ(g_ObjectCountNow[5], 17);
         }},
        {"remove the head", {0x27, 1, 1, 1}, {"CMB_RemoveHead(player1)"}, [] {}},
        {"spray the head wound", {0x27, 0, 0, 0}, {"CMB_HeadWoundSpray(npc0)"}, [] {}},
    };
}

// Runs every row on a fresh world: the count is read once, then for each index the fixture is torn
// down and set up again, and the row is taken from a new table built against that world, arranged,
// received and checked.
TEST_F(MsgReceiveTest, EachTypeAtItsExactLength) {
    const size_t count = Cases().size();
    for (size_t i = 0; i < count; ++i) {
        // The first pass tears down the fixture's own setup; the last SetUp is undone by the
        // framework's TearDown after the test.
        TearDown();
        SetUp();
        // Taken from a newly built table because the row's lambdas hold pointers into this world,
        // not the one before.
        const ReceiveCase c = Cases()[i];
        SCOPED_TRACE(c.what);
        Arrange(c);
        // Sends made while arranging are cleared so checks of WH_Messages see only the receiver's.
        WH_ClearMessages();
        // Receive returns the recorded calls as strings in order, so both order and arguments
        // count.
        EXPECT_EQ(Receive(c.bytes), c.calls);
        c.check();
    }
}

// For each row whose type the catalogue marks as level guarded, the same message arriving outside
// a level must record no call and leave the fingerprint of globals unchanged.
TEST_F(MsgReceiveTest, EachLevelGuardedTypeDoesNothingOutsideALevel) {
    const size_t count = Cases().size();
    for (size_t i = 0; i < count; ++i) {
        TearDown();
        SetUp();
        const ReceiveCase c = Cases()[i];
        // The catalogue is indexed by the type byte; rows of unguarded types are skipped.
        if (!kMsgCatalogue[c.bytes[0]].levelGuard)
            continue;
        SCOPED_TRACE(c.what);
        Arrange(c);
        // Cleared after Arrange, so neither the row's arrange step nor the cache rebuild can set
        // it back.
        g_Match.inLevel = 0;
        WH_ClearMessages();
        // Taken after the messages are cleared so the comparison also covers any send.
        const std::string before = Fingerprint();
        EXPECT_TRUE(Receive(c.bytes).empty());
        EXPECT_EQ(Fingerprint(), before);
    }
}

// A ready message carries a transport id, here 102 for slot 2, followed by four ids and four flags
// that replace that slot's row of the table.
TEST_F(MsgReceiveTest, SlotReadyTakesTheSlotOfItsTransportId) {
    const std::vector<uint8_t> ready = MsgBytes({0x06, 0, 0, 0}).u32(102).bytes;
    std::vector<uint8_t> bytes = ready;
    bytes.insert(bytes.end(), {20, 21, 0xff, 0xff, 0, 0, 7, 7});
    EXPECT_EQ(Receive(bytes), std::vector<std::string>{"FE_SetPlayerReady(2)"});
    // The id bytes 20, 21, 0xff, 0xff become 20, 21, -1, -1.
    EXPECT_EQ(g_Match.slotPlayerIds[2][0], 20);
    EXPECT_EQ(g_Match.slotPlayerIds[2][1], 21);
    EXPECT_EQ(g_Match.slotPlayerIds[2][2], -1);
    // The empty member gets flag 1 although its flag byte was 7.
    EXPECT_EQ(g_Match.slotMemberFlags[2][2], 1);
    EXPECT_TRUE(WH_Messages().empty()) << "a client never re-broadcasts the roster";

    // This machine's own id changes nothing, but the host in a level still sends the roster.
    WH_SetNetworkGame(true, 0, 8);
    // 100 is this machine's own id: its ids 30..33 are not stored, yet a host in a level
    // broadcasts the current roster to -1.
    std::vector<uint8_t> own = MsgBytes({0x06, 0, 0, 0}).u32(100).bytes;
    own.insert(own.end(), {30, 31, 32, 33, 0, 0, 0, 0});
    const std::string before = Fingerprint();
    EXPECT_TRUE(Receive(own).empty());
    ASSERT_EQ(WH_Messages().size(), 1u);
    const std::vector<uint8_t>& roster = WH_Messages()[0].bytes;
    // The roster is built from the unchanged table: byte 1 is slot 0 member 0, byte 2 member 1,
    // and byte 34 = 33 + 1 is member 1's flag.
    ASSERT_EQ(roster.size(), 65u);
    EXPECT_EQ(roster[0], 0x05);
    EXPECT_EQ(roster[1], 0);     // slot 0's first id
    EXPECT_EQ(roster[2], 0xff);  // none
    EXPECT_EQ(roster[34], 1);    // its flag
    EXPECT_EQ(WH_Messages()[0].to, -1);
    // Only the first sizeof g_Match bytes of each fingerprint are compared, leaving out the part
    // after them.
    EXPECT_EQ(Fingerprint().substr(0, sizeof g_Match), before.substr(0, sizeof g_Match));
}

// For each catalogue type, a buffer of its minimum length holding the type byte and zeros is
// offered one byte shorter; nothing may be called or changed.
TEST_F(MsgReceiveTest, EveryTypeOneByteShortDoesNothing) {
    for (int type = 0; type < MSG_TYPE_COUNT; ++type) {
        const int length = kMsgCatalogue[size_t(type)].minLength;
        std::vector<uint8_t> bytes(size_t(length), 0);
        bytes[0] = uint8_t(type);
        // Set so that load marks, which only happen while waiting, would show in the fingerprint
        // if a short message got through.
        g_Match.awaitingLoad = 1;
        const std::string before = Fingerprint();
        // The second argument is the length given to the receiver, one less than the buffer holds.
        EXPECT_TRUE(Receive(bytes, length - 1).empty()) << "type " << type;
        EXPECT_EQ(Fingerprint(), before) << "type " << type;
    }
}
}  // namespace

namespace {
// A message that must be dropped; the sender defaults to the fixture's sender and is set only for
// rows that probe the slot bounds.
struct Dropped {
    const char* what;
    std::vector<uint8_t> bytes;
    int sender = MsgWorldTest::kSender;
};

// Bad calls are dropped before any type is looked at: a negative first or second argument, null
// data, a zero or negative length, and then types without a handler, each given 300 bytes so
// length is no reason to refuse.
TEST_F(MsgReceiveTest, GuardsDropWhateverTheType) {
    const std::vector<uint8_t> halt = {0x0d, 1};
    const std::string before = Fingerprint();
    TRC_TraceClear();
    MSG_Receive(-1, 0, halt.data(), 2);
    MSG_Receive(1, -1, halt.data(), 2);
    MSG_Receive(1, 0, nullptr, 2);
    MSG_Receive(1, 0, halt.data(), 0);
    MSG_Receive(1, 0, halt.data(), -5);
    // 0x12, 0x26, 0x2a and 0x2b lie inside the catalogue's range 0x00..0x75 but must still be
    // dropped; 0x76, 0x80 and 0xff lie past it.
    for (int type : {0x12, 0x26, 0x2a, 0x2b, 0x76, 0x80, 0xff}) {
        std::vector<uint8_t> bytes(300, 1);
        bytes[0] = uint8_t(type);
        MSG_Receive(1, 0, bytes.data(), int(bytes.size()));
    }
    // An empty trace log shows no handler call was recorded for any of them.
    EXPECT_TRUE(TRC_TraceLog().empty());
    EXPECT_EQ(Fingerprint(), before);
}

TEST_F(MsgReceiveTest, IndicesOutsideTheirTablesDropTheMessage) {
    // Each row sits one step past a bound that the upper-bound test or the row table accepts:
    // players 0..7, NPCs 0..19, bones 0..2, characters 0..53, slots 0..7, at most 100 particles,
    // spawn types up to 149, speech phrases 1..11, explosion kind 4; 0xff and 2^32-1 probe the
    // widest values, and a NaN coordinate is refused too.
    const Dropped cases[] = {
        {"limb of player 8", MsgBytes({0x11, 1, 8, 0}).vec(1, 1, 1).u32(0).pad(24)},
        {"limb of NPC 20", MsgBytes({0x11, 0, 20, 0}).vec(1, 1, 1).u32(0).pad(24)},
        {"limb of nobody (0xff)", MsgBytes({0x11, 1, 0xff, 0}).vec(1, 1, 1).u32(0).pad(24)},
        {"limb with selector 2", MsgBytes({0x11, 2, 1, 0}).vec(1, 1, 1).u32(0).pad(24)},
        {"limb of bone 3 of 3", MsgBytes({0x11, 1, 1, 0}).vec(1, 1, 1).u32(3).pad(24)},
        {"limb of bone 2^32-1", MsgBytes({0x11, 1, 1, 0}).vec(1, 1, 1).u32(0xffffffffu).pad(24)},
        {"limb of a bodiless NPC", MsgBytes({0x11, 0, 1, 0}).vec(1, 1, 1).u32(0).pad(24)},
        {"gib of player 8", {0x13, 1, 8}},
        {"gib of NPC 20", {0x13, 0, 20}},
        {"gib of nobody", {0x13, 1, 0xff}},
        {"gib at of player 8", MsgBytes({0x14, 1, 8, 0}).vec(1, 1, 1).vec(1, 1, 1)},
        {"explosion kind 5", MsgBytes({0x15, 5, 0, 0}).vec(1, 1, 1)},
        {"box burst of 101 particles", MsgBytes({0x16, 0, 0, 0}).vec(1, 1, 1).vec(1, 1, 1).u32(101)},
        {"box burst of 2^32-1 particles", MsgBytes({0x16, 0, 0, 0}).vec(1, 1, 1).vec(1, 1, 1).u32(0xffffffffu)},
        {"spawn by player 8", MsgBytes({0x17, 1, 8, 0}).u32(1).vec(1, 1, 1).vec(1, 1, 1).vec(1, 1, 1)},
        {"spawn by NPC 20", MsgBytes({0x17, 0, 20, 0}).u32(1).vec(1, 1, 1).vec(1, 1, 1).vec(1, 1, 1)},
        {"spawn of type 150", MsgBytes({0x17, 1, 1, 0}).u32(150).vec(1, 1, 1).vec(1, 1, 1).vec(1, 1, 1)},
        {"spawn at a point that is no number",
         MsgBytes({0x17, 1, 1, 0}).u32(1).f32(std::nanf("")).f32(1).f32(1).vec(1, 1, 1).vec(1, 1, 1)},
        {"shock of player 8", MsgBytes({0x18, 1, 8, 0}).f32(1)},
        {"shock of NPC 20", MsgBytes({0x18, 0, 20, 0}).f32(1)},
        {"place object none", MsgBytes({0x19, 0xff, 0, 0}).vec(1, 1, 1)},
        {"place an unknown object", MsgBytes({0x19, 6, 0, 0}).vec(1, 1, 1)},
        {"carried by player 8", MsgBytes({0x1a, 1, 8, 0, 5, 0, 0, 0}).vec(-1, -1, -1)},
        {"carried by nobody", MsgBytes({0x1a, 1, 0xff, 0, 5, 0, 0, 0}).vec(-1, -1, -1)},
        {"flag on 8", {0x1c, 8}},
        {"flag off 255", {0x1d, 0xff}},
        {"speech of an id nobody holds", {0x1e, 8, 1}},
        {"speech of none", {0x1e, 0xff, 1}},
        {"speech phrase 0", {0x1e, 1, 0}},
        {"speech phrase 12", {0x1e, 1, 12}},
        {"remove object none", {0x21, 0xff}},
        {"count of object none", {0x25, 0xff, 3}},
        {"head of player 8", {0x27, 1, 8, 1}},
        {"head of NPC 20", {0x27, 0, 20, 1}},
        {"loaded from slot 8", {0x01}, 8},
        {"end acknowledged by slot 8", {0x03}, 8},
        {"character 54 released", {0x08, 54}},
        {"character released by slot 8", {0x08, 0}, 8},
        {"character 255 taken", {0x09, 0xff}},
        {"character taken by slot 8", {0x09, 0}, 8},
        {"present from slot 99", {0x23}, 99},
        {"not ready: an unknown transport id", MsgBytes({0x07, 0, 0, 0}).u32(99)},
    };
    // Every row meets the same state: load waiting on, so slot marks would show, and the
    // fingerprint taken just before.
    for (const Dropped& c : cases) {
        SCOPED_TRACE(c.what);
        g_Match.awaitingLoad = 1;
        const std::string before = Fingerprint();
        // The row's sender is passed in place of the default; no call may be recorded and the
        // fingerprint must match.
        EXPECT_TRUE(Receive(c.bytes, -1, c.sender).empty());
        EXPECT_EQ(Fingerprint(), before);
    }
}

// The highest valid index of each table is accepted: player 7, NPC 19, character 53 taken by slot
// 7, and a load mark from slot 7.
TEST_F(MsgReceiveTest, IndicesAtTheirTablesUpperBoundsApply) {
    EXPECT_EQ(Receive({0x13, 1, 7}),
              (std::vector<std::string>{"CMB_GibCharacter(player7,0)", "ACT_DamageCharacter(player7,128,7)"}));
    EXPECT_EQ(Receive({0x27, 0, 19, 0}), std::vector<std::string>{"CMB_HeadWoundSpray(npc19)"});
    EXPECT_EQ(Receive({0x09, 53}, -1, 7), std::vector<std::string>{"FE_MarkCharacterTaken(53,7)"});
    g_Match.awaitingLoad = 1;
    Receive({0x01}, -1, 7);
    EXPECT_EQ(g_Match.slotLoaded[7], 1u);

    // Object ids run to 254; only 0..127 have a count slot.
    Receive({0x25, 127, 9});
    EXPECT_EQ(WH_Object(lying127)->ammo, 9);
    EXPECT_EQ(g_ObjectCountNow[127], 9);
    // Raw bytes of the count table, to show the next two messages leave it alone.
    const std::string before(reinterpret_cast<const char*>(g_ObjectCountNow), sizeof g_ObjectCountNow);
    // Object 200 is held, so its ammo becomes 4, but it has no count slot and the table stays as
    // it was.
    Receive({0x25, 200, 4});
    EXPECT_EQ(WH_Object(lying200)->ammo, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_ObjectCountNow), sizeof g_ObjectCountNow), before);
    Receive({0x25, 128, 4});  // nobody holds 128
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_ObjectCountNow), sizeof g_ObjectCountNow), before);
}

// 0xff in a frag event is widened to no slot: with victim 0xff the killer's count is stored and
// the victim's count, here uint32_t(-1), goes nowhere.
TEST_F(MsgReceiveTest, WideningOfNoneInFragEvents) {
    g_Match.settings.gameType = 5;
    WH_SetNetworkGame(true, 0, 8);
    // An environment kill: no victim, no text; the killer's count is taken, the victim's ignored.
    Receive(MsgBytes({0x10, 2, 0xff, 0xff}).u32(6).u32(uint32_t(-1)));
    EXPECT_EQ(g_Match.slotFrags[2], 6);
    EXPECT_TRUE(WH_Messages().empty());
    // Outside a level too.
    g_Match.inLevel = 0;
    Receive(MsgBytes({0x10, 3, 0xff, 0xff}).u32(2).u32(0));
    EXPECT_EQ(g_Match.slotFrags[3], 2);
}

// A count equal to a weapon's capacity is stored as 0 when the weapon was below half full and its
// holder carries ammunition for it; the weapon is object 7 with capacity 10. Rows: 4 before, 10
// sent and matching ammunition gives 0; 5 is exactly half, so 10 stays; 9 is not the capacity;
// ammunition for type 40 does not match type 31.
TEST_F(MsgReceiveTest, FullCountForAHalfEmptyWeaponWhoseHolderCarriesItsAmmunitionStoresZero) {
    WorldObjectControl* weapon = WH_Object(carried[0]);  // type 31, entry 1 of player 1
    WorldObjectControl* ammo = WH_Object(carried[1]);    // type 32, entry 2
    weapon->ammoMax = 10;
    const struct {
        const char* what;
        int countBefore;
        int sent;
        bool ammoMatches;
        int stored;
    } cases[] = {
        {"below half, full count, matching ammunition", 4, 10, true, 0},
        {"at half", 5, 10, true, 10},
        {"not the capacity", 4, 9, true, 9},
        {"ammunition for another weapon", 4, 10, false, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each row because the previous row's receive rewrote it.
        weapon->ammo = c.countBefore;
        ammo->isAmmo = 1;
        // 31 is the weapon's type, so only that value makes object 8 its ammunition.
        ammo->ammoFor = c.ammoMatches ? 31 : 40;
        Receive({0x25, 7, uint8_t(c.sent)});
        EXPECT_EQ(weapon->ammo, c.stored);
        EXPECT_EQ(g_ObjectCountNow[7], c.stored);
    }
}

// With no session the player count is 0, so one presence mark, here from slot 2, is enough to set
// the all-present flag.
TEST_F(MsgReceiveTest, LobbyPresenceCountsAgainstTheSessionsPlayers) {
    EXPECT_EQ(NET_GetPlayerCount(), 0) << "the harness has no session: any mark is enough";
    Receive({0x23}, -1, 2);
    EXPECT_EQ(g_Match.lobbyPresent[2], 1u);
    EXPECT_EQ(g_Match.lobbyAllPresent, 1u);
}

// Load marks from 0x01 and 0x20 are ignored unless the match is waiting; while waiting, 0x01 marks
// only its sender's slot, and the wait itself is left for the level flow to end.
TEST_F(MsgReceiveTest, LoadBarrierMarksOnlyWhileWaiting) {
    Receive({0x01}, -1, 3);
    Receive({0x20});
    for (uint32_t loaded : g_Match.slotLoaded)
        EXPECT_EQ(loaded, 0u);
    g_Match.awaitingLoad = 1;
    Receive({0x01}, -1, 3);
    EXPECT_EQ(g_Match.slotLoaded[3], 1u);
    EXPECT_EQ(g_Match.slotLoaded[2], 0u);
    EXPECT_EQ(g_Match.awaitingLoad, 1u) << "the level flow ends the wait";
}

// An id is steered here only when it belongs to this machine's slot and its flag is set: id 0
// qualifies after 0x1c sets its flag, id 1 has its flag but belongs to slot 1, and ids 8 and -1
// are out of range.
TEST_F(MsgReceiveTest, SteeredHereNeedsALocalIdWithItsFlag) {
    EXPECT_EQ(MSG_IsSteeredHere(0), 0);
    Receive({0x1c, 0});
    EXPECT_EQ(MSG_IsSteeredHere(0), 1);
    Receive({0x1c, 1});
    EXPECT_EQ(MSG_IsSteeredHere(1), 0) << "player 1 belongs to slot 1, another machine";
    EXPECT_EQ(MSG_IsSteeredHere(8), 0);
    EXPECT_EQ(MSG_IsSteeredHere(-1), 0);
}
}  // namespace

namespace {
// With the staging window open, settings also close staging and open a reset character selection,
// and the team table is cleared to all -1 with every member flagged.
TEST_F(MsgReceiveTest, SettingsWithStagingOpenMoveToCharacterSelection) {
    // The staging screen is not built yet: a bare window stands in its place.
    GUI_Reset();
    // The global window handle is saved and put back right after the receive so later tests see
    // the original.
    const int32_t saved = g_StagingWindow;
    g_StagingWindow = GUI_CreateWindow(GUI_SHAPE_RECT);
    GUI_OpenWindow(g_StagingWindow);
    const std::vector<std::string> calls = Receive({0x00, 6, 1, 4, 1, 0, 0, 1, 5, 0, 0});
    g_StagingWindow = saved;
    const std::vector<std::string> expected = {"FE_CloseGameSetup", "FE_CloseStaging", "FE_ResetCharacterSelect",
                                               "FE_OpenCharacterSelect"};
    EXPECT_EQ(calls, expected);
    // Every one of the 8 x 4 entries is emptied and flagged, unlike the row without staging, where
    // the table stays.
    for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
        for (int k = 0; k < GUI_MEMBERS_PER_SLOT; ++k) {
            EXPECT_EQ(g_Match.slotPlayerIds[s][k], -1);
            EXPECT_EQ(g_Match.slotMemberFlags[s][k], 1);
        }
    }
    EXPECT_EQ(g_Match.settings.gameType, 6);
    EXPECT_EQ(g_Match.settings.playerCount, 1) << "the settings routine's rule for type 6";
    EXPECT_EQ(g_Match.mpGameRunning, 1u) << "set again after the screens closed";
}
}  // namespace

namespace {
// The cache keeps the bods it saw when built; once the pool has changed, with player 1 gone and
// player 2's place taken by an NPC, messages that reach players 1 and 2 through it are dropped.
TEST_F(MsgReceiveTest, ACacheLeftFromAnEarlierWorldHandsOutNoCharacter) {
    // The pool moved on since the cache was built (a level ended): the cached bods are not used.
    g_PlayerBods[1] = nullptr;
    g_PlayerBods[2] = npcs[0];
    g_MsgPlayerFlags[1] = 1;
    EXPECT_TRUE(Receive(MsgBytes({0x11, 1, 1, 0}).vec(1, 1, 1).u32(0).pad(24)).empty());
    EXPECT_TRUE(Receive({0x27, 1, 2, 1}).empty());
    EXPECT_TRUE(Receive(MsgBytes({0x1a, 1, 2, 1, 5, 0, 0, 0}).vec(-1, -1, -1)).empty());
    // Neither the old player 2 nor the NPC now in its place receives object 5.
    EXPECT_EQ(WH_Character(players[2])->items[1].itemBod, nullptr);
    EXPECT_EQ(WH_Character(npcs[0])->items[1].itemBod, nullptr);
    EXPECT_EQ(MSG_IsSteeredHere(1), 0);
}
}  // namespace
