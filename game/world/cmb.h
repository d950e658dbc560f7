// Stand-in for thrown objects and body-part detachment until they are built.
#pragma once
#include "common/mth.h"

struct Bod;
struct CharacterControl;
struct WorldObjectControl;

// Cuts the character into flying pieces with the two velocities (recorded).
void CMB_GibCharacterFly(Bod* victimBod, int playerId, const Vec3* velocityA, const Vec3* velocityB);
// Clears the hidden and detached marks of the character's named bones (recorded).
void CMB_RestoreLimbs(CharacterControl* control);
// Detaches the bone's subtree into a new world object thrown with the velocity: its control
// record, or null. Sends the limb message unless remote is 1 (recorded).
WorldObjectControl* CMB_DetachLimb(Bod* bod, const Vec3* velocity, int bone, int unused, int remote);
// Blows a character apart (the bod goes inactive); the At form with position and velocity
// (recorded).
void CMB_GibCharacter(Bod* bod, int flag);
void CMB_GibCharacterAt(Bod* bod, int flag, const Vec3* position, const Vec3* velocity);
// Hides the head subtree; sprays the head wound (three particle bursts). Recorded.
void CMB_RemoveHead(Bod* bod);
void CMB_HeadWoundSpray(Bod* bod);
