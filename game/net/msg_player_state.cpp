// The receiver's player state cases 0x28..0x3f: placement, selected weapon, inventory, valueA, the
// order and status words, positions, headings, health, health pick-ups and animation of the eight
// players. Each value goes into the player's record and, where the character is there, onto it.
// Whose word counts: a machine keeps its own directly steered character against small
// corrections, the host keeps the health of its own characters, and dead characters always follow.
#include <cmath>

#include "common/match.h"
#include "engine/anm.h"
#include "engine/landscape_query.h"
#include "engine/mdl.h"
#include "net/msg.h"
#include "net/msg_cases.h"
#include "net/net.h"
#include "world/act.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/cam.h"
#include "world/character.h"
#include "world/game_state.h"
#include "world/mdl_world.h"
#include "world/wo.h"
#include "world/wo_carry.h"
#include "world/wo_slots.h"

int32_t g_PlacementValue[MSG_PLAYERS] = {};

namespace {
constexpr int kStateActionDyingA = 51;   // a character being killed
constexpr int kStateActionDyingB = 65;   // a character falling
constexpr float kSingleTolerance = 60.0f;
constexpr float kAllTolerance = 15.0f;
// A height that differs by no more than this is the character's own (a float carried whole).
constexpr float kOwnHeightTolerance = 0.01f;
constexpr float kHeadingTolerance = 1.0f;
constexpr float kClimbWindow = 20.0f;
constexpr float kStateFullHealth = 64.0f;
constexpr float kStateNoneFloat = -1.0f;

bool StateIndexOk(int index) {
    return index >= 0 && index < MSG_PLAYERS;
}

bool StateOnlineMode() {
    const int mode = NET_GetMode();
    return mode == NET_MODE_ONLINE || mode == 1;
}

int StateActionOf(const CharacterControl* control) {
    return control ? int(control->head.action) : -1;
}

void StateApplyPosition(int index, const Vec3& at) {
    NetPlayerState& record = g_NetPlayers[index];
    record.position[0] = at.x;
    record.position[1] = at.y;
    record.position[2] = at.z;
    record.positionReceived = 1;
    CharacterControl* control = MSG_CachedControl(index);
    if (!control)
        return;
    BOD_SetPosition(control, at);
    control->surface = uint32_t(LND_LocateSurface(int32_t(control->surface), &at));
    g_PlayerBods[index]->active = 1;
}

bool StateSamePoint(const float* p, const Vec3& at) {
    return p[0] == at.x && p[1] == at.y && p[2] == at.z;
}

// A place that tells the receiver nothing new: the record's, or the previous frame's while no
// place of this frame's pump has moved the record. A machine that lags takes several frames'
// places in one pump, and a character that moved and went back (a reaction that raises it for a
// moment) sends the place of the frame before last; the sender sends a place only when it changes,
// so one dropped there would leave the character apart for good.
bool StateHeldAlready(int index, const Vec3& at) {
    const NetPlayerState& record = g_NetPlayers[index];
    return StateSamePoint(record.position, at) ||
           (!record.positionReceived && StateSamePoint(g_NetPlayersLast[index].position, at));
}

bool StateWithin(const float* p, const Vec3& at, float tolerance) {
    return std::fabs(p[0] - at.x) <= tolerance && std::fabs(p[1] - at.y) <= tolerance &&
           std::fabs(p[2] - at.z) <= tolerance;
}

// A client keeps its own steered character where it is against a correction of the host's that it
// drops; but the host then holds that character at the dropped place, and the character's own
// place goes out only when it changes: one that stands still (let go by a zombie's grab that the
// host put back where it was taken) would stay apart for good. So when the dropped place is not
// the one the character's own last message gave the host (packed as it travels), the record takes
// the host's place: the frame's fill finds the character elsewhere and sends its own place.
void StateKeepOwnPlace(int index, const Vec3& at) {
    const CharacterControl* control = MSG_CachedControl(index);
    if (!control)
        return;
    const Vec3 own = BOD_PositionOf(control);
    if (MSG_PackFloat16(own.x) == MSG_PackFloat16(at.x) && MSG_PackFloat16(own.z) == MSG_PackFloat16(at.z) &&
        std::fabs(own.y - at.y) <= kOwnHeightTolerance)
        return;
    NetPlayerState& record = g_NetPlayers[index];
    record.position[0] = at.x;
    record.position[1] = at.y;
    record.position[2] = at.z;
}

// The entry 1..8 of the record (or of its previous-frame copy) that holds the object of id.
bool StateRecordHolds(const NetPlayerState& record, int id) {
    const Bod* bod = MSG_FindObjectByNetId(id);
    if (!bod)
        return false;
    for (int e = 1; e < MSG_ITEM_ENTRIES; ++e)
        if (record.entryObjects[e] == bod)
            return true;
    return false;
}

void StateSetSelected(int index, int entry) {
    NetPlayerState& record = g_NetPlayers[index];
    record.selectedEntry = entry;
    record.status.selectedEntry = entry;
    record.statusReceived = 1;
    if (CharacterControl* control = MSG_CachedControl(index))
        control->selectedSlot = uint32_t(entry);
}

// Steps 3 and 4 of the weapon selection, shared by the single and the all form; false when the
// object is neither to be cleared nor was dropped this frame (the caller decides the rest).
bool StateSelectClearedOrDropped(int index, int id) {
    if (id < 0) {
        StateSetSelected(index, 0);
        return true;
    }
    if (StateRecordHolds(g_NetPlayersLast[index], id) && !StateRecordHolds(g_NetPlayers[index], id)) {
        const MsgPlayerCache* entry = MSG_CachedPlayer(index);
        if (!entry)
            return true;
        ACT_SelectWeapon(entry->bod);
        const CharacterControl* control = MSG_CachedControl(index);
        StateSetSelected(index, control ? int(control->selectedSlot) : 0);
        return true;
    }
    return false;
}

// Empties the character's entries through drops, then adds the listed objects (kinds and ids),
// selects an entry and refreshes the record's entries from the character.
void StateReplaceInventory(int index, int selected, const uint8_t* kinds, const uint8_t* ids) {
    NetPlayerState& record = g_NetPlayers[index];
    CharacterControl* control = MSG_CachedControl(index);
    const MsgPlayerCache* entry = MSG_CachedPlayer(index);
    if (control) {
        for (int k = 1; k < ACT_ITEM_SLOTS; ++k) {
            Bod* objectBod = control->items[k].itemBod;
            if (!objectBod)
                continue;
            WorldObjectControl* object = BOD_ObjectOf(objectBod);
            Bod* holderBod = object && object->holder ? object->holder : entry->bod;
            if (CharacterControl* holder = BOD_CharacterOf(holderBod))
                holder->dropHeading = control->heading;
            const int32_t announce = g_WOAnnounce;
            g_WOAnnounce = 0;
            WODropObject(objectBod, holderBod);
            g_WOAnnounce = announce;
            control->selectedSlot = 0;
            record.selectedEntry = 0;
            record.status.selectedEntry = 0;
            record.statusReceived = 1;
            control->items[k] = {ACT_NO_ITEM, nullptr, 0};
            record.entryKinds[k] = -1;
            record.entryObjects[k] = nullptr;
        }
    }
    for (int j = 0; j < MSG_ITEM_ENTRIES - 1; ++j) {
        const int id = ids[j] == 0xff ? -1 : int(ids[j]);
        Bod* objectBod = MSG_FindObjectByNetId(id);
        const WorldObjectControl* object = BOD_ObjectOf(objectBod);
        if (object && entry && (object->head.firstWord & 0xffu) == kinds[j])
            MSG_AddToInventoryQuietly(objectBod, entry->bod);
    }
    if (control) {
        control->selectedSlot = uint32_t(selected);
        record.selectedEntry = selected;
        record.status.selectedEntry = selected;
        record.statusReceived = 1;
        for (int k = 1; k < ACT_ITEM_SLOTS; ++k) {
            const CharacterItem& item = control->items[k];
            record.entryKinds[k] = item.itemType == ACT_NO_ITEM ? -1 : int32_t(item.itemType);
            record.entryObjects[k] = item.itemBod;
        }
    }
}

void StateStoreOrders(int index, int first, int second, int third, bool touchControl) {
    NetPlayerState& record = g_NetPlayers[index];
    const bool client = !NET_IsHost();
    if (client) {
        record.orderA = first;
        record.orderB = second;
        record.status.turnCommand = first;
        record.status.moveCommand = second;
    }
    record.orderD = third;
    record.status.runFlag = third;
    if (touchControl) {
        if (CharacterControl* control = MSG_CachedControl(index)) {
            control->turnCommand = first;
            control->moveCommand = second;
        }
    }
    record.statusReceived = 1;
}

// The heading rules of 0x38 and each entry of 0x39.
void StateApplyHeading(int index, float heading) {
    if (!std::isfinite(heading))
        return;
    const bool steered = MSG_IsSteeredHere(index);
    if (steered && StateOnlineMode())
        return;
    NetPlayerState& record = g_NetPlayers[index];
    CharacterControl* control = MSG_CachedControl(index);
    const int action = StateActionOf(control);
    if (!NET_IsHost() && std::fabs(heading - record.heading) <= kHeadingTolerance && steered &&
        action != kStateActionDyingB && action != kStateActionDyingA)
        return;
    record.heading = heading;
    if (AICharacter* ai = MSG_CachedAi(index))
        if (control)
            MSG_TurnCharacter(control, ai, heading);
}

// Steps 3 (without the full-health refresh when refresh is false), 4 and 5 of 0x3c.
void StateApplyHealth(int index, float health, bool refresh) {
    NetPlayerState& record = g_NetPlayers[index];
    record.health = health;
    CharacterControl* control = MSG_CachedControl(index);
    AICharacter* ai = MSG_CachedAi(index);
    if (refresh && health == kStateFullHealth) {
        APP_RefreshDirectControl(-1);
        if (ai && control && APP_IsSelectedTeamMember(control->playerId))
            CAM_SnapBehind(control);
    }
    record.status.healthPercent = int32_t(health * 100.0f / kStateFullHealth);
    record.statusReceived = 1;
    if (ai)
        ai->health = float(int(health));
    if (!NET_IsHost() && health == 0.0f)
        if (const MsgPlayerCache* entry = MSG_CachedPlayer(index))
            ACT_DropAllItems(entry->bod, 1);
}

bool StateHealthIgnoredHere(int index) {
    return NET_IsHost() && MSG_CachedControl(index) && MSG_IsOwnedHere(index);
}

// The health messages' guard of the level's first frames (the single form below frame `below`).
// It is the level start's: a match end starts the level frame count again too (the end screen's
// wait), and the health that the host sends in the frame its match ended, after its match-end
// message (the kill that reached the frag limit), must still reach the victim.
bool StateHealthTooEarly(int below) {
    return g_LevelFrameCount < below && !g_Match.matchEnded && !g_Match.gameOver;
}
}  // namespace

