// The joining player's staging screen: with DirectPlay it browses the sessions that hosts created
// (previewing each one's players by joining and leaving it every five seconds), joins and leaves
// the selected one and chats while joined; with the online service it is put into the one session
// at once. It notices a vanished host or session and a kick, and then shows a disconnected text
// for 500 frames before browsing again. The host's message 0 closes it for the character selection.
#include <cstdio>
#include <cstring>

#include "common/calltrace.h"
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
#include "ui/img.h"
#include "ui/txt.h"

int32_t g_StagingWindow = -1;
StagingState g_Staging = {};

namespace {
constexpr int kMptStagingBackground = 7;  // MPTLM.BMP
constexpr int kMptStagingFont = 3;

void StagingDrawLeave(int item, int);
void StagingDrawLabel(int item, int) {
    FNT_DrawText(TXT_Menu(TXT_mt_ct), GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, kMptStagingFont);
}
void StagingDrawConnection(int item, int) {
    if (const char* name = FE_MpConnectionName(g_Staging.connection))
        FNT_DrawText(name, GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, kMptStagingFont);
}
void StagingDrawNothing(int, int) {}
void StagingDrawLeftText(int item, TxtMenuKey key) {
    FNT_DrawText(TXT_Menu(key), GUI_ItemScreenX(item) - GUI_GetItemWidth(item) + 5, GUI_ItemScreenY(item), 0,
                 kMptStagingFont);
}
void StagingDrawPrevious(int item, int) {
    StagingDrawLeftText(item, TXT_mt_su);
}
void StagingDrawNext(int item, int) {
    StagingDrawLeftText(item, TXT_mt_sd);
}
void StagingDrawJoin(int item, int) {
    FNT_DrawText(TXT_Menu(g_Staging.joined ? TXT_mt_le : TXT_mt_jt), GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1,
                 kMptStagingFont);
}
void StagingDrawSessionLine(int item, int);
void StagingDrawPlayers(int item, int);
void StagingDrawInput(int item, int) {
    FE_MpDrawChatInput(item, kMptStagingBackground, g_Staging.joined == 1);
}

struct MptStagingItemSpec {
    int x, y, hw, hh;
    GuiItemEventCallback click;
    GuiItemDrawCallback draw;
};
constexpr MptStagingItemSpec kMptStagingItems[FE_STAGING_ITEMS] = {
    {-120, 220, 200, 20, FE_StagingLeave, StagingDrawLeave},
    {-230, -20, 80, 10, nullptr, StagingDrawLabel},
    {90, -20, 220, 10, nullptr, StagingDrawConnection},
    {90, 5, 220, 10, nullptr, StagingDrawNothing},
    {0, -220, 200, 10, FE_StagingPrevious, StagingDrawPrevious},
    {-280, -170, 30, 10, FE_StagingJoinLeave, StagingDrawJoin},
    {0, -195, 310, 10, nullptr, StagingDrawSessionLine},
    {35, -140, 275, 40, FE_StagingJoinLeave, StagingDrawPlayers},
    {0, -85, 200, 10, FE_StagingNext, StagingDrawNext},
    {0, 103, 315, 53, nullptr, FE_MpDrawChatLog},
    {0, 171, 315, 10, nullptr, StagingDrawInput},
};

void StagingDrawLeave(int item, int) {
    const bool hover = GUI_ItemAtPoint(INP_GetMouseX(), INP_GetMouseY()) == item;
    FNT_DrawText(TXT_Menu(TXT_mt_gb), GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, hover ? 2 : 1);
}

void StagingDrawSessionLine(int item, int) {
    FE_StagingSessionLineStep();
    const int left = GUI_ItemScreenX(item) - GUI_GetItemWidth(item);
    const int top = GUI_ItemScreenY(item) - GUI_GetItemHeight(item);
    const int y = g_Staging.lost || g_Staging.joined ? top + 10 : GUI_ItemScreenY(item);
    FNT_DrawText(FE_StagingLineText(), left + 5, y, 0, kMptStagingFont);
}

void StagingDrawPlayers(int item, int) {
    FE_StagingPlayerListStep(int(g_FrontEndTick[1] - g_FrontEndTick[0]));
    const StagingState& s = g_Staging;
    if (!((s.browsing && !s.joined) || (s.joined && !s.browsing)))
        return;
    // Two columns of four, names alternating between the left column and the one at the centre.
    const int cx = GUI_ItemScreenX(item), hw = GUI_GetItemWidth(item);
    const int top = GUI_ItemScreenY(item) - GUI_GetItemHeight(item);
    for (int i = 0; i < s.playerCount && i < GUI_MAX_SLOTS; ++i) {
        const int x = (i % 2 == 0) ? cx - hw + 5 : cx + 5;
        CHAT_DrawText(s.names[i], x, top + 13 + 20 * (i / 2), cx - hw, cx + hw, kMptStagingFont);
    }
}

void MptDrawStaging(int) {
    FE_MpDrawBackground(kMptStagingBackground, &g_StagingRedraw);
}

void MptClearNames() {
    for (char* name : g_Staging.names)
        name[0] = '\0';
}

// A count of players as the transport gives it, held to the eight slots of a game.
int MptBoundedCount(int count) {
    return count < 0 ? 0 : (count > GUI_MAX_SLOTS ? GUI_MAX_SLOTS : count);
}

// The host of the joined or previewed session changed: everything of that session is dropped.
void MptHostChanged() {
    StagingState& s = g_Staging;
    FE_EnterLostState();
    FE_MpClearChatLog();
    CHAT_ReceiveLine(TXT_Menu(TXT_mt_ds), -1);
    g_StagingRedraw = 3;
    MptClearNames();
    for (int slot = 0; slot < GUI_MAX_SLOTS; ++slot)
        NET_DestroyPlayer(slot);
    g_Match.localSlot = -1;
    NET_LeaveSession();
    if (s.browsing) {
        const int count = NET_EnumSessions();
        const bool vanished = s.sessionCount != -1 && count == -1;
        s.sessionCount = count;
        if (vanished)
            FE_EnterLostState();
    }
}

void MptRefreshJoined() {
    StagingState& s = g_Staging;
    g_PointerKind = 0;
    g_StagingRedraw = 3;
    s.playerCount = MptBoundedCount(NET_ReloadPlayerList(-1));
    MptClearNames();
    int next = 0;
    for (int slot = 0; slot < GUI_MAX_SLOTS; ++slot) {
        g_Match.slotNetIds[slot] = NET_GetPlayerId(slot);
        if (const char* name = NET_GetPlayerName(slot))
            FE_MpCopyName(s.names[next++], name);
    }
}

// The browsing machine previews the selected session's players: joins, reads them, leaves.
void MptRefreshPreview() {
    StagingState& s = g_Staging;
    if (s.sessionCount != -1 && NET_EnumSessions() == -1) {
        NET_LeaveSession();
        NET_ReloadPlayerList(-1);
        FE_EnterLostState();
        for (int32_t& id : g_Match.slotNetIds)
            id = -1;
        MptClearNames();
    }
    s.sessionCount = NET_EnumSessions();
    s.listed = 1;
    s.playerCount = 0;
    if (s.session <= s.sessionCount) {
        const int sessions = NET_GetMaxSessions();
        int counted = 0;
        for (int i = 0; i < sessions; ++i) {
            if (!NET_GetSessionName(i))
                continue;
            if (counted == s.session) {
                NET_JoinSession(counted);
                s.playerCount = MptBoundedCount(NET_ReloadPlayerList(-1));
                break;
            }
            ++counted;
        }
    }
    g_StagingRedraw = 3;
    for (int slot = 0; slot < GUI_MAX_SLOTS; ++slot) {
        if (slot < s.playerCount) {
            g_Match.slotNetIds[slot] = NET_GetPlayerId(slot);
            FE_MpCopyName(s.names[slot], NET_GetPlayerName(slot));
        } else {
            g_Match.slotNetIds[slot] = -1;
            s.names[slot][0] = '\0';
        }
    }
    NET_LeaveSession();
}

void MptStepSession(int delta) {
    StagingState& s = g_Staging;
    g_StagingRedraw = 3;
    const int count = NET_EnumSessions();
    if (s.sessionCount != -1 && (count == -1 || count == -2)) {
        FE_EnterLostState();
        return;
    }
    s.sessionCount = count;
    s.listed = 1;
    g_PointerKind = 2;
    s.session += delta;
    // Previous holds at 0 and next at the last listed session, each silently; a step the other
    // way (as back from beyond a list that has shrunk) moves with a click. With no session
    // listed next holds at 0 too: -1 names no session.
    if (delta < 0 && s.session < 0) {
        s.session = 0;
        return;
    }
    const int last = s.sessionCount < 0 ? 0 : s.sessionCount;
    if (delta > 0 && s.session > last) {
        s.session = last;
        return;
    }
    FE_PlayClick();
    s.refreshMs = 0;
}

// The joined machine leaves its session for the session list again.
void MptLeaveJoinedSession() {
    StagingState& s = g_Staging;
    NET_DestroyPlayer(g_Match.localSlot);
    g_Match.localSlot = -1;
    NET_LeaveSession();
    s.joined = 0;
    s.browsing = 1;
    FE_MpClearChatLog();
}

// This machine's player was given up by the transport: another machine's, made first, had chosen
// the same slot (two machines joined at once). The player is made again in a slot that is free; a
// session that takes no player any more is left.
void MptMakePlayerAgain() {
    StagingState& s = g_Staging;
    NET_SetHandler(g_Match.localSlot, nullptr);
    g_Match.localSlot = NET_CreatePlayer(g_PlayerName);
    if (g_Match.localSlot == -1) {
        MptLeaveJoinedSession();
        return;
    }
    NET_SetHandler(g_Match.localSlot, MSG_Receive);
    s.refreshMs = 0;
}

}  // namespace

