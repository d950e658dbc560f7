// What the combat files share: a bone's world placement, the sounds of shots and blows, the index
// of a character in the game messages, and the body-part bookkeeping of the detachment code.
#pragma once
#include <cstdint>

#include "common/mth.h"
#include "shell/snd.h"

struct Bod;
struct CharacterControl;
struct ModelInstance;
struct WorldObjectControl;

// The bone's world matrix and pose for the record's current frame: quaternion-key models by the
// record's pose, matrix-key models by its transform. False when the instance has no such bone.
bool CMB_BoneWorld(const ModelInstance* instance, const Pose* pose, const Matrix34* transform, int bone,
                   Matrix34* outMatrix, Pose* outPose);
// The world position of a named bone of a character; false when its model has none.
bool CMB_NamedBonePosition(const CharacterControl* control, const char* name, Vec3* out);
// Plays a sound at a point (volume 90, radius 1500); in a network game only for a character this
// machine owns.
void CMB_PlayLocal(const CharacterControl* control, SoundId sound, const Vec3& at);
// Message bytes 1 and 2 naming a character: 1 for one of the 8 player bods, 0 for one of the first
// 20 NPC bods (index 0xFF when neither holds it, the flag then unknownFlag).
void CMB_MessageIndex(const Bod* bod, uint8_t unknownFlag, uint8_t* isPlayer, uint8_t* index);
// A clone of a skinned body's model rooted at the bone, with the body's bone words and the bone
// marked detached: the model of a piece torn from the body. Null for another model or a bone it
// does not have.
ModelInstance* CMB_BonePieceModel(const ModelInstance* body, int bone);
// Sends a combat message from this machine's slot.
void CMB_Broadcast(const uint8_t* bytes, int length);

// Sound ids and volumes of the combat code.
constexpr SoundId CMB_SOUND_CLUB = 0x10040;
constexpr SoundId CMB_SOUND_DECAPITATE = 0x10056;
constexpr int CMB_VOLUME = 90;
constexpr float CMB_SOUND_RADIUS = 1500.0f;