bool MSG_IsOwnedHere(int index) {
    const CharacterControl* control = MSG_CachedControl(index);
    return control && control->playerId != -1 && MSG_IsLocalPlayerId(control->playerId);
}

AICharacter* MSG_CachedAi(int index) {
    const MsgPlayerCache* entry = MSG_CachedPlayer(index);
    const CharacterControl* control = MSG_CachedControl(index);
    return entry && control && entry->aiPresent && entry->ai == control->ai ? entry->ai : nullptr;
}

ModelInstance* MSG_CachedInstance(int index) {
    const MsgPlayerCache* entry = MSG_CachedPlayer(index);
    const CharacterControl* control = MSG_CachedControl(index);
    return entry && control && entry->instancePresent && entry->instance == control->instance ? entry->instance
                                                                                             : nullptr;
}

void MSG_TurnCharacter(CharacterControl* control, AICharacter* ai, float heading) {
    MDL_SetHeading(control, heading);
    control->heading = heading;
    if (!ai)
        return;
    ai->heading = 360.0f - AI_HeadingDegrees(heading);
    AI_WrapDegrees(&ai->heading);
}

bool MSG_IsAnimationOf(const ModelInstance* instance, int32_t index) {
    return instance && index >= 0 && index < MDL_GetAnimationCount(instance);
}

