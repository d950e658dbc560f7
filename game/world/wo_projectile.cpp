// Projectiles fired by weapons: the laser's bolt with its time-out (51), the force gun's bolt with
// a short trail (52), the rocket with its smoke and its explosion (53), the bolt that hits only
// landscape (54), and a bolt's hit on a character.
#include "common/game_clock.h"
#include "common/match.h"
#include "world/act.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/ptc.h"
#include "world/thr.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/wo_trigger.h"

namespace {

constexpr int kTrailKind = 3;
constexpr int kTrailParticles = 4;   // chosen
constexpr int kSmokeKind = 3;
constexpr int kSmokeParticles = 9;
constexpr float kBoltHitReport = 128.0f;
constexpr int kBoltShockAction = 24;

WorldObjectControl* ProjectileRecord(void* record) { return static_cast<WorldObjectControl*>(record); }

// Every projectile's touch is the bolt hit (an object made by WOCreateAt would otherwise be taken
// by whoever it touches).
void ArmProjectile(WorldObjectControl* c) {
    c->onPickup = &WOBoltHit;
    c->where = WO_IN_WORLD;
}

Vec3 VelocityOf(const WorldObjectControl* c) { return Vec3{c->velocity[0], c->velocity[1], c->velocity[2]}; }

void Used(Bod* bod, WorldObjectControl* c) {
    c->onPickup = nullptr;
    bod->active = 0;
    bod->flags |= BOD_FLAG_REMOVE;
}

}  // namespace

void WO_Projectile(Bod* bod, void* record) {
    WorldObjectControl* c = ProjectileRecord(record);
    ArmProjectile(c);
    const bool hit = THR_ProjectileStep(bod, c, 1) != 0;
    if (!hit && g_GameClock.nowMs < c->timer)
        return;
    const Vec3 at = BOD_PositionOf(c);
    Used(bod, c);
    WOSmallExplosion(&at, WO_ThrowerPlayerId(c));
}

void WO_ProjectileTrail(Bod* bod, void* record) {
    WorldObjectControl* c = ProjectileRecord(record);
    ArmProjectile(c);
    const Vec3 at = BOD_PositionOf(c);
    const Vec3 along = VelocityOf(c);
    PTC_EmitShortBurst(&at, &along, kTrailParticles, kTrailKind);
    if (THR_ProjectileStep(bod, c, 1))
        Used(bod, c);
}

void WO_ProjectileSmoke(Bod* bod, void* record) {
    WorldObjectControl* c = ProjectileRecord(record);
    ArmProjectile(c);
    const Vec3 at = BOD_PositionOf(c);
    const Vec3 up{0.0f, 1.0f, 0.0f};
    PTC_EmitBurst(&at, &up, kSmokeParticles, kSmokeKind);
    if (!THR_ProjectileStep(bod, c, 1))
        return;
    // The rocket goes off where it hit: its explosion (46) next, unless a trigger box takes it.
    c->explosionPoint = c->impactPoint;
    c->explosionEnd = g_GameClock.nowMs + WO_SMOKE_EXPLOSION_END_MS;
    if (WOTestTriggerBoxes(c))
        c->explosionPoint.y = WO_NO_EXPLOSION_Y;
    c->onPickup = nullptr;
    bod->active = 0;
    BOD_SetAction(bod, WO_BEHAVIOUR_WEAPON_EXPLOSION);
    const Vec3 impact = c->impactPoint;
    WOSmallExplosion(&impact, WO_ThrowerPlayerId(c));
}

void WO_Bolt(Bod* bod, void* record) {
    WorldObjectControl* c = ProjectileRecord(record);
    ArmProjectile(c);
    if (!THR_ProjectileStep(bod, c, 0))
        return;
    const Vec3 at = BOD_PositionOf(c);
    const Vec3 along = VelocityOf(c);
    Used(bod, c);
    WOSmallExplosionBack(&at, &along, WO_ThrowerPlayerId(c));
}

int WOBoltHit(Bod* characterBod, Bod* objectBod) {
    WorldObjectControl* c = BOD_ObjectOf(objectBod);
    CharacterControl* victim = BOD_CharacterOf(characterBod);
    if (!c || !victim || !characterBod->active || victim->dead || characterBod == c->holder ||
        (objectBod->flags & BOD_FLAG_REMOVE))
        return 0;
    Used(objectBod, c);
    auto* victimAi = static_cast<AICharacter*>(victim->ai);
    if (APP_IsMultiplayerGame() && victimAi) {
        Bod* shooter = c->thrower ? c->thrower : c->holder;
        const CharacterControl* attacker = BOD_CharacterOf(shooter);
        auto* attackerAi = attacker && attacker->ai ? static_cast<AICharacter*>(attacker->ai) : victimAi;
        AI_OnDamaged(attackerAi, victimAi, kBoltHitReport);
    }
    if (ACT_Damage(characterBod, int(c->damage)))
        ACT_KillCharacter(characterBod, nullptr, 1, 1);
    else
        BOD_SetAction(characterBod, kBoltShockAction);
    return 0;
}
