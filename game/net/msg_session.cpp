// The receiver's session, lobby and match cases: game settings, the end-of-game handshake, chat,
// the roster and ready marks of character selection, kicks, the match end, frag counts and clock,
// the level-load barrier and the presence handshake. Stores indexed by the sender's slot take only
// slots 0..7; roster character numbers are checked against the 54-character roster.
#include <cstring>

#include "common/app_services.h"
#include "common/match.h"
#include "net/msg.h"
#include "world/act.h"
#include "net/msg_cases.h"
#include "net/net.h"
#include "ui/chat.h"
#include "ui/fe.h"
#include "ui/fe_mp.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_flow.h"
#include "ui/txt.h"
#include "world/game_state.h"

namespace {
constexpr uint8_t kGameEndAck = 0x03;
constexpr uint8_t kRoster = 0x05;
constexpr uint8_t kLoadPong = 0x20;
constexpr int kRosterBytes = 65;
constexpr int kChatTextBytes = 255;  // bytes 2..256

bool IsTableSlot(int slot) {
    return slot >= 0 && slot < GUI_MAX_SLOTS;
}

// A member as a message carries it: id byte 0xff is none (id -1, flag 1).
void TakeMember(int slot, int member, uint8_t id, uint8_t flag) {
    g_Match.slotPlayerIds[slot][member] = id == 0xff ? -1 : int32_t(id);
    g_Match.slotMemberFlags[slot][member] = id == 0xff ? 1 : int32_t(flag);
}

void BroadcastRoster() {
    uint8_t roster[kRosterBytes];
    roster[0] = kRoster;
    for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
        for (int k = 0; k < GUI_MEMBERS_PER_SLOT; ++k) {
            const int32_t id = g_Match.slotPlayerIds[s][k];
            roster[1 + 4 * s + k] = id == -1 ? 0xff : uint8_t(id);
            roster[33 + 4 * s + k] = uint8_t(g_Match.slotMemberFlags[s][k]);
        }
    }
    NET_Broadcast(g_Match.localSlot, roster, kRosterBytes);
}

// The first slot whose transport id is id, or -1. The screens take the slots' owners from the
// transport only every few frames (online not before every player of the lobby is present), so
// an id that their table does not hold yet is looked up in the transport's list among the slots
// the table has empty: a player's ready, sent once, that arrived before this machine's screen
// took its sender would otherwise be lost, and the screens would disagree for good. The id -1 is
// no player's: it names no slot (an empty slot's id is -1 too, and would take its mark).
int SlotOfNetId(int32_t id) {
    if (id == -1)
        return -1;
    for (int s = 0; s < GUI_MAX_SLOTS; ++s)
        if (g_Match.slotNetIds[s] == id)
            return s;
    for (int s = 0; s < GUI_MAX_SLOTS; ++s)
        if (g_Match.slotNetIds[s] == -1 && NET_GetPlayerId(s) == id)
            return s;
    return -1;
}
}  // namespace

void MSG_CaseGameSettings(int, const uint8_t* b) {
    // Only settings that the set-up screen can make are taken: type 5 or 6, a level it offers,
    // at most eight players; anything else changes nothing.
    if (!FE_IsGameType(b[1]) || !FE_IsChoosableLevel(b[2]) || b[3] >= GUI_MAX_SLOTS)
        return;
    APP_SetupMultiplayerGame(b[1], b[3], b[5], b[4], b[2], b[6], b[7], b[8], b[9], b[10]);
    FE_CloseGameSetup();
    if (GUI_IsWindowOpen(g_StagingWindow)) {
        FE_CloseStaging();
        for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
            for (int k = 0; k < GUI_MEMBERS_PER_SLOT; ++k) {
                g_Match.slotPlayerIds[s][k] = -1;
                g_Match.slotMemberFlags[s][k] = 1;
            }
        }
        FE_ResetCharacterSelect();
        FE_OpenCharacterSelect();
    }
    g_Match.mpGameRunning = 1;
}

void MSG_CaseLevelLoaded(int senderSlot, const uint8_t*) {
    if (g_Match.awaitingLoad && IsTableSlot(senderSlot))
        g_Match.slotLoaded[senderSlot] = 1;
}