bool MSG_SaneHealth(float value, float most, float* out) {
    // A value no whole number can hold (not finite, or 2^31 and beyond either way) is no health.
    if (!std::isfinite(value) || std::fabs(value) >= 2147483648.0f)
        return false;
    *out = value < 0.0f ? 0.0f : value > most ? most : value;
    return true;
}

void MSG_SelectCarried(int index, Bod* ownerBod, int id) {
    NetPlayerState& record = g_NetPlayers[index];
    CharacterControl* owner = BOD_CharacterOf(ownerBod);
    if (id < 0) {
        record.selectedEntry = g_NetPlayersLast[index].selectedEntry = 0;
        record.statusReceived = 1;
        if (owner)
            owner->selectedSlot = 0;
        return;
    }
    if (!owner)
        return;
    auto entryOf = [owner, id]() {
        for (int k = 1; k < ACT_ITEM_SLOTS; ++k) {
            const WorldObjectControl* object = BOD_ObjectOf(owner->items[k].itemBod);
            if (object && int(object->netId) == id)
                return k;
        }
        return -1;
    };
    int k = entryOf();
    if (k < 0) {
        if (Bod* objectBod = MSG_FindObjectByNetId(id))
            MSG_AddToInventoryQuietly(objectBod, ownerBod);
        k = entryOf();
    }
    if (k < 0)
        return;
    record.selectedEntry = g_NetPlayersLast[index].selectedEntry = k;
    record.statusReceived = 1;
    owner->selectedSlot = uint32_t(k);
}

