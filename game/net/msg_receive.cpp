// The game-message receiver: the guards every message passes (sender and receiver slot, bytes,
// length, type, the type's minimum length, the level guard), the dispatch by type over a table of
// 118 cases, and the lookups the cases share. A message shorter than its type's layout is dropped.
#include <array>
#include <cmath>
#include <vector>

#include "common/match.h"
#include "net/msg.h"
#include "net/msg_cases.h"
#include "net/msg_catalogue.h"
#include "net/msg_frame.h"
#include "net/net.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/wo.h"
#include "world/wo_carry.h"
#include "world/ai.h"

namespace {
// The length of the message being dispatched, for the cases whose layout has one exact length.
int g_MsgDispatchLength = 0;

// Level messages held until this machine's level runs (MSG_ReceiveHeld). The bound keeps a
// peer that floods a waiting machine from growing it without end: a wait gives up after a minute,
// and a minute of another machine's frames sends far fewer.
struct HeldMessage {
    int senderSlot;
    int receiverSlot;
    std::vector<uint8_t> bytes;
};
std::vector<HeldMessage> g_HeldMessages;
constexpr size_t kHeldMessagesMax = 65536;
constexpr int kLoadPingType = 0x1f;
// The host's match end applies outside a level too, but one that comes while this machine waits at
// a level start is the end of the level about to run (the host's level ran on, and its match
// ended, before this machine read the host's load): applied at once, the level start's reset of
// the match would take it back, and this machine would play on alone. It is held with the level
// messages.
constexpr int kMatchEndType = 0x0f;
constexpr int kStatusDType = 0x44;     // a client's attack request
constexpr int kStatusDAllType = 0x45;  // the same for all eight players
// Set while a frame update runs whose character cache was built outside a level: the level has
// started inside it, and a level message would find none of its characters.
bool g_LevelNotBuilt = false;

// A sender slot that the level start's barrier counts as loaded. A slot outside the table has no
// mark: its messages are taken as they always were.
bool MSG_SenderLoaded(int senderSlot) {
    if (senderSlot < 0 || senderSlot >= int(std::size(g_Match.slotLoaded)))
        return true;
    return g_Match.slotLoaded[senderSlot] != 0;
}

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
    table[0x28] = &MSG_CasePlayerPlacement;
    table[0x29] = &MSG_CasePlayerPlacementAll;
    table[0x2c] = &MSG_CaseSelectWeapon;
    table[0x2d] = &MSG_CaseSelectWeaponAll;
    table[0x2e] = &MSG_CaseInventory;
    table[0x2f] = &MSG_CaseInventoryAll;
    table[0x30] = &MSG_CasePlayerValueA;
    table[0x31] = &MSG_CasePlayerValueAllA;
    table[0x32] = &MSG_CasePlayerPosition;
    table[0x33] = &MSG_CasePlayerPositionAll;
    table[0x34] = &MSG_CasePlayerOrders;
    table[0x35] = &MSG_CasePlayerOrdersAll;
    table[0x36] = &MSG_CasePlayerOrderE;
    table[0x37] = &MSG_CasePlayerOrderEAll;
    table[0x38] = &MSG_CasePlayerHeading;
    table[0x39] = &MSG_CasePlayerHeadingAll;
    table[0x3a] = &MSG_CasePlayerOrderG;
    table[0x3b] = &MSG_CasePlayerOrderGAll;
    table[0x3c] = &MSG_CasePlayerHealth;
    table[0x3d] = &MSG_CasePlayerHealthAll;
    table[0x3e] = &MSG_CasePickupHealth;
    table[0x3f] = &MSG_CasePlayerAnimation;
    table[0x40] = &MSG_CasePlayerAnimAll;
    table[0x41] = &MSG_CaseStatusA;
    table[0x42] = &MSG_CaseStatusAAll;
    table[0x43] = &MSG_CaseFireProjectile;
    table[0x44] = &MSG_CaseStatusD;
    table[0x45] = &MSG_CaseStatusDAll;
    table[0x46] = &MSG_CaseAmmoRefill;
    table[0x47] = &MSG_CaseStatusG;
    table[0x48] = &MSG_CaseStatusGAll;
    table[0x4d] = &MSG_CasePlayerDown;
    table[0x4e] = &MSG_CasePlayerDownAll;
    table[0x51] = &MSG_CaseStatusQ;
    table[0x52] = &MSG_CaseStatusQAll;
    table[0x53] = &MSG_CaseSetAction;
    table[0x54] = &MSG_CaseDropCarried;
    table[0x55] = &MSG_CaseDropAllItems;
    table[0x56] = &MSG_CaseOrderPoint;
    table[0x57] = &MSG_CaseAttackOrder;
    table[0x58] = &MSG_CaseTakeOverNpc;
    table[0x59] = &MSG_CaseRevivePlayer;
    table[0x5a] = &MSG_CasePositionFlagOff;
    table[0x5b] = &MSG_CasePositionFlagOn;
    table[0x5c] = &MSG_CaseNpcPlace;
    table[0x5d] = &MSG_CaseNpcPlaceAll;
    table[0x5e] = &MSG_CaseNpcDown;
    table[0x5f] = &MSG_CaseNpcDownAll;
    table[0x62] = &MSG_CaseNpcGround;
    table[0x63] = &MSG_CaseNpcGroundAll;
    table[0x64] = &MSG_CaseNpcHeight;
    table[0x65] = &MSG_CaseNpcHeightAll;
    table[0x66] = &MSG_CaseNpcPosition;
    table[0x67] = &MSG_CaseNpcPositionAll;
    table[0x68] = &MSG_CaseNpcHeading;
    table[0x69] = &MSG_CaseNpcHeadingAll;
    table[0x6a] = &MSG_CaseNpcAnimWord;
    table[0x6b] = &MSG_CaseNpcAnimWordAll;
    table[0x6c] = &MSG_CaseNpcAnim;
    table[0x6d] = &MSG_CaseNpcAnimAll;
    table[0x6e] = &MSG_CaseReviveNpc;
    table[0x6f] = &MSG_CaseNpcHealth;
    table[0x70] = &MSG_CaseNpcHealthAll;
    table[0x71] = &MSG_CaseNpcMoveTo;
    table[0x72] = &MSG_CaseNpcMoveToAll;
    table[0x73] = &MSG_CaseNpcAttack;
    table[0x74] = &MSG_CaseNpcAttackAll;
    table[0x75] = &MSG_CaseNpcAction;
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
    if ((info.levelGuard || type == kMatchEndType) && MSG_HoldsLevelMessage(type)) {
        // While this machine waits at a level's start, a machine that has not yet said that it
        // loaded the level may still play the level before (the end screen of the last match):
        // an attack request (status word D, in its single or its all form, which carries
        // nothing else) it sends there would fire in the new level. The other messages are
        // held: a machine whose load message came before this machine's wait began is not
        // marked loaded, and what it sends of the new level must not be lost.
        if ((type == kStatusDType || type == kStatusDAllType) && !g_Match.inLevel && !MSG_SenderLoaded(senderSlot))
            return 0;
        if (g_HeldMessages.size() < kHeldMessagesMax)
            g_HeldMessages.push_back({senderSlot, receiverSlot, std::vector<uint8_t>(bytes, bytes + length)});
        return 0;
    }
    if (info.levelGuard && !g_Match.inLevel)
        return 0;
    g_MsgDispatchLength = length;
    // A received message applies what another machine did: that machine played its pickup, drop
    // and reload sounds and announced its inventory changes, so none of it happens again here.
    g_WOAnnounce = 0;
    kMsgCases[size_t(type)](senderSlot, bytes);
    g_WOAnnounce = 1;
    return 0;
}

bool MSG_HoldsLevelMessage(int type) {
    if (type == kLoadPingType)
        return false;
    return g_Match.inLevel ? g_LevelNotBuilt : g_Match.awaitingLoad != 0;
}

void MSG_BeginHolding(bool levelBuilt) {
    g_LevelNotBuilt = !levelBuilt;
    // A level that never ran (its start gave up, or it was left) takes its messages along.
    if (!levelBuilt && !g_Match.inLevel && !g_Match.awaitingLoad)
        g_HeldMessages.clear();
}

void MSG_ReceiveHeld() {
    std::vector<HeldMessage> held;
    held.swap(g_HeldMessages);
    // Each is received as it came; one that is level-guarded applies, as the level now runs.
    for (const HeldMessage& m : held)
        MSG_Receive(m.senderSlot, m.receiverSlot, m.bytes.data(), int(m.bytes.size()));
}

void MSG_EndStartFrame() {
    g_LevelNotBuilt = false;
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
    const int32_t announce = g_WOAnnounce;
    g_WOAnnounce = 0;
    WOAddToInventory(objectBod, carrierBod);
    g_WOAnnounce = announce;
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
