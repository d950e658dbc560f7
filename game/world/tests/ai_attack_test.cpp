// The attack state's weapon use by team members (a loaded gun at range, the best weapon at the
// strike), a feeding zombie's walk to a corpse bone, and the type-6 host player's takeover of a
// living NPC when its body has sunk (or the match's end when none is left).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/game_clock.h"
#include "common/match.h"
#include "engine/anm.h"
#include "net/msg.h"
#include "ui/txt.h"
#include "world/act_support.h"
#include "world/ai.h"
#include "world/bod_record.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/phy.h"
#include "world/wo.h"
#include "world_fixture.h"

int AI_StateDying(AICharacter* ai);

namespace {

const char* const kAtkBody = "graphics\\models\\female.qkm";

class AiAttackTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_WriteCharacterBody(kAtkBody);
        WH_BuildLandscape({{-5000, -5000, 5000, 5000, 0.0f}}, {});
        WH_EnterLevel(2);
        g_GameClock.nowMs = 100000;
        g_GameClock.deltaMs = 20;
    }
    AICharacter* Make(uint32_t kind, float x, float z, uint32_t cls, int slot) {
        Bod* bod = WH_MakeCharacter(cls, {x, 0.0f, z}, 0.0f, 64.0f);
        WH_GiveModel(bod, kAtkBody);
        ANM_SetByName(WH_Character(bod)->instance, "stand", 1);
        AICharacter* ai = WH_Ai(bod);
        AI_InitCharacter(ai, kind);
        ai->health = 64.0f;
        ai->bod = bod;
        ai->bodIndex = uint8_t(slot);
        ai->next = g_AiList;
        g_AiList = ai;
        WH_Character(bod)->surface = 1;
        if (cls == BOD_CLASS_PLAYER)
            WH_SetPlayer(slot, bod, slot);
        else
            WH_SetNpc(slot, bod);
        return ai;
    }
    // A carried object of the type in the slot: a gun (weapon kind 2) with ammunition, or not.
    static void Carry(AICharacter* ai, uint32_t slot, uint32_t type, int32_t kind, int32_t ammo, uint32_t damage) {
        Bod* object = WH_MakeObject(BOD_CLASS_OBJECT, type, {0, 0, 0});
        WorldObjectControl* o = WH_Object(object);
        o->weaponKind = kind;
        o->ammo = ammo;
        o->damage = damage;
        CharacterControl* c = WH_Character(ai->bod);
        c->items[slot].itemType = type;
        c->items[slot].itemBod = object;
    }
    static CharacterControl* C(const AICharacter* ai) { return WH_Character(ai->bod); }
    static int Action(const AICharacter* ai) { return C(ai)->head.action; }
    // An attacker facing its target.
    static void Aim(AICharacter* ai, const AICharacter* target) {
        const CharacterControl* a = C(ai);
        const CharacterControl* t = C(target);
        ai->heading = AI_HeadingTo(a->transform.m[9], a->transform.m[11], t->transform.m[9], t->transform.m[11]);
        ai->target = const_cast<AICharacter*>(target);
        ai->state = AI_ATTACK;
    }
    // This machine the host of a network match of type 6.
    static void TypeSixHost() {
        WH_SetNetworkGame(true, 0);
        g_Match.settings.gameType = 6;
    }
    // The world set up anew, for a case of a table, on the host of a type-6 match.
    void FreshTypeSixHost() {
        WH_Reset();
        SetUp();
        TypeSixHost();
    }
};

