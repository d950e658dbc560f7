// Weapon fire, melee blows and body parts: the firearm's damage by distance and the blow's damage
// by weapon, the shot's ammunition and sounds, a client that deals no damage, decapitation (its
// message, its hidden head and how often a kill beheads), the choice of a limb, the limb torn off
// (once only, message 17), the restored limbs, and the gibs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "engine/mdl.h"
#include "net/msg.h"
#include "net/net.h"
#include "plat.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/cmb.h"
#include "world/wo.h"
#include "world/wo_create.h"
#include "world/wo_master.h"
#include "testsupport/loopback_hub.h"
#include "world_fixture.h"

namespace {

const char* const kBody = "graphics\\models\\cmbbody.qkm";
// A body whose bones form a chain root - neck - head - jaw, the eight limbs, and the thighs.
const std::vector<std::string> kBones = {"root",  "neck",  "head",  "jaw",   "lhand", "lfarm", "luarm", "lfoot",
                                         "rhand", "rfarm", "ruarm", "rfoot", "lthi",  "rthi",  "chest", "abdomen"};
constexpr uint32_t kM16 = 33, kPistol = 47, kAxe = 2, kBat = 4, kChainsaw = 13;

class CombatTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_AddModel(WH_Skinned(kBody, kBones));
        WH_BuildLandscape({{-5000, -5000, 5000, 5000, 0}}, {});
        g_GameClock.nowMs = g_GameClock.previousMs = 1000;
        g_GameClock.gravity = 1000.0f;
    }

    // A character with the body and an AI record, its bone tree made a chain below the neck.
    static Bod* Body(uint32_t classMask, Vec3 at, float heading = 0.0f, float health = 64.0f) {
        Bod* bod = WH_MakeCharacter(classMask, at, heading, health);
        WH_GiveModel(bod, kBody);
        MTH_MatrixRotation(&WH_Character(bod)->transform, heading, MTH_AXIS_Y);
        BOD_SetPosition(WH_Character(bod), at);
        SkinnedModel* m = WH_Character(bod)->instance->model.skinned;
        auto children = [m](int parent, std::vector<int> list) {
            m->bones[parent].childCount = int32_t(list.size());
            for (size_t i = 0; i < list.size(); ++i)
                m->bones[parent].children[i] = list[i];
        };
        // root: neck, thighs, chest, abdomen; neck: head: jaw; chest: the eight limbs.
        children(0, {1, 12, 13, 14, 15});
        children(1, {2});
        children(2, {3});
        children(14, {4, 5, 6, 7, 8, 9, 10, 11});
        return bod;
    }

    static WorldObjectControl* Carry(Bod* character, uint32_t type, int ammo) {
        WorldObjectControl* object = nullptr;
        const Vec3 at{0, 0, 0};
        Bod* bod = WOCreateAt(&at, 0, type, nullptr, &object);
        object->ammo = ammo;
        object->where = WO_CARRIED;
        object->holder = character;
        bod->active = 0;
        WH_Character(character)->items[1] = {type, bod, 0};
        WH_Character(character)->selectedSlot = 1;
        return object;
    }

    static uint32_t Word(Bod* bod, const char* bone) {
        ModelInstance* m = WH_Character(bod)->instance;
        return m->boneStates[MDL_FindBone(m, bone)];
    }

    static int Count(const std::vector<std::string>& trace, const std::string& prefix) {
        return int(WH_Calls(trace, prefix).size());
    }
};

