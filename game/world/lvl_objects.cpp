// The level-load step of the level's objects: the level's static state cleared and its message
// numbers started again, the placed objects of its placement list created, then the level's hooks
// set and its init run.
#include "common/calltrace.h"
#include "world/game_frame.h"
#include "world/lvl.h"
#include "world/lvl_machines.h"
#include "world/lvl_placement.h"
#include "world/wo_behaviour.h"
#include "world/wo_create.h"

void LVL_LoadObjects(int level) {
    TRC_Trace("LVL_LoadObjects", "%d", level);
    g_WOCurrentSwitch = nullptr;
    g_WOSwitchedObject = nullptr;
    g_WOToggleFlag = 0;
    LVL_ResetSwitchFlags();
    g_WOMachineRunning = 0;
    WO_ResetNetIds();
    size_t capacity = 0;
    const WOPlacement* list = LVL_PlacementList(level, &capacity);
    LVL_CreatePlacedObjects(list, capacity);
    LVL_SetLevelHooks();
    LVL_RunLevelInit();
}
