// Stand-in for weapon fire, melee blows, thrown objects and body-part detachment until they are
// built.
#pragma once
#include <cstdint>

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

// Weapon fire and melee blows (recorded by the stand-in, which returns what a test sets).
// CMB_FireWeapon: 1 a shot was handled, 0 the weapon is empty and nothing refilled it.
// CMB_MeleeReach: clears the attacker's lastHitBod and tests the swing against the characters of
// classMask: -1 when it was tested (lastHitBod set on a hit), 0 when no character was near.
// CMB_MeleeHit: the blow's damage and wounds (weapon null or WO_BARE_HANDS for bare hands).
// CMB_UseWeaponNoHit: a shot that only spends ammunition. CMB_Decapitate: the head comes off.
struct WorldObjectControl;
int CMB_FireWeapon(Bod* shooterBod, int playSound);
int CMB_MeleeReach(Bod* attackerBod, uint32_t classMask);
void CMB_MeleeHit(Bod* attackerBod, Bod* victimBod, WorldObjectControl* weapon);
int CMB_UseWeaponNoHit(Bod* bod);
void CMB_Decapitate(Bod* victimBod);
