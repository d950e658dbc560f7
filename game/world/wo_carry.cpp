// Carrying world objects (see wo_carry.h), the inventory reset and the count of carried objects.
#include "world/wo_carry.h"

#include <string>

#include "common/calltrace.h"
#include "common/match.h"
#include "net/msg.h"
#include "net/net.h"
#include "shell/snd.h"
#include "ui/hud_records.h"
#include "win32.h"
#include "world/act_support.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/game_state.h"
#include "world/phy.h"
#include "world/snd_pos.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/wo_master.h"
#include "world/wo_slots.h"
#include "world/world_label.h"
#include "engine/mdl.h"

// Starts at 0. WOPickupSerum sets it to 1 on the serum's first effective touch, and while it stays
// set, later touches only try the pickup and heal no one.
int32_t g_WOGasStopped = 0;

namespace {

// Carried entries run from 1 to ACT_ITEM_SLOTS - 1. The loops in this file never search or fill
// entry 0, and WOClearInventory sets its type to 0 rather than ACT_NO_ITEM.
constexpr int kFirstSlot = 1;
constexpr int kLastSlot = ACT_ITEM_SLOTS - 1;
// One volume and one radius serve every carrying sound played through PlayAtCharacter and
// SND_PlayOnObject here.
constexpr int kVolume = 90;
constexpr float kRadius = 1500.0f;
// Health is capped at kFullHealth after each gain. For example, 40 + 32 = 72 is cut back to 64,
// and a player already at 64 is refused the item.
constexpr float kFullHealth = 64.0f;
constexpr float kHealthGain = 32.0f;
// In a network game of this type, a player wearing its alternate skin (ACT_WearsAltSkin) cannot
// pick objects up.
constexpr int kSkinGameType = 6;
// An AI in this state is treated as dying, so WOPickupOnTouch runs no pickup callback for it.
constexpr int kAiDying = 3;
// This class mask, like plain BOD_CLASS_OBJECT, limits WO_BodHook's touch test to players.
constexpr uint32_t kClassObjectPlayersOnly = 576;
// 'F' messages are 4 bytes: tag, player index, taken object's netId, then the netId of the taker's
// current item. '>' messages are 3 bytes: tag, playerId, health item's netId.
constexpr uint8_t kMsgObjectTaken = 'F';
constexpr uint8_t kMsgHealthTaken = '>';

// States in which an object cannot be picked up: in flight, dropped (and falling, landing),
// smoking.
constexpr int kStateFlying = 17;
constexpr int kStateDropFalling = 20;
constexpr int kStateDropLanding = 22;
constexpr int kStateSmoke = 35;
// Used only by WOPickupSerum, which ignores a serum in this state.
constexpr int kStateFuse = 36;

bool CarryInNetworkGame() { return APP_IsMultiplayerGame() != 0; }
bool Host() { return NET_IsHost() != 0; }
// Local effects (sounds) of carrying are skipped while a received message is applied.
bool LocalEffects() { return !CarryInNetworkGame() || g_WOAnnounce != 0; }

// Null-safe: a missing character control gives a null AI, and callers treat that as no health.
AICharacter* AiOf(const CharacterControl* control) {
    return control ? static_cast<AICharacter*>(control->ai) : nullptr;
}

// The bod's index in g_PlayerBods, or -1 for a null bod or one that is not a player character.
int PlayerIndex(const Bod* bod) {
    for (int i = 0; i < BOD_PLAYER_SLOTS; ++i)
        if (bod && g_PlayerBods[i] == bod)
            return i;
    return -1;
}

void PlayAtCharacter(SoundId id, const CharacterControl* control) {
    const Vec3 at = BOD_PositionOf(control);
    const float position[3] = {at.x, at.y, at.z};
    SND_PlayAt(id, position, kVolume, kRadius);
}

void CarryBroadcast(int fromSlot, const uint8_t* bytes, int length) {
    NET_Broadcast(fromSlot, bytes, length);
}

// The last byte of an 'F' message. It is WO_NO_NET_ID when the taker holds nothing or has bare
// hands.
uint8_t CurrentNetId(Bod* takerBod) {
    WorldObjectControl* current = WOGetCurrentItem(takerBod);
    return (current && current != WO_BARE_HANDS) ? current->netId : WO_NO_NET_ID;
}

// Steps 4 and 5 of taking an object: where it is, its bod, and the current weapon.
void TakeIntoSlot(Bod* objectBod, WorldObjectControl* object, Bod* takerBod, CharacterControl* taker, int slot) {
    // This overwrites the WO_CARRIED that WOPutInSlot wrote, replacing it with the taker's class
    // mask.
    object->where = takerBod->classMask;
    // The carried object leaves play, so WO_BodHook and the touch callbacks no longer see it while
    // it is held.
    objectBod->active = 0;
    WorldObjectControl* current = WOGetCurrentItem(takerBod);
    // An object flagged to be selected at once becomes current only when nothing is selected (slot
    // 0); otherwise the current choice stands.
    if (object->woFlags & WO_FLAG_SELECT_AT_ONCE) {
        if (taker->selectedSlot == 0)
            taker->selectedSlot = uint32_t(slot);
    } else if (!(object->woFlags & WO_FLAG_NEVER_CURRENT)) {
        // Any other object, unless it is never to be current, replaces bare hands or a weaker
        // current item. For example, with current damage 10, a new object of damage 20 is
        // selected.
        if (current == WO_BARE_HANDS || (current && current->damage < object->damage))
            taker->selectedSlot = uint32_t(slot);
    }
    // Read again, because the selection above may have changed the current item.
    current = WOGetCurrentItem(takerBod);
    // A current firearm with no ammunition gives way to a newly taken firearm. The loop finds the
    // entry that actually holds the object's bod, not the `slot` argument.
    if (current && current != WO_BARE_HANDS && current->weaponKind == WO_KIND_FIREARM && current->ammo == 0 &&
        object->weaponKind == WO_KIND_FIREARM) {
        for (int s = kFirstSlot; s <= kLastSlot; ++s)
            if (taker->items[s].itemBod == objectBod)
                taker->selectedSlot = uint32_t(s);
    }
}

// Writes the text and a newline to the debugger output, then refuses the pickup.
int Refuse(const char* text) {
    OutputDebugStringA(text);
    OutputDebugStringA("\n");
    return WO_PICKUP_REFUSED;
}

}  // namespace

