// The host's game set-up screen: opening it creates the session and the local player; the host
// then steps the game type, level, frag limit, time limit and traps (each real change announced to
// every player as a chat line), sees who joined (newcomers are greeted with the settings, players
// beyond the allowed count are kicked), chats, and starts the game, which sends the settings to
// every machine and opens the character selection. Leaving tears the session down.
#include <cstdio>
#include <cstring>

#include "common/app_services.h"
#include "common/calltrace.h"
#include "engine/rnd_bitmap.h"
#include "net/msg.h"
#include "net/net.h"
#include "shell/cda.h"
#include "shell/inp.h"
#include "ui/chat.h"
#include "ui/fe.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_mp.h"
#include "ui/fe_screens.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_windows.h"
#include "ui/img.h"
#include "ui/txt.h"

int32_t g_GameSetupWindow = -1;
GameSetupState g_GameSetup = {};

namespace {
// The background index passed to FE_MpDrawBackground and used for erasing under the chat input.
constexpr int kMpsSetupBackground = 6;  // MPGCM.BMP
constexpr int kMpsSetupFont = 3;
// The highest level index; MpsStepLevel wraps to 0 past it and back to it below 0.
constexpr int kMpsLevelMax = FE_LEVEL_COUNT - 1;
constexpr int kMpsFragMax = 100;
constexpr int kMpsTimeMax = 60;
// Both limits change by 5 a press, so from a multiple of 5 they land exactly on 0 and on their
// maximum.
constexpr int kMpsLimitStep = 5;

// Positions in kMpsSetupItems and g_GameSetup.items for the items given names here.
enum MpsSetupItem : int {
    kMpsLeave = 0,
    kMpsTypeName = 2,
    kMpsConnectionName = 20,
    kMpsPlayerList = 23,
    kMpsStart = 24,
    kMpsChatLog = 25,
    kMpsChatInput = 26,
};

void SetupDrawLeave(int item, int);
void SetupDrawLabel(int item, int);
void SetupDrawType(int item, int);
void SetupDrawArrowUp(int item, int);
void SetupDrawArrowDown(int item, int);
void SetupDrawLevel(int item, int);
void SetupDrawFrag(int item, int);
void SetupDrawTime(int item, int);
void SetupDrawTraps(int item, int);
void SetupDrawConnection(int item, int);
void SetupDrawNothing(int, int) {}
void SetupDrawPlayers(int item, int);
void SetupDrawInput(int item, int) {
    FE_MpDrawChatInput(item, kMpsSetupBackground, g_HostSessionOpen == 1);
}

struct MpsSetupItemSpec {
    int x, y, hw, hh;
    GuiItemEventCallback click;
    GuiItemDrawCallback draw;
    TxtMenuKey label;  // for the label items
};
// One past every real key, so it never names a text; SetupDrawLabel draws nothing for it.
constexpr TxtMenuKey kMpsNoLabel = TXT_MENU_KEY_COUNT;
// Each row gives a centre offset from the window centre, half-extents, the click and draw
// callbacks and a label; rows are built in order, so row i's item handle is g_GameSetup.items[i].
// Each setting uses four rows: label, value, >> raising it and << lowering it.
constexpr MpsSetupItemSpec kMpsSetupItems[FE_SETUP_ITEMS] = {
    {-120, 220, 200, 20, FE_SetupLeave, SetupDrawLeave, kMpsNoLabel},
    {-230, -225, 80, 10, nullptr, SetupDrawLabel, TXT_mc_gn},
    {90, -225, 180, 10, nullptr, SetupDrawType, kMpsNoLabel},
    {290, -225, 20, 10, FE_SetupTypeUp, SetupDrawArrowUp, kMpsNoLabel},
    {-110, -225, 20, 10, FE_SetupTypeDown, SetupDrawArrowDown, kMpsNoLabel},
    {-230, -200, 80, 10, nullptr, SetupDrawLabel, TXT_mc_lv},
    {90, -200, 180, 10, nullptr, SetupDrawLevel, kMpsNoLabel},
    {290, -200, 20, 10, FE_SetupLevelUp, SetupDrawArrowUp, kMpsNoLabel},
    {-110, -200, 20, 10, FE_SetupLevelDown, SetupDrawArrowDown, kMpsNoLabel},
    {-230, -175, 80, 10, nullptr, SetupDrawLabel, TXT_mc_fl},
    {90, -175, 180, 10, nullptr, SetupDrawFrag, kMpsNoLabel},
    {290, -175, 20, 10, FE_SetupFragUp, SetupDrawArrowUp, kMpsNoLabel},
    {-110, -175, 20, 10, FE_SetupFragDown, SetupDrawArrowDown, kMpsNoLabel},
    {-230, -150, 80, 10, nullptr, SetupDrawLabel, TXT_mc_tl},
    {90, -150, 180, 10, nullptr, SetupDrawTime, kMpsNoLabel},
    {290, -150, 20, 10, FE_SetupTimeUp, SetupDrawArrowUp, kMpsNoLabel},
    {-110, -150, 20, 10, FE_SetupTimeDown, SetupDrawArrowDown, kMpsNoLabel},
    {-230, -125, 80, 10, nullptr, SetupDrawLabel, TXT_mc_tr},
    {90, -125, 220, 10, FE_SetupTrapsToggle, SetupDrawTraps, kMpsNoLabel},
    {-230, -75, 80, 10, nullptr, SetupDrawLabel, TXT_mc_ct},
    {90, -75, 220, 10, nullptr, SetupDrawConnection, kMpsNoLabel},
    {90, -50, 220, 10, nullptr, SetupDrawNothing, kMpsNoLabel},
    {-230, -25, 80, 10, nullptr, SetupDrawLabel, TXT_mc_pj},
    {90, 5, 220, 40, nullptr, SetupDrawPlayers, kMpsNoLabel},
    {260, 220, 50, 20, FE_SetupStart, SetupDrawLabel, TXT_mc_st},
    {0, 103, 315, 53, nullptr, FE_MpDrawChatLog, kMpsNoLabel},
    {0, 171, 315, 10, nullptr, SetupDrawInput, kMpsNoLabel},
};

const char* MpsMenu(TxtMenuKey key) {
    return TXT_Str(TXT_Menu(key));
}

const char* MpsLocationText(int level) {
    // An index outside the location table gives an empty string.
    return level >= 0 && level < TXT_LOCATIONS ? TXT_Str(g_LocationNames[level]) : "";
}

const char* MpsTypeName(int type) {
    // Any type other than 6 gets the type 5 name.
    return MpsMenu(type == 6 ? TXT_mc_h6 : TXT_mc_h5);
}

// A linear search of the built handles; -1 for an item not on this screen.
int MpsSetupItemIndex(int item) {
    for (int i = 0; i < FE_SETUP_ITEMS; ++i)
        if (g_GameSetup.items[i] == item)
            return i;
    return -1;
}

void SetupDrawLeave(int item, int) {
    const bool hover = GUI_ItemAtPoint(INP_GetMouseX(), INP_GetMouseY()) == item;
    FNT_DrawText(TXT_Menu(TXT_mc_gb), GUI_ItemScreenX(item), GUI_ItemScreenY(item) + 2, 1, hover ? 2 : 1);
}

void SetupDrawLabel(int item, int) {
    const int i = MpsSetupItemIndex(item);
    if (i >= 0 && kMpsSetupItems[i].label != kMpsNoLabel)
        FNT_DrawText(TXT_Menu(kMpsSetupItems[i].label), GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, kMpsSetupFont);
}

void SetupDrawCentred(int item, const char* text) {
    FNT_DrawText(text, GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, kMpsSetupFont);
}

void SetupDrawArrowUp(int item, int) {
    SetupDrawCentred(item, ">>");
}

void SetupDrawArrowDown(int item, int) {
    SetupDrawCentred(item, "<<");
}

void SetupDrawType(int item, int) {
    // The type rule runs on every drawn frame, so modeA and the player count follow the current
    // type even after a direct change of gameType.
    FE_SetupApplyTypeRule();
    const int type = g_GameSetupCopies.gameType;
    // Types 0 to 6 use consecutive keys from TXT_mc_h0.
    if (type >= 0 && type <= 6)
        SetupDrawCentred(item, TXT_Menu(TxtMenuKey(TXT_mc_h0 + type)));
}

void SetupDrawLevel(int item, int) {
    const int level = g_GameSetupCopies.level;
    if (level >= 0 && level <= 15)
        SetupDrawCentred(item, MpsLocationText(level));
}

void SetupDrawFrag(int item, int) {
    char text[32];
    // A limit of 0 is shown as the TXT_mc_ul text instead of a number.
    if (g_Match.settings.fragLimit == 0)
        std::snprintf(text, sizeof text, "%s", MpsMenu(TXT_mc_ul));
    else
        std::snprintf(text, sizeof text, "%d", g_Match.settings.fragLimit);
    SetupDrawCentred(item, text);
}

void SetupDrawTime(int item, int) {
    char text[FE_MP_NAME_CHARS];
    if (g_Match.settings.timeLimit == 0)
        std::snprintf(text, sizeof text, "%s", MpsMenu(TXT_mc_ul));
    else
        std::snprintf(text, sizeof text, "%d %s", g_Match.settings.timeLimit, MpsMenu(TXT_mc_mn));
    SetupDrawCentred(item, text);
}

void SetupDrawTraps(int item, int) {
    SetupDrawCentred(item, TXT_Menu(g_Match.settings.traps ? TXT_op_on : TXT_op_of));
}

void SetupDrawConnection(int item, int) {
    if (const char* name = FE_MpConnectionName(g_GameSetup.connection))
        SetupDrawCentred(item, name);
}

void SetupDrawPlayers(int item, int) {
    // The list refresh, the kick of surplus players and the greeting of newcomers all run from
    // here, once for each drawn frame.
    FE_SetupPlayerListStep(int(g_FrontEndTick[1] - g_FrontEndTick[0]));
    // Two columns of four: names alternate between the left column and the one at the centre.
    const int cx = GUI_ItemScreenX(item), hw = GUI_GetItemWidth(item);
    const int top = GUI_ItemScreenY(item) - GUI_GetItemHeight(item);
    for (int i = 0; i < GUI_MAX_SLOTS; ++i) {
        // Even slots go in the left column and odd ones at the centre, rows 20 pixels apart: slot
        // 5 is at the centre, row 2, top + 53.
        const int x = (i % 2 == 0) ? cx - hw + 5 : cx + 5;
        CHAT_DrawText(g_GameSetup.names[i], x, top + 13 + 20 * (i / 2), cx - hw, cx + hw, kMpsSetupFont);
    }
}

void MpsDrawGameSetup(int) {
    FE_MpDrawBackground(kMpsSetupBackground, &g_GameSetupRedraw);
}

// A chat message 4 from this machine's slot: the line bounded to 255 bytes, zero-filled.
void MpsBroadcastChatLine(const char* line) {
    // Zero-filled, and at most CHAT_MESSAGE_BYTES - 3 text bytes go in from offset 2, so the last
    // byte always stays zero and ends the text.
    uint8_t bytes[CHAT_MESSAGE_BYTES] = {};
    bytes[0] = CHAT_MESSAGE_TYPE;
    bytes[1] = uint8_t(g_Match.localSlot);
    std::memcpy(bytes + 2, line, strnlen(line, CHAT_MESSAGE_BYTES - 3));
    NET_Broadcast(g_Match.localSlot, bytes, CHAT_MESSAGE_BYTES);
}

// A setting's change told to every player: shown here as said by this machine, and sent.
void MpsAnnounce(const char* line) {
    // Without an open session a change is neither shown nor sent.
    if (g_HostSessionOpen != 1)
        return;
    CHAT_ReceiveLine(line, g_Match.localSlot);
    MpsBroadcastChatLine(line);
}

void MpsSetPlayerCountForType(int type) {
    // Type 6 allows 1 player and any other type 7; both copies are kept equal.
    const int count = type == 6 ? 1 : 7;
    g_GameSetupCopies.playerCount = count;
    g_Match.settings.playerCount = count;
}

void MpsStepType(int delta) {
    int type = g_GameSetupCopies.gameType + delta;
    // The screen is repainted even when the press changes nothing.
    g_GameSetupRedraw = 3;
    // A step past either end is held at the bound with no announcement, click or player-count
    // change: 6 stepped up gives 7, held at 6, silently.
    const bool clamped = type > 6 || type < 5;
    if (type > 6)
        type = 6;
    if (type < 5)
        type = 5;
    g_GameSetupCopies.gameType = type;
    g_Match.settings.gameType = type;
    if (clamped)
        return;
    char line[FE_MP_NAME_CHARS];
    std::snprintf(line, sizeof line, "%s \"%s\"", MpsMenu(TXT_mc_c1), MpsTypeName(type));
    MpsAnnounce(line);
    MpsSetPlayerCountForType(type);
    FE_PlayClick();
}

void MpsStepLevel(int delta) {
    int level = g_GameSetupCopies.level;
    // Levels 3, 8 and 11 are skipped before the wrap: from 2 upwards the level becomes 4, and from
    // 0 downwards -1 wraps to kMpsLevelMax.
    do
        level += delta;
    while (level == 3 || level == 8 || level == 11);
    if (level > kMpsLevelMax)
        level = 0;
    if (level < 0)
        level = kMpsLevelMax;
    g_GameSetupCopies.level = level;
    g_Match.settings.level = level;
    g_GameSetupRedraw = 3;
    FE_PlayClick();
    char line[FE_MP_NAME_CHARS];
    std::snprintf(line, sizeof line, "%s \"%s\"", MpsMenu(TXT_mc_c0), MpsLocationText(level));
    MpsAnnounce(line);
}

// Steps a limit by delta; at a bound it is held there silently and false comes back, else the
// click plays, the screen is redrawn and true comes back.
bool MpsStepWithin(int32_t& value, int delta, int32_t max) {
    // Example: a frag limit of 100 stepped up gives 105, held at 100, and false comes back, so
    // nothing is announced.
    value += delta;
    if (value > max) {
        value = max;
        return false;
    }
    if (value < 0) {
        value = 0;
        return false;
    }
    FE_PlayClick();
    g_GameSetupRedraw = 3;
    return true;
}

void MpsStepFrag(int delta) {
    int32_t& frag = g_Match.settings.fragLimit;
    if (!MpsStepWithin(frag, delta, kMpsFragMax))
        return;
    char line[FE_MP_NAME_CHARS];
    // A limit stepped down to 0 is announced as the TXT_mc_ul text with no number.
    if (frag != 0)
        std::snprintf(line, sizeof line, "%s = %d", MpsMenu(TXT_mc_fl), frag);
    else if (delta > 0)
        std::snprintf(line, sizeof line, "%s = %s!", MpsMenu(TXT_mc_fl), MpsMenu(TXT_mc_ul));
    else
        std::snprintf(line, sizeof line, "%s %s", MpsMenu(TXT_mc_fl), MpsMenu(TXT_mc_ul));
    MpsAnnounce(line);
}

void MpsStepTime(int delta) {
    int32_t& time = g_Match.settings.timeLimit;
    if (!MpsStepWithin(time, delta, kMpsTimeMax))
        return;
    char line[FE_MP_NAME_CHARS];
    if (time != 0)
        std::snprintf(line, sizeof line, "%s = %d %s", MpsMenu(TXT_mc_tl), time, MpsMenu(TXT_mc_mn));
    else
        std::snprintf(line, sizeof line, "%s %s", MpsMenu(TXT_mc_tl), MpsMenu(TXT_mc_ul));
    MpsAnnounce(line);
}

// The five private lines that tell a newcomer the settings.
void MpsWelcome(const char* name) {
    const MpGameSettings& m = g_Match.settings;
    const char* who = name ? name : "";
    char line[FE_MP_NAME_CHARS];
    std::snprintf(line, sizeof line, "/msg %s %s \"%s\"", who, MpsMenu(TXT_mc_c1), MpsTypeName(m.gameType));
    MpsBroadcastChatLine(line);
    std::snprintf(line, sizeof line, "/msg %s %s \"%s\"", who, MpsMenu(TXT_mc_c0), MpsLocationText(m.level));
    MpsBroadcastChatLine(line);
    if (m.fragLimit != 0)
        std::snprintf(line, sizeof line, "/msg %s %s = %d", who, MpsMenu(TXT_mc_fl), m.fragLimit);
    else
        std::snprintf(line, sizeof line, "/msg %s %s = %s!", who, MpsMenu(TXT_mc_fl), MpsMenu(TXT_mc_ul));
    MpsBroadcastChatLine(line);
    if (m.timeLimit != 0)
        std::snprintf(line, sizeof line, "/msg %s %s = %d %s", who, MpsMenu(TXT_mc_tl), m.timeLimit, MpsMenu(TXT_mc_mn));
    else
        std::snprintf(line, sizeof line, "/msg %s %s %s", who, MpsMenu(TXT_mc_tl), MpsMenu(TXT_mc_ul));
    MpsBroadcastChatLine(line);
    std::snprintf(line, sizeof line, "/msg %s %s %s", who, MpsMenu(TXT_mc_tr), MpsMenu(m.traps ? TXT_op_on : TXT_op_of));
    MpsBroadcastChatLine(line);
}

// The session name: "name's game", or "name' game" for a name ending in 's'.
void MpsSessionName(char* out, size_t size) {
    const size_t length = std::strlen(g_PlayerName);
    const bool endsInS = length > 0 && g_PlayerName[length - 1] == 's';
    // Example: a player name "Boss" gives "Boss' game" and "Ann" gives "Ann's game"; the output is
    // cut to size - 1 characters.
    std::snprintf(out, size, "%s%s", g_PlayerName, endsInS ? "' game" : "'s game");
}

// The screen opened without a session (the connection cannot be used here, or the session or the
// player could not be made). Without this line the screen would look like an open session while
// no setting, chat line or start reaches anyone: the chat log says that it is disconnected.
void MpsNoSession() {
    FE_MpClearChatLog();
    CHAT_ReceiveLine(TXT_Menu(TXT_mt_ds), -1);
    g_GameSetupRedraw = 3;
}

void MpsSetupHostAction() {
    // With a session already open this call tears it down instead: player, session, then
    // connection, remembering the connection in g_LastConnection.
    if (g_HostSessionOpen) {
        NET_DestroyPlayer(g_Match.localSlot);
        NET_LeaveSession();
        NET_CloseSession(g_GameSetup.connection);
        g_LastConnection = g_GameSetup.connection;
        g_HostSessionOpen = 0;
        g_Match.localSlot = -1;
        FE_MpClearChatLog();
        return;
    }
    if (!NET_SelectConnection(g_GameSetup.connection)) {
        MpsNoSession();
        return;
    }
    char name[FE_MP_NAME_CHARS];
    MpsSessionName(name, sizeof name);
    const int mode = NET_GetMode();
    // Online mode joins session 0 only when no join is recorded yet; DirectPlay hosts under the
    // session name, where -1 and -2 mean failure; any other mode goes straight on to making the
    // player.
    if (mode == NET_MODE_ONLINE) {
        if (g_LobbyJoinState == -1) {
            NET_JoinSession(0);
            g_LobbyJoinState = 0;
        }
    } else if (mode == NET_MODE_DIRECTPLAY) {
        g_LobbyJoinState = NET_HostSession(name);
        if (g_LobbyJoinState == -1 || g_LobbyJoinState == -2) {
            MpsNoSession();
            return;
        }
    }
    // The local player takes g_PlayerName; only with a valid slot does the message handler get
    // attached and the session count as open.
    g_Match.localSlot = NET_CreatePlayer(g_PlayerName);
    if (g_Match.localSlot != -1) {
        NET_SetHandler(g_Match.localSlot, MSG_Receive);
        g_HostSessionOpen = 1;
    } else {
        MpsNoSession();
    }
}

void MpsCloseSetupWindow() {
    INP_SetMouseButton(0);
    if (g_GameSetupWindow != -1)
        GUI_CloseWindow(g_GameSetupWindow);
    // Only the flags are cleared: the network player and session stay, so that FE_SetupStart can
    // carry on with them, and FE_SetupLeave tears them down afterwards when g_Match.localSlot is
    // set.
    g_Match.mpGameRunning = 0;
    g_HostSessionOpen = 0;
    g_CharSelect.teamFlag = 1;
}

}  // namespace

