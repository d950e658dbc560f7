// Bone and bounds queries: a bone by name, a bone's world transform (walking only the path from
// the root bone, which the depth-first numbering of bones makes possible without a search), key
// boxes, radii, the current bounds and their lowest corner, and the quick sphere tests.
#include <cmath>
#include <strings.h>

#include "engine/mdl_internal.h"

namespace {

// Only a non-null instance of the skinned kind passes. Each skinned query checks this first, so a
// rigid instance never has its model read as a SkinnedModel.
bool Skinned(const ModelInstance* instance) { return instance && instance->kind == MDL_KIND_SKINNED; }

// This expects an instance that Skinned has already accepted. Both ranges are half-open: frame in
// [0, frameCount) and bone in [0, boneCount).
bool InRange(const ModelInstance* instance, int32_t frame, int32_t bone) {
    const SkinnedModel* m = instance->model.skinned;
    return frame >= 0 && frame < m->frameCount && bone >= 0 && bone < m->boneCount;
}

// Walks from the root bone towards target, calling step(bone) for each bone on the way (the
// target included). False when a bone without children ends the walk first.
template <typename Step>
bool WalkPath(const SkinnedModel* m, int32_t root, int32_t target, Step step) {
    // Children are listed in ascending slot order, and child i's subtree spans the slots from
    // children[i] up to, but not including, children[i+1]. For example, with children {1, 5, 9}
    // and target 7, child 1 fails (7 is not below 5) and child 5 matches (5 < 7 < 9). A target of
    // 12 matches no child, so the walk falls through to the last child, 9.
    int32_t bone = root;
    for (;;) {
        step(bone);
        if (bone == target) return true;
        const ModelBone& b = m->bones[bone];
        // A leaf reached before the target ends the walk with false, and the callers then leave
        // their outputs untouched.
        if (b.childCount == 0) return false;
        // A child's subtree spans the slots from it up to the next child.
        int32_t next = b.children[b.childCount - 1];
        // The loop stops one short of childCount, so children[i + 1] always exists.
        for (int32_t i = 0; i + 1 < b.childCount; ++i) {
            const int32_t c = b.children[i];
            if (c == target || (c < target && target < b.children[i + 1])) {
                next = c;
                break;
            }
        }
        bone = next;
    }
}

}  // namespace

// The search is a case-insensitive linear scan, and the first match wins when names repeat. It
// returns -1 for a null or rigid instance or a null name.
int MDL_FindBone(const ModelInstance* instance, const char* name) {
    if (!Skinned(instance) || !name) return -1;
    const SkinnedModel* m = instance->model.skinned;
    for (int32_t i = 0; i < m->boneCount; ++i)
        if (strcasecmp(m->bones[i].name, name) == 0) return i;
    return -1;
}

int MDL_GetBoneCount(const ModelInstance* instance) {
    return Skinned(instance) && instance->model.skinned ? instance->model.skinned->boneCount : 0;
}

int MDL_GetAnimationCount(const ModelInstance* instance) {
    if (!instance) return 0;
    if (Skinned(instance)) return instance->model.skinned ? instance->model.skinned->animationCount : 0;
    if (instance->kind == MDL_KIND_RIGID && instance->model.rigid)
        return instance->model.rigid->animationCount > 0 ? instance->model.rigid->animationCount : 1;
    return 0;
}

void MDL_GetBoneTransformQ(const ModelInstance* instance, int32_t frame, int32_t bone, const Pose* orientation,
                           Matrix34* outMatrix, Pose* outPose) {
    if (!Skinned(instance) || !orientation || !InRange(instance, frame, bone)) return;
    const SkinnedModel* m = instance->model.skinned;
    // This works only on quaternion-key models with a valid root bone; matrix-key models go
    // through MDL_GetBoneMatrix.
    if (!(m->flags & MDL_SKIN_QUAT_KEYS) || instance->rootBone < 0 || instance->rootBone >= m->boneCount) return;
    // The walk carries the conjugated orientation; the bone's matrix is the transposed matrix of
    // its walk pose, and the pose handed back is conjugated to the true orientation again.
    Pose pose = *orientation;
    MDL_QuatConjugate(&pose.rotation);
    Matrix34 matrix;
    MTH_PoseToMatrixTransposed(&pose, &matrix);
    const bool reached = WalkPath(m, instance->rootBone, bone, [&](int32_t b) {
        const Pose& key = m->bones[b].quatKeys[frame].pose;
        Pose next;
        MTH_QuatMultiply(&key.rotation, &pose.rotation, &next.rotation);
        MTH_TransformPoint(&next.translation, &key.translation, &matrix);
        pose = next;
        MTH_PoseToMatrixTransposed(&pose, &matrix);
    });
    // When the target cannot be reached, neither output is written.
    if (!reached) return;
    if (outMatrix) *outMatrix = matrix;
    if (outPose) {
        *outPose = pose;
        // The walk pose is conjugated, so the returned pose is conjugated back to the true
        // orientation.
        MDL_QuatConjugate(&outPose->rotation);
    }
}

