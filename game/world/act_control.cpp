// Direct control and the use of statics: handing the selected team member between the player and
// its AI, the player hook's steps, finding and using the landscape object in front of a character
// (actions 29, 30, 41, 42), the melee contact of a limb and the wall bump of a swing.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "engine/anm.h"
#include "engine/landscape_query.h"
#include "engine/lnd.h"
#include "engine/mdl.h"
#include "win32.h"
#include "world/act.h"
#include "world/act_support.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod_record.h"
#include "world/cmb.h"
#include "world/game_frame.h"
#include "world/mdl_world.h"
#include "world/phy.h"
#include "world/wo_behaviour.h"

namespace {
constexpr int32_t kHeldByZombie = 81;
constexpr int32_t kHeld = 82;
constexpr int32_t kAiStateDying = 3;
constexpr int32_t kAiStateHeld = 1;
constexpr int kZombieMatch = 6;
constexpr float kReach = 200.0f;
constexpr float kRaiseFrom = 90.0f;
constexpr float kRaiseTo = 100.0f;
constexpr float kLower = 75.0f;
constexpr int32_t kObjectHit = 2;
constexpr int32_t kSurfaceHit = 1;

Bod* ActiveCharacter() {
    if (g_ActiveSlot < 0 || g_ActiveSlot >= BOD_PLAYER_SLOTS)
        return nullptr;
    Bod* bod = g_PlayerBods[g_ActiveSlot];
    return BOD_CharacterOf(bod) ? bod : nullptr;
}

bool HeldByZombie(const CharacterControl* control) {
    return control->head.action == kHeldByZombie || control->head.action == kHeld;
}

void ClearSlotChanged() {
    for (Bod* bod : g_PlayerBods)
        if (CharacterControl* control = BOD_CharacterOf(bod))
            control->slotChanged = 0;
}

Vec3 Ahead(const CharacterControl* control) {
    const Vec3 forward{0.0f, 0.0f, kReach};
    Vec3 ahead;
    MTH_RotateVector(&ahead, &forward, &control->transform);
    return ahead;
}

// The landscape object the segment hits first; 0 for none. hitAnything tells whether the
// segment hit anything at all (a plain surface too).
int32_t ObjectOnSegment(const CharacterControl* control, const Vec3& from, const Vec3& to, bool* hitAnything) {
    TraceHit hit{};
    *hitAnything = LND_TraceSegment(&hit, int32_t(control->surface), 0, &from, &to) != 0;
    if (!*hitAnything)
        return 0;
    return hit.kind == kObjectHit ? hit.object : 0;
}

Vec3 Offset(const Vec3& v, float dx, float dy, float dz) {
    return {v.x + dx, v.y + dy, v.z + dz};
}

// Uses the static in front, when there is one, with the selected object.
void UseStaticInFront(Bod* bod) {
    if (const int object = ACT_FindStaticInFront(bod))
        WOUseStatic(uint32_t(object), bod);
}

// The middle frame of "use": the static in front is used.
int32_t UseOnMiddleFrame(uintptr_t word) {
    UseStaticInFront(reinterpret_cast<Bod*>(word));
    return 0;
}

bool QuatKeys(const ModelInstance* instance) {
    return instance && instance->kind == MDL_KIND_SKINNED && (instance->model.skinned->flags & MDL_SKIN_QUAT_KEYS);
}

// Where a character's model stands: its transform, or for quaternion keys its pose's orientation
// at its position.
Matrix34 LimbPlacement(const CharacterControl* control) {
    if (!QuatKeys(control->instance))
        return control->transform;
    const Pose pose{control->pose.rotation, BOD_PositionOf(control)};
    Matrix34 placement;
    MTH_PoseToMatrix(&pose, &placement);
    return placement;
}

// The bounds of a character's model, then the spheres of its bones, against a point.
bool LimbTouches(const CharacterControl* other, const Vec3& centre, float radius) {
    const Matrix34 placement = LimbPlacement(other);
    // The bounds test gives 0 inside, -1 outside.
    if (MDL_TestPointBounds(other->instance, &placement, &centre) != 0)
        return false;
    Vec3 local;
    return MDL_HitTestSphere(other->instance, &placement, &centre, &local, radius) >= 0;
}
}  // namespace

