// The world's side of the player status exchange as the interface's tests set it: one status per
// player character, handed out with the character's bod and its control record flag through
// ACT_SetPlayerStatusSourceForTests.
#pragma once
#include "world/act.h"
#include "world/bod.h"

inline PlayerStatus g_FakeStatus[BOD_PLAYER_SLOTS];
inline PlayerStatus* FakeStatus(int index) {
    return &g_FakeStatus[index];
}
inline int FakeStatusSource(int index, PlayerStatus* status) {
    Bod* bod = index >= 0 && index < BOD_PLAYER_SLOTS ? g_PlayerBods[index] : nullptr;
    if (!bod || !status)
        return 0;
    *status = g_FakeStatus[index];
    status->bod = bod;
    status->controlFlag = BOD_CharacterOf(bod) ? 1 : 0;
    return 1;
}
