// Body parts: hiding a bone's subtree, a limb torn off as a new flying world object (an arm or leg
// object, or a piece carrying a clone of the body's model rooted at the cut bone), and the gibs
// that cut a whole character into flying pieces.
#include <cstring>

#include "common/calltrace.h"
#include "common/match.h"
#include "engine/mdl.h"
#include "world/act.h"
#include "world/act_support.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/cmb.h"
#include "world/cmb_internal.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/wo_create.h"
#include "world/world_label.h"

namespace {

constexpr float kLimbGibReport = 128.0f;
// A gib another machine told of is dealt as damage here: enough to kill, as being blown apart.
constexpr int kLimbGibDamage = 128;
constexpr int kLimbGibDeathKind = 7;
constexpr Vec3 kLimbTwiceA = {-100.0f, 400.0f, -400.0f};
constexpr Vec3 kLimbTwiceB = {200.0f, 300.0f, -400.0f};
// The x of the upward gib's first velocity is free: it goes straight up.
constexpr Vec3 kLimbUpA = {0.0f, 600.0f, 100.0f};
constexpr Vec3 kLimbLeftLeg = {-200.0f, 300.0f, -200.0f};
constexpr Vec3 kLimbRightLeg = {200.0f, 300.0f, -200.0f};

bool LimbSkinnedWithStates(const ModelInstance* m) {
    return m && m->kind == MDL_KIND_SKINNED && m->boneStates;
}

// A bone is separable from its parent when it carries geometry of its own: a piece of its own
// then flies off for it (bones without a mesh, such as the hold points, stay with their parent).
bool LimbSeparable(const ModelInstance* m, int bone) {
    return m->model.skinned->bones[bone].faceCount > 0;
}

// A clone of the body's model showing the bone's subtree, with the body's words for it.
ModelInstance* LimbPieceModel(const ModelInstance* body, int bone) {
    ModelInstance* clone = nullptr;
    if (MDL_CloneInstance(body, &clone) != 0 || !clone)
        return nullptr;
    std::memcpy(clone->boneStates, body->boneStates, sizeof(uint32_t) * size_t(MDL_GetBoneCount(body)));
    clone->rootBone = bone;
    clone->boneStates[bone] |= CMB_BONE_DETACHED;
    return clone;
}

// A flying object of the type at the bone's placement: state 17, nothing picks it up by touch.
WorldObjectControl* LimbFlyingObject(const CharacterControl* victim, uint32_t type, const Matrix34& at,
                                     const Pose& pose, const Vec3& velocity, Bod** outBod) {
    const Vec3 position{at.m[9], at.m[10], at.m[11]};
    Bod* bod = nullptr;
    WorldObjectControl* c = nullptr;
    if (!WOCreateAt(&position, int32_t(victim->surface), type, &bod, &c) || !c)
        return nullptr;
    c->transform = at;
    c->pose = pose;
    c->velocity[0] = velocity.x;
    c->velocity[1] = velocity.y;
    c->velocity[2] = velocity.z;
    c->spin = 0.0f;
    c->onPickup = nullptr;
    c->lastPosition = position;
    BOD_SetAction(bod, WO_BEHAVIOUR_THROWN);
    *outBod = bod;
    return c;
}

// A body piece: class 576 with its own message number.
WorldObjectControl* LimbPieceObject(const CharacterControl* victim, ModelInstance* clone, const Matrix34& at,
                                    const Pose& pose, const Vec3& velocity) {
    Bod* bod = nullptr;
    WorldObjectControl* c = LimbFlyingObject(victim, 0, at, pose, velocity, &bod);
    if (!c) {
        // No room for the object (or no row): the clone is not kept.
        MDL_FreeInstance(clone);
        return nullptr;
    }
    bod->classMask = CMB_PIECE_CLASS;
    c->instance = clone;
    c->netId = WO_TakeNetId();
    return c;
}

// One piece for the bone, then the separable children's pieces. At most one piece per bone of the
// model: a malformed tree that names a bone twice cannot multiply them.
void CmbFlyPiecesFrom(Bod* victimBod, ModelInstance* model, int bone, const Pose* pose, int playerId,
                      const Vec3* velocityA, const Vec3* velocityB, int* budget) {
    const CharacterControl* victim = BOD_CharacterOf(victimBod);
    if (!victim || !LimbSkinnedWithStates(model) || bone < 0 || bone >= MDL_GetBoneCount(model) || *budget <= 0)
        return;
    --*budget;
    Matrix34 placement;
    MTH_PoseToMatrix(pose, &placement);
    Matrix34 at;
    Pose bonePose;
    if (!CMB_BoneWorld(model, pose, &placement, bone, &at, &bonePose))
        return;
    ModelInstance* clone = LimbPieceModel(model, bone);
    if (!clone)
        return;
    Vec3 velocity;
    velocity.x = velocityA->x + float(CMB_Random01()) * velocityB->x;
    velocity.y = velocityA->y + float(CMB_Random01()) * velocityB->y;
    velocity.z = velocityA->z + float(CMB_Random01()) * velocityB->z;
    if (!LimbPieceObject(victim, clone, at, bonePose, velocity))
        return;  // the pool is full: no further pieces either
    const ModelBone& record = model->model.skinned->bones[bone];
    for (int i = 0; i < record.childCount && i < MDL_MAX_CHILDREN; ++i) {
        const int child = record.children[i];
        if (child < 0 || child >= MDL_GetBoneCount(model) || !LimbSeparable(model, child))
            continue;
        clone->boneStates[child] = 0;
        CmbFlyPiecesFrom(victimBod, model, child, pose, playerId, velocityA, velocityB, budget);
    }
}

void LimbSendGib(const Bod* victimBod, const Vec3* a, const Vec3* b) {
    uint8_t m[CMB_MSG_GIB_BYTES] = {CMB_MSG_GIB};
    CMB_MessageIndex(victimBod, 0, &m[1], &m[2]);
    const float v[6] = {a->x, a->y, a->z, b->x, b->y, b->z};
    for (int i = 0; i < 6; ++i)
        std::memcpy(&m[4 + 4 * i], &v[i], 4);
    CMB_Broadcast(m, CMB_MSG_GIB_BYTES);
}

// The pieces of the whole body; the body itself vanishes and the bod goes inactive.
void LimbGib(Bod* victimBod, int playerId, const Vec3* a, const Vec3* b) {
    CharacterControl* c = BOD_CharacterOf(victimBod);
    if (!c)
        return;
    ModelInstance* m = c->instance;
    if (LimbSkinnedWithStates(m) && m->rootBone >= 0 && m->rootBone < MDL_GetBoneCount(m)) {
        const Pose pose{c->pose.rotation, BOD_PositionOf(c)};
        CMB_FlyPieces(victimBod, m, m->rootBone, &pose, playerId, a, b);
        m->boneStates[m->rootBone] = 0;
    }
    victimBod->active = 0;
}

// A gib told by another machine: the same pieces without a message, then the damage (on the host
// or in single player: the damage path does nothing on a client), so that the host's AI hears of
// it and the character dies there as being blown apart.
void LimbGibReceived(Bod* victimBod, int playerId, const Vec3* a, const Vec3* b) {
    LimbGib(victimBod, playerId, a, b);
    ACT_DamageCharacter(victimBod, kLimbGibDamage, kLimbGibDeathKind);
}

}  // namespace

