// The attack actions on the demo install's character body: the chooser's table over the selected
// object, its ammunition, the carried ammunition, the arms and the model; the kick's friendly-fire
// rule; the shove's slide between 501 and 1999 ms; the push reaction by quadrant at its bounds; the
// loop-sound watchdog; the projectile launch (host message, client silence), the remote launch over
// every type byte, and a bounced projectile passing its shooter; the demo's hand weapons striking
// across the stand-off.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "datakit/demo_steps.h"
#include "engine/anm.h"
#include "engine/landscape_query.h"
#include "engine/lnd.h"
#include "engine/mdl.h"
#include "world/act.h"
#include "world/bod_record.h"
#include "world/act_attack_tables.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/cmb.h"
#include "world/game_frame.h"
#include "world/mdl_world.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/wo_create.h"
#include "world/wo_master.h"
#include "world/wo_types.h"
#include "world/world_label.h"
#include "world_fixture.h"

namespace {

constexpr int kAttackFrameMs = 20;
const char* const kFemale = "graphics\\models\\female.qkm";
const char* const kMale = "graphics\\models\\male.qkm";

class AttackTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_WriteCharacterBody(kFemale);
        WH_WriteCharacterBody(kMale);
        g_GameClock.nowMs = g_GameClock.previousMs = 1000;
        g_GameClock.gravity = 1000.0f;
    }
    // A character on the action table with the character body, standing.
    Bod* Character(uint32_t classMask, const char* model, Vec3 at = {0, 0, 0}, float heading = 0.0f,
                   float health = 64.0f) {
        Bod* bod = WH_MakeCharacter(classMask, at, heading, health);
        static_cast<BodControl*>(bod->control)->actionTable = g_ActionTable.data();
        WH_GiveModel(bod, model);
        MDL_SetHeading(WH_Character(bod), heading);
        ANM_SetByName(WH_Character(bod)->instance, "stand", 1);
        WOClearInventory(bod);
        return bod;
    }
    // A real object of the type carried in `slot` (the model files written as small cubes).
    static Bod* Carry(Bod* character, int slot, uint32_t type, int ammo, float half = 10.0f) {
        if (const char* model = WO_TypeModelFile(type))
            WH_WriteCube(model, half);
        WorldObjectControl* object = nullptr;
        const Vec3 at{0, 0, 0};
        Bod* bod = WOCreateAt(&at, 0, type, nullptr, &object);
        object->ammo = ammo;
        object->where = WO_CARRIED;
        object->holder = character;
        bod->active = 0;
        WH_Character(character)->items[slot] = {type, bod, 0};
        return bod;
    }
    // The weapon of `type` in hand (carried in slot 1, selected) with the model the data kit
    // writes for it, whose bounds give a blow its reach; null when the object or its model could
    // not be made.
    static Bod* HoldWeapon(Bod* character, uint32_t type) {
        WorldObjectControl* weapon = nullptr;
        const Vec3 at{0, 0, 0};
        Bod* bod = WOCreateAt(&at, 0, type, nullptr, &weapon);
        if (!bod)
            return nullptr;
        WO_LoadTypeModel(type, &weapon->instance);
        if (!weapon->instance)
            return nullptr;
        weapon->where = WO_CARRIED;
        weapon->holder = character;
        bod->active = 0;
        WH_Character(character)->items[1] = {type, bod, 0};
        WH_Character(character)->selectedSlot = 1;
        return bod;
    }
    static void Step(Bod* bod) {
        g_GameClock.previousMs = g_GameClock.nowMs;
        g_GameClock.nowMs += kAttackFrameMs;
        g_GameClock.deltaMs = kAttackFrameMs;
        g_GameClock.deltaSeconds = kAttackFrameMs * 0.001f;
        BOD_RunBehaviour(bod, WH_Character(bod)->head.action);
    }
    static std::string Animation(Bod* bod) {
        const ModelInstance* i = WH_Character(bod)->instance;
        return i->model.skinned->animations[i->animation].name;
    }
    static void RemoveBone(Bod* bod, int named) {
        ModelInstance* i = WH_Character(bod)->instance;
        i->boneStates[i->model.skinned->namedBones[named]] = 0;
    }
};

struct ChooserCase {
    const char* name;
    int type;           // -1 bare hands
    int ammo;
    bool carriedAmmo;   // pistol ammunition carried in slot 2
    bool male;
    int missingBone;    // -1 none, else a named bone slot
    int chosen;         // the action the chooser sets
    int after;          // the action after one step of the chosen action
};

void PrintTo(const ChooserCase& c, std::ostream* os) {
    *os << c.name;
}

class AttackChooserTest : public AttackTest, public ::testing::WithParamInterface<ChooserCase> {};

