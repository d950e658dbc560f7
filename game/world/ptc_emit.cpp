// The particle emitters: blood jets (announced to the other machines as message 12), coloured
// bursts, smoke, sprays, jets and short sparks. Each takes from the free list and stops when it
// is empty.
#include <cmath>
#include <cstring>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "engine/rnd_texture.h"
#include "net/net.h"
#include "plat.h"
#include "world/ptc.h"
#include "world/ptc_tables.h"

namespace {
// This yields 0 to 1 when plat::rand returns 0..32767, the same scale the pool's spread uses.
float PtcUnit() {
    return float(plat::rand()) / 32767.0f;
}

// The head of the free list moves to the head of the active list. Null means the pool is
// exhausted, and every emitter ends its burst there.
Particle* PtcTake() {
    Particle* p = g_PtcFree;
    if (!p)
        return nullptr;
    g_PtcFree = p->next;
    p->next = g_PtcActive;
    g_PtcActive = p;
    return p;
}

// NaN or infinite input is turned away before any particle is placed or any message is sent.
bool PtcFinite(const Vec3* v) {
    return std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
}

// The float's bits are written low byte first, whatever the host's order.
void PtcPutF32(uint8_t* at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(bits >> (8 * i));
}

// The message is 28 bytes: byte 0 holds 12, bytes 1..3 stay zero, and bytes 4..27 hold the point
// and the direction as six floats. It is sent only in a network game, tagged with the local
// player's slot.
void PtcAnnounce(const Vec3* point, const Vec3* direction) {
    if (!APP_IsMultiplayerGame())
        return;
    uint8_t m[PTC_MSG_BURST_BYTES] = {PTC_MSG_BURST};
    const float f[6] = {point->x, point->y, point->z, direction->x, direction->y, direction->z};
    for (int i = 0; i < 6; ++i)
        PtcPutF32(m + 4 + 4 * i, f[i]);
    NET_Broadcast(APP_GetLocalPlayerSlot(), m, PTC_MSG_BURST_BYTES);
}

// Up to 100 falling blood particles in direction's hemisphere.
void PtcBloodJet(const Vec3* point, const Vec3* direction, float speed, int32_t life) {
    // Zero position jitter is used. The velocity is random up to speed per axis, and its sign is
    // flipped when it points away from direction.
    for (int i = 0; i < PTC_MAX_BURST; ++i) {
        Particle* p = PtcTake();
        if (!p)
            return;
        PTC_InitParticle(p, point, 0.0f, speed);
        p->kind = 1;
        // The low two bits pick one of the four blood intensities.
        p->sprite = &kPtcBlood[plat::rand() & 3];
        p->deathTime = PtcAfter(g_GameClock.nowMs, life);
        const Vec3& v = p->velocity;
        if (v.x * direction->x + v.y * direction->y + v.z * direction->z < 0.0f)
            p->velocity = {-v.x, -v.y, -v.z};
    }
}

// The falling kinds of spray and jet: per axis (base + span r1) n + spread r2 - spread / 2.
void PtcThrown(const Vec3* point, const Vec3* normal, int colourKind, int count, RenderTexture* texture,
               float jitter, float base, float span) {
    // A negative kind starts at 0. The sprite index is capped at 7, and the colour grows by 0..3
    // per particle, so later particles darken. For example, kind 2 might go 2, 4, 7, 7.
    int colour = colourKind < 0 ? 0 : colourKind;
    for (int i = 0; i < count; ++i) {
        Particle* p = PtcTake();
        if (!p)
            return;
        PTC_InitParticle(p, point, jitter, 0.0f);
        p->kind = 1;
        // Lifetimes are 0, 300, 600, 900 or 1200 ms. A lifetime of 0 is swept on the next frame.
        p->deathTime = PtcAfter(g_GameClock.nowMs, (plat::rand() % 5) * 300);
        p->sprite = &kPtcColour[colour > 7 ? 7 : colour];
        colour += plat::rand() & 3;
        if (texture) {
            p->texture = texture;
            // The strip selects one tenth of the override texture across u.
            p->strip = plat::rand() % kPtcStripFrames;
        }
        const float r1 = PtcUnit(), r2 = PtcUnit();
        // For a spray, s is 90..190 along the normal; for a jet, it is 160..190. Each axis then
        // gets the same e, between -10 and +10.
        const float s = base + span * r1, e = 20.0f * r2 - 10.0f;
        p->velocity = {s * normal->x + e, s * normal->y + e, s * normal->z + e};
    }
}
}  // namespace

// The announcement goes out before any particle is taken, so it is sent even from a full pool.
// Receivers replay the burst at speed 280 with a 3000 ms life, while this machine uses the given
// speed with 4000 ms.
void PTC_Emit(const Vec3* point, const Vec3* direction, float speed) {
    if (!PtcFinite(point) || !PtcFinite(direction))
        return;
    PtcAnnounce(point, direction);
    PtcBloodJet(point, direction, speed, 4000);
}