int FE_BuildGameSetup() {
    FE_DestroyGameSetup();
    const int w = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (w == -1)
        return 0;
    g_GameSetupWindow = w;
    GUI_SetWindowPos(w, 320, 240);
    GUI_SetWindowSize(w, 320, 240);
    GUI_ShowWindow(w);
    GUI_SetWindowDrawCallback(w, MpsDrawGameSetup);
    // Items are made in table order so that MpsSetupItemIndex maps a handle back to its row; a
    // failure tears everything down and answers 0.
    for (int i = 0; i < FE_SETUP_ITEMS; ++i) {
        const MpsSetupItemSpec& s = kMpsSetupItems[i];
        g_GameSetup.items[i] = GUI_CreateClickItem(GUI_ITEM_RECT, w, s.x, s.y, s.hw, s.hh, s.click, s.draw);
        if (g_GameSetup.items[i] == -1) {
            FE_DestroyGameSetup();
            return 0;
        }
    }
    // The preferred connection if its name is listed, else connection 0.
    g_GameSetup.connection = FE_MpDefaultConnection();
    g_GameSetup.returnWindow = -1;
    // 1 as every other builder answers when built, so that start-up reports only a screen it could
    // not build.
    return 1;
}

int FE_DestroyGameSetup() {
    // Every handle is set to -1, so a later destroy or build starts from nothing.
    for (int32_t& it : g_GameSetup.items) {
        if (it > 0)
            GUI_DestroyItem(it);
        it = -1;
    }
    if (g_GameSetupWindow != -1)
        GUI_DestroyWindow(g_GameSetupWindow);
    g_GameSetupWindow = -1;
    return 1;
}

