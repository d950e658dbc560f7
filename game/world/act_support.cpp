// What the character actions share (see act_support.h).
#include "world/act_support.h"

#include <strings.h>

#include "common/match.h"
#include "engine/anm.h"
#include "engine/mdl.h"
#include "net/msg.h"
#include "net/net.h"
#include "world/game_frame.h"

namespace {
// Game type that APP_GetMultiplayerGameType must report for ACT_ZombiePlayerMode to hold.
constexpr int32_t kZombieGameType = 6;
// Health ACT_Health gives a character without an AI record, so ACT_KeepsAnimation stays false for
// it.
constexpr float kLivingHealth = 64.0f;

// The model's animations and their number (a rigid model that stores none has one default).
const ModelAnimation* Animations(const ModelInstance* instance, int32_t* count) {
    *count = 0;
    // A null instance gives null with count 0, so the callers' searches and lookups find nothing.
    if (!instance)
        return nullptr;
    // Any kind other than skinned is read through the rigid member of the model union.
    const bool skinned = instance->kind == MDL_KIND_SKINNED;
    const int32_t stored = skinned ? instance->model.skinned->animationCount : instance->model.rigid->animationCount;
    *count = stored > 0 ? stored : 1;
    return skinned ? instance->model.skinned->animations : instance->model.rigid->animations;
}

const ModelAnimation* CurrentAnimation(const ModelInstance* instance) {
    int32_t count = 0;
    const ModelAnimation* animations = Animations(instance, &count);
    // Indices outside 0..count-1 give null. For example, with 3 animations an index of 3 or -1 has
    // no current animation.
    if (!animations || instance->animation < 0 || instance->animation >= count)
        return nullptr;
    return &animations[instance->animation];
}
}  // namespace

AICharacter* ACT_AiOf(const CharacterControl* control) {
    return control ? static_cast<AICharacter*>(control->ai) : nullptr;
}

float ACT_Health(const CharacterControl* control) {
    const AICharacter* ai = ACT_AiOf(control);
    return ai ? ai->health : kLivingHealth;
}

bool ACT_IsNetworkGame() {
    return APP_IsMultiplayerGame() != 0;
}

bool ACT_IsLocal(const CharacterControl* control) {
    // Outside a network game this is false for every character.
    return ACT_IsNetworkGame() && MSG_IsLocalPlayerId(control->playerId) != 0;
}

bool ACT_IsRemoteCopy(const Bod* bod, const CharacterControl* control) {
    // A remote copy needs the player class, a player id of 0 or more, a network game and a
    // non-local owner. It is then a copy when there is no AI record or the AI does not drive it.
    if (!bod || !control || bod->classMask != BOD_CLASS_PLAYER || control->playerId < 0 || ACT_IsLocal(control) ||
        !ACT_IsNetworkGame())
        return false;
    const AICharacter* ai = ACT_AiOf(control);
    return !ai || ai->aiDrives == 0;
}

bool ACT_ZombiePlayerMode(const CharacterControl* control) {
    return ACT_IsNetworkGame() && APP_GetMultiplayerGameType() == kZombieGameType && NET_IsHost() &&
           ACT_IsLocal(control);
}

bool ACT_WearsAltSkin(const CharacterControl* control) {
    // The skins are compared as pointers. A null altSkin never counts as worn.
    return control && control->instance && control->altSkin && control->instance->skin == control->altSkin;
}

bool ACT_KeepsAnimation(const CharacterControl* control) {
    return ACT_IsNetworkGame() && ACT_Health(control) < 1.0f;
}

void ACT_SetAiDrives(CharacterControl* control, int32_t drives) {
    if (AICharacter* ai = ACT_AiOf(control))
        ai->aiDrives = drives;
}

void ACT_TurnByCommand(const CharacterControl* control, float rate) {
    // Any other command value turns nothing. The turn applies to g_ActiveSlot's player, not to the
    // character passed in.
    if (control->turnCommand == 1)
        ACT_TurnPlayer(g_ActiveSlot, -rate);
    else if (control->turnCommand == 2)
        ACT_TurnPlayer(g_ActiveSlot, rate);
}

void ACT_Play(CharacterControl* control, const char* animation, int32_t loop) {
    ANM_SetByName(control->instance, animation, loop);
}

