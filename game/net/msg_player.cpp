// The receiver's player cases 0x40..0x5b: all-players animation, status words A, D, G and Q with
// the selected object and heading, remote projectiles, ammunition refills, players going down,
// actions, dropped objects, order points, NPC take-overs, revivals and the position flag. A
// character steered directly on this machine keeps its own state where the sender is behind it.
#include <cmath>
#include <cstring>

#include "common/game_clock.h"
#include "common/match.h"
#include "engine/anm.h"
#include "engine/mdl.h"
#include "net/msg.h"
#include "net/msg_cases.h"
#include "net/msg_frame.h"
#include "net/net.h"
#include "ui/hud.h"
#include "ui/hud_records.h"
#include "world/act.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/game_state.h"
#include "world/mdl_world.h"
#include "world/wo.h"
#include "world/wo_carry.h"

namespace {
constexpr int kPlayerActionKilled = 50;
constexpr int kPlayerActionDying = 51;
constexpr int kPlayerActionFalling = 65;
constexpr int kPlayerActionDropPeriod = 82;
constexpr int kPlayerBleedLevel = 12;
constexpr int kPlayerBleedAction = 70;
constexpr float kPlayerBleedSeconds = 10.0f;
constexpr int kPlayerBleedMs = 2000;
// The skin cache's name of the skin that the x-ray room shows (graphics\skins\human skins\skeleton.bmp).
constexpr const char* kXraySkinName = "skeleton";
constexpr int kPlayerProjectileA = 135, kPlayerProjectileB = 138;

bool PlayerMsgIndexOk(int index) {
    return index >= 0 && index < MSG_PLAYERS;
}

// Locally driven: owned by this machine with its direct-control flag set.
bool DrivenHere(int index) {
    return MSG_IsSteeredHere(index) != 0;
}

void StoreStatusA(int index, int word) {
    g_NetPlayers[index].directControl = g_NetPlayersLast[index].directControl = word;
    g_NetPlayers[index].statusReceived = 1;
    if (CharacterControl* control = MSG_CachedControl(index))
        control->directControl = uint32_t(word);
}

// Steps 2 to 4 of 'A': the status word and the selected object.
void ApplyStatusA(int index, int word, int id) {
    StoreStatusA(index, word);
    const MsgPlayerCache* entry = MSG_CachedPlayer(index);
    if (id < 0) {
        MSG_SelectCarried(index, entry ? entry->bod : nullptr, -1);
        return;
    }
    if (entry && MSG_CachedControl(index))
        MSG_SelectCarried(index, entry->bod, id);
}

void MsgTurnPlayer(int index, float heading) {
    CharacterControl* control = MSG_CachedControl(index);
    AICharacter* ai = MSG_CachedAi(index);
    if (ai && control && std::isfinite(heading))
        MSG_TurnCharacter(control, ai, heading);
}

// Order word F is the Ctrl request of the player's machine. The host runs every player's attacks
// and judges their hits, so a client's request becomes its character's attack there
// (g_MsgAttackRequested; a request and the release that follows it may come in one pump): without
// it the host's copy of a client's player never attacked, and the client's shots and blows hurt
// nobody.
void StoreOrderF(int index, int word) {
    g_NetPlayers[index].orderF = g_NetPlayersLast[index].orderF = word;
    if (NET_IsHost() && word)
        g_MsgAttackRequested[index] = 1;
    g_NetPlayers[index].statusReceived = 1;
}

// Whether player index belongs to the machine in the slot: the slot of the table that lists the
// index's player id is that machine's (its transport id). A client's Ctrl request is taken by
// the host only for that client's own players: another's would make a character attack that
// its own machine never asked to.
bool MsgPlayerOfSlot(int index, int slot) {
    const int32_t sender = NET_GetPlayerId(slot);
    if (sender == -1)
        return false;
    int occupied = 0;
    for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
        for (int32_t id : g_Match.slotPlayerIds[s]) {
            if (id == -1)
                continue;
            if (occupied++ == index)
                return g_Match.slotNetIds[s] == sender;
        }
    }
    return false;
}