// Every entry, including 0, is emptied; entry 0 then gets type 0.
void WOClearInventory(Bod* characterBod) {
    CharacterControl* control = BOD_CharacterOf(characterBod);
    if (!control)
        return;
    for (CharacterItem& item : control->items)
        item = {ACT_NO_ITEM, nullptr, 0};
    control->items[0].itemType = 0;
}

// Counts carried entries whose object shares any bit with `woFlags`. For example,
// WO_FLAG_TIMED_FUSE | WO_FLAG_SHORT_FUSE counts objects with either fuse. Empty entries and
// entries without an object record are skipped.
int WOCountCarried(const Bod* bod, uint32_t woFlags) {
    const CharacterControl* control = BOD_CharacterOf(bod);
    if (!control)
        return 0;
    int count = 0;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        if (control->items[slot].itemType == ACT_NO_ITEM)
            continue;
        const WorldObjectControl* object = BOD_ObjectOf(control->items[slot].itemBod);
        if (object && (object->woFlags & woFlags))
            ++count;
    }
    return count;
}

int WOPutInSlot(Bod* takerBod, Bod* objectBod) {
    CharacterControl* taker = BOD_CharacterOf(takerBod);
    WorldObjectControl* object = BOD_ObjectOf(objectBod);
    if (!taker || !object)
        return -1;
    // A character that is not a player only takes hand objects (WO_KIND_HAND).
    if (takerBod->classMask != BOD_CLASS_PLAYER && object->weaponKind != WO_KIND_HAND)
        return -1;
    const int32_t kind = object->weaponKind;
    const bool duplicatesAllowed = kind == 0 || kind == 7 || kind == 8 || kind == 9;
    // One pass does two jobs: it remembers the first free entry, and it keeps scanning so that a
    // duplicate type in a later entry still refuses the object.
    int free = -1;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        const uint32_t type = taker->items[slot].itemType;
        if (type == ACT_NO_ITEM) {
            if (free < 0)
                free = slot;
        } else if (!duplicatesAllowed && type == object->head.firstWord) {
            return -1;
        }
    }
    if (free < 0)
        return -1;
    // The entry's type is the object's head.firstWord, the same value WOUseCarriedAmmo compares
    // with ammoFor.
    taker->items[free].itemType = object->head.firstWord;
    taker->items[free].itemBod = objectBod;
    object->where = WO_CARRIED;
    object->holder = takerBod;
    // No pickup sound during the level's first frame, so objects given at level start are taken
    // silently.
    if (APP_GetLevelFrameCount() > 1 && LocalEffects())
        PlayAtCharacter(WO_SOUND_PICKUP, taker);
    if (!CarryInNetworkGame() || g_WOAnnounce != 0)
        WOUseCarriedAmmo(takerBod, objectBod);
    BOD_SetAction(objectBod, WO_STATE_CARRIED);
    // Using up carried ammunition may have moved the object down a slot.
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
        if (taker->items[slot].itemBod == objectBod)
            return slot;
    return free;
}

