// The message layer's records: the player and NPC states as last sent or received, the frame's
// character cache, the direct-control flags, the announce flag and the object counts; the packed
// float of the position messages; the start-up reset and the shutdown hook; and the helpers that
// act on the records: the object lookup by network id, the receiver's health pick-up and the
// interface's pick-up lines.
#include <cstdio>
#include <cstring>

#include "common/calltrace.h"
#include "common/match.h"
#include "engine/mdl.h"
#include "net/msg.h"
#include "ui/hud.h"
#include "ui/txt.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/game_state.h"
#include "world/wo.h"
#include "world/wo_carry.h"

NetPlayerState g_NetPlayers[MSG_PLAYERS] = {};
NetPlayerState g_NetPlayersLast[MSG_PLAYERS] = {};
NetNpcState g_NetNpcs[MSG_NPCS] = {};
NetNpcState g_NetNpcsLast[MSG_NPCS] = {};
MsgFrameCache g_MsgFrameCache = {};
int32_t g_MsgPlayerPresent[MSG_PLAYERS] = {};
int32_t g_MsgSendTiming[10] = {0, 0, 100, 1, 2, 30, 0, 50, 24, 100};
int32_t g_MsgLevelStart[2] = {};
int32_t g_MsgPlayerFlags[MSG_PLAYERS] = {};
int32_t g_WOAnnounce = 0;
int32_t g_ObjectCountNow[MSG_OBJECT_COUNTS] = {};
int32_t g_MsgPlayerStats[MSG_PLAYER_STAT_TABLES][MSG_PLAYERS] = {};
int32_t g_MsgNpcStats[MSG_NPC_STAT_TABLES][MSG_NPCS] = {};
int32_t g_ObjectTypeNow[MSG_OBJECT_COUNTS] = {};
int32_t g_ObjectTypeSent[MSG_OBJECT_COUNTS] = {};

namespace {
constexpr int kMsgGameTypeHumans = 5, kMsgGameTypeZombies = 6;
constexpr int kEventLineBytes = 272;

uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The network id of a world object that is still in the world; -1 for a bod that has gone (a
// record may keep the pointer of an object removed since), is no world object or has no id.
int LiveObjectNetId(const Bod* wanted) {
    if (!wanted)
        return -1;
    for (const Bod* bod = g_WorldBods.head; bod; bod = bod->next) {
        if (bod != wanted)
            continue;
        const WorldObjectControl* object = (bod->classMask & BOD_CLASS_OBJECT) ? BOD_ObjectOf(bod) : nullptr;
        return object && object->netId != WO_NO_NET_ID ? int(object->netId) : -1;
    }
    return -1;
}

// The animation block a player record points at: while it is still the model instance of that
// player's character, its animation index, frame duration and loop mode are cleared (the
// animation stands still); a pointer kept from a character that has gone since names freed memory
// and is only forgotten.
void ResetRecordAnimation(int index, NetPlayerState* record) {
    if (!record->animState)
        return;
    const CharacterControl* character = BOD_CharacterOf(g_PlayerBods[index]);
    ModelInstance* instance = character ? character->instance : nullptr;
    if (!instance || record->animState != instance) {
        record->animState = nullptr;
        return;
    }
    instance->animation = 0;
    instance->frameMs = 0;
    instance->loopMode = 0;
}
}  // namespace

uint16_t MSG_PackFloat16(float value) {
    const uint32_t bits = FloatBits(value);
    return uint16_t((((bits >> 24) + 1) << 12) + ((bits >> 12) & 0xfffu));
}

float MSG_UnpackFloat16(uint16_t packed) {
    const uint32_t bits = ((uint32_t(packed >> 12) + 63u) << 24) | (uint32_t(packed & 0xfffu) << 12);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int MSG_ResetNetState() {
    TRC_Trace("MSG_ResetNetState");
    // No network game yet: none runs, no slot has an owner and no slot holds characters.
    g_Match.mpGameRunning = 0;
    for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
        g_Match.slotNetIds[s] = -1;
        for (int32_t& id : g_Match.slotPlayerIds[s])
            id = -1;
    }
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        NetPlayerState& p = g_NetPlayers[i];
        p.teamMark = p.memberIndex = p.selectedEntry = p.valueA = 0;
        p.orderA = p.orderB = p.orderC = p.orderF = p.directControl = p.respawnArmed = 0;
        p.orderD = 1;
        for (int e = 0; e < MSG_ITEM_ENTRIES; ++e)
            p.entryKinds[e] = e;
        ResetRecordAnimation(i, &p);
    }
    for (NetNpcState& n : g_NetNpcs) {
        n.dead = 0;
        n.position[0] = n.position[1] = n.position[2] = 0.0f;
        n.heading = 0.0f;
        n.animIndex = n.animSpeed = n.animTime = n.aiState = 0;
    }
    // Always 1; the start-up's tests choose another result through the trace to reach its
    // failure path.
    return TRC_Result("MSG_ResetNetState", 1);
}

int MSG_Shutdown() {
    TRC_Trace("MSG_Shutdown");
    return 1;
}

void MSG_RebuildFrameCache() {
    g_MsgFrameCache = {};
    if (!g_Match.inLevel)
        return;
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        MsgPlayerCache& entry = g_MsgFrameCache.players[i];
        Bod* bod = g_PlayerBods[i];
        if (!bod)
            continue;
        entry.bodPresent = 1;
        entry.bod = bod;
        CharacterControl* control = BOD_CharacterOf(bod);
        if (!control)
            continue;
        entry.controlPresent = 1;
        entry.control = control;
        entry.instancePresent = control->instance ? 1 : 0;
        entry.instance = control->instance;
        entry.aiPresent = control->ai ? 1 : 0;
        entry.ai = static_cast<AICharacter*>(control->ai);
    }
    for (int i = 0; i < MSG_NPCS; ++i) {
        MsgNpcCache& entry = g_MsgFrameCache.npcs[i];
        const Bod* bod = g_NpcBods[i];
        if (!bod)
            continue;
        entry.bodPresent = 1;
        const CharacterControl* control = BOD_CharacterOf(bod);
        if (!control)
            continue;
        entry.controlPresent = 1;
        entry.instancePresent = control->instance ? 1 : 0;
        entry.aiPresent = control->ai ? 1 : 0;
    }
}