bool ACT_IsPlaying(const CharacterControl* control, const char* animation) {
    const ModelAnimation* current = CurrentAnimation(control->instance);
    return current && strcasecmp(current->name, animation) == 0;
}

bool ACT_AnimationEnded(const CharacterControl* control) {
    // A null instance never counts as ended. ACT_SetFrameMs sets the value this reads.
    return control->instance && control->instance->frameMs == 0;
}

void ACT_SetFrameMs(CharacterControl* control, int32_t ms) {
    if (control->instance)
        control->instance->frameMs = ms;
}

int ACT_FindAnimation(const CharacterControl* control, const char* animation) {
    int32_t count = 0;
    const ModelAnimation* animations = Animations(control->instance, &count);
    // The search is linear and ignores case, so among duplicate names the lowest index wins.
    for (int32_t i = 0; animations && i < count; ++i)
        if (strcasecmp(animations[i].name, animation) == 0)
            return i;
    return -1;
}

int32_t ACT_LastFrameOffset(const CharacterControl* control) {
    const ModelAnimation* current = CurrentAnimation(control->instance);
    // For example, firstFrame 10 and lastFrame 25 give 15.
    return current ? current->lastFrame - current->firstFrame : 0;
}

void ACT_SetCallbackAt(Bod* bod, CharacterControl* control, int32_t offset, int32_t (*callback)(uintptr_t)) {
    const ModelAnimation* current = CurrentAnimation(control->instance);
    // An offset that passes the last frame installs nothing. With frames 10..25, offset 15 lands
    // on frame 25 and offset 16 is dropped.
    if (!current || current->firstFrame + offset > current->lastFrame)
        return;
    // The bod's address becomes the word passed to the callback.
    ANM_SetFrameCallback(control->instance, current->firstFrame + offset, callback, reinterpret_cast<uintptr_t>(bod));
}

uint32_t ACT_SelectedType(const CharacterControl* control) {
    const uint32_t slot = control->selectedSlot;
    // Slot 0 (bare hands) and any slot outside the item slots give ACT_NO_ITEM.
    if (slot == 0 || slot >= uint32_t(ACT_ITEM_SLOTS))
        return ACT_NO_ITEM;
    return control->items[slot].itemType;
}

bool ACT_HasSelectedObject(const CharacterControl* control) {
    const uint32_t slot = control->selectedSlot;
    // Only a non-null itemBod is required here; whether the bod has an object is not checked.
    return slot != 0 && slot < uint32_t(ACT_ITEM_SLOTS) && control->items[slot].itemBod != nullptr;
}

int32_t ACT_FrameOffset(const CharacterControl* control) {
    const ModelAnimation* current = CurrentAnimation(control->instance);
    // The offset is measured from the animation's first frame. For example, frame 13 of an
    // animation starting at 10 gives 3.
    return current ? control->instance->frame - current->firstFrame : 0;
}

void ACT_RemoveFrameCallbacks(CharacterControl* control) {
    const ModelAnimation* current = CurrentAnimation(control->instance);
    if (!current)
        return;
    // The range is inclusive, so the last frame's callback is cleared too.
    for (int32_t frame = current->firstFrame; frame <= current->lastFrame; ++frame)
        ANM_SetFrameCallback(control->instance, frame, nullptr, 0);
}

bool ACT_ArmsCanHold(const CharacterControl* control, bool twoHands) {
    const ModelInstance* instance = control->instance;
    if (!instance || instance->kind != MDL_KIND_SKINNED || !instance->boneStates)
        return true;  // a rigid body has no limbs to lose
    const SkinnedModel* model = instance->model.skinned;
    const auto present = [&](int named) {
        const int32_t bone = model->namedBones[named];
        // A named bone index outside 0..boneCount-1 counts as absent, and so does a bone whose
        // state word is 0.
        return bone >= 0 && bone < model->boneCount && instance->boneStates[bone] != 0;
    };
    if (!present(MDL_BONE_RUARM) || !present(MDL_BONE_RFARM) || !present(MDL_BONE_RHAND))
        return false;
    // Only the first letter of the model name decides, in either case.
    const bool male = model->name[0] == 'm' || model->name[0] == 'M';
    if (!twoHands && !male)
        return true;
    // A two-handed hold, or any hold by the male model, also needs the left upper arm, forearm and
    // hand.
    return present(MDL_BONE_LUARM) && present(MDL_BONE_LFARM) && present(MDL_BONE_LHAND);
}