TEST_P(AttackChooserTest, ChoosesThenStarts) {
    const ChooserCase& c = GetParam();
    Bod* bod = Character(BOD_CLASS_PLAYER, c.male ? kMale : kFemale);
    WH_SetPlayer(0, bod, 0);
    g_FocusBod = bod;
    CharacterControl* control = WH_Character(bod);
    if (c.type >= 0) {
        Carry(bod, 1, uint32_t(c.type), c.ammo);
        control->selectedSlot = 1;
    }
    if (c.carriedAmmo)
        Carry(bod, 2, 48, 12);
    if (c.missingBone >= 0)
        RemoveBone(bod, c.missingBone);
    control->head.action = ACTION_ATTACK;
    Step(bod);
    EXPECT_EQ(control->head.action, c.chosen);
    Step(bod);
    EXPECT_EQ(control->head.action, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AttackChooserTest,
    ::testing::Values(
        ChooserCase{"BareHands", -1, 0, false, false, -1, ACTION_SWING, ACTION_MELEE},
        ChooserCase{"PistolLoaded", 47, 5, false, false, -1, ACTION_START_FIRE, ACTION_ONE_HAND_START},
        ChooserCase{"PistolEmptyNoAmmunition", 47, 0, false, false, -1, ACTION_SWING, ACTION_MELEE},
        ChooserCase{"PistolEmptyRefilled", 47, 0, true, false, -1, ACTION_START_FIRE, ACTION_ONE_HAND_START},
        ChooserCase{"Uzi", 71, 5, false, false, -1, ACTION_START_FIRE, ACTION_UZI_START},
        ChooserCase{"HuntingRifle", 29, 5, false, false, -1, ACTION_START_FIRE, ACTION_RIFLE_START},
        ChooserCase{"Automatic", 33, 5, false, false, -1, ACTION_START_FIRE, ACTION_AUTO_START},
        ChooserCase{"MachineGun", 37, 5, false, false, -1, ACTION_START_FIRE, ACTION_AUTO_START},
        ChooserCase{"Shotgun", 52, 5, false, false, -1, ACTION_START_FIRE, ACTION_SHOTGUN_REPEAT},
        ChooserCase{"ForceGun", 135, 5, false, false, -1, ACTION_FIRE_PROJECTILE, ACTION_FINISH_STEER},
        ChooserCase{"ForceGunEmptyStillLaunches", 135, 0, false, false, -1, ACTION_FIRE_PROJECTILE,
                    ACTION_FINISH_STEER},
        ChooserCase{"RocketLauncher", 34, 1, false, false, -1, ACTION_FIRE_PROJECTILE, ACTION_FINISH_STEER},
        ChooserCase{"AxeSwings", 2, 0, false, false, -1, ACTION_SWING, ACTION_MELEE},
        ChooserCase{"BatTwoHands", 4, 0, false, false, -1, ACTION_SWING, ACTION_MELEE},
        ChooserCase{"PitchforkThrusts", 50, 0, false, false, -1, ACTION_THRUST, ACTION_MELEE},
        ChooserCase{"GrenadeThrown", 27, 0, false, false, -1, ACTION_THROW, ACTION_FINISH},
        ChooserCase{"PipeBombOtherKind", 46, 0, false, false, -1, ACTION_STAND, ACTION_PLAYER_IDLE},
        // The arms: the male model needs both, the female the right one; two hands need all six.
        ChooserCase{"MaleWithoutLeftHandCannotFire", 47, 5, false, true, MDL_BONE_LHAND, ACTION_START_FIRE,
                    ACTION_STAND},
        ChooserCase{"FemaleWithoutLeftHandFires", 47, 5, false, false, MDL_BONE_LHAND, ACTION_START_FIRE,
                    ACTION_ONE_HAND_START},
        ChooserCase{"FemaleWithoutRightForearm", 47, 5, false, false, MDL_BONE_RFARM, ACTION_START_FIRE,
                    ACTION_STAND},
        ChooserCase{"MaleWithoutLeftHandCannotSwingAnAxe", 2, 0, false, true, MDL_BONE_LHAND, ACTION_SWING,
                    ACTION_STAND},
        ChooserCase{"FemaleWithoutLeftArmCannotSwingABat", 4, 0, false, false, MDL_BONE_LUARM, ACTION_SWING,
                    ACTION_STAND},
        ChooserCase{"FemaleWithoutLeftArmSwingsAnAxe", 2, 0, false, false, MDL_BONE_LUARM, ACTION_SWING,
                    ACTION_MELEE},
        ChooserCase{"MaleWithoutLeftHandCannotThrow", 27, 0, false, true, MDL_BONE_LHAND, ACTION_THROW,
                    ACTION_STAND},
        ChooserCase{"BareHandsNeedNoArms", -1, 0, false, true, MDL_BONE_RHAND, ACTION_SWING, ACTION_MELEE}),
    [](const ::testing::TestParamInfo<ChooserCase>& info) { return std::string(info.param.name); });

// A character's AI record made a team member, human or zombie of the AI list.
AICharacter* GiveAi(Bod* bod, uint32_t kind, float health) {
    AICharacter* ai = WH_Ai(bod);
    AI_InitCharacter(ai, kind);
    ai->bod = bod;
    ai->health = health;
    return ai;
}

// A low zombie ahead (a crawler) turns an attack into a kick, a walking one does not; in a network
// game so for a player of this machine, host or client. The copy of another machine's player on
// the host attacks as its player does on its own machine, which chooses the kick itself (a client
// never learns that a zombie crawls) and reports it: a bare-handed blow. The other player stands 30
// units ahead, the zombie 100: a kick lands 6 on the player, the blow 4; a client deals none.
TEST_F(AttackTest, ALowZombieAheadTurnsTheAttackIntoAKick) {
    struct {
        const char* what;
        int network;   // 0 single player, 1 host, 2 client
        int attacker;  // the attacker's player slot (the machine's own is 0)
        bool crawler;
        int32_t action;  // what the attack becomes
        float health;    // the other player's health once the attack has played out
    } const cases[] = {
        {"single player, a crawling zombie ahead", 0, 0, true, ACTION_KICK, 58.0f},
        {"single player, a walking zombie ahead", 0, 0, false, ACTION_SWING, 60.0f},
        {"the host's own player, a crawling zombie ahead", 1, 0, true, ACTION_KICK, 58.0f},
        {"a client's player on the host, a crawling zombie ahead", 1, 1, true, ACTION_SWING, 60.0f},
        {"a client's player on the host, a walking zombie ahead", 1, 1, false, ACTION_SWING, 60.0f},
        {"a client's own player, a crawling zombie ahead", 2, 0, true, ACTION_KICK, 64.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WH_Reset();
        SetUp();
        if (c.network)
            WH_SetNetworkGame(c.network == 1, 0);
        g_FriendlyFire = 1;
        Bod* bod = Character(BOD_CLASS_PLAYER, kFemale);
        Bod* other = Character(BOD_CLASS_PLAYER, kFemale, {0, 0, 30});
        Bod* zombie = Character(BOD_CLASS_NPC, kMale, {0, 0, 100});
        WH_SetPlayer(c.attacker, bod, c.attacker);
        WH_SetPlayer(1 - c.attacker, other, 1 - c.attacker);
        g_FocusBod = c.attacker == 0 ? bod : other;
        AICharacter* member = GiveAi(bod, AI_KIND_MEMBER, 64.0f);
        AICharacter* victim = GiveAi(other, AI_KIND_MEMBER, 64.0f);
        AICharacter* z = GiveAi(zombie, AI_KIND_ZOMBIE, 64.0f);
        z->variant = c.crawler ? AI_VARIANT_CRAWLER : 0;
        member->heading = AI_HeadingTo(0, 0, 0, 100);
        member->next = victim;
        victim->next = z;
        z->next = nullptr;
        g_AiList = member;
        CharacterControl* control = WH_Character(bod);
        control->head.action = ACTION_ATTACK;
        Step(bod);
        EXPECT_EQ(control->head.action, c.action);
        for (int i = 0; i < 60 && control->head.action != ACTION_STAND && control->head.action != ACTION_AI &&
                        control->head.action != ACTION_PLAYER_IDLE;
             ++i)
            Step(bod);
        EXPECT_FLOAT_EQ(victim->health, c.health);
        g_AiList = nullptr;
        g_FriendlyFire = 0;
    }
}

// A kick that reaches a player or a human does nothing while friendly fire is off.
TEST_F(AttackTest, KickRespectsFriendlyFire) {
    for (const uint32_t victimClass : {BOD_CLASS_HUMAN, BOD_CLASS_PLAYER, BOD_CLASS_NPC}) {
        for (const int friendly : {0, 1}) {
            SCOPED_TRACE(std::to_string(victimClass) + " friendly " + std::to_string(friendly));
            WH_Reset();
            SetUp();
            g_FriendlyFire = friendly;
            Bod* kicker = Character(BOD_CLASS_PLAYER, kFemale);
            WH_SetPlayer(0, kicker, 0);
            Bod* victim = Character(victimClass, kFemale, {0, 0, 30}, 0.0f, 30.0f);
            WH_Character(kicker)->head.action = ACTION_KICK;
            for (int i = 0; i < 40 && WH_Character(kicker)->head.action != ACTION_STAND; ++i)
                Step(kicker);
            const bool hurt = friendly == 1 || victimClass == BOD_CLASS_NPC;
            EXPECT_FLOAT_EQ(WH_Ai(victim)->health, hurt ? 24.0f : 30.0f) << "a kick deals 6";
            EXPECT_EQ(WH_Character(victim)->head.action, hurt ? ACTION_RECOIL_FORWARD : 0)
                << "kicked from behind";
        }
    }
}

// A kick from behind kills with kind 3 and one from the front with kind 4; a victim whose health
// is already gone is not killed again.
TEST_F(AttackTest, KickKillsByItsDirectionOnce) {
    struct {
        float victimHeading;
        float health;
        const char* kill;  // the kill call, or "" for none
    } cases[] = {{0.0f, 5, "ACT_KillCharacter(npc0,none,3,1)"},
                 {3.14159f, 5, "ACT_KillCharacter(npc0,none,4,1)"},
                 {0.0f, 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.victimHeading) + " " + std::to_string(c.health));
        WH_Reset();
        SetUp();
        Bod* kicker = Character(BOD_CLASS_PLAYER, kFemale);
        WH_SetPlayer(0, kicker, 0);
        Bod* victim = Character(BOD_CLASS_NPC, kFemale, {0, 0, 30}, c.victimHeading, c.health);
        WH_SetNpc(0, victim);
        WH_Character(kicker)->head.action = ACTION_KICK;
        const size_t mark = WH_TraceMark();
        for (int i = 0; i < 40 && WH_Character(kicker)->head.action != ACTION_STAND; ++i)
            Step(kicker);
        const std::vector<std::string> kills = WH_Calls(WH_TraceSince(mark), "ACT_KillCharacter");
        EXPECT_EQ(kills, *c.kill ? std::vector<std::string>{c.kill} : std::vector<std::string>{});
        EXPECT_EQ(WH_Ai(victim)->health, 0.0f);
    }
}

// The kick's hit sound on its victim (one of the cycle 0x10024 to 0x10027) is heard in single
// player only; in a network game neither the host nor a client plays it, though the kick lands.
TEST_F(AttackTest, TheKickHitSoundIsHeardInSinglePlayerOnly) {
    struct {
        const char* what;
        int network;  // 0 single player, 1 host, 2 client
        bool heard;
    } const cases[] = {{"single player", 0, true}, {"host", 1, false}, {"client", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WH_Reset();
        SetUp();
        if (c.network)
            WH_SetNetworkGame(c.network == 1, 0);
        Bod* kicker = Character(BOD_CLASS_PLAYER, kFemale);
        WH_SetPlayer(0, kicker, 0);
        Bod* victim = Character(BOD_CLASS_NPC, kFemale, {0, 0, 30}, 0.0f, 30.0f);
        WH_SetNpc(0, victim);
        WH_Character(kicker)->head.action = ACTION_KICK;
        const size_t mark = WH_TraceMark();
        for (int i = 0; i < 40 && WH_Character(kicker)->head.action != ACTION_STAND; ++i)
            Step(kicker);
        const std::vector<std::string> trace = WH_TraceSince(mark);
        ASSERT_EQ(WH_Calls(trace, "PTC_BloodBurst").size(), 1u) << "the kick lands";
        int hitSounds = 0;
        for (const char* id : {"0x10024", "0x10025", "0x10026", "0x10027"})
            hitSounds += int(WH_Calls(trace, std::string("SND_PlayAt(") + id).size());
        EXPECT_EQ(hitSounds, c.heard ? 1 : 0);
    }
}

// The speech a character speaks in the trace, as "SND_PlayCharacterSpeech(label,phrase)" calls.
std::vector<std::string> SpeechOf(const std::vector<std::string>& trace, const std::string& label) {
    return WH_Calls(trace, "SND_PlayCharacterSpeech(" + label + ",");
}

// A team member's bare-handed blows on a zombie: the first cries "Attack1" (phrase 1), the fifth
// "Attack2" (2), the others nothing (its cycle 1, 0, 0, 0, 2, ...). A blow on a human, or any
// blow in a network game, says nothing.
TEST_F(AttackTest, BareHandedBlowsOnAZombieCryOut) {
    struct {
        const char* what;
        uint32_t victimClass;
        uint32_t victimKind;
        bool network;
        std::vector<std::string> speech;
    } const cases[] = {
        {"on a zombie", BOD_CLASS_NPC, AI_KIND_ZOMBIE, false,
         {"SND_PlayCharacterSpeech(player0,1)", "SND_PlayCharacterSpeech(player0,2)"}},
        {"on a human", BOD_CLASS_HUMAN, AI_KIND_HUMAN, false, {}},
        {"on a zombie in a network game", BOD_CLASS_NPC, AI_KIND_ZOMBIE, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WH_Reset();
        SetUp();
        if (c.network)
            WH_SetNetworkGame(true, 0);
        g_FriendlyFire = 1;
        Bod* attacker = Character(BOD_CLASS_PLAYER, kFemale);
        WH_SetPlayer(0, attacker, 0);
        g_FocusBod = attacker;
        GiveAi(attacker, AI_KIND_MEMBER, 64.0f);
        Bod* victim = Character(c.victimClass, kFemale, {0, 0, 30});
        GiveAi(victim, c.victimKind, 64.0f);
        const size_t mark = WH_TraceMark();
        for (int blow = 1; blow <= 5; ++blow) {
            SCOPED_TRACE(blow);
            WH_Character(attacker)->head.action = ACTION_SWING;
            for (int i = 0; i < 60 && int(WH_Calls(WH_TraceSince(mark), "CMB_MeleeHit").size()) < blow; ++i)
                Step(attacker);
            ASSERT_EQ(int(WH_Calls(WH_TraceSince(mark), "CMB_MeleeHit").size()), blow) << "the blow lands";
        }
        EXPECT_EQ(SpeechOf(WH_TraceSince(mark), "player0"), c.speech);
    }
}

// A team member's rifle fires its last round and the next shot finds it empty with nothing
// carried to refill it: the member says so ("NoAmmo1", phrase 5) and the burst ends. Carried
// ammunition refills the rifle instead, and a network game says nothing.
TEST_F(AttackTest, AnEmptyRifleThatNothingRefillsIsSaidSo) {
    struct {
        const char* what;
        bool carriedAmmo;
        bool network;
        std::vector<std::string> speech;
    } const cases[] = {
        {"nothing to refill it", false, false, {"SND_PlayCharacterSpeech(player0,5)"}},
        {"ammunition carried", true, false, {}},
        {"a network game", false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WH_Reset();
        SetUp();
        if (c.network)
            WH_SetNetworkGame(true, 0);
        Bod* bod = Character(BOD_CLASS_PLAYER, kFemale);
        WH_SetPlayer(0, bod, 0);
        g_FocusBod = bod;
        GiveAi(bod, AI_KIND_MEMBER, 64.0f);
        CharacterControl* control = WH_Character(bod);
        Carry(bod, 1, ACT_TYPE_HUNTING_RIFLE, 1);
        if (c.carriedAmmo)
            Carry(bod, 2, 30, 20);
        control->selectedSlot = 1;
        control->attackCommand = 1;
        control->head.action = ACTION_START_FIRE;
        const size_t mark = WH_TraceMark();
        for (int i = 0; i < 100 && int(WH_Calls(WH_TraceSince(mark), "CMB_FireWeapon").size()) < 3 &&
                        control->head.action != ACTION_FINISH;
             ++i)
            Step(bod);
        const std::vector<std::string> trace = WH_TraceSince(mark);
        ASSERT_GE(WH_Calls(trace, "CMB_FireWeapon").size(), 2u) << "a second shot is tried";
        EXPECT_EQ(SpeechOf(trace, "player0"), c.speech);
    }
}

// A team member that goes for a zombie (the attack order) cries "Rush1" (phrase 10 of the cycle
// 10, 0, 0, 10, 10, 0, 10, 0 that everyone shares) as it takes the zombie: not with the shots of
// the rifle's burst at it that follows, nor when it takes the same zombie again. Eight zombies
// taken one after another run the cycle once round, four cries wherever it stood. Humans, and
// zombies in a network game, give no cry.
TEST_F(AttackTest, AZombieTakenAsTargetIsCriedAtOnceNotAtEachShot) {
    struct {
        const char* what;
        uint32_t targetClass;
        uint32_t targetKind;
        bool network;
        size_t cries;
    } const cases[] = {
        {"zombies", BOD_CLASS_NPC, AI_KIND_ZOMBIE, false, 4},
        {"humans", BOD_CLASS_HUMAN, AI_KIND_HUMAN, false, 0},
        {"zombies in a network game", BOD_CLASS_NPC, AI_KIND_ZOMBIE, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WH_Reset();
        SetUp();
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {});
        if (c.network)
            WH_SetNetworkGame(true, 0);
        g_FriendlyFire = 1;
        Bod* bod = Character(BOD_CLASS_PLAYER, kFemale);
        WH_SetPlayer(0, bod, 0);
        g_FocusBod = bod;
        GiveAi(bod, AI_KIND_MEMBER, 64.0f);
        const Vec3 origin{0, 0, 0};
        CharacterControl* control = WH_Character(bod);
        control->surface = uint32_t(LND_LocateSurface(0, &origin));
        size_t cries = 0;
        for (int n = 0; n < 8; ++n) {
            SCOPED_TRACE(n);
            Bod* target = Character(c.targetClass, kFemale, {0, 0, 400});
            GiveAi(target, c.targetKind, 1.0e6f);
            size_t mark = WH_TraceMark();
            ASSERT_EQ(AI_Attack(bod, target), 1);
            const std::vector<std::string> taken = SpeechOf(WH_TraceSince(mark), "player0");
            ASSERT_LE(taken.size(), 1u);
            for (const std::string& s : taken)
                EXPECT_EQ(s, "SND_PlayCharacterSpeech(player0,10)");
            cries += taken.size();
            if (n == 0) {
                // A burst of eight shots at the zombie just taken.
                Carry(bod, 1, ACT_TYPE_HUNTING_RIFLE, 40);
                control->selectedSlot = 1;
                control->attackCommand = 1;
                control->head.action = ACTION_START_FIRE;
                mark = WH_TraceMark();
                for (int i = 0; i < 400 && WH_Calls(WH_TraceSince(mark), "CMB_FireWeapon").size() < 8; ++i)
                    Step(bod);
                const std::vector<std::string> burst = WH_TraceSince(mark);
                ASSERT_EQ(WH_Calls(burst, "CMB_FireWeapon").size(), 8u);
                EXPECT_EQ(WH_Calls(burst, "PTC_BloodBurst").size(), 8u) << "the shots hit";
                EXPECT_TRUE(SpeechOf(burst, "player0").empty()) << "the burst says nothing";
            }
            mark = WH_TraceMark();
            ASSERT_EQ(AI_Attack(bod, target), 1);
            EXPECT_TRUE(SpeechOf(WH_TraceSince(mark), "player0").empty()) << "the same zombie again";
            target->active = 0;  // out of the way of the next
        }
        EXPECT_EQ(cries, c.cries);
    }
}

// The member the player steers takes no target: it meets a zombie with its shots. A burst of
// eight rifle shots at a zombie cries "Rush1" (phrase 10 of the shared cycle 10, 0, 0, 10, 10, 0,
// 10, 0) at most once; eight such bursts, each at a zombie of its own, run the cycle once round:
// four cries wherever it stood. Humans, and zombies in a network game, give no cry; nor do
// zombies behind a wall that blocks every shot (the wall takes the shots: no zombie bleeds).
TEST_F(AttackTest, TheSteeredMemberCriesOnceAtEachZombieItShoots) {
    struct {
        const char* what;
        uint32_t targetClass;
        uint32_t targetKind;
        bool network;
        bool wall;  // across the line of fire, halfway to the target
        size_t hits;
        size_t cries;
    } const cases[] = {
        {"zombies", BOD_CLASS_NPC, AI_KIND_ZOMBIE, false, false, 8, 4},
        {"humans", BOD_CLASS_HUMAN, AI_KIND_HUMAN, false, false, 8, 0},
        {"zombies in a network game", BOD_CLASS_NPC, AI_KIND_ZOMBIE, true, false, 8, 0},
        {"zombies behind a wall", BOD_CLASS_NPC, AI_KIND_ZOMBIE, false, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        size_t cries = 0;
        for (int n = 0; n < 8; ++n) {
            SCOPED_TRACE(n);
            WH_Reset();
            SetUp();
            std::vector<WhWall> walls;
            if (c.wall)
                walls.push_back({-300, 200, 300, 200, -100, 400});
            WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, walls);
            if (c.network)
                WH_SetNetworkGame(true, 0);
            g_FriendlyFire = 1;
            Bod* bod = Character(BOD_CLASS_PLAYER, kFemale);
            WH_SetPlayer(0, bod, 0);
            g_FocusBod = bod;
            g_FocusAiMode = 0;
            g_ActiveSlot = 0;
            AICharacter* member = GiveAi(bod, AI_KIND_MEMBER, 64.0f);
            const Vec3 origin{0, 0, 0};
            CharacterControl* control = WH_Character(bod);
            control->surface = uint32_t(LND_LocateSurface(0, &origin));
            Bod* target = Character(c.targetClass, kFemale, {0, 0, 400});
            GiveAi(target, c.targetKind, 1.0e6f);
            Carry(bod, 1, ACT_TYPE_HUNTING_RIFLE, 40);
            control->selectedSlot = 1;
            control->attackCommand = 1;
            control->head.action = ACTION_START_FIRE;
            const size_t mark = WH_TraceMark();
            for (int i = 0; i < 400 && WH_Calls(WH_TraceSince(mark), "CMB_FireWeapon").size() < 8; ++i)
                Step(bod);
            const std::vector<std::string> burst = WH_TraceSince(mark);
            ASSERT_EQ(WH_Calls(burst, "CMB_FireWeapon").size(), 8u);
            EXPECT_EQ(WH_Calls(burst, "PTC_BloodBurst").size(), c.hits) << "the shots that hit";
            EXPECT_EQ(member->target, nullptr) << "the steered member takes no target";
            const std::vector<std::string> said = SpeechOf(burst, "player0");
            ASSERT_LE(said.size(), 1u);
            for (const std::string& s : said)
                EXPECT_EQ(s, "SND_PlayCharacterSpeech(player0,10)");
            cries += said.size();
        }
        EXPECT_EQ(cries, c.cries);
    }
}

// A shot whose way to its target is blocked: a wall sparks (80 particles where the shot meets
// it, and again where the line of fire meets it); another character in the way stops the shot
// without a spark and takes no harm. Nothing in the way: the target bleeds, nothing sparks.
TEST_F(AttackTest, AShotBlockedByAnotherCharacterDoesNotSpark) {
    struct {
        const char* what;
        bool wall;
        bool bystander;
        size_t sparks;
        size_t blood;
    } const cases[] = {
        {"nothing in the way", false, false, 0, 1},
        {"a wall in the way", true, false, 2, 0},
        {"another character in the way", false, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WH_Reset();
        SetUp();
        std::vector<WhWall> walls;
        if (c.wall)
            walls.push_back({-300, 300, 300, 300, -100, 400});
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, walls);
        g_FriendlyFire = 0;
        Bod* bod = Character(BOD_CLASS_PLAYER, kFemale);
        WH_SetPlayer(0, bod, 0);
        const Vec3 origin{0, 0, 0};
        CharacterControl* control = WH_Character(bod);
        control->surface = uint32_t(LND_LocateSurface(0, &origin));
        // A team member is no target of the player's shot while friendly fire is off.
        Bod* bystander = nullptr;
        if (c.bystander) {
            bystander = Character(BOD_CLASS_PLAYER, kFemale, {0, 0, 300});
            WH_SetPlayer(1, bystander, 1);
        }
        Bod* target = Character(BOD_CLASS_NPC, kFemale, {0, 0, 600});
        GiveAi(target, AI_KIND_ZOMBIE, 1.0e6f);
        Carry(bod, 1, ACT_TYPE_HUNTING_RIFLE, 10);
        control->selectedSlot = 1;
        const size_t mark = WH_TraceMark();
        ASSERT_EQ(CMB_FireWeapon(bod, 1), 1);
        const std::vector<std::string> trace = WH_TraceSince(mark);
        size_t sparks = 0;
        for (const std::string& call : WH_Calls(trace, "PTC_EmitBurst("))
            sparks += call.size() > 6 && call.compare(call.size() - 6, 6, ",80,8)") == 0 ? 1u : 0u;
        EXPECT_EQ(sparks, c.sparks);
        EXPECT_EQ(WH_Calls(trace, "PTC_BloodBurst").size(), c.blood);
        if (bystander) {
            EXPECT_EQ(WH_Ai(bystander)->health, 64.0f) << "the bystander is not hurt";
        }
    }
}

// The projectile of a rigid character leaves from the current frame's attachment matrix carried
// by the character's transform (turned and moved with it, the attachment's own turn kept in the
// projectile's orientation); the other frames' matrices play no part; a current frame without
// one launches from the character's own place.
TEST_F(AttackTest, ARigidCharacterLaunchesFromItsFramesHoldMatrix) {
    const char* const kRobot = "graphics\\models\\robot.qmd";
    // The current frame's attachment: turned a quarter about z (x to y, y to -x), at (30, 120, 80).
    static const Matrix34 kHold = {{0, 1, 0, -1, 0, 0, 0, 0, 1, 30, 120, 80}};
    // Frame 0's attachment, which must not be taken while frame 1 shows.
    static const Matrix34 kFirstFrameHold = {{1, 0, 0, 0, 1, 0, 0, 0, 1, -70, 10, -20}};
    // The character faces heading pi/2 about y: x to -z, z to x.
    static const float kCharacterTurn[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    struct {
        const char* what;
        bool hold;
        Vec3 muzzle;
        float turn[9];  // the projectile's orientation, column by column
    } const cases[] = {
        // (30, 120, 80) turned by the heading is (80, 120, -30); the orientation is the
        // attachment's turn followed by the heading's: x to y, y to z, z to x.
        {"a frame with a hold matrix", true, {1000 + 80, 120, 500 - 30}, {0, 1, 0, 0, 0, 1, 1, 0, 0}},
        {"a frame without one", false, {1000, 0, 500}, {0, 0, -1, 0, 1, 0, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WH_Reset();
        SetUp();
        WhModel robot = WH_Rigid(kRobot);
        robot.animations = {"stand", "shotgun shoot"};
        WH_AddModel(robot);
        Bod* shooter = WH_MakeCharacter(BOD_CLASS_PLAYER, {1000, 0, 500}, 0.0f, 64.0f);
        static_cast<BodControl*>(shooter->control)->actionTable = g_ActionTable.data();
        WH_GiveModel(shooter, kRobot);
        WOClearInventory(shooter);
        CharacterControl* control = WH_Character(shooter);
        MDL_SetHeading(control, 1.5707963f);
        for (int k = 0; k < 9; ++k)
            ASSERT_NEAR(control->transform.m[k], kCharacterTurn[k], 1e-5f) << k;
        ASSERT_EQ(control->instance->kind, MDL_KIND_RIGID);
        RigidModel* model = control->instance->model.rigid;
        ASSERT_EQ(model->frameCount, 2);
        control->instance->frame = 1;
        model->frames[0].attachA = const_cast<Matrix34*>(&kFirstFrameHold);
        model->frames[1].attachA = c.hold ? const_cast<Matrix34*>(&kHold) : nullptr;
        WH_SetPlayer(0, shooter, 0);
        WH_WriteCube(WO_TypeModelFile(ACT_TYPE_FORCE_BOLT), 5.0f);
        Carry(shooter, 1, ACT_TYPE_FORCE_GUN, 10);
        ASSERT_EQ(ACT_FireProjectileRemote(shooter, ACT_TYPE_FORCE_GUN), 1);
        Bod* bolt = nullptr;
        for (Bod* b = g_WorldBods.head; b; b = b->next)
            if (WH_Object(b) && WH_Object(b)->head.firstWord == ACT_TYPE_FORCE_BOLT)
                bolt = b;
        ASSERT_NE(bolt, nullptr);
        const Matrix34& at = WH_Object(bolt)->transform;
        EXPECT_NEAR(at.m[9], c.muzzle.x, 0.01f);
        EXPECT_NEAR(at.m[10], c.muzzle.y, 0.01f);
        EXPECT_NEAR(at.m[11], c.muzzle.z, 0.01f);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(at.m[k], c.turn[k], 1e-5f) << "orientation " << k;
        model->frames[0].attachA = nullptr;
        model->frames[1].attachA = nullptr;
    }
}

// The rifle's and the automatic's repeat starters stand the character (18) when no object is
// selected any more; with one the repeat loops and fires once a loop, and the release fires one
// last shot and plays the end animation.
TEST_F(AttackTest, RifleBurst) {
    for (const bool deselect : {true, false}) {
        SCOPED_TRACE(deselect ? "deselected" : "held");
        WH_Reset();
        SetUp();
        Bod* bod = Character(BOD_CLASS_PLAYER, kFemale);
        WH_SetPlayer(0, bod, 0);
        g_FocusBod = bod;
        CharacterControl* c = WH_Character(bod);
        Carry(bod, 1, ACT_TYPE_HUNTING_RIFLE, 5);
        c->selectedSlot = 1;
        c->attackCommand = 1;
        c->head.action = ACTION_START_FIRE;
        for (int i = 0; i < 5 && c->head.action != ACTION_RIFLE_STEER; ++i)
            Step(bod);
        ASSERT_EQ(c->head.action, ACTION_RIFLE_STEER);
        EXPECT_EQ(Animation(bod), "start default shoot");
        if (deselect)
            c->selectedSlot = 0;
        const size_t mark = WH_TraceMark();
        for (int i = 0; i < 100 && c->head.action == ACTION_RIFLE_STEER; ++i) {
            Step(bod);
            if (!deselect && WH_Calls(WH_TraceSince(mark), "CMB_FireWeapon").size() == 2)
                c->attackCommand = 0;
        }
        const std::vector<std::string> shots = WH_Calls(WH_TraceSince(mark), "CMB_FireWeapon");
        if (deselect) {
            EXPECT_EQ(c->head.action, ACTION_PLAYER_IDLE);
            EXPECT_EQ(Animation(bod), "stand");
            EXPECT_TRUE(shots.empty());
        } else {
            EXPECT_EQ(c->head.action, ACTION_FINISH);
            EXPECT_EQ(Animation(bod), "end default shoot");
            EXPECT_EQ(shots, (std::vector<std::string>{"CMB_FireWeapon(player0,1)", "CMB_FireWeapon(player0,1)",
                                                       "CMB_FireWeapon(player0,0)"}));
        }
    }
}

// The pump shotgun's first shot: a player's attack request lasts the one frame of its key press,
// long before the start animation ends, and the shot it asked for fires once; a character that
// the AI drives fires only where its aim at a target says so (here it has none), as its further
// shots do.
TEST_F(AttackTest, ThePumpShotgunsFirstShotIsThePlayersPressOrTheAimsChoice) {
    for (const bool player : {true, false}) {
        SCOPED_TRACE(player ? "the focus character steered by the player" : "a member the AI drives");
        WH_Reset();
        SetUp();
        Bod* bod = Character(BOD_CLASS_PLAYER, kFemale);
        WH_SetPlayer(0, bod, 0);
        g_FocusBod = player ? bod : nullptr;
        CharacterControl* c = WH_Character(bod);
        Carry(bod, 1, ACT_TYPE_PUMP_SHOTGUN, 5);
        c->selectedSlot = 1;
        c->attackCommand = 1;
        c->head.action = ACTION_START_FIRE;
        const size_t mark = WH_TraceMark();
        Step(bod);
        c->attackCommand = 0;
        for (int i = 0; i < 200 && c->head.action == ACTION_SHOTGUN_REPEAT; ++i)
            Step(bod);
        EXPECT_NE(c->head.action, ACTION_SHOTGUN_REPEAT) << "the burst ends";
        EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "CMB_FireWeapon").size(), player ? 1u : 0u);
    }
}

// The shoved victim slides only while the shove time is from 501 to 1999 ms, by (target - start)
// x 0.0005 per frame millisecond, staggering through its reaction meanwhile; the reaction's last
// frame stands it and ends the shove (action 60, then 11), after the slide and before the shove's
// own 3000 ms end.
TEST_F(AttackTest, ShoveSlidesBetween501And1999Ms) {
    Bod* pusher = Character(BOD_CLASS_PLAYER, kFemale);
    WH_SetPlayer(0, pusher, 0);
    g_FocusBod = pusher;
    Bod* victim = Character(BOD_CLASS_NPC, kFemale, {0, 0, 30});
    WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {});
    WH_Character(pusher)->head.action = ACTION_PUSH;
    CharacterControl* v = WH_Character(victim);
    v->surface = 1;
    for (int i = 0; i < 60 && v->head.action != ACTION_SHOVED; ++i)
        Step(pusher);
    ASSERT_EQ(v->head.action, ACTION_SHOVED) << "the hands reach the victim";
    EXPECT_EQ(Animation(victim), "recoil forward");
    // The slide moves the victim as a walk does: the pusher, within 90 units, would block it.
    BOD_SetPosition(WH_Character(pusher), Vec3{0, 0, -1000});
    const float startZ = v->transform.m[11];
    const float targetZ = v->shoveTarget.z;
    EXPECT_FLOAT_EQ(targetZ, 500.0f);
    std::vector<float> zAt;
    int32_t shoveTime = 0;
    int32_t staggering = 0;  // the shove time up to which the reaction played without a break
    for (int i = 0; i < 200 && v->head.action == ACTION_SHOVED; ++i) {
        Step(victim);
        zAt.push_back(v->transform.m[11]);
        shoveTime = v->shoveTime;
        if (shoveTime < 501) {
            EXPECT_FLOAT_EQ(v->transform.m[11], startZ) << shoveTime;
        }
        if (staggering == shoveTime - kAttackFrameMs && Animation(victim) == "recoil forward")
            staggering = shoveTime;
    }
    EXPECT_GE(staggering, 1999) << "it slides while it staggers";
    EXPECT_EQ(v->head.action, ACTION_SHOVE_END) << "the reaction's last frame ends the shove";
    EXPECT_EQ(Animation(victim), "stand") << "the reaction played to its last frame";
    EXPECT_GT(shoveTime, 1999) << "the slide ran to its end under the reaction";
    EXPECT_LT(shoveTime, 3000) << "the reaction ended the shove, not its 3000 ms";
    // 74 frames of 20 ms inside the window: 0.74 of the way.
    EXPECT_NEAR(zAt.back() - startZ, 0.74f * (targetZ - startZ), 1.0f);
    Step(victim);
    EXPECT_EQ(v->head.action, ACTION_STAND);
}

// A reaction that outlasts the shove's 3000 ms: the shove ends there. The focus character steered
// by the player stands (11); any other (an NPC, the focus character while the AI runs it) goes to
// its AI (0, AI_TakeBack) and stands (11).
TEST_F(AttackTest, AShoveOutlastedByItsReactionEndsAt3000Ms) {
    struct Case {
        const char* what;
        bool focus;
        int focusAiMode;
        bool toAi;
    };
    const Case cases[] = {
        {"an NPC", false, 0, true},
        {"the focus character steered by the player", true, 0, false},
        {"the focus character under its AI", true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WH_Reset();
        SetUp();
        Bod* pusher = Character(BOD_CLASS_PLAYER, kFemale);
        WH_SetPlayer(0, pusher, 0);
        Bod* victim = Character(c.focus ? BOD_CLASS_PLAYER : BOD_CLASS_NPC, kFemale, {0, 0, 30});
        if (c.focus)
            WH_SetPlayer(1, victim, 1);
        g_FocusBod = c.focus ? victim : pusher;
        g_FocusAiMode = c.focusAiMode;
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {});
        WH_Character(pusher)->head.action = ACTION_PUSH;
        CharacterControl* v = WH_Character(victim);
        v->surface = 1;
        for (int i = 0; i < 60 && v->head.action != ACTION_SHOVED; ++i)
            Step(pusher);
        ASSERT_EQ(v->head.action, ACTION_SHOVED);
        // The reaction played at a quarter of its speed runs past 3000 ms.
        v->instance->frameMs *= 4;
        const size_t mark = WH_TraceMark();
        int32_t before = v->shoveTime;
        for (int i = 0; i < 200 && v->head.action == ACTION_SHOVED; ++i) {
            before = v->shoveTime;
            Step(victim);
        }
        EXPECT_LT(before, 3000);
        EXPECT_GE(v->shoveTime, 3000);
        EXPECT_EQ(Animation(victim), "recoil forward") << "the reaction still plays";
        EXPECT_EQ(v->head.action, ACTION_STAND) << "straight to standing, not through the shove's end (60)";
        EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "AI_TakeBack").size(), c.toAi ? 1u : 0u);
    }
}

// The loop sound of the selected weapon is stopped once its time has passed, unless the character
// is in one of the actions that keep it.
TEST_F(AttackTest, LoopSoundWatchdog) {
    struct {
        int action;
        int32_t untilFromNow;
        bool stopped;
    } cases[] = {{ACTION_STAND, -1, true},       {ACTION_STAND, 0, false},      {ACTION_STAND, 10, false},
                 {ACTION_UZI_REPEAT, -1, false}, {ACTION_AUTO_STEER, -1, false}, {ACTION_AUTO_REPEAT, -1, false},
                 {ACTION_FINISH, -1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.action) + " " + std::to_string(c.untilFromNow));
        Bod* bod = Character(BOD_CLASS_PLAYER, kFemale);
        Bod* uzi = Carry(bod, 1, 71, 10);
        WH_Character(bod)->selectedSlot = 1;
        WorldObjectControl* weapon = WH_Object(uzi);
        static int loop;
        weapon->emitter = reinterpret_cast<SoundEmitter*>(&loop);
        weapon->fireLoopUntil = g_GameClock.nowMs + c.untilFromNow;
        WH_Character(bod)->head.action = c.action;
        const size_t mark = WH_TraceMark();
        ACT_FireLoopWatchdog(bod);
        EXPECT_EQ(weapon->emitter == nullptr, c.stopped);
        EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "SND_StopEmitter").size(), c.stopped ? 1u : 0u);
    }
}