// The host takes status word D from the machine that owns the player; a client takes the host's.
bool MsgTakesOrderF(int index, int senderSlot) {
    return !NET_IsHost() || MsgPlayerOfSlot(index, senderSlot);
}

void StoreOrderC(int index, int word) {
    g_NetPlayers[index].orderC = g_NetPlayersLast[index].orderC = word;
    g_NetPlayers[index].statusReceived = 1;
}

void MsgPlayerGoesDown(int index) {
    CharacterControl* control = MSG_CachedControl(index);
    if (!control)
        return;
    control->dead = 1;
    g_PlayerBods[index]->active = 0;
    if (AICharacter* ai = MSG_CachedAi(index)) {
        ai->aiDrives = 0;
        ai->health = 0.0f;
    }
    HUD_UpdateFromGame();
}

// The entry 1..8 of a character whose object has the network id, -1 when none.
int MsgEntryWithId(const CharacterControl* control, int id) {
    for (int k = 1; k < ACT_ITEM_SLOTS; ++k) {
        const WorldObjectControl* object = BOD_ObjectOf(control->items[k].itemBod);
        if (object && int(object->netId) == id)
            return k;
    }
    return -1;
}

bool CarriedEntryEmpty(const CharacterItem& item) {
    return item.itemType == ACT_NO_ITEM || !item.itemBod;
}

// A team slot of this machine whose member is the character lists an entry of the kind with the
// object of the id.
bool MsgTeamSlotLists(const Bod* characterBod, int kind, int id) {
    for (const TeamSlot& slot : g_TeamSlots) {
        if (slot.status.bod != characterBod)
            continue;
        for (int e = 0; e < MSG_ITEM_ENTRIES; ++e) {
            const WorldObjectControl* object = BOD_ObjectOf(slot.status.entryBods[e]);
            if (slot.status.entryTypes[e] == kind && object && int(object->netId) == id)
                return true;
        }
    }
    return false;
}
}  // namespace

void MSG_StartLevelBleed(CharacterControl* control) {
    ANM_StartBleedEffect(control, kPlayerBleedSeconds);
    // The skin the character gets back afterwards: the one it wears, unless that is already the
    // x-ray skin (the x-ray room put it on and remembered the skin worn before).
    const ModelInstance* instance = control->instance;
    if (instance && !(instance->skin && std::strcmp(instance->skin->name, kXraySkinName) == 0))
        control->rememberedSkin = instance->skin;
    control->effectEndTime = int32_t(g_GameClock.nowMs + kPlayerBleedMs);
}

void MSG_CasePlayerAnimAll(int, const uint8_t* b) {
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        const int32_t anim = MSG_ReadI32(b, 20 + 4 * i);
        if (anim == -1 || anim == 255)
            continue;
        MSG_ApplyPlayerAnimation(i, anim, b[1 + i], b[9 + i], false);
    }
}

void MSG_CaseStatusA(int, const uint8_t* b) {
    const int index = b[1];
    if (!PlayerMsgIndexOk(index) || DrivenHere(index))
        return;
    ApplyStatusA(index, b[2], MSG_ReadIndex(b, 3));
    MsgTurnPlayer(index, MSG_ReadF32(b, 4));
}

void MSG_CaseStatusAAll(int, const uint8_t* b) {
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        if (b[1 + i] == 0xff)
            continue;
        if (!DrivenHere(i))
            ApplyStatusA(i, b[1 + i], MSG_ReadIndex(b, 9 + i));
        MsgTurnPlayer(i, MSG_ReadF32(b, 20 + 4 * i));
    }
}

void MSG_CaseFireProjectile(int, const uint8_t* b) {
    const int kind = b[2];
    const MsgPlayerCache* entry = MSG_CachedPlayer(b[1]);
    if (NET_IsHost() || (kind != kPlayerProjectileA && kind != kPlayerProjectileB) || !entry)
        return;
    ACT_FireProjectileRemote(entry->bod, kind);
}

