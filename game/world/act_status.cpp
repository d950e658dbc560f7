// The player status exchange with the in-level interface: ACT_GetPlayerStatus fills a member's
// status from its character (carried entries with their ammunition in percent, the selected
// entry, health in percent); ACT_SetPlayerStatus hands the interface's commands and the chosen
// entry back to the character. Both calls are recorded in the call trace.
#include "world/act.h"

#include "common/calltrace.h"
#include "ui/hud_records.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/game_state.h"
#include "world/wo.h"

namespace {

constexpr float kStatusFullHealth = 64.0f;
constexpr int32_t kRunGait = 2, kWalkGait = 1;

int (*g_StatusSource)(int index, PlayerStatus* status) = nullptr;

Bod* StatusPlayerBod(int index) {
    return index >= 0 && index < BOD_PLAYER_SLOTS ? g_PlayerBods[index] : nullptr;
}

// Ammunition left in percent of a full load, truncated; 0 for objects without ammunition.
int32_t AmmoPercent(const Bod* bod) {
    const WorldObjectControl* o = BOD_ObjectOf(bod);
    if (!o || o->ammoMax <= 0)
        return 0;
    return int32_t(int64_t(o->ammo) * 100 / o->ammoMax);
}

void FillEntries(const CharacterControl* c, PlayerStatus* status) {
    for (int e = 0; e < ACT_ITEM_SLOTS; ++e) {
        const CharacterItem& item = c->items[e];
        // Entry 0 is the bare hands; a carried entry is an object type with its object, or empty.
        const bool carried = e == 0 ? item.itemType < ACT_NO_ITEM
                                    : item.itemType < ACT_NO_ITEM && BOD_ObjectOf(item.itemBod) != nullptr;
        status->entryTypes[e] = carried ? int32_t(item.itemType) : HUD_EMPTY_ENTRY_TYPE;
        status->entryBods[e] = carried && e > 0 ? item.itemBod : nullptr;
        status->entryValues[e] = carried && e > 0 ? AmmoPercent(item.itemBod) : 0;
    }
}

}  // namespace

void ACT_SetPlayerStatusSourceForTests(int (*source)(int index, PlayerStatus* status)) {
    g_StatusSource = source;
}

int ACT_GetPlayerStatus(int index, PlayerStatus* status) {
    TRC_Trace("ACT_GetPlayerStatus", "%d", index);
    if (g_StatusSource)
        return g_StatusSource(index, status);
    Bod* bod = StatusPlayerBod(index);
    if (!bod || !status)
        return 0;
    *status = PlayerStatus{};
    status->bod = bod;
    const CharacterControl* c = BOD_CharacterOf(bod);
    if (!c) {
        for (int e = 0; e < ACT_ITEM_SLOTS; ++e)
            status->entryTypes[e] = HUD_EMPTY_ENTRY_TYPE;
        return 1;
    }
    FillEntries(c, status);
    status->selectedEntry = c->selectedSlot < uint32_t(ACT_ITEM_SLOTS) ? int32_t(c->selectedSlot) : 0;
    status->controlFlag = 1;
    const auto* ai = static_cast<const AICharacter*>(c->ai);
    status->healthPercent = ai ? int32_t(ai->health * 100.0f / kStatusFullHealth) : 0;
    return 1;
}

int ACT_SetPlayerStatus(int index, const PlayerStatus* status) {
    Bod* bod = StatusPlayerBod(index);
    if (!bod || !status)
        return 0;
    TRC_Trace("ACT_SetPlayerStatus", "%d,turn=%d,move=%d,use=%d,spare=%d,alt=%d,ctrl=%d,runoff=%d,k=%d,entry=%d,flag=%d",
              index, status->turnCommand, status->moveCommand, status->useCommand, status->spareCommand,
              status->pushCommand, status->attackCommand, status->runFlag, status->kickCommand,
              status->selectedEntry, status->controlFlag);
    CharacterControl* c = BOD_CharacterOf(bod);
    if (!c)
        return 1;
    c->turnCommand = status->turnCommand;
    c->moveCommand = status->moveCommand;
    c->useCommand = uint32_t(status->useCommand);
    c->commandWord = uint32_t(status->spareCommand);
    c->pushCommand = uint32_t(status->pushCommand);
    c->attackCommand = uint32_t(status->attackCommand);
    c->kickCommand = uint32_t(status->kickCommand);
    c->gait = status->runFlag ? kRunGait : kWalkGait;
    // An entry outside 0..8 names no carried entry: the selection stays.
    const int32_t entry = status->selectedEntry;
    if (entry >= 0 && entry < ACT_ITEM_SLOTS) {
        if (APP_IsDirectControl() && uint32_t(entry) != c->selectedSlot)
            c->slotChanged = 1;
        c->selectedSlot = uint32_t(entry);
    }
    return 1;
}
