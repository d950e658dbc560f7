// The firearm sequences: the start of a burst (action 6), the start, steer, hold and repeat
// actions of the submachine gun, the one-hand guns, the rifle and the automatics (83-98), the
// shotgun's cycle (100), the end of a submachine-gun burst (22), and the loop-sound watchdog.
#include <cstring>

#include "common/game_clock.h"
#include "engine/anm.h"
#include "engine/mdl.h"
#include "world/act.h"
#include "world/act_attack.h"
#include "world/act_attack_tables.h"
#include "world/act_support.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod_record.h"
#include "world/cmb.h"
#include "world/mdl_world.h"
#include "world/phy.h"
#include "world/snd_pos.h"
#include "world/wo.h"
#include "world/wo_slots.h"

namespace {
constexpr int32_t kLoopSoundMs = 250;
constexpr int32_t kUziExtraStepMs = 500;
constexpr int32_t kOneHandStartFrameMs = 30;
constexpr int32_t kShotgunFrameMs = 20;
constexpr int32_t kShotgunRepeatFrameMs = 30;
constexpr int kFireVolume = 90;

Bod* BodOfObject(const WorldObjectControl* object) {
    if (!object)
        return nullptr;
    for (Bod* bod = g_WorldBods.head; bod; bod = bod->next)
        if (bod->control == object)
            return bod;
    return nullptr;
}

bool LoopPlays(const WorldObjectControl* weapon) {
    return weapon && weapon->emitter;
}

// The end of a burst: the end animation once, then action 20.
void EndBurst(Bod* bod, CharacterControl* control, const ActFireSequence& sequence) {
    ACT_Play(control, sequence.endAnimation, 0);
    BOD_SetAction(bod, ACTION_FINISH);
}

// One step of a repeat action. Run from a frame callback the animation is already being advanced.
void RepeatStep(Bod* bod, CharacterControl* control, int32_t id, bool advance) {
    const ActFireSequence& sequence = kActFireSequences[id];
    if (advance)
        ANM_Update(control->instance);
    ACT_SteerWhileAttacking(bod, control);
    if (WOGetCurrentItem(bod) != control->weaponObject) {
        BOD_SetAction(bod, ACTION_STAND);
        if (control->weaponObject != WO_BARE_HANDS)
            ACT_StopLoopSound(BodOfObject(control->weaponObject));
        return;
    }
    WorldObjectControl* weapon = ACT_SelectedObject(bod);
    Bod* weaponBod = ACT_CarriedBodOf(control, weapon);
    if (!control->attackCommand && AI_AimAtTarget(bod) <= 0) {
        if (weapon) {
            if (id == ACT_FIRE_AUTO) {
                ACT_StartLoopSound(bod, control);
                weapon->fireLoopUntil = g_GameClock.nowMs + kLoopSoundMs;
            } else if (!LoopPlays(weapon)) {
                ACT_PlayFireSound(control, weapon);
            }
            CMB_FireWeapon(bod, 0);
        }
        EndBurst(bod, control, sequence);
        if (id == ACT_FIRE_UZI)
            ACT_StopLoopSound(weaponBod);
        return;
    }
    if (!weapon)
        return;
    int fired;
    if (id == ACT_FIRE_UZI) {
        ACT_StartLoopSound(bod, control);
        weapon->fireLoopUntil = g_GameClock.nowMs + kLoopSoundMs;
        fired = CMB_FireWeapon(bod, 0);
    } else {
        fired = CMB_FireWeapon(bod, 1);
    }
    if (!fired) {
        EndBurst(bod, control, sequence);
        ACT_StopLoopSound(weaponBod);
        return;
    }
    // The attack command kept the burst going for this shot.
    if (control->attackCommand)
        control->attackTaken = 1;
    if (id == ACT_FIRE_AUTO && ACT_StartLoopSound(bod, control))
        weapon->fireLoopUntil = g_GameClock.nowMs + kLoopSoundMs;
}

template <int32_t Id>
int32_t RepeatStepCallback(uintptr_t word) {
    Bod* bod = reinterpret_cast<Bod*>(word);
    if (CharacterControl* control = BOD_CharacterOf(bod))
        RepeatStep(bod, control, Id, false);
    return 1;
}

// The submachine gun's loop end: one extra step when the last loop end is more than 500 ms ago.
int32_t UziLoopEnd(uintptr_t word) {
    Bod* bod = reinterpret_cast<Bod*>(word);
    CharacterControl* control = BOD_CharacterOf(bod);
    if (!control)
        return 0;
    if (g_GameClock.nowMs - control->timer > kUziExtraStepMs)
        RepeatStep(bod, control, ACT_FIRE_UZI, false);
    control->timer = g_GameClock.nowMs;
    return 1;
}

// Plays the looping repeat animation with its step callback, after the callbacks of its frames
// are removed.
void StartRepeat(Bod* bod, CharacterControl* control, const ActFireSequence& sequence, int32_t frameMs,
                 int32_t (*callback)(uintptr_t)) {
    ACT_Play(control, sequence.repeatAnimation, 1);
    ACT_SetFrameMs(control, frameMs);
    ACT_RemoveFrameCallbacks(control);
    const int32_t offset = sequence.stepOffset >= 0 ? sequence.stepOffset : ACT_LastFrameOffset(control);
    ACT_SetCallbackAt(bod, control, offset, callback);
}

// The repeat starters, run on the last frame of the start animation.
template <int32_t Id>
int32_t RepeatStarter(uintptr_t word) {
    Bod* bod = reinterpret_cast<Bod*>(word);
    CharacterControl* control = BOD_CharacterOf(bod);
    if (!control)
        return 0;
    const ActFireSequence& sequence = kActFireSequences[Id];
    if constexpr (Id == ACT_FIRE_UZI) {
        StartRepeat(bod, control, sequence, sequence.repeatFrameMs, UziLoopEnd);
        BOD_SetAction(bod, ACTION_UZI_REPEAT);
        control->timer = g_GameClock.nowMs;
        ACT_WeaponBump(word);
    } else if constexpr (Id == ACT_FIRE_ONE_HAND) {
        StartRepeat(bod, control, sequence, sequence.repeatFrameMs, RepeatStepCallback<Id>);
    } else {
        if (!ACT_SelectedObject(bod)) {
            ACT_Play(control, "stand", 0);
            ACT_RemoveFrameCallbacks(control);
            BOD_SetAction(bod, ACTION_PLAYER_IDLE);
            return 0;
        }
        int32_t frameMs = sequence.repeatFrameMs;
        if (Id == ACT_FIRE_RIFLE && ACT_SelectedType(control) == ACT_TYPE_HUNTING_RIFLE)
            frameMs = ACT_RIFLE_FRAME_MS;
        StartRepeat(bod, control, sequence, frameMs, RepeatStepCallback<Id>);
    }
    return 0;
}

// A start action: the start animation once with the repeat starter on its last frame.
void StartSequence(Bod* bod, CharacterControl* control, int32_t id, int32_t (*starter)(uintptr_t)) {
    const ActFireSequence& sequence = kActFireSequences[id];
    ACT_Play(control, sequence.startAnimation, 0);
    ACT_RemoveFrameCallbacks(control);
    ACT_SetCallbackAt(bod, control, ACT_LastFrameOffset(control), starter);
    BOD_SetAction(bod, sequence.steerAction);
    control->weaponObject = WOGetCurrentItem(bod);
}

// The shotgun's cycle, on the last frame of its start and repeat animations.
int32_t ShotgunCycle(uintptr_t word) {
    Bod* bod = reinterpret_cast<Bod*>(word);
    CharacterControl* control = BOD_CharacterOf(bod);
    if (!control)
        return 0;
    PHY_MoveCharacter(bod);
    // The shot that the attack asked for: a player's attack request lasts the one frame of its
    // key press (the key is latched), long before the start animation ends, so a player's first
    // shot fires without it, as a pistol's tap fires its one shot; a player that would have to
    // hold a request through the start never fired the shotgun at all. A player's character is
    // the focus character it steers, or in a network game any player's. A character that the AI
    // drives fires where its aim says so. Further shots need a request or the aim.
    bool asked = control->attackCommand != 0;
    const bool start = ACT_IsPlaying(control, "start shotgun shoot");
    if (start) {
        if (AI_IsFocusUnderPlayer(bod) || (ACT_IsNetworkGame() && bod->classMask == BOD_CLASS_PLAYER))
            asked = true;
        ACT_RemoveFrameCallbacks(control);
        ACT_Play(control, "repeat shotgun shoot", 1);
        ACT_SetCallbackAt(bod, control, ACT_LastFrameOffset(control), ShotgunCycle);
        ACT_SetFrameMs(control, kShotgunRepeatFrameMs);
        BOD_SetAction(bod, ACTION_SHOTGUN_REPEAT);
    }
    const WorldObjectControl* weapon = ACT_SelectedObject(bod);
    if (weapon && weapon->head.firstWord == ACT_TYPE_PUMP_SHOTGUN &&
        (asked || AI_AimAtTarget(bod) > 0) && CMB_FireWeapon(bod, 0)) {
        ACT_PlayFireSound(control, weapon);
        // A repeat's shot that the attack command asked for (the start's shot fires anyway).
        if (!start && control->attackCommand)
            control->attackTaken = 1;
        return 1;
    }
    ACT_RemoveFrameCallbacks(control);
    ACT_Play(control, "end shotgun shoot", 0);
    ACT_SetFrameMs(control, kShotgunFrameMs);
    BOD_SetAction(bod, ACT_IsNetworkGame() ? ACTION_PLAYER_IDLE : ACTION_STAND);
    return 0;
}
}  // namespace