void MSG_CaseStatusD(int senderSlot, const uint8_t* b) {
    if (PlayerMsgIndexOk(b[1]) && MsgTakesOrderF(b[1], senderSlot))
        StoreOrderF(b[1], b[2]);
}

void MSG_CaseStatusDAll(int senderSlot, const uint8_t* b) {
    for (int i = 0; i < MSG_PLAYERS; ++i)
        if (b[1 + i] != 0xff && MsgTakesOrderF(i, senderSlot))
            StoreOrderF(i, b[1 + i]);
}

void MSG_CaseStatusG(int, const uint8_t* b) {
    if (PlayerMsgIndexOk(b[1]))
        StoreOrderC(b[1], b[2]);
}

void MSG_CaseStatusGAll(int, const uint8_t* b) {
    for (int i = 0; i < MSG_PLAYERS; ++i)
        if (b[1 + i] != 0xff)
            StoreOrderC(i, b[1 + i]);
}

void MSG_CaseAmmoRefill(int, const uint8_t* b) {
    const int index = b[1];
    const int ammo = MSG_ReadIndex(b, 2), sel = MSG_ReadIndex(b, 3);
    const MsgPlayerCache* entry = MSG_CachedPlayer(index);
    const CharacterControl* control = MSG_CachedControl(index);
    if (!entry || !control)
        return;
    if (ammo >= 0 && MsgEntryWithId(control, ammo) >= 0) {
        if (Bod* objectBod = MSG_FindObjectByNetId(ammo))
            MSG_AddToInventoryQuietly(objectBod, entry->bod);
        return;
    }
    Bod* objectBod = MSG_FindObjectByNetId(ammo);
    if (!objectBod)
        return;
    // The one inventory change of a received message made with the flag set: it refills the
    // character's empty weapon with the ammunition.
    g_WOAnnounce = 1;
    WOAddToInventory(objectBod, entry->bod);
    g_WOAnnounce = 0;
    const WorldObjectControl* object = BOD_ObjectOf(objectBod);
    Bod* ownerBod = object && object->holder && BOD_CharacterOf(object->holder) ? object->holder : entry->bod;
    MSG_SelectCarried(index, ownerBod, sel);
}

void MSG_CasePlayerDown(int, const uint8_t* b) {
    if (PlayerMsgIndexOk(b[1]))
        MsgPlayerGoesDown(b[1]);
}

// Entry i names player i when it is not 0xff (the sender writes i there for a player that went
// down, 0xff for the others).
void MSG_CasePlayerDownAll(int, const uint8_t* b) {
    for (int i = 0; i < MSG_PLAYERS; ++i)
        if (b[1 + i] != 0xff)
            MsgPlayerGoesDown(i);
}

void MSG_CaseStatusQ(int, const uint8_t* b) {
    if (PlayerMsgIndexOk(b[1]))
        g_NetPlayers[b[1]].memberIndex = g_NetPlayersLast[b[1]].memberIndex = b[2];
}

void MSG_CaseStatusQAll(int, const uint8_t* b) {
    for (int k = 0; k < MSG_PLAYERS; ++k) {
        const int index = b[1 + k];
        if (PlayerMsgIndexOk(index))
            g_NetPlayers[index].memberIndex = g_NetPlayersLast[index].memberIndex = b[9 + k];
    }
}