void ACT_TakeDirectControl() {
    TRC_Trace("ACT_TakeDirectControl");
    Bod* bod = ActiveCharacter();
    if (!bod)
        return;
    CharacterControl* control = BOD_CharacterOf(bod);
    if (HeldByZombie(control))
        return;
    // The word the network frame reads to tell a character steered by its player from one that
    // nobody drives (which it would put back to standing) and that it sends to the other machines.
    control->directControl = 1;
    if (!(ACT_IsNetworkGame() && ACT_Health(control) < 1.0f)) {
        BOD_SetAction(bod, ACTION_STAND);
        AI_Release(bod);
        if (AICharacter* ai = ACT_AiOf(control)) {
            AI_SetIdle(ai);
            AI_ClearOrder(ai);
        }
    }
    ClearSlotChanged();
}

void ACT_ReleaseDirectControl() {
    TRC_Trace("ACT_ReleaseDirectControl");
    Bod* bod = ActiveCharacter();
    if (!bod)
        return;
    CharacterControl* control = BOD_CharacterOf(bod);
    control->directControl = 0;
    if (HeldByZombie(control))
        return;
    const int32_t action = control->head.action;
    if (action != ACTION_SHOCK && action != ACTION_SHOCKED && action != ACTION_SHOCK_DAMAGE && action != ACTION_FALL_DEAD)
        BOD_SetAction(bod, ACTION_AI);
    AICharacter* ai = ACT_AiOf(control);
    if (ai && ai->state != kAiStateDying) {
        if (ACT_IsNetworkGame() && APP_GetMultiplayerGameType() == kZombieMatch && ai->state == kAiStateHeld)
            return;
        AI_SetIdle(ai);
        AI_ClearOrder(ai);
    }
    AI_TakeBack(bod);
    ClearSlotChanged();
}

void ACT_PlayerFrameStep(CharacterControl* control) {
    if (!control)
        return;
    if (control->limbsRestoreAt != 0 && control->limbsRestoreAt < g_GameClock.nowMs && control->instance) {
        CMB_RestoreLimbs(control);
        control->limbsRestoreAt = 0;
    }
    AI_HeldCheck(control);
}

int ACT_IsCrate(const char* name) {
    return name && std::strncmp(name, "crate", 5) == 0 ? 1 : 0;
}

int ACT_IsBiotank(const char* name) {
    return name && std::strncmp(name, "biotank", 7) == 0 ? 1 : 0;
}

int ACT_FindStaticInFront(Bod* bod) {
    CharacterControl* control = BOD_CharacterOf(bod);
    if (!control)
        return 0;
    MDL_SetHeading(control, control->heading);
    const Vec3 at = BOD_PositionOf(control);
    const Vec3 ahead = Ahead(control);
    const Vec3 end = Offset(at, ahead.x, ahead.y, ahead.z);
    // Raised, then level; the lowered trace only when the level one hit nothing at all: a wall
    // ahead at the character's height hides a static below it.
    bool hit = false;
    int32_t object = ObjectOnSegment(control, Offset(at, 0, kRaiseFrom, 0), Offset(end, 0, kRaiseTo, 0), &hit);
    if (!object)
        object = ObjectOnSegment(control, at, end, &hit);
    if (!object && !hit)
        object = ObjectOnSegment(control, Offset(at, 0, -kLower, 0), Offset(end, 0, -kLower, 0), &hit);
    if (!object || !g_Landscape || object > g_Landscape->objectCount)
        return 0;
    char line[96];
    std::snprintf(line, sizeof line, "Trying to use Static :%s\n", g_Landscape->objects[object].name);
    OutputDebugStringA(line);
    return object;
}

