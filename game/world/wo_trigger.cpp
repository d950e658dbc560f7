// Testing an explosion against the current level's trigger boxes (see wo_trigger.h).
#include "world/wo_trigger.h"

#include <cstring>

#include "common/match.h"
#include "engine/lnd.h"
#include "engine/lnd_material.h"
#include "world/bod_record.h"
#include "world/exp.h"
#include "world/game_frame.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"

namespace {

// A null or empty name, which is what a box field holds when it names no object, returns null
// without a lookup. Otherwise the found index must lie in 1..objectCount, so a name that is not
// found also gives null.
LandscapeObject* TriggerObject(const char* name) {
    if (!name || !*name || !g_Landscape || !g_Landscape->objects)
        return nullptr;
    const int32_t index = LND_FindObject(name);
    if (index < 1 || index > g_Landscape->objectCount)
        return nullptr;
    return &g_Landscape->objects[index];
}

// The box is half-open and tested in plan only, with y ignored. The energy1 box, built from x =
// -1600 and hx = 150, holds x from -1750 up to but not including -1450. A point exactly on xTo or
// zTo falls outside the box.
bool Holds(const ExplosionTriggerBox& box, float x, float z) {
    return x >= box.xFrom && x < box.xTo && z >= box.zFrom && z < box.zTo;
}

}  // namespace

// A level id outside 0..16 gets a null list, so the loop never runs and the count is 0.
size_t WO_TriggerBoxCount(int level) {
    size_t n = 0;
    for (const ExplosionTriggerBox* b = WO_TriggerBoxes(level); b && std::strcmp(b->name, "end") != 0; ++b)
        ++n;
    return n;
}

// Returns 0 at once in a multiplayer game and for a null control. Only the first box that holds
// the point is tested, so the order of a level's list decides which box takes an explosion.
int WOTestTriggerBoxes(WorldObjectControl* control) {
    if (!control || APP_IsMultiplayerGame())
        return 0;
    const Vec3 at = BOD_PositionOf(control);
    for (const ExplosionTriggerBox* b = WO_TriggerBoxes(g_LevelNumber); b && std::strcmp(b->name, "end") != 0; ++b) {
        if (!Holds(*b, at.x, at.z))
            continue;
        LandscapeObject* vanishing = TriggerObject(b->vanishes);
        // This path runs the box's routine but returns 0, so the caller keeps its own explosion.
        // The level-15 boxes name no vanishing object, so they always end here.
        if (!vanishing || vanishing->active == 0) {
            if (b->callback)
                b->callback(b, b->number);
            return 0;
        }
        // Hiding the object first means a later explosion in the same box finds it inactive and
        // only runs the routine.
        vanishing->active = 0;
        for (const char* name : b->shows)
            if (LandscapeObject* shown = TriggerObject(name))
                shown->active = 1;
        EXP_SpawnBoxBurst(&b->burstPoint, &b->burstExtents, int(b->count), b->sound, 0, WO_ThrowerPlayerId(control));
        if (b->callback)
            b->callback(b, b->number);
        return 1;
    }
    return 0;
}
