// The receiver's player state, player and NPC cases (types 0x28..0x75) as a table: each case is a
// message at its layout's length and the state it meets, mapped to what it changes. Every type one
// byte short, and the values outside their tables (actions above 100, an animation index equal to
// the model's animation count, a selected entry of 9, health that is NaN, infinite or huge), change
// nothing at all.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "common/game_clock.h"
#include "engine/mdl.h"
#include "msg_world_fixture.h"
#include "net/msg_catalogue.h"
#include "net/msg_frame.h"
#include "net/net_state.h"
#include "ui/gui.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/game_state.h"
#include "world/mdl_world.h"

namespace {

// One row of the table. `what` names the row in SCOPED_TRACE, and `bytes` is the whole message
// with its type in byte 0. `check` runs after the message is received. `arrange` runs after the
// network role is set and before the caches are rebuilt. `host` picks the role passed to
// WH_SetNetworkGame; a row is a client unless it sets it.
struct PlayerStateCase {
    const char* what;
    std::vector<uint8_t> bytes;
    std::function<void()> check;
    std::function<void()> arrange = {};
    bool host = false;
};

class MsgPlayerTest : public MsgWorldTest {
protected:
    // Each case starts from this state. The six-animation model is registered and given to players
    // 1 and 2 and to npcs[0]. Each of the eight net players is armed for respawn and copied into
    // g_NetPlayersLast, so the two arrays start equal. The NPC net states and the placement values
    // are zeroed.
    void SetUp() override {
        MsgWorldTest::SetUp();
        WH_AddModel(Animated());
        WH_GiveModel(players[1], "graphics\\models\\zed.qkm");
        WH_GiveModel(players[2], "graphics\\models\\zed.qkm");
        WH_GiveModel(npcs[0], "graphics\\models\\zed.qkm");
        for (int i = 0; i < 8; ++i) {
            g_NetPlayers[i].respawnArmed = 1;
            g_NetPlayersLast[i] = g_NetPlayers[i];
        }
        for (NetNpcState& n : g_NetNpcs)
            n = NetNpcState{};
        for (NetNpcState& n : g_NetNpcsLast)
            n = NetNpcState{};
        for (int32_t& v : g_PlacementValue)
            v = 0;
        // The caches are rebuilt only after the models and net states are in place; Arrange
        // repeats this after a case's own changes.
        MSG_RebuildFrameCache();
        MSG_RebuildAnimCache();
    }

    // Index 1 is "die", which kDie names, and the list holds six entries, which kAnimations
    // counts. An index of 6 is therefore the first one past the end, and it is the value the
    // out-of-table cases send.
    static WhModel Animated() {
        WhModel model = WH_Skinned("graphics\\models\\zed.qkm", {"root", "head"});
        model.animations = {"stand", "die", "walk", "recoil back", "zomwalk3", "wryth"};
        return model;
    }
    static constexpr int kAnimations = 6;
    static constexpr int kDie = 1;

    // Every field a player, player state or NPC message can change, the fixture's fingerprint first.
    static std::string WideFingerprint() {
        // Raw bytes are appended and the strings are compared with == or !=. A change in any byte
        // of a listed field shows, whatever the field's type, and padding inside the copied global
        // arrays is included too.
        std::string s = Fingerprint();
        auto add = [&s](const void* p, size_t n) { s.append(static_cast<const char*>(p), n); };
        add(g_NetPlayersLast, sizeof g_NetPlayersLast);
        add(g_NetNpcs, sizeof g_NetNpcs);
        add(g_PlacementValue, sizeof g_PlacementValue);
        // Characters are visited in list order, and bodies without a character are skipped. AI and
        // model fields are added only where those parts exist, so a body gaining or losing one
        // changes the string's length.
        for (const Bod* b = g_WorldBods.head; b; b = b->next) {
            const CharacterControl* c = BOD_CharacterOf(b);
            if (!c)
                continue;
            add(&c->transform, sizeof c->transform);
            add(&c->heading, sizeof c->heading);
            add(&c->head.action, sizeof c->head.action);
            add(&c->dead, sizeof c->dead);
            add(&c->selectedSlot, sizeof c->selectedSlot);
            add(&c->deathFlagA, sizeof c->deathFlagA);
            add(&c->directControl, sizeof c->directControl);
            add(&c->turnCommand, sizeof c->turnCommand);
            add(&c->effectEndTime, sizeof c->effectEndTime);
            if (const AICharacter* ai = static_cast<const AICharacter*>(c->ai)) {
                add(&ai->health, sizeof ai->health);
                add(&ai->state, sizeof ai->state);
                add(&ai->heading, sizeof ai->heading);
                add(&ai->aiDrives, sizeof ai->aiDrives);
            }
            if (const ModelInstance* m = c->instance) {
                add(&m->animation, sizeof m->animation);
                add(&m->loopMode, sizeof m->loopMode);
                add(&m->startTime, sizeof m->startTime);
            }
        }
        return s;
    }

