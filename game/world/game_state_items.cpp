// The game-state services of carried items: a team member uses the health item of one of its
// entries (the entries are compacted afterwards), and a pick-up is announced on the HUD.
#include <cstdio>

#include "common/calltrace.h"
#include "common/match.h"
#include "net/msg.h"
#include "ui/hud.h"
#include "ui/hud_records.h"
#include "ui/txt.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/game_state.h"
#include "world/wo_carry.h"

namespace {

constexpr int kAnnounceFromFrame = 5;
constexpr int kEntries = 9;
constexpr int32_t kEmptyInventoryType = 162;  // the characters' carried entries
constexpr int32_t kEmptyTeamType = -1;         // the team slots' entries
constexpr int32_t kHealthItem = 149;

// The player index of a team member: the team slot in single player, the player index of the
// slot's character id in a network game; -1 when there is none.
int MemberPlayerIndex(int member) {
    if (!APP_IsMultiplayerGame())
        return member;
    const int32_t id = g_TeamSlots[member].characterId;
    return id == -1 ? -1 : MSG_PlayerIdIndex(id);
}

}  // namespace

int APP_UseHealthItem(int member, int entry) {
    if (member < 0 || member >= HUD_TEAM_SLOTS || entry < 0 || entry >= kEntries)
        return 0;
    const int index = MemberPlayerIndex(member);
    if (index < 0 || index >= BOD_PLAYER_SLOTS || !g_PlayerBods[index])
        return 0;
    TeamSlot& slot = g_TeamSlots[member];
    Bod* item = slot.carriedBods[entry];
    if (!item || slot.carriedTypes[entry] != kHealthItem || !WOPickupHealth(g_PlayerBods[index], item, 0))
        return 0;
    slot.carriedTypes[entry] = kEmptyTeamType;
    slot.carriedValues[entry] = 0;
    slot.carriedBods[entry] = nullptr;
    WODropFromSlot(index, entry);
    item->active = 0;
    // The remaining entries move up in order; the empty ones follow. Entry 0, the bare hands,
    // holds no object and is left where it is: the character's carried slots are 1..8, so an
    // object moved into entry 0 would be lost when they are written back.
    PlayerStatus status = {};
    int32_t types[kEntries], values[kEntries];
    Bod* bods[kEntries];
    int kept = 1;
    for (int k = 1; k < kEntries; ++k) {
        if (slot.carriedTypes[k] == kEmptyTeamType)
            continue;
        types[kept] = slot.carriedTypes[k];
        values[kept] = slot.carriedValues[k];
        bods[kept] = slot.carriedBods[k];
        ++kept;
    }
    status.entryTypes[0] = kEmptyInventoryType;
    for (int k = 1; k < kEntries; ++k) {
        const bool full = k < kept;
        slot.carriedTypes[k] = full ? types[k] : kEmptyTeamType;
        slot.carriedValues[k] = full ? values[k] : 0;
        slot.carriedBods[k] = full ? bods[k] : nullptr;
        status.entryTypes[k] = full ? types[k] : kEmptyInventoryType;
        status.entryValues[k] = full ? values[k] : 0;
        status.entryBods[k] = full ? bods[k] : nullptr;
    }
    ACT_SetPlayerInventory(index, &status);
    return 1;
}

void APP_AnnouncePickup(int characterId, int objectType) {
    TRC_Trace("APP_AnnouncePickup", "%d,%d", characterId, objectType);
    if (APP_IsMultiplayerGame() || characterId == -1 || objectType == -1)
        return;
    if (g_LevelFrameCount < kAnnounceFromFrame)
        return;
    const char* name = TXT_CharacterName(characterId);
    const char* object = objectType >= 0 && objectType < TXT_OBJECT_NAMES ? TXT_Str(g_ObjectNames[objectType]) : "";
    char line[255];
    std::snprintf(line, sizeof line, "%s %s %s", name, TXT_Str(TXT_Menu(TXT_mm_pu)), object);
    HUD_AddMessage(line);
}