TEST_F(AiAttackTest, AMemberAtRangeFiresItsLoadedGunOrTakesUpTheStrongestLoadedOne) {
    AICharacter* member = Make(AI_KIND_MEMBER, 0, 0, BOD_CLASS_PLAYER, 1);
    AICharacter* zombie = Make(AI_KIND_ZOMBIE, 0, 500, BOD_CLASS_NPC, 0);
    Carry(member, 1, 47, 2, 0, 50);   // an empty gun, the strongest
    Carry(member, 2, 14, 2, 6, 20);   // loaded
    Carry(member, 3, 52, 2, 4, 30);   // loaded, stronger
    Carry(member, 4, 13, 6, 0, 90);   // a chainsaw
    Aim(member, zombie);
    // Bare hands: it takes up the strongest loaded gun and goes on.
    C(member)->selectedSlot = 0;
    g_AiHostHandlers[AI_ATTACK](member);
    EXPECT_EQ(C(member)->selectedSlot, 3u);
    // Holding it and facing the target: it fires (action 19), standing.
    C(member)->head.action = 0;
    EXPECT_EQ(g_AiHostHandlers[AI_ATTACK](member), 0);
    EXPECT_EQ(Action(member), 19);
    // Turned away: it turns first.
    C(member)->head.action = 0;
    member->heading += 90.0f;
    AI_WrapDegrees(&member->heading);
    EXPECT_EQ(g_AiHostHandlers[AI_ATTACK](member), 1);
    EXPECT_EQ(Action(member), 0);
    // The player chose the slot: the AI leaves it alone.
    Aim(member, zombie);
    C(member)->selectedSlot = 4;
    C(member)->slotChanged = 1;
    g_AiHostHandlers[AI_ATTACK](member);
    EXPECT_EQ(C(member)->selectedSlot, 4u);
    EXPECT_NE(Action(member), 19);
}