    std::vector<PlayerStateCase> Cases();
    // The role is set before `arrange`, so a case's setup runs under the role it is tested in.
    // Both caches are rebuilt after it, as SetUp does after its own changes.
    void Arrange(const PlayerStateCase& c) {
        WH_SetNetworkGame(c.host, 0, 8);
        if (c.arrange)
            c.arrange();
        MSG_RebuildFrameCache();
        MSG_RebuildAnimCache();
    }
    // Shorthands for the fixture's characters: players by index, and npcs[0] as the NPC most cases
    // address.
    CharacterControl* Player(int i) { return WH_Character(players[i]); }
    AICharacter* PlayerAi(int i) { return WH_Ai(players[i]); }
    CharacterControl* Npc() { return WH_Character(npcs[0]); }
    AICharacter* NpcAi() { return WH_Ai(npcs[0]); }
};

// A message of `length` bytes with its type and a few leading bytes.
std::vector<uint8_t> StateMsg(uint8_t type, int length, std::initializer_list<uint8_t> head = {}) {
    // Unset bytes stay zero, and `head` is written from byte 1, so it must fit within length − 1
    // bytes. Example: StateMsg(0x3c, 8, {4}) gives 3c 04 00 00 00 00 00 00, the single health form
    // for player 4 before its float is put at offset 4.
    std::vector<uint8_t> bytes(size_t(length), 0);
    bytes[0] = type;
    size_t at = 1;
    for (uint8_t b : head)
        bytes[at++] = b;
    return bytes;
}
// Copies the float's four bytes in this machine's byte order; `at` + 4 must not pass the end.
void StatePutF(std::vector<uint8_t>& bytes, size_t at, float v) {
    std::memcpy(&bytes[at], &v, 4);
}
void StatePutI(std::vector<uint8_t>& bytes, size_t at, int32_t v) {
    std::memcpy(&bytes[at], &v, 4);
}
// Writes the 16-bit result of MSG_PackFloat16 into two bytes at `at`, low byte first.
void StatePutPacked(std::vector<uint8_t>& bytes, size_t at, float v) {
    const uint16_t p = MSG_PackFloat16(v);
    bytes[at] = uint8_t(p);
    bytes[at + 1] = uint8_t(p >> 8);
}
// An all form whose float slots all hold `none`, with one slot set.
std::vector<uint8_t> StateFloatsAll(uint8_t type, int length, int first, int count, float none, int slot, float value) {
    std::vector<uint8_t> bytes = StateMsg(type, length);
    for (int i = 0; i < count; ++i)
        StatePutF(bytes, size_t(first + 4 * i), i == slot ? value : none);
    return bytes;
}
// Fills `count` bytes from offset 1 with 0xff, except the one at 1 + `slot`; later bytes stay
// zero. Example: StateBytesAll(0x35, 25, 8, 6, 2) sets byte 7 to 2, sets bytes 1..6 and 8 to 0xff,
// and leaves bytes 9..24 zero.
std::vector<uint8_t> StateBytesAll(uint8_t type, int length, int count, int slot, uint8_t value) {
    std::vector<uint8_t> bytes = StateMsg(type, length);
    for (int i = 0; i < count; ++i)
        bytes[size_t(1 + i)] = i == slot ? value : 0xff;
    return bytes;
}

std::vector<PlayerStateCase> MsgPlayerTest::Cases() {
    std::vector<PlayerStateCase> cases;
    {
        // Byte 8 holds the player, here 3. The int at offset 4 lands in g_PlacementValue, and the
        // floats at 12, 16 and 20 land in position x, position z and heading.
        auto b = StateMsg(0x28, 24);
        StatePutI(b, 4, -7);
        b[8] = 3;
        StatePutF(b, 12, 120.0f);
        StatePutF(b, 16, 340.0f);
        StatePutF(b, 20, 1.5f);
        cases.push_back({"placement", b, [] {
                             EXPECT_EQ(g_PlacementValue[3], -7);
                             EXPECT_EQ(g_NetPlayers[3].position[0], 120.0f);
                             EXPECT_EQ(g_NetPlayers[3].position[2], 340.0f);
                             EXPECT_EQ(g_NetPlayers[3].heading, 1.5f);
                         }});
    }
    {
        // The 132 bytes hold four runs of eight 4-byte values, at offsets 4, 36, 68 and 100.
        // Player 7's z comes from offset 68 + 28 = 96, which holds 2.0.
        auto b = StateMsg(0x29, 132);
        for (int i = 0; i < 8; ++i) {
            StatePutI(b, size_t(4 + 4 * i), 10 + i);
            StatePutF(b, size_t(36 + 4 * i), 1.0f);
            StatePutF(b, size_t(68 + 4 * i), 2.0f);
            StatePutF(b, size_t(100 + 4 * i), 0.5f);
        }
        cases.push_back({"placement of all", b, [] {
                             for (int i = 0; i < 8; ++i)
                                 EXPECT_EQ(g_PlacementValue[i], 10 + i);
                             EXPECT_EQ(g_NetPlayers[7].position[2], 2.0f);
                         }});
    }
    // Player 2 sends kind 20 and 5, the same pair the other fetch cases send. The lying object is
    // fetched into item slot 1, and that entry becomes the selection.
    cases.push_back({"select a lying object fetches it", {0x2c, 2, 20, 5}, [this] {
                         EXPECT_EQ(g_NetPlayers[2].selectedEntry, 1);
                         EXPECT_EQ(Player(2)->items[1].itemBod, lying);
                         EXPECT_EQ(Player(2)->selectedSlot, 1u);
                     }});
    // The 17 bytes are one byte per player at 1..8, then another at 9..16. Only player 1's first
    // byte is 20; every other byte is 0xff. Arrange puts player 1 on slot 2 beforehand, so the
    // selection's fall to slot 0 changes the fingerprint.
    cases.push_back({"select none of all", {0x2d, 0xff, 20, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                            0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
                     [this] {
                         EXPECT_EQ(g_NetPlayers[1].selectedEntry, 0);
                         EXPECT_EQ(g_NetPlayers[1].statusReceived, 1);
                         EXPECT_EQ(Player(1)->selectedSlot, 0u);
                     },
                     [this] { Player(1)->selectedSlot = 2; }});
    {
        // Byte 1 is player 1 and byte 2 the selected entry; bytes 3..10 are 20 followed by seven
        // 1s, and only the first of bytes 11..18 is set, to 5. Afterwards entry 1 holds the lying
        // object with kind 20. Entry 2 is empty with kind −1, and carried[0] is back in the world.
        auto b = StateMsg(0x2e, 19, {1, 1, 20, 1, 1, 1, 1, 1, 1, 1});
        for (int j = 0; j < 8; ++j)
            b[size_t(11 + j)] = j == 0 ? 5 : 0xff;
        cases.push_back({"inventory replaced", b, [this] {
                             EXPECT_EQ(Player(1)->items[1].itemBod, lying);
                             EXPECT_EQ(Player(1)->items[2].itemBod, nullptr);
                             EXPECT_EQ(g_NetPlayers[1].entryKinds[1], 20);
                             EXPECT_EQ(g_NetPlayers[1].entryKinds[2], -1);
                             EXPECT_EQ(g_NetPlayers[1].selectedEntry, 1);
                             EXPECT_EQ(WH_Object(carried[0])->where, WO_IN_WORLD);
                         }});
    }
    {
        // The 137 bytes begin with eight selected entries at 1..8, all 0. Then come 64 zero bytes,
        // and then eight 0xff bytes per player from offset 73 + 8·i. Player 1 ends with no object
        // in slot 1, and its entry 3 has kind −1.
        auto b = StateMsg(0x2f, 137);
        for (int i = 0; i < 8; ++i) {
            b[size_t(1 + i)] = 0;
            for (int j = 0; j < 8; ++j)
                b[size_t(73 + 8 * i + j)] = 0xff;
        }
        cases.push_back({"inventories of all emptied", b, [this] {
                             EXPECT_EQ(Player(1)->items[1].itemBod, nullptr);
                             EXPECT_EQ(g_NetPlayers[1].entryKinds[3], -1);
                         }});
    }
    // Byte 1 is the player and byte 2 the value.
    cases.push_back({"valueA", {0x30, 4, 9}, [] { EXPECT_EQ(g_NetPlayers[4].valueA, 9); }});
    // One value per player from byte 1. Player 7 takes 8, and its statusReceived stays 0.
    cases.push_back({"valueA of all changes only valueA", {0x31, 1, 2, 3, 4, 5, 6, 7, 8}, [] {
                         EXPECT_EQ(g_NetPlayers[7].valueA, 8);
                         EXPECT_EQ(g_NetPlayers[7].statusReceived, 0);
                     }});
    {
        // Byte 1 is player 3, x and z are packed at offsets 2 and 4, and the height is a float at
        // 8. transform.m[9], m[10] and m[11] hold x, height and z, as the NPC position case shows.
        auto b = StateMsg(0x32, 12, {3});
        StatePutPacked(b, 2, 640.0f);
        StatePutPacked(b, 4, 256.0f);
        StatePutF(b, 8, 12.5f);
        cases.push_back({"position", b, [this] {
                             EXPECT_EQ(g_NetPlayers[3].position[0], 640.0f);
                             EXPECT_EQ(g_NetPlayers[3].positionReceived, 1);
                             EXPECT_EQ(Player(3)->transform.m[10], 12.5f);
                         }});
    }
    {
        // The 68 bytes hold packed x at 2 + 2·i, packed z at 18 + 2·i and a float height at 36 +
        // 4·i. Player 5's x is 64 × (5 + 1) = 384.
        auto b = StateMsg(0x33, 68);
        for (int i = 0; i < 8; ++i) {
            StatePutPacked(b, size_t(2 + 2 * i), 64.0f * float(i + 1));
            StatePutPacked(b, size_t(18 + 2 * i), 32.0f);
            StatePutF(b, size_t(36 + 4 * i), 1.0f);
        }
        cases.push_back({"positions of all", b, [this] {
                             EXPECT_EQ(Player(5)->transform.m[9], 384.0f);
                             EXPECT_EQ(g_NetPlayers[5].position[2], 32.0f);
                         }});
    }
    // Player 2 sends the bytes 1, 3 and 1; orders A, B and D take them in that order. On a client
    // the character's turnCommand becomes 1.
    cases.push_back({"orders on a client", {0x34, 2, 1, 3, 1}, [this] {
                         EXPECT_EQ(g_NetPlayers[2].orderA, 1);
                         EXPECT_EQ(g_NetPlayers[2].orderB, 3);
                         EXPECT_EQ(g_NetPlayers[2].orderD, 1);
                         EXPECT_EQ(Player(2)->turnCommand, 1);
                     }});
    // Only the first run of eight bytes is filled. Player 6's orderA becomes 2, 0xff leaves the
    // other players alone, and player 5's statusReceived stays 0.
    cases.push_back({"orders of all", StateBytesAll(0x35, 25, 8, 6, 2), [] {
                         EXPECT_EQ(g_NetPlayers[6].orderA, 2);
                         EXPECT_EQ(g_NetPlayers[5].statusReceived, 0);
                     }});
    cases.push_back({"order E", {0x36, 1, 4}, [] { EXPECT_EQ(g_NetPlayers[1].orderE, 4); }});
    // Order E is also copied into the player's status.spareCommand.
    cases.push_back({"order E of all", StateBytesAll(0x37, 9, 8, 0, 5), [] {
                         EXPECT_EQ(g_NetPlayers[0].orderE, 5);
                         EXPECT_EQ(g_NetPlayers[0].status.spareCommand, 5);
                     }});
    {
        // The float at offset 4 sets both the net heading and the character's heading.
        auto b = StateMsg(0x38, 8, {3});
        StatePutF(b, 4, 3.0f);
        cases.push_back({"heading turns the AI", b, [this] {
                             EXPECT_EQ(g_NetPlayers[3].heading, 3.0f);
                             EXPECT_FLOAT_EQ(Player(3)->heading, 3.0f);
                         }});
    }
    // Player 6 turns to 2 while player 5, behind a −1, keeps its heading of 0.
    cases.push_back({"heading of all", StateFloatsAll(0x39, 36, 4, 8, -1.0f, 6, 2.0f), [this] {
                         EXPECT_EQ(g_NetPlayers[6].heading, 2.0f);
                         EXPECT_EQ(g_NetPlayers[5].heading, 0.0f);
                         EXPECT_FLOAT_EQ(Player(6)->heading, 2.0f);
                     }});
    cases.push_back({"order G", {0x3a, 1, 6}, [] { EXPECT_EQ(g_NetPlayers[1].orderG, 6); }});
    cases.push_back({"order G of all", StateBytesAll(0x3b, 9, 8, 7, 1), [] { EXPECT_EQ(g_NetPlayers[7].orderG, 1); }});
    {
        // The net state keeps 12.7, the AI takes the whole number 12, and the status shows 19
        // percent. The single form needs a level frame count of at least 6, as
        // HealthInTheFirstFramesAndOnTheHostsOwnCharacters shows.
        auto b = StateMsg(0x3c, 8, {4});
        StatePutF(b, 4, 12.7f);
        cases.push_back({"health", b, [this] {
                             EXPECT_FLOAT_EQ(g_NetPlayers[4].health, 12.7f);
                             EXPECT_EQ(PlayerAi(4)->health, 12.0f);
                             EXPECT_EQ(g_NetPlayers[4].status.healthPercent, 19);
                         }});
    }
    // Only player 1's slot holds 0. Player 2 keeps the full 64 behind a −1. On a client, player
    // 1's item in slot 1 leaves its hands.
    cases.push_back({"health of all at zero drops on a client", StateFloatsAll(0x3d, 36, 4, 8, -1.0f, 1, 0.0f),
                     [this] {
                         EXPECT_EQ(PlayerAi(1)->health, 0.0f);
                         EXPECT_EQ(PlayerAi(2)->health, 64.0f);
                         EXPECT_EQ(Player(1)->items[1].itemBod, nullptr) << "dropped";
                     }});
    // Player 1 uses entry 8. Arrange starts its health at 30 so that a rise is visible. The used
    // object is marked for removal, and entry 8 is cleared to kind −1.
    cases.push_back({"health pickup", {0x3e, 1, 8}, [this] {
                         EXPECT_GT(PlayerAi(1)->health, 30.0f);
                         EXPECT_TRUE(carried[1]->flags & BOD_FLAG_REMOVE);
                         EXPECT_EQ(g_NetPlayers[1].entryKinds[8], -1);
                     },
                     [this] { PlayerAi(1)->health = 30.0f; }});
    {
        // Byte 1 is player 2 and the int at offset 4 is the animation. On a client the die
        // animation brings the death flag, zero health and the stored animIndex.
        auto b = StateMsg(0x3f, 8, {2, 0, 40});
        StatePutI(b, 4, kDie);
        cases.push_back({"death animation kills on a client", b, [this] {
                             EXPECT_EQ(Player(2)->instance->animation, kDie);
                             EXPECT_EQ(Player(2)->deathFlagA, 1u);
                             EXPECT_EQ(PlayerAi(2)->health, 0.0f);
                             EXPECT_EQ(g_NetPlayers[2].animIndex, kDie);
                         }});
    }
    {
        // The 52 bytes hold one byte per player from offset 1, then animation ints at 20 + 4·i,
        // with −1 leaving a slot unchanged. b[3] is player 2's byte and becomes its loopMode.
        // Index 2 is "walk", not "die", so deathFlagA stays 0.
        auto b = StateMsg(0x40, 52);
        for (int i = 0; i < 8; ++i)
            StatePutI(b, size_t(20 + 4 * i), i == 2 ? 2 : -1);
        b[3] = 1;
        cases.push_back({"animation of all", b, [this] {
                             EXPECT_EQ(Player(2)->instance->animation, 2);
                             EXPECT_EQ(Player(2)->instance->loopMode, 1);
                             EXPECT_EQ(Player(2)->deathFlagA, 0u);
                         }});
    }
    {
        // Player 1 sends direct control 1, a byte 3 of 8 and a heading of 2.5 at offset 4; slot 2
        // ends up selected.
        auto b = StateMsg(0x41, 8, {1, 1, 8});
        StatePutF(b, 4, 2.5f);
        cases.push_back({"status A selects a carried object", b, [this] {
                             EXPECT_EQ(g_NetPlayers[1].directControl, 1);
                             EXPECT_EQ(Player(1)->directControl, 1u);
                             EXPECT_EQ(Player(1)->selectedSlot, 2u);
                             EXPECT_FLOAT_EQ(Player(1)->heading, 2.5f);
                         }});
    }
    {
        // Direct control is one byte per player at 1..8, then 0xff bytes at 9..16, then a float
        // per player at 20 + 4·i. Only player 3's byte is 1; 0xff leaves player 4 at 0.
        auto b = StateMsg(0x42, 52);
        for (int i = 0; i < 8; ++i) {
            b[size_t(1 + i)] = i == 3 ? 1 : 0xff;
            b[size_t(9 + i)] = 0xff;
            StatePutF(b, size_t(20 + 4 * i), 1.0f);
        }
        cases.push_back({"status A of all", b, [this] {
                             EXPECT_EQ(Player(3)->directControl, 1u);
                             EXPECT_EQ(Player(4)->directControl, 0u);
                         }});
    }
    // Nothing is checked for this type. The first test also exempts it from the
    // changed-fingerprint check.
    cases.push_back({"projectile on a client", {0x43, 1, 135}, [] {}});
    // The single form for player 1 and the all form for player 2 both fill orderF.
    cases.push_back({"status D", {0x44, 1, 3}, [] { EXPECT_EQ(g_NetPlayers[1].orderF, 3); }});
    cases.push_back({"status D of all", StateBytesAll(0x45, 9, 8, 2, 4), [] { EXPECT_EQ(g_NetPlayers[2].orderF, 4); }});
    // Player 2 sends 5 and 0xff. The lying object goes into item slot 1, while the selection stays
    // on slot 0, unlike the select case.
    cases.push_back({"ammunition refill takes a lying object", {0x46, 2, 5, 0xff}, [this] {
                         EXPECT_EQ(Player(2)->items[1].itemBod, lying);
                         EXPECT_EQ(Player(2)->selectedSlot, 0u);
                     }});
    // Status G fills orderC: the single form for player 1, the all form for player 5.
    cases.push_back({"status G", {0x47, 1, 3}, [] { EXPECT_EQ(g_NetPlayers[1].orderC, 3); }});
    cases.push_back({"status G of all", StateBytesAll(0x48, 9, 8, 5, 4), [] { EXPECT_EQ(g_NetPlayers[5].orderC, 4); }});
    // Player 3 is marked dead, deactivated and left at zero health.
    cases.push_back({"player down", {0x4d, 3}, [this] {
                         EXPECT_EQ(Player(3)->dead, 1u);
                         EXPECT_EQ(players[3]->active, 0u);
                         EXPECT_EQ(PlayerAi(3)->health, 0.0f);
                     }});
    // The byte at offset 4 holds 3 and the rest hold 0xff. Each other player is checked one by one
    // and stays alive.
    cases.push_back({"only the listed player goes down", StateBytesAll(0x4e, 9, 8, 3, 3), [this] {
                         EXPECT_EQ(Player(3)->dead, 1u);
                         for (int i : {0, 1, 2, 4, 5, 6, 7})
                             EXPECT_EQ(Player(i)->dead, 0u) << i;
                     }});
    cases.push_back({"status Q", {0x51, 2, 3}, [] { EXPECT_EQ(g_NetPlayers[2].memberIndex, 3); }});
    {
        // Bytes 1..8 list players, here only 6 followed by 0xff. Bytes 9..16 hold their values in
        // the same order, so player 6 takes 2.
        auto b = StateMsg(0x52, 17);
        for (int k = 0; k < 8; ++k)
            b[size_t(1 + k)] = k == 0 ? 6 : 0xff;
        b[9] = 2;
        cases.push_back({"status Q of listed", b, [] { EXPECT_EQ(g_NetPlayers[6].memberIndex, 2); }});
    }
    // A client takes action 10 for player 2. The rules for other actions are in
    // SetActionRulesOfHostAndClient.
    cases.push_back({"set action", {0x53, 2, 10}, [this] { EXPECT_EQ(Player(2)->head.action, 10u); }});
    // Player 1 sends 32, 8 and 9, and arrange fills net entries 1..3 with carried[0..2]. Dropping
    // carried[1] moves carried[2] down into slot 2, which is selected afterwards.
    cases.push_back({"drop a carried object", {0x54, 1, 32, 8, 9}, [this] {
                         EXPECT_EQ(WH_Object(carried[1])->where, WO_IN_WORLD);
                         EXPECT_EQ(Player(1)->items[2].itemBod, carried[2]) << "entries close up";
                         EXPECT_EQ(Player(1)->selectedSlot, 2u);
                     },
                     [this] {
                         for (int e = 1; e <= 3; ++e)
                             g_NetPlayers[1].entryObjects[e] = carried[e - 1];
                     }});
    // Player 1 followed by six zero bytes empties its item slot 1.
    cases.push_back({"drop all", {0x55, 1, 0, 0, 0, 0, 0, 0}, [this] {
                         EXPECT_EQ(Player(1)->items[1].itemBod, nullptr);
                     }});
    {
        // On the host the floats at offsets 4, 8 and 12 go into player 3's motion, and its AI's
        // aiDrives becomes 1.
        auto b = StateMsg(0x56, 16, {3});
        StatePutF(b, 4, 100.0f);
        StatePutF(b, 8, 0.0f);
        StatePutF(b, 12, 200.0f);
        cases.push_back({"order point on the host", b, [this] {
                             EXPECT_EQ(g_NetPlayers[3].motion[2], 200.0f);
                             EXPECT_EQ(PlayerAi(3)->aiDrives, 1);
                         },
                         {}, true});
    }
    // Player 2 takes over npcs[0]. The NPC is deactivated and marked dead, and player 2 ends at z
    // 500.
    cases.push_back({"NPC take-over", {0x58, 2, 0}, [this] {
                         EXPECT_EQ(npcs[0]->active, 0u);
                         EXPECT_EQ(Npc()->dead, 1u);
                         EXPECT_EQ(Player(2)->transform.m[11], 500.0f);
                     }});
    // The character died in the turbine's pull (actions 50 and 51 hold it busy); revived, it is
    // free to act again.
    cases.push_back({"revive", {0x59, 2}, [this] {
                         EXPECT_EQ(players[2]->active, 1u);
                         EXPECT_EQ(Player(2)->dead, 0u);
                         EXPECT_EQ(Player(2)->busy, 0u);
                     },
                     [this] {
                         // The pull start must make player 2 busy, and the ASSERT stops the case
                         // otherwise. The busy check after the revive therefore tests a character
                         // that really was busy.
                         ACT_LevelPullStart(players[2], Player(2));
                         ASSERT_EQ(Player(2)->busy, 1u);
                         players[2]->active = 0;
                         Player(2)->dead = 1;
                     }});
    // SetUp armed every player, so turning the flag off is a change; turning it on needs arrange
    // to clear it first.
    cases.push_back({"position flag off", {0x5a, 2}, [] { EXPECT_EQ(g_NetPlayers[2].respawnArmed, 0); }});
    cases.push_back({"position flag on", {0x5b, 2}, [] { EXPECT_EQ(g_NetPlayers[2].respawnArmed, 1); },
                     [] { g_NetPlayers[2].respawnArmed = 0; }});
    {
        // Byte 1 is NPC 0. The floats at 4, 8 and 12 give x, height and z, and the float at 16
        // gives the heading. The int at 20 is the animation time, which goes to both the model's
        // startTime and the net NPC state.
        auto b = StateMsg(0x5c, 24, {0});
        StatePutF(b, 4, 10.0f);
        StatePutF(b, 8, 2.0f);
        StatePutF(b, 12, 30.0f);
        StatePutF(b, 16, 1.0f);
        StatePutI(b, 20, 777);
        cases.push_back({"NPC place", b, [this] {
                             EXPECT_EQ(Npc()->transform.m[11], 30.0f);
                             EXPECT_EQ(Npc()->heading, 1.0f);
                             EXPECT_EQ(Npc()->instance->startTime, 777);
                             EXPECT_EQ(g_NetNpcs[0].animTime, 777);
                         }});
    }
    {
        // 404 = 4 + 5 × 80 bytes, five runs of twenty 4-byte values. Only the first run, at 4..83,
        // is filled, and it moves both NPCs' x to 40. npcs[1] answers to index 19, as the NPC down
        // case shows.
        auto b = StateMsg(0x5d, 404);
        for (int k = 0; k < 20; ++k)
            StatePutF(b, size_t(4 + 4 * k), 40.0f);
        cases.push_back({"NPC place of all moves all", b, [this] {
                             EXPECT_EQ(Npc()->transform.m[9], 40.0f);
                             EXPECT_EQ(WH_Character(npcs[1])->transform.m[9], 40.0f);
                         }});
    }
    // Index 19 is the last of twenty and belongs to npcs[1].
    cases.push_back({"NPC down", {0x5e, 19}, [this] {
                         EXPECT_EQ(WH_Character(npcs[1])->dead, 1u);
                         EXPECT_EQ(g_NetNpcs[19].dead, 1);
                     }});
    // Twenty bytes from offset 1. NPC 0's byte is 0 and the rest are 0xff, so only npcs[0] dies.
    cases.push_back({"NPC down of all", StateBytesAll(0x5f, 21, 20, 0, 0), [this] {
                         EXPECT_EQ(Npc()->dead, 1u);
                         EXPECT_EQ(WH_Character(npcs[1])->dead, 0u);
                     }});
    {
        // Packed x and z at offsets 2 and 4 move NPC 0, and its idle AI goes back to state 0.
        auto b = StateMsg(0x62, 6, {0});
        StatePutPacked(b, 2, 96.0f);
        StatePutPacked(b, 4, 48.0f);
        cases.push_back({"NPC ground re-initialises an idle AI", b, [this] {
                             EXPECT_EQ(Npc()->transform.m[9], 96.0f);
                             EXPECT_EQ(Npc()->transform.m[11], 48.0f);
                             EXPECT_EQ(NpcAi()->state, 0u);
                         }});
    }
    {
        // 82 = 2 + 2 × 40 bytes: packed x at 2 + 2·k and packed z at 42 + 2·k. npcs[1] is k = 19,
        // with its z at offset 80.
        auto b = StateMsg(0x63, 82);
        for (int k = 0; k < 20; ++k) {
            StatePutPacked(b, size_t(2 + 2 * k), 8.0f);
            StatePutPacked(b, size_t(42 + 2 * k), 16.0f);
        }
        cases.push_back({"NPC ground of all", b, [this] { EXPECT_EQ(WH_Character(npcs[1])->transform.m[11], 16.0f); }});
    }
    {
        auto b = StateMsg(0x64, 8, {0});
        StatePutF(b, 4, 7.5f);
        cases.push_back({"NPC height", b, [this] { EXPECT_EQ(Npc()->transform.m[10], 7.5f); }});
    }
    // Every slot here holds 3.0, the none value included, so npcs[1] in slot 19 moves to height 3.
    cases.push_back({"NPC height of all", StateFloatsAll(0x65, 84, 4, 20, 3.0f, 19, 3.0f),
                     [this] { EXPECT_EQ(WH_Character(npcs[1])->transform.m[10], 3.0f); }});
    {
        // Packed x at offset 2, a float height at 4, and packed z at 8.
        auto b = StateMsg(0x66, 12, {0});
        StatePutPacked(b, 2, 2.0f);
        StatePutF(b, 4, 1.0f);
        StatePutPacked(b, 8, 4.0f);
        cases.push_back({"NPC position", b, [this] {
                             EXPECT_EQ(Npc()->transform.m[9], 2.0f);
                             EXPECT_EQ(Npc()->transform.m[10], 1.0f);
                             EXPECT_EQ(Npc()->transform.m[11], 4.0f);
                         }});
    }
    {
        // The 164 bytes hold packed x at 2 + 2·k, float heights at 44 + 4·k and packed z at 124 +
        // 2·k; bytes 42 and 43 stay zero. npcs[1] takes its height of 5 from offset 44 + 76 = 120.
        auto b = StateMsg(0x67, 164);
        for (int k = 0; k < 20; ++k) {
            StatePutPacked(b, size_t(2 + 2 * k), 2.0f);
            StatePutF(b, size_t(44 + 4 * k), 5.0f);
            StatePutPacked(b, size_t(124 + 2 * k), 4.0f);
        }
        cases.push_back({"NPC position of all", b, [this] { EXPECT_EQ(WH_Character(npcs[1])->transform.m[10], 5.0f); }});
    }
    {
        auto b = StateMsg(0x68, 8, {0});
        StatePutF(b, 4, 0.75f);
        cases.push_back({"NPC heading", b, [this] { EXPECT_FLOAT_EQ(Npc()->heading, 0.75f); }});
    }
    // Every other slot holds −1. npcs[1] turns to 0.5, and NPC 0's net heading stays 0.
    cases.push_back({"NPC heading of all", StateFloatsAll(0x69, 84, 4, 20, -1.0f, 19, 0.5f), [this] {
                         EXPECT_FLOAT_EQ(WH_Character(npcs[1])->heading, 0.5f);
                         EXPECT_EQ(g_NetNpcs[0].heading, 0.0f);
                     }});
    {
        // The int at offset 4 goes to the model's startTime.
        auto b = StateMsg(0x6a, 8, {0});
        StatePutI(b, 4, 1234);
        cases.push_back({"NPC animation word", b, [this] { EXPECT_EQ(Npc()->instance->startTime, 1234); }});
    }
    {
        // 84 bytes hold one int per NPC from offset 4, with −1 in the slots left alone.
        auto b = StateMsg(0x6b, 84);
        for (int k = 0; k < 20; ++k)
            StatePutI(b, size_t(4 + 4 * k), k == 0 ? 55 : -1);
        cases.push_back({"NPC animation word of all", b, [this] { EXPECT_EQ(Npc()->instance->startTime, 55); }});
    }
    {
        // NPC 0 with byte 2 = 1 and animation 2 at offset 4; both the model and the net NPC state
        // take index 2. The next case differs only in byte 2 being 0.
        auto b = StateMsg(0x6c, 8, {0, 1});
        StatePutI(b, 4, 2);
        cases.push_back({"NPC animation", b, [this] {
                             EXPECT_EQ(Npc()->instance->animation, 2);
                             EXPECT_EQ(g_NetNpcs[0].animIndex, 2);
                         }});
    }
    {
        // A zombie that rose again on the host plays its climb: the down message's dead flag, which
        // keeps this machine's AI off the copy, goes.
        auto b = StateMsg(0x6c, 8, {0, 0});
        StatePutI(b, 4, 2);
        cases.push_back({"NPC animation on a client clears the dead flag of a down", b,
                         [this] {
                             EXPECT_EQ(Npc()->dead, 0u);
                             EXPECT_EQ(Npc()->deathFlagB, 0u);
                         },
                         [this] {
                             // The NPC is set dead with both death flags but still has health 68.
                             Npc()->dead = Npc()->deathFlagA = Npc()->deathFlagB = 1;
                             NpcAi()->health = 68.0f;
                         }});
    }
    {
        // 104 = 24 + 20 × 4 bytes, with animation ints per NPC from offset 24. NPC 0 gets kDie and
        // the rest get −1. On a client the die animation zeroes its health and sets dead and
        // deathFlagB.
        auto b = StateMsg(0x6d, 104);
        for (int k = 0; k < 20; ++k)
            StatePutI(b, size_t(24 + 4 * k), k == 0 ? kDie : -1);
        cases.push_back({"NPC death animation on a client", b, [this] {
                             EXPECT_EQ(Npc()->instance->animation, kDie);
                             EXPECT_EQ(NpcAi()->health, 0.0f);
                             EXPECT_EQ(Npc()->dead, 1u);
                             EXPECT_EQ(Npc()->deathFlagB, 1u);
                         }});
    }
    // From SetUp's state, the check looks only at aiDrives becoming 1.
    cases.push_back({"NPC revive", {0x6e, 0}, [this] { EXPECT_EQ(NpcAi()->aiDrives, 1); }});
    // The copy of a zombie killed on the host: out of the world, dead, its AI off and, living here
    // while out of the world, in the player idle action. Risen, it stands in the world again, alive,
    // in the AI's action, driven by its AI as the host's is.
    cases.push_back({"NPC revive puts a downed copy back in the world", {0x6e, 0},
                     [this] {
                         EXPECT_EQ(npcs[0]->active, 1u);
                         EXPECT_EQ(Npc()->dead, 0u);
                         EXPECT_EQ(Npc()->head.action, uint32_t(ACTION_AI));
                         EXPECT_EQ(NpcAi()->aiDrives, 1);
                         EXPECT_GE(NpcAi()->health, 1.0f);
                     },
                     [this] {
                         // Each field set here is one that the check expects to find reversed.
                         npcs[0]->active = 0;
                         Npc()->dead = Npc()->deathFlagA = Npc()->deathFlagB = 1;
                         Npc()->head.action = ACTION_PLAYER_IDLE;
                         NpcAi()->aiDrives = 0;
                         NpcAi()->health = 0.0f;
                     }});
    {
        // Arrange sets aiDrives to 1, so its drop to 0 at zero health shows.
        auto b = StateMsg(0x6f, 8, {0});
        StatePutF(b, 4, 0.0f);
        cases.push_back({"NPC health zero hands movement back", b, [this] {
                             EXPECT_EQ(NpcAi()->health, 0.0f);
                             EXPECT_EQ(NpcAi()->aiDrives, 0);
                         },
                         [this] { NpcAi()->aiDrives = 1; }});
    }
    // NPC 0 gets 12.7 among −1 slots and keeps the whole number 12.
    cases.push_back({"NPC health of all truncates", StateFloatsAll(0x70, 84, 4, 20, -1.0f, 0, 12.7f),
                     [this] { EXPECT_EQ(NpcAi()->health, 12.0f); }});
    {
        // Floats at offsets 4, 8 and 12. An x of 300 and a z of 400 put the AI in AI_WALK with
        // steerZ 400.
        auto b = StateMsg(0x71, 16, {0});
        StatePutF(b, 4, 300.0f);
        StatePutF(b, 8, -1.0f);
        StatePutF(b, 12, 400.0f);
        cases.push_back({"NPC move to", b, [this] {
                             EXPECT_EQ(NpcAi()->state, uint32_t(AI_WALK));
                             EXPECT_EQ(NpcAi()->steerZ, 400.0f);
                         }});
    }
    {
        // -1.0 in x: the NPC walks nowhere on the host (the periodic refresh of a non-walking NPC,
        // or its walk's end): the walk ends here too instead of heading for (-1, -1).
        auto b = StateMsg(0x71, 16, {0});
        StatePutF(b, 4, -1.0f);
        StatePutF(b, 8, -1.0f);
        StatePutF(b, 12, -1.0f);
        cases.push_back({"NPC move to nowhere ends the walk", b,
                         [this] {
                             EXPECT_EQ(NpcAi()->state, uint32_t(AI_IDLE));
                             EXPECT_NE(NpcAi()->steerX, -1.0f);
                         },
                         [this] {
                             // A walk toward (300, 400) is under way, so ending it changes the
                             // state, and the steer target must not become −1.
                             NpcAi()->state = AI_WALK;
                             NpcAi()->steerX = 300.0f;
                             NpcAi()->steerZ = 400.0f;
                         }});
    }
    // Of the 244 bytes, only twenty floats at 4..83 are written: NPC 0's is 50 and the rest are
    // −1. The bytes after them stay zero, and NPC 0's steerX takes the 50.
    cases.push_back({"NPC move to of all", StateFloatsAll(0x72, 244, 4, 20, -1.0f, 0, 50.0f),
                     [this] { EXPECT_EQ(NpcAi()->steerX, 50.0f); }});
    // NPC 0 attacks player 2. Its state becomes AI_ATTACK, and its target is player 2's AI.
    cases.push_back({"NPC attack", {0x73, 0, 2}, [this] {
                         EXPECT_EQ(NpcAi()->state, uint32_t(AI_ATTACK));
                         EXPECT_EQ(NpcAi()->target, PlayerAi(2));
                     }});
    // One byte per NPC; NPC 0's target becomes player 3.
    cases.push_back({"NPC attack of all", StateBytesAll(0x74, 21, 20, 0, 3),
                     [this] { EXPECT_EQ(NpcAi()->target, PlayerAi(3)); }});
    // NPC 0 takes action 12.
    cases.push_back({"NPC action", {0x75, 0, 12}, [this] { EXPECT_EQ(Npc()->head.action, 12u); }});
    return cases;
}

// The case count is read once. Each case then gets a torn-down and freshly set-up fixture and a
// freshly built copy of its row, so no case sees another's changes.
TEST_F(MsgPlayerTest, EachTypeAtItsExactLengthChangesWhatItCarries) {
    const size_t count = Cases().size();
    for (size_t i = 0; i < count; ++i) {
        TearDown();
        SetUp();
        const PlayerStateCase c = Cases()[i];
        SCOPED_TRACE(c.what);
        // The catalogue is indexed by the type byte. This keeps every row at exactly its type's
        // minimum length, so the short test is exactly one byte short.
        ASSERT_EQ(c.bytes.size(), size_t(kMsgCatalogue[c.bytes[0]].minLength)) << "the layout's length";
        Arrange(c);
        // The fingerprint is taken after Arrange, so the setup's own changes don't count as the
        // message's.
        const std::string before = WideFingerprint();
        Receive(c.bytes);
        if (c.bytes[0] != 0x43) {  // the projectile shows only in the call
            EXPECT_TRUE(WideFingerprint() != before) << "the message changed nothing";
        }
        c.check();
    }
}

// Uses the same rows, one byte short: Receive's result must be empty and the fingerprint
// unchanged. Types the catalogue marks with levelGuard are then sent whole with inLevel at 0, and
// they must also change nothing.
TEST_F(MsgPlayerTest, EachTypeOneByteShortOrOutsideALevelChangesNothing) {
    const size_t count = Cases().size();
    for (size_t i = 0; i < count; ++i) {
        TearDown();
        SetUp();
        const PlayerStateCase c = Cases()[i];
        SCOPED_TRACE(c.what);
        Arrange(c);
        const std::string before = WideFingerprint();
        // Receive is given a length one less than the bytes the vector holds.
        EXPECT_TRUE(Receive(c.bytes, int(c.bytes.size()) - 1).empty());
        EXPECT_TRUE(WideFingerprint() == before);
        if (kMsgCatalogue[c.bytes[0]].levelGuard) {
            g_Match.inLevel = 0;
            EXPECT_TRUE(Receive(c.bytes).empty());
            // inLevel goes back to 1 before the comparison, as it was when `before` was taken.
            g_Match.inLevel = 1;
            EXPECT_TRUE(WideFingerprint() == before);
        }
    }
}

TEST_F(MsgPlayerTest, ValuesOutsideTheirTablesChangeNothing) {
    // For the all forms (length above 20), every 4-byte slot from offset 4 is set to −1 first.
    // Example: health(0x3d, 36, 8, 1, x) fills 4..32 with −1 and then puts x at 8, player 1's
    // slot. The index byte at offset 1 lies before the first slot.
    auto health = [](uint8_t type, int length, size_t at, uint8_t index, float value) {
        std::vector<uint8_t> b = StateMsg(type, length, {index});
        if (length > 20)
            for (int k = 0; k < (length - 4) / 4; ++k)
                StatePutF(b, size_t(4 + 4 * k), -1.0f);
        StatePutF(b, at, value);
        return b;
    };
    // For the two all forms, every slot from the first one, at `at` − 4·index, to the end is set
    // to −1 first. Example: anim(0x40, 52, 28, 2, 6) fills 20..48 with −1 and then puts 6, one
    // past the last animation, at 28 for player 2.
    auto anim = [](uint8_t type, int length, size_t at, uint8_t index, int32_t value) {
        std::vector<uint8_t> b = StateMsg(type, length, {index});
        if (type == 0x40 || type == 0x6d)
            for (size_t k = at - 4 * index; k + 4 <= b.size(); k += 4)
                StatePutI(b, k, -1);
        StatePutI(b, at, value);
        return b;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each row sends a value just past its table: actions above 100, animation 6 or −5, selected
    // entry 9, player 8 of 0..7, NPC 20 of 0..19, and attack target 9.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
        {"action 101", {0x53, 2, 101}},
        {"action 255", {0x53, 2, 255}},
        {"NPC action 101", {0x75, 0, 101}},
        {"player animation at the count", anim(0x3f, 8, 4, 2, kAnimations)},
        {"player animation negative", anim(0x3f, 8, 4, 2, -5)},
        {"all-form animation at the count", anim(0x40, 52, 28, 2, kAnimations)},
        {"NPC animation at the count", anim(0x6c, 8, 4, 0, kAnimations)},
        {"all-form NPC animation at the count", anim(0x6d, 104, 24, 0, kAnimations)},
        {"selected entry 9", StateMsg(0x2e, 19, {1, 9, 20, 0, 0, 0, 0, 0, 0, 0, 5})},
        {"all-form selected entry 9", StateMsg(0x2f, 137, {9, 9, 9, 9, 9, 9, 9, 9})},
        {"player index 8", StateMsg(0x3c, 8, {8})},
        {"NPC index 20", {0x5e, 20}},
        {"attack target 9", {0x73, 0, 9}},
    };
    // Each of the four values goes into all four health forms, which adds sixteen rows.
    for (float bad : {nan, inf, -inf, 1e30f}) {
        const std::string name = "health " + std::to_string(bad);
        cases.push_back({name + " single", health(0x3c, 8, 4, 1, bad)});
        cases.push_back({name + " all", health(0x3d, 36, 8, 1, bad)});
        cases.push_back({name + " NPC", health(0x6f, 8, 4, 0, bad)});
        cases.push_back({name + " NPC all", health(0x70, 84, 4, 0, bad)});
    }
    // Every row runs once as a client and once as the host, each on a freshly set-up fixture, and
    // must leave the fingerprint unchanged.
    for (bool host : {false, true}) {
        for (const auto& c : cases) {
            TearDown();
            SetUp();
            WH_SetNetworkGame(host, 0, 8);
            MSG_RebuildFrameCache();
            SCOPED_TRACE(c.first + (host ? " on the host" : " on a client"));
            const std::string before = WideFingerprint();
            Receive(c.second);
            EXPECT_TRUE(WideFingerprint() == before);
        }
    }
}

// Health beyond what a whole number holds is dropped above; finite values within it are clamped
// to the range of the character: a player's full health is 64, a network game's zombie starts
// with 68 (its variant's 64 and 4 more), which every client must take as the host has it.
TEST_F(MsgPlayerTest, FiniteHealthIsClampedToItsRange) {
    // One fixture runs all seven rows. The frame count of 6 passes the first frames' guard of the
    // single player form. Both healths start at 30 before each row, so the kept value comes from
    // the message. Example: 100 sent to an NPC keeps 68, 68 sent to player 3 keeps 64, and −3
    // keeps 0.
    struct Case {
        uint8_t type;
        float sent, kept;
    };
    for (const Case& c : {Case{0x6f, 68.0f, 68.0f}, Case{0x6f, 100.0f, 68.0f}, Case{0x6f, -3.0f, 0.0f},
                          Case{0x70, 68.0f, 68.0f}, Case{0x70, 100.0f, 68.0f}, Case{0x3c, 68.0f, 64.0f},
                          Case{0x3c, -3.0f, 0.0f}}) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.sent));
        g_LevelFrameCount = 6;
        NpcAi()->health = PlayerAi(3)->health = 30.0f;
        const bool all = c.type == 0x70;
        // The player form addresses player 3 and the NPC forms address NPC 0; the all form puts
        // the value in NPC 0's slot among −1s.
        auto b = all ? StateFloatsAll(0x70, 84, 4, 20, -1.0f, 0, c.sent) : StateMsg(c.type, 8, {uint8_t(c.type == 0x3c ? 3 : 0)});
        if (!all)
            StatePutF(b, 4, c.sent);
        Receive(b);
        EXPECT_EQ(c.type == 0x3c ? PlayerAi(3)->health : NpcAi()->health, c.kept);
    }
}

