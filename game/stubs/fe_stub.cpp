// Stand-in for the front-end screens that the shell and the world call: each call is recorded.
#include "common/calltrace.h"
#include "ui/fe.h"

void FE_OpenTeamStatus() {
    TRC_Trace("FE_OpenTeamStatus");
}

void FE_StartMultiplayerGame() {
    TRC_Trace("FE_StartMultiplayerGame");
}
