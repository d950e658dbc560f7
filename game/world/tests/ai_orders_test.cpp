// Team orders: the stored order kinds and the dead target's fallback walk, the moves the network
// receiver asks for, and the attack order message 'W' - a client's send, and the host's receiver
// fed every truncation, every bad index and a seeded mutation loop of 4-byte bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/msg.h"
#include "plat.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world_fixture.h"

namespace {

class AiOrdersTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_BuildLandscape({{-5000, -5000, 5000, 5000, 0.0f}}, {});
        WH_SetNetworkGame(true, 0);
        // Four players at x = 0, 100, 200 and 300, each with a member AI, in player slots 0 to 3.
        for (int i = 0; i < 4; ++i) {
            players_[i] = Character(BOD_CLASS_PLAYER, AI_KIND_MEMBER, float(100 * i), 0);
            WH_SetPlayer(i, players_[i], i);
        }
        // Three zombies at x = 500 and z = 0, 100 and 200; npcs_[1] stands at (500, 100), the
        // point the attack order below records.
        for (int i = 0; i < 3; ++i) {
            npcs_[i] = Character(BOD_CLASS_NPC, AI_KIND_ZOMBIE, 500, float(100 * i));
            WH_SetNpc(i, npcs_[i]);
        }
        // NPC slot 3 holds a bod without an AI record; slot 4 a dead zombie.
        WH_SetNpc(3, WH_MakeCharacter(BOD_CLASS_NPC, {900, 0, 0}));
        WH_SetNpc(4, Character(BOD_CLASS_NPC, AI_KIND_ZOMBIE, 900, 100));
        // The dead flag is set on the character while its AI record keeps its health, so refusals
        // can be tied to the flag alone.
        WH_Character(g_NpcBods[4])->dead = 1;
    }
    // Builds a character with an initialised AI record at 64 health and pushes that record onto
    // the head of g_AiList.
    Bod* Character(uint32_t cls, uint32_t kind, float x, float z) {
        Bod* bod = WH_MakeCharacter(cls, {x, 0, z}, 0.0f, 64.0f);
        AICharacter* ai = WH_Ai(bod);
        AI_InitCharacter(ai, kind);
        ai->health = 64.0f;
        ai->bod = bod;
        ai->next = g_AiList;
        g_AiList = ai;
        return bod;
    }
    // Byte 0 is the message type, byte 1 the member, byte 2 the side (0 for an NPC, any other
    // value for a player) and byte 3 the target's slot.
    static std::vector<uint8_t> W(int member, int side, int index) {
        return {0x57, uint8_t(member), uint8_t(side), uint8_t(index)};
    }
    // Nothing of any character changed.
    void ExpectUntouched() {
        for (Bod* p : players_) EXPECT_EQ(WH_Ai(p)->state, uint32_t(AI_IDLE));
    }
    Bod* players_[4] = {};
    Bod* npcs_[3] = {};
};

