// Stand-in for the world objects made from a character's model: the call is recorded, nothing is
// made.
#include "world/wo_create.h"

#include "common/calltrace.h"
#include "world/bod.h"

Bod* WOSpawnFromModel(void*, uint32_t type, const Matrix34* t, const Vec3* base, const Vec3* spread) {
    TRC_Trace("WOSpawnFromModel", "%u,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f", type, t->m[9],
              t->m[10], t->m[11], base->x, base->y, base->z, spread->x, spread->y, spread->z);
    return nullptr;
}
