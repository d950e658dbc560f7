// The level machines and traps: the world-object behaviours of slots 26-34, 37-43, 47-50 and
// 55-69 (lvl_machines*.cpp) and the character actions a machine forces on the characters it
// catches (50, 51, 57-59, 61, 63-66, 69, 70; declared in act_table.h). Every machine reads its
// set-up from the placement's param10 record (one of the records below, authored per level in
// lvl_authored.cpp), keeps its state in param11 and timer, and does nothing in a network game
// with traps disabled.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/mth.h"
#include "shell/snd.h"
#include "world/snd_pos.h"

struct Bod;
struct CharacterControl;
struct WorldObjectControl;

// The moving machine that catches characters into the grinder (37, 38): its home on the ground,
// its speed (units a second), the seconds it travels before it turns (negative: it sets out
// backwards), and where and how fast the parts of a caught character are thrown out.
struct LvlGrinderRecord {
    Vec3 home;
    float speed;
    float travelSeconds;
    Vec3 partOffset;
    Vec3 partVelocity;
};
// A moving crushing block (47-49): its start on the ground, its velocity (units a second) and the
// seconds it travels each way.
struct LvlCrusherRecord {
    Vec3 start;
    Vec3 velocity;
    float travelSeconds;
};
// The cement mixer (39-43): the drum's start angle and spin about Z and the angle it turns to, the
// sound point, the pour's point and direction, the pour surface's landscape object, how high its
// reference vertex rises and how fast (units a second).
struct LvlMixerRecord {
    float drumAngle;
    float drumSpin;
    float drumLimit;
    Vec3 soundPoint;
    Vec3 pourPoint;
    Vec3 pourDirection;
    const char* pourObject;
    float pourRise;
    float pourRate;
};
// The press (59, 60): its two plates' landscape objects, whether it starts open, its wait (ms),
// its opening rate (fraction per ms) and the half sizes of its box in x and z.
struct LvlPressRecord {
    const char* upper;
    const char* lower;
    uint32_t startOpen;
    int32_t waitMs;
    float openRate;
    float halfX, halfZ;
};
// The energy tanks of level 15 (61, 62): the nine tanks' landscape objects in the order they go.
struct LvlEnergyRecord {
    const char* tanks[9];
};
// The power-driven spawner and item lock (31-34): the two model types, the start delay (0: it
// waits for the lock) and interval (ms), the offset from its reference vertex and the angle, the
// first kind's object type, each kind's state, velocity and sound, the spin, the type the lock
// takes, the action given to the focus character (0 none), whether the second kind repeats, and
// each kind's pickup callback (null: the object's own).
struct LvlSpawnerRecord {
    uint32_t modelTypes[2];
    int32_t startDelayMs;
    int32_t intervalMs;
    Vec3 offset;
    float angle;
    uint32_t objectType;
    uint32_t states[2];
    Vec3 velocities[2];
    float spin;
    SoundId sounds[2];
    uint32_t requiredType;
    int32_t action;
    uint32_t repeat;
    int (*pickups[2])(Bod* carrierBod, Bod* objectBod);
};
// The cable boat (50, 56-58): its two ends and the landing points beside them.
struct LvlBoatRecord {
    Vec3 ends[2];
    Vec3 landings[2];
};
// The two-way controllers (64, 65) move their object with the door legs and read its door record
// (WODoorRecord, world/wo.h): heading, the legs' lengths, speed.
// Light and fog (66): the landscape's ambient light and its fog threshold and rate.
struct LvlLightRecord {
    float ambient[3];
    float fogThreshold;
    float fogRate;
};
// The siren (67-69): the zone its sound plays in.
struct LvlSirenRecord {
    SoundZone zone[2];
};

// The four switch flags (26-29); the fourth is the power the spawner and the item lock test.
// All set to 1 at the first step of the level load.
extern int32_t g_LvlSwitchFlags[4];
void LVL_ResetSwitchFlags();
// The machines' level state (mixer, siren, cable boat, grinder sound, x-ray room, steering) back
// to none, before the level's objects are placed.
void LVL_ResetMachines();

// The machines' sounds and constants.
constexpr SoundId LVL_SOUND_GRINDER_CATCH = 0x40004;
constexpr SoundId LVL_SOUND_GRINDER_RUN = 0x40005;
constexpr SoundId LVL_SOUND_GRINDER_PART = 0x40007;
constexpr SoundId LVL_SOUND_PRESS_SHUT = 0x110005;
constexpr SoundId LVL_SOUND_PRESS_CRUSH = 0x110007;
constexpr SoundId LVL_SOUND_TANKS_DONE = 0x110009;
constexpr int LVL_GRINDER_MESSAGE = 23;
constexpr int LVL_GRINDER_MESSAGE_BYTES = 44;
constexpr float LVL_PRESS_UPPER_SPAN = 340.0f, LVL_PRESS_UPPER_BASE = 30.0f;
constexpr float LVL_PRESS_LOWER_SPAN = 360.0f, LVL_PRESS_LOWER_BASE = 20.0f;

// The moving machine's pickup callback: a character touching it collapses, steps back or is
// caught into the grinder (action 57).
int LVL_GrinderCatch(Bod* characterBod, Bod* machineBod);
// Writes message 23 (one part thrown out by the grinder) into out (LVL_GRINDER_MESSAGE_BYTES).
void LVL_WriteGrinderMessage(uint8_t* out, int isPlayer, int index, uint32_t bone, const Vec3& position,
                             const Vec3& velocity);
// 1 when a received message 23's values may be used: its index byte below 8 for a player, below
// 20 for an NPC, or 255; and, for a victim that exists, the bone below its model's bone count.
int LVL_GrinderMessageValid(int isPlayer, int index, uint32_t bone, const CharacterControl* victim);
// 1 when a machine state or character action received from another machine is one of the level
// machines' (so that a remote call can start it); everything else is refused.
int LVL_IsMachineBehaviour(int state);
int LVL_IsMachineAction(int action);
// The press's plate heights for an open fraction f (0 closed .. 1 open).
float LVL_PressUpperY(float f);
float LVL_PressLowerY(float f);
// The crusher's bone pairs from the feet upwards (names of the character model's bones).
extern const char* const kLvlCrushPairs[6][2];
