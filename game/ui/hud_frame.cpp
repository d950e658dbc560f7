// The in-level interface frame: once per frame while a level runs it keeps the match clock of a
// network game and its countdown, the halt time, the pointer history, the scene tint with the
// fades of a lost and a won level, the network's CD-track chord and its watch for newcomers, the
// hover timing, chat mode, the match-end screens and the fixed keys (Esc, the win chord, the
// camera keys, pause). The team and direct-control keys and the mouse follow in
// ui/hud_frame_input.cpp. Every frame that reaches the input stage ends with HUD_ApplyToGame.
#include <cstdio>

#include "common/game_clock.h"
#include "common/match.h"
#include "engine/rnd_clip.h"
#include "net/msg_frame.h"
#include "net/net.h"
#include "shell/cda.h"
#include "shell/inp.h"
#include "ui/chat.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_flow.h"
#include "ui/hud_frame_input.h"
#include "ui/hud_windows.h"
#include "ui/keymap.h"
#include "ui/txt.h"
#include "world/cam.h"
#include "world/game_state.h"
#include "world/lvl.h"

int32_t g_KeyLatch;
float g_FogColour[3] = {1.0f, 1.0f, 1.0f};
int32_t g_LightApplied[2];
int32_t g_ViewShrinkSteps;
int32_t g_ViewShrunk;
int32_t g_ViewBorderRedraw;
int32_t g_MatchEndRequest;
int32_t g_IdleFrames;
int32_t g_FramePress[2];
int32_t g_HaltedTimeMs;
int32_t g_LevelEndDue;
PlayerWatch g_PlayerWatch[2];

namespace {

constexpr int kKeyEsc = 1;
constexpr int kKeyTab = 15;
constexpr int kKeyLeftCtrl = 29;
constexpr int kKeyLeftShift = 42;
constexpr int kKeyLeftAlt = 56;
constexpr int kKeyRightAlt = 184;
constexpr int kKeyHome = 199;
constexpr int kKeyF1 = 59;
constexpr int kKeyLastTrackKey = 88;
constexpr int kCameraKeys[6] = {63, 64, 65, 66, 67, 68};
constexpr int kCameraModes[6] = {1, 0, 2, 3, 4, 5};
constexpr int kFailFadeMs = 5000;
constexpr int kFailEndMs = 6501;
constexpr int kWonEndMs = 1500;
constexpr int kMatchEndSwallowFrames = 31;
constexpr int kAbandonedEndFrames = 5;
constexpr int kLevelEndMinFrames = 5;  // a level end takes only from the level's fifth frame on

bool NetworkGame() {
    return g_Match.mpGameRunning != 0;
}

bool Down(int code) {
    return INP_IsKeyDown(code) != 0;
}

int Apply() {
    HUD_ApplyToGame();
    return 1;
}

float FallTo(float v, float by, float floor) {
    v -= by;
    return v < floor ? floor : v;
}

// Step 2 and 3: the match clock and the countdown of a time-limited network game.
void RunMatchClock() {
    if (!NetworkGame())
        return;
    int32_t elapsed = 0;
    if (NET_IsHost()) {
        const int32_t now = g_GameClock.nowMs;
        g_MatchClock.lastRead = now;
        elapsed = (now - (g_MatchClock.start == -1 ? now : g_MatchClock.start)) / 1000;
        g_MatchClock.minutes = elapsed / 60;
        g_MatchClock.previousSeconds = g_MatchClock.seconds;
        g_MatchClock.seconds = elapsed % 60;
    }
    const MpGameSettings& s = g_Match.settings;
    const bool stopped = (g_Match.levelFailed && g_Match.levelEndTime > 200) || g_Match.levelWon ||
                         g_Match.gameOver || g_Match.matchEnded;
    if (s.timeLimit == 0 || stopped)
        return;
    const int minutes = s.timeLimit - g_MatchClock.minutes - 1;
    const int seconds = NET_IsHost() ? g_MatchClock.minutes * 60 - elapsed + 59 : 59 - g_MatchClock.seconds;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes, seconds);
    if (text[0] != '-')
        HUD_AddFrameMessage(text);
    if (NET_IsHost()) {
        const uint8_t message[3] = {0x22, static_cast<uint8_t>(g_MatchClock.minutes),
                                    static_cast<uint8_t>(g_MatchClock.seconds)};
        NET_Broadcast(g_Match.localSlot, message, 3);
    }
}

