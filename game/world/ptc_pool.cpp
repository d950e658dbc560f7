// The particle pool: 2048 records on a free list and an active list, the textures, and the start
// of one particle (orientation, position, velocity).
#include <cmath>

#include "engine/rnd_texture.h"
#include "plat.h"
#include "world/ptc.h"
#include "world/ptc_tables.h"

#include "common/calltrace.h"

Matrix34 g_PtcMatrix = {};
Particle g_Particles[PTC_POOL_SIZE];
Particle* g_PtcFree = nullptr;
Particle* g_PtcActive = nullptr;
RenderTexture* g_PtcTextures[7] = {};

namespace {
// rand() x 2 x this spans 0..2 pi with the 15-bit generator.
constexpr float kPtcAngleStep = 9.587672516830959e-5f;

void PtcLinkAllFree() {
    for (int i = 0; i < PTC_POOL_SIZE; ++i)
        g_Particles[i].next = i + 1 < PTC_POOL_SIZE ? &g_Particles[i + 1] : nullptr;
    g_PtcFree = &g_Particles[0];
    g_PtcActive = nullptr;
}

float PtcSpread(float size) {
    return (float(plat::rand()) / 32767.0f * 2.0f - 1.0f) * size;
}
}  // namespace

void PTC_ResetPools() {
    TRC_Trace("PTC_ResetPools");
    PTC_InitLevel();
}

void PTC_InitLevel() {
    PtcLinkAllFree();
    for (int i = 0; i < PTC_TEXTURES; ++i)
        g_PtcTextures[i] = RND_LoadTexture(kPtcTextureFiles[i]);
}

int PTC_ActiveCount() {
    int n = 0;
    for (const Particle* p = g_PtcActive; p && n <= PTC_POOL_SIZE; p = p->next)
        ++n;
    return n;
}

void PTC_InitParticle(Particle* p, const Vec3* point, float jitter, float speed) {
    const float a = float(plat::rand()) * 2.0f * kPtcAngleStep;
    const float b = float(plat::rand()) * 2.0f * kPtcAngleStep;
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    // Turned by a about y, then by b about x; the third axis follows.
    p->axes[0] = {ca, 0.0f, -sa};
    p->axes[1] = {sa * sb, cb, ca * sb};
    p->axes[2] = {sa * cb, -sb, ca * cb};
    p->position = *point;
    if (jitter > 0.0f) {
        p->position.x += PtcSpread(jitter);
        p->position.y += PtcSpread(jitter);
        p->position.z += PtcSpread(jitter);
    }
    if (speed == 0.0f) {
        p->velocity = {0.0f, 0.0f, 0.0f};
    } else {
        p->velocity.x = PtcSpread(speed);
        p->velocity.y = PtcSpread(speed);
        p->velocity.z = PtcSpread(speed);
    }
    p->age = 0;
    p->texture = nullptr;
    p->strip = 0;
}
