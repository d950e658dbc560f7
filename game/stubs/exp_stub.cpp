// Stand-in for the explosions: nothing loaded; the per-frame pass and every explosion are recorded.
#include "world/exp.h"

#include "common/calltrace.h"

int EXP_Update() {
    TRC_Trace("EXP_Update");
    return 0;
}

void EXP_LoadFrames() {
    TRC_Trace("EXP_LoadFrames");
}

void EXP_FreeAll() {
    TRC_Trace("EXP_FreeAll");
}

int EXP_Spawn(int kind, const Vec3* position, int remote, int playerId) {
    TRC_Trace("EXP_Spawn", "%d,%.0f,%.0f,%.0f,%d,%d", kind, position->x, position->y, position->z, remote, playerId);
    return TRC_Result("EXP_Spawn", 1);
}

void EXP_SpawnBoxBurst(const Vec3* point, const Vec3* extents, int count, uint32_t sound, int remote, int playerId) {
    TRC_Trace("EXP_SpawnBoxBurst", "%.0f,%.0f,%.0f,%.0f,%.0f,%.0f,%d,0x%x,%d,%d", point->x, point->y, point->z,
              extents->x, extents->y, extents->z, count, unsigned(sound), remote, playerId);
}
