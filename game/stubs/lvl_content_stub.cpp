// Stand-in for the level content: the per-level inits and hooks, the level frame routines and the
// level's placement lists (all empty); each call is recorded.
#include "world/lvl.h"

#include "common/calltrace.h"
#include "world/world_label.h"
#include "world/game_frame.h"
#include "world/wo_master.h"
#include "world/wo_placement.h"

namespace {
// Each per-level init only records its call.
void LVL_InitTown() { TRC_Trace("LVL_InitTown"); }
void LVL_InitAirport() { TRC_Trace("LVL_InitAirport"); }
void LVL_InitHydro() { TRC_Trace("LVL_InitHydro"); }
void LVL_InitHospital() { TRC_Trace("LVL_InitHospital"); }
void LVL_InitLab() { TRC_Trace("LVL_InitLab"); }
void LVL_InitSec() { TRC_Trace("LVL_InitSec"); }
void LVL_InitFinal1() { TRC_Trace("LVL_InitFinal1"); }
void LVL_StartEscapeTimer() { TRC_Trace("LVL_StartEscapeTimer"); }
// Both hooks do nothing and record nothing, so the per-frame hook calls leave no trace.
void LVL_StandardHook(Bod*, void*) {}
void LVL_BasicHook(Bod*, void*) {}
}  // namespace

// Indexed by level number 0 to 16: level 1 gives LVL_InitTown, level 2 gives null. A null entry
// means that level has no init here; entry 16 starts the escape timer rather than a level.
const LevelInitFn g_LevelInits[17] = {
    nullptr, LVL_InitTown, nullptr, nullptr, nullptr, LVL_InitAirport, nullptr, nullptr, nullptr,
    LVL_InitHydro, nullptr, nullptr, LVL_InitHospital, LVL_InitLab, LVL_InitSec, LVL_InitFinal1,
    LVL_StartEscapeTimer,
};
// LVL_BasicHook sits at levels 3, 8 and 11 and LVL_StandardHook at all the others, so no entry is
// null. Both hooks are empty here, but the split is kept.
const LevelHookFn g_LevelPlayerHooks[17] = {
    LVL_StandardHook, LVL_StandardHook, LVL_StandardHook, LVL_BasicHook, LVL_StandardHook, LVL_StandardHook,
    LVL_StandardHook, LVL_StandardHook, LVL_BasicHook, LVL_StandardHook, LVL_StandardHook, LVL_BasicHook,
    LVL_StandardHook, LVL_StandardHook, LVL_StandardHook, LVL_StandardHook, LVL_StandardHook,
};
// Uses the same pattern as the player hooks: basic at 3, 8 and 11, standard elsewhere.
const LevelHookFn g_LevelNpcHooks[17] = {
    LVL_StandardHook, LVL_StandardHook, LVL_StandardHook, LVL_BasicHook, LVL_StandardHook, LVL_StandardHook,
    LVL_StandardHook, LVL_StandardHook, LVL_BasicHook, LVL_StandardHook, LVL_StandardHook, LVL_BasicHook,
    LVL_StandardHook, LVL_StandardHook, LVL_StandardHook, LVL_StandardHook, LVL_StandardHook,
};

void LVL_Level0Frame() {
    TRC_Trace("LVL_Level0Frame");
}

void LVL_EscapeFrame() {
    TRC_Trace("LVL_EscapeFrame");
}

// The result comes from TRC_Result under this name, given 1.
int LVL_CementIsWet() {
    TRC_Trace("LVL_CementIsWet");
    return TRC_Result("LVL_CementIsWet", 1);
}

void LVL_XrayFloor(Bod* bod) {
    TRC_Trace("LVL_XrayFloor", "%s", BOD_TraceLabel(bod));
}

void LVL_Final1Zone(const ExplosionTriggerBox*, int number) {
    TRC_Trace("LVL_Final1Zone", "%d", number);
}

void LVL_Final1Exit() {
    TRC_Trace("LVL_Final1Exit");
}

void LVL_Final1Door() {
    TRC_Trace("LVL_Final1Door");
}

// For a level from 0 to 16 it returns the one end-marker entry with a capacity of 1. For any other
// level, such as 20, it returns null with a capacity of 0. capacity may be null.
const WOPlacement* LVL_PlacementList(int level, size_t* capacity) {
    // No level's placement list is authored yet: every level places nothing.
    static const WOPlacement kNoPlacements[1] = {{WO_END_TYPE, 0, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0, nullptr, 0}};
    if (capacity)
        *capacity = level >= 0 && level < 17 ? 1 : 0;
    return level >= 0 && level < 17 ? kNoPlacements : nullptr;
}

// What the AI asks of the level content: nothing set, nothing done.
int32_t g_MallScripted = 0;
// These AI queries all answer 0, so no door, surface, gate or gas condition is ever met.
int LVL_AllMallDoorsOpen() {
    return 0;
}
int LVL_IsWalkableMallSurface(Bod*) {
    return 0;
}
int LVL_HydroGateCheck() {
    return 0;
}
int LVL_HospitalGas() {
    return 0;
}
void LVL_AmbienceStart(int) {}
void LVL_AmbienceFrame(int) {}
