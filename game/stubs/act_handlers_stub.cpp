// Stand-ins for the character actions whose handlers are not built yet (the level machines): each
// records its call with the bod and leaves the action as it is, so the action table is complete. A
// module that builds its actions deletes their entries here.
#include "common/calltrace.h"
#include "world/act_table.h"
#include "world/character.h"
#include "world/world_label.h"

namespace {
void Record(const char* name, Bod* bod) {
    TRC_Trace(name, "%s", BOD_TraceLabel(bod));
}
}  // namespace

void ACT_LevelPullStart(Bod* bod, CharacterControl*) {
    Record("ACT_LevelPullStart", bod);
}

void ACT_LevelPull(Bod* bod, CharacterControl*) {
    Record("ACT_LevelPull", bod);
}

void ACT_GrinderTaken(Bod* bod, CharacterControl*) {
    Record("ACT_GrinderTaken", bod);
}

void ACT_GrinderShred(Bod* bod, CharacterControl*) {
    Record("ACT_GrinderShred", bod);
}

void ACT_MachineRelease(Bod* bod, CharacterControl*) {
    Record("ACT_MachineRelease", bod);
}

void ACT_PullCatch(Bod* bod, CharacterControl*) {
    Record("ACT_PullCatch", bod);
}

void ACT_Crushed(Bod* bod, CharacterControl*) {
    Record("ACT_Crushed", bod);
}

void ACT_FarmMachine(Bod* bod, CharacterControl*) {
    Record("ACT_FarmMachine", bod);
}

void ACT_DeadlyZone(Bod* bod, CharacterControl*) {
    Record("ACT_DeadlyZone", bod);
}

void ACT_SteerMachine(Bod* bod, CharacterControl*) {
    Record("ACT_SteerMachine", bod);
}

void ACT_BlownUp(Bod* bod, CharacterControl*) {
    Record("ACT_BlownUp", bod);
}

void ACT_XRay(Bod* bod, CharacterControl*) {
    Record("ACT_XRay", bod);
}