TEST_F(MsgPlayerTest, SetActionRulesOfHostAndClient) {
    struct ActionCase {
        const char* what;
        bool host;
        int current;
        int action;
        int expected;
    };
    // Each row sets its role and current action before sending, so none depends on the row before.
    // The host refuses 65 from a client, and a client takes 51 as 50 unless it is already in 50.
    // 84 is refused while in 86, and a host in 65 accepts only 10.
    const ActionCase cases[] = {
        {"host ignores a client's 65", true, 0, 65, 0},
        {"client applies the host's 65", false, 0, 65, 65},
        {"51 becomes 50 first", false, 0, 51, 50},
        {"51 while in 50 applies", false, 50, 51, 51},
        {"84 while in 86 is ignored", false, 86, 84, 86},
        {"host in 65 takes only 10", true, 65, 12, 65},
        {"host in 65 takes 10", true, 65, 10, 10},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.what);
        WH_SetNetworkGame(c.host, 0, 8);
        MSG_RebuildFrameCache();
        Player(2)->head.action = uint32_t(c.current);
        Receive({0x53, 2, uint8_t(c.action)});
        EXPECT_EQ(int(Player(2)->head.action), c.expected);
    }
}

TEST_F(MsgPlayerTest, PositionCorrectionsOfASteeredCharacter) {
    // Player 0 belongs to this machine (slot 0) and is steered directly.
    g_MsgPlayerFlags[0] = 1;
    Player(0)->playerId = 0;
    MSG_RebuildFrameCache();
    // Player 0 starts at (256, 256). An x of 288 is 32 away and is refused; 384 is 128 away and is
    // taken.
    g_NetPlayers[0].position[0] = 256.0f;
    g_NetPlayers[0].position[2] = 256.0f;
    auto single = [](float x) {
        auto b = StateMsg(0x32, 12, {0});
        StatePutPacked(b, 2, x);
        StatePutPacked(b, 4, 256.0f);
        return b;
    };
    Receive(single(288.0f));
    EXPECT_EQ(g_NetPlayers[0].positionReceived, 0) << "within 60 units a client keeps its own";
    Receive(single(384.0f));
    EXPECT_EQ(g_NetPlayers[0].positionReceived, 1) << "beyond, the host's position holds";
    EXPECT_EQ(Player(0)->transform.m[9], 384.0f);

    // A dead character always follows.
    g_NetPlayers[0].positionReceived = 0;
    // With health 0 the character is dead. 392 is only 8 from the 384 just taken, yet it is
    // applied.
    PlayerAi(0)->health = 0.0f;
    Receive(single(392.0f));
    EXPECT_EQ(g_NetPlayers[0].positionReceived, 1);
}

