// Stand-in for the explosions: nothing loaded; the per-frame pass is recorded.
#include "world/exp.h"

#include "common/calltrace.h"

// Returns 0 on every frame, as no explosion is ever live.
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

// p is read, so it must not be null.
void EXP_Spawn(int kind, const Vec3* p, int remote, int flag) {
    TRC_Trace("EXP_Spawn", "%d,%.2f,%.2f,%.2f,%d,%d", kind, p->x, p->y, p->z, remote, flag);
}

// Both p and e are read, so neither may be null.
void EXP_SpawnBoxBurst(const Vec3* p, const Vec3* e, int count, int colour, int remote, int kind) {
    TRC_Trace("EXP_SpawnBoxBurst", "%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%d,%d,%d,%d", p->x, p->y, p->z, e->x, e->y, e->z,
              count, colour, remote, kind);
}