// Frame 12 of "shotgun shoot" launches: the host makes the bolt and tells 'C' {0x43, index, type};
// a client makes nothing and tells nothing.
TEST_F(AttackTest, ProjectileLaunchOnTheHostOnly) {
    for (const bool host : {true, false}) {
        SCOPED_TRACE(host ? "host" : "client");
        WH_Reset();
        SetUp();
        WH_SetNetworkGame(host, 0);
        Bod* shooter = Character(BOD_CLASS_PLAYER, kFemale);
        WH_SetPlayer(2, shooter, 2);
        WH_WriteCube(WO_TypeModelFile(ACT_TYPE_FORCE_BOLT), 5.0f);
        Carry(shooter, 1, ACT_TYPE_FORCE_GUN, 10);
        WH_Character(shooter)->selectedSlot = 1;
        WH_ClearMessages();
        WH_Character(shooter)->head.action = ACTION_FIRE_PROJECTILE;
        int bodsBefore = 0;
        for (Bod* b = g_WorldBods.head; b; b = b->next)
            ++bodsBefore;
        for (int i = 0; i < 40; ++i)
            Step(shooter);
        int bods = 0;
        Bod* bolt = nullptr;
        for (Bod* b = g_WorldBods.head; b; b = b->next, ++bods)
            if (WH_Object(b) && WH_Object(b)->head.firstWord == ACT_TYPE_FORCE_BOLT)
                bolt = b;
        EXPECT_EQ(bods, bodsBefore + (host ? 1 : 0));
        std::vector<std::vector<uint8_t>> sent;
        for (const WhMessage& m : WH_Messages())
            sent.push_back(m.bytes);
        if (!host) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_NE(bolt, nullptr);
        EXPECT_EQ(WH_Object(bolt)->head.action, 52) << "a force bolt flies in state 52";
        EXPECT_EQ(bolt->classMask & BOD_CLASS_PLACED_BIT, uint32_t(BOD_CLASS_PLACED_BIT));
        EXPECT_EQ(WH_Object(bolt)->thrower, shooter);
        EXPECT_FLOAT_EQ(WH_Object(bolt)->velocity[2], 4000.0f);
        EXPECT_EQ(sent, (std::vector<std::vector<uint8_t>>{{0x43, 2, 135}}));
    }
}

