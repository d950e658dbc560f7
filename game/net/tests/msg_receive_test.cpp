// The receiver as a table: each case is a message and the harness state it meets, mapped to the
// calls it makes and the globals it changes. Every type 0x00..0x27 is applied at its exact length;
// every type 0x00..0x3f one byte short, every index at its table's bounds, and the level guard make
// no call and change nothing.
#include <functional>

#include "msg_world_fixture.h"
#include "net/msg_catalogue.h"
#include "world/mdl_world.h"

namespace {

struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<std::string> calls;
    std::function<void()> check;       // the globals it changed
    std::function<void()> arrange = {};  // the state it meets (beyond the fixture)
    bool host = false;
};

std::vector<uint8_t> Chat(uint8_t slot, const std::string& text, bool terminated = true) {
    std::vector<uint8_t> bytes(257, terminated ? 0 : 'x');
    bytes[0] = 0x04;
    bytes[1] = slot;
    for (size_t i = 0; i < text.size(); ++i)
        bytes[2 + i] = uint8_t(text[i]);
    return bytes;
}

std::vector<uint8_t> Roster() {
    std::vector<uint8_t> bytes(65, 0xff);
    bytes[0] = 0x05;
    for (int k = 0; k < 32; ++k)
        bytes[size_t(33 + k)] = 0;
    bytes[1] = 10;  // slot 0, member 0
    bytes[5] = 11;  // slot 1, member 0
    bytes[33] = 0;
    return bytes;
}

class MsgReceiveTest : public MsgWorldTest {
protected:
    std::vector<Case> Cases();
    void Arrange(const Case& c) {
        WH_SetNetworkGame(c.host, 0, 8);
        if (c.arrange)
            c.arrange();
        MSG_RebuildFrameCache();
    }
};

