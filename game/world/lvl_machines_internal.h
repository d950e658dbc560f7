// What the level machines' files share: the behaviour slots, the table of the machines'
// behaviours that the world objects' behaviour table takes its level-machine slots from, the
// one-per-level machine states and the helpers.
#pragma once
#include <cstdint>

#include "common/mth.h"
#include "world/lvl_machines.h"

struct Bod;
struct WorldObjectControl;
struct SoundEmitter;
struct RenderTexture;

enum : int {
    LVL_FIRST_MACHINE_SLOT = 26,
    LVL_BEHAVIOUR_SPAWNER = 32,
    LVL_BEHAVIOUR_ITEM_LOCK = 33,
    LVL_BEHAVIOUR_SPAWNER_RESET = 34,
    LVL_BEHAVIOUR_GRINDER_RUN = 38,
    LVL_BEHAVIOUR_MIXER_TURNING = 42,
    LVL_BEHAVIOUR_MIXER_POURING = 43,
    LVL_BEHAVIOUR_CRUSHER_OUT = 48,
    LVL_BEHAVIOUR_CRUSHER_BACK = 49,
    LVL_BEHAVIOUR_BOAT_ROCK = 56,
    LVL_BEHAVIOUR_BOAT_WAITING = 57,
    LVL_BEHAVIOUR_BOAT_CROSSING = 58,
    LVL_BEHAVIOUR_PRESS_RUN = 60,
    LVL_BEHAVIOUR_TANKS_RUN = 62,
    LVL_BEHAVIOUR_SIREN_RESET = 68,
    LVL_BEHAVIOUR_SIREN_RUN = 69,
};
constexpr int LVL_MACHINE_SLOTS = 70 - LVL_FIRST_MACHINE_SLOT;

// Character actions the machines force.
enum : int {
    LVL_ACTION_PULL_START = 50,
    LVL_ACTION_PULL = 51,
    LVL_ACTION_GRINDER_TAKEN = 57,
    LVL_ACTION_GRINDER_SHRED = 58,
    LVL_ACTION_MACHINE_RELEASE = 59,
    LVL_ACTION_PULL_CATCH = 61,
    LVL_ACTION_CRUSHED = 63,
    LVL_ACTION_FARM_MACHINE = 64,
    LVL_ACTION_DEADLY_ZONE = 65,
    LVL_ACTION_STEER = 66,
    LVL_ACTION_BLOWN_UP = 69,
    LVL_ACTION_XRAY = 70,
};

typedef void (*LvlBehaviourFn)(Bod* bod, void* control);
extern const LvlBehaviourFn g_LvlMachineBehaviours[LVL_MACHINE_SLOTS];

struct LvlMixerState {
    LvlMixerRecord record;
    int32_t drum;            // the drum's landscape object
    float drumTurned;        // the drum's angle about Z as the mixer counts it
    Vec3 drumCentre;
    float soundPoint[3];
    SoundEmitter* emitters[3];
    int32_t pourObject;      // the pour surface's landscape object
    float pourBase;
    float pourLevel;
    int32_t active;          // set up: the machine the cement condition reads
    int32_t wetCement;       // the "wet cement" landscape object
};
extern LvlMixerState g_LvlMixer;
struct LvlSirenState {
    SoundEmitter* emitter;
    int32_t running;
};
extern LvlSirenState g_LvlSiren;
struct LvlBoatState {
    int32_t parts[3];        // "cable boat", "gas tank", "boat wheel"
    Vec3 offsets[3];         // from the boat's start
    Vec3 start;
    float startAngles[3];    // the parts' own angles about y at the start
    float startHeading;      // the boat's heading at the start: the parts turn by the change
    float phase;
    float height;            // the rocking's rise above the parts' places
    int32_t locked;
    int32_t target;          // 0 or 1: the end it goes to
    int32_t turnFrames;
    float turnStep;          // radians a frame: 1/50 of the turn, fixed when the turn is prepared
    Bod* rider;
    SoundEmitter* sound;
};
extern LvlBoatState g_LvlBoat;
extern SoundEmitter* g_LvlGrinderCatchSound;
extern int32_t g_LvlXrayReady;
extern float g_LvlSteerAngle;

bool LVL_TrapsOff();
WorldObjectControl* LVL_MachineOf(void* record);
// The reference vertex of a landscape object (1-based), or null.
Vec3* LVL_ReferenceVertex(int32_t object);
float LVL_GroundY(const Vec3& at);
// A landscape texture (1-based, loaded on first use) as the particles draw it, or null.
RenderTexture* LVL_TextureOf(int32_t texture);
bool LVL_Living(const Bod* bod);

void LVL_BoatSetUp(Bod* bod, void* control);
void LVL_BoatRock(Bod* bod, void* control);
void LVL_BoatWaiting(Bod* bod, void* control);
void LVL_BoatCrossing(Bod* bod, void* control);

// The world objects' behaviour table takes slot Slot from here.
template <int Slot>
void LVL_MachineSlot(Bod* bod, void* control) {
    static_assert(Slot >= LVL_FIRST_MACHINE_SLOT && Slot < LVL_FIRST_MACHINE_SLOT + LVL_MACHINE_SLOTS);
    if (const LvlBehaviourFn f = g_LvlMachineBehaviours[Slot - LVL_FIRST_MACHINE_SLOT])
        f(bod, control);
}
