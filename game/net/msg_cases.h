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