void MSG_ClearMatchStats() {
    for (auto& table : g_MsgPlayerStats)
        for (int32_t& entry : table)
            entry = 0;
    for (auto& table : g_MsgNpcStats)
        for (int32_t& entry : table)
            entry = 0;
}

void MSG_FillObjectTypeTables() {
    for (int i = 0; i < MSG_OBJECT_COUNTS; ++i)
        g_ObjectTypeNow[i] = g_ObjectTypeSent[i] = 0;
    for (Bod* bod = BOD_FindFirst(&g_WorldBods, BOD_MASK_OBJECTS); bod;
         bod = BOD_FindNext(&g_WorldBods, BOD_MASK_OBJECTS, bod)) {
        const WorldObjectControl* object = BOD_ObjectOf(bod);
        if (!object || object->netId >= MSG_OBJECT_COUNTS)
            continue;
        g_ObjectTypeNow[object->netId] = g_ObjectTypeSent[object->netId] = int32_t(object->head.firstWord);
    }
}

Bod* MSG_FindObjectByNetId(int id) {
    if (id == WO_NO_NET_ID || id < 0)
        return nullptr;
    for (Bod* bod = BOD_FindFirst(&g_WorldBods, BOD_MASK_OBJECTS); bod;
         bod = BOD_FindNext(&g_WorldBods, BOD_MASK_OBJECTS, bod)) {
        const WorldObjectControl* object = BOD_ObjectOf(bod);
        if (object && object->netId == id)
            return bod;
    }
    return nullptr;
}

int MSG_ApplyHealthPickup(int index, int entry) {
    if (index < 0 || index >= MSG_PLAYERS || entry < 1 || entry >= MSG_ITEM_ENTRIES)
        return 0;
    Bod* characterBod = g_PlayerBods[index];
    CharacterControl* character = BOD_CharacterOf(characterBod);
    if (!character)
        return 0;
    Bod* objectBod = character->items[entry].itemBod;
    if (!WOPickupHealth(characterBod, objectBod, 1))
        return 0;
    NetPlayerState& record = g_NetPlayers[index];
    record.entryKinds[entry] = -1;
    record.entryObjects[entry] = nullptr;
    WODropFromSlot(index, entry);
    if (objectBod)
        objectBod->active = 0;

    // The held entries keep their order at the front; the rest become empty.
    int32_t kinds[MSG_ITEM_ENTRIES];
    Bod* objects[MSG_ITEM_ENTRIES];
    int held = 0;
    for (int e = 0; e < MSG_ITEM_ENTRIES; ++e) {
        if (record.entryKinds[e] == -1)
            continue;
        kinds[held] = record.entryKinds[e];
        objects[held] = record.entryObjects[e];
        ++held;
    }
    for (int e = held; e < MSG_ITEM_ENTRIES; ++e) {
        kinds[e] = -1;
        objects[e] = nullptr;
    }
    for (int e = 0; e < MSG_ITEM_ENTRIES; ++e) {
        record.entryKinds[e] = kinds[e];
        record.entryObjects[e] = objects[e];
        record.status.entryTypes[e] = kinds[e] == -1 ? HUD_EMPTY_ENTRY_TYPE : kinds[e];
        record.status.entryBods[e] = kinds[e] == -1 ? nullptr : objects[e];
    }
    record.selectedEntry = ACT_SetPlayerInventory(index, &record.status);
    return 1;
}

void MSG_FormatEventLine() {
    const int gameType = g_Match.settings.gameType;
    if (gameType != kMsgGameTypeHumans && gameType != kMsgGameTypeZombies)
        return;
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        const Bod* characterBod = g_PlayerBods[i];
        const CharacterControl* character = BOD_CharacterOf(characterBod);
        if (!character || !characterBod->active)
            continue;
        const NetPlayerState& now = g_NetPlayers[i];
        const NetPlayerState& last = g_NetPlayersLast[i];
        for (int e = 1; e < MSG_ITEM_ENTRIES; ++e) {
            const int id = LiveObjectNetId(now.entryObjects[e]);
            if (id < 0)
                continue;
            bool heldBefore = false;
            for (int k = 1; k < MSG_ITEM_ENTRIES && !heldBefore; ++k)
                heldBefore = LiveObjectNetId(last.entryObjects[k]) == id;
            if (heldBefore)
                continue;
            const int kind = now.entryKinds[e];
            const char* item = kind >= 0 && kind < TXT_OBJECT_NAMES ? TXT_Str(g_ObjectNames[kind]) : "";
            const char* owner = TXT_Str(APP_GetMemberOwnerName(character->playerId));
            const char* picked = TXT_Str(TXT_Menu(TXT_mm_pu));
            char line[kEventLineBytes];
            if (gameType == kMsgGameTypeHumans) {
                std::snprintf(line, sizeof line, "%s %s %s", owner, picked, item);
            } else {
                const int id32 = character->playerId;
                const char* name = TXT_CharacterName(id32);
                std::snprintf(line, sizeof line, "%s <%s> %s %s", name, owner, picked, item);
            }
            HUD_AddMessage(line);
        }
    }
}
