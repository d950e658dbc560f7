// The level content: the per-level init, player-hook and NPC-hook tables, the hooks themselves,
// the level inits, the two level frame routines (level 0's lightning, level 16's escape
// countdown), level 15's trigger-box routines, level 13's timed-event routines and the helpers
// the AI asks about the mall. The ambience tables are in lvl_ambience.cpp; the authored data
// (placements, ambient lists, zone data) in lvl_authored.cpp. The inits, the two frame routines
// and the trigger-box routines are recorded in the call trace, where the level's order is checked.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "engine/landscape_query.h"
#include "engine/lnd.h"
#include "engine/lnd_material.h"
#include "shell/snd.h"
#include "ui/hud.h"
#include "win32.h"
#include "world/act.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/clk.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "world/lvl_content.h"
#include "world/lvl_placement.h"
#include "world/phy.h"
#include "world/snd_pos.h"
#include "world/wo.h"
#include "world/wo_carry.h"

// Milliseconds the level allows, set by the lab's init and by the escape timer.
// LVL_RemainingSeconds counts down from it against g_LevelMs, and LVL_EscapeFrame does nothing
// while it is zero or less.
int32_t g_LevelTimeLimit = 0;
int32_t g_EscapeStartTick = 0;
// Makes sure a failed escape calls LVL_FinishLevel only once, though LVL_EscapeFrame keeps running
// at zero. LVL_StartEscapeTimer clears it.
int32_t g_EscapeFailed = 0;
// Not armed until the graveyard's ambience starts.
LightningState g_Lightning = {0, LVL_LIGHTNING_UNARMED, 0};
HydroState g_Hydro = {};
// The hydro hook starts the turbine pull only while this is exactly 1.
int32_t g_TurbineArmed = 0;
HospitalState g_Hospital = {};
float g_LabEscapeTime = 0.0f;
SoundEmitter* g_LabAlarm = nullptr;
// The looping slot LVL_LabAlarmOn keeps, so that LVL_LabFail can stop it and clear it.
SoundSlot* g_LabAlarmSlot = nullptr;
SecState g_Sec = {};
int32_t g_SecCounter = 0;
// Landscape index of "trukdead02", kept by LVL_InitTown after it hides both trucks.
int32_t g_TownTruck = 0;
// Filled by LVL_InitAirport in the order of kAirportDoorNames.
Bod* g_AirportDoors[4] = {};
Final1State g_Final1 = {};
// Cleared by LVL_InitFinal1; LVL_Final1Exit ends the level only once this is set and its object's
// param11 is 1.
Bod* g_Final1ExitStatic = nullptr;
int32_t g_MallScripted = 0;

