// Stand-in for the per-frame game-message update: no state messages are built or sent. The network
// frame keeps its outer steps: the receiver registered for every slot, the character cache, the
// announce flag, the transport pumped (a client before the interface step, the host after it, so
// received messages land in the same places of the frame as they will) and the interface step.
#include "common/calltrace.h"
#include "net/msg.h"
#include "net/net.h"
#include "ui/gui.h"

int MSG_FrameUpdate() {
    TRC_Trace("MSG_FrameUpdate");
    g_WOAnnounce = 1;
    for (int slot = 0; slot < NET_MAX_SLOTS; ++slot)
        NET_SetHandler(slot, &MSG_Receive);
    MSG_RebuildFrameCache();
    const bool host = NET_IsHost() != 0;
    if (!host)
        NET_Pump();
    const int result = GUI_Tick();
    if (host)
        NET_Pump();
    return result;
}
