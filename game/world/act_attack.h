// What the attack actions share (act_attack.cpp, act_attack_fire.cpp, act_attack_projectile.cpp):
// the selected object, the steering of a character while it attacks, the loop sound of a
// firearm, and the muzzle of a carried weapon.
#pragma once
#include <cstdint>

#include "common/mth.h"

struct Bod;
struct CharacterControl;
struct WorldObjectControl;

// The selected carried object's record, or null for bare hands and empty slots.
WorldObjectControl* ACT_SelectedObject(Bod* bod);
// A move, kick, use or push command is given.
bool ACT_AnyCommand(const CharacterControl* control);
// Turns by the player's command at 2 pi / 3 rad/s and applies the heading; a command or a stopped
// animation gives 18.
void ACT_SteerWhileAttacking(Bod* bod, CharacterControl* control);
// The selected weapon's looping fire sound: started on the weapon (1 when it started now), or
// stopped and forgotten.
bool ACT_StartLoopSound(Bod* bod, CharacterControl* control);
void ACT_StopLoopSound(Bod* weaponBod);
// The weapon bod of a record carried by the character (null when it carries none such).
Bod* ACT_CarriedBodOf(const CharacterControl* control, const WorldObjectControl* object);
// The fire sound of the selected weapon played once at the character (volume 90, radius 1500),
// in a network game only for a local character.
void ACT_PlayFireSound(CharacterControl* control, const WorldObjectControl* weapon);
// Where a carried object leaves the hand: the hold_pos bone of a skinned body (through the pose
// for quaternion keys), else the character's own transform; as a matrix and as a pose.
void ACT_HoldPlace(const CharacterControl* control, Matrix34* matrix, Pose* pose);
// The submachine gun's loop-end frame callback (data: the character's bod): one extra step when
// the last loop end is more than 500 ms ago. The network update registers it on a copy that the
// owner's messages put into the repeat animation.
int32_t ACT_UziLoopEnd(uintptr_t word);