// A 'C' names a type; every byte value is tried: only a carried type with a projectile launches,
// nothing is ever sent, and a missing character changes nothing.
TEST_F(AttackTest, RemoteLaunchTakesEveryTypeByte) {
    WH_SetNetworkGame(false, 1);
    Bod* shooter = Character(BOD_CLASS_PLAYER, kFemale);
    WH_SetPlayer(0, shooter, 0);
    WH_WriteCube(WO_TypeModelFile(ACT_TYPE_FORCE_BOLT), 5.0f);
    Carry(shooter, 3, ACT_TYPE_FORCE_GUN, 10);
    Carry(shooter, 1, 47, 10);  // a pistol fires nothing that flies
    WH_ClearMessages();
    int launched = 0;
    for (int type = 0; type < 256; ++type) {
        const int result = ACT_FireProjectileRemote(shooter, type);
        EXPECT_EQ(result, type == ACT_TYPE_FORCE_GUN ? 1 : 0) << type;
        launched += result;
        EXPECT_EQ(ACT_FireProjectileRemote(nullptr, type), 0);
    }
    EXPECT_EQ(launched, 1);
    EXPECT_EQ(WH_Object(WH_Character(shooter)->items[3].itemBod)->ammo, 9) << "the shot is spent";
    EXPECT_TRUE(WH_Messages().empty());
}

