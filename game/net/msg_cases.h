// The cases of the game-message receiver, one per message type, and the reads they share. The
// dispatch (msg_receive.cpp) runs a case only after the message passed the guards, the type's
// minimum length and its level guard, so a case may read every byte of its type's layout.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/mth.h"

struct Bod;

typedef void (*MsgCase)(int senderSlot, const uint8_t* bytes);

// Field reads at fixed offsets.
inline uint32_t MSG_ReadU32(const uint8_t* bytes, int offset) {
    const uint8_t* p = bytes + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t MSG_ReadI32(const uint8_t* bytes, int offset) {
    return int32_t(MSG_ReadU32(bytes, offset));
}
inline float MSG_ReadF32(const uint8_t* bytes, int offset) {
    const uint32_t bits = MSG_ReadU32(bytes, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
// A byte field where 0xff means none: -1 for 0xff.
inline int MSG_ReadIndex(const uint8_t* bytes, int offset) {
    return bytes[offset] == 0xff ? -1 : int(bytes[offset]);
}
// Three floats; false when one is not finite (no machine sends such a point).
bool MSG_ReadVec3(const uint8_t* bytes, int offset, Vec3* out);

// The frame cache's entry of player index i when it still names the pool's bod (a cache left from
// an earlier level never hands out a bod that has gone); null when the index is outside 0..7 or
// the character is not there. Its control is null unless the cache holds the bod's own record.
struct MsgPlayerCache;
struct CharacterControl;
const MsgPlayerCache* MSG_CachedPlayer(int index);
CharacterControl* MSG_CachedControl(int index);

// The world object of a message's object id (0xff: none), with the announce flag bracket for the
// inventory changes the receiver makes.
Bod* MSG_ObjectOfId(int id);
void MSG_AddToInventoryQuietly(Bod* objectBod, Bod* carrierBod);

// Session, lobby and match messages (msg_session.cpp).
void MSG_CaseGameSettings(int senderSlot, const uint8_t* bytes);
void MSG_CaseLevelLoaded(int senderSlot, const uint8_t* bytes);
void MSG_CaseGameEnd(int senderSlot, const uint8_t* bytes);
void MSG_CaseGameEndAck(int senderSlot, const uint8_t* bytes);
void MSG_CaseChatText(int senderSlot, const uint8_t* bytes);
void MSG_CaseRoster(int senderSlot, const uint8_t* bytes);
void MSG_CaseSlotReady(int senderSlot, const uint8_t* bytes);
void MSG_CaseSlotNotReady(int senderSlot, const uint8_t* bytes);
void MSG_CaseReleaseCharacter(int senderSlot, const uint8_t* bytes);
void MSG_CaseTakeCharacter(int senderSlot, const uint8_t* bytes);
void MSG_CaseKick(int senderSlot, const uint8_t* bytes);
void MSG_CaseMatchEnd(int senderSlot, const uint8_t* bytes);
void MSG_CaseFragCounts(int senderSlot, const uint8_t* bytes);
void MSG_CaseLoadPing(int senderSlot, const uint8_t* bytes);
void MSG_CaseLoadPong(int senderSlot, const uint8_t* bytes);
void MSG_CaseMatchClock(int senderSlot, const uint8_t* bytes);
void MSG_CaseLobbyPresent(int senderSlot, const uint8_t* bytes);
void MSG_CaseLobbyAllPresent(int senderSlot, const uint8_t* bytes);

// World event messages (msg_world.cpp).
void MSG_CasePlaySound(int senderSlot, const uint8_t* bytes);
void MSG_CasePlaySoundAt(int senderSlot, const uint8_t* bytes);
void MSG_CaseParticleBurst(int senderSlot, const uint8_t* bytes);
void MSG_CaseSetLevelHalted(int senderSlot, const uint8_t* bytes);
void MSG_CaseFragEvent(int senderSlot, const uint8_t* bytes);
void MSG_CaseDetachLimb(int senderSlot, const uint8_t* bytes);
void MSG_CaseGibCharacter(int senderSlot, const uint8_t* bytes);
void MSG_CaseGibCharacterAt(int senderSlot, const uint8_t* bytes);
void MSG_CaseExplosion(int senderSlot, const uint8_t* bytes);
void MSG_CaseBoxBurst(int senderSlot, const uint8_t* bytes);
void MSG_CaseSpawnObject(int senderSlot, const uint8_t* bytes);
void MSG_CaseShockEffect(int senderSlot, const uint8_t* bytes);
void MSG_CasePlaceObject(int senderSlot, const uint8_t* bytes);
void MSG_CaseObjectState(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerFlagOn(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerFlagOff(int senderSlot, const uint8_t* bytes);
void MSG_CaseCharacterSpeech(int senderSlot, const uint8_t* bytes);
void MSG_CaseRemoveObject(int senderSlot, const uint8_t* bytes);
void MSG_CaseObjectCount(int senderSlot, const uint8_t* bytes);
void MSG_CaseDecapitate(int senderSlot, const uint8_t* bytes);

// The range checks of values that name something in a table (kept with the cases).
constexpr int MSG_MAX_BURST_PARTICLES = 100;  // a box burst's particle count
constexpr int MSG_FIRST_PHRASE = 1, MSG_LAST_PHRASE = 11;  // spoken phrases

// Shared by the player and NPC cases.
struct AICharacter;
struct ModelInstance;
AICharacter* MSG_CachedAi(int index);             // null unless the cache holds the AI record
ModelInstance* MSG_CachedInstance(int index);     // null unless the cache holds the model instance
// The character of player index i has a control record with a player id that this machine owns.
bool MSG_IsOwnedHere(int index);
// Turns a character to a heading: the control (MDL_SetHeading and its heading) and the AI record's
// heading in degrees (360 minus the heading in degrees, wrapped).
void MSG_TurnCharacter(CharacterControl* control, AICharacter* ai, float heading);
// An animation index from the wire names an animation of the instance's model.
bool MSG_IsAnimationOf(const ModelInstance* instance, int32_t index);
// The action table has MSG_ACTION_COUNT handlers; a larger action from the wire is dropped.
constexpr int MSG_ACTION_COUNT = 101;
// A health value from the wire: false for a value that is not finite or that no 32-bit whole number
// holds; else clamped to 0..most (a player's MSG_PLAYER_MOST_HEALTH, an NPC's MSG_NPC_MOST_HEALTH).
bool MSG_SaneHealth(float value, float most, float* out);
constexpr float MSG_PLAYER_MOST_HEALTH = 64.0f;
// A network game's zombie starts with its variant's 64 and 4 more.
constexpr float MSG_NPC_MOST_HEALTH = 68.0f;
// Gives the character of player index i the world object of id (announce flag cleared) unless one
// of its entries already holds it, then selects the entry that holds it in the control and the
// record (selected entry, the status's copy, received flag). Object id -1 clears the selection.
void MSG_SelectCarried(int index, Bod* ownerBod, int id);
// The bleed effect that action 70 starts on level 12.
void MSG_StartLevelBleed(CharacterControl* control);

// Player state messages (msg_player_state.cpp).
// The animation of one player (0x3f and each entry of 0x40) with its loop mode and speed word;
// hostHold: the host keeps the animation of a remote character that holds its own.
void MSG_ApplyPlayerAnimation(int index, int32_t anim, int loopMode, int speed, bool hostHold);
// Starts the owner's animation that the copy of player `index` did not take while it lay dead,
// once the copy lives again (health above 0); one held for another model instance is dropped.
void MSG_StartHeldAnimation(int index);
void MSG_CasePlayerPlacement(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerPlacementAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseSelectWeapon(int senderSlot, const uint8_t* bytes);
void MSG_CaseSelectWeaponAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseInventory(int senderSlot, const uint8_t* bytes);
void MSG_CaseInventoryAll(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerValueA(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerValueAllA(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerPosition(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerPositionAll(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerOrders(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerOrdersAll(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerOrderE(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerOrderEAll(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerHeading(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerHeadingAll(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerOrderG(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerOrderGAll(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerHealth(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerHealthAll(int senderSlot, const uint8_t* bytes);
void MSG_CasePickupHealth(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerAnimation(int senderSlot, const uint8_t* bytes);

// Player messages (msg_player.cpp).
void MSG_CasePlayerAnimAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseStatusA(int senderSlot, const uint8_t* bytes);
void MSG_CaseStatusAAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseFireProjectile(int senderSlot, const uint8_t* bytes);
void MSG_CaseStatusD(int senderSlot, const uint8_t* bytes);
void MSG_CaseStatusDAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseAmmoRefill(int senderSlot, const uint8_t* bytes);
void MSG_CaseStatusG(int senderSlot, const uint8_t* bytes);
void MSG_CaseStatusGAll(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerDown(int senderSlot, const uint8_t* bytes);
void MSG_CasePlayerDownAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseStatusQ(int senderSlot, const uint8_t* bytes);
void MSG_CaseStatusQAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseSetAction(int senderSlot, const uint8_t* bytes);
void MSG_CaseDropCarried(int senderSlot, const uint8_t* bytes);
void MSG_CaseDropAllItems(int senderSlot, const uint8_t* bytes);
void MSG_CaseOrderPoint(int senderSlot, const uint8_t* bytes);
void MSG_CaseTakeOverNpc(int senderSlot, const uint8_t* bytes);
void MSG_CaseRevivePlayer(int senderSlot, const uint8_t* bytes);
void MSG_CasePositionFlagOff(int senderSlot, const uint8_t* bytes);
void MSG_CasePositionFlagOn(int senderSlot, const uint8_t* bytes);

// NPC messages (msg_npc.cpp).
void MSG_CaseNpcPlace(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcPlaceAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcDown(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcDownAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcGround(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcGroundAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcHeight(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcHeightAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcPosition(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcPositionAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcHeading(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcHeadingAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcAnimWord(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcAnimWordAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcAnim(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcAnimAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseReviveNpc(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcHealth(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcHealthAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcMoveTo(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcMoveToAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcAttack(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcAttackAll(int senderSlot, const uint8_t* bytes);
void MSG_CaseNpcAction(int senderSlot, const uint8_t* bytes);