int FE_BuildStaging() {
    FE_DestroyStaging();
    const int w = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (w == -1)
        return 0;
    g_StagingWindow = w;
    GUI_SetWindowPos(w, 320, 240);
    GUI_SetWindowSize(w, 320, 240);
    GUI_ShowWindow(w);
    GUI_SetWindowDrawCallback(w, MptDrawStaging);
    for (int i = 0; i < FE_STAGING_ITEMS; ++i) {
        const MptStagingItemSpec& s = kMptStagingItems[i];
        g_Staging.items[i] = GUI_CreateClickItem(GUI_ITEM_RECT, w, s.x, s.y, s.hw, s.hh, s.click, s.draw);
        if (g_Staging.items[i] == -1) {
            FE_DestroyStaging();
            return 0;
        }
    }
    g_Staging.connection = FE_MpDefaultConnection();
    g_Staging.returnWindow = -1;
    return 1;
}

void FE_DestroyStaging() {
    for (int32_t& it : g_Staging.items) {
        if (it > 0)
            GUI_DestroyItem(it);
        it = -1;
    }
    if (g_StagingWindow != -1)
        GUI_DestroyWindow(g_StagingWindow);
    g_StagingWindow = -1;
}

int FE_CreateOrJoinSession() {
    INP_SetMouseButton(0);
    if (g_StagingWindow == -1)
        return 0;
    StagingState& s = g_Staging;
    s.hostSlot = -1;
    s.sessionCount = -1;
    s.listed = 0;
    g_StagingRedraw = 3;
    g_Match.mpGameRunning = 1;
    s.session = 0;
    s.refreshMs = 0;
    s.browsing = 0;
    s.joined = 0;
    s.lostMessage = s.lost = s.lostReason = s.lostCountdown = 0;
    s.playerCount = 0;
    MptClearNames();
    std::snprintf(s.lastLine, sizeof s.lastLine, "%s", FE_SESSION_SENTINEL);
    s.line[0] = '\0';
    const int mode = NET_GetMode();
    if (mode == NET_MODE_ONLINE) {
        NET_SelectConnection(s.connection);
        if (g_LobbyJoinState == -1) {
            NET_JoinSession(0);
            g_LobbyJoinState = 0;
        }
        g_Match.localSlot = NET_CreatePlayer(g_PlayerName);
        if (g_Match.localSlot != -1)
            NET_SetHandler(g_Match.localSlot, MSG_Receive);
        s.browsing = 0;
        s.joined = 1;
    } else if (mode == NET_MODE_DIRECTPLAY) {
        FE_PlayClick();
        g_StagingRedraw = 3;
        if (s.browsing) {
            NET_CloseSession(s.connection);
            g_LastConnection = s.connection;
            s.browsing = 0;
            FE_MpClearChatLog();
        } else if (NET_SelectConnection(s.connection)) {
            s.refreshMs = 0;
            s.browsing = 1;
        } else {
            // The connection cannot be used here: no session can be listed or joined.
            FE_MpClearChatLog();
            CHAT_ReceiveLine(TXT_Menu(TXT_mt_ds), -1);
        }
    }
    GUI_OpenWindow(g_StagingWindow);
    return 1;
}