struct BlowCase {
    const char* name;
    uint32_t attackerClass;
    int friendly;
    int weapon;           // -1 bare hands
    float victimHeading;
    bool victimDead;
    std::string mask;     // of the reach test
    int victimAction;     // after the blow
    bool shockSound;
};

// A blow inside its hit window runs the reach test; the victim it found recoils by the direction
// of the blow (or is shocked by the cattle prod) and the blow's damage is dealt.
TEST_F(AttackTest, MeleeBlowReachesItsVictim) {
    const BlowCase cases[] = {
        {"FromBehind", BOD_CLASS_PLAYER, 0, -1, 0.0f, false, "8", ACTION_RECOIL_FORWARD, false},
        {"FaceToFace", BOD_CLASS_PLAYER, 0, -1, 3.14159f, false, "8", ACTION_RECOIL_BACK, false},
        {"FriendlyFireReachesEveryone", BOD_CLASS_PLAYER, 1, -1, 0.0f, false, "28", ACTION_RECOIL_FORWARD, false},
        {"ZombiesReachEveryone", BOD_CLASS_NPC, 0, -1, 0.0f, false, "28", ACTION_RECOIL_FORWARD, false},
        {"CattleProdShocks", BOD_CLASS_PLAYER, 0, int(ACT_TYPE_CATTLE_PROD), 0.0f, false, "8", ACTION_SHOCKED, true},
        {"TheDeadAreLeftAlone", BOD_CLASS_PLAYER, 0, -1, 0.0f, true, "8", 0, false},
    };
    for (const BlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        WH_Reset();
        SetUp();
        g_FriendlyFire = c.friendly;
        Bod* attacker = Character(c.attackerClass, kFemale);
        if (c.attackerClass == BOD_CLASS_PLAYER) {
            WH_SetPlayer(0, attacker, 0);
            g_FocusBod = attacker;
        }
        if (c.weapon >= 0) {
            // A long prod, its model on it as a carried weapon has it, reaches the victim.
            WH_GiveModel(Carry(attacker, 1, uint32_t(c.weapon), 0, 40.0f), WO_TypeModelFile(uint32_t(c.weapon)));
            WH_Character(attacker)->selectedSlot = 1;
        }
        Bod* victim = Character(BOD_CLASS_NPC, kFemale, {0, 0, 30}, c.victimHeading);  // within reach of the hand
        WH_Character(victim)->dead = c.victimDead ? 1 : 0;
        WH_Character(attacker)->head.action = c.weapon >= 0 ? ACTION_THRUST : ACTION_SWING;
        const size_t mark = WH_TraceMark();
        // The swing is tested on every frame of its hit window until it strikes.
        for (int i = 0; i < 60 && WH_Calls(WH_TraceSince(mark), "CMB_MeleeHit").empty() &&
                        WH_Character(attacker)->head.action != ACTION_STAND;
             ++i)
            Step(attacker);
        if (WH_Character(attacker)->head.action == ACTION_STAND)
            Step(attacker);  // a swing that met no one ends standing
        const std::vector<std::string> trace = WH_TraceSince(mark);
        ASSERT_FALSE(WH_Calls(trace, "CMB_MeleeReach").empty());
        for (const std::string& reach : WH_Calls(trace, "CMB_MeleeReach"))
            EXPECT_NE(reach.find("," + c.mask + ")"), std::string::npos) << reach;
        EXPECT_EQ(WH_Character(victim)->head.action, c.victimAction);
        EXPECT_EQ(WH_Calls(trace, "CMB_MeleeHit").size(), c.victimDead ? 0u : 1u);
        EXPECT_EQ(WH_Calls(trace, "SND_PlayOnObject").size(), c.shockSound ? 1u : 0u);
        EXPECT_EQ(Animation(attacker), "stand") << "the blow ends standing";
    }
}

