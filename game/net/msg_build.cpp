// The builder and sender of a frame's game messages: compares every player and NPC record with its
// previous-frame copy, builds an entry for each changed value under the host, client and local
// rules, and sends each pair either as single entries or, when they would add up to at least its
// size, as the one all-records message. The host broadcasts; a client sends to the host. All
// buffers live on the stack of the call.
#include <cstring>

#include "common/match.h"
#include "net/msg.h"
#include "net/msg_cases.h"
#include "net/msg_frame.h"
#include "net/net.h"
#include "engine/mdl.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/wo.h"
#include "world/wo_create.h"

namespace {
// A pair holds at most 20 single entries. No MsgPair::Add is bounds-checked, so each builder adds
// at most one entry per pair for each player (8) or networked NPC (20).
constexpr int kBuildMaxEntries = MSG_NPCS;
// The widest single entry is the NPC place message 0x5c: type, index, three floats, heading and
// animation word, 24 bytes in all.
constexpr int kBuildMaxEntryBytes = 24;
// The largest all form, 0x5d: four bytes of header, then 20 floats each for x, y, z and heading
// and 20 animation words (4 + 5 * 80).
constexpr int kBuildMaxAllBytes = 404;
constexpr int kBuildGameTypeHumans = 5;
constexpr int kBuildActionDropPeriod = 82;
constexpr int kBuildActionMachine = 78;
constexpr int kBuildActionThrowing = 76;

// One message type's singles and its all form.
struct MsgPair {
    // The type byte that Add writes into each single entry; the all form's type is kept only in
    // all[0].
    uint8_t type;
    int entryBytes;
    int allBytes;  // 0: sent as single entries only
    // Entries added this frame; entries[0..count-1] are valid.
    int count = 0;
    uint8_t entries[kBuildMaxEntries][kBuildMaxEntryBytes] = {};
    uint8_t all[kBuildMaxAllBytes] = {};