TEST_F(MsgPlayerTest, HealthInTheFirstFramesAndOnTheHostsOwnCharacters) {
    // Health 20 for player 3 is sent at frame 5 and again at frame 6; only the frame count changes
    // between the two.
    auto b = StateMsg(0x3c, 8, {3});
    StatePutF(b, 4, 20.0f);
    g_LevelFrameCount = 5;
    Receive(b);
    EXPECT_EQ(PlayerAi(3)->health, 64.0f) << "below frame 6 the single form is ignored";
    g_LevelFrameCount = 6;
    Receive(b);
    EXPECT_EQ(PlayerAi(3)->health, 20.0f);

    // As the host, with player 0's id set to 0, the same message retargeted to player 0 is
    // refused.
    WH_SetNetworkGame(true, 0, 8);
    Player(0)->playerId = 0;
    MSG_RebuildFrameCache();
    b[1] = 0;
    Receive(b);
    EXPECT_EQ(PlayerAi(0)->health, 64.0f) << "the host keeps the health of its own characters";
}

// The kill that ends a match: the host sends its match end (0x0f) and, after it in the same frame,
// the victim's last health. The match end starts this machine's level frame count again (its end
// screen's wait), and the health must still be taken: the first frames' guard is the level
// start's. A client that dropped it drew the victim standing at its old health while the host
// had it dead, until the periodic health refresh ten seconds on.
TEST_F(MsgPlayerTest, HealthOfTheFrameTheMatchEndsIsTaken) {
    // Before the match end message, each row resets health to 64, matchEnded to 0 and the frame
    // count to 50, well past the guard.
    struct Case {
        const char* name;
        std::vector<uint8_t> health;
    } cases[] = {{"single", StateMsg(0x3c, 8, {3})}, {"all", StateFloatsAll(0x3d, 36, 4, 8, -1.0f, 3, 0.0f)}};
    StatePutF(cases[0].health, 4, 0.0f);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerAi(3)->health = 64.0f;
        g_Match.matchEnded = 0;
        g_LevelFrameCount = 50;
        Receive({0x0f, 0, 1, 0});
        ASSERT_EQ(g_Match.matchEnded, 1);
        ASSERT_LT(g_LevelFrameCount, 5) << "the end screen's count starts again";
        Receive(c.health);
        EXPECT_EQ(PlayerAi(3)->health, 0.0f) << "the victim's health of the end's frame";
    }
    // At a level start the guard holds.
    g_Match.matchEnded = 0;
    // With matchEnded at 0 and the count at 0, the single zero-health message is refused and the
    // victim keeps 64.
    PlayerAi(3)->health = 64.0f;
    g_LevelFrameCount = 0;
    Receive(cases[0].health);
    EXPECT_EQ(PlayerAi(3)->health, 64.0f);
}

