// The level machines' start and stop (23, 24): the machine's landscape object spins, its running
// sound loops at the machine, and the machine-running flag (g_TurbineArmed, which the hydro level's
// hook reads to pull characters into the turbine) follows.
#include "common/match.h"
#include "engine/lnd.h"
#include "shell/snd.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/lvl_content.h"
#include "world/snd_pos.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"

namespace {

constexpr int32_t kSpinRunning = 1;
constexpr int32_t kSpinStopping = 2;
constexpr int kMachineVolume = 80;
constexpr float kMachineRadius = 10000.0f;

WorldObjectControl* MachineRecord(void* record) { return static_cast<WorldObjectControl*>(record); }

LandscapeObject* MachineObject(const WorldObjectControl* c) {
    const Landscape* l = g_Landscape;
    if (!l || !l->objects || c->landscapeObject < 1 || int32_t(c->landscapeObject) > l->objectCount)
        return nullptr;
    return &l->objects[c->landscapeObject];
}

void SetSpin(const WorldObjectControl* c, int32_t mode) {
    if (LandscapeObject* o = MachineObject(c))
        o->spinMode = mode;
}

// The machine's fixed point: its landscape object's reference vertex, where its sound plays.
void PlaceAtMachine(WorldObjectControl* c) {
    const LandscapeObject* o = MachineObject(c);
    const Landscape* l = g_Landscape;
    if (o && o->positionRef >= 1 && o->positionRef <= l->vertexCount)
        BOD_SetPosition(c, l->vertices[o->positionRef].position);
}

}  // namespace

void WO_MachineStart(Bod* bod, void* record) {
    WorldObjectControl* c = MachineRecord(record);
    SetSpin(c, kSpinRunning);
    BOD_SetAction(bod, WO_STATE_CARRIED);
    if (!APP_IsMultiplayerGame() || APP_AreTrapsEnabled()) {
        PlaceAtMachine(c);
        if (!c->emitter)
            c->emitter = SND_PlayOnObject(c, WO_SOUND_MACHINE_RUN, kMachineVolume, 1, kMachineRadius);
        g_TurbineArmed = 1;
    } else {
        BOD_SetAction(bod, WO_BEHAVIOUR_MACHINE_STOP);
        g_TurbineArmed = 0;
    }
}

void WO_MachineStop(Bod* bod, void* record) {
    if (APP_IsMultiplayerGame())
        return;
    WorldObjectControl* c = MachineRecord(record);
    SetSpin(c, kSpinStopping);
    BOD_SetAction(bod, WO_STATE_CARRIED);
    SND_StopEmitter(bod);
    c->emitter = nullptr;
    SND_Play(WO_SOUND_MACHINE_STOP);
    g_TurbineArmed = 0;
}