int FE_CloseStaging() {
    TRC_Trace("FE_CloseStaging");
    INP_SetMouseButton(0);
    if (g_StagingWindow == -1)
        return 0;
    g_Match.mpGameRunning = 0;
    GUI_CloseWindow(g_StagingWindow);
    return 1;
}

void FE_EnterLostState() {
    StagingState& s = g_Staging;
    s.lost = 1;
    s.lostCountdown = FE_LOST_FRAMES;
    s.lostMessage = 1;
    s.hostSlot = -1;
    s.joined = 0;
    s.browsing = 1;
    s.refreshMs = 0;
}

void FE_EnterDroppedState() {
    TRC_Trace("FE_EnterDroppedState");
    StagingState& s = g_Staging;
    s.lost = 1;
    s.lostCountdown = FE_LOST_FRAMES;
    s.lostReason = 1;
    s.joined = 0;
    s.browsing = 1;
    g_StagingRedraw = 3;
    FE_MpClearChatLog();
}

void FE_StagingSessionLineStep() {
    StagingState& s = g_Staging;
    s.line[0] = '\0';
    if (s.lost == 1) {
        if (--s.lostCountdown < 0) {
            s.lostMessage = s.lostCountdown = s.lostReason = s.lost = 0;
            g_StagingRedraw = 3;
            FE_MpClearChatLog();
        }
        return;
    }
    if (s.joined)
        return;
    // Nothing is known of the sessions before the first list is fetched (the player list does it
    // after this line in the same frame): a session not yet listed is not a vanished one.
    if (!s.listed)
        return;
    // The first session is looked at also while none is listed, so that a list that is empty
    // from the start counts as a vanished session once.
    const int last = s.sessionCount < 0 ? 0 : s.sessionCount;
    if (s.session > last || !s.browsing)
        return;
    const char* name = NET_GetSessionName(s.session);
    if (!name) {
        if (s.lastLine[0])
            FE_EnterLostState();
    } else {
        std::snprintf(s.line, sizeof s.line, "%s <%s %d %s %d %s>", name, TXT_Str(TXT_Menu(TXT_mt_ga)), s.session + 1,
                      TXT_Str(TXT_Menu(TXT_mt_of)), s.sessionCount + 1, TXT_Str(TXT_Menu(TXT_mt_ru)));
    }
    std::memcpy(s.lastLine, s.line, sizeof s.lastLine);
}