// Step 6: the pointer history and the press of this frame (a held press counts once).
void ReadPointer() {
    g_HudCommands.runFlag = 0;
    FE_ShiftPointerHistory();
    int press = INP_GetMouseButton();
    g_FramePress[1] = g_FramePress[0];
    if (press == g_MouseState.lastPress)
        press = 0;
    g_MouseState.lastPress = INP_GetMouseButton();
    g_FramePress[0] = press;
}

// Step 7: the scene tint; 1 when the frame ends here (the level is lost or won).
bool SceneTint() {
    const float delta = static_cast<float>(g_GameClock.deltaMs) * 0.001f;
    if (g_Match.levelFailed) {
        g_PointerKind = -1;
        g_PointerLife = 1;
        if (g_Match.levelEndTime == 0)
            CAM_SetMode(2);
        g_Match.levelEndTime += g_GameClock.deltaMs;
        if (g_Match.levelEndTime <= kFailFadeMs) {
            g_FogColour[1] = FallTo(g_FogColour[1], delta, 0.0f);
            g_FogColour[2] = FallTo(g_FogColour[2], delta, 0.0f);
        } else {
            for (float& c : g_FogColour)
                c = FallTo(c, delta, 0.0f);
        }
        CAM_Command(0);
        RND_SetFogColour(g_FogColour);
        if (g_Match.levelEndTime >= kFailEndMs && !g_LevelEndDue) {
            LVL_FinishLevel(0, 0);
            g_LevelEndDue = 1;
        }
        return true;
    }
    if (g_Match.levelWon) {
        g_PointerKind = -1;
        g_PointerLife = 1;
        for (float& c : g_FogColour)
            c = FallTo(c, delta, 0.0f);
        g_Match.levelEndTime += g_GameClock.deltaMs;
        if (g_Match.levelEndTime > kWonEndMs)
            g_LevelEndDue = 1;
        RND_SetFogColour(g_FogColour);
        return true;
    }
    if (g_FrameLight.active) {
        g_FogColour[0] = g_FrameLight.r;
        g_FogColour[1] = g_FrameLight.g;
        g_FogColour[2] = g_FrameLight.b;
        g_LightApplied[0] = 1;
    } else if (!g_Match.halted) {
        const float grey = g_Options.worldLighting ? 1.0f : 0.95f;
        g_FogColour[0] = g_FogColour[1] = g_FogColour[2] = grey;
    } else {
        g_FogColour[0] = FallTo(g_FogColour[0], 0.05f, 0.3f);
        g_FogColour[1] = FallTo(g_FogColour[1], 0.05f, 0.3f);
    }
    RND_SetFogColour(g_FogColour);
    g_FrameLight.active = 0;
    g_LightApplied[1] = g_LightApplied[0];
    g_LightApplied[0] = 0;
    return false;
}

// Step 9: the CD-track chord and the watch for machines that join during the level. 1 when the
// frame ends.
bool NetworkWatch() {
    if (!NetworkGame())
        return false;
    if (Down(kKeyLeftShift) && Down(kKeyLeftCtrl))
        for (int code = kKeyF1; code <= kKeyLastTrackKey; ++code)
            if (Down(code)) {
                g_CdTrack = code - 58;
                if (g_Options.cdMusic) {
                    CDA_Stop();
                    CDA_PlayTrack(g_CdTrack, 1);
                }
                return true;
            }
    PlayerWatch& seen = g_PlayerWatch[0];
    PlayerWatch& recorded = g_PlayerWatch[1];
    seen.count = NET_GetPlayerCount();
    for (int s = 0; s < 8; ++s)
        seen.ids[s] = NET_GetPlayerId(s);
    if (NET_IsHost()) {
        if (seen.count > recorded.count)
            for (int s = 0; s < 8; ++s)
                if (seen.ids[s] != recorded.ids[s]) {
                    const uint8_t leave[2] = {0x0e, 1};
                    NET_Send(g_Match.localSlot, s, leave, 2);
                    break;
                }
        recorded = seen;
    }
    return false;
}

// Step 11 and 12: the press repeated at a screen edge, the hover label's timing.
void EdgeAndHover() {
    const int x = g_MouseState.x[0], y = g_MouseState.y[0];
    const bool edge = x < 3 || x > 636 || y < 3 || y > 476;
    if (edge && !g_Options.edgeScroll && g_FramePress[1])
        g_FramePress[0] = g_FramePress[1];
    if (x == g_MouseState.x[1] && y == g_MouseState.y[1]) {
        ++g_IdleFrames;
    } else {
        g_IdleFrames = 0;
        HUD_CloseHoverLabel();
    }
    if (g_IdleFrames == 10 && g_HoverLabelWanted)
        GUI_OpenWindow(g_HoverLabelWindow);
    if (g_IdleFrames > 11)
        g_IdleFrames = 11;
}