// The firearm's damage falls linearly from fullDamageRange to range (full at fullDamageRange, 0
// at range); single player lifts a small positive damage to 4; a network game takes 1.5 times
// the damage, truncated, with no minimum.
TEST_F(CombatTest, FirearmDamageByDistance) {
    struct Case {
        const char* what;
        bool network;
        float distance;
        uint32_t damage;
        int expected;
    } const cases[] = {
        {"inside full range", false, 100, 20, 20},      {"at full range", false, 200, 20, 20},
        {"halfway", false, 600, 20, 10},                {"just inside range: at least 4", false, 990, 20, 4},
        {"at range", false, 1000, 20, 0},               {"beyond range", false, 1001, 20, 0},
        {"network inside full range", true, 100, 7, 10}, {"network halfway", true, 600, 20, 15},
        {"network just inside range", true, 990, 20, 0}, {"network beyond range", true, 1500, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.network)
            WH_SetNetworkGame(true, 0);
        else
            WH_SetSinglePlayer();
        CharacterControl shooter{}, victim{};
        victim.transform.m[10] = 500.0f;  // height does not count
        victim.transform.m[11] = c.distance;
        WorldObjectControl weapon{};
        weapon.range = 1000, weapon.fullDamageRange = 200, weapon.damage = c.damage;
        EXPECT_EQ(CMB_FirearmDamage(&shooter, &victim, &weapon), c.expected);
    }
}

// The blow's damage by weapon: bare hands 4 (row 0), a swung weapon its damage, a firearm used
// as a club a quarter of it (with the club sound), the axe its damage. A weapon's blow that does
// not kill leaves no blood on the body; one that kills does, and the axe's always does.
TEST_F(CombatTest, MeleeDamageByWeapon) {
    struct Case {
        const char* what;
        int type;  // -1 bare hands
        float health;
        float after;
        bool clubSound;
        bool blood;
    } const cases[] = {
        {"bare hands", -1, 64, 60, false, false},
        {"baseball bat", int(kBat), 64, 64.0f - float(MASTERWO[kBat].damage), false, false},
        {"baseball bat that kills", int(kBat), float(MASTERWO[kBat].damage) - 1.0f, 0, false, true},
        {"pistol as a club", int(kPistol), 64, 64.0f - float(int(MASTERWO[kPistol].damage) >> 2), true, false},
        {"axe", int(kAxe), 64, 64.0f - float(MASTERWO[kAxe].damage), false, true},
    };
    ASSERT_EQ(MASTERWO[0].damage, 4u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bod* attacker = Body(BOD_CLASS_PLAYER, {0, 0, 0});
        Bod* victim = Body(BOD_CLASS_NPC, {0, 0, 60}, 0.0f, c.health);
        WorldObjectControl* weapon = c.type < 0 ? nullptr : Carry(attacker, uint32_t(c.type), 0);
        const size_t mark = WH_TraceMark();
        CMB_MeleeHit(attacker, victim, weapon);
        EXPECT_EQ(WH_Ai(victim)->health, c.after);
        const std::vector<std::string> sounds = WH_Calls(WH_TraceSince(mark), "SND_PlayAt(0x10040");
        EXPECT_EQ(sounds.size(), c.clubSound ? 1u : 0u);
        for (const char* bone : {"chest", "abdomen", "lfarm", "rfarm"})
            EXPECT_EQ((Word(victim, bone) & CMB_BONE_BLOOD) != 0, c.blood) << bone;
        BOD_DestroyAll(&g_WorldBods);
    }
}

// Three rounds left with four to a shot: one shot, the magazine at 0, result 1; the next pull
// finds it empty: the empty sound and result 0.
TEST_F(CombatTest, FourRoundShotEmptiesThreeThenClicks) {
    Bod* shooter = Body(BOD_CLASS_PLAYER, {0, 0, 0});
    WorldObjectControl* m16 = Carry(shooter, kM16, 3);
    const size_t mark = WH_TraceMark();
    EXPECT_EQ(CMB_FireWeapon(shooter, 1), 1);
    EXPECT_EQ(m16->ammo, 0);
    EXPECT_EQ(Count(WH_TraceSince(mark), "PTC_EmitBurst"), 1) << "muzzle fire; the shot meets nothing";
    const size_t second = WH_TraceMark();
    EXPECT_EQ(CMB_FireWeapon(shooter, 0), 0);
    char empty[40];
    std::snprintf(empty, sizeof empty, "SND_PlayAt(0x%X", unsigned(m16->emptySound));
    EXPECT_EQ(Count(WH_TraceSince(second), empty), 1) << "the empty sound ignores playSound";
    EXPECT_EQ(Count(WH_TraceSince(second), "PTC_EmitBurst"), 0);
}