// The demo install's hand weapons against a character at the stand-off: a character on the AI
// list blocks another's step within 90 units, so one who walks or runs up to another to strike it
// stops a step past that (92 here). Every type the game's table makes a weapon of a blow (the
// chooser gives it a swing, a stab or a thrust), carried with the model the data kit writes for
// it, loaded as the game loads a type's model, lands its blow there through the attack chooser,
// whichever way the victim faces. Keys, cards and the serum are never made the current weapon.
// A few are too short (or too bulky) as real ones to reach across, and are named here.
TEST_F(AttackTest, EveryDemoHandWeaponStrikesAcrossTheStandOff) {
    constexpr float kStandOff = 90.0f, kStoppedAt = 92.0f;
    const std::map<uint32_t, const char*> kFallShort = {
        {8, "a brick"}, {31, "a throwing knife"}, {32, "a hunting knife"}, {78, "a screwdriver"},
        {111, "a torn-off hand"}};
    // The demo's models written once, copied into each case's fresh folder.
    struct Folder {
        std::filesystem::path path;
        ~Folder() { std::filesystem::remove_all(path); }
    } const demo{std::filesystem::temp_directory_path() / ("demo-weapons-" + std::to_string(getpid()))};
    std::filesystem::remove_all(demo.path);
    ASSERT_TRUE(dk::DemoModels(demo.path.string()));
    std::set<uint32_t> shortSeen;
    int struck = 0;
    for (const MasterWORecord& row : MASTERWO) {
        if (row.type == WO_END_TYPE)
            break;
        const int32_t attack = ActChooseByKind(row.weaponKind);
        if ((attack != ACTION_SWING && attack != ACTION_STAB && attack != ACTION_THRUST) ||
            (row.woFlags & WO_FLAG_NEVER_CURRENT))
            continue;
        if (kFallShort.count(row.type)) {
            shortSeen.insert(row.type);
            continue;
        }
        for (const float victimHeading : {3.14159265f, 0.0f}) {
            SCOPED_TRACE(std::string(WO_TypeModelFile(row.type)) + (victimHeading ? ", facing" : ", back turned"));
            WH_Reset();
            SetUp();
            std::filesystem::copy(demo.path, std::filesystem::current_path(),
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
            Bod* attacker = Character(BOD_CLASS_PLAYER, kFemale);
            WH_SetPlayer(0, attacker, 0);
            g_FocusBod = attacker;
            Bod* victim = Character(BOD_CLASS_NPC, kMale, {0, 0, kStoppedAt}, victimHeading);
            AICharacter* member = GiveAi(attacker, AI_KIND_MEMBER, 64.0f);
            AICharacter* zombie = GiveAi(victim, AI_KIND_ZOMBIE, 64.0f);
            member->next = zombie;
            zombie->next = nullptr;
            g_AiList = member;
            // Where the walk stops: the victim is not in the way there, a step nearer it is.
            EXPECT_EQ(AI_FindBlocker(attacker), nullptr);
            WH_Character(attacker)->transform.m[11] = kStoppedAt - kStandOff + 0.5f;
            EXPECT_EQ(AI_FindBlocker(attacker), victim);
            WH_Character(attacker)->transform.m[11] = 0.0f;

            ASSERT_NE(HoldWeapon(attacker, row.type), nullptr);

            WH_Character(attacker)->head.action = ACTION_ATTACK;
            const size_t mark = WH_TraceMark();
            for (int i = 0; i < 80 && WH_Calls(WH_TraceSince(mark), "CMB_MeleeHit").empty(); ++i) {
                Step(attacker);
                if (WH_Character(attacker)->head.action == ACTION_STAND)
                    break;
            }
            g_AiList = nullptr;
            const std::vector<std::string> hits = WH_Calls(WH_TraceSince(mark), "CMB_MeleeHit");
            EXPECT_EQ(hits.size(), 1u) << "the blow lands";
            if (hits.size() != 1u)
                continue;
            EXPECT_EQ(hits[0].rfind(",weapon)"), hits[0].size() - 8) << hits[0];
            EXPECT_FLOAT_EQ(zombie->health, 64.0f - float(row.damage));
        }
        ++struck;
    }
    EXPECT_EQ(shortSeen.size(), kFallShort.size()) << "each named short weapon is a blow weapon of the table";
    EXPECT_GE(struck, 15);
}

// The throw's release 8 frames into "throw": the object leaves the hand into the world, flying
// (state 17) at (0, 400, 400) turned by the thrower, and the thrower chooses its next weapon.
TEST_F(AttackTest, ThrowReleasesTheObject) {
    Bod* thrower = Character(BOD_CLASS_PLAYER, kFemale, {0, 0, 0}, 3.14159265f / 2);
    WH_SetPlayer(0, thrower, 0);
    Bod* grenade = Carry(thrower, 1, 27, 0);
    WH_Character(thrower)->selectedSlot = 1;
    WH_Character(thrower)->head.action = ACTION_THROW;
    for (int i = 0; i < 100 && WH_Character(thrower)->items[1].itemBod; ++i)
        Step(thrower);
    const WorldObjectControl* o = WH_Object(grenade);
    EXPECT_EQ(WH_Character(thrower)->items[1].itemType, ACT_NO_ITEM);
    EXPECT_EQ(WH_Character(thrower)->selectedSlot, 0u);
    EXPECT_EQ(o->head.action, 17);
    EXPECT_EQ(o->where, WO_IN_WORLD);
    EXPECT_EQ(o->holder, thrower);
    EXPECT_EQ(o->thrower, thrower);
    EXPECT_EQ(grenade->active, 1u);
    EXPECT_NEAR(o->velocity[0], 400.0f, 0.5f) << "turned by the heading pi/2: forward is +x";
    EXPECT_NEAR(o->velocity[1], 400.0f, 0.5f);
    EXPECT_NEAR(o->velocity[2], 0.0f, 0.5f);
    EXPECT_GE(o->spin, 0.0f);
    EXPECT_LE(o->spin, 3.14159265f / 3);
}

// The static in front: three traces 200 ahead (raised, level, lowered); "use" uses it on its middle
// frame and names it on the debug output.
TEST_F(AttackTest, FindsTheStaticInFront) {
    struct {
        const char* name;
        WhWall wall;
        int found;
    } cases[] = {
        {"Ahead", {-100, 100, 100, 100, 0, 200}, 1},
        {"LowAhead", {-100, 100, 100, 100, -200, 50}, 1},
        {"TooFar", {-100, 250, 100, 250, 0, 200}, 0},
        {"Behind", {-100, -100, 100, -100, 0, 200}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WH_Reset();
        SetUp();
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {c.wall});
        Bod* bod = Character(BOD_CLASS_PLAYER, kFemale);
        const Vec3 origin{0, 0, 0};
        WH_Character(bod)->surface = uint32_t(LND_LocateSurface(0, &origin));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ACT_FindStaticInFront(bod), c.found);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("Trying to use Static :wall0\n") != std::string::npos, c.found != 0) << err;
    }
}

