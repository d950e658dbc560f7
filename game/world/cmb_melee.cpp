// Melee blows: the reach of a swing (the carried weapon's segment, else the hand or forearm), the
// blow's damage with its sound, the limbs torn off by the heavy hand weapons, the blood marks a
// hit leaves, the choice of a limb to tear off, and the limbs restored on a respawn.
#include <cmath>
#include <cstring>
#include <string>

#include "common/calltrace.h"
#include "common/match.h"
#include "engine/mdl.h"
#include "net/net.h"
#include "plat.h"
#include "world/act.h"
#include "world/act_support.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/cmb.h"
#include "world/cmb_internal.h"
#include "world/ptc.h"
#include "world/wo.h"
#include "world/wo_master.h"
#include "world/wo_slots.h"
#include "world/world_label.h"

namespace {

constexpr uint32_t kMeleeChainsaw = 13, kMeleeAxe = 2, kMeleePickaxe = 44;
constexpr int kMeleeChainsawPlainDeathBelow = 4;
constexpr int kMeleeMeleeBeheadBelow = 5;
constexpr uint32_t kMeleeMeleeBeheads = 0x20;
constexpr Vec3 kMeleeLimbVelocity = {20.0f, 20.0f, 20.0f};

// The limbs CMB_RandomLimbBone draws from, by draw 0..7.
constexpr const char* kCmbLimbs[8] = {"lhand", "lfarm", "luarm", "lfoot", "rhand", "rfarm", "ruarm", "rfoot"};
// The bones CMB_RestoreLimbs clears.
constexpr const char* kCmbRestoredBones[18] = {"head",  "neck",  "luarm",   "ruarm", "lfarm", "rfarm",
                                               "lhand", "rhand", "chest",   "abdomen", "lthi", "rthi",
                                               "lshin", "rshin", "lfoot",   "rfoot", "hold_pos", "back_pos"};
constexpr const char* kCmbBloodBones[4] = {"chest", "abdomen", "lfarm", "rfarm"};

bool MeleeDecidesDamage() {
    return !APP_IsMultiplayerGame() || NET_IsHost();
}

// A bone word of the victim's model, or null.
uint32_t* MeleeBoneWord(const CharacterControl* c, const char* name) {
    ModelInstance* m = c ? c->instance : nullptr;
    if (!m || m->kind != MDL_KIND_SKINNED || !m->boneStates)
        return nullptr;
    const int bone = MDL_FindBone(m, name);
    return bone >= 0 && bone < MDL_GetBoneCount(m) ? &m->boneStates[bone] : nullptr;
}

// The bone a swing reaches with: the left one for a model whose name begins with "m".
int MeleeSwingBone(const CharacterControl* c, const char* left, const char* right) {
    const ModelInstance* m = c->instance;
    if (!m || m->kind != MDL_KIND_SKINNED)
        return -1;
    return MDL_FindBone(m, m->model.skinned->name[0] == 'm' ? left : right);
}

Matrix34 MeleePlacementOf(const CharacterControl* c) {
    const ModelInstance* m = c->instance;
    if (!m || m->kind != MDL_KIND_SKINNED || !(m->model.skinned->flags & MDL_SKIN_QUAT_KEYS))
        return c->transform;
    const Pose pose{c->pose.rotation, BOD_PositionOf(c)};
    Matrix34 placement;
    MTH_PoseToMatrix(&pose, &placement);
    return placement;
}

// The first living character of the mask (with a model and an AI record, not the attacker)
// whose bounds hold the point and one of whose bone spheres it touches.
int MeleeBoneReach(Bod* attackerBod, uint32_t classMask, const char* left, const char* right) {
    CharacterControl* attacker = BOD_CharacterOf(attackerBod);
    if (!attacker)
        return 0;
    const int bone = MeleeSwingBone(attacker, left, right);
    Matrix34 matrix;
    if (!CMB_BoneWorld(attacker->instance, &attacker->pose, &attacker->transform, bone, &matrix, nullptr))
        return 0;
    const Vec3 point{matrix.m[9], matrix.m[10], matrix.m[11]};
    const float radius = MDL_GetBoneRadius(attacker->instance, bone) * 0.5f;
    for (Bod* other = g_WorldBods.head; other; other = other->next) {
        if (other == attackerBod || !(other->classMask & classMask) || !other->active)
            continue;
        const CharacterControl* victim = BOD_CharacterOf(other);
        if (!victim || victim->dead || !victim->ai || !victim->instance || ACT_Health(victim) <= 0.0f)
            continue;
        const Matrix34 placement = MeleePlacementOf(victim);
        if (MDL_TestPointBounds(victim->instance, &placement, &point) != 0)
            continue;
        Vec3 local;
        if (MDL_HitTestSphere(victim->instance, &placement, &point, &local, radius) < 0)
            continue;
        attacker->lastHitBod = other;
        const Vec3 up{0.0f, 1.0f, 0.0f};
        PTC_BloodBurst(&point, &up);
        return -1;
    }
    return 0;
}

// The carried weapon's segment: its model's bounds through the hold_pos bone.
int MeleeWeaponReach(Bod* attackerBod, CharacterControl* attacker, const WorldObjectControl* weapon,
                     uint32_t classMask) {
    Matrix34 hold;
    const int bone = attacker->instance ? MDL_FindBone(attacker->instance, "hold_pos") : -1;
    if (!weapon->instance ||
        !CMB_BoneWorld(attacker->instance, &attacker->pose, &attacker->transform, bone, &hold, nullptr))
        return 0;
    Vec3 low{}, high{};
    MDL_GetCurrentBounds(weapon->instance, &low, &high);
    Vec3 from, to;
    MTH_TransformPoint(&from, &low, &hold);
    MTH_TransformPoint(&to, &high, &hold);
    ModelTraceHit hit{};
    hit.t = 1.0f;
    const int32_t result = BOD_TraceSegment(attackerBod, attacker->surface, &from, &to, &hit);
    if (result >= 0 && result != BOD_TRACE_LANDSCAPE && hit.hitBod && (hit.hitBod->classMask & classMask)) {
        attacker->lastHitBod = hit.hitBod;
        return -1;
    }
    return 0;
}

// A weapon's blow in a network game, reported by the host before its damage is dealt: a blow
// that kills is credited to its striker here. The death that follows reports the victim's own
// record, which names nobody, and its health is already gone by then.
void MeleeReportWeaponBlow(Bod* attackerBod, AICharacter* victimAi, int damage) {
    if (!APP_IsMultiplayerGame())
        return;
    AICharacter* attackerAi = ACT_AiOf(BOD_CharacterOf(attackerBod));
    AI_OnDamaged(attackerAi ? attackerAi : victimAi, victimAi, float(damage));
}

void MeleeKillByBlow(Bod* victimBod, Bod* attackerBod, const WorldObjectControl* weapon) {
    if (weapon && weapon != WO_BARE_HANDS && weapon->head.firstWord == kMeleeChainsaw)
        ACT_KillByChainsaw(victimBod, attackerBod);
    else
        ACT_KillByBlow(victimBod, attackerBod);
}

void MeleeTearOff(Bod* victimBod, int bone) {
    if (bone < 0)
        return;
    if (WorldObjectControl* limb = CMB_DetachLimb(victimBod, &kMeleeLimbVelocity, bone, 0, 0))
        limb->holder = victimBod;
}

int MeleeNamedBone(const CharacterControl* c, const char* name) {
    return c->instance ? MDL_FindBone(c->instance, name) : -1;
}

// The heavy hand weapons: a kill tears off a limb, then a leg or the head.
void MeleeHeavyBlow(Bod* attackerBod, Bod* victimBod, CharacterControl* victim, const WorldObjectControl* weapon) {
    if (!MeleeDecidesDamage())
        return;
    MeleeReportWeaponBlow(attackerBod, ACT_AiOf(victim), int(weapon->damage));
    if (!ACT_DamageSilent(victimBod, int(weapon->damage)))
        return;
    if (!APP_IsMultiplayerGame()) {
        const int draw = plat::rand() & 15;
        if (weapon->head.firstWord == kMeleeChainsaw && draw < kMeleeChainsawPlainDeathBelow) {
            MeleeKillByBlow(victimBod, attackerBod, weapon);
            return;
        }
    }
    MeleeKillByBlow(victimBod, attackerBod, weapon);
    MeleeTearOff(victimBod, CMB_RandomLimbBone(victim));
    if (ACT_Health(victim) != 0.0f)
        return;
    const char* name = "head";
    if (plat::rand() <= 16383) {
        const int r = plat::rand() % 21;
        name = r < 6 ? "lshin" : r < 12 ? "rshin" : r < 16 ? "rthi" : r < 20 ? "lthi" : "rshin";
    } else if (!victim->instance) {
        name = "rshin";
    }
    if ((weapon->woFlags & kMeleeMeleeBeheads) && std::strcmp(name, "head") == 0)
        CMB_DecapitateMelee(victimBod);
    else
        AI_OnHurt(ACT_AiOf(victim));
    MeleeTearOff(victimBod, MeleeNamedBone(victim, name));
}

}  // namespace