// The shot at a target in front: the host (and single player) deal the damage; a client only
// shows the shot.
TEST_F(CombatTest, OnlyTheHostDealsShotDamage) {
    for (const bool host : {true, false}) {
        SCOPED_TRACE(host ? "host" : "client");
        WH_SetNetworkGame(host, 0);
        Bod* shooter = Body(BOD_CLASS_PLAYER, {0, 0, 0});
        WH_SetPlayer(0, shooter, 0);
        Carry(shooter, kPistol, 10);
        Bod* victim = Body(BOD_CLASS_NPC, {0, 0, 500}, 0.0f, 64.0f);
        WH_SetNpc(0, victim);
        EXPECT_EQ(CMB_FireWeapon(shooter, 1), 1);
        EXPECT_EQ(WH_Ai(victim)->health, host ? 64.0f - 32.0f * 1.5f : 64.0f);
        BOD_DestroyAll(&g_WorldBods);
    }
}

// A decapitation hides the head's subtree, sprays from the neck, plays its sound and sends
// {39, player, index, 1} (0 for the melee form, which leaves the head to the limb code).
TEST_F(CombatTest, DecapitationHidesTheHeadAndTellsTheOthers) {
    WH_SetNetworkGame(true, 0);
    Bod* victim = Body(BOD_CLASS_PLAYER, {0, 0, 0});
    WH_SetPlayer(3, victim, 3);
    const size_t mark = WH_TraceMark();
    CMB_Decapitate(victim);
    EXPECT_EQ(Word(victim, "head"), 0u);
    EXPECT_EQ(Word(victim, "jaw"), 0u) << "the whole subtree";
    EXPECT_EQ(Word(victim, "neck"), MDL_BONE_PRESENT);
    EXPECT_EQ(Count(WH_TraceSince(mark), "SND_PlayAt(0x10056"), 1);
    ASSERT_FALSE(WH_Messages().empty());
    EXPECT_EQ(WH_Messages().back().bytes, (std::vector<uint8_t>{39, 1, 3, 1}));
    Bod* npc = Body(BOD_CLASS_NPC, {100, 0, 0});
    CMB_DecapitateMelee(npc);
    EXPECT_EQ(WH_Messages().back().bytes, (std::vector<uint8_t>{39, 0, 0xFF, 0})) << "not among the first NPCs";
}

// About 40% of firearm kills behead (with a decapitating weapon); a fixed seed gives a fixed
// count; a weapon without the flag never does.
TEST_F(CombatTest, SeededKillsBeheadAboutFortyPercent) {
    auto beheaded = [&](unsigned seed, uint32_t type) {
        WH_Seed(seed);
        Bod* shooter = Body(BOD_CLASS_PLAYER, {0, 0, 0});
        WorldObjectControl* gun = Carry(shooter, type, 1000000);
        Bod* victim = Body(BOD_CLASS_NPC, {0, 0, 300});
        int count = 0;
        for (int i = 0; i < 1000; ++i) {
            WH_Ai(victim)->health = 1.0f;
            WH_Character(victim)->dead = 0;
            WH_Ai(victim)->state = 0;
            gun->ammo = 1000;
            const size_t mark = WH_TraceMark();
            CMB_FireWeapon(shooter, 0);
            count += Count(WH_TraceSince(mark), "CMB_Decapitate(");
        }
        BOD_DestroyAll(&g_WorldBods);
        return count;
    };
    const int first = beheaded(7, kM16);
    EXPECT_GE(first, 350);
    EXPECT_LE(first, 450);
    EXPECT_EQ(beheaded(7, kM16), first);
    EXPECT_EQ(beheaded(7, kPistol), 0) << "the pistol's flags do not behead";
}