const char* FE_StagingLineText() {
    const StagingState& s = g_Staging;
    if (s.lost == 1) {
        if (s.lostMessage == 1 && s.lostReason == 0)
            return TXT_Str(TXT_Menu(TXT_mt_ds));
        if (s.lostMessage == 0 && s.lostReason == 1)
            return TXT_Str(TXT_Menu(TXT_mt_d0));
        if (s.lostMessage == 0 && s.lostReason == 0)
            return TXT_Str(TXT_Menu(TXT_mt_dc));
        return "";
    }
    if (s.joined)
        return TXT_Str(TXT_Menu(TXT_mt_wt));
    return s.line;
}

void FE_StagingPlayerListStep(int elapsedMs) {
    StagingState& s = g_Staging;
    if (s.joined && g_Match.localSlot != -1 && NET_GetMode() == NET_MODE_DIRECTPLAY && NET_GetLocalSlot() == -1)
        MptMakePlayerAgain();
    const int host = NET_GetHostSlot();
    if (s.hostSlot == -1)
        s.hostSlot = host;
    if (s.hostSlot != host)
        MptHostChanged();
    if (s.refreshMs == 0) {
        if (s.joined)
            MptRefreshJoined();
        else if (s.browsing)
            MptRefreshPreview();
    }
    s.refreshMs += elapsedMs > 0 ? elapsedMs : 0;
    if (s.refreshMs >= FE_MP_REFRESH_MS) {
        if (s.browsing)
            g_PointerKind = 2;
        s.refreshMs = 0;
    }
}

void FE_StagingJoinLeave() {
    StagingState& s = g_Staging;
    FE_PlayClick();
    g_StagingRedraw = 3;
    if (!s.joined) {
        if (!NET_JoinSession(s.session))
            return;
        g_Match.localSlot = NET_CreatePlayer(g_PlayerName);
        if (g_Match.localSlot == -1)
            return;
        NET_SetHandler(g_Match.localSlot, MSG_Receive);
        s.browsing = 0;
        s.joined = 1;
        s.refreshMs = 1;
        return;
    }
    MptLeaveJoinedSession();
}

void FE_StagingPrevious() {
    MptStepSession(-1);
}

void FE_StagingNext() {
    MptStepSession(+1);
}

void FE_StagingLeave() {
    StagingState& s = g_Staging;
    FE_PlayClick();
    FE_CloseStaging();
    GUI_OpenWindow(s.returnWindow);
    s.returnWindow = -1;
    CDA_SetTrackFinished(0);
    if (g_Match.localSlot == -1)
        return;
    NET_DestroyPlayer(g_Match.localSlot);
    g_Match.localSlot = -1;
    NET_CloseSession(s.connection);
    g_LastConnection = s.connection;
    s.browsing = 0;
    FE_MpClearChatLog();
    if (NET_GetMode() == NET_MODE_ONLINE) {
        NET_Shutdown();
        NET_Init(g_GuiWindow, kGhouldenGuid, NET_MODE_DIRECTPLAY, NET_MAX_PLAYERS);
    }
}

void FE_LeaveStaging() {
    FE_StagingLeave();
}
