// The receiver's world event cases: sounds, particle bursts, explosions, limbs, gibs, spawned,
// placed, carried, counted and removed objects, frag events, spoken phrases and the direct-control
// flags. Each calls the routine that caused the event on the sending machine in the form that
// sends nothing. Every index, bone, count, type and phrase from the wire is checked against its
// table before use; a value outside drops the message.
#include <cmath>
#include <utility>

#include "common/match.h"
#include "engine/landscape_query.h"
#include "engine/mdl.h"
#include "net/msg.h"
#include "net/msg_cases.h"
#include "net/net.h"
#include "shell/snd.h"
#include "world/act.h"
#include "world/act_support.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/cmb.h"
#include "world/exp.h"
#include "world/game_state.h"
#include "world/mdl_world.h"
#include "world/ptc.h"
#include "world/snd_pos.h"
#include "world/wo.h"
#include "world/wo_create.h"
#include "world/wo_types.h"

namespace {
constexpr int kActionGibbed = 51;
constexpr int kDeathKindGibbed = 7;
constexpr int kExplosionKinds = 5;
constexpr int kMsgFullVolume = 0;

// A character named by a selector byte and an index byte: the bod and its control record (null
// when it has none). Null bod when the index is none or outside its table, or the frame's cache
// says the character is not there.
struct MsgCharacter {
    Bod* bod = nullptr;
    CharacterControl* control = nullptr;
};

MsgCharacter PlayerOf(int index) {
    MsgCharacter c;
    if (const MsgPlayerCache* entry = MSG_CachedPlayer(index)) {
        c.bod = entry->bod;
        c.control = MSG_CachedControl(index);
    }
    return c;
}

MsgCharacter NpcOf(int index) {
    MsgCharacter c;
    if (index < 0 || index >= MSG_NPCS || !g_MsgFrameCache.npcs[index].bodPresent || !g_NpcBods[index])
        return c;
    c.bod = g_NpcBods[index];
    c.control = g_MsgFrameCache.npcs[index].controlPresent ? BOD_CharacterOf(c.bod) : nullptr;
    return c;
}

// Selector 1 a player, 0 an NPC, anything else nobody.
MsgCharacter StrictCharacterOf(const uint8_t* b) {
    const int index = MSG_ReadIndex(b, 2);
    return b[1] == 1 ? PlayerOf(index) : b[1] == 0 ? NpcOf(index) : MsgCharacter{};
}

// Plays the prepared buffer of a sound once at an attenuation; false when there is nothing to play.
void PlayOnce(uint32_t soundId, int attenuation) {
    SoundEntry* entry = SND_FindEntry(soundId);
    if (!entry || !entry->buffer)
        return;
    SoundSlot* slot = SND_PrepareBuffer(entry);
    if (!slot || !slot->buffer)
        return;
    slot->buffer->SetVolume(attenuation);
    slot->buffer->Play(0, 0, 0);
}

void Gib(const uint8_t* b, const Vec3* position, const Vec3* velocity) {
    const int index = MSG_ReadIndex(b, 2);
    const MsgCharacter c = b[1] == 1 ? PlayerOf(index) : NpcOf(index);
    if (!c.bod || (c.control && c.control->head.action == kActionGibbed))
        return;
    // The gib deals its own killing damage on the host (death kind 7): a kill here as well would
    // kill the character a second time (its drop told twice). A living character whose copy here
    // is inactive gets no pieces and no damage from the gib, so the host kills it as blown apart.
    const bool wasActive = c.bod->active != 0;
    if (position)
        CMB_GibCharacterAt(c.bod, 0, position, velocity);
    else
        CMB_GibCharacter(c.bod, 0);
    const AICharacter* ai = c.control ? ACT_AiOf(c.control) : nullptr;
    if (!wasActive && NET_IsHost() && ai && ai->health > 0.0f)
        ACT_KillCharacterRemote(c.bod, nullptr, kDeathKindGibbed, 1);
}

void MoveObject(WorldObjectControl* object, const Vec3& at) {
    BOD_SetPosition(object, at);
    object->surface = uint32_t(LND_LocateSurface(int32_t(object->surface), &at));
}

// The carried object of entry `entry` of a character, when it is a world object: its id, else -1.
int EntryObjectId(const CharacterControl* carrier, int entry) {
    const Bod* bod = carrier->items[entry].itemBod;
    const WorldObjectControl* object = bod && (bod->classMask & BOD_CLASS_OBJECT) ? BOD_ObjectOf(bod) : nullptr;
    return object ? int(object->netId) : -1;
}

bool IsEmptyEntry(const CharacterItem& item) {
    return item.itemType == ACT_NO_ITEM && !item.itemBod;
}
}  // namespace

void MSG_CasePlaySound(int, const uint8_t* b) {
    PlayOnce(MSG_ReadU32(b, 4), kMsgFullVolume);
}