// Only an empty weapon (ammo below 1) is refilled. The first carried ammunition whose ammoFor
// equals the weapon's type fills it to ammoMax and is then removed from the entries.
void WOUseCarriedAmmo(Bod* characterBod, Bod* weaponBod) {
    CharacterControl* character = BOD_CharacterOf(characterBod);
    WorldObjectControl* weapon = BOD_ObjectOf(weaponBod);
    if (!character || !weapon || weapon->ammo >= 1)
        return;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        Bod* ammoBod = character->items[slot].itemBod;
        const WorldObjectControl* ammo = BOD_ObjectOf(ammoBod);
        if (character->items[slot].itemType == ACT_NO_ITEM || !ammo || !ammo->isAmmo ||
            ammo->ammoFor != weapon->head.firstWord)
            continue;
        weapon->ammo = weapon->ammoMax;
        // A remote player's refill in a network game removes the ammunition without the reload
        // sound.
        if (CarryInNetworkGame() && !MSG_IsLocalPlayerId(character->playerId)) {
            WORemoveFromSlots(characterBod, ammoBod);
            return;
        }
        if (LocalEffects())
            SND_PlayOnObject(character, WO_SOUND_RELOAD, kVolume, 0, kRadius);
        WORemoveFromSlots(characterBod, ammoBod);
        return;
    }
}

// Searches for a carried weapon whose type equals the ammunition's ammoFor and whose ammo is below
// 1; only the first such weapon is refilled. The ammunition itself takes no entry, and the slot
// returned is the weapon's, so the caller's selection step points at the refilled weapon.
int WORefillFromAmmo(Bod* takerBod, Bod* ammoBod, int* outSlot) {
    CharacterControl* taker = BOD_CharacterOf(takerBod);
    WorldObjectControl* ammo = BOD_ObjectOf(ammoBod);
    if (!taker || !ammo)
        return 1;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        if (taker->items[slot].itemType == ACT_NO_ITEM || taker->items[slot].itemType != ammo->ammoFor)
            continue;
        WorldObjectControl* weapon = BOD_ObjectOf(taker->items[slot].itemBod);
        if (!weapon || weapon->ammo >= 1)
            continue;
        weapon->ammo = weapon->ammoMax;
        // Unlike the other carrying sounds, this plays whether or not a received message is being
        // applied.
        SND_PlayOnObject(taker, WO_SOUND_RELOAD, kVolume, 0, kRadius);
        if (CarryInNetworkGame() && Host()) {
            const uint8_t message[4] = {kMsgObjectTaken, uint8_t(MSG_PlayerIdIndex(taker->playerId)), ammo->netId,
                                        CurrentNetId(takerBod)};
            CarryBroadcast(APP_GetLocalPlayerSlot(), message, int(sizeof message));
        }
        if (outSlot)
            *outSlot = slot;
        return 0;
    }
    return 1;
}