// An attacking NPC takes the host's ground and position on every back end: on the online service
// too, where a client left alone would keep its attacker where it was while the host's walks on.
TEST_F(MsgPlayerTest, NpcGroundAndPositionMoveAnAttackerOnEveryService) {
    // The network mode is saved here and restored at the end. In between, both modes run both
    // types on one fixture, each time starting NPC 0 at x = z = 0, attacking and alive at 10
    // health.
    const int modeBefore = g_Net.mode;
    for (const int mode : {NET_MODE_DIRECTPLAY, NET_MODE_ONLINE}) {
        for (const uint8_t type : {uint8_t(0x62), uint8_t(0x66)}) {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(type));
            g_Net.mode = mode;
            Npc()->transform.m[9] = Npc()->transform.m[11] = 0.0f;
            NpcAi()->state = AI_ATTACK;
            NpcAi()->health = 10.0f;
            // Ground (0x62) is 6 bytes with packed z at offset 4. Position (0x66) is 12 bytes with
            // a float height of 0 at 4 and packed z at 8. Both carry an x of 96 at offset 2.
            auto b = StateMsg(type, type == 0x62 ? 6 : 12, {0});
            StatePutPacked(b, 2, 96.0f);
            if (type == 0x62) {
                StatePutPacked(b, 4, 48.0f);
            } else {
                StatePutF(b, 4, 0.0f);
                StatePutPacked(b, 8, 48.0f);
            }
            Receive(b);
            EXPECT_EQ(Npc()->transform.m[9], 96.0f);
            EXPECT_EQ(Npc()->transform.m[11], 48.0f);
            EXPECT_EQ(NpcAi()->state, uint32_t(AI_ATTACK)) << "the attack goes on";
        }
    }
    g_Net.mode = modeBefore;
}
}  // namespace

