// The explosion trigger boxes: per level (single player only), boxes on the ground plan that take
// an explosion going off inside them: a landscape object vanishes (a gate blown open), others
// appear (its wreck), a burst of puffs fills the box and the level's routine for the box runs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/mth.h"

struct WorldObjectControl;
struct ExplosionTriggerBox;

// The level routine of a box: the box and its number.
typedef void (*TriggerBoxCallback)(const ExplosionTriggerBox* box, int number);

struct ExplosionTriggerBox {
    const char* name;            // "end" ends a level's list
    Vec3 point;
    float xFrom, zTo, xTo, zFrom;  // the box: x in [xFrom, xTo), z in [zFrom, zTo)
    float spare0, spare1;        // the second word pair
    const char* vanishes;        // landscape object hidden by the explosion (null: none)
    const char* shows[2];        // landscape objects shown by it (null: none)
    uint32_t spare[3];
    TriggerBoxCallback callback; // null: none
    Vec3 burstPoint;
    Vec3 burstExtents;
    uint32_t count;              // puffs of the burst
    uint32_t sound;
    int32_t number;              // handed to the callback
};

constexpr int WO_TRIGGER_LEVELS = 17;
// The boxes of level id 0..16, ended by a record named "end"; null for other ids.
const ExplosionTriggerBox* WO_TriggerBoxes(int level);
// The number of boxes before the end record (0 for an id out of range).
size_t WO_TriggerBoxCount(int level);

// Single player: the first box of the current level holding the object's x and z takes its
// explosion. When the box's vanishing object is missing or already hidden only the box's routine
// runs: 0. Otherwise that object is hidden, the appearing ones shown, the box's burst made
// (credited to the object's thrower), the routine run: 1.
int WOTestTriggerBoxes(WorldObjectControl* control);