// A wall of the landscape ahead at the character's own height hides a static lying lower down:
// the level trace hits the ground rising in front, so the lowered trace is not run. The ground is
// a floor tilted to rise along +z (its height z - 150), the static a low wall below the level
// trace 50 ahead: the raised trace passes over both, the lowered one would meet the static first.
TEST_F(AttackTest, ALandscapeWallAheadHidesAStaticBelowIt) {
    struct {
        const char* name;
        bool tilted;
        int found;
    } cases[] = {
        {"GroundRisingAhead", true, 0},
        {"FlatGround", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WH_Reset();
        SetUp();
        WH_BuildLandscape({{-2000, -1000, 2000, 3000, -150}}, {{-100, 50, 100, 50, -200, -20}});
        if (c.tilted) {
            for (int v = 1; v <= 4; ++v) {
                Vec3& p = g_Landscape->vertices[v].position;
                p.y = p.z - 150.0f;
            }
            for (int s = 1; s <= g_Landscape->surfaceCount; ++s) {
                Vec3& n = g_Landscape->surfaces[s].normal;
                const float up = n.y < 0.0f ? -1.0f : 1.0f;
                n = {0.0f, up * 0.70710678f, -up * 0.70710678f};
            }
        }
        Bod* bod = Character(BOD_CLASS_PLAYER, kFemale);
        const Vec3 origin{0, 0, 0};
        WH_Character(bod)->surface = uint32_t(LND_LocateSurface(0, &origin));
        ASSERT_NE(WH_Character(bod)->surface, 0u);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ACT_FindStaticInFront(bod), c.found);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("Trying to use Static :wall0\n") != std::string::npos, c.found != 0) << err;
    }
}

}  // namespace