void PTC_BloodBurst(const Vec3* p, const Vec3* n) {
    TRC_Trace("PTC_BloodBurst", "%.2f,%.2f,%.2f,%.2f,%.2f,%.2f", p->x, p->y, p->z, n->x, n->y, n->z);
    // A network client draws nothing here; the host emits the blood and announces it.
    if (APP_IsMultiplayerGame() && !NET_IsHost())
        return;
    PTC_Emit(p, n, 190.0f);
}

void PTC_EmitRemoteBurst(const Vec3* p, const Vec3* d) {
    TRC_Trace("PTC_EmitRemoteBurst", "%.2f,%.2f,%.2f,%.2f,%.2f,%.2f", p->x, p->y, p->z, d->x, d->y, d->z);
    // The remote path never calls PtcAnnounce, so a received burst is not sent on again.
    if (!PtcFinite(p) || !PtcFinite(d))
        return;
    PtcBloodJet(p, d, 280.0f, 3000);
}

void PTC_EmitBurst(const Vec3* p, const Vec3* d, int count, int kind) {
    TRC_Trace("PTC_EmitBurst", "%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%d,%d", p->x, p->y, p->z, d->x, d->y, d->z, count, kind);
    if (!PtcFinite(p) || !PtcFinite(d))
        return;
    int colour = kind < 0 ? 0 : kind;
    for (int i = 0; i < count; ++i) {
        Particle* q = PtcTake();
        if (!q)
            return;
        PTC_InitParticle(q, p, 8.0f, 0.0f);
        const float r1 = PtcUnit(), r2 = PtcUnit();
        // Kinds below 8 are falling colour particles; 8 and above make rising smoke, which ignores
        // the colour.
        if (kind < 8) {
            q->kind = 1;
            q->deathTime = PtcAfter(g_GameClock.nowMs, (plat::rand() % 5) * 300);
            q->sprite = &kPtcColour[colour > 7 ? 7 : colour];
            colour += plat::rand() & 3;
            // Each axis gets the same jitter of -5..+5 on top of the speed along the direction.
            const float s = 45.0f + 50.0f * r1, e = 10.0f * r2 - 5.0f;
            q->velocity = {s * d->x + e, s * d->y + e, s * d->z + e};
        } else {
            q->kind = 2;
            q->deathTime = PtcAfter(g_GameClock.nowMs, (plat::rand() % 5) * 100);
            // The age starts at 2000..5000, so smoke starts on sprites 2..5. The update adds 5 ms
            // of age per ms, so from 5000 it is removed at 6000 after 200 ms, unless its 0..400 ms
            // death time comes first.
            q->age = ((plat::rand() & 3) + 2) * 1000;
            q->sprite = &kPtcSmoke[q->age / 1000];
            // Smoke moves at 25..55 along the direction, against 45..95 for colour particles.
            const float s = 25.0f + 30.0f * r1, e = 10.0f * r2 - 5.0f;
            q->velocity = {s * d->x + e, s * d->y + e, s * d->z + e};
        }
    }
}

void PTC_EmitSpray(const Vec3* point, const Vec3* normal, int colourKind, int count, RenderTexture* texture) {
    TRC_Trace("PTC_EmitSpray", "%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%d,%d,%s", point->x, point->y, point->z, normal->x,
              normal->y, normal->z, colourKind, count, texture && texture->name ? texture->name : "-");
    if (PtcFinite(point) && PtcFinite(normal))
        PtcThrown(point, normal, colourKind, count, texture, 32.0f, 90.0f, 100.0f);
}

void PTC_EmitJet(const Vec3* point, const Vec3* normal, int colourKind, int count, RenderTexture* texture) {
    TRC_Trace("PTC_EmitJet", "%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%d,%d,%s", point->x, point->y, point->z, normal->x,
              normal->y, normal->z, colourKind, count, texture && texture->name ? texture->name : "-");
    if (PtcFinite(point) && PtcFinite(normal))
        PtcThrown(point, normal, colourKind, count, texture, 8.0f, 160.0f, 30.0f);
}

void PTC_EmitShortBurst(const Vec3* p, const Vec3* d, int count, int kind) {
    TRC_Trace("PTC_EmitShortBurst", "%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%d,%d", p->x, p->y, p->z, d->x, d->y, d->z, count,
              kind);
    if (!PtcFinite(p) || !PtcFinite(d))
        return;
    for (int i = 0; i < count; ++i) {
        Particle* q = PtcTake();
        if (!q)
            return;
        // The velocity comes only from PTC_InitParticle, random up to ±100 per axis. The kind-5
        // update then speeds it up by 0.4% per ms.
        PTC_InitParticle(q, p, 16.0f, 100.0f);
        q->kind = 5;
        // Lifetimes are 0..200 ms in 50 ms steps.
        q->deathTime = PtcAfter(g_GameClock.nowMs, (plat::rand() % 5) * 50);
        q->sprite = &kPtcShort[plat::rand() & 1];
    }
}