int FE_OpenGameSetup() {
    INP_SetMouseButton(0);
    // A screen that was never built cannot open, and 0 comes back.
    if (g_GameSetupWindow == -1)
        return 0;
    g_Match.mpGameRunning = 1;
    g_GameSetupRedraw = 3;
    // Each opening starts at game type 5; the player count, level and mode copies are then taken
    // from the match settings.
    g_GameSetupCopies.gameType = 5;
    g_Match.settings.gameType = 5;
    g_GameSetupCopies.level = 0;
    g_GameSetupCopies.modeA = 0;
    g_GameSetupCopies.extra = 0;
    g_HostSessionOpen = 0;
    g_GameSetup.refreshMs = 0;
    g_GameSetup.welcomeDue = 0;
    for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
        g_GameSetup.knownIds[s] = -1;
        g_GameSetup.names[s][0] = '\0';
    }
    g_ChatInput[0] = '\0';
    // Keys held while the screen opens were pressed for the menu: the chat line types only new
    // presses.
    CHAT_TakeKeySnapshot();
    // The player count is derived from the type before it is copied.
    MpsSetPlayerCountForType(g_Match.settings.gameType);
    g_GameSetupCopies.playerCount = g_Match.settings.playerCount;
    g_GameSetupCopies.modeB = g_Match.settings.modeB;
    g_GameSetupCopies.modeA = g_Match.settings.modeA;
    g_GameSetupCopies.extra = g_Match.settings.extra;
    // A level left by an earlier game may be one the steppers never offer.
    if (!FE_IsChoosableLevel(g_Match.settings.level))
        g_Match.settings.level = 0;
    g_GameSetupCopies.level = g_Match.settings.level;
    // g_HostSessionOpen was just set to 0, so this call always takes the branch that opens a
    // session.
    MpsSetupHostAction();
    GUI_OpenWindow(g_GameSetupWindow);
    return 1;
}

