// The bone effect routines that the draws call when they visit a bone: shock sparks, bleeding,
// a held object drawn at the bone, and the capture of the bone's world matrix.
#include "world/mdl_world.h"
#include "engine/mdl_internal.h"
#include "plat.h"
#include "world/cam.h"
#include "world/clk.h"
#include "world/ptc.h"
#include "world/wo.h"

namespace {

constexpr int kShockSparks = 3;

// The translation is read from elements 9 to 11 of the matrix.
Vec3 Origin(const Matrix34* m) { return {m->m[9], m->m[10], m->m[11]}; }

// Unit direction from the parent's origin to the bone's origin, in the world.
Vec3 BoneDirection(const Matrix34* parent, const Matrix34* bone) {
    return MDL_Direction(MDL_ToWorld(Origin(parent)), MDL_ToWorld(Origin(bone)));
}

// The deadline is stored as intptr_t because the same per-bone slot holds a pointer for
// attachments; the check passes once the game clock's milliseconds reach it.
bool Passed(intptr_t until) { return intptr_t(g_GameClock.nowMs) >= until; }

}  // namespace

int32_t MDL_ShockEffect(float*, const Matrix34* parentMatrix, uint32_t, int32_t, ModelInstance* instance, int32_t bone,
                        const Matrix34* boneMatrix) {
    const ModelBone& b = instance->model.skinned->bones[bone];
    if (b.vertexCount > 0) {
        const Vec3 direction = BoneDirection(parentMatrix, boneMatrix);
        for (int k = 0; k < kShockSparks; ++k) {
            // Each spark starts at a random vertex of the bone, an index in [0, vertexCount).
            const Vec3& v = b.vertices[plat::rand() % b.vertexCount];
            Vec3 view;
            // The vertex is placed by the bone matrix and then mapped to the world, so sparks
            // follow the animated bone.
            MTH_TransformPoint(&view, &v, boneMatrix);
            const Vec3 world = MDL_ToWorld(view);
            PTC_EmitShortBurst(&world, &direction, 1, 0);  // one spark (count, kind)
        }
    }
    // A deadline of 0 keeps the shock running on every visit; otherwise the bone's effect entry is
    // cleared once the deadline has passed.
    const intptr_t until = instance->boneEffectUntil[bone];
    if (until != 0 && Passed(until)) instance->boneEffects[bone] = nullptr;
    return 1;
}

int32_t MDL_BleedEffect(float*, const Matrix34* parentMatrix, uint32_t, int32_t, ModelInstance* instance, int32_t bone,
                        const Matrix34* boneMatrix) {
    const ModelBone& b = instance->model.skinned->bones[bone];
    if (b.vertexCount > 0) {
        const Vec3 origin = MDL_ToWorld(Origin(boneMatrix));
        const Vec3 direction = BoneDirection(parentMatrix, boneMatrix);
        PTC_EmitBurst(&origin, &direction, 9, 3);
    }
    // Unlike the shock, there is no zero test here, so any deadline not yet reached keeps the
    // bleed.
    if (Passed(instance->boneEffectUntil[bone])) instance->boneEffects[bone] = nullptr;
    return 1;
}

int32_t MDL_AttachmentEffect(float* vertexBuffer, const Matrix34*, uint32_t flags, int32_t, ModelInstance* instance,
                             int32_t bone, const Matrix34* boneMatrix) {
    // For attachments, the deadline slot holds the held object's control record; 0 means nothing
    // is held.
    auto* held = reinterpret_cast<WorldObjectControl*>(instance->boneEffectUntil[bone]);
    if (!held) return 1;
    if (ModelInstance* model = held->instance) {
        // A skinned held model is drawn with the shared bone pose when one is set; otherwise it is
        // drawn at the bone matrix.
        if (model->kind == MDL_KIND_SKINNED && g_EffectBonePose)
            MDL_DrawInstanceQuat(vertexBuffer, model, g_EffectBonePose, flags);
        else
            MDL_DrawInstance(vertexBuffer, model, boneMatrix, flags);
    }
    // Records where the object is held, as the camera state combined with the bone matrix.
    MTH_MatrixMultiply(&held->transform, CAM_GetState(), boneMatrix);
    return 1;
}

int32_t MDL_CaptureEffect(float*, const Matrix34*, uint32_t, int32_t, ModelInstance* instance, int32_t,
                          const Matrix34* boneMatrix) {
    MTH_MatrixMultiply(&instance->attachMatrix, CAM_GetState(), boneMatrix);
    return 1;
}