namespace {

// The player must be strictly inside this x–z box for the hydro hook to start the turbine pull.
constexpr float kHydroBoxX0 = 9771.0f, kHydroBoxX1 = 9978.0f;
constexpr float kHydroBoxZ0 = 7372.0f, kHydroBoxZ1 = 7885.0f;
// While the character is in either action, the hook returns early, so an active pull is not
// restarted.
constexpr int kTurbinePullStart = 50, kTurbinePull = 51;
constexpr SoundId kThunder = 0x20001;
constexpr SoundId kLabAlarm = 0xf0002;
constexpr SoundId kBelt = 0x10013;
constexpr float kBeltRadius = 1500.0f;
// Lightning's override runs this many frames: flashes is set to 4 and goes down 4, 3, 2, 1 before
// it reaches 0.
constexpr int kFlashFrames = 4;
constexpr float kFlashLight = 4.0f;

// The landscape object's state word (the word after its type): 0 hides it.
void SetObjectState(const char* name, int32_t state) {
    // An index of 0 or less means no such object, and the call then changes nothing.
    const int32_t o = LND_FindObject(name);
    if (o > 0)
        g_Landscape->objects[o].active = state;
}

// --- The hooks ---

void LvlStandardHook(Bod* bod, void* control) {
    // With a null control only the watchdog runs.
    if (control)
        ACT_PlayerFrameStep(static_cast<CharacterControl*>(control));
    ACT_FireLoopWatchdog(bod);
}

// Unlike the standard hook, this one has no loop watchdog.
void LvlBasicHook(Bod* bod, void* control) {
    ACT_PlayerFrameHook(bod, control);
}

void LvlSportsHook(Bod* bod, void* control) {
    LvlStandardHook(bod, control);
    // Runs on every hook call in a network game on the sports level, so the two objects stay
    // hidden.
    if (APP_IsMultiplayerGame() && APP_GetChosenLevel() == LVL_SPORTS) {
        SetObjectState("coke push", 0);
        SetObjectState("coke push2", 0);
    }
}

void LvlHydroHook(Bod* bod, void* control) {
    LvlStandardHook(bod, control);
    auto* c = static_cast<CharacterControl*>(control);
    // Out of hydro, with no control, or already pulling, nothing more is done.
    if (g_LevelNumber != LVL_HYDRO || !c || c->head.action == kTurbinePullStart || c->head.action == kTurbinePull)
        return;
    // Elements 9 and 11 of the transform are read as the character's x and z.
    const float x = c->transform.m[9], z = c->transform.m[11];
    if (g_TurbineArmed == 1 && x > kHydroBoxX0 && x < kHydroBoxX1 && z > kHydroBoxZ0 && z < kHydroBoxZ1)
        BOD_SetAction(bod, kTurbinePullStart);
}

// The tick the lab hook last ran on: the hook runs for every bod, its work once per tick.
int32_t g_LabLastTick = -1;

void LvlLabHook(Bod* bod, void* control) {
    LvlStandardHook(bod, control);
    // The hook runs once per bod. Comparing the clock's previous tick makes the timed events and
    // countdown run once a tick, in single player only.
    if (g_GameClock.previousMs == g_LabLastTick || APP_IsMultiplayerGame())
        return;
    g_LabLastTick = g_GameClock.previousMs;
    LVL_RunTimedEvents();
    char text[16];
    // Sixteen bytes hold "MM:SS" and its terminator. For example, 125 seconds left shows "02:05".
    LVL_FormatCountdown(text, sizeof text, LVL_RemainingSeconds());
    HUD_AddFrameMessage(text);
}

// --- The inits ---

void LVL_InitTown() {
    TRC_Trace("LVL_InitTown");
    SetObjectState("trukdead01", 0);
    SetObjectState("trukdead02", 0);
    g_TownTruck = LND_FindObject("trukdead02");
}

// An inclusive range of material indices that all get the same scroll speed along v and UV scale.
struct MovingMaterial {
    int32_t first, last;
    float vSpeed, scale;
};
// The second range scrolls the other way with a negated scale. The third, thirteen materials from
// 3350 to 3362, scrolls slower.
constexpr MovingMaterial kAirportBelts[] = {
    {3345, 3347, 1.5f, 36.0f},
    {3348, 3349, -1.5f, -36.0f},
    {3350, 3362, 0.25f, 100.0f},
};
struct PointSound {
    float position[3];
    int volume;
};
constexpr PointSound kAirportBeltSounds[] = {
    {{12600.0f, 230.0f, 20000.0f}, 40},
    {{15300.0f, 230.0f, 20000.0f}, 50},
    {{14000.0f, 230.0f, 20000.0f}, 40},
};
constexpr const char* kAirportDoorNames[4] = {"door01 a", "door 01b", "door 03 a", "door 03 b"};

void LVL_InitAirport() {
    TRC_Trace("LVL_InitAirport");
    for (const MovingMaterial& belt : kAirportBelts) {
        for (int32_t m = belt.first; m <= belt.last; ++m) {
            LND_SetMaterialDv(m, belt.vSpeed);
            LND_SetMaterialDu(m, 0.0f);
            LND_SetMaterialUvScale(m, belt.scale);
            LND_SetMaterialCu(m, 0.0f);
            LND_SetMaterialCv(m, 0.0f);
            LND_SetMaterialUvAnim(m, 2);
        }
    }
    SetObjectState("Object15", 0);
    SetObjectState("info top26", 0);
    for (const PointSound& s : kAirportBeltSounds)
        SND_PlayAtPoint(s.position, kBelt, s.volume, 1, kBeltRadius);
    for (int i = 0; i < 4; ++i)
        g_AirportDoors[i] = BOD_FindStaticByName(kAirportDoorNames[i]);
}

void LVL_InitHydro() {
    TRC_Trace("LVL_InitHydro");
    // The first gate check waits LVL_GATE_CHECK_DELAY_MS from now.
    g_Hydro.gateCheckTime = g_GameClock.nowMs + LVL_GATE_CHECK_DELAY_MS;
    g_Hydro.gatesDone = 0;
    g_Hydro.gate02a = BOD_FindStaticByName("gate 02a");
    g_Hydro.gate03 = BOD_FindStaticByName("gate 03");
}

void LVL_InitHospital() {
    TRC_Trace("LVL_InitHospital");
    g_Hospital.morgueDoor = BOD_FindStaticByName("morguedoor");
    g_WOGasStopped = 0;
    g_Hospital.morgueMessageShown = 0;
    g_Hospital.allDone = 0;
    g_Hospital.nextGasTime = g_GameClock.nowMs + LVL_GAS_INTERVAL_MS;
    g_Hospital.xraySwitch = BOD_FindStaticByName("xrayswitch");
}

void LVL_InitLab() {
    TRC_Trace("LVL_InitLab");
    g_LevelTimeLimit = LVL_LAB_TIME_LIMIT_MS;
    // Reset so that the lab hook's first call after init is not taken for a tick it has already
    // run.
    g_LabLastTick = -1;
}

// The security level's outer gate is listed on the surface that holds the point 5 along x from
// its reference vertex (and every surface within its reach from there), so that the floor
// beside the gate, not only the one under its corner, knows it.
void ListOuterGateBesideItsPoint() {
    Landscape* l = g_Landscape;
    const int32_t gate = LND_FindObject("ext gate01");
    // Object indices run from 1 to objectCount; a missing gate gives up quietly.
    if (!l || gate < 1 || gate > l->objectCount)
        return;
    LandscapeObject& o = l->objects[gate];
    if (o.positionRef < 1 || o.positionRef > l->vertexCount)
        return;
    Vec3 beside = l->vertices[o.positionRef].position;
    // The gate's reference vertex moved 5 along x is the point whose floor should list the gate.
    beside.x += 5.0f;
    // Walked out from the gate's own surface, else found by a scan (floors need not be joined).
    int32_t surface = LND_LocateSurface(int32_t(o.surface), &beside);
    // A search from surface 0 is the fallback when no walk from the gate's own surface reaches the
    // point.
    if (surface < 1)
        surface = LND_LocateSurface(0, &beside);
    if (surface < 1)
        return;
    // The gate's own surface is replaced by the one found before it is added to the surfaces.
    o.surface = surface;
    PHY_AddObjectToSurfaces(gate, surface);
}

void LVL_InitSec() {
    TRC_Trace("LVL_InitSec");
    g_Sec.won = 0;
    for (int i = 0; i < 8; ++i) {
        char name[24];
        // %02d pads the number, so i = 0 gives "biotank01" and i = 7 gives "biotank08".
        std::snprintf(name, sizeof name, "biotank%02d", i + 1);
        g_Sec.biotanks[i] = BOD_FindStaticByName(name);
    }
    g_SecCounter = 0;
    ListOuterGateBesideItsPoint();
}

void LVL_InitFinal1() {
    TRC_Trace("LVL_InitFinal1");
    const int32_t o = LND_FindObject("bridge");
    if (o > 0)
        g_Landscape->objects[o].collisionMode = 2;
    // The authored zone words are copied, and every expiry time is cleared to 0.
    for (int i = 0; i < LVL_FINAL1_ZONES; ++i) {
        g_Final1.zoneWords[i] = kLvlFinal1ZoneWords[i];
        g_Final1.zoneTimes[i] = 0;
    }
    g_Final1.duration = kLvlFinal1ZoneDurationMs;
    g_Final1ExitStatic = nullptr;
}

}  // namespace

