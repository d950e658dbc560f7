// Flight steps of world objects: gravity and spin, the step traced against the landscape faces
// and the characters' bone spheres, the bounce off the face crossed, the rest on a flat enough
// floor, and what a projectile's hit does.
#include <cmath>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "engine/landscape_query.h"
#include "engine/lnd.h"
#include "engine/mdl.h"
#include "world/act.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/cmb.h"
#include "world/exp.h"
#include "world/mdl_world.h"
#include "world/ptc.h"
#include "world/thr.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/world_label.h"

namespace {

constexpr uint32_t kThrTennisBall = 66;
constexpr int32_t kThrThrownWeaponKind = 7;
constexpr int kThrProjectileExplosion = 4;
constexpr float kThrBlastRadius = 100.0f;
constexpr float kThrBlastStrength = 50.0f;
constexpr int32_t kThrObjectHit = 2;
// Pieces of a body (class bit 0x200) rest on their root bone's box.
constexpr uint32_t kThrPieceClassBit = 0x200;

enum class ThrContact { Flight, Debris, Projectile, ProjectileNoCharacters };

struct ThrContactHit {
    float t = 2.0f;      // fraction of the step; above 1: nothing hit
    Vec3 point{};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    Bod* character = nullptr;
    int32_t object = 0;  // the landscape object hit, 0 none
};

Vec3 ThrVelocityOf(const WorldObjectControl* c) { return {c->velocity[0], c->velocity[1], c->velocity[2]}; }

void ThrSetVelocity(WorldObjectControl* c, const Vec3& v) {
    c->velocity[0] = v.x;
    c->velocity[1] = v.y;
    c->velocity[2] = v.z;
}

// The spin turns the pose about x (radians a second); the transform's rotation follows the pose.
void ThrSpin(WorldObjectControl* c, float seconds) {
    if (c->spin != 0.0f) {
        Quat turn, turned;
        MTH_QuatFromAxisAngle(&turn, c->spin * seconds, MTH_AXIS_X);
        MTH_QuatMultiply(&turn, &c->pose.rotation, &turned);
        c->pose.rotation = turned;
    }
    const Vec3 position = BOD_PositionOf(c);
    Pose pose{c->pose.rotation, position};
    MTH_PoseToMatrix(&pose, &c->transform);
    c->pose.translation = position;
}

void ThrLandscapeContact(const Vec3& from, const Vec3& to, int32_t s0, int32_t s1, ThrContactHit* hit) {
    TraceHit h{};
    if (!LND_TraceSegment(&h, s0, s1, &from, &to)) {
        // The face walk follows the step in plan view, so a step straight down can pass a floor
        // unseen: a step that ends below the ground it started above meets that ground.
        const float g0 = float(LND_GetGroundHeight(&from, s0)), g1 = float(LND_GetGroundHeight(&to, s1));
        if (from.y >= g0 && to.y < g1 && from.y > to.y) {
            hit->t = (from.y - g1) / (from.y - to.y);
            hit->point = Vec3{from.x + (to.x - from.x) * hit->t, g1, from.z + (to.z - from.z) * hit->t};
            hit->normal = g_Landscape->surfaces[s1].normal;
            hit->object = 0;
        }
        return;
    }
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    hit->t = length > 0.0f ? h.distance / length : 0.0f;
    hit->point = h.point;
    hit->normal = h.normal;
    hit->object = h.kind == kThrObjectHit ? h.object : 0;
}

// The nearest living character's bone sphere on the step. A thrown object or a projectile never
// meets its thrower or holder, for its whole flight, as the segment trace against the bodies
// passes a world object's owner by: a projectile leaves the muzzle inside its shooter's spheres,
// and one that bounces back flies on past whoever fired it.
void ThrCharacterContact(const Bod* self, const WorldObjectControl* c, const Vec3& from, const Vec3& to,
                         ThrContactHit* hit) {
    for (Bod* other = g_WorldBods.head; other; other = other->next) {
        if (other == self || other == c->thrower || other == c->holder || !other->active ||
            !(other->classMask & BOD_MASK_CHARACTERS))
            continue;
        CharacterControl* victim = BOD_CharacterOf(other);
        if (!victim || !victim->instance)
            continue;
        ModelTraceHit m{};
        m.t = hit->t < 1.0f ? hit->t : 1.0f;
        if (MDL_TraceSegmentBody(victim, &from, &to, &m) < 0 || m.t >= hit->t)
            continue;
        hit->t = m.t;
        hit->point = m.point;
        hit->normal = m.normal;
        hit->character = other;
        hit->object = 0;
    }
}

// The height the object's origin rests at above the ground.
float ThrRestOffset(const Bod* bod, const WorldObjectControl* c) {
    const ModelInstance* m = c->instance;
    if (!m)
        return 0.0f;
    if ((bod->classMask & kThrPieceClassBit) && m->kind == MDL_KIND_SKINNED) {
        Vec3 lo{}, hi{};
        MDL_GetBoneBounds(m, m->frame, m->rootBone, &lo, &hi);
        return -lo.y;
    }
    Vec3 lowest{};
    MDL_GetLowestCorner(m, &c->transform, &lowest);
    return c->transform.m[10] - lowest.y;
}

void ThrMoveTo(WorldObjectControl* c, const Vec3& at) {
    BOD_SetPosition(c, at);
    c->pose.translation = at;
    const int32_t surface = LND_LocateSurface(int32_t(c->surface), &at);
    if (surface > 0)
        c->surface = uint32_t(surface);
}

bool ThrBreakable(int32_t object) {
    if (!g_Landscape || object < 1 || object > g_Landscape->objectCount)
        return false;
    const LandscapeObject& o = g_Landscape->objects[object];
    return o.active && (ACT_IsCrate(o.name) || ACT_IsBiotank(o.name));
}

void ThrBlowUp(const WorldObjectControl* c, int32_t object) {
    const LandscapeObject& o = g_Landscape->objects[object];
    Vec3 at = c->impactPoint;
    if (o.positionRef >= 1 && o.positionRef <= g_Landscape->vertexCount)
        at = g_Landscape->vertices[o.positionRef].position;
    EXP_Spawn(kThrProjectileExplosion, &at, 0, WO_ThrowerPlayerId(c));
    WOAreaBlast(&at, kThrBlastRadius, kThrBlastStrength);
    ACT_DisableLandscapeObject(object);
}

int ThrStep(Bod* bod, WorldObjectControl* c, float factor, ThrContact contact) {
    const float seconds = g_GameClock.deltaSeconds;
    Vec3 v = ThrVelocityOf(c);
    v.y -= g_GameClock.gravity * seconds;
    ThrSetVelocity(c, v);
    ThrSpin(c, seconds);
    const Vec3 from = BOD_PositionOf(c);
    const Vec3 step{v.x * seconds, v.y * seconds, v.z * seconds};
    const Vec3 to{from.x + step.x, from.y + step.y, from.z + step.z};
    c->lastPosition = from;
    const int32_t s0 = LND_LocateSurface(int32_t(c->surface), &from);
    const int32_t s1 = s0 > 0 ? LND_LocateSurface(s0, &to) : 0;
    if (s0 <= 0 || s1 <= 0)
        return 1;
    ThrContactHit hit;
    ThrLandscapeContact(from, to, s0, s1, &hit);
    if (contact == ThrContact::Flight || contact == ThrContact::Projectile)
        ThrCharacterContact(bod, c, from, to, &hit);
    if (hit.t > 1.0f) {
        ThrMoveTo(c, to);
        c->surface = uint32_t(s1);
        return 0;
    }
    const Vec3 contactPoint{from.x + step.x * hit.t, from.y + step.y * hit.t, from.z + step.z * hit.t};
    c->impactPoint = hit.point;
    if (hit.character) {
        ThrMoveTo(c, contactPoint);
        if (contact == ThrContact::Projectile) {
            WOPickupOnTouch(hit.character, bod);
            return 1;
        }
        if (c->weaponKind != kThrThrownWeaponKind) {
            // It stays where it met the character and falls from there: left with its speed it
            // would meet the same character again on every frame.
            c->velocity[0] = 0.0f;
            c->velocity[2] = 0.0f;
            return 0;
        }
    } else if (contact == ThrContact::Projectile || contact == ThrContact::ProjectileNoCharacters) {
        // A breakable object a projectile meets blows up and ends the flight. Any other face
        // throws it back (a mirror bounce, factor 2, keeps its speed); one without a time-out
        // would bounce for ever, so its flight ends at its THR_PROJECTILE_FACES-th face, there,
        // still heading the way it flew.
        if (c->projectileFaces < THR_PROJECTILE_FACES)
            ++c->projectileFaces;
        const bool lastFace = c->timer == 0 && c->projectileFaces >= THR_PROJECTILE_FACES;
        if (ThrBreakable(hit.object) || lastFace) {
            ThrMoveTo(c, contactPoint);
            if (ThrBreakable(hit.object))
                ThrBlowUp(c, hit.object);
            return 1;
        }
    }
    if (!hit.character)
        ThrMoveTo(c, contactPoint);
    Vec3 bounced;
    DEB_Reflect(&v, &hit.normal, &bounced, factor);
    ThrSetVelocity(c, bounced);
    if (bounced.y < THR_REST_SPEED && hit.normal.y >= THR_REST_NORMAL_Y) {
        ThrSetVelocity(c, Vec3{0.0f, 0.0f, 0.0f});
        Vec3 at = BOD_PositionOf(c);
        at.y = float(LND_GetGroundHeight(&at, int32_t(c->surface))) + ThrRestOffset(bod, c);
        ThrMoveTo(c, at);
        return 1;
    }
    const float rest = (1.0f - hit.t) * seconds;
    const Vec3 at{contactPoint.x + bounced.x * rest, contactPoint.y + bounced.y * rest,
                  contactPoint.z + bounced.z * rest};
    ThrMoveTo(c, at);
    return 0;
}

}  // namespace

int THR_FlightStep(Bod* bod, WorldObjectControl* control) {
    TRC_Trace("THR_FlightStep", "%s", BOD_TraceLabel(bod));
    const float factor = control->head.firstWord == kThrTennisBall ? THR_BOUNCE_BALL : THR_BOUNCE;
    return ThrStep(bod, control, factor, ThrContact::Flight);
}

int THR_DebrisStep(Bod* bod, WorldObjectControl* control) {
    return ThrStep(bod, control, THR_BOUNCE_DEBRIS, ThrContact::Debris);
}

int THR_ProjectileStep(Bod* bod, WorldObjectControl* control, int hitCharacters) {
    TRC_Trace("THR_ProjectileStep", "%s,%d", BOD_TraceLabel(bod), hitCharacters);
    return ThrStep(bod, control, THR_BOUNCE_PROJECTILE,
                hitCharacters ? ThrContact::Projectile : ThrContact::ProjectileNoCharacters);
}
