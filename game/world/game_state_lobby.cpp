// The entry into a network game after a launch from the online service or a lobby: the launch
// has already joined the session (the interface's start), so the staging screen is passed
// through and character selection opens at once.
#include "world/game_state.h"

#include "common/calltrace.h"
#include "common/match.h"
#include "net/msg.h"
#include "net/net.h"
#include "ui/fe.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_mp.h"
#include "ui/gui.h"

void APP_EnterLobbyGame() {
    TRC_Trace("APP_EnterLobbyGame");
    if (!GUI_LaunchedByLobby() || g_Match.localSlot == -1)
        return;
    NET_SetHandler(g_Match.localSlot, MSG_Receive);
    // Member flags 1, member ids -1 and every roster character free.
    FE_ResetCharacterBookkeeping();
    if (g_MainMenuWindow != -1)
        GUI_CloseWindow(g_MainMenuWindow);
    FE_CreateOrJoinSession();
    FE_CloseStaging();
    // The selection starts over with nobody ready: a machine is marked ready by its own READY,
    // which tells every machine, so all show the same marks. A mark set here would show on this
    // machine alone (no message carries it), before its player has chosen anybody.
    FE_ResetCharacterSelect();
    // Opening sets the running flag and, for a type-6 game on the host, leaves the team flag
    // clear.
    FE_OpenCharacterSelect();
    g_Match.mpGameRunning = 1;
}