// The limb drawn is one still on the body; when all eight are gone (or there is no model) the
// answer is "none", at once.
TEST_F(CombatTest, RandomLimbIsAlwaysOneStillThere) {
    Bod* victim = Body(BOD_CLASS_NPC, {0, 0, 0});
    ModelInstance* m = WH_Character(victim)->instance;
    const char* limbs[] = {"lhand", "lfarm", "luarm", "lfoot", "rhand", "rfarm", "ruarm", "rfoot"};
    for (int i = 0; i < 200; ++i) {
        const int bone = CMB_RandomLimbBone(WH_Character(victim));
        ASSERT_GE(bone, 0);
        EXPECT_NE(m->boneStates[bone] & MDL_BONE_PRESENT, 0u);
    }
    for (int keep = 0; keep < 8; ++keep) {
        for (int i = 0; i < 8; ++i)
            m->boneStates[MDL_FindBone(m, limbs[i])] = i == keep ? uint32_t(MDL_BONE_PRESENT) : 0u;
        EXPECT_EQ(CMB_RandomLimbBone(WH_Character(victim)), MDL_FindBone(m, limbs[keep]));
    }
    for (const char* limb : limbs)
        m->boneStates[MDL_FindBone(m, limb)] = 0;
    EXPECT_EQ(CMB_RandomLimbBone(WH_Character(victim)), CMB_NO_LIMB);
    Bod* bare = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 0}, 0.0f, 64.0f);
    EXPECT_EQ(CMB_RandomLimbBone(WH_Character(bare)), CMB_NO_LIMB);
}

// A limb torn off: a piece flying with the velocity carrying a clone rooted at the bone, the
// body left with a stump and the subtree hidden, message 17 of 24 bytes; the same bone a second
// time gives nothing. Bone 2 gives an arm object.
TEST_F(CombatTest, DetachLimbOnceWithItsMessage) {
    WH_SetNetworkGame(true, 0);
    Bod* victim = Body(BOD_CLASS_NPC, {0, 0, 0});
    WH_SetNpc(5, victim);
    const int neck = MDL_FindBone(WH_Character(victim)->instance, "neck");
    const Vec3 v{10, 20, 30};
    WorldObjectControl* piece = CMB_DetachLimb(victim, &v, neck, 0, 0);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->head.action, 17);
    EXPECT_EQ(piece->velocity[1], 20.0f);
    ASSERT_NE(piece->instance, nullptr);
    EXPECT_NE(piece->instance->boneStates, WH_Character(victim)->instance->boneStates) << "its own words";
    EXPECT_EQ(piece->instance->rootBone, neck);
    EXPECT_NE(piece->instance->boneStates[neck] & CMB_BONE_DETACHED, 0u);
    EXPECT_NE(piece->instance->boneStates[neck + 1] & MDL_BONE_PRESENT, 0u) << "the head goes with the piece";
    EXPECT_EQ(Word(victim, "neck"), CMB_BONE_STUMP);
    EXPECT_EQ(Word(victim, "head"), 0u);
    Bod* pieceBod = nullptr;
    for (Bod* b = g_WorldBods.head; b; b = b->next)
        if (b->control == piece)
            pieceBod = b;
    ASSERT_NE(pieceBod, nullptr);
    EXPECT_EQ(pieceBod->classMask, CMB_PIECE_CLASS);
    ASSERT_EQ(WH_Messages().size(), 1u);
    const std::vector<uint8_t>& m = WH_Messages()[0].bytes;
    ASSERT_EQ(m.size(), 24u);
    EXPECT_EQ(m[0], 17);
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[2], 5);
    float vy;
    uint32_t bone, zero;
    std::memcpy(&vy, &m[8], 4);
    std::memcpy(&bone, &m[16], 4);
    std::memcpy(&zero, &m[20], 4);
    EXPECT_EQ(vy, 20.0f);
    EXPECT_EQ(bone, uint32_t(neck));
    EXPECT_EQ(zero, 0u);
    EXPECT_EQ(CMB_DetachLimb(victim, &v, neck, 0, 0), nullptr) << "a second detach of the same bone";
    EXPECT_EQ(WH_Messages().size(), 1u);
    EXPECT_EQ(CMB_DetachLimb(victim, &v, 2, 0, 1), nullptr) << "the head went with the neck";
    EXPECT_EQ(CMB_DetachLimb(victim, &v, 99, 0, 1), nullptr) << "no such bone";
}