void MarkWindows() {
    g_PanelRedraw = g_TeamRedraw = 3;
    if (g_ViewShrunk)
        g_ViewBorderRedraw = 3;
}

// Step 14: chat mode. 1 when the frame ends.
bool ChatMode() {
    if (!NetworkGame())
        return false;
    if (HUD_LatchedKey(kKeyTab)) {
        if (Down(kKeyLeftAlt) || Down(kKeyRightAlt))
            return true;
        g_ChatTyping = g_ChatTyping ? 0 : 1;
        HUD_AddMessage(g_ChatTyping ? "<chat mode activated>" : "<chat mode deactivated>");
        MarkWindows();
        return true;
    }
    if (g_ChatTyping && !g_Match.matchEnded && !g_Match.gameOver) {
        if (INP_AnyKeyDown() && Down(kKeyTab) && g_KeyLatch != kKeyTab)
            g_KeyLatch = 0;
        CHAT_SendLine(-1);
        return true;
    }
    return false;
}

// Step 15: the match-end screens. 1 when the frame ends (without applying).
bool MatchEnd() {
    if (!NetworkGame() || !(g_Match.matchEnded || g_Match.gameOver))
        return false;
    if (!INP_AnyKeyDown() && !g_FramePress[0])
        return false;
    if (APP_GetLevelFrameCount() < kMatchEndSwallowFrames) {
        INP_SetMouseButton(0);
        g_FramePress[0] = 0;
        for (int k = 0; k < 255; ++k)
            INP_SetKeyState(k, 0);
        return false;
    }
    const int type = g_Match.settings.gameType;
    if (type != HUD_GAME_TYPE_HUMANS && type != HUD_GAME_TYPE_ZOMBIES)
        return false;
    // A client's keys wait for the host's, but its player may still leave, as in the level: Esc
    // goes on to the confirm window (step 16), and while that is open its buttons take the press.
    if (!NET_IsHost() && (Down(kKeyEsc) || GUI_IsWindowOpen(g_ConfirmWindow)))
        return false;
    if (NET_IsHost()) {
        g_Match.gameOver = g_Match.matchEnded = 0;
        const uint8_t end[1] = {2};
        NET_Broadcast(g_Match.localSlot, end, 1);
        g_MatchEndRequest = 1;
    }
    if (NET_GetPlayerCount() == 1)
        g_MatchEndRequest = 1;
    return true;
}

// A client goes on to the next match with its host. The host's key on its match-end screen
// broadcasts the end of the game (message 2) and takes the host out of the ended level into the
// next level of the rotation; a client that stayed would play on in the old level while the host
// places the players in another. So the host's message ends a client's level as a match that
// goes on (won), whose end sequence loads the same next level and starts it through the load
// barrier, as the host's does. A level that is already ending (lost, or left) goes its own way.
// As on the host, the end screen goes this frame and the level ends the next, through the end
// request: the world runs the frame between, so that the won level's fade counts the time of a
// frame the clock ran. The clock has stood since the match end with the delta of the last frame
// played then, which may be 0 (two frames in one millisecond), and a fade counted on that would
// never end.
// 1 when the frame ends.
bool FollowHostToNextMatch() {
    if (!NetworkGame() || NET_IsHost() || !g_Match.gameEndSeen)
        return false;
    if (g_Match.levelWon || g_Match.levelFailed || g_MatchEndRequest ||
        APP_GetLevelFrameCount() < kLevelEndMinFrames)
        return false;
    // The handshake's flag stays as the message set it (the level start clears it); the won level
    // takes this way only once.
    g_Match.gameOver = g_Match.matchEnded = 0;
    g_MatchEndRequest = 1;
    return true;
}

// The network update found the host gone, or a humans-against-zombies match down to this machine
// alone: the level ends as lost, as the character screen ends for a lost host, with its text
// ("mt_ds", which the staging and character screens show when the host has gone). The level
// frame count starts again at the loss, so the end comes five frames on (a level end needs that
// many); the fade of a lost level follows, then the end of the match (the menus, or the end of
// the program in a game of the online service).
void EndAbandonedLevel() {
    if (g_Match.levelFailed || g_Match.levelWon || APP_GetLevelFrameCount() < kAbandonedEndFrames)
        return;
    HUD_AddMessage(TXT_Menu(TXT_mt_ds));
    LVL_FinishLevel(0, 0);
}