void MSG_CasePlaySoundAt(int, const uint8_t* b) {
    if (!SND_IsReady())
        return;
    Vec3 at;
    float percent = MSG_ReadF32(b, 20);
    const float radius = MSG_ReadF32(b, 24);
    if (!MSG_ReadVec3(b, 8, &at) || !std::isfinite(percent) || !std::isfinite(radius))
        return;
    percent = percent < 0.0f ? 0.0f : percent > 100.0f ? 100.0f : percent;
    const uint32_t soundId = MSG_ReadU32(b, 4);
    SoundEntry* entry = SND_FindEntry(soundId);
    if (!entry || !entry->buffer)
        return;
    const float position[3] = {at.x, at.y, at.z};
    int pan = 0, attenuation = 0;
    // The pan is computed but not applied.
    if (SND_SphereVolume(position, &pan, &attenuation, int(percent), radius) != 1)
        return;
    PlayOnce(soundId, attenuation);
}

void MSG_CaseParticleBurst(int, const uint8_t* b) {
    Vec3 position, direction;
    if (MSG_ReadVec3(b, 4, &position) && MSG_ReadVec3(b, 16, &direction))
        PTC_EmitRemoteBurst(&position, &direction);
}

void MSG_CaseSetLevelHalted(int, const uint8_t* b) {
    g_Match.halted = b[1];
}

void MSG_CaseFragEvent(int, const uint8_t* b) {
    const int killer = MSG_ReadIndex(b, 1), victim = MSG_ReadIndex(b, 2), kind = MSG_ReadIndex(b, 3);
    APP_RecordFrag(killer, victim, kind, 1);
    APP_SetFragCount(killer, MSG_ReadI32(b, 4));
    APP_SetFragCount(victim, MSG_ReadI32(b, 8));
}

void MSG_CaseDetachLimb(int, const uint8_t* b) {
    const MsgCharacter c = StrictCharacterOf(b);
    Vec3 velocity;
    if (!c.bod || !c.control || !MSG_ReadVec3(b, 4, &velocity))
        return;
    const uint32_t bone = MSG_ReadU32(b, 16);
    if (bone >= uint32_t(MDL_GetBoneCount(c.control->instance)))
        return;
    if (WorldObjectControl* limb = CMB_DetachLimb(c.bod, &velocity, int(bone), MSG_ReadIndex(b, 20), 1))
        limb->holder = c.bod;
}

void MSG_CaseGibCharacter(int, const uint8_t* b) {
    Gib(b, nullptr, nullptr);
}

void MSG_CaseGibCharacterAt(int, const uint8_t* b) {
    Vec3 position, velocity;
    if (MSG_ReadVec3(b, 4, &position) && MSG_ReadVec3(b, 16, &velocity))
        Gib(b, &position, &velocity);
}

void MSG_CaseExplosion(int, const uint8_t* b) {
    const int kind = MSG_ReadIndex(b, 1);
    Vec3 position;
    if (kind >= kExplosionKinds || !MSG_ReadVec3(b, 4, &position))
        return;
    EXP_Spawn(kind, &position, 1, MSG_ReadIndex(b, 2));
}

void MSG_CaseBoxBurst(int, const uint8_t* b) {
    Vec3 position, extents;
    const uint32_t count = MSG_ReadU32(b, 28);
    if (count > uint32_t(MSG_MAX_BURST_PARTICLES) || !MSG_ReadVec3(b, 4, &position) || !MSG_ReadVec3(b, 16, &extents))
        return;
    EXP_SpawnBoxBurst(&position, &extents, int(count), EXP_NO_SOUND, 1, b[1]);
}

void MSG_CaseSpawnObject(int, const uint8_t* b) {
    const MsgCharacter c = StrictCharacterOf(b);
    const uint32_t type = MSG_ReadU32(b, 4);
    Vec3 position, base, spread;
    if (!c.control || type >= WO_TYPE_FILES || !MSG_ReadVec3(b, 8, &position) || !MSG_ReadVec3(b, 20, &base) ||
        !MSG_ReadVec3(b, 32, &spread))
        return;
    // The message carries the position only: the object starts upright.
    Matrix34 transform = {{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, position.x, position.y, position.z}};
    WOSpawnFromModel(c.control, type, &transform, &base, &spread);
}

void MSG_CaseShockEffect(int, const uint8_t* b) {
    const int index = MSG_ReadIndex(b, 2);
    const MsgCharacter c = b[1] ? PlayerOf(index) : NpcOf(index);
    const float seconds = MSG_ReadF32(b, 4);
    if (!c.control || !(seconds > -1e6f && seconds < 1e6f))
        return;
    ANM_ApplyShockEffect(c.control, 2.0f * seconds);
}

void MSG_CasePlaceObject(int, const uint8_t* b) {
    Bod* bod = MSG_ObjectOfId(MSG_ReadIndex(b, 1));
    WorldObjectControl* object = BOD_ObjectOf(bod);
    Vec3 at;
    if (object && MSG_ReadVec3(b, 4, &at))
        MoveObject(object, at);
}