int pickupweapobj(Bod* objectBod, Bod* takerBod) {
    WorldObjectControl* object = BOD_ObjectOf(objectBod);
    CharacterControl* taker = BOD_CharacterOf(takerBod);
    // A network client never takes an object itself; the host makes the pickup and tells the
    // client with 'F'.
    if (CarryInNetworkGame() && !Host())
        return WO_PICKUP_REFUSED;
    // The null checks come before any field is read; the text names which of the two is missing.
    if (!object || !taker)
        return Refuse(!taker ? "ERR_WO_PICKUPCANTPICKUP (pickupweapobj)" : "ERR_WO_PICKUPNONINTERACTIVE (pickupweapobj)");
    const int state = object->head.action;
    if (state == WO_STATE_DROPPED || state == kStateDropFalling || state == kStateDropLanding ||
        state == kStateFlying || state == kStateSmoke)
        return WO_PICKUP_REFUSED;
    if (CarryInNetworkGame() && APP_GetMultiplayerGameType() == kSkinGameType && takerBod->classMask == BOD_CLASS_PLAYER &&
        ACT_WearsAltSkin(taker))
        return WO_PICKUP_REFUSED;
    // Only a lying object is taken; anything else (carried, kicked about, a fuse) is refused.
    if (state != WO_STATE_LYING)
        return WO_PICKUP_REFUSED;
    // Reachable through ordering mistakes of the AI rather than through bad data: reported and
    // refused, the game goes on.
    if (takerBod->classMask != BOD_CLASS_PLAYER)
        return Refuse("ERR_WO_PICKUPCANTPICKUP (pickupweapobj)");
    if (!(objectBod->classMask & BOD_CLASS_OBJECT))
        return Refuse("ERR_WO_PICKUPNONINTERACTIVE (pickupweapobj)");
    if (object->where != WO_IN_WORLD)
        return Refuse("ERR_WO_PICKUPNOTWORLD (pickupweapobj)");
    int slot = -1;
    // Ammunition first tries to refill an empty carried weapon. When there is none, it is carried
    // as an item in its own entry.
    if (!(object->isAmmo && WORefillFromAmmo(takerBod, objectBod, &slot) == 0))
        slot = WOPutInSlot(takerBod, objectBod);
    if (slot < 0)
        return WO_PICKUP_NO_SLOT;
    TakeIntoSlot(objectBod, object, takerBod, taker, slot);
    // Only the entry path leaves the object in WO_STATE_CARRIED (set by WOPutInSlot). A refill
    // leaves it lying, so no pickup is announced.
    if (takerBod->classMask == BOD_CLASS_PLAYER && (objectBod->classMask & BOD_CLASS_OBJECT) &&
        object->head.action == WO_STATE_CARRIED)
        APP_AnnouncePickup(taker->playerId, int(object->head.firstWord));
    const int index = PlayerIndex(takerBod);
    // Only for a taker found in g_PlayerBods. The message carries the taker's current item as
    // chosen by TakeIntoSlot.
    if (index >= 0 && CarryInNetworkGame() && Host()) {
        const uint8_t message[4] = {kMsgObjectTaken, uint8_t(index), object->netId, CurrentNetId(takerBod)};
        CarryBroadcast(NET_GetLocalSlot(), message, int(sizeof message));
    }
    return 0;
}