void CloseSelector() {
    HUD_CloseSelectorWindow();
    if (GUI_CloseWindow(g_SelectorWindow)) {
        g_Match.halted = 0;
        g_RadarZoom = 0;
    }
}

}  // namespace

void HUD_ResetFrameState() {
    g_KeyLatch = 0;
    g_LightApplied[0] = g_LightApplied[1] = 0;
    g_IdleFrames = 0;
    g_FramePress[0] = g_FramePress[1] = 0;
    g_HaltedTimeMs = 0;
    g_LevelEndDue = 0;
    g_Match.matchEnded = g_Match.gameOver = 0;
    g_Match.gameEndSeen = 0;  // an end of the game is always of the level that runs
    g_MatchEndRequest = 0;
    g_ViewShrinkSteps = g_ViewShrunk = g_ViewBorderRedraw = 0;
    g_ChatTyping = 0;
    // The host's record starts as the list of the level start: only a machine that appears
    // during the level is told to leave (a zero record would make the first frame tell slot 0,
    // often the host itself).
    PlayerWatch now{NET_GetPlayerCount(), {}};
    for (int s = 0; s < 8; ++s)
        now.ids[s] = NET_GetPlayerId(s);
    g_PlayerWatch[0] = g_PlayerWatch[1] = now;
}

int HUD_LatchedKey(int scanCode) {
    if (scanCode < 0 || scanCode >= INP_KEY_COUNT || !Down(scanCode) || scanCode == g_KeyLatch)
        return 0;
    g_KeyLatch = scanCode;
    return 1;
}

int HUD_Frame() {
    // 1.
    g_ViewShrunk = g_ViewShrinkSteps != 0;
    // The message band lies inside the full view, which is filled every frame; outside a smaller
    // one it is cleared before the lines are drawn again.
    g_HudMessageBand = g_ViewShrunk;
    APP_CountLevelFrame();
    // 2, 3.
    RunMatchClock();
    // 4.
    if (g_Match.halted)
        g_HaltedTimeMs += g_GameClock.deltaMs;
    else
        g_HaltedTimeMs = 0;
    g_Match.haltedLastFrame = g_Match.halted;
    // 5. Network play never pauses.
    if (NetworkGame())
        g_Match.halted = 0;
    if (g_MatchEndRequest) {
        LVL_FinishLevel(g_Match.gameOver ? 0 : 1, g_ChosenLevel);
        g_MatchEndRequest = 0;
        return 1;
    }
    if (FollowHostToNextMatch())
        return 1;
    if (NetworkGame() && g_MsgLevelAbandoned)
        EndAbandonedLevel();
    // 6, 7.
    ReadPointer();
    if (SceneTint())
        return 1;
    // 8. The full-screen map goes on any key or press.
    if (g_RadarZoom && (INP_AnyKeyDown() || g_FramePress[0])) {
        g_RadarZoom = 0;
        g_Match.halted = 0;
        if (g_ViewShrunk)
            MarkWindows();
    }
    // 9.
    if (NetworkWatch())
        return Apply();
    // 10.
    HUD_UpdateFromGame();
    // 11, 12.
    EdgeAndHover();
    // 13.
    if (!INP_AnyKeyDown())
        g_KeyLatch = 0;
    // 14.
    if (ChatMode())
        return Apply();
    // 15.
    if (MatchEnd())
        return 1;
    // 16. Esc opens or closes the confirm window.
    if (HUD_LatchedKey(kKeyEsc)) {
        if (!GUI_IsWindowOpen(g_ConfirmWindow))
            HUD_OpenConfirmWindow();
        else
            HUD_CloseConfirmWindow();
        return Apply();
    }
    // 17. The win chord.
    if (Down(kKeyLeftShift) && Down(kKeyLeftAlt) && Down(kKeyLeftCtrl) && Down(kKeyHome)) {
        if (!NetworkGame())
            LVL_FinishLevel(1, 0);
        return Apply();
    }
    // 18. Camera modes, every frame while held.
    for (int i = 0; i < 6; ++i)
        if (Down(kCameraKeys[i]))
            CAM_SetMode(kCameraModes[i]);
    // 19. Pause.
    if (HUD_LatchedKey(g_KeyMap.words[1])) {
        if (!g_Match.halted) {
            g_Match.halted = 1;
            return Apply();
        }
        g_Match.halted = 0;
        if (!NetworkGame())
            g_RadarZoom = 0;
        CloseSelector();
        HUD_CloseConfirmWindow();
    }
    // 20.
    const bool ended = g_DirectControl ? HUD_DirectControlKeys() : HUD_TeamModeKeys();
    if (!ended)
        HUD_FrameMouse();
    return Apply();
}
