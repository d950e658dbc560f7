// The explosion pass, once per rendered frame: puffs count down their delay, animate, drift, grow
// and fade, respawn while they have respawns left; finished groups are freed; the living puffs
// are drawn as sprites, farthest first. Also the frames' load and the level's free.
#include <algorithm>
#include <cstdio>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "engine/rnd_sprite.h"
#include "engine/rnd_texture.h"
#include "world/exp.h"
#include "world/game_frame.h"

int g_ExpLoaded = 0;
RenderTexture* g_ExpFrames[EXP_FRAMES] = {};
int g_ExpDrawn = 0;

namespace {
int32_t g_ExpLastMs = 0;
ExplosionPuff* g_ExpDrawList[EXP_MAX_DRAWN];

constexpr float kExpFrameRate = 0.0289f;     // frames per ms
constexpr float kExpFadeRate = 0.00180625f;  // alpha per ms from frame 6

bool ExpLive(const ExplosionPuff* q) {
    return q->frame < float(EXP_FRAMES) && q->alpha >= 0.0f;
}

void ExpRespawn(ExplosionPuff* q) {
    // The delay divides by the count before it is used up, so the last respawn never divides by 0.
    const int32_t before = q->respawns;
    q->respawns = before - 1;
    q->position.x += EXP_RandomRange(-100.0f, 100.0f);
    q->position.y += EXP_RandomRange(-100.0f, 100.0f);
    q->position.z += EXP_RandomRange(-100.0f, 100.0f);
    q->velocity = q->acceleration = {0.0f, 0.0f, 0.0f};
    q->frame = 0.0f;
    q->alpha = 1.0f;
    q->size = 1.0f;
    q->sizeRate = EXP_RandomRange(0.0f, 1.0f) < 0.5f ? EXP_SLOW_GROWTH : 2.0f * EXP_SLOW_GROWTH;
    q->delay = int32_t(EXP_RandomRange(0.0f, 1.0f) * 250.0f / float(before));
}

// Advances one puff; true while it still belongs to the living.
bool ExpStep(ExplosionPuff* q, int32_t dt, int* drawn) {
    if (ExpLive(q)) {
        if (q->delay > 0) {
            q->delay -= dt;
            if (q->delay > 0)
                return true;
        }
        const float t = float(dt);
        q->frame += t * kExpFrameRate;
        q->position.x += q->velocity.x * t;
        q->position.y += q->velocity.y * t;
        q->position.z += q->velocity.z * t;
        q->velocity.x += q->acceleration.x * t;
        q->velocity.y += q->acceleration.y * t;
        q->velocity.z += q->acceleration.z * t;
        q->size += q->sizeRate * t;
        if (q->frame >= 6.0f)
            q->alpha -= t * kExpFadeRate;
        if (ExpLive(q)) {
            if (*drawn < EXP_MAX_DRAWN) {
                MTH_TransformPoint(&q->view, &q->position, &g_ViewMatrix);
                g_ExpDrawList[(*drawn)++] = q;
            }
            return true;
        }
    }
    if (q->respawns > 0) {
        ExpRespawn(q);
        return true;
    }
    return false;
}
}  // namespace

void EXP_LoadFrames() {
    TRC_Trace("EXP_LoadFrames");
    char name[64];
    for (int i = 0; i < EXP_FRAMES; ++i) {
        std::snprintf(name, sizeof name, "graphics\\explosions\\s_and%04d.bmp", i + 2);
        g_ExpFrames[i] = RND_LoadTexture(name);
        RND_SetTextureFlags(g_ExpFrames[i], 4);
    }
    g_ExpGroups = nullptr;
    g_ExpLoaded = 1;
    g_ExpLastMs = g_GameClock.nowMs;
}

void EXP_FreeAll() {
    TRC_Trace("EXP_FreeAll");
    if (!g_ExpLoaded)
        return;
    while (g_ExpGroups)
        EXP_FreeGroup(g_ExpGroups);
    g_ExpLoaded = 0;
}

int EXP_Update() {
    TRC_Trace("EXP_Update");
    if (!g_ExpLoaded)
        return 0;
    const int32_t now = g_GameClock.nowMs;
    int32_t dt = int32_t(uint32_t(now) - uint32_t(g_ExpLastMs));
    if (dt < 0)
        dt = 0;  // a clock set back: nothing moves this frame
    g_ExpLastMs = now;
    int drawn = 0;
    for (ExplosionPuff* g = g_ExpGroups, *nextGroup = nullptr; g; g = nextGroup) {
        nextGroup = g->groupNext;
        bool alive = false;
        for (ExplosionPuff* q = g; q; q = q->next)
            alive = ExpStep(q, dt, &drawn) || alive;
        if (!alive)
            EXP_FreeGroup(g);
    }
    std::stable_sort(g_ExpDrawList, g_ExpDrawList + drawn,
                     [](const ExplosionPuff* a, const ExplosionPuff* b) { return a->view.z > b->view.z; });
    for (int i = 0; i < drawn; ++i) {
        const ExplosionPuff* q = g_ExpDrawList[i];
        const int frame = std::min(int(q->frame), EXP_FRAMES - 1);
        const float colour[3] = {q->alpha, q->alpha, q->alpha};
        RND_DrawSprite(g_ExpFrames[frame], q->size * 200.0f, q->size * 200.0f, &q->view, colour);
    }
    g_ExpDrawn = drawn;
    return 1;
}
