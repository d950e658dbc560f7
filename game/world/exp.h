// The explosions: groups of billboard puffs playing a 17-frame animation while they drift, grow
// and fade. Each group is one tracked-heap block on one doubly linked list; a spawn is announced
// to the other machines in a network game (message 21, or 22 for a box burst).
#pragma once
#include <cstdint>

#include "common/mth.h"

struct RenderTexture;

constexpr int EXP_FRAMES = 17;
constexpr int EXP_MAX_DRAWN = 512;     // puffs drawn per frame
constexpr int EXP_MAX_GROUP = 512;     // puffs of one group: larger requests make nothing
constexpr uint32_t EXP_HEAP_TAG = 16;
constexpr float EXP_SLOW_GROWTH = 0.0001328125f;  // size per ms: 1.0 to 1.5 over the animation
constexpr int EXP_MSG_SPAWN = 21, EXP_MSG_SPAWN_BYTES = 16;
constexpr int EXP_MSG_BOX = 22, EXP_MSG_BOX_BYTES = 32;

struct ExplosionPuff {
    ExplosionPuff* groupPrev;  // first puff of a group only
    ExplosionPuff* groupNext;  // first puff of a group only
    ExplosionPuff* next;       // next puff of the group
    Vec3 position;
    Vec3 view;
    Vec3 velocity;      // units/ms
    Vec3 acceleration;  // units/ms^2
    int32_t delay;      // ms before it starts
    int32_t respawns;
    float frame;        // 0..17
    float alpha;
    float size;
    float sizeRate;     // per ms
};

extern ExplosionPuff* g_ExpGroups;
extern int g_ExpLoaded;
extern RenderTexture* g_ExpFrames[EXP_FRAMES];
// The puffs drawn by the last EXP_Update.
extern int g_ExpDrawn;

// Advances and draws every explosion puff (recorded); 0: nothing loaded.
int EXP_Update();
// Level load and unload: the explosion frames are loaded; every explosion is freed. Recorded.
void EXP_LoadFrames();
void EXP_FreeAll();
// An explosion of kind 0..4 at position, credited to playerId (-1 none); remote: made on another
// machine's message. Nonzero when an effect was made. Recorded.
int EXP_Spawn(int kind, const Vec3* position, int remote, int playerId);
// count puffs in the box point +- extents with one sound at the point. Recorded.
// EXP_NO_SOUND: the burst plays no sound of its own (a burst another machine announced).
constexpr uint32_t EXP_NO_SOUND = 0xFFFFFFFFu;
void EXP_SpawnBoxBurst(const Vec3* point, const Vec3* extents, int count, uint32_t sound, int remote, int playerId);

// The first puff of a new zeroed group of count puffs, chained and linked at the list head; null
// when count is outside 1..EXP_MAX_GROUP or the block cannot be had.
ExplosionPuff* EXP_NewGroup(int count);
void EXP_FreeGroup(ExplosionPuff* group);
// low + (high - low) x rand() / 32767.
float EXP_RandomRange(float low, float high);
void EXP_InitPuff(ExplosionPuff* puff, const Vec3* position, int32_t delay, float startSize, float endSize,
                  int32_t respawns);
// Groups on the list.
int EXP_GroupCount();
