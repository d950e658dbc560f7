// Stand-in for weapon fire, melee blows, thrown objects and body-part detachment until they are
// built.
#pragma once
#include <cstdint>

#include "common/mth.h"

struct Bod;
struct CharacterControl;

// Cuts the character into flying pieces with the two velocities (recorded).
void CMB_GibCharacterFly(Bod* victimBod, int playerId, const Vec3* velocityA, const Vec3* velocityB);
// Clears the hidden and detached marks of the character's named bones (recorded).
void CMB_RestoreLimbs(CharacterControl* control);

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
