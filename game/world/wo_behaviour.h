// The world objects' behaviours (the states of g_WOBehaviourTable): doors, switches, the padlock,
// conveyors, the toggle and the dropped object's fall (wo_behaviour.cpp); thrown objects and
// what lies after a throw (wo_flight.cpp); fuses and explosions (wo_fuse.cpp); projectiles and
// bolts (wo_projectile.cpp); the area blast (wo_blast.cpp); machines (wo_machine.cpp). The slots
// of the level machines are the level content's (lvl_machines*.cpp).
#pragma once
#include <cstdint>

#include "common/mth.h"

struct Bod;
struct WorldObjectControl;

// Behaviour slots.
enum : int {
    WO_BEHAVIOUR_IDLE = 3,          // nothing to do
    WO_BEHAVIOUR_DOOR_OPEN = 4,     // controller A: open (or re-open) the door
    WO_BEHAVIOUR_DOOR_TO_OPEN = 5,  // leg M to O
    WO_BEHAVIOUR_DOOR_TO_MIDDLE = 6,  // leg C to M
    WO_BEHAVIOUR_DOOR_BACK_TO_MIDDLE = 7,  // leg O to M
    WO_BEHAVIOUR_DOOR_TO_CLOSED = 8,  // leg M to C
    WO_BEHAVIOUR_DOOR_CLOSE = 9,    // controller B: close the door
    WO_BEHAVIOUR_DOOR_INIT = 10,
    WO_BEHAVIOUR_SWITCH_OFF = 12,
    WO_BEHAVIOUR_SWITCH_ON = 13,
    WO_BEHAVIOUR_PADLOCK = 14,
    WO_BEHAVIOUR_CONVEYOR_SET = 15,
    WO_BEHAVIOUR_CONVEYOR_STEP = 16,
    WO_BEHAVIOUR_THROWN = 17,
    WO_BEHAVIOUR_THROWN_LYING = 18,
    WO_BEHAVIOUR_LYING = 19,
    WO_BEHAVIOUR_DROP_FALL = 20,
    WO_BEHAVIOUR_DROP_START = 21,
    WO_BEHAVIOUR_DROP_SETTLE = 22,
    WO_BEHAVIOUR_MACHINE_START = 23,
    WO_BEHAVIOUR_MACHINE_STOP = 24,
    WO_BEHAVIOUR_TOGGLE = 25,
    WO_BEHAVIOUR_THROWN_SMOKE = 35,
    WO_BEHAVIOUR_FUSE_BURNING = 36,
    WO_BEHAVIOUR_FUSE_TIMED = 44,
    WO_BEHAVIOUR_FUSE_EXPLOSION = 45,
    WO_BEHAVIOUR_WEAPON_EXPLOSION = 46,
    WO_BEHAVIOUR_PROJECTILE = 51,
    WO_BEHAVIOUR_PROJECTILE_TRAIL = 52,
    WO_BEHAVIOUR_PROJECTILE_SMOKE = 53,
    WO_BEHAVIOUR_BOLT = 54,
};

// woFlags bits of thrown objects.
constexpr uint32_t WO_FLAG_TIMED_FUSE = 0x4;    // lands into the timed fuse (44)
constexpr uint32_t WO_FLAG_SHORT_FUSE = 0x8;    // lands into the burning fuse (36)

// Timers (ms).
constexpr int32_t WO_LYING_MS = 20000;          // a thrown object lies this long
constexpr int32_t WO_ROOT_SHOWN_MS = 15000;     // its root bone shows again when this much remains
constexpr int32_t WO_TIMED_FUSE_MS = 5000;
constexpr int32_t WO_SHORT_FUSE_MS = 2000;
constexpr int32_t WO_LIMB_BLOOD_MS = 5000;      // a limb's blood goes this long before its end
constexpr int32_t WO_FUSE_BLAST_MS = 500;       // the timed fuse's explosion follows its point
constexpr int32_t WO_EXPLOSION_END_MS = 10000;
constexpr int32_t WO_TOUCH_EXPLOSION_END_MS = 200;
constexpr int32_t WO_SMOKE_EXPLOSION_END_MS = 500;

// Explosion sounds.
constexpr uint32_t WO_SOUND_EXPLOSION = 0x10023;
constexpr uint32_t WO_SOUND_SMALL_EXPLOSION = 0x10022;
constexpr uint32_t WO_SOUND_MACHINE_RUN = 0xb0001;
constexpr uint32_t WO_SOUND_MACHINE_STOP = 0xb0002;