void MSG_CasePlayerPlacement(int, const uint8_t* b) {
    const int index = b[8];
    const float x = MSG_ReadF32(b, 12), z = MSG_ReadF32(b, 16), heading = MSG_ReadF32(b, 20);
    if (!StateIndexOk(index) || !std::isfinite(x) || !std::isfinite(z) || !std::isfinite(heading))
        return;
    g_PlacementValue[index] = MSG_ReadI32(b, 4);
    NetPlayerState& record = g_NetPlayers[index];
    record.position[0] = x;
    record.position[2] = z;
    record.heading = heading;
}

void MSG_CasePlayerPlacementAll(int, const uint8_t* b) {
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        const float x = MSG_ReadF32(b, 36 + 4 * i), z = MSG_ReadF32(b, 68 + 4 * i);
        const float heading = MSG_ReadF32(b, 100 + 4 * i);
        if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(heading))
            continue;
        g_PlacementValue[i] = MSG_ReadI32(b, 4 + 4 * i);
        g_NetPlayers[i].position[0] = x;
        g_NetPlayers[i].position[2] = z;
        g_NetPlayers[i].heading = heading;
    }
}

void MSG_CaseSelectWeapon(int, const uint8_t* b) {
    const int index = b[1];
    if (!StateIndexOk(index) || (MSG_CachedControl(index) && MSG_IsSteeredHere(index)) || b[2] == 0xff)
        return;
    const int id = MSG_ReadIndex(b, 3);
    if (StateSelectClearedOrDropped(index, id))
        return;
    const MsgPlayerCache* entry = MSG_CachedPlayer(index);
    Bod* objectBod = MSG_FindObjectByNetId(id);
    if (!entry || !objectBod)
        return;
    MSG_AddToInventoryQuietly(objectBod, entry->bod);
    const CharacterControl* control = MSG_CachedControl(index);
    if (!control)
        return;
    for (int k = 1; k < ACT_ITEM_SLOTS; ++k) {
        const WorldObjectControl* object = BOD_ObjectOf(control->items[k].itemBod);
        if (object && int(object->netId) == id) {
            StateSetSelected(index, k);
            return;
        }
    }
}

// The all form is never sent. For an object that was neither cleared nor dropped this frame it
// does what the single form does: the object is fetched into the inventory and its entry selected.
void MSG_CaseSelectWeaponAll(int, const uint8_t* b) {
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        if (b[1 + i] == 0xff || (NET_IsHost() && MSG_IsOwnedHere(i)))
            continue;
        const int id = MSG_ReadIndex(b, 9 + i);
        if (StateSelectClearedOrDropped(i, id))
            continue;
        const MsgPlayerCache* entry = MSG_CachedPlayer(i);
        Bod* objectBod = MSG_FindObjectByNetId(id);
        const CharacterControl* control = MSG_CachedControl(i);
        if (!entry || !objectBod || !control)
            continue;
        MSG_AddToInventoryQuietly(objectBod, entry->bod);
        for (int k = 1; k < ACT_ITEM_SLOTS; ++k) {
            const WorldObjectControl* object = BOD_ObjectOf(control->items[k].itemBod);
            if (object && int(object->netId) == id) {
                StateSetSelected(i, k);
                break;
            }
        }
    }
}