void LVL_StartEscapeTimer() {
    TRC_Trace("LVL_StartEscapeTimer");
    // Taken from the system tick count, not the game clock.
    g_EscapeStartTick = int32_t(GetTickCount());
    g_EscapeFailed = 0;
    g_LevelTimeLimit = LVL_ESCAPE_TIME_LIMIT_MS;
}

// Indexed by level number; a null entry means the level has no init. Level 16's entry starts the
// escape timer.
const LevelInitFn g_LevelInits[17] = {
    nullptr, LVL_InitTown, nullptr, nullptr, nullptr, LVL_InitAirport, nullptr, nullptr, nullptr,
    LVL_InitHydro, nullptr, nullptr, LVL_InitHospital, LVL_InitLab, LVL_InitSec, LVL_InitFinal1,
    LVL_StartEscapeTimer,
};
// The player and NPC tables hold the same hooks.
const LevelHookFn g_LevelPlayerHooks[17] = {
    LvlStandardHook, LvlStandardHook, LvlStandardHook, LvlBasicHook,    LvlStandardHook, LvlStandardHook,
    LvlSportsHook,   LvlStandardHook, LvlBasicHook,    LvlHydroHook,    LvlStandardHook, LvlBasicHook,
    LvlStandardHook, LvlLabHook,      LvlStandardHook, LvlStandardHook, LvlStandardHook,
};
// Levels 3, 8 and 11 take the basic hook; 6, 9 and 13 have their own.
const LevelHookFn g_LevelNpcHooks[17] = {
    LvlStandardHook, LvlStandardHook, LvlStandardHook, LvlBasicHook,    LvlStandardHook, LvlStandardHook,
    LvlSportsHook,   LvlStandardHook, LvlBasicHook,    LvlHydroHook,    LvlStandardHook, LvlBasicHook,
    LvlStandardHook, LvlLabHook,      LvlStandardHook, LvlStandardHook, LvlStandardHook,
};