int FE_CloseGameSetup() {
    TRC_Trace("FE_CloseGameSetup");
    MpsCloseSetupWindow();
    // 1 while the window still exists.
    return g_GameSetupWindow != -1 ? 1 : 0;
}

void FE_SetupTypeUp() {
    MpsStepType(+1);
}
void FE_SetupTypeDown() {
    MpsStepType(-1);
}
void FE_SetupLevelUp() {
    MpsStepLevel(+1);
}
void FE_SetupLevelDown() {
    MpsStepLevel(-1);
}
void FE_SetupFragUp() {
    MpsStepFrag(+kMpsLimitStep);
}
void FE_SetupFragDown() {
    MpsStepFrag(-kMpsLimitStep);
}
void FE_SetupTimeUp() {
    MpsStepTime(+kMpsLimitStep);
}
void FE_SetupTimeDown() {
    MpsStepTime(-kMpsLimitStep);
}

void FE_SetupTrapsToggle() {
    // The toggle has no bound, so every press changes the setting and is announced.
    g_Match.settings.traps = !g_Match.settings.traps;
    g_GameSetupRedraw = 3;
    FE_PlayClick();
    char line[FE_MP_NAME_CHARS];
    std::snprintf(line, sizeof line, "%s %s", MpsMenu(TXT_mc_tr), MpsMenu(g_Match.settings.traps ? TXT_op_on : TXT_op_of));
    MpsAnnounce(line);
}