// The host starts an ordered attack as an order given on its own machine starts one: the member
// stands (action 0), then turns to face the target and goes for it (state 9). Byte 2 names a
// player whenever it is nonzero.
TEST_F(AiOrdersTest, TheHostStartsAnOrderedAttackAsItsOwnOrdersDo) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        Bod* target;
    } cases[] = {
        {"an NPC", W(1, 0, 2), npcs_[2]},
        {"a player", W(2, 1, 3), players_[3]},
        {"a player, byte 2 is 2", W(1, 2, 2), players_[2]},
        {"a player, byte 2 is 255", W(3, 255, 0), players_[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Byte 1 is the ordering member's player slot.
        Bod* member = players_[c.bytes[1]];
        AICharacter* ai = WH_Ai(member);
        // Idle state, zero speed and action 11 are set first, so the checks below can see the
        // receiver change each of them.
        AI_SetIdle(ai);
        ai->speed = 0.0f;
        WH_Character(member)->head.action = 11;
        EXPECT_EQ(AI_ReceiveOrder(1, c.bytes.data(), c.bytes.size()), 1);
        EXPECT_EQ(ai->state, uint32_t(AI_FACE_TARGET));
        EXPECT_EQ(WH_Character(member)->head.action, 0);
        EXPECT_EQ(ai->target, WH_Ai(c.target));
        EXPECT_EQ(ai->aiDrives, 1);
        EXPECT_FLOAT_EQ(ai->speed, ai->walkSpeed);
    }
}

TEST_F(AiOrdersTest, ShortLongAndOutOfRangeMessagesAreIgnored) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<uint8_t> good = W(1, 0, 2);
    std::vector<Case> cases;
    // Bodies of length 0 to 3; each is one byte short or more.
    for (size_t n = 0; n < good.size(); ++n) cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + long(n))});
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    cases.push_back({"one byte long", longer});
    cases.push_back({"another type", {0x58, 1, 0, 2}});
    cases.push_back({"member past the players", W(8, 0, 2)});
    cases.push_back({"member 255", W(255, 0, 2)});
    // Only slots 0 to 3 hold players, so slot 5 is in range but empty.
    cases.push_back({"member without a bod", W(5, 0, 2)});
    cases.push_back({"NPC past the addressed twenty", W(1, 0, MSG_NPCS)});
    cases.push_back({"NPC 255", W(1, 0, 255)});
    // Only NPC slots 0 to 4 are filled.
    cases.push_back({"NPC slot without a bod", W(1, 0, 10)});
    cases.push_back({"NPC without an AI record", W(1, 0, 3)});
    cases.push_back({"dead NPC", W(1, 0, 4)});
    cases.push_back({"player past the players", W(1, 1, 8)});
    cases.push_back({"player slot without a bod", W(1, 1, 6)});
    cases.push_back({"the member itself", W(1, 1, 1)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t mark = WH_TraceMark();
        // An empty vector's data() may or may not be null, so null is passed explicitly for the
        // zero-length case.
        EXPECT_EQ(AI_ReceiveOrder(1, c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size()), 0);
        // Each refused message must be traced exactly once.
        EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "AI_OrderRefused").size(), 1u);
        ExpectUntouched();
    }
    // A client never applies one.
    WH_SetNetworkGame(false, 1);
    EXPECT_EQ(AI_ReceiveOrder(0, good.data(), good.size()), 0);
    ExpectUntouched();
}

TEST_F(AiOrdersTest, MutatedFourByteBodiesNeverReachAnIndexOutsideThePools) {
    // A fixed seed keeps the 20000 bodies the same on every run.
    plat::srand(34);
    int applied = 0;
    for (int i = 0; i < 20000; ++i) {
        uint8_t body[4];
        for (uint8_t& b : body) b = uint8_t(plat::rand() & 0xff);
        // Mostly the right type and small indices, so that the checks past the first are reached.
        if (i % 4 != 0) body[0] = 0x57;
        // Half the bodies get member 0 to 9, side 0 to 2 and index 0 to 23, which straddles both
        // the filled slots and the pool bounds.
        if (i % 2 == 0) {
            body[1] %= 10;
            body[2] %= 3;
            body[3] %= 24;
        }
        // The expected result is worked out here from the pools, independent of the receiver: the
        // member needs a bod, the target needs a bod with an AI record, must not be the member and
        // must not be dead.
        const Bod* member = body[1] < MSG_PLAYERS ? g_PlayerBods[body[1]] : nullptr;
        const Bod* target = body[2] == 0 && body[3] < MSG_NPCS ? g_NpcBods[body[3]]
                            : body[2] != 0 && body[3] < MSG_PLAYERS ? g_PlayerBods[body[3]] : nullptr;
        const AICharacter* t = target ? WH_Ai(const_cast<Bod*>(target)) : nullptr;
        const bool valid = body[0] == 0x57 && member && t && target != member && !WH_Character(const_cast<Bod*>(target))->dead;
        // The sender cycles through 0 to 7 and must not change the outcome.
        const int result = AI_ReceiveOrder(i % 8, body, sizeof body);
        EXPECT_EQ(result, valid ? 1 : 0) << int(body[0]) << " " << int(body[1]) << " " << int(body[2]) << " " << int(body[3]);
        applied += result;
        if (result) {
            EXPECT_EQ(WH_Ai(const_cast<Bod*>(member))->target, t);
        }
    }
    // Checks that the loop really reached the accept path and did not only test refusals.
    EXPECT_GT(applied, 100);
}

TEST_F(AiOrdersTest, AClientsAttackOrderGoesToTheHostAsFourBytes) {
    WH_SetNetworkGame(false, 1);
    WH_ClearMessages();
    // A client sends exactly one message, addressed to peer 0, whose bytes match what the host's
    // receiver accepts.
    EXPECT_EQ(AI_SendAttackOrder(WH_Character(players_[1]), 0, 2), 1);
    ASSERT_EQ(WH_Messages().size(), 1u);
    EXPECT_EQ(WH_Messages()[0].to, 0);
    EXPECT_EQ(WH_Messages()[0].bytes, W(1, 0, 2));
    // The host sends none.
    WH_SetNetworkGame(true, 0);
    WH_ClearMessages();
    EXPECT_EQ(AI_SendAttackOrder(WH_Character(players_[1]), 0, 2), 0);
    EXPECT_TRUE(WH_Messages().empty());
}

