// Stand-ins for the lobby game entry, the pickup announcement and the use of a carried health
// item of the game-state services: recorded.
#include "world/game_state.h"

#include "common/calltrace.h"

void APP_EnterLobbyGame() {
    TRC_Trace("APP_EnterLobbyGame");
}

void APP_AnnouncePickup(int characterId, int objectType) {
    TRC_Trace("APP_AnnouncePickup", "%d,%d", characterId, objectType);
}

void APP_UseHealthItem(int member, int entry) {
    TRC_Trace("APP_UseHealthItem", "%d,%d", member, entry);
}