void MSG_CaseObjectState(int, const uint8_t* b) {
    const bool carried = b[1] != 0;
    const int carrierIndex = MSG_ReadIndex(b, 2);
    Vec3 at{};
    if (carried ? (carrierIndex < 0 || carrierIndex >= MSG_PLAYERS) : !MSG_ReadVec3(b, 8, &at))
        return;
    const int id = MSG_ReadIndex(b, 4);
    Bod* bod = MSG_ObjectOfId(id);
    WorldObjectControl* object = BOD_ObjectOf(bod);
    if (!object)
        return;
    bod->active = b[3];
    if (!carried) {
        MoveObject(object, at);
        return;
    }
    const MsgCharacter carrier = PlayerOf(carrierIndex);
    if (!carrier.control)
        return;
    for (int e = 0; e < ACT_ITEM_SLOTS; ++e)
        if (EntryObjectId(carrier.control, e) == id)
            return;
    MSG_AddToInventoryQuietly(bod, carrier.bod);
}

void MSG_CasePlayerFlagOn(int, const uint8_t* b) {
    if (b[1] < MSG_PLAYERS)
        g_MsgPlayerFlags[b[1]] = 1;
}

void MSG_CasePlayerFlagOff(int, const uint8_t* b) {
    if (b[1] < MSG_PLAYERS)
        g_MsgPlayerFlags[b[1]] = 0;
}

void MSG_CaseCharacterSpeech(int, const uint8_t* b) {
    const int index = MSG_PlayerIdIndex(MSG_ReadIndex(b, 1));
    const int phrase = b[2];
    const MsgCharacter c = PlayerOf(index);
    if (!c.bod || phrase < MSG_FIRST_PHRASE || phrase > MSG_LAST_PHRASE)
        return;
    SND_PlayCharacterSpeech(c.bod, phrase);
}

void MSG_CaseRemoveObject(int, const uint8_t* b) {
    const int id = MSG_ReadIndex(b, 1);
    Bod* bod = MSG_ObjectOfId(id);
    WorldObjectControl* object = BOD_ObjectOf(bod);
    if (!object)
        return;
    if (object->where != WO_IN_WORLD && object->holder) {
        for (int i = 0; i < MSG_PLAYERS; ++i) {
            CharacterControl* carrier = g_PlayerBods[i] == object->holder ? BOD_CharacterOf(g_PlayerBods[i]) : nullptr;
            if (!carrier)
                continue;
            for (int e = 1; e < ACT_ITEM_SLOTS; ++e)
                if (EntryObjectId(carrier, e) == id)
                    carrier->items[e] = {ACT_NO_ITEM, nullptr, 0};
            // Seven passes, each moving an empty entry one place towards the back.
            for (int pass = 0; pass < ACT_ITEM_SLOTS - 2; ++pass)
                for (int e = 1; e < ACT_ITEM_SLOTS - 1; ++e)
                    if (IsEmptyEntry(carrier->items[e]))
                        std::swap(carrier->items[e], carrier->items[e + 1]);
            NetPlayerState& record = g_NetPlayers[i];
            for (int e = 1; e < ACT_ITEM_SLOTS; ++e) {
                const CharacterItem& item = carrier->items[e];
                record.entryKinds[e] = item.itemType == ACT_NO_ITEM ? -1 : int32_t(item.itemType);
                record.entryObjects[e] = item.itemBod;
            }
        }
    }
    bod->flags |= BOD_FLAG_REMOVE;
}

void MSG_CaseObjectCount(int, const uint8_t* b) {
    const int id = MSG_ReadIndex(b, 1);
    int value = b[2];
    Bod* bod = MSG_ObjectOfId(id);
    if (WorldObjectControl* object = BOD_ObjectOf(bod)) {
        // A full count for a half-empty weapon whose holder carries its ammunition: the reload used
        // the carried ammunition up, so the weapon stays empty.
        // Matched by the ammunition's ammoFor, as the reload does: the weapon's own ammoFor is 162, no kind.
        const CharacterControl* holder = BOD_CharacterOf(object->holder);
        if (object->ammo * 2 < object->ammoMax && value == object->ammoMax && holder) {
            for (int e = 1; e < ACT_ITEM_SLOTS; ++e) {
                const CharacterItem& item = holder->items[e];
                const WorldObjectControl* carried = item.itemType == ACT_NO_ITEM ? nullptr : BOD_ObjectOf(item.itemBod);
                if (carried && carried->isAmmo && carried->ammoFor == object->head.firstWord) {
                    value = 0;
                    break;
                }
            }
        }
        object->ammo = value;
    }
    if (id >= 0 && id < MSG_OBJECT_COUNTS)
        g_ObjectCountNow[id] = value;
}

void MSG_CaseDecapitate(int, const uint8_t* b) {
    const int index = MSG_ReadIndex(b, 2);
    const MsgCharacter c = b[1] ? PlayerOf(index) : NpcOf(index);
    if (!c.bod)
        return;
    if (b[3])
        CMB_RemoveHead(c.bod);
    else
        CMB_HeadWoundSpray(c.bod);
}