ModelInstance* CMB_BonePieceModel(const ModelInstance* body, int bone) {
    if (!LimbSkinnedWithStates(body) || bone < 0 || bone >= MDL_GetBoneCount(body))
        return nullptr;
    return LimbPieceModel(body, bone);
}

void CMB_HideBoneSubtree(ModelInstance* instance, int bone) {
    if (!LimbSkinnedWithStates(instance) || bone < 0 || bone >= MDL_GetBoneCount(instance))
        return;
    // An explicit stack: a model's tree is at most MDL_MAX_BONES deep.
    int stack[MDL_MAX_BONES];
    int top = 0;
    stack[top++] = bone;
    const SkinnedModel* model = instance->model.skinned;
    int visited = 0;
    while (top > 0 && visited++ < model->boneCount) {
        const int b = stack[--top];
        instance->boneStates[b] = 0;
        const ModelBone& record = model->bones[b];
        for (int i = 0; i < record.childCount && i < MDL_MAX_CHILDREN; ++i) {
            const int child = record.children[i];
            if (child >= 0 && child < model->boneCount && top < MDL_MAX_BONES)
                stack[top++] = child;
        }
    }
}

WorldObjectControl* CMB_DetachLimb(Bod* bod, const Vec3* velocity, int bone, int zero, int noMessage) {
    TRC_Trace("CMB_DetachLimb", "%s,%.2f,%.2f,%.2f,%d,%d,%d", BOD_TraceLabel(bod), velocity->x, velocity->y,
              velocity->z, bone, zero, noMessage);
    CharacterControl* victim = BOD_CharacterOf(bod);
    ModelInstance* m = victim ? victim->instance : nullptr;
    if (!LimbSkinnedWithStates(m) || bone < 0 || bone >= MDL_GetBoneCount(m) ||
        !(m->boneStates[bone] & MDL_BONE_PRESENT))
        return nullptr;
    Matrix34 at;
    Pose pose;
    if (!CMB_BoneWorld(m, &victim->pose, &victim->transform, bone, &at, &pose))
        return nullptr;
    const uint32_t type = bone == CMB_ARM_BONE ? CMB_TYPE_ARM : bone == CMB_LEG_BONE ? CMB_TYPE_LEG : 0;
    WorldObjectControl* limb = nullptr;
    if (type == 0) {
        ModelInstance* clone = LimbPieceModel(m, bone);
        if (!clone)
            return nullptr;
        limb = LimbPieceObject(victim, clone, at, pose, *velocity);
    } else {
        Bod* limbBod = nullptr;
        limb = LimbFlyingObject(victim, type, at, pose, *velocity, &limbBod);
        if (limb) {
            WO_LoadTypeModel(type, &limb->instance);
            limbBod->active = 1;
        }
    }
    if (!limb)
        return nullptr;
    CMB_HideBoneSubtree(m, bone);
    m->boneStates[bone] = CMB_BONE_STUMP;
    if (APP_IsMultiplayerGame() && !noMessage) {
        uint8_t msg[CMB_MSG_DETACH_LIMB_BYTES] = {CMB_MSG_DETACH_LIMB};
        CMB_MessageIndex(bod, 0xFF, &msg[1], &msg[2]);
        const float v[3] = {velocity->x, velocity->y, velocity->z};
        std::memcpy(&msg[4], v, sizeof v);
        const uint32_t words[2] = {uint32_t(bone), uint32_t(zero)};
        std::memcpy(&msg[16], words, sizeof words);
        CMB_Broadcast(msg, CMB_MSG_DETACH_LIMB_BYTES);
    }
    return limb;
}

