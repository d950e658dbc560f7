// The level-load step of the level's objects: the level's static state cleared and its message
// numbers started again, the placed objects of its placement list created and linked to one
// another by name (switches to what they switch, triggers to their statics), then the level's
// hooks set and its init run.
#include "common/calltrace.h"
#include "world/bod.h"
#include "world/game_frame.h"
#include "world/lvl.h"
#include "world/lvl_content.h"
#include "world/lvl_machines.h"
#include "world/lvl_placement.h"
#include "world/wo_behaviour.h"
#include "world/wo_create.h"

void LVL_LoadObjects(int level) {
    TRC_Trace("LVL_LoadObjects", "%d", level);
    g_WOCurrentSwitch = nullptr;
    g_WOSwitchedObject = nullptr;
    g_WOToggleFlag = 0;
    LVL_ResetMachines();
    g_TurbineArmed = 0;
    WO_ResetNetIds();
    size_t capacity = 0;
    const WOPlacement* list = LVL_PlacementList(level, &capacity);
    LVL_CreatePlacedObjects(list, capacity);
    BOD_LinkLevelObjects();
    LVL_SetLevelHooks();
    LVL_RunLevelInit();
}
