// Making world objects during play from the master table, and the objects' message numbers.
#pragma once
#include <cstdint>

#include "common/mth.h"

struct Bod;
struct WorldObjectControl;

// A class-64 object of `type` in g_WorldBods on the given (zeroed) control record, its master row
// copied, lying in the world (state 19); null, with a report on the debug output, when the master
// table has no row for the type. A weapon that fires objects gets its projectile's model now.
Bod* WOCreateFromMaster(WorldObjectControl* control, uint32_t type);
// Allocates the control record and creates the object at `position` (surface located from
// `startSurface`), marked as made during play. Returns the bod (null when the type has no row:
// the record is freed); the out pointers, when given, receive the bod and the control record.
Bod* WOCreateAt(const Vec3* position, int32_t startSurface, uint32_t type, Bod** outBod,
                WorldObjectControl** outControl);

// The normal pickup callback (character, object): pickupweapobj.
int WOPickupThunk(Bod* characterBod, Bod* objectBod);

// The level's message numbers: the counter starts again at 1 (level start).
void WO_ResetNetIds();
// The next message number for a new object: 1..254 in turn, skipping 0 and WO_NO_NET_ID and every
// number a live world object still holds. WO_NO_NET_ID when all are held.
uint8_t WO_TakeNetId();
// The number the counter tries next (the per-frame round robin of object states wraps past it).
uint32_t WO_NextNetId();
// The live world object (not being removed) whose message number is `id`, as a message names it:
// null for 0, WO_NO_NET_ID, any value outside a byte and a number no live object holds.
Bod* WO_FindByNetId(int id);
// A bone of a character's model thrown out as a world object (a body piece, class
// CMB_PIECE_CLASS, with no message number): `control` is the character's control record, the
// piece carries a clone of its model showing only that bone, starts at the transform and flies
// (state 17) with the base velocity plus a random share (0..1) of the spread on each axis and a
// random spin of up to pi/3 radians a second; the bone is hidden on the character (its
// MDL_BONE_PRESENT bit cleared). Null, and nothing changes, for a null control, a bone the model
// does not have, a bone already hidden or one without geometry.
Bod* WOSpawnFromModel(void* control, uint32_t bone, const Matrix34* transform, const Vec3* baseVelocity,
                      const Vec3* velocitySpread);