void CMB_FlyPieces(Bod* victimBod, ModelInstance* model, int bone, const Pose* pose, int playerId,
                   const Vec3* velocityA, const Vec3* velocityB) {
    int budget = LimbSkinnedWithStates(model) ? MDL_GetBoneCount(model) : 0;
    CmbFlyPiecesFrom(victimBod, model, bone, pose, playerId, velocityA, velocityB, &budget);
}

void CMB_GibCharacterFly(Bod* victimBod, int playerId, const Vec3* a, const Vec3* b) {
    TRC_Trace("CMB_GibCharacterFly", "%s,%d,%.2f,%.2f,%.2f,%.0f,%.0f,%.0f", BOD_TraceLabel(victimBod), playerId, a->x,
              a->y, a->z, b->x, b->y, b->z);
    const bool network = APP_IsMultiplayerGame() != 0;
    if (!victimBod || (network && !victimBod->active))
        return;
    LimbGib(victimBod, playerId, a, b);
    if (!network)
        return;
    if (AICharacter* ai = ACT_AiOf(BOD_CharacterOf(victimBod)))
        AI_OnDamaged(ai, ai, kLimbGibReport);
    if (victimBod->classMask == BOD_CLASS_PLAYER || victimBod->classMask == BOD_CLASS_NPC)
        LimbSendGib(victimBod, a, b);
}

void CMB_GibCharacterAt(Bod* victimBod, int playerId, const Vec3* a, const Vec3* b) {
    TRC_Trace("CMB_GibCharacterAt", "%s,%d,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f", BOD_TraceLabel(victimBod), playerId, a->x,
              a->y, a->z, b->x, b->y, b->z);
    if (victimBod && victimBod->active)
        LimbGibReceived(victimBod, playerId, a, b);
}

void CMB_GibCharacter(Bod* victimBod, int playerId) {
    TRC_Trace("CMB_GibCharacter", "%s,%d", BOD_TraceLabel(victimBod), playerId);
    if (victimBod && victimBod->active)
        LimbGibReceived(victimBod, playerId, &kLimbTwiceA, &kLimbTwiceB);
}

void CMB_GibCharacterTwice(Bod* victimBod, int playerId) {
    CMB_GibCharacterFly(victimBod, playerId, &kLimbTwiceA, &kLimbTwiceB);
}

void CMB_GibCharacterUp(Bod* victimBod, int playerId) {
    CMB_GibCharacterFly(victimBod, playerId, &kLimbUpA, &kLimbTwiceB);
}

void CMB_TearLegs(Bod* victimBod) {
    TRC_Trace("CMB_TearLegs", "%s", BOD_TraceLabel(victimBod));
    const CharacterControl* c = BOD_CharacterOf(victimBod);
    if (!c || !c->instance)
        return;
    const int left = MDL_FindBone(c->instance, "lthi"), right = MDL_FindBone(c->instance, "rthi");
    if (left >= 0)
        CMB_DetachLimb(victimBod, &kLimbLeftLeg, left, 0, 0);
    if (right >= 0)
        CMB_DetachLimb(victimBod, &kLimbRightLeg, right, 0, 0);
}
