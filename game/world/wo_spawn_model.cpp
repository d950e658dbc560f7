// A part of a character's model thrown out as a world object of its own: the object carries a
// clone of the character's model showing only that bone, flies from the given transform with the
// base velocity plus a random share of the spread on each axis and a random spin, and the bone
// is hidden on the character.
#include <cmath>

#include "common/calltrace.h"
#include "engine/mdl.h"
#include "plat.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/cmb.h"
#include "world/cmb_internal.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/wo_create.h"

namespace {

constexpr uint32_t kSpawnPieceType = 0;  // the plain piece row of the master table
constexpr float kSpawnMaxSpin = 3.14159265f / 3.0f;

float SpawnRandom01() { return float(plat::rand()) / float(plat::RAND_MAX15); }

// The unit quaternion of the transform's rotation (stored column by column), so that the flight's
// spin turns the object from the orientation it was given.
Quat SpawnRotationOf(const Matrix34& t) {
    const float* m = t.m;
    const float r00 = m[0], r11 = m[4], r22 = m[8];
    const float trace = r00 + r11 + r22;
    Quat q{1.0f, 0.0f, 0.0f, 0.0f};
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {0.25f * s, (m[5] - m[7]) / s, (m[6] - m[2]) / s, (m[1] - m[3]) / s};
    } else if (r00 > r11 && r00 > r22) {
        const float s = std::sqrt(1.0f + r00 - r11 - r22) * 2.0f;
        q = {(m[5] - m[7]) / s, 0.25f * s, (m[3] + m[1]) / s, (m[6] + m[2]) / s};
    } else if (r11 > r22) {
        const float s = std::sqrt(1.0f + r11 - r00 - r22) * 2.0f;
        q = {(m[6] - m[2]) / s, (m[3] + m[1]) / s, 0.25f * s, (m[7] + m[5]) / s};
    } else {
        const float s = std::sqrt(1.0f + r22 - r00 - r11) * 2.0f;
        q = {(m[1] - m[3]) / s, (m[6] + m[2]) / s, (m[7] + m[5]) / s, 0.25f * s};
    }
    const float n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(n > 1e-6f))
        return Quat{1.0f, 0.0f, 0.0f, 0.0f};
    return Quat{q.w / n, q.x / n, q.y / n, q.z / n};
}

// The bone can be thrown: a skinned model with bone words, the bone in range, still shown, and
// with geometry of its own.
bool SpawnBoneUsable(const ModelInstance* m, uint32_t bone) {
    if (!m || m->kind != MDL_KIND_SKINNED || !m->boneStates || !m->model.skinned)
        return false;
    const int count = MDL_GetBoneCount(m);
    if (count <= 0 || bone >= uint32_t(count))
        return false;
    return (m->boneStates[bone] & MDL_BONE_PRESENT) && m->model.skinned->bones[bone].faceCount > 0;
}

}  // namespace

Bod* WOSpawnFromModel(void* control, uint32_t bone, const Matrix34* transform, const Vec3* baseVelocity,
                      const Vec3* velocitySpread) {
    if (!transform || !baseVelocity || !velocitySpread)
        return nullptr;
    TRC_Trace("WOSpawnFromModel", "%u,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f", bone, transform->m[9],
              transform->m[10], transform->m[11], baseVelocity->x, baseVelocity->y, baseVelocity->z,
              velocitySpread->x, velocitySpread->y, velocitySpread->z);
    auto* victim = static_cast<CharacterControl*>(control);
    ModelInstance* body = victim ? victim->instance : nullptr;
    if (!SpawnBoneUsable(body, bone))
        return nullptr;
    ModelInstance* clone = CMB_BonePieceModel(body, int(bone));
    if (!clone)
        return nullptr;
    // The piece shows this bone only: the bones below it leave as pieces of their own.
    for (int i = 0, n = MDL_GetBoneCount(clone); i < n; ++i)
        if (i != int(bone))
            clone->boneStates[i] = 0;

    const Vec3 position{transform->m[9], transform->m[10], transform->m[11]};
    Bod* bod = nullptr;
    WorldObjectControl* piece = nullptr;
    if (!WOCreateAt(&position, int32_t(victim->surface), kSpawnPieceType, &bod, &piece) || !piece) {
        MDL_FreeInstance(clone);
        return nullptr;
    }
    bod->classMask = CMB_PIECE_CLASS;
    piece->instance = clone;
    piece->transform = *transform;
    piece->pose.rotation = SpawnRotationOf(*transform);
    piece->pose.translation = position;
    piece->velocity[0] = baseVelocity->x + SpawnRandom01() * velocitySpread->x;
    piece->velocity[1] = baseVelocity->y + SpawnRandom01() * velocitySpread->y;
    piece->velocity[2] = baseVelocity->z + SpawnRandom01() * velocitySpread->z;
    piece->spin = SpawnRandom01() * kSpawnMaxSpin;
    piece->onPickup = nullptr;  // nothing picks it up while it flies
    piece->lastPosition = position;
    BOD_SetAction(bod, WO_BEHAVIOUR_THROWN);
    body->boneStates[bone] &= ~MDL_BONE_PRESENT;
    return bod;
}
