// The particle pass, once per rendered frame: dead particles go back to the free list, the living
// ones are drawn as camera-facing quads through the triangle batch, moved, and aged by kind.
#include "common/calltrace.h"
#include "common/game_clock.h"
#include "engine/rnd_draw.h"
#include "world/clk.h"
#include "world/ptc.h"
#include "world/ptc_tables.h"

namespace {
bool PtcDead(const Particle* p, int32_t now) {
    return p->deathTime == -1 || PtcSince(now, p->deathTime) >= 0;
}

void PtcRelease(Particle* p) {
    p->next = g_PtcFree;
    g_PtcFree = p;
}

// Unlinks the dead particles at the head of the active list and behind each one visited.
void PtcSweep(int32_t now) {
    while (g_PtcActive && PtcDead(g_PtcActive, now)) {
        Particle* dead = g_PtcActive;
        g_PtcActive = dead->next;
        PtcRelease(dead);
    }
    for (Particle* p = g_PtcActive; p; p = p->next) {
        while (p->next && PtcDead(p->next, now)) {
            Particle* dead = p->next;
            p->next = dead->next;
            PtcRelease(dead);
        }
    }
}

Vec3 PtcCorner(const Vec3& c, const Vec3& a, const Vec3& b, float sa, float sb) {
    return {c.x + PTC_CORNER * (sa * a.x + sb * b.x), c.y + PTC_CORNER * (sa * a.y + sb * b.y),
            c.z + PTC_CORNER * (sa * a.z + sb * b.z)};
}

void PtcDrawQuad(const Particle* p, const Matrix34* camera) {
    RenderTexture* texture = p->texture;
    float intensity = kPtcStripIntensity, u0 = 0.0f, u1 = 1.0f;
    if (texture) {
        u0 = 0.1f * float(p->strip);
        u1 = u0 + 0.1f;
    } else {
        texture = g_PtcTextures[p->sprite->texture];
        intensity = p->sprite->intensity;
    }
    if (!texture)
        return;  // textures not loaded: nothing to show
    Vec3 view, a, b;
    MTH_TransformPoint(&view, &p->position, camera);
    if (view.z < -1.5f * PTC_CORNER)
        return;  // every corner is behind the eye
    MTH_RotateVector(&a, &p->axes[0], camera);
    MTH_RotateVector(&b, &p->axes[1], camera);
    const Vec3 q[4] = {PtcCorner(view, a, b, -1, -1), PtcCorner(view, a, b, 1, -1), PtcCorner(view, a, b, 1, 1),
                       PtcCorner(view, a, b, -1, 1)};
    const float uv[4][2] = {{u0, 0.0f}, {u1, 0.0f}, {u1, 1.0f}, {u0, 1.0f}};
    // Corners 0,1,2 and 0,2,3; a quad that faces away is drawn the other way round.
    static constexpr int kFront[6] = {0, 1, 2, 0, 2, 3}, kBack[6] = {0, 2, 1, 0, 3, 2};
    // The side the quad shows to the eye: a x b against the line of sight.
    const Vec3 n = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const bool turned = n.x * view.x + n.y * view.y + n.z * view.z > 0.0f;
    const int* first = turned ? kBack : kFront;
    for (const int* order : {first, turned ? kFront : kBack}) {
        int drawn = 0;
        for (int t = 0; t < 2; ++t) {
            RenderTriangle tri = {};
            tri.texture = texture;
            for (int k = 0; k < 3; ++k) {
                const int c = order[3 * t + k];
                tri.position[k] = q[c];
                tri.uv[k][0] = uv[c][0];
                tri.uv[k][1] = uv[c][1];
                tri.colour[k][0] = tri.colour[k][1] = tri.colour[k][2] = intensity;
                tri.colour[k][3] = 1.0f;
            }
            drawn |= RND_DrawTriangle(&tri);
        }
        if (drawn)
            return;
    }
}

void PtcAge(Particle* p, int32_t dt, float dts, float g) {
    switch (p->kind) {
    case 1:
        p->velocity.y -= g;
        break;
    case 2:
        p->age += 5 * dt;
        if (p->age >= 0 && p->age < 6000)
            p->sprite = &kPtcSmoke[p->age / 1000];
        else
            p->deathTime = -1;
        p->velocity.y += g;
        break;
    case 3:
    case 4: {
        p->age += 2 * dt;
        const ParticleSprite* fire = p->kind == 3 ? kPtcFireA : kPtcFireB;
        if (p->age >= 0 && p->age < 8000)
            p->sprite = &fire[p->age / 1000];
        else
            p->deathTime = -1;
        const float f = p->kind == 3 ? 1.0f + 0.004f * float(dt) : 1.0f + dts;
        p->velocity = {p->velocity.x * f, p->velocity.y * f, p->velocity.z * f};
        p->velocity.y -= g;
        break;
    }
    case 5: {
        const float f = 1.0f + 0.004f * float(dt);
        p->velocity = {p->velocity.x * f, p->velocity.y * f, p->velocity.z * f};
        break;
    }
    default:
        break;
    }
}
}  // namespace

void PTC_UpdateAndDraw(const Matrix34* cameraMatrix) {
    TRC_Trace("PTC_UpdateAndDraw");
    const int32_t now = g_GameClock.nowMs;
    int32_t dt = PtcSince(now, g_GameClock.previousMs);
    if (dt < 0)
        dt = 0;  // a clock set back: nothing moves this frame
    if (dt > int32_t(CLK_MAX_FRAME_MS))
        dt = int32_t(CLK_MAX_FRAME_MS);  // never more than the clock lets one frame advance
    const float dts = float(dt) * 0.001f;
    const float g = g_GameClock.gravity * dts;
    PtcSweep(now);
    for (Particle* p = g_PtcActive; p; p = p->next) {
        if (cameraMatrix)
            PtcDrawQuad(p, cameraMatrix);
        p->position.x += p->velocity.x * dts;
        p->position.y += p->velocity.y * dts;
        p->position.z += p->velocity.z * dts;
        PtcAge(p, dt, dts, g);
    }
}