// The limbs come back only by the restore of the marks; the blood and stump marks go.
TEST_F(CombatTest, RestoreLimbsClearsTheMarks) {
    Bod* bod = Body(BOD_CLASS_PLAYER, {0, 0, 0});
    ModelInstance* m = WH_Character(bod)->instance;
    const int chest = MDL_FindBone(m, "chest"), root = MDL_FindBone(m, "root");
    m->boneStates[chest] = MDL_BONE_PRESENT | CMB_BONE_BLOOD | CMB_BONE_STUMP | 0x100000 | 0x1000;
    m->boneStates[root] = MDL_BONE_PRESENT | CMB_BONE_BLOOD;
    CMB_RestoreLimbs(WH_Character(bod));
    EXPECT_EQ(m->boneStates[chest], MDL_BONE_PRESENT | 0x1000u);
    EXPECT_EQ(m->boneStates[root], MDL_BONE_PRESENT | CMB_BONE_BLOOD) << "not a named bone";
}

// A gib: one piece per separable part (the root's piece keeps the rest), the body gone and the
// bod inactive; a network game tells the others (message 20) and does nothing for an inactive
// bod.
TEST_F(CombatTest, GibMakesOnePiecePerSeparablePart) {
    WH_SetNetworkGame(true, 0);
    Bod* victim = Body(BOD_CLASS_NPC, {0, 0, 0});
    WH_SetNpc(2, victim);
    SkinnedModel* model = WH_Character(victim)->instance->model.skinned;
    for (const char* name : {"neck", "lthi", "rthi"})
        model->bones[MDL_FindBone(WH_Character(victim)->instance, name)].faceCount = 1;
    const Vec3 a{1, 2, 3}, b{0, 0, 0};
    const uint32_t before = g_WorldBods.count;
    CMB_GibCharacterFly(victim, 0, &a, &b);
    EXPECT_EQ(g_WorldBods.count, before + 4) << "root, neck, two thighs";
    EXPECT_EQ(victim->active, 0u);
    EXPECT_EQ(Word(victim, "root"), 0u);
    ASSERT_EQ(WH_Messages().size(), 1u);
    EXPECT_EQ(WH_Messages()[0].bytes.size(), 28u);
    EXPECT_EQ(WH_Messages()[0].bytes[0], 20);
    EXPECT_EQ(WH_Messages()[0].bytes[2], 2);
    CMB_GibCharacterFly(victim, 0, &a, &b);
    EXPECT_EQ(g_WorldBods.count, before + 4) << "an inactive bod is not cut again";
    for (Bod* bod = g_WorldBods.head; bod; bod = bod->next) {
        if (bod->classMask == CMB_PIECE_CLASS) {
            EXPECT_EQ(WH_Object(bod)->velocity[1], 2.0f);
        }
    }
    // The received form sends nothing and keeps its hands off inactive bods as well.
    model->bones[1].faceCount = 0;
    Bod* other = Body(BOD_CLASS_NPC, {100, 0, 0});
    WH_ClearMessages();
    CMB_GibCharacterAt(other, 0, &a, &b);
    EXPECT_EQ(other->active, 0u);
    EXPECT_TRUE(WH_Messages().empty());
}

