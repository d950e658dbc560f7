// The message layer's records and helpers: the packed float's round trips, the start-up reset,
// the object lookup, the receiver's health pick-up with its compaction, and the pick-up lines.
#include <cmath>
#include <cstring>

#include "msg_world_fixture.h"
#include "ui/txt.h"
#include "world/ai.h"

namespace {

float FromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(MsgPackFloat16, RoundTripsKeepElevenMantissaBits) {
    const struct {
        float in;
        float out;
    } cases[] = {
        {0.5f, 0.5f},
        {1.0f, 1.0f},
        {1.5f, 1.5f},
        {1e6f, FromBits(Bits(1e6f) & ~0xfffu)},
        {1234.5678f, FromBits(Bits(1234.5678f) & ~0xfffu)},
        {FromBits(0x4effffffu), FromBits(0x4efff000u)},  // just below 2^31
        {0.0f, 2.0f},                                     // no zero: it comes back as 2.0
    };
    // Each input is packed then unpacked, and the result must match the expected value exactly;
    // the input is streamed on failure so the failing case is named.
    for (const auto& c : cases)
        EXPECT_EQ(MSG_UnpackFloat16(MSG_PackFloat16(c.in)), c.out) << c.in;
    // Below 0.5 the exponent wraps: 0.25 does not come back.
    EXPECT_NE(MSG_UnpackFloat16(MSG_PackFloat16(0.25f)), 0.25f);
    // Fixed codes pin the layout itself, not just the round trip: 1.0 packs to 0x0800 and code 0
    // unpacks to 0.5, the smallest value the code can hold.
    EXPECT_EQ(MSG_PackFloat16(1.0f), 0x0800);
    EXPECT_EQ(MSG_UnpackFloat16(0x0000), 0.5f);
}

class MsgStateTest : public MsgWorldTest {};

// Every field is first moved off the value the reset gives, so a record the reset skipped would
// fail; entry kinds come back as their own index, so entry 4 reads 4 rather than 77.
TEST_F(MsgStateTest, ResetNetStateClearsTheCurrentRecords) {
    g_NetPlayers[3].orderD = 0;
    g_NetPlayers[3].valueA = 9;
    g_NetPlayers[3].entryKinds[4] = 77;
    g_NetNpcs[19].dead = 1;
    g_NetNpcs[19].position[1] = 5.0f;
    EXPECT_EQ(MSG_ResetNetState(), 1);
    EXPECT_EQ(g_NetPlayers[3].orderD, 1);
    EXPECT_EQ(g_NetPlayers[3].valueA, 0);
    for (int e = 0; e < MSG_ITEM_ENTRIES; ++e)
        EXPECT_EQ(g_NetPlayers[3].entryKinds[e], e);
    EXPECT_EQ(g_NetNpcs[19].dead, 0);
    EXPECT_EQ(g_NetNpcs[19].position[1], 0.0f);
    // Shutdown after the reset is expected to succeed as well, returning 1.
    EXPECT_EQ(MSG_Shutdown(), 1);
}

// The fixture's objects use ids 5, 127 and 200 lying about and 7 to 9 carried, so id 6 is free,
// and 0xff is the largest id with no object; both look up as null, as does -1.
TEST_F(MsgStateTest, FindObjectByNetId) {
    EXPECT_EQ(MSG_FindObjectByNetId(5), lying);
    EXPECT_EQ(MSG_FindObjectByNetId(200), lying200);
    EXPECT_EQ(MSG_FindObjectByNetId(0xff), nullptr);
    EXPECT_EQ(MSG_FindObjectByNetId(-1), nullptr);
    EXPECT_EQ(MSG_FindObjectByNetId(6), nullptr);
    EXPECT_EQ(MSG_GetPlayerFlag(-1), 0);
}

// With the fixture's player ids, slot 0 holds 0, 51, 52 and 53 at indexes 0 to 3, and slots 1 to 7
// follow at indexes 4 to 10. So id 53 gives 3, id 4 gives 7, and id 5 would give 8, which is past
// the eighth player and so returns -1.
TEST_F(MsgStateTest, PlayerIdIndexHasNoPlayerPastTheEighth) {
    // Slot 0 holds four ids, slots 1..7 one each: eleven ids, the last three without a player.
    for (int k = 1; k < 4; ++k)
        g_Match.slotPlayerIds[0][k] = 50 + k;
    EXPECT_EQ(MSG_PlayerIdIndex(53), 3);
    EXPECT_EQ(MSG_PlayerIdIndex(4), 7);
    EXPECT_EQ(MSG_PlayerIdIndex(5), -1);
    EXPECT_EQ(MSG_PlayerIdIndex(7), -1);
    g_MsgPlayerFlags[7] = 1;
    // The flag is read at the id's player index: id 4 is index 7, which was just set to 1, while
    // id 7 has no player and reads 0.
    EXPECT_EQ(MSG_GetPlayerFlag(4), 1);
    EXPECT_EQ(MSG_GetPlayerFlag(7), 0);
}

TEST_F(MsgStateTest, HealthPickupEmptiesTheEntryAndCompacts) {
    // Player 2 carries objects in entries 1, 2 and 4; entry 2 is the health item.
    Bod* first = Object(40, 31, {0, 0, 0});
    Bod* health = Object(41, 149, {0, 0, 0});
    Bod* fourth = Object(42, 33, {0, 0, 0});
    CharacterControl* character = WH_Character(players[2]);
    character->items[1] = {31, first, 0};
    character->items[2] = {149, health, 0};
    character->items[4] = {33, fourth, 0};
    WH_Ai(players[2])->health = 20.0f;
    NetPlayerState& record = g_NetPlayers[2];
    // Every entry is emptied first, so only the four entries set below take part in the
    // compaction.
    for (int e = 0; e < MSG_ITEM_ENTRIES; ++e) {
        record.entryKinds[e] = -1;
        record.entryObjects[e] = nullptr;
    }
    record.entryKinds[0] = 0;
    record.entryKinds[1] = 31, record.entryObjects[1] = first;
    record.entryKinds[2] = 149, record.entryObjects[2] = health;
    record.entryKinds[4] = 33, record.entryObjects[4] = fourth;

    EXPECT_EQ(MSG_ApplyHealthPickup(2, 2), 1);
    // Health starts at 20 and must read 52 after the pick-up, an increase of 32.
    EXPECT_EQ(WH_Ai(players[2])->health, 52.0f);
    EXPECT_EQ(health->active, 0u);
    // The health item's entry is removed and the later entries close up the gaps: kind 33 moves
    // from entry 4 to entry 2, and the empty entry 3 does not keep it apart.
    const int32_t kinds[MSG_ITEM_ENTRIES] = {0, 31, 33, -1, -1, -1, -1, -1, -1};
    for (int e = 0; e < MSG_ITEM_ENTRIES; ++e) {
        EXPECT_EQ(record.entryKinds[e], kinds[e]) << e;
        EXPECT_EQ(record.status.entryTypes[e], kinds[e] == -1 ? HUD_EMPTY_ENTRY_TYPE : kinds[e]) << e;
    }
    EXPECT_EQ(record.entryObjects[2], fourth);
    EXPECT_EQ(record.status.entryBods[3], nullptr);
    EXPECT_EQ(character->items[2].itemBod, fourth) << "the character's entries follow the status";
    EXPECT_EQ(character->items[4].itemType, ACT_NO_ITEM);

    // At full health the pick-up is refused and nothing changes.
    WH_Ai(players[2])->health = 64.0f;
    character->items[3] = {149, health, 0};
    EXPECT_EQ(MSG_ApplyHealthPickup(2, 3), 0);
    EXPECT_EQ(record.entryKinds[2], 33);
    // Player 8 is one past the eight players and entry 9 is one past the nine entries, so both
    // calls are refused.
    EXPECT_EQ(MSG_ApplyHealthPickup(8, 1), 0);
    EXPECT_EQ(MSG_ApplyHealthPickup(2, 9), 0);
}

TEST_F(MsgStateTest, PickupLinesNameNewObjectsOnlyAndStayInTheirBuffer) {
    g_Match.settings.gameType = 6;
    // The array is static and therefore zeroed, and only 399 bytes are filled with 'n', so the
    // last byte still ends the string.
    static char longName[400];
    std::memset(longName, 'n', sizeof longName - 1);
    g_CharacterTexts[1] = longName;
    g_NetPlayers[1].entryKinds[1] = 31;
    g_NetPlayers[1].entryObjects[1] = carried[0];
    g_NetPlayers[1].entryKinds[2] = 32;
    g_NetPlayers[1].entryObjects[2] = carried[1];
    g_NetPlayersLast[1] = NetPlayerState{};
    // Because carried[1] was already held in the previous state, only carried[0] counts as new,
    // which is why exactly one line is expected.
    g_NetPlayersLast[1].entryObjects[5] = carried[1];  // held before, in another entry
    MSG_FormatEventLine();
    const std::vector<std::string> lines = WH_HudLines();
    // The character text and the last state are cleared straight away, since the fixture's reset
    // does not touch them and a later test would otherwise see this test's values.
    g_CharacterTexts[1] = nullptr;
    g_NetPlayersLast[1] = NetPlayerState{};
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(HUD_MESSAGE_CHARS - 1, 'n')) << "cut to the HUD line";

    // A character's text holds its name and, after a line break, its description: the line
    // names the character alone.
    static char text[] = "Bo\nQuiet and quick.";
    g_CharacterTexts[1] = text;
    g_NetPlayersLast[1] = NetPlayerState{};
    // The HUD queue is emptied so that the size check below counts only the line made by the
    // second call.
    g_HudMessages = {};
    for (int32_t& life : g_HudMessages.life)
        life = -1;
    MSG_FormatEventLine();
    const std::vector<std::string> named = WH_HudLines();
    g_CharacterTexts[1] = nullptr;
    g_NetPlayersLast[1] = NetPlayerState{};
    ASSERT_EQ(named.size(), 1u);
    // The line must start with "Bo <", meaning the name ends at the line break in the character's
    // text.
    EXPECT_EQ(named[0].rfind("Bo <", 0), 0u) << named[0];
    EXPECT_EQ(named[0].find('\n'), std::string::npos) << named[0];
}
}  // namespace