    // Only all[0] is set here; every other byte of the all form stays 0 unless the owning struct's
    // constructor writes its "none" values.
    MsgPair(uint8_t t, int single, uint8_t allType, int allSize) : type(t), entryBytes(single), allBytes(allSize) {
        all[0] = allType;
    }
    // Zeroes the whole 24-byte slot, so bytes past entryBytes are 0 and unused fields of an entry
    // read as 0.
    uint8_t* Add() {
        uint8_t* e = entries[count++];
        std::memset(e, 0, kBuildMaxEntryBytes);
        e[0] = type;
        return e;
    }
    // Singles are chosen only when strictly smaller. Example: position entries are 12 bytes and
    // the all form 68, so five entries (60) go singly and six (72) go as the all form. For valueA
    // (3 and 9), three entries tie at 9 and the all form is sent.
    bool SinglesWin() const { return count * entryBytes < allBytes || allBytes == 0; }
};

// Entries that are only ever sent one by one (0x25, 0x2c, 0x21, 0x54, 0x53, 0x56, 0x5a, 0x5b).
struct MsgRun {
    int count = 0;
    int bytes;
    // 160 slots; the object counts of 0x25 need up to 128 of them, one per network id.
    uint8_t entries[kBuildMaxEntries * 8][kBuildMaxEntryBytes] = {};  // 0x25: up to 128 objects; the rest fewer
    explicit MsgRun(int b) : bytes(b) {}
    // Returns null once all slots are used. Every caller that can reach the limit checks for null
    // and drops the entry.
    uint8_t* Add(uint8_t type) {
        if (count >= int(sizeof entries / sizeof entries[0]))
            return nullptr;
        uint8_t* e = entries[count++];
        std::memset(e, 0, kBuildMaxEntryBytes);
        e[0] = type;
        return e;
    }
};

// Writes little-endian whatever the machine's byte order, so every receiver reads the same layout.
void MsgPutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
// Sends the raw IEEE-754 bits; the memcpy avoids aliasing the float through an integer pointer.
void MsgPutF32(uint8_t* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    MsgPutU32(p, bits);
}
// The packed float carries 0.5 up to just below 2^31; below 0.5 its exponent wraps (0.3 arrives
// as about 1e9, 0.0 as 2.0). A coordinate outside that range (a character at the landscape's very
// edge) goes out as the nearest value it can carry.
void MsgPutPacked(uint8_t* p, float v) {
    // The clamp runs before packing because MSG_PackFloat16 keeps bits 12..27 only, so values
    // outside this range would come back garbled.
    constexpr float kPackedLow = 0.5f;
    constexpr float kPackedHigh = 2146959360.0f;  // just below 2^31, the low 12 mantissa bits dropped
    // Written as a negated >= so that NaN also lands at 0.5. Example: -3.0 goes out as 0.5 and 3e9
    // as 2146959360.0.
    if (!(v >= kPackedLow))
        v = kPackedLow;
    else if (v > kPackedHigh)
        v = kPackedHigh;
    const uint16_t packed = MSG_PackFloat16(v);
    p[0] = uint8_t(packed);
    p[1] = uint8_t(packed >> 8);
}

// The host sends from its own slot to everyone; a client sends only to the host's slot.
void MsgSend(bool host, const uint8_t* bytes, int length) {
    if (host)
        NET_Broadcast(NET_GetLocalSlot(), bytes, length);
    else
        NET_Send(NET_GetLocalSlot(), NET_GetHostSlot(), bytes, length);
}

// When allAllowed is false and the all form would win, nothing of this pair goes out this frame;
// the entries are not sent singly instead.
void MsgSendPair(bool host, const MsgPair& pair, bool allAllowed = true) {
    if (pair.count == 0)
        return;
    if (pair.SinglesWin()) {
        for (int e = 0; e < pair.count; ++e)
            MsgSend(host, pair.entries[e], pair.entryBytes);
    } else if (allAllowed) {
        MsgSend(host, pair.all, pair.allBytes);
    }
}

// A run has no all form; each entry goes out with the run's fixed length.
void MsgSendRun(bool host, const MsgRun& run) {
    for (int e = 0; e < run.count; ++e)
        MsgSend(host, run.entries[e], run.bytes);
}

// The AI states in which an NPC's move is sent in the frame it happens: 2, 3 and 4, and attacking
// (5) on every back end. Clients do not walk the host's attackers themselves, so on the online
// service too an attacker's move goes out as it happens, not only with the periodic refresh.
bool NpcQualifies(int aiState) {
    return aiState == 2 || aiState == 3 || aiState == 4 || aiState == 5;
}

// The world object of a bod that a record names, while it is still in the world: a record keeps
// the pointers of the previous frame, and an object removed since is gone. Null otherwise.
const WorldObjectControl* MsgLiveObject(const Bod* wanted) {
    // A linear walk over the world list that compares pointers. A bod that was freed and is no
    // longer listed is never dereferenced.
    if (!wanted)
        return nullptr;
    for (const Bod* bod = g_WorldBods.head; bod; bod = bod->next)
        if (bod == wanted)
            return (bod->classMask & BOD_CLASS_OBJECT) ? BOD_ObjectOf(bod) : nullptr;
    return nullptr;
}

// -1 when the bod is gone, is not an object, or has no network id.
int MsgObjectIdOf(const Bod* bod) {
    const WorldObjectControl* object = MsgLiveObject(bod);
    return object && object->netId != WO_NO_NET_ID ? int(object->netId) : -1;
}

// The object id of a record's selected entry, 0xff for entry 0 or an empty entry.
uint8_t MsgSelectedIdByte(const NetPlayerState& record) {
    const int entry = record.selectedEntry;
    // Only entries 1..8 can carry a selection; entry 0 and out-of-range indexes give -1 and so
    // 0xff.
    const int id = entry > 0 && entry < MSG_ITEM_ENTRIES ? MsgObjectIdOf(record.entryObjects[entry]) : -1;
    return id < 0 ? 0xff : uint8_t(id);
}

void MsgBuildObjectState(MsgRun& run) {
    // Round robin, one object per call. Example: with WO_NextNetId() at 5, the ids visited run
    // 1..5, then 6 wraps to 0, then 1 again.
    if (++g_ObjectRoundRobinId > int32_t(WO_NextNetId()))
        g_ObjectRoundRobinId = 0;
    uint8_t* m = run.Add(0x1a);
    const int id = g_ObjectRoundRobinId;
    // The defaults cover an id with no object and an object held by no player: byte 1 (carried) 0,
    // byte 2 (holder index) 0xff, position -1.0 each.
    m[2] = 0xff;
    m[4] = uint8_t(id);
    Vec3 at{-1.0f, -1.0f, -1.0f};
    for (Bod* bod = BOD_FindFirst(&g_WorldBods, BOD_MASK_OBJECTS); bod;
         bod = BOD_FindNext(&g_WorldBods, BOD_MASK_OBJECTS, bod)) {
        const WorldObjectControl* object = BOD_ObjectOf(bod);
        if (!object || object->netId != id)
            continue;
        m[3] = uint8_t(bod->active);
        // Elements 9..11 of the transform are its translation.
        if (object->where & WO_IN_WORLD) {
            at = Vec3{object->transform.m[9], object->transform.m[10], object->transform.m[11]};
        } else if (object->where & WO_CARRIED) {
            // Marks the message as carried and records which player index holds the object. With
            // duplicate player bods, the last index that matches wins.
            for (int p = 0; p < MSG_PLAYERS; ++p)
                if (object->holder && object->holder == g_PlayerBods[p]) {
                    m[1] = 1;
                    m[2] = uint8_t(p);
                }
        }
        // Only the first object with this id is described.
        break;
    }
    MsgPutF32(m + 8, at.x);
    MsgPutF32(m + 12, at.y);
    MsgPutF32(m + 16, at.z);
}

void MsgBuildObjectCounts(bool host, MsgRun& run) {
    // The copy comes first so that Last holds the previous call's counts. This is why the function
    // runs every frame, even when nothing is sent.
    std::memcpy(g_ObjectCountLast, g_ObjectCountNow, sizeof g_ObjectCountNow);
    for (Bod* bod = BOD_FindFirst(&g_WorldBods, BOD_MASK_OBJECTS); bod;
         bod = BOD_FindNext(&g_WorldBods, BOD_MASK_OBJECTS, bod)) {
        const WorldObjectControl* object = BOD_ObjectOf(bod);
        // Only ids 0..127 have a count slot (0xff is none).
        if (!object || object->netId >= MSG_OBJECT_COUNTS)
            continue;
        const int id = object->netId;
        // The table is updated for every object, but a change is reported only when the rule below
        // allows it.
        g_ObjectCountNow[id] = object->ammo;
        if (g_ObjectCountNow[id] == g_ObjectCountLast[id])
            continue;
        if (!host) {
            // A client reports only counts of objects held by a character whose player id belongs
            // to this machine; the host reports every change.
            const CharacterControl* holder = BOD_CharacterOf(object->holder);
            if (!holder || holder->playerId == -1 || !MSG_IsLocalPlayerId(holder->playerId))
                continue;
        }
        if (uint8_t* m = run.Add(0x25)) {
            m[1] = uint8_t(id);
            // The count goes out as one byte, so only its low 8 bits arrive.
            m[2] = uint8_t(object->ammo);
        }
    }
}

// Each pair lists its single type and length, then its all type and length. In the all forms, byte
// 1 + i, 9 + i and so on index by player.
struct PlayerPairs {
    MsgPair valueA{0x30, 3, 0x31, 9};
    MsgPair position{0x32, 12, 0x33, 68};
    MsgPair orders{0x34, 5, 0x35, 25};
    MsgPair orderE{0x36, 3, 0x37, 9};
    MsgPair orderG{0x3a, 3, 0x3b, 9};
    MsgPair health{0x3c, 8, 0x3d, 36};
    MsgPair heading{0x38, 8, 0x39, 36};
    MsgPair anim{0x3f, 8, 0x40, 52};
    MsgPair statusA{0x41, 8, 0x42, 52};
    MsgPair orderF{0x44, 3, 0x45, 9};
    MsgPair orderC{0x47, 3, 0x48, 9};
    MsgPair down{0x4d, 2, 0x4e, 9};
    MsgPair member{0x51, 3, 0x52, 17};
    MsgRun select{4};
    MsgRun removed{2};
    MsgRun dropped{5};
    MsgRun actions{3};
    MsgRun orderPoints{16};
    MsgRun flagOff{2};
    MsgRun flagOn{2};
    bool positionHeld = false;
    // The all forms start with 0xff bytes, -1.0 floats and all-ones words. A player with no change
    // this frame then reads as "none" at the receiver.
    PlayerPairs() {
        // The all forms' "none" values.
        for (int i = 0; i < MSG_PLAYERS; ++i) {
            orders.all[1 + i] = orderE.all[1 + i] = orderG.all[1 + i] = 0xff;
            orderF.all[1 + i] = orderC.all[1 + i] = down.all[1 + i] = member.all[1 + i] = 0xff;
            statusA.all[1 + i] = statusA.all[9 + i] = 0xff;
            MsgPutF32(health.all + 4 + 4 * i, -1.0f);
            MsgPutF32(heading.all + 4 + 4 * i, -1.0f);
            MsgPutU32(anim.all + 20 + 4 * i, 0xffffffffu);
        }
    }
};

// Actions that a client does not report to the host with message 0x53.
bool MsgActionNotReported(int action) {
    return action == 19 || (action >= 3 && action <= 7) || action == 76 || action == 77 ||
           (action >= 83 && action <= 98) || action == 100;
}

void MsgBuildPlayer(int i, bool host, bool healthRefresh, PlayerPairs& p) {
    const CharacterControl* control = BOD_CharacterOf(g_PlayerBods[i]);
    // The frame cache decides whether the character exists; without a cached control record the
    // player is handled as having none.
    if (!MSG_CachedPlayer(i) || !g_MsgFrameCache.players[i].controlPresent)
        control = nullptr;
    NetPlayerState& now = g_NetPlayers[i];
    NetPlayerState& last = g_NetPlayersLast[i];
    const bool hasId = control && control->playerId != -1;
    const bool local = hasId && MSG_IsLocalPlayerId(control->playerId);
    const bool hostOrLocal = host || local;
    const uint8_t index = uint8_t(i);

    // On the host this also covers players without a player id, because the check below has not
    // yet run.
    if (control && hostOrLocal && now.selectedObjectId != last.selectedObjectId) {
        const Bod* selected = MSG_FindObjectByNetId(now.selectedObjectId);
        const WorldObjectControl* object = BOD_ObjectOf(selected);
        uint8_t* m = p.select.Add(0x2c);
        m[1] = index;
        // No object: kind 0 and id 0xff, which every receiver takes as "selects nothing".
        m[2] = object ? uint8_t(object->head.firstWord) : 0;
        // A kind word of 0 counts as no object; the id byte becomes 0xff.
        m[3] = object && object->head.firstWord ? uint8_t(now.selectedObjectId) : 0xff;
    }
    if (!hasId)
        return;
    // The all forms carry every player's current value; a player without an entry carries none.
    p.valueA.all[1 + i] = uint8_t(now.valueA);
    if (now.valueA != last.valueA) {
        uint8_t* m = p.valueA.Add();
        m[1] = index;
        m[2] = uint8_t(now.valueA);
    }
    // Written for every player with an id, changed or not. x packed at 2 + 2i, z packed at 18 +
    // 2i, y as a full float at 36 + 4i, 68 bytes in all.
    MsgPutPacked(p.position.all + 2 + 2 * i, now.position[0]);
    MsgPutPacked(p.position.all + 18 + 2 * i, now.position[2]);
    MsgPutF32(p.position.all + 36 + 4 * i, now.position[1]);
    if (hostOrLocal && (now.position[0] != last.position[0] || now.position[1] != last.position[1] ||
                        now.position[2] != last.position[2])) {
        // A client whose player received the host's position this frame sends no entry and marks
        // the pair held; MSG_BuildAndSend then withholds the all form.
        if (!host && now.positionReceived) {
            p.positionHeld = true;
        } else {
            uint8_t* m = p.position.Add();
            m[1] = index;
            MsgPutPacked(m + 2, now.position[0]);
            MsgPutPacked(m + 4, now.position[2]);
            MsgPutF32(m + 8, now.position[1]);
        }
    }
    const PlayerStatus& s = now.status;
    const PlayerStatus& l = last.status;
    if (s.turnCommand != l.turnCommand || s.moveCommand != l.moveCommand || s.runFlag != l.runFlag) {
        uint8_t* m = p.orders.Add();
        m[1] = index;
        m[2] = uint8_t(s.turnCommand);
        m[3] = uint8_t(s.moveCommand);
        m[4] = uint8_t(s.runFlag);
        // Only the turn byte of the all form depends on a change and otherwise stays 0xff; the
        // move and run bytes are always written.
        p.orders.all[1 + i] = uint8_t(s.turnCommand);
    }
    p.orders.all[9 + i] = uint8_t(s.moveCommand);
    p.orders.all[17 + i] = uint8_t(s.runFlag);
    // An unchanged value adds no entry and leaves the all form's 0xff in place.
    auto word = [&](MsgPair& pair, int32_t value, int32_t before) {
        if (value == before)
            return;
        uint8_t* m = pair.Add();
        m[1] = index;
        m[2] = uint8_t(value);
        pair.all[1 + i] = uint8_t(value);
    };
    word(p.orderE, s.spareCommand, l.spareCommand);
    word(p.orderG, s.pushCommand, l.pushCommand);
    // On a refresh frame, every host-side or local player gets a health entry even if unchanged.
    if (hostOrLocal && (now.health != last.health || healthRefresh)) {
        uint8_t* m = p.health.Add();
        m[1] = index;
        MsgPutF32(m + 4, now.health);
        MsgPutF32(p.health.all + 4 + 4 * i, now.health);
    }
    if (hostOrLocal && now.heading != last.heading) {
        uint8_t* m = p.heading.Add();
        m[1] = index;
        MsgPutF32(m + 4, now.heading);
        MsgPutF32(p.heading.all + 4 + 4 * i, now.heading);
    }
    p.anim.all[1 + i] = uint8_t(now.animFinished);
    p.anim.all[9 + i] = uint8_t(now.animSpeed);
    // The host sends every animation change. A client sends changes only for its own players, and
    // never a shooting animation.
    if (now.animIndex != last.animIndex && (host || (local && !MSG_IsShootingAnimation(now.animIndex)))) {
        uint8_t* m = p.anim.Add();
        m[1] = index;
        m[2] = uint8_t(now.animFinished);
        m[3] = uint8_t(now.animSpeed);
        MsgPutU32(m + 4, uint32_t(now.animIndex));
        MsgPutU32(p.anim.all + 20 + 4 * i, uint32_t(now.animIndex));
    }
    MsgPutF32(p.statusA.all + 20 + 4 * i, now.heading);
    // The selected object id rides along, so the receiver gets the control flag and the selection
    // together.
    if (now.directControl != last.directControl) {
        uint8_t* m = p.statusA.Add();
        m[1] = index;
        m[2] = uint8_t(now.directControl);
        m[3] = MsgSelectedIdByte(now);
        MsgPutF32(m + 4, now.heading);
        p.statusA.all[1 + i] = uint8_t(now.directControl);
        p.statusA.all[9 + i] = MsgSelectedIdByte(now);
    }
    word(p.orderF, now.orderF, last.orderF);
    word(p.orderC, now.orderC, last.orderC);
    if (now.teamMark != last.teamMark) {
        uint8_t* m = p.down.Add();
        m[1] = index;
        // The all form lists the players that go down: byte 1 + i holds i for each of them and
        // 0xff for every other player, which is how the receiver reads it (it puts down each
        // player whose byte is not 0xff).
        p.down.all[1 + i] = index;
    }
    // The all form lists changed players at 1 + i and carries every player's member index at 9 +
    // i.
    if (now.memberIndex != last.memberIndex) {
        uint8_t* m = p.member.Add();
        m[1] = index;
        m[2] = uint8_t(now.memberIndex);
        p.member.all[1 + i] = index;
    }
    p.member.all[9 + i] = uint8_t(now.memberIndex);

    // Objects that left the inventory since the previous frame.
    if (hostOrLocal) {
        const ModelInstance* instance = MSG_CachedInstance(i);
        const bool throwing = (instance && instance->animation >= 0 &&
                               instance->animation == g_MsgAnimIndex[MSG_ANIM_THROW]) ||
                              now.action == kBuildActionThrowing;
        for (int e = 1; e < MSG_ITEM_ENTRIES; ++e) {
            const int id = MsgObjectIdOf(last.entryObjects[e]);
            if (id < 0)
                continue;
            bool held = false;
            for (int k = 1; k < MSG_ITEM_ENTRIES && !held; ++k)
                held = MsgObjectIdOf(now.entryObjects[k]) == id;
            const int kind = last.entryKinds[e];
            // An object of kind 7 or 9 that vanishes during a throw animation or action 76 is not
            // reported as dropped.
            if (held || ((kind == 7 || kind == 9) && throwing))
                continue;
            const WorldObjectControl* object = MsgLiveObject(last.entryObjects[e]);
            bool merged = false;
            // Example: ammo id 12 of kind 4 leaves entry 3 while entry 2, also kind 4, rises from
            // 5 to 15. This counts as merged and goes out as 0x21 with id 12.
            if (object && object->isAmmo)
                for (int k = 1; k < MSG_ITEM_ENTRIES && !merged; ++k)
                    merged = now.entryKinds[k] == kind && now.entryCounts[k] > last.entryCounts[k];
            if (merged) {
                if (uint8_t* m = p.removed.Add(0x21))
                    m[1] = uint8_t(id);
            } else if (uint8_t* m = p.dropped.Add(0x54)) {
                m[1] = index;
                m[2] = uint8_t(kind);
                m[3] = uint8_t(id);
                m[4] = MsgSelectedIdByte(now);
            }
        }
    }
    // Only a client reports its own players' action changes to the host.
    if (!host && local && now.action != last.action && !MsgActionNotReported(now.action)) {
        if (uint8_t* m = p.actions.Add(0x53)) {
            m[1] = index;
            m[2] = uint8_t(now.action);
        }
    }
    const bool motionChanged = now.motion[0] != last.motion[0] || now.motion[1] != last.motion[1] ||
                               now.motion[2] != last.motion[2];
    // A change back to all-zero motion is not sent.
    if (motionChanged && !(now.motion[0] == 0.0f && now.motion[1] == 0.0f && now.motion[2] == 0.0f)) {
        if (uint8_t* m = p.orderPoints.Add(0x56)) {
            m[1] = index;
            MsgPutF32(m + 4, now.motion[0]);
            MsgPutF32(m + 8, now.motion[1]);
            MsgPutF32(m + 12, now.motion[2]);
        }
    }
    // Both conditions can hold in one frame, for example entering action 82 while dropFlag falls.
    // In that case enters wins and only 0x5a goes out.
    const bool enters = (now.action == kBuildActionDropPeriod && last.action != kBuildActionDropPeriod) ||
                        (now.dropFlag && !last.dropFlag);
    const bool leaves = (now.action != kBuildActionDropPeriod && last.action == kBuildActionDropPeriod) ||
                        (!now.dropFlag && last.dropFlag);
    if (enters) {
        // This writes the live record g_NetPlayers, not a copy, so the respawn state changes for
        // the rest of the game.
        now.respawnArmed = now.respawnTimer = 0;
        if (uint8_t* m = p.flagOff.Add(0x5a))
            m[1] = index;
    } else if (leaves) {
        now.respawnArmed = 1;
        now.respawnTimer = 0;
        if (uint8_t* m = p.flagOn.Add(0x5b))
            m[1] = index;
    }
}

struct NpcPairs {
    MsgPair ground{0x62, 6, 0x63, 82};
    MsgPair height{0x64, 8, 0x65, 84};
    MsgPair position{0x66, 12, 0x67, 164};
    MsgPair health{0x6f, 8, 0x70, 84};
    MsgPair heading{0x68, 8, 0x69, 84};
    MsgPair down{0x5e, 2, 0x5f, 21};
    MsgPair place{0x5c, 24, 0x5d, 404};
    MsgPair animWord{0x6a, 8, 0x6b, 84};
    MsgPair moveTo{0x71, 16, 0x72, 244};
    MsgPair attack{0x73, 3, 0x74, 21};
    // Message 0x6d has no single form: byte 1 + k holds each NPC's finished flag and 24 + 4k its
    // animation index, 104 bytes in all. It is sent whole when any NPC's animation changed.
    uint8_t anims[104] = {0x6d};
    bool animChanged = false;
    NpcPairs() {
        for (int k = 0; k < MSG_NPCS; ++k) {
            MsgPutF32(health.all + 4 + 4 * k, -1.0f);
            MsgPutF32(heading.all + 4 + 4 * k, -1.0f);
            MsgPutU32(animWord.all + 4 + 4 * k, 0xffffffffu);
            MsgPutF32(moveTo.all + 4 + 4 * k, -1.0f);
            MsgPutU32(anims + 24 + 4 * k, 0xffffffffu);
            down.all[1 + k] = attack.all[1 + k] = 0xff;
        }
    }
};

void MsgBuildNpc(int k, const MsgCounters& c, NpcPairs& p) {
    const Bod* bod = g_NpcBods[k];
    // An NPC is skipped when the cache has no bod for it, even if the pool slot is filled.
    if (!g_MsgFrameCache.npcs[k].bodPresent || !bod)
        return;
    const CharacterControl* control = BOD_CharacterOf(bod);
    const bool hasAi = g_MsgFrameCache.npcs[k].aiPresent && control && control->ai;
    const bool hasModel = g_MsgFrameCache.npcs[k].instancePresent && control && control->instance;
    const NetNpcState& now = g_NetNpcs[k];
    const NetNpcState& last = g_NetNpcsLast[k];
    const uint8_t index = uint8_t(k);
    // Down, and back up: the dead flag's changes, for inactive and active bods.
    if (now.dead != last.dead && now.dead && !bod->active) {
        uint8_t* m = p.down.Add();
        m[1] = index;
        p.down.all[1 + k] = index;
    }
    // The place all form holds x at 4, y at 84, z at 164, heading at 244 and the animation time at
    // 324, 20 entries each.
    MsgPutF32(p.place.all + 4 + 4 * k, now.position[0]);
    MsgPutF32(p.place.all + 84 + 4 * k, now.position[1]);
    MsgPutF32(p.place.all + 164 + 4 * k, now.position[2]);
    MsgPutF32(p.place.all + 244 + 4 * k, now.heading);
    MsgPutU32(p.place.all + 324 + 4 * k, uint32_t(now.animTime));
    if (now.dead != last.dead && !now.dead && bod->active) {
        uint8_t* m = p.place.Add();
        m[1] = index;
        MsgPutF32(m + 4, now.position[0]);
        MsgPutF32(m + 8, now.position[1]);
        MsgPutF32(m + 12, now.position[2]);
        MsgPutF32(m + 16, now.heading);
        MsgPutU32(m + 20, uint32_t(now.animTime));
    }
    // An inactive bod sends nothing beyond down and place.
    if (!bod->active)
        return;
    const bool xz = now.position[0] != last.position[0] || now.position[2] != last.position[2];
    const bool y = now.position[1] != last.position[1];
    const bool qualifies = NpcQualifies(now.aiState);
    // Every 46th frame refreshes ground, height and position for every active NPC together.
    const bool refresh = c.every46 == 0;
    const bool action78 = hasModel && control && int(control->head.action) == kBuildActionMachine;
    MsgPutPacked(p.ground.all + 2 + 2 * k, now.position[0]);
    MsgPutPacked(p.ground.all + 42 + 2 * k, now.position[2]);
    MsgPutF32(p.height.all + 4 + 4 * k, now.position[1]);
    MsgPutPacked(p.position.all + 2 + 2 * k, now.position[0]);
    MsgPutF32(p.position.all + 44 + 4 * k, now.position[1]);
    MsgPutPacked(p.position.all + 124 + 2 * k, now.position[2]);
    bool added = false;
    // Ground carries a change in x and z alone, height a change in y alone. When both change, as
    // in state 3, neither is added and the combined position entry below goes out.
    if ((xz && !y && qualifies) || refresh) {
        uint8_t* m = p.ground.Add();
        m[1] = index;
        MsgPutPacked(m + 2, now.position[0]);
        MsgPutPacked(m + 4, now.position[2]);
        added = true;
    }
    // A dying NPC sends its height every frame.
    if ((y && !xz && qualifies) || refresh || now.aiState == AI_DYING) {
        uint8_t* m = p.height.Add();
        m[1] = index;
        MsgPutF32(m + 4, now.position[1]);
        added = true;
    }
    if ((!added && (((xz || y) && qualifies) || action78)) || refresh) {
        uint8_t* m = p.position.Add();
        m[1] = index;
        MsgPutPacked(m + 2, now.position[0]);
        MsgPutF32(m + 4, now.position[1]);
        MsgPutPacked(m + 8, now.position[2]);
    }
    if (now.health != last.health) {
        uint8_t* m = p.health.Add();
        m[1] = index;
        MsgPutF32(m + 4, now.health);
        MsgPutF32(p.health.all + 4 + 4 * k, now.health);
    }
    // Heading is sent every second frame (or under action 78) whether or not it changed.
    if (c.every2 == 0 || action78) {
        uint8_t* m = p.heading.Add();
        m[1] = index;
        MsgPutF32(m + 4, now.heading);
        MsgPutF32(p.heading.all + 4 + 4 * k, now.heading);
    }
    if (now.animTime != last.animTime) {
        uint8_t* m = p.animWord.Add();
        m[1] = index;
        MsgPutU32(m + 4, uint32_t(now.animTime));
        MsgPutU32(p.animWord.all + 4 + 4 * k, uint32_t(now.animTime));
    }
    p.anims[1 + k] = uint8_t(now.animFinished);
    MsgPutU32(p.anims + 24 + 4 * k, uint32_t(now.animIndex));
    // A single flag for all NPCs decides whether the whole 0x6d table goes out.
    p.animChanged = p.animChanged || now.animIndex != last.animIndex;
    if (!hasAi)
        return;
    // Besides the walk's start and its new targets, its end goes out too (the target -1.0): a
    // client walks its copy of the NPC itself and would go on walking while the host's NPC does
    // something else.
    const bool walkEnded = last.aiState == AI_WALK && now.aiState != AI_WALK;
    if ((now.aiState == AI_WALK && (last.aiState != AI_WALK || now.target[0] != last.target[0] ||
                                    now.target[2] != last.target[2])) ||
        walkEnded || c.every251A == 0) {
        uint8_t* m = p.moveTo.Add();
        m[1] = index;
        MsgPutF32(m + 4, now.target[0]);
        MsgPutF32(m + 8, now.target[1]);
        MsgPutF32(m + 12, now.target[2]);
        MsgPutF32(p.moveTo.all + 4 + 4 * k, now.target[0]);
        MsgPutF32(p.moveTo.all + 84 + 4 * k, now.target[1]);
        MsgPutF32(p.moveTo.all + 164 + 4 * k, now.target[2]);
    }
    const int mode = NET_GetMode();
    const bool online = mode == NET_MODE_ONLINE || mode == 1;
    // On the two listed modes, entering the attack state sends at once. A target change while
    // attacking and the periodic counter send on every mode.
    if ((online && now.aiState == AI_ATTACK && last.aiState != AI_ATTACK) || c.every251B == 0 ||
        (now.aiState == AI_ATTACK && now.targetPlayer != last.targetPlayer)) {
        // A negative target index goes out as 0xff.
        const uint8_t target = now.targetPlayer < 0 ? 0xff : uint8_t(now.targetPlayer);
        uint8_t* m = p.attack.Add();
        m[1] = index;
        m[2] = target;
        p.attack.all[1 + k] = target;
    }
}
}  // namespace

