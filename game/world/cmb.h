// Weapon fire, melee blows and decapitation (cmb_fire.cpp, cmb_melee.cpp, cmb_head.cpp), and the
// body-part detachment and gibs (cmb_limb.cpp). The flight of the pieces is in thr.h.
#pragma once
#include <cstdint>

#include "common/mth.h"

struct Bod;
struct CharacterControl;
struct ModelInstance;
struct WorldObjectControl;

// Message types of the combat code.
constexpr uint8_t CMB_MSG_DETACH_LIMB = 17, CMB_MSG_DETACH_LIMB_BYTES = 24;
constexpr uint8_t CMB_MSG_GIB = 20, CMB_MSG_GIB_BYTES = 28;
constexpr uint8_t CMB_MSG_DECAPITATE = 39, CMB_MSG_DECAPITATE_BYTES = 4;

// Limb object types and the bones that give them.
constexpr uint32_t CMB_TYPE_ARM = 131, CMB_TYPE_LEG = 132;
constexpr int CMB_ARM_BONE = 2, CMB_LEG_BONE = 15;
// The bod class of a body piece (an object made during play that carries a cloned model).
constexpr uint32_t CMB_PIECE_CLASS = 576;
// The bone state of a bone cut from the body (stump), the root of a detached piece, and the
// blood mark of a hit.
constexpr uint32_t CMB_BONE_STUMP = 0x02000000;
constexpr uint32_t CMB_BONE_DETACHED = 0x01000000;
constexpr uint32_t CMB_BONE_BLOOD = 0x00200000;
// The marks CMB_RestoreLimbs clears.
constexpr uint32_t CMB_RESTORE_MASK = 0x3300000;
// "None" from CMB_RandomLimbBone.
constexpr int CMB_NO_LIMB = -1;

// One firearm shot of the shooter's current weapon: 1 the shot was handled (or there was nothing
// to fire with), 0 the weapon is empty and no carried ammunition refilled it. The fire sound
// plays only when playSound is set (the empty sound always).
int CMB_FireWeapon(Bod* shooterBod, int playSound);
// The damage of a firearm hit by the plan distance between shooter and victim.
int CMB_FirearmDamage(const CharacterControl* shooter, const CharacterControl* victim,
                      const WorldObjectControl* weapon);
// A shot that only spends ammunition (fire sound, one shot, re-select when empty): 1.
int CMB_UseWeaponNoHit(Bod* bod);
// rand() x 1/32767: 0..1.
double CMB_Random01();

// A melee blow's damage and wounds (weapon null or WO_BARE_HANDS for bare hands).
void CMB_MeleeHit(Bod* attackerBod, Bod* victimBod, WorldObjectControl* weapon);
// Clears the attacker's lastHitBod and tests the swing against the characters of classMask: -1
// when a character was struck (it becomes lastHitBod), 0 when none was.
int CMB_MeleeReach(Bod* attackerBod, uint32_t classMask);
// The hand (forearm) test of a swing: -1 with lastHitBod set, or 0.
int CMB_HandReach(Bod* attackerBod, uint32_t classMask);
int CMB_ForearmReach(Bod* attackerBod, uint32_t classMask);
// A limb still on the body to tear off, or CMB_NO_LIMB when none is left or there is no model.
int CMB_RandomLimbBone(const CharacterControl* victim);
// Clears the stump, detached, blood and eating marks of the eighteen named bones.
void CMB_RestoreLimbs(CharacterControl* control);

// Heads: the firearm's decapitation (message 39 sprayed 1), the melee one (sprayed 0), the head
// taken off as a received message orders, and the wound's three bursts alone.
void CMB_Decapitate(Bod* victimBod);
void CMB_DecapitateMelee(Bod* victimBod);
void CMB_RemoveHead(Bod* bod);
void CMB_HeadWoundSpray(Bod* bod);

// Body parts. CMB_HideBoneSubtree: the bone's word and those below it become 0 (hidden).
void CMB_HideBoneSubtree(ModelInstance* instance, int bone);
// Detaches the bone's subtree into a new world object thrown with the velocity: its control
// record, or null (no present bone, no room). In a network game message 17 is sent unless
// noMessage is set; `zero` is the message's last word, handed on unchanged.
WorldObjectControl* CMB_DetachLimb(Bod* bod, const Vec3* velocity, int bone, int zero, int noMessage);
// One flying piece per separable part below `bone` (velocity = A + r B per axis).
void CMB_FlyPieces(Bod* victimBod, ModelInstance* model, int bone, const Pose* pose, int playerId,
                   const Vec3* velocityA, const Vec3* velocityB);
// Cuts the character into flying pieces (the bod goes inactive); in a network game the gib is
// told to the others (message 20).
void CMB_GibCharacterFly(Bod* victimBod, int playerId, const Vec3* velocityA, const Vec3* velocityB);
// The gibs another machine announced: the pieces only, nothing sent (the receiver orders the
// death). Message 19 uses the fixed velocities of CMB_GibCharacterTwice.
void CMB_GibCharacterAt(Bod* victimBod, int playerId, const Vec3* velocityA, const Vec3* velocityB);
void CMB_GibCharacter(Bod* victimBod, int playerId);
void CMB_GibCharacterTwice(Bod* victimBod, int playerId);
void CMB_GibCharacterUp(Bod* victimBod, int playerId);
// Both thighs torn off.
void CMB_TearLegs(Bod* victimBod);