namespace {
// A falling character (action 65) on a client follows the host's height only within 20 units of
// the height it holds: the fall is followed, a jump to another floor is not.
TEST_F(MsgPlayerTest, AFallingCharacterOnAClientTakesHeightsWithinTwentyUnits) {
    // Player 2 is falling (action 65), and each row restores its height to 100 and clears
    // positionReceived. Example: 85 is 15 below and taken; 79 is 21 below and 121 is 21 above, and
    // both are refused; 119.5 is 19.5 above and taken.
    Player(2)->head.action = 65;
    g_NetPlayers[2].position[1] = 100.0f;
    struct HeightCase {
        float y;
        bool applied;
    };
    for (const HeightCase& c : {HeightCase{85.0f, true}, HeightCase{79.0f, false}, HeightCase{121.0f, false},
                                HeightCase{119.5f, true}}) {
        SCOPED_TRACE(c.y);
        g_NetPlayers[2].position[1] = 100.0f;
        g_NetPlayers[2].positionReceived = 0;
        auto b = StateMsg(0x32, 12, {2});
        StatePutPacked(b, 2, 512.0f);
        StatePutPacked(b, 4, 512.0f);
        StatePutF(b, 8, c.y);
        Receive(b);
        EXPECT_EQ(g_NetPlayers[2].positionReceived, c.applied ? 1 : 0);
    }
}

// The all form of the weapon selection (never sent) fetches an object that was neither cleared
// nor dropped this frame and selects its entry, as the single form does.
TEST_F(MsgPlayerTest, TheAllFormSelectionFetchesAndSelectsLikeTheSingleForm) {
    // Bytes 1..8 and 9..16 hold one byte per player. Only player 3 has values, 20 and 5, the same
    // pair the single form sends, and it ends with the lying object in slot 1, selected.
    auto b = StateMsg(0x2d, 17);
    for (int i = 0; i < 8; ++i) {
        b[size_t(1 + i)] = i == 3 ? 20 : 0xff;
        b[size_t(9 + i)] = i == 3 ? 5 : 0xff;
    }
    Receive(b);
    EXPECT_EQ(Player(3)->items[1].itemBod, lying);
    EXPECT_EQ(Player(3)->selectedSlot, 1u);
    EXPECT_EQ(g_NetPlayers[3].selectedEntry, 1);
}
}  // namespace

