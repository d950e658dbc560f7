// Stand-in for the front-end step that the game messages and the level-end sequence call: each
// call is recorded.
#include "common/calltrace.h"
#include "ui/fe.h"

void FE_StartMultiplayerGame() {
    TRC_Trace("FE_StartMultiplayerGame");
}
