// Projectile weapons (action 7): the launch on the host or in single player, told to the other
// machines with 'C', and the same launch when another machine's 'C' arrives.
#include "common/game_clock.h"
#include "engine/mdl.h"
#include "net/net.h"
#include "world/act.h"
#include "world/act_attack.h"
#include "world/act_attack_tables.h"
#include "world/act_support.h"
#include "world/act_table.h"
#include "world/bod_record.h"
#include "world/cmb.h"
#include "world/wo.h"
#include "world/wo_create.h"
#include "world/wo_slots.h"
#include "common/match.h"

namespace {
constexpr int32_t kLaunchFrame = 12;
constexpr int32_t kProjectileFrameMs = 25;
constexpr int32_t kForceBoltState = 52;
constexpr int32_t kLaserBoltState = 51;
constexpr int32_t kBoltState = 53;
constexpr float kBoltSpeed = 4000.0f;
constexpr float kLaserSpeed = 3000.0f;
constexpr int32_t kLaserLifeMs = 10000;

// The muzzle: the far end of the weapon's bounds in the hand of a skinned body; for a rigid body
// the current frame's attachment matrix carried by the character's transform (its own place when
// the frame has none).
void Muzzle(const CharacterControl* control, const WorldObjectControl* weapon, Matrix34* matrix, Pose* pose) {
    ACT_HoldPlace(control, matrix, pose);
    const ModelInstance* instance = control->instance;
    if (instance && instance->kind == MDL_KIND_RIGID) {
        const RigidModel* model = instance->model.rigid;
        const Matrix34* hold = model && instance->frame >= 0 && instance->frame < model->frameCount
                                   ? model->frames[instance->frame].attachA
                                   : nullptr;
        if (hold) {
            MTH_MatrixMultiply(matrix, &control->transform, hold);
            pose->translation = {matrix->m[9], matrix->m[10], matrix->m[11]};
        }
        return;
    }
    if (!weapon->instance || !instance || instance->kind != MDL_KIND_SKINNED)
        return;
    Vec3 lo{0, 0, 0}, hi{0, 0, 0};
    MDL_GetCurrentBounds(weapon->instance, &lo, &hi);
    const Vec3 tip{0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), hi.z};
    Vec3 at;
    MTH_TransformPoint(&at, &tip, matrix);
    matrix->m[9] = at.x;
    matrix->m[10] = at.y;
    matrix->m[11] = at.z;
    pose->translation = at;
}

// Makes the projectile the weapon fires at the muzzle and gives it its flight: the projectile's
// bod, or null when it could not be made.
Bod* Launch(Bod* bod, CharacterControl* control, const WorldObjectControl* weapon) {
    Matrix34 matrix;
    Pose pose;
    Muzzle(control, weapon, &matrix, &pose);
    ModelInstance* model = nullptr;
    if (MDL_CloneInstance(weapon->linkedInstance, &model) != 0 || !model)
        return nullptr;
    const Vec3 at{matrix.m[9], matrix.m[10], matrix.m[11]};
    Bod* projectileBod = nullptr;
    WorldObjectControl* projectile = nullptr;
    if (!WOCreateAt(&at, int32_t(control->surface), weapon->linkedType, &projectileBod, &projectile)) {
        MDL_FreeInstance(model);
        return nullptr;
    }
    projectileBod->classMask |= BOD_CLASS_PLACED_BIT;
    projectile->instance = model;
    projectile->thrower = bod;
    projectile->transform = matrix;
    projectile->pose = pose;
    float speed = kBoltSpeed;
    if (weapon->linkedType == ACT_TYPE_FORCE_BOLT) {
        projectile->head.action = kForceBoltState;
    } else if (weapon->linkedType == ACT_TYPE_LASER_BOLT) {
        projectile->head.action = kLaserBoltState;
        projectile->timer = g_GameClock.nowMs + kLaserLifeMs;
        speed = kLaserSpeed;
    } else {
        projectile->head.action = kBoltState;
    }
    const Vec3 forward{0.0f, 0.0f, speed};
    Vec3 velocity;
    MTH_RotateVector(&velocity, &forward, &control->transform);
    projectile->velocity[0] = velocity.x;
    projectile->velocity[1] = velocity.y;
    projectile->velocity[2] = velocity.z;
    projectile->where = WO_IN_WORLD;
    projectile->holder = bod;
    projectileBod->active = 1;
    return projectileBod;
}

int PlayerIndexOf(const Bod* bod) {
    for (int index = 0; index < BOD_PLAYER_SLOTS; ++index)
        if (g_PlayerBods[index] == bod)
            return index;
    return -1;
}

// The launch on frame 12 of "shotgun shoot" (host or single player only).
int32_t LaunchCallback(uintptr_t word) {
    Bod* bod = reinterpret_cast<Bod*>(word);
    CharacterControl* control = BOD_CharacterOf(bod);
    if (!control || (ACT_IsNetworkGame() && !NET_IsHost()))
        return 0;
    const WorldObjectControl* weapon = ACT_SelectedObject(bod);
    if (!weapon || weapon->ammo == 0 || !weapon->linkedInstance)
        return 0;
    if (!Launch(bod, control, weapon))
        return 0;
    CMB_UseWeaponNoHit(bod);
    const int index = PlayerIndexOf(bod);
    if (ACT_IsNetworkGame() && index >= 0) {
        const uint8_t message[ACT_MSG_FIRE_PROJECTILE_BYTES] = {ACT_MSG_FIRE_PROJECTILE, uint8_t(index),
                                                                uint8_t(ACT_SelectedType(control))};
        NET_Broadcast(APP_GetLocalPlayerSlot(), message, ACT_MSG_FIRE_PROJECTILE_BYTES);
    }
    return 0;
}
}  // namespace

// Action 7: "shotgun shoot" once with the launch on its frame 12.
void ACT_FireProjectile(Bod* bod, CharacterControl* control) {
    if (!ACT_ArmsCanHold(control, false)) {
        BOD_SetAction(bod, ACTION_STAND);
        return;
    }
    ACT_Play(control, "shotgun shoot", 0);
    ACT_SetCallbackAt(bod, control, kLaunchFrame, LaunchCallback);
    ACT_SetFrameMs(control, kProjectileFrameMs);
    BOD_SetAction(bod, ACTION_FINISH_STEER);
}

int ACT_FireProjectileRemote(Bod* bod, int type) {
    CharacterControl* control = BOD_CharacterOf(bod);
    if (!control)
        return 0;
    for (int slot = 1; slot < ACT_ITEM_SLOTS; ++slot) {
        const CharacterItem& entry = control->items[slot];
        if (int64_t(entry.itemType) != type || !entry.itemBod)
            continue;
        WorldObjectControl* weapon = BOD_ObjectOf(entry.itemBod);
        if (!weapon || !weapon->linkedInstance || !Launch(bod, control, weapon))
            return 0;
        WOSpendAmmo(weapon);
        return 1;
    }
    return 0;
}