int32_t ACT_WeaponBump(uintptr_t bodWord) {
    Bod* bod = reinterpret_cast<Bod*>(bodWord);
    CharacterControl* control = BOD_CharacterOf(bod);
    if (!control)
        return 0;
    MDL_SetHeading(control, control->heading);
    const Vec3 at = BOD_PositionOf(control);
    const Vec3 ahead = Ahead(control);
    const Vec3 from = Offset(at, 0, kRaiseFrom, 0);
    const Vec3 to = Offset(at, ahead.x, ahead.y + kRaiseTo, ahead.z);
    TraceHit hit{};
    if (LND_TraceSegment(&hit, int32_t(control->surface), 0, &from, &to) && hit.kind == kSurfaceHit)
        PHY_CallWallTrigger(bod, hit.surface);
    return 1;
}

void ACT_DisableLandscapeObject(int index) {
    if (!g_Landscape || index < 1 || index > g_Landscape->objectCount)
        return;
    g_Landscape->objects[index].collisionMode = 0;
    g_Landscape->objects[index].active = 0;
}

int ACT_LimbHitTest(Bod* bod, int bone, Vec3* outPoint, Vec3* outDirection) {
    CharacterControl* control = BOD_CharacterOf(bod);
    if (!control)
        return -1;
    control->lastHitBod = nullptr;
    ModelInstance* instance = control->instance;
    if (!instance || instance->kind != MDL_KIND_SKINNED || bone < 0 || bone >= instance->model.skinned->boneCount)
        return -1;
    const Matrix34 placement = LimbPlacement(control);
    Vec3 lo{0, 0, 0}, hi{0, 0, 0};
    MDL_GetBoneBounds(instance, instance->frame, bone, &lo, &hi);
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    const float radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
    const Vec3 middle{0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z)};
    // The bone's box is in the model's space: the character's placement puts it in the world.
    Vec3 centre;
    MTH_TransformPoint(&centre, &middle, &placement);
    for (Bod* other = BOD_FindFirst(&g_WorldBods, BOD_MASK_CHARACTERS); other;
         other = BOD_FindNext(&g_WorldBods, BOD_MASK_CHARACTERS, other)) {
        const CharacterControl* victim = BOD_CharacterOf(other);
        if (other == bod || !victim || victim->dead || !victim->ai || !victim->instance)
            continue;
        if (!LimbTouches(victim, centre, radius))
            continue;
        control->lastHitBod = other;
        if (outPoint)
            *outPoint = centre;
        if (outDirection)
            *outDirection = {0.0f, 0.0f, 1.0f};
        return 0;
    }
    return -1;
}

// Action 29: "use" once; the static in front is used on its middle frame; then action 30.
void ACT_Use(Bod* bod, CharacterControl* control) {
    AI_Release(bod);
    ACT_Play(control, "use", 0);
    ACT_SetCallbackAt(bod, control, ACT_LastFrameOffset(control) / 2, UseOnMiddleFrame);
    BOD_SetAction(bod, ACTION_USE_WAIT);
}

// Action 30 passes to 20, which plays the animation out.
void ACT_UseWait(Bod* bod, CharacterControl*) {
    BOD_SetAction(bod, ACTION_FINISH);
}

// Action 41: "swipe card" once, then action 42.
void ACT_SwipeCard(Bod* bod, CharacterControl* control) {
    AI_Release(bod);
    ACT_Play(control, "swipe card", 0);
    BOD_SetAction(bod, ACTION_SWIPE_CARD_WAIT);
}

// Action 42: once the swipe has ended the character stands and the static in front is used.
void ACT_SwipeCardWait(Bod* bod, CharacterControl* control) {
    ANM_Update(control->instance);
    if (!ACT_AnimationEnded(control))
        return;
    BOD_SetAction(bod, ACTION_STAND);
    UseStaticInFront(bod);
}
