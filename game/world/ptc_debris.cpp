// The debris: a velocity reflected off a face normal with a loss factor, and the bounce of a
// thrown piece over the landscape until it rests or leaves.
#include <cmath>

#include "common/game_clock.h"
#include "engine/landscape_query.h"
#include "world/ptc.h"

// Subtracts factor times the velocity's component along the normal, so a factor of 1.3 leaves, for
// a unit normal, -0.3 of that component: v (0,-100,0) off n (0,1,0) gives d -100 and out (0,30,0).
int DEB_Reflect(const Vec3* velocity, const Vec3* normal, Vec3* out, float factor) {
    const float d = velocity->x * normal->x + velocity->y * normal->y + velocity->z * normal->z;
    const float v[3] = {velocity->x - factor * d * normal->x, velocity->y - factor * d * normal->y,
                        velocity->z - factor * d * normal->z};
    // Components under 0.1 in size snap to zero so that slow drift dies out.
    out->x = std::fabs(v[0]) < 0.1f ? 0.0f : v[0];
    out->y = std::fabs(v[1]) < 0.1f ? 0.0f : v[1];
    out->z = std::fabs(v[2]) < 0.1f ? 0.0f : v[2];
    // DEB_Update ignores this result.
    return normal->y > 0.0f ? 1 : normal->y < 0.0f ? 0 : 3;
}

void DEB_Update(Debris* d) {
    if (d->flags & DEB_AT_REST)
        return;
    const float dts = float(g_GameClock.deltaMs) * 0.001f;
    const int32_t now = g_GameClock.nowMs;
    // Gravity goes in before the move, so this frame's step already uses the new fall speed.
    d->velocity.y -= g_GameClock.gravity * dts;
    d->spin += dts * 3.14159265f / 3.0f;
    const Vec3 from = d->position;
    const Vec3 to = {from.x + d->velocity.x * dts, from.y + d->velocity.y * dts, from.z + d->velocity.z * dts};
    // The cached surface serves as the start; without one, the start is located from scratch.
    const int32_t start = d->surface ? d->surface : LND_LocateSurface(0, &from);
    const int32_t end = LND_LocateSurface(start, &to);
    TraceHit hit = {};
    // The landscape is traced only when both ends lie on it. Otherwise the step is taken unchecked
    // and the test below decides whether the piece dies.
    if (start && end && LND_TraceSegmentLandscape(&hit, start, end, &from, &to) && hit.hit) {
        Vec3 bounced;
        DEB_Reflect(&d->velocity, &hit.normal, &bounced, 1.3f);
        d->velocity = bounced;
        d->position = hit.point;
        // The surface the trace hit is used as the search hint, falling back to the start surface.
        d->surface = LND_LocateSurface(hit.surface ? hit.surface : start, &d->position);
        const float ground = float(LND_GetGroundHeight(&d->position, d->surface));
        if (d->position.y < ground)
            d->position.y = ground;
        // In the example above, vy 30 off a flat floor is under 40, so the piece comes to rest.
        if (hit.normal.y >= 0.7f && d->velocity.y < 40.0f) {
            d->velocity = {0.0f, 0.0f, 0.0f};
            d->flags |= DEB_AT_REST;
        }
        return;
    }
    d->position = to;
    d->surface = end;
    // The piece dies when it lands off the landscape or more than 1 unit below the ground. Its
    // death time becomes one ms before now, with the wrap that PtcAfter uses.
    if (!end || d->position.y < float(LND_GetGroundHeight(&d->position, end)) - 1.0f)
        d->deathTime = int32_t(uint32_t(now) - 1u);
}