void FE_SetupApplyTypeRule() {
    // Type 5 forces modeA to 0; type 6 forces one player and modeA 3; any other type changes
    // nothing.
    if (g_GameSetupCopies.gameType == 5) {
        g_GameSetupCopies.modeA = 0;
        g_Match.settings.modeA = 0;
    } else if (g_GameSetupCopies.gameType == 6) {
        g_GameSetupCopies.playerCount = 1;
        g_Match.settings.playerCount = 1;
        g_GameSetupCopies.modeA = 3;
        g_Match.settings.modeA = 3;
    }
}

void FE_SetupPlayerListStep(int elapsedMs) {
    if (!g_HostSessionOpen || g_LobbyJoinState == -1)
        return;
    GameSetupState& s = g_GameSetup;
    // A refreshMs of 0 begins a period: knownIds receives the ids from the previous reload before
    // the current ids and names are read from the transport.
    if (s.refreshMs == 0) {
        g_PointerKind = 0;
        g_GameSetupRedraw = 3;
        NET_ReloadPlayerList(-1);
        for (int slot = 0; slot < GUI_MAX_SLOTS; ++slot) {
            s.knownIds[slot] = g_Match.slotNetIds[slot];
            g_Match.slotNetIds[slot] = NET_GetPlayerId(slot);
            FE_MpCopyName(s.names[slot], NET_GetPlayerName(slot));
        }
    }
    // Negative frame times are ignored so the period never runs backwards.
    s.refreshMs += elapsedMs > 0 ? elapsedMs : 0;
    bool welcome = false;
    // When the period ends the counter goes back to 0, so the next call reloads the list, and this
    // call checks for newcomers.
    if (s.refreshMs >= FE_MP_REFRESH_MS) {
        g_PointerKind = 2;
        s.refreshMs = 0;
        welcome = true;
    }
    // Surplus players are kicked on every call, not only at a reload.
    FE_MpKickSurplus();
    if (!welcome)
        return;
    // A newcomer is a slot that was empty before the last reload and holds a player after it; it
    // is greeted once, since the next reload copies its id into knownIds.
    for (int slot = 0; slot < GUI_MAX_SLOTS; ++slot) {
        const int32_t id = g_Match.slotNetIds[slot];
        if (id != s.knownIds[slot] && id != -1 && s.knownIds[slot] == -1)
            MpsWelcome(NET_GetPlayerName(slot));
    }
}

