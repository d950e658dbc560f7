// The helpers the combat files share: bone placement, local sounds, message indexes.
#include <cstring>

#include "common/match.h"
#include "engine/mdl.h"
#include "net/net.h"
#include "world/act_support.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/cmb_internal.h"

bool CMB_BoneWorld(const ModelInstance* instance, const Pose* pose, const Matrix34* transform, int bone,
                   Matrix34* outMatrix, Pose* outPose) {
    // A null instance, a non-skinned model or a bone outside 0..count-1 returns false with neither
    // output written. That includes a failed name lookup that gives a negative bone.
    if (!instance || instance->kind != MDL_KIND_SKINNED || bone < 0 || bone >= MDL_GetBoneCount(instance))
        return false;
    const SkinnedModel* m = instance->model.skinned;
    Matrix34 matrix = *transform;
    // The pose's orientation at the transform's position (the record's pose may lag behind).
    const Pose orientation = {pose->rotation, Vec3{transform->m[9], transform->m[10], transform->m[11]}};
    Pose bonePose = orientation;
    if (m->flags & MDL_SKIN_QUAT_KEYS) {
        MDL_GetBoneTransformQ(instance, instance->frame, bone, &orientation, &matrix, &bonePose);
    } else {
        MDL_GetBoneMatrix(instance, instance->frame, bone, transform, &matrix);
        bonePose.translation = Vec3{matrix.m[9], matrix.m[10], matrix.m[11]};
    }
    // Either output pointer may be null when the caller needs only the other.
    if (outMatrix)
        *outMatrix = matrix;
    if (outPose)
        *outPose = bonePose;
    return true;
}

bool CMB_NamedBonePosition(const CharacterControl* control, const char* name, Vec3* out) {
    // A missing bone name needs no test here, since CMB_BoneWorld rejects the out-of-range index.
    if (!control || !control->instance)
        return false;
    const int bone = MDL_FindBone(control->instance, name);
    Matrix34 matrix;
    if (!CMB_BoneWorld(control->instance, &control->pose, &control->transform, bone, &matrix, nullptr))
        return false;
    *out = Vec3{matrix.m[9], matrix.m[10], matrix.m[11]};
    return true;
}

void CMB_PlayLocal(const CharacterControl* control, SoundId sound, const Vec3& at) {
    // In a network game a character that is not local plays nothing on this machine.
    if (ACT_IsNetworkGame() && !ACT_IsLocal(control))
        return;
    const float position[3] = {at.x, at.y, at.z};
    SND_PlayAt(sound, position, CMB_VOLUME, CMB_SOUND_RADIUS);
}

// A null bod, or one found in neither table, leaves isPlayer as unknownFlag and index as 0xFF. The
// player slots are searched first, so a bod in both tables reports as a player.
void CMB_MessageIndex(const Bod* bod, uint8_t unknownFlag, uint8_t* isPlayer, uint8_t* index) {
    *isPlayer = unknownFlag;
    *index = 0xFF;
    if (!bod)
        return;
    for (int i = 0; i < BOD_PLAYER_SLOTS; ++i)
        if (g_PlayerBods[i] == bod) {
            *isPlayer = 1;
            *index = uint8_t(i);
            return;
        }
    for (int i = 0; i < BOD_NET_NPCS; ++i)
        if (g_NpcBods[i] == bod) {
            *isPlayer = 0;
            *index = uint8_t(i);
            return;
        }
}

void CMB_Broadcast(const uint8_t* bytes, int length) {
    // Every combat message goes out under the local player's slot.
    NET_Broadcast(APP_GetLocalPlayerSlot(), bytes, length);
}