namespace {
// Action 70 on level 12 (the x-ray room) received for a player ('S') or an NPC ('u') on a client
// starts the bleed and remembers the skin that the character gets back afterwards: the skin it
// wears, unless that is already the x-ray skin, whose wearer keeps the skin remembered before it.
TEST_F(MsgPlayerTest, TheXrayActionRemembersTheSkinWornBeforeTheXraySkin) {
    // Only `own` is expected at the end. `xray` is worn in two rows, and `earlier` is a remembered
    // skin that the own skin replaces while an earlier bleed still runs.
    SkinTexture own{}, xray{}, earlier{};
    std::strcpy(own.name, "zed");
    std::strcpy(xray.name, "skeleton");
    std::strcpy(earlier.name, "zed2");
    constexpr uint32_t kNow = 50000;
    struct Case {
        const char* what;
        bool npc;
        SkinTexture* wearing;
        int32_t effectEnd;  // the end of an effect that started earlier
        SkinTexture* rememberedBefore;
    } cases[] = {
        {"'S', own skin", false, &own, int32_t(kNow - 1), nullptr},
        {"'S', the x-ray skin", false, &xray, int32_t(kNow - 1), &own},
        {"'S', own skin while an earlier bleed runs", false, &own, int32_t(kNow + 5000), &earlier},
        {"'u', the x-ray skin", true, &xray, int32_t(kNow - 1), &own},
        {"'u', own skin while an earlier bleed runs", true, &own, int32_t(kNow + 5000), &earlier},
    };
    // The chosen level and the clock are set once for all rows, and the level is put back at the
    // end.
    const int32_t savedLevel = g_ChosenLevel;
    g_ChosenLevel = 12;
    // With the clock at 50000, an effect end of 49999 has passed and one of 55000 is still
    // running. Every row expects the new end at 52000.
    g_GameClock.nowMs = kNow;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Player rows use player 2 and type 0x53; NPC rows use NPC 0 and type 0x75.
        CharacterControl* control = c.npc ? Npc() : Player(2);
        control->head.action = 0;
        control->instance->skin = c.wearing;
        control->effectEndTime = c.effectEnd;
        control->rememberedSkin = c.rememberedBefore;
        // Every bone's effect is cleared first, so bone 0's bleed effect after the message comes
        // from the message.
        for (int32_t b = 0; b < control->instance->model.skinned->boneCount; ++b)
            control->instance->boneEffects[b] = nullptr;
        Receive(c.npc ? std::vector<uint8_t>{0x75, 0, 70} : std::vector<uint8_t>{0x53, 2, 70});
        EXPECT_EQ(control->head.action, 70u);
        EXPECT_EQ(control->rememberedSkin, &own);
        EXPECT_EQ(control->effectEndTime, int32_t(kNow + 2000));
        EXPECT_EQ(control->instance->boneEffects[0], &MDL_BleedEffect) << "the bleed runs";
    }
    g_ChosenLevel = savedLevel;
}
}  // namespace