void MSG_CaseInventory(int, const uint8_t* b) {
    const int index = b[1];
    // The selected entry indexes the nine entries.
    if (!StateIndexOk(index) || b[2] >= MSG_ITEM_ENTRIES)
        return;
    StateReplaceInventory(index, b[2], b + 3, b + 11);
}

void MSG_CaseInventoryAll(int, const uint8_t* b) {
    for (int i = 0; i < MSG_PLAYERS; ++i)
        if (b[1 + i] < MSG_ITEM_ENTRIES)
            StateReplaceInventory(i, b[1 + i], b + 9 + 8 * i, b + 73 + 8 * i);
}

void MSG_CasePlayerValueA(int, const uint8_t* b) {
    if (StateIndexOk(b[1]))
        g_NetPlayers[b[1]].valueA = b[2];
}

void MSG_CasePlayerValueAllA(int, const uint8_t* b) {
    for (int i = 0; i < MSG_PLAYERS; ++i)
        g_NetPlayers[i].valueA = b[1 + i];
}

void MSG_CasePlayerPosition(int, const uint8_t* b) {
    const int index = b[1];
    const float y = MSG_ReadF32(b, 8);
    if (!StateIndexOk(index) || !std::isfinite(y))
        return;
    if (g_Match.settings.settingsSet)
        for (uint32_t& loaded : g_Match.slotLoaded)
            loaded = 1;
    const Vec3 at{MSG_UnpackFloat16(uint16_t(b[2] | b[3] << 8)), y, MSG_UnpackFloat16(uint16_t(b[4] | b[5] << 8))};
    const AICharacter* ai = MSG_CachedAi(index);
    if (ai && ai->health < 1.0f) {
        StateApplyPosition(index, at);
        return;
    }
    const bool steered = MSG_IsSteeredHere(index);
    if (steered && StateOnlineMode()) {
        if (g_NetPlayers[index].respawnArmed == 0)
            StateApplyPosition(index, at);
        else if (!NET_IsHost())
            StateKeepOwnPlace(index, at);
        return;
    }
    const CharacterControl* control = MSG_CachedControl(index);
    const int action = StateActionOf(control);
    const bool client = !NET_IsHost();
    const NetPlayerState& record = g_NetPlayers[index];
    if (!(action == kStateActionDyingA || (action == kStateActionDyingB && client))) {
        if (StateHeldAlready(index, at))
            return;
        if (client && StateWithin(record.position, at, kSingleTolerance) && control && steered) {
            StateKeepOwnPlace(index, at);
            return;
        }
    }
    // A falling character on a client takes a height only within 20 units of the one it holds:
    // the host's fall is followed, a jump to another floor is not.
    if (client && action == kStateActionDyingB && std::fabs(at.y - record.position[1]) > kClimbWindow)
        return;
    StateApplyPosition(index, at);
}

void MSG_CasePlayerPositionAll(int, const uint8_t* b) {
    if (g_Match.settings.settingsSet && g_Match.awaitingLoad)
        for (uint32_t& loaded : g_Match.slotLoaded)
            loaded = 1;
    const bool client = !NET_IsHost();
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        const float y = MSG_ReadF32(b, 36 + 4 * i);
        if (!std::isfinite(y))
            continue;
        const Vec3 at{MSG_UnpackFloat16(uint16_t(b[2 + 2 * i] | b[3 + 2 * i] << 8)), y,
                      MSG_UnpackFloat16(uint16_t(b[18 + 2 * i] | b[19 + 2 * i] << 8))};
        const AICharacter* ai = MSG_CachedAi(i);
        if (!(ai && ai->health <= 0.0f) && client) {
            const NetPlayerState& record = g_NetPlayers[i];
            if (StateHeldAlready(i, at))
                continue;
            if (StateWithin(record.position, at, kAllTolerance) && MSG_CachedControl(i) && MSG_IsSteeredHere(i)) {
                StateKeepOwnPlace(i, at);
                continue;
            }
        }
        StateApplyPosition(i, at);
    }
}