int CMB_HandReach(Bod* attackerBod, uint32_t classMask) {
    return MeleeBoneReach(attackerBod, classMask, "lhand", "rhand");
}

int CMB_ForearmReach(Bod* attackerBod, uint32_t classMask) {
    return MeleeBoneReach(attackerBod, classMask, "lfarm", "rfarm");
}

int CMB_MeleeReach(Bod* attackerBod, uint32_t classMask) {
    TRC_Trace("CMB_MeleeReach", "%s,%u", BOD_TraceLabel(attackerBod), classMask);
    CharacterControl* attacker = BOD_CharacterOf(attackerBod);
    if (!attacker)
        return 0;
    attacker->lastHitBod = nullptr;
    const WorldObjectControl* weapon = WOGetCurrentItem(attackerBod);
    if (weapon && weapon != WO_BARE_HANDS) {
        if (MeleeWeaponReach(attackerBod, attacker, weapon, classMask) == -1)
            return -1;
        return CMB_ForearmReach(attackerBod, classMask);
    }
    return CMB_HandReach(attackerBod, classMask);
}

void CMB_MeleeHit(Bod* attackerBod, Bod* victimBod, WorldObjectControl* weapon) {
    const std::string attackerLabel = BOD_TraceLabel(attackerBod);
    const bool bare = !weapon || weapon == WO_BARE_HANDS;
    TRC_Trace("CMB_MeleeHit", "%s,%s,%s", attackerLabel.c_str(), BOD_TraceLabel(victimBod), bare ? "hands" : "weapon");
    CharacterControl* attacker = BOD_CharacterOf(attackerBod);
    CharacterControl* victim = BOD_CharacterOf(victimBod);
    AICharacter* victimAi = ACT_AiOf(victim);
    if (!attacker || !victim || !victimAi)
        return;
    if (bare) {
        const int damage = int(MASTERWO[0].damage);
        // The attacker's blow: a team member or human striking a zombie cries out.
        AI_SpeakZombieHit(ACT_AiOf(attacker), victimAi);
        if (APP_IsMultiplayerGame())
            AI_OnDamaged(ACT_AiOf(attacker) ? ACT_AiOf(attacker) : victimAi, victimAi, float(damage));
        if (MeleeDecidesDamage() && ACT_Damage(victimBod, damage))
            MeleeKillByBlow(victimBod, attackerBod, nullptr);
        return;
    }
    const bool firearm = weapon->weaponKind == WO_KIND_FIREARM;
    const SoundId sound = firearm ? CMB_SOUND_CLUB : weapon->fireSound;
    if (sound)
        CMB_PlayLocal(attacker, sound, BOD_PositionOf(attacker));
    const uint32_t type = weapon->head.firstWord;
    if (type == kMeleeChainsaw || type == kMeleeAxe || type == kMeleePickaxe) {
        MeleeHeavyBlow(attackerBod, victimBod, victim, weapon);
    } else {
        // Any other weapon bloodies the body only with the blow that kills it; a blow it
        // survives (or one that a network client, which deals no damage, shows) leaves none.
        const int damage = firearm ? int(weapon->damage >> 2) : int(weapon->damage);
        if (!MeleeDecidesDamage())
            return;
        MeleeReportWeaponBlow(attackerBod, victimAi, damage);
        if (!ACT_Damage(victimBod, damage))
            return;
        MeleeKillByBlow(victimBod, attackerBod, weapon);
        if (ACT_Health(victim) == 0.0f && (plat::rand() & 15) < kMeleeMeleeBeheadBelow &&
            (weapon->woFlags & kMeleeMeleeBeheads)) {
            CMB_DecapitateMelee(victimBod);
            MeleeTearOff(victimBod, MeleeNamedBone(victim, "head"));
        }
    }
    for (const char* name : kCmbBloodBones)
        if (uint32_t* word = MeleeBoneWord(victim, name))
            *word |= CMB_BONE_BLOOD;
}

