// The push (actions 36, 37, 38), the shove it gives its victim (43, 60), and the throw (76) with
// its release callback.
#include <algorithm>
#include <cmath>

#include "common/game_clock.h"
#include "engine/anm.h"
#include "engine/landscape_query.h"
#include "engine/mdl.h"
#include "plat.h"
#include "world/act.h"
#include "world/act_attack.h"
#include "world/act_attack_tables.h"
#include "world/act_support.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod_record.h"
#include "world/game_frame.h"
#include "world/mdl_world.h"
#include "world/phy.h"
#include "world/wo.h"
#include "world/wo_slots.h"

namespace {
constexpr float kPushPi = 3.14159265f;
constexpr float kShoveReach = 500.0f;
constexpr int32_t kShoveFrom = 501;
constexpr int32_t kShoveUntil = 1999;
constexpr int32_t kShoveEnd = 3000;
constexpr float kShoveRate = 0.0005f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr int32_t kReleaseFrame = 8;
constexpr float kThrowUp = 400.0f;
constexpr float kThrowForward = 400.0f;
constexpr int32_t kObjectFlying = 17;

// The victim's reaction by the angle between the two headings, brought into [-pi, pi). The bounds
// -pi/4 and +-3 pi/4 themselves give "recoil back", pi/4 "step left".
struct ShoveQuadrant {
    const char* animation;
    float turn;  // added to the attacker's heading
};
ShoveQuadrant QuadrantFor(float victimHeading, float attackerHeading) {
    // Headings are kept in [0, 2 pi), so the difference mostly needs no wrap; left as it is, it
    // lies on a bound exactly when the headings do (adding pi first would round it off it).
    float d = victimHeading - attackerHeading;
    if (!(d >= -kPushPi && d < kPushPi)) {
        d = std::fmod(d + kPushPi, 2.0f * kPushPi);
        if (d < 0.0f)
            d += 2.0f * kPushPi;
        d -= kPushPi;
    }
    if (d > -kPushPi / 4.0f && d < kPushPi / 4.0f)
        return {"recoil forward", 0.0f};
    if (d >= kPushPi / 4.0f && d < 3.0f * kPushPi / 4.0f)
        return {"step left", kPushPi / 2.0f};
    if (d > -3.0f * kPushPi / 4.0f && d < -kPushPi / 4.0f)
        return {"step right", -kPushPi / 2.0f};
    return {"recoil back", kPushPi};
}

// The last frame of the victim's reaction: it stands (unless, in a network game, it has no health
// left) and its shove ends (60). The reactions outlast the slide (501 to 1999 ms), so the victim
// slides while it staggers.
int32_t ShoveReactionEnds(uintptr_t word) {
    Bod* bod = reinterpret_cast<Bod*>(word);
    CharacterControl* control = BOD_CharacterOf(bod);
    if (!control)
        return 0;
    if (!ACT_KeepsAnimation(control))
        ACT_Play(control, "stand", 0);
    BOD_SetAction(bod, ACTION_SHOVE_END);
    return 0;
}

void Shove(Bod* attackerBod, CharacterControl* attacker, Bod* victimBod) {
    CharacterControl* victim = BOD_CharacterOf(victimBod);
    if (!victim)
        return;
    AI_ReleaseFocusControl(victimBod);
    const ShoveQuadrant quadrant = QuadrantFor(victim->heading, attacker->heading);
    victim->inReaction = 1;
    ACT_Play(victim, quadrant.animation, 0);
    ACT_SetCallbackAt(victimBod, victim, ACT_LastFrameOffset(victim), ShoveReactionEnds);
    victim->shoveStart = BOD_PositionOf(victim);
    const Vec3 reach{0.0f, 0.0f, kShoveReach};
    Vec3 ahead;
    MTH_RotateVector(&ahead, &reach, &attacker->transform);
    const Vec3 from = BOD_PositionOf(attacker);
    victim->shoveTarget = {from.x + ahead.x, from.y + ahead.y, from.z + ahead.z};
    victim->shoveTime = 0;
    MDL_SetHeading(victim, attacker->heading + quadrant.turn);
    if (AICharacter* ai = ACT_AiOf(victim))
        ai->heading = 360.0f - victim->heading * kRadiansToDegrees;
    // Written directly: the shove is the pusher's, and every machine runs the push itself.
    victim->head.action = ACTION_SHOVED;
    BOD_SetAction(attackerBod, ACTION_PUSH_END);
}

// The release of a thrown object on its frame of "throw".
// A thrown tennis ball or american football keeps the touch callback it has: the only catch
// callback there is, LVL_GrinderCatch, belongs to the grinding machine and would pull whoever the
// ball touches into the grinder.
int32_t ReleaseThrow(uintptr_t word) {
    Bod* bod = reinterpret_cast<Bod*>(word);
    CharacterControl* control = BOD_CharacterOf(bod);
    const uint32_t slot = control ? control->selectedSlot : 0;
    if (!control || slot == 0 || slot >= uint32_t(ACT_ITEM_SLOTS))
        return 0;
    Bod* objectBod = control->items[slot].itemBod;
    WorldObjectControl* object = BOD_ObjectOf(objectBod);
    if (!object)
        return 0;
    object->thrower = bod;
    WORemoveFromSlots(bod, objectBod);
    ACT_HoldPlace(control, &object->transform, &object->pose);
    object->surface = uint32_t(std::max(0, LND_LocateSurface(int32_t(control->surface), &object->pose.translation)));
    object->spin = float(plat::rand()) / 32767.0f * kPushPi / 3.0f;
    const Vec3 push{0.0f, kThrowUp, kThrowForward};
    Vec3 velocity;
    MTH_RotateVector(&velocity, &push, &control->transform);
    object->velocity[0] = velocity.x;
    object->velocity[1] = velocity.y;
    object->velocity[2] = velocity.z;
    object->where = WO_IN_WORLD;
    object->holder = bod;
    objectBod->active = 1;
    objectBod->classMask = BOD_CLASS_OBJECT;
    object->head.action = kObjectFlying;
    ACT_SelectWeapon(bod);
    return 0;
}
}  // namespace

