// Stand-in for the explosions until they are built.
#pragma once
#include <cstdint>

#include "common/mth.h"

// Advances and draws every explosion puff (recorded); 0: nothing loaded.
int EXP_Update();
// Level load and unload: the explosion frames are loaded; every explosion is freed. Recorded.
void EXP_LoadFrames();
void EXP_FreeAll();
// An explosion of kind 0..4 at position, credited to playerId (-1 none); remote: made on another
// machine's message. Nonzero when an effect was made. Recorded; the stand-in answers the result
// set for "EXP_Spawn" (else 1).
int EXP_Spawn(int kind, const Vec3* position, int remote, int playerId);
// count puffs in the box point +- extents with one sound at the point. Recorded.
// EXP_NO_SOUND: the burst plays no sound of its own (a burst another machine announced).
constexpr uint32_t EXP_NO_SOUND = 0xFFFFFFFFu;
void EXP_SpawnBoxBurst(const Vec3* point, const Vec3* extents, int count, uint32_t sound, int remote, int playerId);