TEST_F(AiOrdersTest, AnAttackOnATargetThatDiesBecomesAWalkToWhereItStood) {
    AICharacter* member = WH_Ai(players_[0]);
    AICharacter* zombie = WH_Ai(npcs_[1]);
    // An attack order is kind 3, and it records the target's bod and its position at the time of
    // the order.
    AI_OrderAttack(member, zombie);
    EXPECT_EQ(member->orderKind, 3u);
    EXPECT_EQ(member->orderTarget, npcs_[1]);
    EXPECT_FLOAT_EQ(member->orderPoint.x, 500.0f);
    EXPECT_FLOAT_EQ(member->orderPoint.z, 100.0f);
    // The zombie walks off; while alive the order stands.
    WH_Character(npcs_[1])->transform.m[9] = 2000.0f;
    AI_DropDeadTarget(member);
    EXPECT_EQ(member->orderKind, 3u);
    // Health 0.5 with the dead flag still clear is enough for the drop to treat the target as
    // gone.
    zombie->health = 0.5f;
    member->orderStarted = 1;
    AI_DropDeadTarget(member);
    // The order falls back to a walk (kind 1) with no target and orderStarted reset. The point
    // stays at x = 500, where the target stood when ordered, not where it moved to.
    EXPECT_EQ(member->orderKind, 1u);
    EXPECT_EQ(member->orderTarget, nullptr);
    EXPECT_EQ(member->orderStarted, 0u);
    EXPECT_FLOAT_EQ(member->orderPoint.x, 500.0f);
    // Walk and use orders; clearing zeroes every field.
    AI_OrderUse(member, {1, 2, 3}, "a door with a long name");
    EXPECT_EQ(member->orderKind, 2u);
    EXPECT_STREQ(member->useObjectName, "a door with a lon");
    // A walk order blanks the use name left by the previous order.
    AI_OrderWalk(member, {4, 5, 6});
    EXPECT_EQ(member->orderKind, 1u);
    EXPECT_EQ(member->useObjectName[0], '\0');
    AI_ClearOrder(member);
    EXPECT_EQ(member->orderKind, 0u);
    EXPECT_FLOAT_EQ(member->orderPoint.y, 0.0f);
}

TEST_F(AiOrdersTest, MovesAskedByTheNetworkNeedALivingActiveCharacterWithAnAiRecord) {
    const Vec3 to{300, 0, 400};
    // A move sets the walk state and steers to the point's x and z.
    EXPECT_EQ(AI_MoveTo(players_[0], &to), 1);
    EXPECT_EQ(WH_Ai(players_[0])->state, uint32_t(AI_WALK));
    EXPECT_FLOAT_EQ(WH_Ai(players_[0])->steerX, 300.0f);
    EXPECT_FLOAT_EQ(WH_Ai(players_[0])->steerZ, 400.0f);
    EXPECT_EQ(AI_MoveTo(nullptr, &to), 0);
    EXPECT_EQ(AI_MoveTo(players_[1], nullptr), 0);
    // NPC slot 3 has no AI record and slot 4 is dead; both are refused, as are a null bod and a
    // null point.
    EXPECT_EQ(AI_MoveTo(g_NpcBods[3], &to), 0);
    EXPECT_EQ(AI_MoveTo(g_NpcBods[4], &to), 0);
    players_[2]->active = 0;
    EXPECT_EQ(AI_MoveTo(players_[2], &to), 0);
    EXPECT_EQ(AI_Attack(players_[2], npcs_[0]), 0);
    // Attacks by an inactive character, on a dead target or on no target are refused and leave the
    // attacker idle.
    EXPECT_EQ(AI_Attack(players_[3], g_NpcBods[4]), 0);
    EXPECT_EQ(AI_Attack(players_[3], nullptr), 0);
    EXPECT_EQ(WH_Ai(players_[3])->state, uint32_t(AI_IDLE));
    EXPECT_EQ(AI_Attack(players_[3], npcs_[0]), 1);
    EXPECT_EQ(WH_Ai(players_[3])->state, uint32_t(AI_ATTACK));
}

}  // namespace