void MSG_CasePlayerOrders(int, const uint8_t* b) {
    if (StateIndexOk(b[1]))
        StateStoreOrders(b[1], b[2], b[3], b[4], true);
}

void MSG_CasePlayerOrdersAll(int, const uint8_t* b) {
    for (int i = 0; i < MSG_PLAYERS; ++i)
        if (b[1 + i] != 0xff)
            StateStoreOrders(i, b[1 + i], b[9 + i], b[17 + i], false);
}

void MSG_CasePlayerOrderE(int, const uint8_t* b) {
    if (!StateIndexOk(b[1]))
        return;
    NetPlayerState& record = g_NetPlayers[b[1]];
    record.orderE = record.status.spareCommand = b[2];
    record.statusReceived = 1;
}

void MSG_CasePlayerOrderEAll(int, const uint8_t* b) {
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        if (b[1 + i] == 0xff)
            continue;
        g_NetPlayers[i].orderE = g_NetPlayers[i].status.spareCommand = b[1 + i];
        g_NetPlayers[i].statusReceived = 1;
    }
}

void MSG_CasePlayerOrderG(int, const uint8_t* b) {
    if (!StateIndexOk(b[1]))
        return;
    NetPlayerState& record = g_NetPlayers[b[1]];
    record.orderG = record.status.pushCommand = b[2];
    record.statusReceived = 1;
}

void MSG_CasePlayerOrderGAll(int, const uint8_t* b) {
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        if (b[1 + i] == 0xff)
            continue;
        g_NetPlayers[i].orderG = g_NetPlayers[i].status.pushCommand = b[1 + i];
        g_NetPlayers[i].statusReceived = 1;
    }
}

void MSG_CasePlayerHeading(int, const uint8_t* b) {
    if (StateIndexOk(b[1]))
        StateApplyHeading(b[1], MSG_ReadF32(b, 4));
}

void MSG_CasePlayerHeadingAll(int, const uint8_t* b) {
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        const float heading = MSG_ReadF32(b, 4 + 4 * i);
        if (heading != kStateNoneFloat)
            StateApplyHeading(i, heading);
    }
}

void MSG_CasePlayerHealth(int, const uint8_t* b) {
    const int index = b[1];
    float health;
    if (!StateIndexOk(index) || !MSG_SaneHealth(MSG_ReadF32(b, 4), MSG_PLAYER_MOST_HEALTH, &health))
        return;
    if (StateHealthIgnoredHere(index) || StateHealthTooEarly(6))
        return;
    StateApplyHealth(index, health, true);
}

void MSG_CasePlayerHealthAll(int, const uint8_t* b) {
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        const float value = MSG_ReadF32(b, 4 + 4 * i);
        float health;
        if (value == kStateNoneFloat || !MSG_SaneHealth(value, MSG_PLAYER_MOST_HEALTH, &health) ||
            StateHealthIgnoredHere(i) || StateHealthTooEarly(5))
            continue;
        StateApplyHealth(i, health, false);
    }
}

void MSG_CasePickupHealth(int, const uint8_t* b) {
    const int id = b[1];
    if (id > MSG_PLAYERS)
        return;
    const int objectId = MSG_ReadIndex(b, 2);
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        const CharacterControl* control = MSG_CachedControl(i);
        if (!control || control->playerId != id)
            continue;
        for (int k = 1; k < ACT_ITEM_SLOTS; ++k) {
            const WorldObjectControl* object = BOD_ObjectOf(control->items[k].itemBod);
            if (object && int(object->netId) == objectId && objectId >= 0)
                MSG_ApplyHealthPickup(i, k);
        }
    }
}