int32_t ACT_UziLoopEnd(uintptr_t word) {
    return UziLoopEnd(word);
}

bool ACT_StartLoopSound(Bod* bod, CharacterControl* control) {
    WorldObjectControl* weapon = ACT_SelectedObject(bod);
    if (!weapon || weapon->emitter)
        return false;
    // The loop follows the weapon, which is where its carrier is.
    BOD_SetPosition(weapon, BOD_PositionOf(control));
    weapon->emitter = SND_PlayOnObject(weapon, weapon->fireSound, kFireVolume, 1, ACT_SOUND_RADIUS);
    return true;
}

void ACT_StopLoopSound(Bod* weaponBod) {
    WorldObjectControl* weapon = BOD_ObjectOf(weaponBod);
    if (!weapon || !weapon->emitter)
        return;
    SND_StopEmitter(weaponBod);
    weapon->emitter = nullptr;
}

void ACT_FireLoopWatchdog(Bod* bod) {
    CharacterControl* control = BOD_CharacterOf(bod);
    WorldObjectControl* weapon = control ? ACT_SelectedObject(bod) : nullptr;
    if (!LoopPlays(weapon))
        return;
    const int32_t action = control->head.action;
    if (action == ACTION_UZI_REPEAT || action == ACTION_AUTO_STEER || action == ACTION_AUTO_REPEAT)
        return;
    if (g_GameClock.nowMs > weapon->fireLoopUntil)
        ACT_StopLoopSound(ACT_CarriedBodOf(control, weapon));
}