void WOAddToInventory(Bod* objectBod, Bod* takerBod) {
    WorldObjectControl* object = BOD_ObjectOf(objectBod);
    CharacterControl* taker = BOD_CharacterOf(takerBod);
    if (!object || !taker)
        return;
    // An object still held by another character is taken from that holder's entries, unless the
    // holder is a living player, in which case the message is ignored.
    if (CharacterControl* carrier = BOD_CharacterOf(object->holder); carrier && object->where != WO_IN_WORLD) {
        const AICharacter* ai = AiOf(carrier);
        if (object->holder->classMask == BOD_CLASS_PLAYER && ai && ai->health > 0.0f)
            return;
        WORemoveFromSlots(object->holder, objectBod);
    }
    // A non-player taker takes only objects marked npcTakes.
    if (takerBod->classMask != BOD_CLASS_PLAYER && !object->npcTakes)
        return;
    int slot = -1;
    // The ammunition refill is tried only while g_WOAnnounce is set; otherwise ammunition goes
    // into an entry.
    if (!(object->isAmmo && g_WOAnnounce != 0 && WORefillFromAmmo(takerBod, objectBod, &slot) == 0))
        slot = WOPutInSlot(takerBod, objectBod);
    if (slot < 0)
        return;
    TakeIntoSlot(objectBod, object, takerBod, taker, slot);
}

int WODropObject(Bod* objectBod, Bod* carrierBod) {
    CharacterControl* carrier = BOD_CharacterOf(carrierBod);
    if (!carrier)
        return WO_DROP_NOT_CHARACTER;
    WorldObjectControl* object = BOD_ObjectOf(objectBod);
    // A bod whose class has extra bits besides BOD_CLASS_OBJECT is refused.
    if (!object || objectBod->classMask != BOD_CLASS_OBJECT)
        return WO_DROP_NOT_OBJECT;
    if (object->where == WO_IN_WORLD)
        return WO_DROP_IN_WORLD;
    // The object returns to play at the carrier's position, surface and drop heading, in the
    // dropped state, which pickupweapobj refuses until it changes.
    object->where = WO_IN_WORLD;
    objectBod->active = 1;
    const Vec3 at = BOD_PositionOf(carrier);
    BOD_SetPosition(object, at);
    BOD_SetAction(objectBod, WO_STATE_DROPPED);
    object->surface = carrier->surface;
    object->dropHeading = carrier->dropHeading;
    if (LocalEffects()) {
        const float position[3] = {at.x, at.y, at.z};
        SND_PlayAt(WO_SOUND_DROP, position, kVolume, kRadius);
    }
    // The current weapon is chosen again from the carrier's entries as they stand.
    ACT_SelectWeapon(carrierBod);
    return 0;
}

void WODropFromCharacter(Bod* characterBod, Bod* objectBod) {
    WorldObjectControl* object = BOD_ObjectOf(objectBod);
    // An object without a drop callback stays where it is.
    if (object && object->onDrop)
        object->onDrop(characterBod, objectBod);
}

void WOPickupOnTouch(Bod* characterBod, Bod* objectBod) {
    {
        // One name at a time: the label comes from a shared buffer.
        const std::string character = BOD_TraceLabel(characterBod);
        TRC_Trace("WOPickupOnTouch", "%s,%s", character.c_str(), BOD_TraceLabel(objectBod));
    }
    const CharacterControl* character = BOD_CharacterOf(characterBod);
    WorldObjectControl* object = BOD_ObjectOf(objectBod);
    // Dead characters and objects without a pickup callback do nothing.
    if (!character || !object || !object->onPickup || character->dead)
        return;
    if (const AICharacter* ai = AiOf(character); ai && ai->state == kAiDying)
        return;
    object->onPickup(characterBod, objectBod);
}