// Whether a steered character on a client takes an animation from the host: only the reactions,
// the deaths, and standing while it does not walk or run.
bool MSG_TakesRemoteAnimation(int32_t anim, int action) {
    if (anim < 0)
        return false;
    if (anim == g_MsgAnimIndex[MSG_ANIM_WRYTH] || anim == g_MsgAnimIndex[MSG_ANIM_RECOIL_BACK] ||
        anim == g_MsgAnimIndex[MSG_ANIM_RECOIL_FORWARD] || MSG_IsDeathAnimation(anim))
        return true;
    return anim == g_MsgAnimIndex[MSG_ANIM_STAND] && action != 16 && action != 1 && action != 17 && action != 2;
}

// The animation of one player (0x3f and each entry of 0x40): start it with its loop mode and speed
// word; a death animation drops the character's objects and, on a client, kills it.
void MSG_ApplyPlayerAnimation(int index, int32_t anim, int loopMode, int speed, bool hostHold) {
    CharacterControl* control = MSG_CachedControl(index);
    ModelInstance* instance = MSG_CachedInstance(index);
    const bool client = !NET_IsHost();
    // The index names an animation of the character's model; any other changes nothing.
    const bool known = instance ? MSG_IsAnimationOf(instance, anim) : anim >= 0;
    NetPlayerState& record = g_NetPlayers[index];
    auto store = [&] {
        record.animIndex = anim;
        record.animFinished = loopMode;
        record.animSpeed = speed;
    };
    // The record of a player this machine owns holds what the host's copy plays as far as this
    // machine knows: the animation it last told the host, or the one the host last told it,
    // whichever came later; the next frame tells the host its model's animation when it differs.
    // The host's word is recorded even where the model does not take it: the host's copy that took
    // the owner's turning after it had told the owner its own stand would otherwise never hear that
    // the owner, who took that stand, stands.
    if (client && control && MSG_IsOwnedHere(index) && known)
        store();
    if (client && control && MSG_IsSteeredHere(index) && !MSG_TakesRemoteAnimation(anim, StateActionOf(control)))
        return;
    if (!known)
        return;
    store();
    if (!instance)
        return;
    if (hostHold && !client && control && !MSG_IsOwnedHere(index) && control->remoteAnimHold)
        return;
    AICharacter* ai = MSG_CachedAi(index);
    const bool deadAndDying = ai && ai->health == 0.0f && MSG_IsDeathAnimation(instance->animation);
    // A copy lying dead keeps its death pose. An animation of the living that its owner gives
    // meanwhile (a respawn's stand that comes before the health that brings the copy back) is held
    // and starts once the copy lives again (MSG_StartHeldAnimation): the owner sends its animation
    // only when it changes, so one dropped here would leave the copy lying dead for good. Any
    // later animation replaces the held one.
    const bool hold = deadAndDying && !MSG_IsDeathAnimation(anim);
    record.heldFor = hold ? instance : nullptr;
    record.heldAnim = anim;
    record.heldLoop = loopMode;
    record.heldSpeed = speed;
    if (!deadAndDying && (instance->animation != anim || instance->loopMode != loopMode)) {
        ANM_SetByIndex(instance, anim, loopMode);
        instance->frameMs = speed;
    }
    if (!MSG_IsDeathAnimation(instance->animation))
        return;
    ACT_DropAllItems(g_PlayerBods[index], 1);
    record.animFinished = 0;
    if (client) {
        if (ai)
            ai->health = 0.0f;
        if (control)
            control->deathFlagA = control->deathFlagB = 1;
    }
}

void MSG_StartHeldAnimation(int index) {
    ModelInstance* instance = MSG_CachedInstance(index);
    const AICharacter* ai = MSG_CachedAi(index);
    NetPlayerState& record = g_NetPlayers[index];
    if (!record.heldFor)
        return;
    // Held for another model (the character was made anew, as in the next level): it is stale.
    if (!instance || record.heldFor != instance) {
        record.heldFor = nullptr;
        return;
    }
    if (!ai || ai->health <= 0.0f)
        return;
    record.heldFor = nullptr;
    if (!MSG_IsAnimationOf(instance, record.heldAnim))
        return;
    ANM_SetByIndex(instance, record.heldAnim, record.heldLoop);
    instance->frameMs = record.heldSpeed;
}

void MSG_CasePlayerAnimation(int, const uint8_t* b) {
    if (StateIndexOk(b[1]))
        MSG_ApplyPlayerAnimation(b[1], MSG_ReadI32(b, 4), b[2], b[3], true);
}
