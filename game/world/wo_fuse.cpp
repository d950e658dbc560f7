// Fuses and explosions of thrown objects: the burning fuse (36), the timed fuse (44) and its
// explosion (45), the thrown weapon's explosion (46), the touch that sets a fused object off, the
// small explosion of projectiles, and what is left of an object once it has gone off.
#include "common/game_clock.h"
#include "common/match.h"
#include "net/net.h"
#include "shell/snd.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/exp.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/wo_trigger.h"
#include "world/wo_types.h"

namespace {

constexpr int kExplosionKind = 2;
constexpr int kSmallExplosionKind = 1;
constexpr int kExplosionVolume = 70;
constexpr float kExplosionRadius = 4500.0f;
constexpr int kSmallVolume = 50;
constexpr float kSmallRadius = 1500.0f;
constexpr float kFuseBlastRadius = 500.0f;
constexpr float kFuseBlastInner = 250.0f;
constexpr float kFuseBlastStrength = 64.0f;
constexpr float kNetworkExtraDamage = 32.0f;
constexpr float kPointAbove = 100.0f;
constexpr float kBackDistance = 120.0f;
constexpr int kReturningGameType = 5;

WorldObjectControl* FuseRecord(void* record) { return static_cast<WorldObjectControl*>(record); }

bool HasPoint(const WorldObjectControl* c) { return c->explosionPoint.y != WO_NO_EXPLOSION_Y; }

// The explosion point above the object, unless a trigger box takes the explosion.
void SetPointAbove(WorldObjectControl* c) {
    const Vec3 at = BOD_PositionOf(c);
    c->explosionPoint = {at.x, at.y + kPointAbove, at.z};
    if (WOTestTriggerBoxes(c))
        c->explosionPoint.y = WO_NO_EXPLOSION_Y;
}

// The explosion and its sound at the point; the area damage around it, credited to the thrower.
void Explode(WorldObjectControl* c, float radius, float inner, float strength) {
    if (!HasPoint(c))
        return;
    const Vec3 point = c->explosionPoint;
    EXP_Spawn(kExplosionKind, &point, 0, WO_ThrowerPlayerId(c));
    const float at[3] = {point.x, point.y, point.z};
    SND_PlayAt(WO_SOUND_EXPLOSION, at, kExplosionVolume, kExplosionRadius);
    BOD_BlastDamage(c->thrower ? c->thrower : BOD_NO_ATTACKER, &point, radius, inner, strength, BOD_MASK_CHARACTERS);
}

bool HostReturnsObjects() {
    return APP_IsMultiplayerGame() && NET_IsHost() && APP_GetMultiplayerGameType() == kReturningGameType;
}

}  // namespace

int WO_ThrowerPlayerId(const WorldObjectControl* c) {
    const CharacterControl* thrower = c ? BOD_CharacterOf(c->thrower) : nullptr;
    return thrower ? thrower->playerId : -1;
}

bool WO_ReturnsAfterLoss(const WorldObjectControl* c) {
    return APP_IsMultiplayerGame() ? HostReturnsObjects() : WO_ReturnsToPlace(c->head.firstWord);
}

void WO_RemoveOrReturn(Bod* bod, WorldObjectControl* c) {
    if (WO_ReturnsAfterLoss(c))
        WOReturnToPlace(c);
    else
        bod->flags |= BOD_FLAG_REMOVE;
}

void WO_FuseBurning(Bod* bod, void* record) {
    WorldObjectControl* c = FuseRecord(record);
    if (g_GameClock.nowMs < c->timer)
        return;
    c->onPickup = nullptr;
    SetPointAbove(c);
    BOD_SetAction(bod, WO_BEHAVIOUR_WEAPON_EXPLOSION);
    // The fuse has burnt down: the object is spent and out of sight; the thrown weapon's
    // explosion (its next state) goes off in the next frame.
    bod->active = 0;
}

void WO_FuseTimed(Bod* bod, void* record) {
    WorldObjectControl* c = FuseRecord(record);
    const int32_t now = g_GameClock.nowMs;
    if (now < c->timer)
        return;
    c->timer = now + WO_FUSE_BLAST_MS;
    c->explosionEnd = now + WO_EXPLOSION_END_MS;
    SetPointAbove(c);
    BOD_SetAction(bod, WO_BEHAVIOUR_FUSE_EXPLOSION);
}

void WO_FuseExplosion(Bod* bod, void* record) {
    WorldObjectControl* c = FuseRecord(record);
    if (g_GameClock.nowMs < c->timer)
        return;
    Explode(c, kFuseBlastRadius, kFuseBlastInner, kFuseBlastStrength);
    c->explosionPoint.y = WO_NO_EXPLOSION_Y;
    BOD_SetAction(bod, WO_BEHAVIOUR_LYING);
    WO_RemoveOrReturn(bod, c);
}

void WO_WeaponExplosion(Bod* bod, void* record) {
    WorldObjectControl* c = FuseRecord(record);
    const float strength = float(c->damage) + (APP_IsMultiplayerGame() ? kNetworkExtraDamage : 0.0f);
    Explode(c, float(c->range), float(c->range), strength);
    c->explosionPoint.y = WO_NO_EXPLOSION_Y;
    c->onPickup = nullptr;
    bod->flags |= BOD_FLAG_REMOVE;
}

int WOExplodeOnTouch(Bod* touchingBod, Bod* objectBod) {
    WorldObjectControl* c = BOD_ObjectOf(objectBod);
    if (!c || !touchingBod || !touchingBod->active || touchingBod == c->holder)
        return 0;
    c->explosionPoint = BOD_PositionOf(c);
    c->explosionEnd = g_GameClock.nowMs + WO_TOUCH_EXPLOSION_END_MS;
    c->onPickup = nullptr;
    BOD_SetAction(objectBod, WO_BEHAVIOUR_WEAPON_EXPLOSION);
    objectBod->active = 0;
    return 0;
}

void WOSmallExplosion(const Vec3* point, int playerId) {
    if (!point)
        return;
    EXP_Spawn(kSmallExplosionKind, point, 0, playerId);
    const float at[3] = {point->x, point->y, point->z};
    SND_PlayAt(WO_SOUND_SMALL_EXPLOSION, at, kSmallVolume, kSmallRadius);
}

void WOSmallExplosionBack(const Vec3* point, const Vec3* direction, int playerId) {
    if (!point)
        return;
    Vec3 back = *point;
    const float length = direction ? float(MTH_VectorLength(direction)) : 0.0f;
    if (length > 0.0f) {
        back.x -= direction->x / length * kBackDistance;
        back.y -= direction->y / length * kBackDistance;
        back.z -= direction->z / length * kBackDistance;
    }
    WOSmallExplosion(&back, playerId);
}
