// Stand-in for the per-frame game-message update: no state messages are built or sent and nothing
// is pumped. The network frame keeps its outer steps (character cache, announce flag, interface
// step).
#include "net/msg.h"
#include "common/calltrace.h"
#include "ui/gui.h"

int MSG_FrameUpdate() {
    TRC_Trace("MSG_FrameUpdate");
    MSG_RebuildFrameCache();
    g_WOAnnounce = 1;
    return GUI_Tick();
}