TEST_F(AiAttackTest, AtTheStrikeAMemberTakesItsBestWeapon) {
    struct Case {
        const char* what;
        std::vector<std::vector<uint32_t>> items;  // slot, type, kind, ammo, damage
        uint32_t selected;
    };
    const Case cases[] = {
        {"a loaded gun first", {{1, 13, 6, 0, 90}, {2, 47, 2, 5, 10}}, 2},
        {"the best ranked melee item", {{1, 4, 5, 0, 90}, {2, 13, 6, 0, 10}, {3, 28, 5, 0, 50}}, 2},
        {"else the most power, guns at a quarter", {{1, 47, 2, 0, 100}, {2, 60, 5, 0, 30}}, 2},
        {"an empty gun beats a weaker item", {{1, 47, 2, 0, 200}, {2, 60, 5, 0, 30}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WH_Reset();
        SetUp();
        AICharacter* member = Make(AI_KIND_MEMBER, 0, 0, BOD_CLASS_PLAYER, 1);
        AICharacter* zombie = Make(AI_KIND_ZOMBIE, 0, 80, BOD_CLASS_NPC, 0);
        for (const std::vector<uint32_t>& i : c.items) Carry(member, i[0], i[1], int32_t(i[2]), int32_t(i[3]), i[4]);
        Aim(member, zombie);
        member->lastAttack = 0;
        g_AiHostHandlers[AI_ATTACK](member);
        EXPECT_EQ(C(member)->selectedSlot, c.selected);
    }
}

TEST_F(AiAttackTest, AFeedingZombieWalksToOneOfTenCorpseBones) {
    AICharacter* zombie = Make(AI_KIND_ZOMBIE, 0, 0, BOD_CLASS_NPC, 0);
    AICharacter* corpse = Make(AI_KIND_HUMAN, 0, 1000, BOD_CLASS_NPC, 1);
    corpse->state = AI_DYING;
    ACT_Play(C(corpse), "collapse", 0);
    Aim(zombie, corpse);
    EXPECT_EQ(zombie->feedBone, -1);
    EXPECT_EQ(g_AiHostHandlers[AI_ATTACK](zombie), 1);
    ASSERT_GE(zombie->feedBone, 0);
    EXPECT_LT(zombie->feedBone, 10);
    // The steer point is on the corpse's body (its bone), and the bone is kept.
    EXPECT_NEAR(zombie->steerX, 0.0f, 150.0f);
    EXPECT_NEAR(zombie->steerZ, 1000.0f, 150.0f);
    const int32_t bone = zombie->feedBone;
    g_AiHostHandlers[AI_ATTACK](zombie);
    EXPECT_EQ(zombie->feedBone, bone);
    // There: it drops everything and eats (state 6), the bone given up.
    BOD_SetPosition(C(zombie), Vec3{zombie->steerX, 0.0f, zombie->steerZ - 10.0f});
    for (int frame = 0; frame < 20 && zombie->state == AI_ATTACK; ++frame) g_AiHostHandlers[AI_ATTACK](zombie);
    EXPECT_EQ(zombie->state, uint32_t(AI_DROP_AND_EAT));
    EXPECT_EQ(zombie->feedBone, -1);
}

// On the host of a type-6 match a player in its altSkin (skin B, the zombie look it got first at
// set-up) is a zombie player: the zombies pass it by, and at its strike it grabs as a zombie does.
// A player in its own skin is hunted and strikes as a member.
TEST_F(AiAttackTest, OnATypeSixHostAPlayerInItsZombieSkinIsNoTargetAndGrabsAsAZombieDoes) {
    struct Case {
        const char* what;
        bool zombieLook;
        bool hunted;
        bool grabs;
    };
    const Case cases[] = {
        {"in its own skin", false, true, false},
        {"in its altSkin", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshTypeSixHost();
        AICharacter* player = Make(AI_KIND_MEMBER, 0, 80, BOD_CLASS_PLAYER, 0);
        AICharacter* zombie = Make(AI_KIND_ZOMBIE, 0, 0, BOD_CLASS_NPC, 0);
        SkinTexture own{}, zombieLook{};
        C(player)->altSkin = &zombieLook;
        C(player)->instance->skin = c.zombieLook ? &zombieLook : &own;
        zombie->lastTargetSearch = g_GameClock.nowMs - 1000;
        EXPECT_EQ(AI_FindTarget(zombie, g_AiList, 1.0e7f, AI_KIND_MEMBER), c.hunted ? player : nullptr);
        // The player's AI strikes at the zombie in reach.
        Aim(player, zombie);
        player->lastAttack = 0;
        C(player)->head.action = 0;
        g_AiHostHandlers[AI_ATTACK](player);
        EXPECT_EQ(Action(player) == 78, c.grabs) << "action " << Action(player);
    }
}

// On the host of a type-6 match a zombie player's grab, played frame by frame, seizes a player in
// its own skin standing in front of it, but never another zombie player standing there: zombies
// are not seized, and a zombie player is one.
TEST_F(AiAttackTest, OnATypeSixHostAZombiePlayersGrabNeverSeizesAnotherZombiePlayer) {
    struct Case {
        const char* what;
        bool otherZombieLook;
        bool seized;
    };
    const Case cases[] = {
        {"a player in its own skin", false, true},
        {"another zombie player", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshTypeSixHost();
        SkinTexture own{}, zombieLook0{}, zombieLook1{};
        AICharacter* grabber = Make(AI_KIND_MEMBER, 0, 0, BOD_CLASS_PLAYER, 0);
        AICharacter* other = Make(AI_KIND_MEMBER, 0, 95, BOD_CLASS_PLAYER, 1);
        C(grabber)->altSkin = &zombieLook0;
        C(grabber)->instance->skin = &zombieLook0;
        C(other)->altSkin = &zombieLook1;
        C(other)->instance->skin = c.otherZombieLook ? &zombieLook1 : &own;
        // The grab plays out frame by frame as the grabbing action runs it.
        AI_GrabStart(grabber->bod, C(grabber));
        ASSERT_EQ(Action(grabber), 79);
        for (int frame = 0; frame < 60 && Action(grabber) == 79; ++frame) {
            g_GameClock.previousMs = g_GameClock.nowMs;
            g_GameClock.nowMs += 40;
            g_GameClock.deltaMs = 40;
            g_GameClock.deltaSeconds = 0.04f;
            AI_Grabbing(grabber->bod, C(grabber));
        }
        EXPECT_EQ(Action(grabber), c.seized ? 80 : 11);
        EXPECT_EQ(Action(other) == 82, c.seized);
    }
}

// Bumping into each other on the host of a type-6 match, both ways: a player in its altSkin (the
// zombie look) reacts as a zombie, one in its own skin as the team member it is. The mover walks
// into the other (the movement code reports the bump); who then attacks whom, who is shielded.
TEST_F(AiAttackTest, OnATypeSixHostAZombiePlayerBumpsAsAZombie) {
    enum Who { kHuman, kZombie, kOwnSkin, kZombieLook };
    struct Case {
        const char* what;
        Who mover, other;
        bool moverAttacks, otherAttacks, moverShielded, otherShielded;
    };
    const Case cases[] = {
        {"zombie player into a human", kZombieLook, kHuman, true, false, false, false},
        {"human into a zombie player", kHuman, kZombieLook, false, true, false, false},
        {"zombie player into a member", kZombieLook, kOwnSkin, true, false, false, false},
        {"member into a zombie player", kOwnSkin, kZombieLook, true, true, false, false},
        {"zombie into a zombie player", kZombie, kZombieLook, false, false, false, false},
        {"zombie player into a zombie", kZombieLook, kZombie, false, false, false, false},
        {"member into a human", kOwnSkin, kHuman, false, false, false, true},
        {"human into a member", kHuman, kOwnSkin, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshTypeSixHost();
        SkinTexture own{}, zombieLook{};
        int players = 0, npcs = 0;
        auto make = [&](Who who, float z) {
            const bool player = who == kOwnSkin || who == kZombieLook;
            const uint32_t kind = player ? AI_KIND_MEMBER : who == kZombie ? AI_KIND_ZOMBIE : AI_KIND_HUMAN;
            AICharacter* ai = Make(kind, 0, z, player ? BOD_CLASS_PLAYER : BOD_CLASS_NPC, player ? players++ : npcs++);
            if (player) {
                C(ai)->altSkin = &zombieLook;
                C(ai)->instance->skin = who == kZombieLook ? &zombieLook : &own;
            }
            return ai;
        };
        AICharacter* mover = make(c.mover, 0.0f);
        AICharacter* other = make(c.other, 60.0f);
        // One step of 20 units towards the other.
        mover->lastMoveTime = g_GameClock.nowMs;
        mover->speed = 20.0f / (0.04f * 25.6f);
        g_GameClock.nowMs += 40;
        g_GameClock.deltaMs = 40;
        g_GameClock.deltaSeconds = 0.04f;
        EXPECT_EQ(PHY_MoveCharacter(mover->bod), 0) << "the other stops the step";
        auto attacks = [](const AICharacter* a, const AICharacter* b) {
            return a->target == b && (a->state == AI_ATTACK || a->savedState == AI_ATTACK);
        };
        EXPECT_EQ(attacks(mover, other), c.moverAttacks);
        EXPECT_EQ(attacks(other, mover), c.otherAttacks);
        EXPECT_EQ(mover->shielded != 0, c.moverShielded);
        EXPECT_EQ(other->shielded != 0, c.otherShielded);
    }
}

TEST_F(AiAttackTest, ADeadHostPlayerOfATypeSixMatchTakesOverTheFirstLivingNpc) {
    TypeSixHost();
    // The takeover text is the text file's.
    const std::string texts = "[>menus]\r\nmm_to=walks on in a new body\r\n[<menus]\r\n";
    TXT_ParseBuffer(texts.data(), uint32_t(texts.size()));
    AICharacter* player = Make(AI_KIND_MEMBER, 0, 0, BOD_CLASS_PLAYER, 0);
    AICharacter* dead = Make(AI_KIND_ZOMBIE, 300, 300, BOD_CLASS_NPC, 0);
    AICharacter* npc = Make(AI_KIND_ZOMBIE, 700, -400, BOD_CLASS_NPC, 2);
    dead->health = 0.0f;
    C(dead)->dead = 1;
    // The body has lain and sunk.
    player->state = AI_DYING;
    player->health = 0.0f;
    C(player)->dead = 1;
    player->dyingSince = player->dyingTick = g_GameClock.nowMs - 9000;
    WH_ClearMessages();
    AI_StateDying(player);
    EXPECT_EQ(C(player)->dead, 0u);
    EXPECT_GE(player->health, 1.0f);
    EXPECT_EQ(player->turned, 1);
    EXPECT_FLOAT_EQ(C(player)->transform.m[9], 700.0f);
    EXPECT_FLOAT_EQ(C(player)->transform.m[11], -400.0f);
    EXPECT_EQ(npc->bod->active, 0);
    EXPECT_EQ(npc->aiDrives, 0);
    ASSERT_EQ(WH_Messages().size(), 1u);
    EXPECT_EQ(WH_Messages()[0].bytes, (std::vector<uint8_t>{'X', 0, 2}));
    const std::vector<std::string> hud = WH_HudLines();
    ASSERT_FALSE(hud.empty());
    EXPECT_EQ(hud.back(), AI_DisplayName(0) + " walks on in a new body");
    TXT_FreeTexts();

    // No living NPC and no living local player: the match ends.
    npc->health = 0.0f;
    player->state = AI_DYING;
    player->health = 0.0f;
    C(player)->dead = 1;
    player->dyingSince = player->dyingTick = g_GameClock.nowMs - 9000;
    const size_t mark = WH_TraceMark();
    AI_StateDying(player);
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "APP_EndMatch").size(), 1u);
    EXPECT_EQ(C(player)->dead, 1u);
}

}  // namespace
