// The start of a network level on every machine: the host's character screen calls it when all
// players are ready, the other machines when the final roster arrives, and the level-end sequence
// for the next match of the rotation. It closes the front end, sets the display up again, starts
// the level through the load barrier and then puts the message layer's per-player records and
// tables, the direct-control flags and the team's faces into their start-of-match state.
#include "common/calltrace.h"
#include "common/match.h"
#include "engine/rnd_bitmap.h"
#include "engine/rnd_display.h"
#include "engine/rnd_frame.h"
#include "net/msg.h"
#include "net/msg_frame.h"
#include "net/net.h"
#include "shell/cda.h"
#include "shell/inp.h"
#include "ui/fe.h"
#include "ui/fe_options.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/hud.h"
#include "ui/hud_flow.h"
#include "ui/img.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/game_state.h"

namespace {
constexpr int kMpStartZombiesType = 6;
constexpr float kMpStartAiHealth = 64.0f;
constexpr int kMpStartPictureFrames = 3;

int (*s_MpLevelStart)() = HUD_StartLevel;

bool MpStartValidSlot(int slot) {
    return slot >= 0 && slot < GUI_MAX_SLOTS;
}

// The follow slot: the player index of the first member of this machine's slot. A machine without
// a slot or a first member follows index 0, so that the index always names a player record.
int MpStartFollowedSlot() {
    const int slot = g_Match.localSlot;
    const int index = MpStartValidSlot(slot) ? MSG_PlayerIdIndex(g_Match.slotPlayerIds[slot][0]) : -1;
    return index >= 0 && index < MSG_PLAYERS ? index : 0;
}

void MpStartResetRecord(NetPlayerState& record, const CharacterControl* character) {
    record.positionReceived = 1;
    record.statusReceived = 1;
    // Each level starts its records as the first one does. The respawn is not armed yet: the
    // first frame's clearing takes back the direct-control word that the level start gave this
    // machine's characters, which a later level would otherwise keep (its record still armed from
    // the level before), and whose partial clearing every frame would drop the player's walk
    // while its turn goes through. No command word of the last level is left to be applied.
    record.respawnArmed = 0;
    record.respawnTimer = 0;
    PlayerStatus& s = record.status;
    s.turnCommand = s.moveCommand = s.useCommand = s.spareCommand = s.word5 = 0;
    s.pushCommand = s.attackCommand = s.runFlag = s.kickCommand = 0;
    if (character) {
        const Vec3 at = BOD_PositionOf(character);
        record.position[0] = at.x;
        record.position[1] = at.y;
        record.position[2] = at.z;
    }
    for (int e = 0; e < MSG_ITEM_ENTRIES; ++e) {
        record.entryKinds[e] = -1;
        record.entryObjects[e] = nullptr;
        record.entryCounts[e] = 0;
    }
}
}  // namespace

void FE_SetMultiplayerLevelStart(int (*start)()) {
    s_MpLevelStart = start ? start : HUD_StartLevel;
}

void FE_StartMultiplayerGame() {
    TRC_Trace("FE_StartMultiplayerGame");
    // 1. A new match may end again; the camera follows this machine's first member.
    g_Match.matchEnded = 0;
    g_ActiveSlot = MpStartFollowedSlot();
    // 2.
    g_ChosenLevel = g_Match.settings.level;
    // 3.
    HUD_BlackFrames(2);
    INP_SetMouseButton(0);
    // 4. Every front-end screen closes; the options screen and the set-up screen each as its own
    // close does: the display values shown become the ones in use, no hosting is left open and the
    // character screen's team flag is 1 again.
    FE_CloseOptions();
    if (g_GameSetupWindow != -1)
        FE_CloseGameSetup();
    FE_CloseEveryScreen();
    // 5. The level's display and the out-game pictures loaded again for it.
    IMG_FreeOutgameBitmaps();
    CDA_Stop();
    APP_SetDisplayMode(g_Options.displayMode, 1);
    IMG_LoadOutgameBitmaps();
    HUD_LoadingFrames(kMpStartPictureFrames);
    RND_SetBackgroundColour(nullptr);
    // 6. The load barrier starts with only this machine loaded.
    g_Match.mpGameRunning = 1;
    for (uint32_t& loaded : g_Match.slotLoaded)
        loaded = 0;
    if (MpStartValidSlot(g_Match.localSlot))
        g_Match.slotLoaded[g_Match.localSlot] = 1;
    // 7. A start that gave up has left the session for the main menu: nothing of the match is
    // set up then.
    if (!s_MpLevelStart())
        return;
    g_Match.mpGameRunning = 1;
    // 8. Direct control for every slot with a first member; full AI health for the players.
    for (int slot = 0; slot < GUI_MAX_SLOTS; ++slot) {
        g_MsgPlayerFlags[slot] = 0;
        const int id = g_Match.slotPlayerIds[slot][0];
        const int index = id == -1 ? -1 : MSG_PlayerIdIndex(id);
        if (index >= 0 && index < MSG_PLAYERS)
            g_MsgPlayerFlags[index] = 1;
        CharacterControl* character = BOD_CharacterOf(g_PlayerBods[slot]);
        if (character && character->ai)
            static_cast<AICharacter*>(character->ai)->health = kMpStartAiHealth;
    }
    // 9.
    MSG_ClearMatchStats();
    g_Match.inLevel = 1;
    // 10. The per-slot state of the match. No attack request of the last level is left.
    MSG_ForgetAttackRequests();
    g_Match.matchEnded = 0;
    g_Match.gameOver = 0;
    g_Match.settings.settingsSet = 1;
    for (int slot = 0; slot < GUI_MAX_SLOTS; ++slot) {
        g_Match.slotLoaded[slot] = slot == g_Match.localSlot ? 1 : 0;
        g_Match.slotFrags[slot] = 0;
        g_MatchFinished[slot] = 0;
        const CharacterControl* character = BOD_CharacterOf(g_PlayerBods[slot]);
        MpStartResetRecord(g_NetPlayers[slot], character);
        MpStartResetRecord(g_NetPlayersLast[slot], character);
    }
    // 11. A hosting machine of a humans-against-zombies game sees the other faces.
    const int variant = g_Match.settings.gameType == kMpStartZombiesType && NET_IsHost() ? 1 : 0;
    for (TeamSlot& team : g_TeamSlots)
        team.faceVariant = variant;
    // 12.
    MSG_FillObjectTypeTables();
}