void WODropFromSlot(int index, int slot) {
    // Entry 0 and indexes outside the player table are rejected.
    if (index < 0 || index >= BOD_PLAYER_SLOTS || slot < kFirstSlot || slot > kLastSlot)
        return;
    Bod* characterBod = g_PlayerBods[index];
    CharacterControl* character = BOD_CharacterOf(characterBod);
    if (!character || character->items[slot].itemType == ACT_NO_ITEM)
        return;
    Bod* objectBod = character->items[slot].itemBod;
    if (WorldObjectControl* object = BOD_ObjectOf(objectBod))
        object->dropHeading = character->dropHeading;
    WODropFromCharacter(characterBod, objectBod);
}

int WOPickupHealth(Bod* characterBod, Bod* objectBod, int remote) {
    CharacterControl* character = BOD_CharacterOf(characterBod);
    WorldObjectControl* object = BOD_ObjectOf(objectBod);
    AICharacter* ai = AiOf(character);
    // Refused, leaving the item lying, for a non-player, a character without AI, or a player
    // already at full health.
    if (!object || !ai || characterBod->classMask != BOD_CLASS_PLAYER || ai->health >= kFullHealth)
        return 0;
    ai->health += kHealthGain;
    if (ai->health > kFullHealth)
        ai->health = kFullHealth;
    SND_PlayOnObject(character, WO_SOUND_HEALTH, kVolume, 0, kRadius);
    // The item is used up rather than carried: marked carried, taken out of play and flagged for
    // removal.
    object->where = WO_CARRIED;
    objectBod->active = 0;
    objectBod->flags |= BOD_FLAG_REMOVE;
    // `remote` marks a pickup applied from another machine's '>' message, so it is not sent back
    // out.
    if (CarryInNetworkGame() && !remote) {
        const uint8_t message[3] = {kMsgHealthTaken, uint8_t(character->playerId), object->netId};
        CarryBroadcast(APP_GetLocalPlayerSlot(), message, int(sizeof message));
    }
    return 1;
}

// The serum is taken like any object. Touching it stops the hospital's gas and heals the team
// whether or not it could be taken: a player whose hands are full, or a network client (whose
// pickup is the host's to make), finds the cure all the same. It heals once: a serum left lying
// is touched again every frame, and a carried one may be touched again, but once the gas is
// stopped the touch heals no more.
int WOPickupSerum(Bod* takerBod, Bod* objectBod) {
    const WorldObjectControl* object = BOD_ObjectOf(objectBod);
    // A serum in state 36 does nothing and returns 0.
    if (!object || object->head.action == kStateFuse)
        return 0;
    // The pickup is tried before the gas check, so later touches can still take the serum after
    // the heal.
    const int result = pickupweapobj(objectBod, takerBod);
    if (g_WOGasStopped)
        return result;
    g_WOGasStopped = 1;
    // Only player characters with health above 0 are healed; dead ones are not brought back.
    for (Bod* player : g_PlayerBods) {
        AICharacter* ai = AiOf(BOD_CharacterOf(player));
        if (ai && ai->health > 0.0f)
            ai->health = kFullHealth;
    }
    return result;
}

int WODestroyCarried(WorldObjectControl* control) {
    // Only an object held by a character is removed.
    if (!control || !BOD_CharacterOf(control->holder))
        return 0;
    // The bod is found by walking the world list for the first bod whose control is this record.
    for (Bod* bod = g_WorldBods.head; bod; bod = bod->next) {
        if (bod->control != control)
            continue;
        // Removed from the holder's entries before the holder link is cleared, because the call
        // needs the holder.
        WORemoveFromSlots(control->holder, bod);
        control->holder = nullptr;
        bod->active = 0;
        bod->flags |= BOD_FLAG_REMOVE;
        return 1;
    }
    return 0;
}