namespace {

// A projectile fired 100 units from a wall leaves the muzzle inside its shooter's body, bounces
// off the wall and, flying back, passes its shooter by as it did at the muzzle: a projectile never
// meets whoever fired it. It meets the bystander behind the shooter instead: the rocket goes off
// on it, the force gun's bolt ends its flight on it.
TEST_F(AttackTest, ABouncedProjectilePassesItsShooterAndMeetsWhoStandsBehind) {
    const struct {
        const char* what;
        uint32_t linkedType;  // the launcher's projectile type; 0: the force gun's own bolt
        int32_t flight;       // the projectile's state while it flies
    } cases[] = {
        {"rocket", 148, WO_BEHAVIOUR_PROJECTILE_SMOKE},
        {"force bolt", 0, WO_BEHAVIOUR_PROJECTILE_TRAIL},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        WH_Reset();
        SetUp();
        WH_BuildLandscape({{-3000, -3000, 3000, 3000, 0}}, {{-300, 100, 300, 100, 0, 400}});
        Bod* shooter = Character(BOD_CLASS_PLAYER, kFemale);
        WH_SetPlayer(0, shooter, 0);
        g_FocusBod = shooter;
        CharacterControl* s = WH_Character(shooter);
        s->surface = 1;
        Bod* bystander = Character(BOD_CLASS_NPC, kMale, {0, 0, -300});
        WH_Character(bystander)->surface = 1;
        WH_WriteCube(WO_TypeModelFile(ACT_TYPE_FORCE_BOLT), 5.0f);
        Bod* launcher = Carry(shooter, 1, ACT_TYPE_FORCE_GUN, 10);
        if (k.linkedType)
            WH_Object(launcher)->linkedType = k.linkedType;
        s->selectedSlot = 1;
        s->head.action = ACTION_FIRE_PROJECTILE;
        Bod* projectile = nullptr;
        for (int i = 0; i < 40 && !projectile; ++i) {
            Step(shooter);
            for (Bod* b = g_WorldBods.head; b; b = b->next)
                if (b != launcher && WH_Object(b) && WH_Object(b)->head.action == k.flight)
                    projectile = b;
        }
        ASSERT_NE(projectile, nullptr);
        WorldObjectControl* p = WH_Object(projectile);
        ASSERT_GT(p->velocity[2], 0.0f) << "fired at the wall";
        const size_t mark = WH_TraceMark();
        bool bounced = false;
        for (int frames = 0; frames < 60 && p->head.action == k.flight && projectile->active; ++frames) {
            g_GameClock.previousMs = g_GameClock.nowMs;
            g_GameClock.nowMs += kAttackFrameMs;
            BOD_RunBehaviour(projectile, p->head.action);
            bounced = bounced || p->velocity[2] < 0.0f;
        }
        EXPECT_TRUE(bounced);
        const std::string bystanderName = BOD_TraceLabel(bystander);
        const std::string projectileName = BOD_TraceLabel(projectile);
        EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "WOPickupOnTouch"),
                  std::vector<std::string>{"WOPickupOnTouch(" + bystanderName + "," + projectileName + ")"})
            << "it met the bystander only";
        EXPECT_NEAR(p->impactPoint.z, -300.0f, 60.0f) << "at the bystander, behind the shooter";
        EXPECT_EQ(projectile->active, 0u) << "its flight ended there";
    }
}

}  // namespace

namespace {

// The victim's reaction to a push by d = victim heading - pusher heading, at and beside the
// quadrant bounds: -pi/4 < d < pi/4 recoil forward, pi/4 <= d < 3 pi/4 step left,
// -3 pi/4 < d < -pi/4 step right, anything else (the bounds -pi/4 and +-3 pi/4 among them)
// recoil back; it is turned to the pusher's heading plus 0, pi/2, -pi/2 or pi.
TEST_F(AttackTest, PushReactionByQuadrantAtItsBounds) {
    const float pi = 3.14159265f, quarter = pi / 4.0f, threeQuarters = 3.0f * pi / 4.0f;
    const float above = std::nextafter(quarter, 1.0f), below = std::nextafter(quarter, 0.0f);
    struct Case {
        float pusher, victim;  // headings
        const char* reaction;
        float turn;
    } const cases[] = {
        {0.0f, 0.0f, "recoil forward", 0.0f},
        {0.0f, below, "recoil forward", 0.0f},
        {0.0f, quarter, "step left", pi / 2.0f},
        {0.0f, std::nextafter(threeQuarters, 0.0f), "step left", pi / 2.0f},
        {0.0f, threeQuarters, "recoil back", pi},
        {below, 0.0f, "recoil forward", 0.0f},
        {quarter, 0.0f, "recoil back", pi},  // d = -pi/4 exactly
        {above, 0.0f, "step right", -pi / 2.0f},
        {std::nextafter(threeQuarters, 0.0f), 0.0f, "step right", -pi / 2.0f},
        {threeQuarters, 0.0f, "recoil back", pi},
        {pi, 0.0f, "recoil back", pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reaction) + " pusher " + std::to_string(c.pusher) + " victim " +
                     std::to_string(c.victim));
        WH_Reset();
        SetUp();
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {});
        Bod* pusher = Character(BOD_CLASS_PLAYER, kFemale, {0, 0, 0}, c.pusher);
        WH_SetPlayer(0, pusher, 0);
        g_FocusBod = pusher;
        const Vec3 reach{0.0f, 0.0f, 30.0f};
        Vec3 ahead;
        MTH_RotateVector(&ahead, &reach, &WH_Character(pusher)->transform);
        Bod* victim = Character(BOD_CLASS_NPC, kFemale, ahead, c.victim);
        CharacterControl* v = WH_Character(victim);
        v->surface = 1;
        WH_Character(pusher)->head.action = ACTION_PUSH;
        for (int i = 0; i < 60 && v->head.action != ACTION_SHOVED; ++i)
            Step(pusher);
        ASSERT_EQ(v->head.action, ACTION_SHOVED) << "the hands reach the victim";
        EXPECT_EQ(Animation(victim), c.reaction);
        float expected = std::fmod(c.pusher + c.turn, 2.0f * pi);
        if (expected < 0.0f)
            expected += 2.0f * pi;
        EXPECT_NEAR(v->heading, expected, 1e-4f);
    }
}

}  // namespace

// A blow aimed by eye at a character that the walk up to it stopped in front of: a person turns by
// taps of the turning keys (a tenth of a second at pi rad/s is 18 degrees), so the other stands up
// to half a tap off straight ahead, to either side, and a walk stops a step or a few past the
// stand-off of 90. The demo body's swings with the axe (one hand) and the baseball bat (two hands),
// and its kick, land there from either side and on a victim facing either way.
TEST_F(AttackTest, BlowsAimedByEyeLandAcrossTheStandOff) {
    struct Blow {
        const char* name;
        uint32_t type;  // the weapon's object type, 0 for the kick
    };
    constexpr Blow kBlows[] = {{"axe", 2}, {"baseball bat", 4}, {"kick", 0}};
    constexpr float kDistances[] = {92.0f, 100.0f, 110.0f};
    constexpr float kAimDegrees[] = {-10.0f, -5.0f, 0.0f, 5.0f, 10.0f};
    struct Folder {
        std::filesystem::path path;
        ~Folder() { std::filesystem::remove_all(path); }
    } const demo{std::filesystem::temp_directory_path() / ("demo-blows-" + std::to_string(getpid()))};
    std::filesystem::remove_all(demo.path);
    ASSERT_TRUE(dk::DemoModels(demo.path.string()));
    for (const Blow& blow : kBlows)
        for (const float victimHeading : {3.14159265f, 0.0f})
            for (const float distance : kDistances)
                for (const float degrees : kAimDegrees) {
                    SCOPED_TRACE(std::string(blow.name) + (victimHeading ? ", facing" : ", back turned") + ", " +
                                 std::to_string(int(distance)) + " away, aimed " + std::to_string(int(degrees)) +
                                 " degrees off");
                    WH_Reset();
                    SetUp();
                    std::filesystem::copy(demo.path, std::filesystem::current_path(),
                                          std::filesystem::copy_options::recursive |
                                              std::filesystem::copy_options::overwrite_existing);
                    // The victim straight along +z; the attacker's heading off it by the aim.
                    const float off = degrees * 3.14159265f / 180.0f;
                    Bod* attacker = Character(BOD_CLASS_PLAYER, kFemale, {0, 0, 0}, off < 0 ? off + 6.2831853f : off);
                    WH_SetPlayer(0, attacker, 0);
                    g_FocusBod = attacker;
                    Bod* victim = Character(BOD_CLASS_NPC, kMale, {0, 0, distance}, victimHeading);
                    AICharacter* member = GiveAi(attacker, AI_KIND_MEMBER, 64.0f);
                    AICharacter* zombie = GiveAi(victim, AI_KIND_ZOMBIE, 64.0f);
                    member->next = zombie;
                    zombie->next = nullptr;
                    g_AiList = member;
                    if (blow.type) {
                        ASSERT_NE(HoldWeapon(attacker, blow.type), nullptr);
                        WH_Character(attacker)->head.action = ACTION_ATTACK;
                    } else {
                        WH_Character(attacker)->head.action = ACTION_KICK;
                    }
                    for (int i = 0; i < 80 && WH_Character(attacker)->head.action != ACTION_STAND; ++i)
                        Step(attacker);
                    g_AiList = nullptr;
                    EXPECT_LT(zombie->health, 64.0f) << "the blow lands";
                }
}