void FE_SetupStart() {
    // Without a session the button does nothing (the chat log already says disconnected).
    if (!g_HostSessionOpen)
        return;
    g_GameSetupRedraw = 3;
    int players = 0;
    // Every slot with a name counts, this machine's own player included, so at least one other
    // player must be listed.
    for (const char* name : g_GameSetup.names)
        players += name[0] ? 1 : 0;
    if (players < 2) {
        HUD_PlayRefusal();
        return;
    }
    FE_PlayClick();
    MpGameSettings& m = g_Match.settings;
    // The settings go to every machine, marked as set, before the local game is set up with the
    // same values.
    m.settingsSet = 1;
    FE_MpSendSettings(-1);
    APP_SetupMultiplayerGame(m.gameType, m.playerCount, m.modeA, m.modeB, m.level, m.extra, m.settingsSet,
                             m.fragLimit, m.timeLimit, m.traps);
    MpsCloseSetupWindow();
    FE_CloseStaging();
    g_CharSelect.returnWindow = g_GameSetupWindow;
    FE_ResetCharacterBookkeeping();
    FE_ResetCharacterSelect();
    // Set again after FE_ResetCharacterSelect, so the character screen keeps this return window
    // whatever that reset does.
    g_CharSelect.returnWindow = g_GameSetupWindow;
    FE_OpenCharacterSelect();
    // A player that comes into the session from now on missed the settings: remember who had
    // them, so that the character screen's next count of players sends them to it.
    FE_CharSelectRememberPlayers();
    // Set again because MpsCloseSetupWindow cleared it.
    g_Match.mpGameRunning = 1;
}

void FE_SetupLeave() {
    FE_PlayClick();
    MpsCloseSetupWindow();
    // The window that opened this screen comes back before the network teardown; its handle is
    // then cleared.
    GUI_OpenWindow(g_GameSetup.returnWindow);
    g_GameSetup.returnWindow = -1;
    CDA_SetTrackFinished(0);
    // Without a local player there is no session to tear down.
    if (g_Match.localSlot == -1)
        return;
    NET_DestroyPlayer(g_Match.localSlot);
    NET_LeaveSession();
    NET_CloseSession(g_GameSetup.connection);
    g_LastConnection = g_GameSetup.connection;
    g_HostSessionOpen = 0;
    g_Match.localSlot = -1;
    FE_MpClearChatLog();
    // An online session leaves the network layer reset to DirectPlay mode with the maximum player
    // count.
    if (NET_GetMode() == NET_MODE_ONLINE) {
        NET_Shutdown();
        NET_Init(g_GuiWindow, kGhouldenGuid, NET_MODE_DIRECTPLAY, NET_MAX_PLAYERS);
    }
}

void FE_LeaveGameSetup() {
    FE_SetupLeave();
}