std::vector<Case> MsgReceiveTest::Cases() {
    WorldObjectControl* lyingObject = WH_Object(lying);
    CharacterControl* carrier = WH_Character(players[1]);
    return {
        {"settings without staging", {0x00, 5, 3, 4, 1, 0, 9, 9, 10, 15, 1}, {"FE_CloseGameSetup"},
         [] {
             const MpGameSettings& s = g_Match.settings;
             EXPECT_EQ(s.gameType, 5);
             EXPECT_EQ(s.level, 3);
             EXPECT_EQ(s.modeB, 1);
             EXPECT_EQ(s.fragLimit, 10);
             EXPECT_EQ(s.timeLimit, 15);
             EXPECT_EQ(s.traps, 1);
             EXPECT_EQ(g_Match.mpGameRunning, 1u);
             EXPECT_EQ(g_Match.slotPlayerIds[1][0], 1) << "the team table stays";
         }},
        {"level loaded while waiting", {0x01}, {}, [] { EXPECT_EQ(g_Match.slotLoaded[kSender], 1u); },
         [] { g_Match.awaitingLoad = 1; }},
        {"game end on a client answers the host", {0x02}, {},
         [] {
             EXPECT_EQ(g_Match.gameEndSeen, 1u);
             ASSERT_EQ(WH_Messages().size(), 1u);
             EXPECT_EQ(WH_Messages()[0].to, 0);
             EXPECT_EQ(WH_Messages()[0].bytes, std::vector<uint8_t>{0x03});
         }},
        {"game end on the host sends nothing", {0x02}, {},
         [] {
             EXPECT_EQ(g_Match.gameEndSeen, 1u);
             EXPECT_TRUE(WH_Messages().empty());
         },
         {}, true},
        {"game end acknowledged", {0x03}, {},
         [] {
             EXPECT_EQ(g_Match.gameEndAcks[kSender], 1u);
             EXPECT_EQ(g_Match.gameEndSeen, 1u);
         }},
        {"chat", Chat(2, "hello"), {"CHAT_ReceiveLine(hello,2)"}, [] {}},
        {"chat of 255 bytes with its terminator", Chat(3, std::string(254, 'a')),
         {"CHAT_ReceiveLine(" + std::string(254, 'a') + ",3)"}, [] {}},
        {"chat without terminator stops at the message's end", Chat(9, "", false),
         {"CHAT_ReceiveLine(" + std::string(255, 'x') + ",-1)"}, [] {}},
        {"roster", Roster(), {"FE_CloseCharacterSelect", "FE_StartMultiplayerGame"},
         [] {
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
        {"kick", {0x0e, 1}, {"FE_EnterDroppedState(1)", "CHAT_ReceiveLine(,-1)"},
         [] { EXPECT_EQ(g_Match.localSlot, -1); }},
        {"match end", {0x0f, 1, 1, 0}, {},
         [] {
             EXPECT_EQ(g_Match.gameOver, 1);
             EXPECT_EQ(g_Match.gameOverThisFrame, 1);
             EXPECT_EQ(g_Match.gameResult, 1);
             EXPECT_EQ(g_Match.fragLimitReached, 1);
             EXPECT_EQ(g_Match.timeLimitReached, 0);
         }},
        {"frag event", MsgBytes({0x10, 1, 2, 0}).u32(3).u32(4), {},
         [] {
             EXPECT_EQ(g_Match.slotFrags[1], 3);
             EXPECT_EQ(g_Match.slotFrags[2], 4);
             EXPECT_TRUE(WH_Messages().empty()) << "recorded without sending";
         },
         [] { g_Match.settings.gameType = 5; }, true},
        {"detach a limb", MsgBytes({0x11, 1, 1, 0}).vec(1, 2, 3).u32(2).pad(24),
         {"CMB_DetachLimb(player1,1.00,2.00,3.00,2,0,1)"}, [] {}},
        {"gib on a client only blows apart", {0x13, 1, 1}, {"CMB_GibCharacter(player1,0)"}, [] {}},
        {"gib on the host also kills", {0x13, 0, 19},
         {"CMB_GibCharacter(npc19,0)", "ACT_KillCharacterRemote(npc19,7,1)"}, [] {}, {}, true},
        {"gib of a character already in action 51", {0x13, 1, 2}, {}, [] {},
         [this] { static_cast<BodControl*>(players[2]->control)->action = 51; }},
        {"gib at a point", MsgBytes({0x14, 1, 3, 0}).vec(1, 2, 3).vec(4, 5, 6),
         {"CMB_GibCharacterAt(player3,0,1.00,2.00,3.00,4.00,5.00,6.00)", "ACT_KillCharacterRemote(player3,7,1)"},
         [] {}, {}, true},
        {"explosion", MsgBytes({0x15, 4, 0xff, 0}).vec(1, 2, 3), {"EXP_Spawn(4,1.00,2.00,3.00,1,-1)"}, [] {}},
        {"box burst", MsgBytes({0x16, 2, 0, 0}).vec(1, 2, 3).vec(4, 5, 6).u32(100),
         {"EXP_SpawnBoxBurst(1.00,2.00,3.00,4.00,5.00,6.00,100,-1,1,2)"}, [] {}},
        {"spawn an object", MsgBytes({0x17, 0, 0, 0}).u32(149).vec(1, 2, 3).vec(4, 5, 6).vec(7, 8, 9),
         {"WOSpawnFromModel(149,1.00,2.00,3.00,4.00,5.00,6.00,7.00,8.00,9.00)"}, [] {}},
        {"shock effect", MsgBytes({0x18, 1, 1, 0}).f32(1.5f), {},
         [this] {
             ModelInstance* instance = WH_Character(players[1])->instance;
             ASSERT_NE(instance, nullptr);
             EXPECT_EQ(instance->boneEffects[0], &MDL_ShockEffect);
         }},
        {"place an object", MsgBytes({0x19, 5, 0, 0}).vec(40, 0, 50), {},
         [lyingObject] {
             EXPECT_EQ(lyingObject->transform.m[9], 40.0f);
             EXPECT_EQ(lyingObject->transform.m[11], 50.0f);
         }},
        {"object lying", MsgBytes({0x1a, 0, 0xff, 0, 5, 0, 0, 0}).vec(60, 0, 70), {},
         [this, lyingObject] {
             EXPECT_EQ(lying->active, 0u);
             EXPECT_EQ(lyingObject->transform.m[9], 60.0f);
         }},
        {"object carried", MsgBytes({0x1a, 1, 2, 1, 5, 0, 0, 0}).vec(-1, -1, -1), {},
         [this] {
             EXPECT_EQ(WH_Character(players[2])->items[1].itemBod, lying);
             EXPECT_EQ(g_WOAnnounce, 1);
         }},
        {"object already carried changes only the active word", MsgBytes({0x1a, 1, 1, 0, 8, 0, 0, 0}).vec(-1, -1, -1),
         {},
         [this, carrier] {
             EXPECT_EQ(carried[1]->active, 0u);
             EXPECT_EQ(carrier->items[2].itemBod, carried[1]);
         }},
        {"frag counts", MsgBytes({0x1b, 0, 0, 0}).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).u32(7).u32(uint32_t(-8)), {},
         [] {
             EXPECT_EQ(g_Match.slotFrags[0], 1);
             EXPECT_EQ(g_Match.slotFrags[7], -8);
         }},
        {"flag on", {0x1c, 7}, {}, [] { EXPECT_EQ(g_MsgPlayerFlags[7], 1); }},
        {"flag off", {0x1d, 0}, {}, [] { EXPECT_EQ(g_MsgPlayerFlags[0], 0); }, [] { g_MsgPlayerFlags[0] = 1; }},
        {"speech", {0x1e, 1, 11}, {"SND_PlayCharacterSpeech(player1,11)"}, [] {}},
        {"load ping answered", {0x1f}, {},
         [] {
             ASSERT_EQ(WH_Messages().size(), 1u);
             EXPECT_EQ(WH_Messages()[0].to, kSender);
             EXPECT_EQ(WH_Messages()[0].bytes, std::vector<uint8_t>{0x20});
         }},
        {"load pong while waiting", {0x20}, {},
         [] {
             for (uint32_t loaded : g_Match.slotLoaded)
                 EXPECT_EQ(loaded, 1u);
         },
         [] { g_Match.awaitingLoad = 1; }},
        {"remove a carried object", {0x21, 8}, {},
         [this, carrier] {
             EXPECT_EQ(carried[1]->flags & BOD_FLAG_REMOVE, BOD_FLAG_REMOVE);
             EXPECT_EQ(carrier->items[1].itemBod, carried[0]);
             EXPECT_EQ(carrier->items[2].itemBod, carried[2]) << "the later object moves up";
             EXPECT_EQ(carrier->items[3].itemType, ACT_NO_ITEM);
             EXPECT_EQ(g_NetPlayers[1].entryKinds[1], 31);
             EXPECT_EQ(g_NetPlayers[1].entryKinds[2], 33);
             EXPECT_EQ(g_NetPlayers[1].entryKinds[3], -1);
         }},
        {"remove a lying object only marks it", {0x21, 5}, {},
         [this] { EXPECT_EQ(lying->flags & BOD_FLAG_REMOVE, BOD_FLAG_REMOVE); }},
        {"match clock", {0x22, 5, 30}, {},
         [] {
             EXPECT_EQ(g_MatchClock.minutes, 5);
             EXPECT_EQ(g_MatchClock.seconds, 30);
         }},
        {"lobby present", {0x23}, {}, [] { EXPECT_EQ(g_Match.lobbyPresent[kSender], 1u); }},
        {"lobby all present", {0x24}, {},
         [] {
             EXPECT_EQ(g_Match.lobbyAllPresent, 1u);
             for (uint32_t mark : g_Match.lobbyPresent)
                 EXPECT_EQ(mark, 1u);
         }},
        {"object count", {0x25, 5, 17}, {},
         [lyingObject] {
             EXPECT_EQ(lyingObject->ammo, 17);
             EXPECT_EQ(g_ObjectCountNow[5], 17);
         }},
        {"remove the head", {0x27, 1, 1, 1}, {"CMB_RemoveHead(player1)"}, [] {}},
        {"spray the head wound", {0x27, 0, 0, 0}, {"CMB_HeadWoundSpray(npc0)"}, [] {}},
    };
}

TEST_F(MsgReceiveTest, EachTypeAtItsExactLength) {
    const size_t count = Cases().size();
    for (size_t i = 0; i < count; ++i) {
        TearDown();
        SetUp();
        const Case c = Cases()[i];
        SCOPED_TRACE(c.what);
        Arrange(c);
        WH_ClearMessages();
        EXPECT_EQ(Receive(c.bytes), c.calls);
        c.check();
    }
}

TEST_F(MsgReceiveTest, EachLevelGuardedTypeDoesNothingOutsideALevel) {
    const size_t count = Cases().size();
    for (size_t i = 0; i < count; ++i) {
        TearDown();
        SetUp();
        const Case c = Cases()[i];
        if (!kMsgCatalogue[c.bytes[0]].levelGuard)
            continue;
        SCOPED_TRACE(c.what);
        Arrange(c);
        g_Match.inLevel = 0;
        WH_ClearMessages();
        const std::string before = Fingerprint();
        EXPECT_TRUE(Receive(c.bytes).empty());
        EXPECT_EQ(Fingerprint(), before);
    }
}

TEST_F(MsgReceiveTest, SlotReadyTakesTheSlotOfItsTransportId) {
    const std::vector<uint8_t> ready = MsgBytes({0x06, 0, 0, 0}).u32(102).bytes;
    std::vector<uint8_t> bytes = ready;
    bytes.insert(bytes.end(), {20, 21, 0xff, 0xff, 0, 0, 7, 7});
    EXPECT_EQ(Receive(bytes), std::vector<std::string>{"FE_SetPlayerReady(2)"});
    EXPECT_EQ(g_Match.slotPlayerIds[2][0], 20);
    EXPECT_EQ(g_Match.slotPlayerIds[2][1], 21);
    EXPECT_EQ(g_Match.slotPlayerIds[2][2], -1);
    EXPECT_EQ(g_Match.slotMemberFlags[2][2], 1);
    EXPECT_TRUE(WH_Messages().empty()) << "a client never re-broadcasts the roster";

    // This machine's own id changes nothing, but the host in a level still sends the roster.
    WH_SetNetworkGame(true, 0, 8);
    std::vector<uint8_t> own = MsgBytes({0x06, 0, 0, 0}).u32(100).bytes;
    own.insert(own.end(), {30, 31, 32, 33, 0, 0, 0, 0});
    const std::string before = Fingerprint();
    EXPECT_TRUE(Receive(own).empty());
    ASSERT_EQ(WH_Messages().size(), 1u);
    const std::vector<uint8_t>& roster = WH_Messages()[0].bytes;
    ASSERT_EQ(roster.size(), 65u);
    EXPECT_EQ(roster[0], 0x05);
    EXPECT_EQ(roster[1], 0);     // slot 0's first id
    EXPECT_EQ(roster[2], 0xff);  // none
    EXPECT_EQ(roster[34], 1);    // its flag
    EXPECT_EQ(WH_Messages()[0].to, -1);
    EXPECT_EQ(Fingerprint().substr(0, sizeof g_Match), before.substr(0, sizeof g_Match));
}

TEST_F(MsgReceiveTest, EveryTypeOneByteShortDoesNothing) {
    for (int type = 0; type <= 0x3f; ++type) {
        const int length = kMsgCatalogue[size_t(type)].minLength;
        std::vector<uint8_t> bytes(size_t(length), 0);
        bytes[0] = uint8_t(type);
        g_Match.awaitingLoad = 1;
        const std::string before = Fingerprint();
        EXPECT_TRUE(Receive(bytes, length - 1).empty()) << "type " << type;
        EXPECT_EQ(Fingerprint(), before) << "type " << type;
    }
}
}  // namespace