void MDL_GetBoneMatrix(const ModelInstance* instance, int32_t frame, int32_t bone, const Matrix34* baseMatrix,
                       Matrix34* outMatrix) {
    if (!Skinned(instance) || !baseMatrix || !InRange(instance, frame, bone)) return;
    const SkinnedModel* m = instance->model.skinned;
    // This is the mirror of the quaternion case: only matrix-key models are handled here.
    if ((m->flags & MDL_SKIN_QUAT_KEYS) || instance->rootBone < 0 || instance->rootBone >= m->boneCount) return;
    Matrix34 matrix = *baseMatrix;
    const bool reached = WalkPath(m, instance->rootBone, bone, [&](int32_t b) {
        // Each key is multiplied on the right, parent x key, starting from baseMatrix, so the root
        // bone's own key is applied as well.
        MTH_MatrixMultiply(&matrix, &matrix, &m->bones[b].matrixKeys[frame].matrix);
    });
    if (reached && outMatrix) *outMatrix = matrix;
}

void MDL_GetBoneBounds(const ModelInstance* instance, int32_t frame, int32_t bone, Vec3* outMin, Vec3* outMax) {
    if (!Skinned(instance) || !InRange(instance, frame, bone)) return;
    const SkinnedModel* m = instance->model.skinned;
    // The quantised key box of the bone at this frame is decoded with the model's scale and
    // offset.
    if (outMin) *outMin = MDL_Decode(MDL_KeyBoxMin(m, bone, frame), m->scale, m->offset);
    if (outMax) *outMax = MDL_Decode(MDL_KeyBoxMax(m, bone, frame), m->scale, m->offset);
}

float MDL_GetBoneRadius(const ModelInstance* instance, int32_t bone) {
    // A rigid instance or an out-of-range bone gives 0.
    if (!Skinned(instance) || bone < 0 || bone >= instance->model.skinned->boneCount) return 0.0f;
    return instance->model.skinned->bones[bone].radius;
}

void MDL_GetCurrentBounds(const ModelInstance* instance, Vec3* outMin, Vec3* outMax) {
    if (!instance) return;
    if (instance->kind == MDL_KIND_SKINNED) {
        // A skinned model's bounds are its root bone's key box at the current frame.
        MDL_GetBoneBounds(instance, instance->frame, instance->rootBone, outMin, outMax);
        return;
    }
    const RigidModel* m = instance->model.rigid;
    const ModelFrame& f = m->frames[instance->frame];
    if (outMin) *outMin = MDL_Decode(f.boxMin, m->scale, m->offset);
    if (outMax) *outMax = MDL_Decode(f.boxMax, m->scale, m->offset);
}

void MDL_GetLowestCorner(const ModelInstance* instance, const Matrix34* matrix, Vec3* out) {
    if (!instance || !matrix || !out) return;
    Vec3 lo{0, 0, 0}, hi{0, 0, 0};
    MDL_GetCurrentBounds(instance, &lo, &hi);
    // The search starts from the matrix translation, so the result is never higher than the model
    // origin. If the bounds were not written, lo and hi stay zero and every corner lands on the
    // origin.
    Vec3 best{matrix->m[9], matrix->m[10], matrix->m[11]};
    for (int k = 0; k < 8; ++k) {
        const Vec3 corner{(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
        Vec3 p;
        MTH_TransformPoint(&p, &corner, matrix);
        // Strict comparison keeps the earlier point on ties. For example, a box with y in [-2, 3]
        // under a translation-only matrix at y = 10 gives corners at y 8 and 13, so the result has
        // y = 8.
        if (p.y < best.y) best = p;
    }
    *out = best;
}

float MDL_GetRadius(const ModelInstance* instance) {
    if (!instance) return 0.0f;
    return instance->kind == MDL_KIND_RIGID ? instance->model.rigid->radius : instance->model.skinned->radius;
}

int MDL_TestSphereBounds(const ModelInstance* instance, const Matrix34* matrix, const Vec3* point, float extraRadius) {
    if (!instance || !matrix || !point) return -1;
    const float dx = point->x - matrix->m[9], dy = point->y - matrix->m[10], dz = point->z - matrix->m[11];
    // The result is 0 when the point lies within radius + extraRadius of the matrix translation,
    // and -1 otherwise. For example, with radius 50 and extraRadius 10, a point 55 away gives 0.
    return std::sqrt(dx * dx + dy * dy + dz * dz) <= MDL_GetRadius(instance) + extraRadius ? 0 : -1;
}

int MDL_TestPointBounds(const ModelInstance* instance, const Matrix34* matrix, const Vec3* point) {
    return MDL_TestSphereBounds(instance, matrix, point, 0.0f);
}
