// The lookups from player ids (the character ids of the 8 x 4 slot member table) to player indexes
// 0..7 and to the owning machine.
#include "net/msg.h"
#include "net/net.h"
#include "ui/gui.h"

int MSG_PlayerIdIndex(int id) {
    if (id == -1)
        return -1;
    int occupied = 0;
    for (const auto& slot : g_Match.slotPlayerIds) {
        for (int32_t entry : slot) {
            if (entry == -1)
                continue;
            if (entry == id)
                return occupied < MSG_PLAYERS ? occupied : -1;
            ++occupied;
        }
    }
    // An id that no entry holds names no player: -1, so that every caller drops what it was about.
    // The count of occupied entries less one would be the last listed player's index, and a
    // message about a player who has left (or an id that never was) would then move, hurt or kill
    // somebody else's character.
    return -1;
}

int MSG_IsLocalPlayerId(int id) {
    if (id == -1)
        return 0;
    // Without a player of its own this machine owns no slot (an unowned slot's id is -1 too).
    const int self = NET_GetPlayerId(g_Match.localSlot);
    if (self == -1)
        return 0;
    for (int s = 0; s < GUI_MAX_SLOTS; ++s)
        for (int32_t entry : g_Match.slotPlayerIds[s])
            if (entry == id)
                return g_Match.slotNetIds[s] == self ? 1 : 0;
    return 0;
}

int MSG_GetPlayerFlag(int id) {
    // The table holds up to 32 ids but only 8 players have a flag.
    const int index = MSG_PlayerIdIndex(id);
    return index < 0 ? 0 : g_MsgPlayerFlags[index];
}