void MSG_CaseSetAction(int, const uint8_t* b) {
    const int index = b[1], action = b[2];
    // The action table has 101 entries.
    if (!PlayerMsgIndexOk(index) || action >= MSG_ACTION_COUNT)
        return;
    const bool host = NET_IsHost() != 0;
    CharacterControl* control = MSG_CachedControl(index);
    const int current = control ? int(control->head.action) : -1;
    if (host) {
        const bool refused = action == 19 || (action >= 3 && action <= 7) || action == 65 || action == 76 ||
                             action == 77 || (action >= 83 && action <= 98) || action == 100;
        if (refused || (current == kPlayerActionFalling && action != 10))
            return;
    } else if (DrivenHere(index) && control && control->directControl && (action == 6 || action == 19)) {
        return;
    }
    const MsgPlayerCache* entry = MSG_CachedPlayer(index);
    if (!entry)
        return;
    if (action == kPlayerActionDying && current != kPlayerActionKilled) {
        ACT_ApplyRemoteAction(entry->bod, kPlayerActionKilled);
        return;
    }
    if ((action == 84 && current == 86) || (action == 95 && current == 96) || (action == 87 && current == 88) ||
        (action == 91 && current == 92) || (action == 6 && current == 100))
        return;
    const bool ownedHere = MSG_IsOwnedHere(index);
    const bool held = host && !ownedHere && (action == 11 || action == 18) &&
                      (current == kPlayerActionDropPeriod || current == kPlayerActionDying);
    if (!held)
        ACT_ApplyRemoteAction(entry->bod, action);
    if (ownedHere && control)
        control->netEcho = 0;
    if (APP_GetChosenLevel() == kPlayerBleedLevel && action == kPlayerBleedAction && control)
        MSG_StartLevelBleed(control);
}

void MSG_CaseDropCarried(int, const uint8_t* b) {
    const int index = b[1], kind = b[2];
    const int id = MSG_ReadIndex(b, 3), next = MSG_ReadIndex(b, 4);
    if (!PlayerMsgIndexOk(index) || DrivenHere(index))
        return;
    const MsgPlayerCache* entry = MSG_CachedPlayer(index);
    const CharacterControl* character = MSG_CachedControl(index);
    Bod* objectBod = MSG_FindObjectByNetId(id);
    if (!entry || !objectBod)
        return;
    bool listed = false;
    for (int e = 1; e < MSG_ITEM_ENTRIES; ++e)
        listed = listed || g_NetPlayers[index].entryObjects[e] == objectBod;
    if (!listed)
        MSG_AddToInventoryQuietly(objectBod, entry->bod);
    if (MSG_IsOwnedHere(index) && !MsgTeamSlotLists(entry->bod, kind, id))
        return;
    const WorldObjectControl* object = BOD_ObjectOf(objectBod);
    CharacterControl* carrier = object ? BOD_CharacterOf(object->holder) : nullptr;
    if (!carrier)
        return;
    Bod* carrierBod = object->holder;
    const int k = MsgEntryWithId(carrier, id);
    if (k < 0)
        return;
    // The drop goes the way the character faces (the carrier's own heading is overwritten).
    carrier->dropHeading = character ? character->heading : carrier->heading;
    const int32_t announce = g_WOAnnounce;
    g_WOAnnounce = 0;
    WODropObject(objectBod, carrierBod);
    g_WOAnnounce = announce;
    carrier->items[k] = {ACT_NO_ITEM, nullptr, 0};
    for (int pass = 0; pass < ACT_ITEM_SLOTS - 2; ++pass)
        for (int e = 1; e < ACT_ITEM_SLOTS - 1; ++e)
            if (CarriedEntryEmpty(carrier->items[e])) {
                carrier->items[e] = carrier->items[e + 1];
                carrier->items[e + 1] = {ACT_NO_ITEM, nullptr, 0};
            }
    MSG_SelectCarried(index, carrierBod, next);
}

void MSG_CaseDropAllItems(int, const uint8_t* b) {
    const int id = b[1];
    if (id > MSG_PLAYERS)
        return;
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        const CharacterControl* control = MSG_CachedControl(i);
        if (control && control->playerId == id) {
            ACT_DropAllItems(g_PlayerBods[i], 1);
            return;
        }
    }
}