int32_t LVL_RemainingSeconds() {
    // Integer division truncates, so 1999 ms left shows 1 and 999 ms shows 0.
    return (g_LevelTimeLimit - g_LevelMs) / 1000;
}

void LVL_FormatCountdown(char* out, size_t size, int32_t seconds) {
    // Clamped so the display never goes below "00:00".
    if (seconds < 0)
        seconds = 0;
    std::snprintf(out, size, "%02d:%02d", int(seconds / 60), int(seconds % 60));
}

void LVL_EscapeFrame() {
    TRC_Trace("LVL_EscapeFrame");
    // Nothing counts down before the escape timer has started.
    if (APP_IsMultiplayerGame() || g_LevelTimeLimit <= 0)
        return;
    int32_t remaining = LVL_RemainingSeconds();
    // Below one second counts as run out: the level is finished once, and 00:00 is shown from then
    // on.
    if (remaining < 1) {
        if (!g_EscapeFailed) {
            LVL_FinishLevel(0, 0);
            g_EscapeFailed = 1;
        }
        remaining = 0;
    }
    char text[16];
    LVL_FormatCountdown(text, sizeof text, remaining);
    HUD_AddFrameMessage(text);
}

void LVL_Level0Frame() {
    TRC_Trace("LVL_Level0Frame");
    const float now = float(g_GameClock.nowMs);
    // State 0 waits for nextTime, then arms four flash frames. State 1 brightens each frame, then
    // puts thunder 500 to 1000 ms away. Any other state plays the thunder and puts the next flash
    // 7 to 13 seconds away.
    switch (g_Lightning.state) {
    case 0:
        if (now >= g_Lightning.nextTime) {
            g_Lightning.flashes = kFlashFrames;
            g_Lightning.state = 1;
        }
        break;
    case 1:
        APP_SetFrameLightOverride(kFlashLight, kFlashLight, kFlashLight);
        if (--g_Lightning.flashes <= 0) {
            g_Lightning.nextTime = float(g_GameClock.nowMs + int32_t(AI_Random(500.0f, 1000.0f)));
            g_Lightning.state = 2;
        }
        break;
    default:
        if (now >= g_Lightning.nextTime) {
            SND_Play(kThunder);
            g_Lightning.nextTime = now + AI_Random(7000.0f, 13000.0f);
            g_Lightning.state = 0;
        }
        break;
    }
}