// Action 6: the burst of the selected firearm starts.
void ACT_StartFire(Bod* bod, CharacterControl* control) {
    BOD_SetAction(bod, ACTION_FINISH_STEER);
    const WorldObjectControl* weapon = ACT_SelectedObject(bod);
    if (!weapon)
        return;
    ACT_RemoveFrameCallbacks(control);
    if (!ACT_ArmsCanHold(control, false)) {
        BOD_SetAction(bod, ACTION_STAND);
        return;
    }
    const int32_t id = ActFireSequenceOf(weapon->head.firstWord);
    if (id < 0) {
        ACT_Play(control, "start shotgun shoot", 0);
        ACT_SetFrameMs(control, kShotgunFrameMs);
        ACT_SetCallbackAt(bod, control, ACT_LastFrameOffset(control), ShotgunCycle);
        BOD_SetAction(bod, ACTION_SHOTGUN_REPEAT);
        return;
    }
    BOD_SetAction(bod, kActFireSequences[id].startAction);
}

void ACT_UziStart(Bod* bod, CharacterControl* control) {
    StartSequence(bod, control, ACT_FIRE_UZI, RepeatStarter<ACT_FIRE_UZI>);
}

void ACT_OneHandStart(Bod* bod, CharacterControl* control) {
    StartSequence(bod, control, ACT_FIRE_ONE_HAND, RepeatStarter<ACT_FIRE_ONE_HAND>);
    ACT_SetFrameMs(control, kOneHandStartFrameMs);
    ACT_WeaponBump(reinterpret_cast<uintptr_t>(bod));
}

void ACT_RifleStart(Bod* bod, CharacterControl* control) {
    StartSequence(bod, control, ACT_FIRE_RIFLE, RepeatStarter<ACT_FIRE_RIFLE>);
}

void ACT_AutoStart(Bod* bod, CharacterControl* control) {
    StartSequence(bod, control, ACT_FIRE_AUTO, RepeatStarter<ACT_FIRE_AUTO>);
}

// Actions 84, 88, 92, 96: the character steers and walks while the burst runs.
void ACT_FireSteer(Bod* bod, CharacterControl* control) {
    ANM_Update(control->instance);
    ACT_SteerWhileAttacking(bod, control);
    PHY_MoveCharacter(bod);
}

// Actions 90, 94, 98: the same without moving (no action enters them).
void ACT_FireHold(Bod* bod, CharacterControl* control) {
    ANM_Update(control->instance);
    ACT_SteerWhileAttacking(bod, control);
}

void ACT_UziRepeat(Bod* bod, CharacterControl* control) {
    RepeatStep(bod, control, ACT_FIRE_UZI, true);
}

void ACT_OneHandRepeat(Bod* bod, CharacterControl* control) {
    RepeatStep(bod, control, ACT_FIRE_ONE_HAND, true);
}

void ACT_RifleRepeat(Bod* bod, CharacterControl* control) {
    RepeatStep(bod, control, ACT_FIRE_RIFLE, true);
}

void ACT_AutoRepeat(Bod* bod, CharacterControl* control) {
    RepeatStep(bod, control, ACT_FIRE_AUTO, true);
}

// Action 100: the shotgun's cycle runs from its callbacks; here the character steers.
void ACT_ShotgunRepeat(Bod* bod, CharacterControl* control) {
    ACT_SteerWhileAttacking(bod, control);
    PHY_MoveCharacter(bod);
}

// Action 22: "end uzi shoot" plays out; then the character stands, or dies when its health is gone.
void ACT_EndUzi(Bod* bod, CharacterControl* control) {
    ANM_Update(control->instance);
    ACT_TurnByCommand(control, ACT_STEER_RATE);
    MDL_SetHeading(control, control->heading);
    if (!ACT_IsPlaying(control, "end uzi shoot") || !ACT_AnimationEnded(control))
        return;
    if (control->inReaction == 1)
        control->inReaction = 0;
    BOD_SetAction(bod, ACT_Health(control) >= 1.0f ? ACTION_STAND : ACTION_DIE);
}