void MSG_CaseOrderPoint(int, const uint8_t* b) {
    const int index = b[1];
    Vec3 p;
    if (!PlayerMsgIndexOk(index) || !MSG_ReadVec3(b, 4, &p))
        return;
    NetPlayerState& record = g_NetPlayers[index];
    record.motion[0] = p.x;
    record.motion[1] = p.y;
    record.motion[2] = p.z;
    CharacterControl* control = MSG_CachedControl(index);
    if (!control || !NET_IsHost())
        return;
    if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) {
        for (int k = 0; k < 3; ++k)
            record.motion[k] = g_NetPlayersLast[index].motion[k];
        return;
    }
    AICharacter* ai = MSG_CachedAi(index);
    if (!ai)
        return;
    AI_SetIdle(ai);
    AI_OrderAtPoint(p.x, p.y, p.z, index);
    ai->aiDrives = 1;
    if (MSG_GetPlayerFlag(control->playerId)) {
        const Vec3 at = BOD_PositionOf(control);
        AI_OrderAtPoint(at.x, at.y, at.z, index);
        ai->aiDrives = 0;
    }
    BOD_SetAction(g_PlayerBods[index], 0);
}

void MSG_CaseTakeOverNpc(int, const uint8_t* b) {
    const int index = MSG_PlayerIdIndex(b[1]);
    const int npc = b[2];
    if (index < 0 || index >= MSG_PLAYERS || npc >= MSG_NPCS || !g_MsgFrameCache.npcs[npc].bodPresent)
        return;
    Bod* npcBod = g_NpcBods[npc];
    CharacterControl* npcControl = g_MsgFrameCache.npcs[npc].controlPresent ? BOD_CharacterOf(npcBod) : nullptr;
    if (!npcControl)
        return;
    npcBod->active = 0;
    npcControl->dead = 1;
    if (g_MsgFrameCache.npcs[npc].aiPresent && npcControl->ai)
        static_cast<AICharacter*>(npcControl->ai)->health = 0.0f;
    CharacterControl* control = MSG_CachedControl(index);
    if (control) {
        control->transform.m[9] = npcControl->transform.m[9];
        control->transform.m[11] = npcControl->transform.m[11];
    }
    ModelInstance* npcInstance = g_MsgFrameCache.npcs[npc].instancePresent ? npcControl->instance : nullptr;
    ModelInstance* instance = MSG_CachedInstance(index);
    if (npcInstance && instance && control) {
        instance->skin = npcInstance->skin;
        control->rememberedSkin = npcInstance->skin;
    }
}

void MSG_CaseRevivePlayer(int, const uint8_t* b) {
    const int index = b[1];
    ModelInstance* instance = PlayerMsgIndexOk(index) ? MSG_CachedInstance(index) : nullptr;
    CharacterControl* control = MSG_CachedControl(index);
    if (!instance || !control || instance->kind != MDL_KIND_SKINNED || !instance->model.skinned)
        return;
    const int bones = instance->model.skinned->boneCount;
    for (int bone = 0; bone < bones; ++bone)
        instance->boneStates[bone] = MDL_BONE_PRESENT;
    if (instance->rootBone >= 0 && instance->rootBone < bones)
        instance->boneStates[instance->rootBone] = MDL_BONE_PRESENT;
    g_PlayerBods[index]->active = 1;
    control->dead = 0;
    control->busy = 0;  // set by the pull and grab sequences (actions 50 and 51) it may have died in
    if (DrivenHere(index)) {
        ACT_ReleaseDirectControl();
        ACT_TakeDirectControl();
    }
}

void MSG_CasePositionFlagOff(int, const uint8_t* b) {
    if (!PlayerMsgIndexOk(b[1]))
        return;
    NetPlayerState& record = g_NetPlayers[b[1]];
    if (record.respawnArmed == 1)
        record.respawnArmed = record.respawnTimer = 0;
}

void MSG_CasePositionFlagOn(int, const uint8_t* b) {
    if (!PlayerMsgIndexOk(b[1]))
        return;
    g_NetPlayers[b[1]].respawnArmed = 1;
    g_NetPlayers[b[1]].respawnTimer = 0;
}
