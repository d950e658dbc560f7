// The game-message receiver: the guards every message passes (sender and receiver slot, bytes,
// length, type, the type's minimum length, the level guard), the dispatch by type over a table of
// 118 cases, and the lookups the cases share. A message shorter than its type's layout is dropped.
#include <array>
#include <cmath>

#include "common/match.h"
#include "net/msg.h"
#include "net/msg_cases.h"
#include "net/msg_catalogue.h"
#include "net/net.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/wo.h"
#include "world/wo_carry.h"
#include "world/ai.h"

namespace {
// The length of the message being dispatched, for the cases whose layout has one exact length.
int g_MsgDispatchLength = 0;

// 'W': a client's attack order, checked whole (length and every index) by the AI's receiver.
void MSG_CaseAttackOrder(int senderSlot, const uint8_t* bytes) {
    AI_ReceiveOrder(senderSlot, bytes, size_t(g_MsgDispatchLength));
}

// Types without a case (and those whose cases are not built yet) return at once.
void MSG_CaseNone(int, const uint8_t*) {}

constexpr std::array<MsgCase, MSG_TYPE_COUNT> MSG_BuildCaseTable() {
    std::array<MsgCase, MSG_TYPE_COUNT> table{};
    for (MsgCase& entry : table)
        entry = &MSG_CaseNone;
    table[0x00] = &MSG_CaseGameSettings;
    table[0x01] = &MSG_CaseLevelLoaded;
    table[0x02] = &MSG_CaseGameEnd;
    table[0x03] = &MSG_CaseGameEndAck;
    table[0x04] = &MSG_CaseChatText;
    table[0x05] = &MSG_CaseRoster;
    table[0x06] = &MSG_CaseSlotReady;
    table[0x07] = &MSG_CaseSlotNotReady;
    table[0x08] = &MSG_CaseReleaseCharacter;
    table[0x09] = &MSG_CaseTakeCharacter;
    table[0x0a] = &MSG_CasePlaySound;
    table[0x0b] = &MSG_CasePlaySoundAt;
    table[0x0c] = &MSG_CaseParticleBurst;
    table[0x0d] = &MSG_CaseSetLevelHalted;
    table[0x0e] = &MSG_CaseKick;
    table[0x0f] = &MSG_CaseMatchEnd;
    table[0x10] = &MSG_CaseFragEvent;
    table[0x11] = &MSG_CaseDetachLimb;
    table[0x13] = &MSG_CaseGibCharacter;
    table[0x14] = &MSG_CaseGibCharacterAt;
    table[0x15] = &MSG_CaseExplosion;
    table[0x16] = &MSG_CaseBoxBurst;
    table[0x17] = &MSG_CaseSpawnObject;
    table[0x18] = &MSG_CaseShockEffect;
    table[0x19] = &MSG_CasePlaceObject;
    table[0x1a] = &MSG_CaseObjectState;
    table[0x1b] = &MSG_CaseFragCounts;
    table[0x1c] = &MSG_CasePlayerFlagOn;
    table[0x1d] = &MSG_CasePlayerFlagOff;
    table[0x1e] = &MSG_CaseCharacterSpeech;
    table[0x1f] = &MSG_CaseLoadPing;
    table[0x20] = &MSG_CaseLoadPong;
    table[0x21] = &MSG_CaseRemoveObject;
    table[0x22] = &MSG_CaseMatchClock;
    table[0x23] = &MSG_CaseLobbyPresent;
    table[0x24] = &MSG_CaseLobbyAllPresent;
    table[0x25] = &MSG_CaseObjectCount;
    table[0x27] = &MSG_CaseDecapitate;
    table[0x57] = &MSG_CaseAttackOrder;
    return table;
}
constexpr std::array<MsgCase, MSG_TYPE_COUNT> kMsgCases = MSG_BuildCaseTable();
}  // namespace

int MSG_Receive(int senderSlot, int receiverSlot, const uint8_t* bytes, int length) {
    if (senderSlot == -1 || receiverSlot == -1 || !bytes || length <= 0)
        return 0;
    const int type = bytes[0];
    if (type >= MSG_TYPE_COUNT)
        return 0;
    const MsgTypeInfo& info = kMsgCatalogue[size_t(type)];
    if (length < info.minLength)
        return 0;
    if (info.levelGuard && !g_Match.inLevel)
        return 0;
    g_MsgDispatchLength = length;
    kMsgCases[size_t(type)](senderSlot, bytes);
    return 0;
}

bool MSG_ReadVec3(const uint8_t* bytes, int offset, Vec3* out) {
    const float x = MSG_ReadF32(bytes, offset), y = MSG_ReadF32(bytes, offset + 4), z = MSG_ReadF32(bytes, offset + 8);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return false;
    *out = Vec3{x, y, z};
    return true;
}

Bod* MSG_ObjectOfId(int id) {
    return MSG_FindObjectByNetId(id);
}

void MSG_AddToInventoryQuietly(Bod* objectBod, Bod* carrierBod) {
    g_WOAnnounce = 0;
    WOAddToInventory(objectBod, carrierBod);
    g_WOAnnounce = 1;
}

const MsgPlayerCache* MSG_CachedPlayer(int index) {
    if (index < 0 || index >= MSG_PLAYERS)
        return nullptr;
    const MsgPlayerCache& entry = g_MsgFrameCache.players[index];
    return entry.bodPresent && entry.bod && entry.bod == g_PlayerBods[index] ? &entry : nullptr;
}

CharacterControl* MSG_CachedControl(int index) {
    const MsgPlayerCache* entry = MSG_CachedPlayer(index);
    return entry && entry->controlPresent && entry->control == BOD_CharacterOf(entry->bod) ? entry->control : nullptr;
}

int MSG_IsSteeredHere(int index) {
    const CharacterControl* control = MSG_CachedControl(index);
    if (!control || control->playerId == -1)
        return 0;
    const int id = control->playerId;
    return MSG_IsLocalPlayerId(id) && MSG_GetPlayerFlag(id) ? 1 : 0;
}
