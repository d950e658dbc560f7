// Stand-in for the player status exchange: the player status records are kept here in place of
// the character records.
#include "world/act.h"

#include "common/match.h"
#include "net/net.h"
#include "world/ai.h"
#include "common/calltrace.h"
#include "world/world_label.h"
#include "ui/hud_records.h"
#include "world/character.h"

namespace {
// One record per player slot, zeroed at start; ACT_SetPlayerStatus stores here what it is given
// and ACT_GetPlayerStatus reads it back.
PlayerStatus g_StubStatus[BOD_PLAYER_SLOTS];

// Gives null for an index outside 0 to BOD_PLAYER_SLOTS - 1, so g_PlayerBods is never read out of
// range; the callers below treat null as failure.
Bod* PlayerBod(int index) {
    return index >= 0 && index < BOD_PLAYER_SLOTS ? g_PlayerBods[index] : nullptr;
}
}  // namespace

// The stored record is copied first, then its bod and controlFlag are overwritten from the live
// bod, so those two fields never keep what a set stored. On failure it returns 0 and leaves
// *status untouched.
int ACT_GetPlayerStatus(int index, PlayerStatus* status) {
    TRC_Trace("ACT_GetPlayerStatus", "%d", index);
    Bod* bod = PlayerBod(index);
    if (!bod || !status)
        return 0;
    *status = g_StubStatus[index];
    status->bod = bod;
    status->controlFlag = BOD_CharacterOf(bod) ? 1 : 0;
    return 1;
}

// Recording comes after the checks, so a call that fails leaves no record here, unlike
// ACT_GetPlayerStatus, which records first.
int ACT_SetPlayerStatus(int index, const PlayerStatus* status) {
    Bod* bod = PlayerBod(index);
    if (!bod || !status)
        return 0;
    TRC_Trace("ACT_SetPlayerStatus", "%d,turn=%d,move=%d,use=%d,spare=%d,alt=%d,ctrl=%d,runoff=%d,k=%d,entry=%d,flag=%d",
               index, status->turnCommand, status->moveCommand, status->useCommand, status->spareCommand,
               status->pushCommand, status->attackCommand, status->runFlag, status->kickCommand,
               status->selectedEntry, status->controlFlag);
    g_StubStatus[index] = *status;
    // Only the command fields reach the character record; runFlag, selectedEntry and controlFlag
    // are only stored. Bods without a character record get only the stored copy.
    if (CharacterControl* control = BOD_CharacterOf(bod)) {
        control->turnCommand = status->turnCommand;
        control->moveCommand = status->moveCommand;
        control->useCommand = uint32_t(status->useCommand);
        control->commandWord = uint32_t(status->spareCommand);
        control->pushCommand = uint32_t(status->pushCommand);
        control->attackCommand = uint32_t(status->attackCommand);
        control->kickCommand = uint32_t(status->kickCommand);
    }
    return 1;
}

// Lets a test read or change a slot's record directly; unlike ACT_GetPlayerStatus it needs no bod
// in the slot, only an index in range.
PlayerStatus* ACT_StubStatus(int index) {
    return index >= 0 && index < BOD_PLAYER_SLOTS ? &g_StubStatus[index] : nullptr;
}