void MSG_CaseGameEnd(int, const uint8_t*) {
    if (!NET_IsHost()) {
        const uint8_t ack = kGameEndAck;
        NET_Send(NET_GetLocalSlot(), NET_GetHostSlot(), &ack, 1);
    }
    g_Match.gameEndSeen = 1;
}

void MSG_CaseGameEndAck(int senderSlot, const uint8_t*) {
    if (!IsTableSlot(senderSlot))
        return;
    g_Match.gameEndAcks[senderSlot] = 1;
    g_Match.gameEndSeen = 1;
}

void MSG_CaseChatText(int, const uint8_t* b) {
    // The text may come without its terminator: it ends at the message's last byte at the latest.
    char text[kChatTextBytes + 1];
    std::memcpy(text, b + 2, kChatTextBytes);
    text[kChatTextBytes] = '\0';
    CHAT_ReceiveLine(text, IsTableSlot(b[1]) ? int(b[1]) : -1);
}

void MSG_CaseRoster(int, const uint8_t* b) {
    for (int s = 0; s < GUI_MAX_SLOTS; ++s)
        for (int k = 0; k < GUI_MEMBERS_PER_SLOT; ++k)
            TakeMember(s, k, b[1 + 4 * s + k], b[33 + 4 * s + k]);
    FE_CloseCharacterSelect();
    FE_StartMultiplayerGame();
}

void MSG_CaseSlotReady(int, const uint8_t* b) {
    const int32_t id = MSG_ReadI32(b, 4);
    const int s = SlotOfNetId(id);
    if (s >= 0 && id != NET_GetPlayerId(g_Match.localSlot)) {
        FE_SetPlayerReady(s);
        for (int k = 0; k < GUI_MEMBERS_PER_SLOT; ++k)
            TakeMember(s, k, b[8 + k], b[12 + k]);
        FE_MarkTeamHeld(id, g_Match.slotPlayerIds[s], s == NET_GetHostSlot() ? 1 : 0);
    }
    if (g_Match.inLevel && NET_IsHost())
        BroadcastRoster();
}

// The message names the slot by its owner's transport id; this machine's own id is skipped, as in
// the ready message. (A transport id is no slot number: the online service numbers its players
// from 1, so a slot number would skip another player's message and take this machine's own.)
void MSG_CaseSlotNotReady(int, const uint8_t* b) {
    const int32_t id = MSG_ReadI32(b, 4);
    const int s = SlotOfNetId(id);
    if (s >= 0 && id != NET_GetPlayerId(g_Match.localSlot))
        FE_ClearPlayerReady(s);
}

// A released character's holder is not ready any more: the sender, who gave its own character
// back, or, for a release of the host's, the character's holder as this machine knows it: the host
// itself, or the player whose characters the host frees because it left the screen. A holder this
// machine no longer lists, or does not know (a character it heard taken only in the host's
// re-announcement to a newcomer, named by no ready), has no mark here to clear; the host's mark
// stays then (it released nothing of its own).
void MSG_CaseReleaseCharacter(int senderSlot, const uint8_t* b) {
    if (!IsTableSlot(senderSlot) || b[1] >= MSG_ROSTER_CHARACTERS)
        return;
    const int32_t holder = g_CharSelect.takenBy[b[1]];
    FE_MarkCharacterFree(b[1]);
    int slot = senderSlot;
    if (senderSlot == NET_GetHostSlot() && holder != NET_GetPlayerId(senderSlot))
        slot = SlotOfNetId(holder);
    if (slot >= 0)
        FE_ClearPlayerReady(slot);
}

// A take of the host's of a character this machine already shows taken is the host's
// re-announcement of every taken character to a newcomer (the host takes only characters free on
// its own screen): the character keeps the holder it has here. A newcomer, which showed every
// character free, hears them all as the host's; the ready players' readies that the host sends it
// next name their holders (FE_MarkTeamHeld).
void MSG_CaseTakeCharacter(int senderSlot, const uint8_t* b) {
    if (!IsTableSlot(senderSlot) || b[1] >= MSG_ROSTER_CHARACTERS)
        return;
    if (senderSlot == NET_GetHostSlot() && g_CharSelect.roster[b[1]] == -1)
        return;
    FE_MarkCharacterTaken(b[1], senderSlot);
}