void WO_BodHook(Bod* bod, void* record) {
    WorldObjectControl* object = static_cast<WorldObjectControl*>(record);
    // Only objects lying in the world with a pickup callback are tested, and landscape statics
    // never are.
    if (!bod || !object || object->where != WO_IN_WORLD || !object->onPickup || bod->classMask == BOD_CLASS_STATIC)
        return;
    // Objects made during play are picked up by players only; placed objects by any character.
    const bool playersOnly = bod->classMask == BOD_CLASS_OBJECT || bod->classMask == kClassObjectPlayersOnly;
    const uint32_t mask = playersOnly ? BOD_MASK_PLAYERS : BOD_MASK_CHARACTERS;
    for (Bod* other = BOD_FindFirst(&g_WorldBods, mask); other; other = BOD_FindNext(&g_WorldBods, mask, other)) {
        const CharacterControl* character = BOD_CharacterOf(other);
        // Inactive characters and characters without an instance are skipped.
        if (other->active != 1 || !character || !character->instance)
            continue;
        // The object touches the character where one of its bone spheres holds it.
        if (PHY_TouchesBod(bod, other) < 0)
            continue;
        WOPickupOnTouch(other, bod);
        // Once the object has been taken, no later character in the list can touch it in the same
        // pass.
        if (object->where != WO_IN_WORLD)
            return;
    }
}

bool WO_IsLiveObject(const Bod* bod) {
    if (!bod)
        return false;
    // The bod is checked by address against the world list, so a pointer to a bod no longer listed
    // gives false.
    for (const Bod* b = g_WorldBods.head; b; b = b->next)
        if (b == bod)
            return BOD_ObjectOf(b) != nullptr && !(b->flags & BOD_FLAG_REMOVE);
    return false;
}

int ACT_SetPlayerInventory(int index, const PlayerStatus* status) {
    if (index < 0 || index >= BOD_PLAYER_SLOTS || !status)
        return 0;
    Bod* characterBod = g_PlayerBods[index];
    CharacterControl* character = BOD_CharacterOf(characterBod);
    if (!character)
        return 0;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        const int32_t type = status->entryTypes[slot];
        Bod* bod = status->entryBods[slot];
        // A negative type, a type at or above ACT_NO_ITEM, or a bod that is not live empties the
        // entry.
        if (type < 0 || uint32_t(type) >= ACT_NO_ITEM || !WO_IsLiveObject(bod))
            character->items[slot] = {ACT_NO_ITEM, nullptr, 0};
        else
            character->items[slot] = {uint32_t(type), bod, character->items[slot].spare};
    }
    ACT_SelectWeapon(characterBod);
    return int(character->selectedSlot);
}

// Clears every reference to a bod that is going away: character entries, weapon, last hit and
// machine links, object links, and the two switch globals.
void WO_ForgetBod(Bod* gone) {
    if (!gone)
        return;
    const WorldObjectControl* goneObject = BOD_ObjectOf(gone);
    for (Bod* bod = g_WorldBods.head; bod; bod = bod->next) {
        if (bod == gone)
            continue;
        if (CharacterControl* c = BOD_CharacterOf(bod)) {
            for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
                if (c->items[slot].itemBod == gone)
                    WORemoveFromSlots(bod, gone);
            if (goneObject && c->weaponObject == goneObject)
                c->weaponObject = nullptr;
            if (c->lastHitBod == gone)
                c->lastHitBod = nullptr;
            if (c->machineBod == gone)
                c->machineBod = nullptr;
        } else if (WorldObjectControl* o = BOD_ObjectOf(bod)) {
            // The holder, thrower, param3Bod, onObject and offObject links of every other object
            // are cleared when they point at the bod.
            for (Bod** link : {&o->holder, &o->thrower, &o->param3Bod, &o->onObject, &o->offObject})
                if (*link == gone)
                    *link = nullptr;
        }
    }
    if (g_WOCurrentSwitch == gone)
        g_WOCurrentSwitch = nullptr;
    if (g_WOSwitchedObject == gone)
        g_WOSwitchedObject = nullptr;
}
