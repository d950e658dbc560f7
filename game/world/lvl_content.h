// The level content's own state and data shared by its files: the per-level state that the
// inits, hooks, frames and ambience keep (lvl_content*.cpp), the level machines' flags that the
// content reads (lvl_machines*.cpp), and the authored per-level data (lvl_authored.cpp).
#pragma once
#include <cstddef>
#include <cstdint>

#include "world/snd_pos.h"

struct Bod;
struct WOPlacement;

constexpr int LVL_LEVELS = 17;
constexpr int LVL_AMBIENCE_SLOTS = 18;  // one more than the levels; the last is always empty

// Level ids by name.
enum : int {
    LVL_GRAVE = 0, LVL_TOWN = 1, LVL_FARM = 2, LVL_MULTI = 3, LVL_MALL = 4, LVL_AIR = 5, LVL_SPORTS = 6,
    LVL_HOTEL = 7, LVL_CAMP = 8, LVL_HYDRO = 9, LVL_DOCKS = 10, LVL_ARMY = 11, LVL_HOSPITAL = 12, LVL_LAB = 13,
    LVL_SEC = 14, LVL_FINAL1 = 15, LVL_FINAL2 = 16,
};

// Level times (ms).
constexpr int32_t LVL_LAB_TIME_LIMIT_MS = 631000;
constexpr int32_t LVL_ESCAPE_TIME_LIMIT_MS = 720000;
constexpr int32_t LVL_GAS_INTERVAL_MS = 15000;
constexpr int32_t LVL_GATE_CHECK_DELAY_MS = 60000;

// Level state, reset by the level's init or ambience start.
extern int32_t g_LevelTimeLimit;      // ms of level time
extern int32_t g_EscapeStartTick;     // level 16: the tick count at its start
extern int32_t g_EscapeFailed;        // level 16: failed once
struct LightningState {
    int32_t state;                    // 0 waiting, 1 flashing, 2 waiting for the thunder
    float nextTime;                   // game clock ms
    int32_t flashes;
};
extern LightningState g_Lightning;
constexpr float LVL_LIGHTNING_UNARMED = 3.0e38f;  // a next time never reached
struct HydroState {
    int32_t gateCheckTime;
    Bod* gate02a;
    Bod* gate03;
    int32_t gatesDone;
};
extern HydroState g_Hydro;
extern int32_t g_TurbineArmed;        // the machine-running flag (23, 24); level 9: the turbine pulls
struct HospitalState {
    int32_t nextGasTime;
    Bod* morgueDoor;
    // The gas-stopped flag is the serum's (g_WOGasStopped, set when the serum is picked up).
    int32_t morgueMessageShown;
    int32_t allDone;
    Bod* xraySwitch;
};
extern HospitalState g_Hospital;
extern float g_LabEscapeTime;         // level 13: ms of the won escape; 0 none
extern SoundEmitter* g_LabAlarm;      // level 13: the looping alarm
extern SoundSlot* g_LabAlarmSlot;
struct SecState {
    Bod* biotanks[8];
    int32_t won;
};
extern SecState g_Sec;
extern int32_t g_SecCounter;          // level 14: the count the machines keep
extern int32_t g_TownTruck;           // level 1: landscape object "trukdead02" (1-based; 0 none)
extern Bod* g_AirportDoors[4];        // level 5: "door01 a", "door 01b", "door 03 a", "door 03 b"
constexpr int LVL_FINAL1_ZONES = 7;
struct Final1State {
    int32_t zoneWords[LVL_FINAL1_ZONES];
    int32_t zoneTimes[LVL_FINAL1_ZONES];
    int32_t duration;
};
extern Final1State g_Final1;
extern Bod* g_Final1ExitStatic;       // level 15: the energy tanks' static (its param11 1: open)

// The level content's routines that tests and the machines call.
void LVL_LabAlarmOn();
void LVL_LabFail();
void LVL_StartEscapeTimer();
// The remaining level time in whole seconds ((limit - level ms) / 1000, truncated).
int32_t LVL_RemainingSeconds();
// The countdown text "MM:SS" of a number of seconds (0 below 0) into out (at least 6 bytes).
void LVL_FormatCountdown(char* out, size_t size, int32_t seconds);
// 1 when the landscape static exists and its param11 is 0.
int LVL_StaticParamZero(const Bod* bod);

// The authored data (lvl_authored.cpp).
// The ambient sound list of a level (null: none), ended by a record of SND_NO_SOUND; the number of
// records it holds with the end record.
const AmbientSound* LVL_AuthoredAmbience(int level, size_t* count);
constexpr size_t LVL_AMBIENCE_MAX = 16;
// The placement list of a level and its record count (end record included).
const WOPlacement* LVL_AuthoredPlacements(int level, size_t* count);
// The level-15 zone words and their duration.
extern const int32_t kLvlFinal1ZoneWords[LVL_FINAL1_ZONES];
extern const int32_t kLvlFinal1ZoneDurationMs;
// Level 4: a shutter of the mall slams shut; every shutter is down.
extern const char* const kLvlMallDoorShutMessage;
extern const char* const kLvlMallDoorsShutMessage;
// Every landscape object name a level's content or machines look up (null-ended), for the demo
// maps and the content check.
const char* const* LVL_AuthoredObjectNames(int level);
// The doors (static names) a level keeps as they are placed in a network game, null-ended (an
// empty list for a level that keeps none, or outside the levels); 1 when the level keeps the door
// of that name.
const char* const* LVL_AuthoredKeptDoors(int level);
int LVL_KeepsDoor(int level, const char* name);