// A kick always leaves the staging screen dropped by the host; the chat line tells the reason the
// message carries (the set-up and character screens send 0).
void MSG_CaseKick(int, const uint8_t* b) {
    const int reason = b[1];
    FE_EnterDroppedState();
    NET_DestroyPlayer(g_Match.localSlot);
    g_Match.localSlot = -1;
    NET_LeaveSession();
    CHAT_ReceiveLine(TXT_Str(TXT_Menu(reason ? TXT_mt_d0 : TXT_mt_dc)), -1);
}

// The host's match has ended: this machine takes the end-of-match state as the host's own end
// gives it (APP_EndMatch): the match-ended flag, its own result, the limit flags, and the level
// frame count started again. With that state a client draws the host's end screen (the
// scoreboard under the limit's text, or its own won/lost pair), without the host's prompt, and
// its keys wait for the host's key, whose end-of-game message takes every machine to the next
// match. The game-message end flag (gameOver) is not set here: the draw pass shows it as the
// lost-connection text with a prompt, and a key under it ends the level as lost, which would
// leave the game the host is about to go on with. gameOverThisFrame still marks the message's
// frame.
void MSG_CaseMatchEnd(int, const uint8_t* b) {
    g_Match.gameOverThisFrame = 1;
    g_Match.matchEnded = 1;
    g_Match.gameResult = b[1];
    g_Match.fragLimitReached = b[2];
    g_Match.timeLimitReached = b[3];
    g_LevelFrameCount = 0;
    ACT_StandPlayersAtMatchEnd();
}

void MSG_CaseFragCounts(int, const uint8_t* b) {
    for (int s = 0; s < GUI_MAX_SLOTS; ++s)
        g_Match.slotFrags[s] = MSG_ReadI32(b, 4 + 4 * s);
}

// A machine answers from a level that runs. One whose level is ending (won, lost, or its match
// over) is on its way out of it: its answer would tell a host that has already loaded the next
// match's level that this machine is there too, and the host would start without it. A machine
// that has left its end screen with the level's end asked for its next frame (the host's key, or a
// client following the host) is on its way out too.
void MSG_CaseLoadPing(int senderSlot, const uint8_t*) {
    if (g_Match.levelWon || g_Match.levelFailed || g_Match.matchEnded || g_Match.gameOver || g_MatchEndRequest)
        return;
    const uint8_t pong = kLoadPong;
    NET_Send(NET_GetLocalSlot(), senderSlot, &pong, 1);
}

void MSG_CaseLoadPong(int, const uint8_t*) {
    if (!g_Match.awaitingLoad)
        return;
    for (uint32_t& loaded : g_Match.slotLoaded)
        loaded = 1;
}

void MSG_CaseMatchClock(int, const uint8_t* b) {
    g_MatchClock.minutes = b[1];
    g_MatchClock.seconds = b[2];
}

// The lobby of the online service starts every machine at once, and they reach the game server in
// any order: one that got there before the host would count the players there so far as all of
// them and take the host for lost. The handshake is complete only with the host listed (and, for
// the marks, marked present); elsewhere the marks alone count.
namespace {
bool HostListed() {
    return NET_GetMode() != NET_MODE_ONLINE || IsTableSlot(NET_GetHostSlot());
}
}  // namespace

void MSG_CaseLobbyPresent(int senderSlot, const uint8_t*) {
    if (!IsTableSlot(senderSlot))
        return;
    g_Match.lobbyPresent[senderSlot] = 1;
    int present = 0;
    for (uint32_t mark : g_Match.lobbyPresent)
        present += mark ? 1 : 0;
    if (present >= NET_GetPlayerCount() && HostListed() &&
        (NET_GetMode() != NET_MODE_ONLINE || g_Match.lobbyPresent[NET_GetHostSlot()]))
        g_Match.lobbyAllPresent = 1;
}

// A machine that has not listed the host yet waits for the next one (it is sent again every five
// seconds).
void MSG_CaseLobbyAllPresent(int, const uint8_t*) {
    if (!HostListed())
        return;
    g_Match.lobbyAllPresent = 1;
    for (uint32_t& mark : g_Match.lobbyPresent)
        mark = 1;
}