// Action 36: "push" once, then action 37.
void ACT_Push(Bod* bod, CharacterControl* control) {
    control->lastHitBod = nullptr;
    ACT_Play(control, "push", 0);
    AI_Release(bod);
    BOD_SetAction(bod, ACTION_PUSHING);
}

// Action 37: the hands look for a victim to shove.
void ACT_Pushing(Bod* bod, CharacterControl* control) {
    ANM_Update(control->instance);
    if (ACT_AnimationEnded(control)) {
        BOD_SetAction(bod, ACTION_STAND);
        return;
    }
    const ModelInstance* instance = control->instance;
    if (control->lastHitBod || !instance || instance->kind != MDL_KIND_SKINNED)
        return;
    const int32_t offset = ACT_FrameOffset(control);
    if (offset < 0 || offset > ACT_LastFrameOffset(control))
        return;
    const int32_t* named = instance->model.skinned->namedBones;
    Vec3 point, direction;
    if (ACT_LimbHitTest(bod, named[MDL_BONE_RHAND], &point, &direction) < 0 &&
        ACT_LimbHitTest(bod, named[MDL_BONE_LHAND], &point, &direction) < 0)
        return;
    Shove(bod, control, control->lastHitBod);
}

// Action 38: the push plays out.
void ACT_PushEnd(Bod* bod, CharacterControl* control) {
    ANM_Update(control->instance);
    if (ACT_AnimationEnded(control))
        BOD_SetAction(bod, ACTION_STAND);
}

// Action 43: the shoved victim plays its reaction and slides towards the shove's target between
// 501 and 1999 ms; the reaction's last frame ends the shove (60). A shove that reaches 3000 ms
// first ends there: the focus character steered by the player stands, any other goes back to its
// AI and stands.
void ACT_Shoved(Bod* bod, CharacterControl* control) {
    control->shoveTime += g_GameClock.deltaMs;
    // The reaction plays on, slide or not (the slide's move does not advance it). When its last
    // frame has ended the shove, nothing of the shove is left to do.
    ANM_Update(control->instance);
    if (control->head.action != ACTION_SHOVED)
        return;
    if (control->shoveTime >= kShoveFrom && control->shoveTime <= kShoveUntil) {
        // The slide is a move like a walk's: walls and other characters stop it.
        const float step = kShoveRate * float(g_GameClock.deltaMs);
        const Vec3 slide{(control->shoveTarget.x - control->shoveStart.x) * step, 0.0f,
                         (control->shoveTarget.z - control->shoveStart.z) * step};
        PHY_MoveCharacterAlt(bod, &slide);
    }
    if (control->shoveTime < kShoveEnd)
        return;
    if (!AI_IsFocusUnderPlayer(bod)) {
        BOD_SetAction(bod, ACTION_AI);
        AI_TakeBack(bod);
    }
    BOD_SetAction(bod, ACTION_STAND);
}

// Action 60: the shove is over.
void ACT_ShoveEnd(Bod* bod, CharacterControl* control) {
    if (ModelInstance* instance = control->instance) {
        instance->blending = 0;
        instance->fraction = 0.0f;
        instance->prevFraction = 0.0f;
    }
    BOD_SetAction(bod, ACTION_STAND);
    AI_SyncHeading(bod);
}

// Action 76: "throw" once; a real object leaves the hand 8 frames in.
void ACT_Throw(Bod* bod, CharacterControl* control) {
    if (!ACT_ArmsCanHold(control, false)) {
        BOD_SetAction(bod, ACTION_STAND);
        return;
    }
    BOD_SetAction(bod, ACT_IsNetworkGame() ? ACTION_FINISH_STEER : ACTION_FINISH);
    ACT_Play(control, "throw", 0);
    if (ACT_HasSelectedObject(control))
        ACT_SetCallbackAt(bod, control, kReleaseFrame, ReleaseThrow);
}