int CMB_RandomLimbBone(const CharacterControl* victim) {
    const ModelInstance* m = victim ? victim->instance : nullptr;
    if (!m || m->kind != MDL_KIND_SKINNED || !m->boneStates)
        return CMB_NO_LIMB;
    int present[8];
    int count = 0;
    int bones[8];
    for (int i = 0; i < 8; ++i) {
        bones[i] = MDL_FindBone(m, kCmbLimbs[i]);
        if (bones[i] >= 0 && bones[i] < MDL_GetBoneCount(m) && (m->boneStates[bones[i]] & MDL_BONE_PRESENT))
            present[count++] = bones[i];
    }
    if (count == 0)
        return CMB_NO_LIMB;
    const int pick = bones[plat::rand() % 8];
    for (int i = 0; i < count; ++i)
        if (present[i] == pick)
            return pick;
    // The drawn limb is gone: the draw is made again among those still there.
    return present[plat::rand() % count];
}

void CMB_RestoreLimbs(CharacterControl* control) {
    TRC_Trace("CMB_RestoreLimbs", "%s", BOD_TraceLabelOfRecord(control));
    for (const char* name : kCmbRestoredBones)
        if (uint32_t* word = MeleeBoneWord(control, name))
            *word &= ~CMB_RESTORE_MASK;
}