// The handlers of the table (object bod, control record).
void WO_ThrownFlight(Bod* bod, void* control);        // 17
void WO_ThrownLying(Bod* bod, void* control);         // 18
void WO_Lying(Bod* bod, void* control);               // 19
void WO_MachineStart(Bod* bod, void* control);        // 23
void WO_MachineStop(Bod* bod, void* control);         // 24
void WO_ThrownSmoke(Bod* bod, void* control);         // 35
void WO_FuseBurning(Bod* bod, void* control);         // 36
void WO_FuseTimed(Bod* bod, void* control);           // 44
void WO_FuseExplosion(Bod* bod, void* control);       // 45
void WO_WeaponExplosion(Bod* bod, void* control);     // 46
void WO_Projectile(Bod* bod, void* control);          // 51
void WO_ProjectileTrail(Bod* bod, void* control);     // 52
void WO_ProjectileSmoke(Bod* bod, void* control);     // 53
void WO_Bolt(Bod* bod, void* control);                // 54

// Touch callbacks (the object's onPickup while it flies or lies after a throw; character, object).
// A character moving into a lying thrown object kicks it back into flight (17): in a network game
// at the character's velocity x 12.5 x 3.0 on the host and x 1.6 predicted on a client, 600 up;
// in single player at the character's velocity per frame second, each of x and z times a random
// 0.5..1.5, 400 up. Nothing while the character stands still or the frame took no time.
int WOKickOnTouch(Bod* characterBod, Bod* objectBod);
// A bod other than its holder touching a fused object sets it off at once (46).
int WOExplodeOnTouch(Bod* touchingBod, Bod* objectBod);
// A bolt touching a living character other than its holder is used up: the character loses the
// bolt's damage (host), dies of it or gets the shock (24). Every projectile's touch callback.
int WOBoltHit(Bod* characterBod, Bod* objectBod);

// A small explosion at point (kind 1, sound 0x10022 at volume 50, radius 1500); the "back"
// variant 120 units behind point against direction.
void WOSmallExplosion(const Vec3* point, int playerId);
void WOSmallExplosionBack(const Vec3* point, const Vec3* direction, int playerId);
// Every living character within radius (plan distance; in a network game at most 70 examined)
// is hurt by strength x (1 - distance / radius), or blown apart when that fraction is above 0.7.
void WOAreaBlast(const Vec3* point, float radius, float strength);
// The player id credited with an object's explosion: its thrower's, or -1.
int WO_ThrowerPlayerId(const WorldObjectControl* control);
// Puts the object on the ground under it (50 above), its surface located again.
void WO_GroundObject(WorldObjectControl* control);
// 1 when a lost or exploded object goes back to where it was made: in single player a type of
// the respawn list, in a network game every object on the host of a type-5 game.
bool WO_ReturnsAfterLoss(const WorldObjectControl* control);
// The object is set off: put back where it was made when it returns, else removed.
void WO_RemoveOrReturn(Bod* bod, WorldObjectControl* control);

// Door sounds.
constexpr uint32_t WO_SOUND_DOOR_START = 0x1000e;
constexpr uint32_t WO_SOUND_DOOR_CLOSING = 0x1000f;
constexpr uint32_t WO_SOUND_DOOR_SHUT = 0x10010;
constexpr uint32_t WO_SOUND_CLICK = 0x1000c;
constexpr uint32_t WO_SOUND_BELT = 0x10013;

// An object moved by the door legs (5-8) outside a door's own controllers (a level machine's):
// its param10 a WODoorRecord, its param11 the phase. WO_DoorSetPlaces takes its closed, middle and
// open places from its reference vertex as it stands now; WO_DoorGoOut sets it on its way out as
// door controller A does, without A's sound; WO_DoorGoBack sets it on its way back as door
// controller B does (sound 0x1000f as it leaves its open place).
void WO_DoorSetPlaces(WorldObjectControl* control);
void WO_DoorGoOut(Bod* bod, WorldObjectControl* control);
void WO_DoorGoBack(Bod* bod, WorldObjectControl* control);

// The level's switch state: the switch last used, the object it switched, the toggle's flag.
extern Bod* g_WOCurrentSwitch;
extern Bod* g_WOSwitchedObject;
extern int32_t g_WOToggleFlag;

// Puts an object back where it was made (nothing when that place is all zero): its rotation and
// position, its surface, 50 above the ground; a network host tells the other machines (25).
struct WorldObjectControl;
void WOReturnToPlace(WorldObjectControl* control);

// A character uses the landscape static of landscape object `landscapeObject` (single player
// only): a static that needs no item runs its use behaviour; one that needs an item runs it when
// the user holds that item (whose use sound plays), and otherwise shows on the HUD what is needed
// (for object types 1..149): under direct control "PHRASE OBJECT" with the text file's mm_p0
// phrase, for a team member "NAME PHRASE OBJECT" with its mm_p1 phrase. Returns 1 when the
// behaviour ran.
int WOUseStatic(uint32_t landscapeObject, Bod* userBod);
