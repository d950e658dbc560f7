// Stand-in for the explosions until they are built.
#pragma once
#include "common/mth.h"

// Advances and draws every explosion puff (recorded); 0: nothing loaded.
int EXP_Update();
// Level load and unload: the explosion frames are loaded; every explosion is freed. Recorded.
void EXP_LoadFrames();
void EXP_FreeAll();
// An explosion of a kind (0..4) at a position; with remote 1 nothing is sent (recorded).
void EXP_Spawn(int kind, const Vec3* position, int remote, int flag);
// count particles filling a box of the extents at a position (recorded).
void EXP_SpawnBoxBurst(const Vec3* position, const Vec3* extents, int count, int colour, int remote, int kind);