// A gib on a client reaches the host over the network: the host blows its own copy apart and deals
// the gib's damage through its damage path once (its AI hears of 128), which kills the character
// once with death kind 7; a second gib of the same character changes nothing there. Both received
// forms: the gib at a point a client's gib sends (20) and the plain gib (19).
TEST_F(CombatTest, ClientGibKillsOnTheHostOnce) {
    struct Case {
        const char* what;
        uint32_t classMask;
        bool plain;  // message 19 instead of a client's own gib (20)
    } const cases[] = {
        {"non-player character, gib at a point", BOD_CLASS_NPC, false},
        {"player, gib at a point", BOD_CLASS_PLAYER, false},
        {"non-player character, plain gib", BOD_CLASS_NPC, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WH_Reset();
        SetUp();
        WH_EnterLevel(2);
        WH_SetNetworkGame(false, 1, 2);
        g_Match.inLevel = 1;
        Bod* victim = Body(c.classMask, {0, 0, 0});
        const bool player = c.classMask == BOD_CLASS_PLAYER;
        if (player)
            WH_SetPlayer(0, victim, 0);
        else
            WH_SetNpc(3, victim);
        MSG_RebuildFrameCache();
        LoopbackHub hub(2);  // machine 0 hosts, machine 1 is the client
        hub.Use(0);
        NET_SetHandler(NET_GetLocalSlot(), MSG_Receive);
        const size_t sentBefore = hub.Sent().size();

        // The client blows the character apart, and tells the others.
        hub.Use(1);
        if (c.plain) {
            const uint8_t gib[3] = {19, uint8_t(player ? 1 : 0), uint8_t(player ? 0 : 3)};
            NET_Broadcast(NET_GetLocalSlot(), gib, 3);
        } else {
            CMB_GibCharacterTwice(victim, 0);
        }
        ASSERT_EQ(hub.Sent().size(), sentBefore + 1);
        EXPECT_EQ(hub.Sent().back().bytes[0], c.plain ? 19 : 20);
        // The host's copy of the character is still whole.
        victim->active = 1;
        WH_Ai(victim)->health = 64.0f;

        hub.Use(0);
        const size_t mark = WH_TraceMark();
        hub.Deliver();
        std::vector<std::string> trace = WH_TraceSince(mark);
        const std::string label = player ? "player0" : "npc3";
        EXPECT_EQ(victim->active, 0u) << "blown apart on the host";
        EXPECT_EQ(WH_Calls(trace, "ACT_DamageCharacter"),
                  (std::vector<std::string>{"ACT_DamageCharacter(" + label + ",128,7)"}));
        EXPECT_EQ(WH_Calls(trace, "AI_OnDamaged(own,128)").size(), 1u) << "the host's AI hears of it";
        EXPECT_EQ(WH_Calls(trace, "ACT_KillCharacter").size(), 1u) << "killed once, remote or not";
        EXPECT_EQ(WH_Ai(victim)->health, 0.0f);
        EXPECT_EQ(WH_Ai(victim)->deathKind, 7);
        size_t dropsTold = 0;
        for (size_t k = sentBefore + 1; k < hub.Sent().size(); ++k)
            dropsTold += hub.Sent()[k].bytes[0] == 'U' ? 1 : 0;
        EXPECT_EQ(dropsTold, player ? 1u : 0u) << "a player's drop is told once";

        // The same gib again (a repeated message): nothing more happens on the host.
        const std::vector<uint8_t> again = hub.Sent()[sentBefore].bytes;
        const size_t mark2 = WH_TraceMark();
        MSG_Receive(1, 0, again.data(), int(again.size()));
        trace = WH_TraceSince(mark2);
        EXPECT_TRUE(WH_Calls(trace, "ACT_DamageCharacter").empty());
        EXPECT_TRUE(WH_Calls(trace, "ACT_KillCharacter").empty());
    }
}

// The chainsaw's kill tears limbs off (single player, a seed that draws no plain death).
TEST_F(CombatTest, HeavyWeaponKillTearsLimbs) {
    int torn = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        WH_Seed(seed);
        Bod* attacker = Body(BOD_CLASS_PLAYER, {0, 0, 0});
        WorldObjectControl* saw = Carry(attacker, kChainsaw, 0);
        Bod* victim = Body(BOD_CLASS_NPC, {0, 0, 60}, 0.0f, 1.0f);
        const size_t mark = WH_TraceMark();
        CMB_MeleeHit(attacker, victim, saw);
        EXPECT_EQ(WH_Ai(victim)->health, 0.0f);
        torn += Count(WH_TraceSince(mark), "CMB_DetachLimb(") > 0 ? 1 : 0;
        BOD_DestroyAll(&g_WorldBods);
    }
    EXPECT_GT(torn, 10) << "most kills tear limbs, a quarter are plain deaths";
    EXPECT_LT(torn, 20);
}

}  // namespace