void LVL_LabAlarmOn() {
    if (APP_IsMultiplayerGame())
        return;
    g_LabAlarmSlot = SND_PlayLooped(kLabAlarm);
}

void LVL_LabFail() {
    if (APP_IsMultiplayerGame())
        return;
    if (g_LabAlarmSlot)
        SND_StopBuffer(g_LabAlarmSlot);
    g_LabAlarmSlot = nullptr;
    LVL_FinishLevel(0, 0);
}

void LVL_Final1Zone(const ExplosionTriggerBox*, int number) {
    TRC_Trace("LVL_Final1Zone", "%d", number);
    // Each zone whose word is number or number − 1 stays live until now + duration. For example,
    // box 3 refreshes the zones with words 3 and 2 for 8000 ms.
    for (int i = 0; i < LVL_FINAL1_ZONES; ++i)
        if (g_Final1.zoneWords[i] == number || g_Final1.zoneWords[i] == number - 1)
            g_Final1.zoneTimes[i] = g_GameClock.nowMs + g_Final1.duration;
}

void LVL_Final1Exit() {
    TRC_Trace("LVL_Final1Exit");
    if (APP_IsMultiplayerGame())
        return;
    const WorldObjectControl* exit = BOD_ObjectOf(g_Final1ExitStatic);
    if (exit && exit->param11 == 1)
        LVL_FinishLevel(1, g_LevelNumber);
}

void LVL_Final1Door() {
    TRC_Trace("LVL_Final1Door");
    // State 1 shows the object that LVL_InitFinal1 leaves as placed.
    SetObjectState("bang door2", 1);
}

int LVL_StaticParamZero(const Bod* bod) {
    const WorldObjectControl* c = BOD_ObjectOf(bod);
    // A null bod or one with no object counts as not zero.
    return c && c->param11 == 0;
}

int LVL_AllMallDoorsOpen() {
    if (APP_IsMultiplayerGame())
        return 0;
    static constexpr const char* kDoors[5] = {"door a", "door b", "door c", "door d", "door e"};
    // A door that cannot be found gives 0, as does any whose param11 is not 0.
    for (const char* name : kDoors)
        if (!LVL_StaticParamZero(BOD_FindStaticByName(name)))
            return 0;
    return 1;
}

int LVL_IsWalkableMallSurface(Bod* bod) {
    const CharacterControl* c = BOD_CharacterOf(bod);
    const Landscape* l = g_Landscape;
    if (!c || !l)
        return 0;
    const int32_t material = LND_GetSurfaceMaterial(int32_t(c->surface));
    if (material < 1 || material > l->materialCount)
        return 0;
    const uint16_t texture = LND_GetMaterialTexture(material);
    // A bad texture index, or a texture without flag 2, counts as walkable. With flag 2, only
    // RAMPTOP.BMP is, compared without regard to case.
    if (texture < 1 || texture > l->textureCount || !(l->textures[texture].flags & 2))
        return 1;
    const char* name = l->textures[texture].fileName;
    return strcasecmp(name, "RAMPTOP.BMP") == 0 ? 1 : 0;
}

int LVL_HydroGateCheck() {
    return g_Hydro.gatesDone;
}

int LVL_HospitalGas() {
    return g_Hospital.allDone;
}

const WOPlacement* LVL_PlacementList(int level, size_t* capacity) {
    size_t count = 0;
    const WOPlacement* list = level >= 0 && level < LVL_LEVELS ? LVL_AuthoredPlacements(level, &count) : nullptr;
    // Gives 0 when no list is found, so callers can loop on it without checking the pointer.
    if (capacity)
        *capacity = list ? count : 0;
    return list;
}
