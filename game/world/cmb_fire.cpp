// Firearm shots: the muzzle point and aim, ammunition, the instant-hit target and its blocking
// trace, the damage by distance, the victim's reaction or death (with the chance of losing the
// head), and the shot that misses every character and may break a landscape object.
#include <cmath>

#include "common/calltrace.h"
#include "common/match.h"
#include "engine/anm.h"
#include "engine/lnd.h"
#include "engine/landscape_query.h"
#include "engine/mdl.h"
#include "net/net.h"
#include "plat.h"
#include "world/act.h"
#include "world/act_support.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/cmb.h"
#include "world/cmb_internal.h"
#include "world/exp.h"
#include "world/ptc.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/wo_carry.h"
#include "world/wo_master.h"
#include "world/wo_slots.h"
#include "world/world_label.h"

namespace {

constexpr float kFireDefaultRange = 5000.0f;
constexpr float kFireTraceRaise = 100.0f;
constexpr int kFireMuzzleParticles = 40;
constexpr int kFireImpactParticles = 80;
constexpr int kFireFireColourKind = 8;
constexpr int kFireMinimumSinglePlayerDamage = 4;
constexpr float kFireNetworkDamageFactor = 1.5f;
constexpr double kFireDecapitateFrom = 0.6;
constexpr int kFireBreakExplosion = 2;
constexpr float kFireBreakPushRadius = 100.0f;
constexpr float kFireBreakPushStrength = 50.0f;

Vec3 FireAdd(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 FireRaised(Vec3 v) { v.y += kFireTraceRaise; return v; }

Vec3 FireNormalised(const Vec3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}

// The weapon's muzzle: the far end of its model's current bounds, carried through the shooter's
// hold_pos bone. Without a weapon model or that bone: the shooter's position.
Vec3 FireMuzzlePoint(const CharacterControl* shooter, const WorldObjectControl* weapon) {
    const Vec3 position = BOD_PositionOf(shooter);
    if (!weapon->instance || !shooter->instance)
        return position;
    Vec3 low{}, high{};
    MDL_GetCurrentBounds(weapon->instance, &low, &high);
    Matrix34 hold;
    const int bone = MDL_FindBone(shooter->instance, "hold_pos");
    if (!CMB_BoneWorld(shooter->instance, &shooter->pose, &shooter->transform, bone, &hold, nullptr))
        return position;
    const Vec3 tip{(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, high.z};
    Vec3 muzzle;
    MTH_TransformPoint(&muzzle, &tip, &hold);
    return muzzle;
}

void FirePlayEmptySound(const CharacterControl* shooter, const WorldObjectControl* weapon, const Vec3& muzzle) {
    if (weapon->emptySound)
        CMB_PlayLocal(shooter, weapon->emptySound, muzzle);
}

// The aiming wedge's target, unless its AI is climbing (or, in a network game, dying).
Bod* FireShotTarget(Bod* shooterBod) {
    Bod* target = BOD_FindNearestTarget(shooterBod);
    const AICharacter* ai = AI_Of(target);
    if (!target || !ai)
        return nullptr;
    if (ai->state == AI_CLIMB || (APP_IsMultiplayerGame() && ai->state == AI_DYING))
        return nullptr;
    return target;
}

// A breakable landscape object: the crates and the biotanks.
bool FireBreakable(int32_t object) {
    if (!g_Landscape || object < 1 || object > g_Landscape->objectCount)
        return false;
    const LandscapeObject& o = g_Landscape->objects[object];
    return o.active && (ACT_IsCrate(o.name) || ACT_IsBiotank(o.name));
}

// Frame callback one frame before the end of the shooter's animation: the broken object is gone.
int32_t FireFinishBrokenObject(uintptr_t word) {
    ACT_DisableLandscapeObject(int(word));
    return 0;
}

void FireBreakObject(CharacterControl* shooter, int32_t object) {
    const LandscapeObject& o = g_Landscape->objects[object];
    Vec3 at = {};
    if (o.positionRef >= 1 && o.positionRef <= g_Landscape->vertexCount)
        at = g_Landscape->vertices[o.positionRef].position;
    EXP_Spawn(kFireBreakExplosion, &at, 0, shooter->playerId);
    WOAreaBlast(&at, kFireBreakPushRadius, kFireBreakPushStrength);
    ModelInstance* instance = shooter->instance;
    if (!instance || instance->animation < 0 || instance->animation >= MDL_GetAnimationCount(instance)) {
        ACT_DisableLandscapeObject(object);
        return;
    }
    const ModelAnimation* animations = instance->kind == MDL_KIND_SKINNED ? instance->model.skinned->animations
                                                                          : instance->model.rigid->animations;
    const int32_t last = animations[instance->animation].lastFrame;
    const int32_t first = animations[instance->animation].firstFrame;
    const int32_t frame = last - 1 >= first ? last - 1 : last;
    if (ANM_SetFrameCallback(instance, frame, &FireFinishBrokenObject, uintptr_t(object)) != 0)
        ACT_DisableLandscapeObject(object);
}

// No character was hit: the shot runs on from the muzzle, sparks where it lands, and may break a
// landscape object.
void FireMissedShot(CharacterControl* shooter, const Vec3& muzzle, const Vec3& end) {
    TraceHit hit{};
    if (!LND_TraceSegment(&hit, int32_t(shooter->surface), 0, &muzzle, &end))
        return;
    if (hit.kind == 2 && FireBreakable(hit.object))
        FireBreakObject(shooter, hit.object);
    PTC_EmitBurst(&hit.point, &hit.normal, kFireImpactParticles, kFireFireColourKind);
}

// The shot struck a living target: damage, then death (maybe beheaded) or a recoil.
void FireStrikeTarget(CharacterControl* shooter, WorldObjectControl* weapon, Bod* targetBod,
                      int damage, const Vec3& hitPoint, const Vec3& normal) {
    CharacterControl* victim = BOD_CharacterOf(targetBod);
    AICharacter* victimAi = ACT_AiOf(victim);
    if (APP_IsMultiplayerGame())
        AI_OnDamaged(ACT_AiOf(shooter) ? ACT_AiOf(shooter) : victimAi, victimAi, float(damage));
    if (ACT_DamageSilent(targetBod, damage)) {
        ACT_KillCharacter(targetBod, weapon, 1, 1);
        if (CMB_Random01() >= kFireDecapitateFrom && (weapon->woFlags & WO_FLAG_DECAPITATES)) {
            CMB_Decapitate(targetBod);
        } else {
            PTC_BloodBurst(&hitPoint, &normal);
            AI_OnHurt(victimAi);
        }
        return;
    }
    AI_OnHurt(victimAi);
    if (victim->inReaction)
        return;
    AI_OnDamaged(ACT_AiOf(shooter) ? ACT_AiOf(shooter) : victimAi, victimAi, 0.0f);
    PTC_BloodBurst(&hitPoint, &normal);
    BOD_SetAction(targetBod, ACT_HitSide(shooter->heading, victim->heading) == 1 ? ACTION_RECOIL_BACK
                                                                                 : ACTION_RECOIL_FORWARD);
}

}  // namespace

double CMB_Random01() {
    return double(plat::rand()) * 3.051851e-5;
}

int CMB_FirearmDamage(const CharacterControl* shooter, const CharacterControl* victim,
                      const WorldObjectControl* weapon) {
    const Vec3 a = BOD_PositionOf(shooter), b = BOD_PositionOf(victim);
    const double dx = double(a.x) - b.x, dz = double(a.z) - b.z;
    const double d2 = dx * dx + dz * dz;
    const double range = weapon->range, full = weapon->fullDamageRange;
    const bool network = APP_IsMultiplayerGame() != 0;
    if (d2 > range * range)
        return 0;
    if (d2 < full * full)
        return network ? int(double(weapon->damage) * kFireNetworkDamageFactor) : int(weapon->damage);
    // A range no longer than the full-damage range leaves no fall-off: the victim at that very
    // distance takes the full damage rather than a division by zero.
    const double v = range > full ? double(weapon->damage) * (range - std::sqrt(d2)) / (range - full)
                                  : double(weapon->damage);
    if (network)
        return int(v * kFireNetworkDamageFactor);
    if (v > 0.0 && v < kFireMinimumSinglePlayerDamage)
        return kFireMinimumSinglePlayerDamage;
    return int(v);
}

int CMB_FireWeapon(Bod* shooterBod, int playSound) {
    TRC_Trace("CMB_FireWeapon", "%s,%d", BOD_TraceLabel(shooterBod), playSound);
    CharacterControl* shooter = BOD_CharacterOf(shooterBod);
    WorldObjectControl* weapon = WOGetCurrentItem(shooterBod);
    if (!shooter || !weapon || weapon == WO_BARE_HANDS)
        return 1;
    const float range = weapon->range > 0 ? float(weapon->range) : kFireDefaultRange;
    const Vec3 reach{0.0f, 0.0f, range};
    Vec3 forward;
    MTH_RotateVector(&forward, &reach, &shooter->transform);
    const Vec3 muzzle = FireMuzzlePoint(shooter, weapon);
    const Vec3 end = FireAdd(muzzle, forward);
    const Vec3 direction = FireNormalised(forward);
    Bod* weaponBod = shooter->items[shooter->selectedSlot < ACT_ITEM_SLOTS ? shooter->selectedSlot : 0].itemBod;
    if (weapon->ammo <= 0) {
        FirePlayEmptySound(shooter, weapon, muzzle);
        if (weapon->ammo == 0)
            WOUseCarriedAmmo(shooterBod, weaponBod);
        if (weapon->ammo == 0) {
            // Empty, and nothing carried refills it: a team member or human says so.
            AI_SpeakAttack(ACT_AiOf(shooter));
            ACT_SelectWeapon(shooterBod);
            return 0;
        }
        return 1;
    }
    PTC_EmitBurst(&muzzle, &direction, kFireMuzzleParticles, kFireFireColourKind);
    if (weapon->fireSound && playSound)
        CMB_PlayLocal(shooter, weapon->fireSound, muzzle);
    WOSpendAmmo(weapon);
    if (weapon->ammo == 0) {
        WOUseCarriedAmmo(shooterBod, weaponBod);
        if (weapon->ammo == 0)
            ACT_SelectWeapon(shooterBod);
    }
    Bod* target = FireShotTarget(shooterBod);
    bool blocked = false;
    ModelTraceHit hit{};
    Vec3 hitPoint{}, normal{0.0f, 1.0f, 0.0f};
    if (target) {
        const CharacterControl* victim = BOD_CharacterOf(target);
        const Vec3 from = FireRaised(BOD_PositionOf(shooter)), to = FireRaised(BOD_PositionOf(victim));
        hit.t = 1.0f;
        const int32_t result = BOD_TraceSegment(shooterBod, shooter->surface, &from, &to, &hit);
        hitPoint = to;
        if (result == BOD_TRACE_LANDSCAPE || (result >= 0 && hit.hitBod != target)) {
            blocked = true;
            // The wall or object in the way sparks; another character in the way only stops
            // the shot.
            if (!hit.hitBod || !(hit.hitBod->classMask & BOD_MASK_CHARACTERS))
                PTC_EmitBurst(&hit.point, &hit.normal, kFireImpactParticles, kFireFireColourKind);
        } else if (result >= 0) {
            hitPoint = hit.point;
            normal = Vec3{-direction.x, -direction.y, -direction.z};
        }
        // Nothing stands between the shooter and the zombie it shoots at: a team member or human
        // cries out at it, once for that zombie however long the burst (the member the player
        // steers takes no target, so its shots are where it meets the zombie).
        if (!blocked)
            AI_CryAtZombie(ACT_AiOf(shooter), AI_Of(target));
    }
    if (APP_IsMultiplayerGame() && !NET_IsHost())
        return 1;
    if (target && !blocked) {
        const CharacterControl* victim = BOD_CharacterOf(target);
        const int damage = CMB_FirearmDamage(shooter, victim, weapon);
        if (damage > 0 && ACT_Health(victim) > 0.0f) {
            FireStrikeTarget(shooter, weapon, target, damage, hitPoint, normal);
            return 1;
        }
    }
    FireMissedShot(shooter, muzzle, end);
    return 1;
}

int CMB_UseWeaponNoHit(Bod* bod) {
    TRC_Trace("CMB_UseWeaponNoHit", "%s", BOD_TraceLabel(bod));
    CharacterControl* control = BOD_CharacterOf(bod);
    WorldObjectControl* weapon = WOGetCurrentItem(bod);
    if (!control || !weapon || weapon == WO_BARE_HANDS)
        return 1;
    if (weapon->fireSound)
        CMB_PlayLocal(control, weapon->fireSound, BOD_PositionOf(control));
    WOSpendAmmo(weapon);
    if (weapon->ammo == 0)
        ACT_SelectWeapon(bod);
    return 1;
}