void MSG_BuildAndSend(bool gameOverChanged) {
    const bool host = NET_IsHost() != 0;
    const MsgCounters& c = g_MsgCounters;

    uint8_t matchEnd[4] = {0x0f, 0, 0, 0};
    if (gameOverChanged) {
        // Byte 1 is 1 exactly when the game result is 0.
        matchEnd[1] = g_Match.gameResult == 0 ? 1 : 0;
        matchEnd[2] = uint8_t(g_Match.fragLimitReached);
        matchEnd[3] = uint8_t(g_Match.timeLimitReached);
    }
    MsgRun objectState(20);
    if (c.every51 == 0)
        MsgBuildObjectState(objectState);
    uint8_t frags[36] = {0x1b};
    // Frags go out every 201st frame, and only in game type 5.
    const bool sendFrags = c.every201 == 0 && g_Match.settings.gameType == kBuildGameTypeHumans;
    for (int s = 0; s < GUI_MAX_SLOTS; ++s)
        MsgPutU32(frags + 4 + 4 * s, uint32_t(g_Match.slotFrags[s]));
    MsgRun counts(3);
    MsgBuildObjectCounts(host, counts);

    // About 70 KB of tables live on the stack for each call; the assertion bounds their size.
    static_assert(sizeof(PlayerPairs) + sizeof(NpcPairs) < 512 * 1024, "the frame's buffers stay on the stack");
    PlayerPairs players;
    const bool healthRefresh = c.every501B == 0;
    for (int i = 0; i < MSG_PLAYERS; ++i)
        MsgBuildPlayer(i, host, healthRefresh, players);
    NpcPairs npcs;
    for (int k = 0; k < MSG_NPCS; ++k)
        MsgBuildNpc(k, c, npcs);

    // Match end, object state and frags go out only from the host, though a client builds them
    // too.
    if (host) {
        if (gameOverChanged)
            MsgSend(host, matchEnd, 4);
        MsgSendRun(host, objectState);
        if (sendFrags)
            MsgSend(host, frags, 36);
    }
    MsgSendRun(host, counts);
    // A client with nothing to say still sends the one-byte 0x26 every 1001st frame.
    if (!host && c.every1001 == 0) {
        const uint8_t keepAlive = 0x26;
        MsgSend(host, &keepAlive, 1);
    }
    MsgSendRun(host, players.select);
    MsgSendPair(host, players.valueA);
    // A client holds the all form back while the host's position of a player it would carry
    // arrived this frame: the all form would overwrite the host's correction.
    MsgSendPair(host, players.position, host || !players.positionHeld);
    // Only a client sends order changes; the host does not pass its own on.
    if (!host)
        MsgSendPair(host, players.orders);
    MsgSendPair(host, players.orderE);
    MsgSendPair(host, players.orderG);
    // On a health refresh frame with entries, the host always sends the all form and a client
    // sends no health at all that frame.
    if (healthRefresh && players.health.count > 0) {
        if (host)
            MsgSend(host, players.health.all, players.health.allBytes);
    } else {
        MsgSendPair(host, players.health);
    }
    MsgSendPair(host, players.heading);
    MsgSendPair(host, players.anim);
    MsgSendPair(host, players.statusA);
    MsgSendPair(host, players.orderF);
    MsgSendPair(host, players.orderC);
    MsgSendPair(host, players.down);
    // Member index changes go out only from a client.
    if (!host)
        MsgSendPair(host, players.member);
    // A merged stack is gone on every machine: host and client alike broadcast its removal.
    MsgSendRun(true, players.removed);
    MsgSendRun(host, players.dropped);
    MsgSendRun(host, players.actions);
    MsgSendRun(host, players.orderPoints);
    MsgSendRun(host, players.flagOff);
    MsgSendRun(host, players.flagOn);

    if (host) {
        const bool noPosition = npcs.position.count == 0;
        // When any combined NPC position entry exists, ground and height may still go singly but
        // never as all forms.
        MsgSendPair(host, npcs.ground, noPosition);
        MsgSendPair(host, npcs.height, noPosition);
        MsgSendPair(host, npcs.position);
        MsgSendPair(host, npcs.health);
        MsgSendPair(host, npcs.heading);
    }
    // Sent by both sides; on a client it goes to the host.
    MsgSendPair(host, npcs.down);
    if (host) {
        MsgSendPair(host, npcs.place);
        MsgSendPair(host, npcs.animWord);
        // Sent whole, with no single form.
        if (npcs.animChanged)
            MsgSend(host, npcs.anims, 104);
        MsgSendPair(host, npcs.moveTo);
        const int mode = NET_GetMode();
        // Attack targets go out only on these two modes.
        if (mode == NET_MODE_ONLINE || mode == 1)
            MsgSendPair(host, npcs.attack);
    }
}
