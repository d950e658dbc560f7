// Stand-in for the front-end screens that the shell and the world call: each call is recorded.
#include "common/calltrace.h"
#include "common/match.h"
#include "ui/fe.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/hud_records.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/lvl.h"

void FE_OpenTeamStatus() {
    TRC_Trace("FE_OpenTeamStatus");
}

void FE_CreateOrJoinSession() {
    TRC_Trace("FE_CreateOrJoinSession");
}

void FE_CloseGameSetup() {
    TRC_Trace("FE_CloseGameSetup");
    g_Match.mpGameRunning = 0;
}

void FE_CloseStaging() {
    TRC_Trace("FE_CloseStaging");
    g_Match.mpGameRunning = 0;
}

void FE_ResetCharacterSelect() {
    TRC_Trace("FE_ResetCharacterSelect");
}

void FE_OpenCharacterSelect() {
    TRC_Trace("FE_OpenCharacterSelect");
}

void FE_CloseCharacterSelect() {
    TRC_Trace("FE_CloseCharacterSelect");
}

void FE_StartMultiplayerGame() {
    TRC_Trace("FE_StartMultiplayerGame");
}

void FE_SetPlayerReady(int slot) {
    TRC_Trace("FE_SetPlayerReady", "%d", slot);
}

void FE_ClearPlayerReady(int slot) {
    TRC_Trace("FE_ClearPlayerReady", "%d", slot);
}

void FE_MarkCharacterFree(int character) {
    TRC_Trace("FE_MarkCharacterFree", "%d", character);
}

void FE_MarkCharacterTaken(int character, int slot) {
    TRC_Trace("FE_MarkCharacterTaken", "%d,%d", character, slot);
}

void FE_EnterDroppedState(int reason) {
    TRC_Trace("FE_EnterDroppedState", "%d", reason);
}
