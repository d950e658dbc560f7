// The character and team selection that every machine of a network game shows after the host's
// start: 54 portraits to take characters from, the team's four slots, an information box, the
// players with their ready marks, a ready and a back button. Takes and releases go to every
// machine so that no character is taken twice; the host frees the characters of leavers, brings
// newcomers up to date, kicks surplus players and, once everybody is ready, sends the roster and
// starts the level. The setters here are the game-message receiver's way in; each checks its values.
#include <cstdio>
#include <cstring>

#include "common/app_services.h"
#include "common/calltrace.h"
#include "engine/rnd_bitmap.h"
#include "engine/rnd_state.h"
#include "net/net.h"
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

// -1 while no character window exists. FE_DestroyCharacterSelect puts it back to -1, and
// FE_OpenCharacterSelect and FE_CloseCharacterSelect do nothing while it is -1.
int32_t g_CharSelectWindow = -1;
// Copied from g_Match.lobbyAllPresent at the start of every frame step, before any early return.
int32_t g_CharSelectStarted = 0;
CharacterSelectState g_CharSelect = {};

namespace {
constexpr int kMpcsCharSelBackground = 8;  // MPCSM.BMP
constexpr int kMpcsCsFont = 3;
// The first byte of each message this screen sends. The receiver of other machines answers type 9
// with a take and type 8 with a release.
constexpr uint8_t kMpcsMsgRoster = 5, kMpcsMsgReady = 6, kMpcsMsgNotReady = 7, kMpcsMsgRelease = 8, kMpcsMsgTake = 9;
constexpr uint8_t kMpcsMsgLobbyWait = 0x23, kMpcsMsgLobbyGo = 0x24;
// Byte layouts: ready is type at 0, the id at 4..7, four team characters at 8..11 and four flags
// at 12..15. Not-ready is the type at 0 and the id at 4..7, with bytes 1..3 left zero. Roster is
// the type and then two tables of GUI_MAX_SLOTS x 4 bytes starting at 1 and 33.
constexpr int kMpcsRosterBytes = 65, kMpcsReadyBytes = 16, kMpcsNotReadyBytes = 8;
// Online, the lobby timer wraps to 0 after passing this, and a go message goes out on each frame
// it reads 0.
constexpr int kMpcsLobbyPeriodMs = 5000;
// A screen x that a wrapped word may not reach, fixed whatever the information box's own width.
constexpr int kMpcsWrapRight = 610;
constexpr int kMpcsFaceWidth = 25, kMpcsFaceHeight = 28;

// Characters of side 0, which the host of a game of type 6 may neither see nor take.
constexpr int kMpcsSideZero[] = {1, 8, 9, 10, 17, 26, 29, 31, 33, 34, 41, 48, 50};

// Only the host of a type 6 game has teamFlag 0, because FE_OpenCharacterSelect sets it so. That
// machine draws faces from set 1 and hides side 0 characters.
bool MpcsZombieHost() {
    return g_Match.settings.gameType == 6 && g_CharSelect.teamFlag == 0;
}

int32_t MpcsOwnId() {
    return NET_GetPlayerId(g_Match.localSlot);
}

// Little endian: an id of 0x01020304 is written as 04 03 02 01.
void MpcsPutId(uint8_t* out, int32_t id) {
    const uint32_t v = uint32_t(id);
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(v >> (8 * i));
}

// -1 (an empty team slot or no player) becomes 0xff. Any other value keeps only its low byte.
uint8_t MpcsLowByte(int32_t character) {
    return character == -1 ? 0xff : uint8_t(character);
}

// A two-byte message: the type, then the character's low byte.
void MpcsSendCharacter(uint8_t type, int character) {
    const uint8_t bytes[2] = {type, uint8_t(character)};
    NET_Broadcast(g_Match.localSlot, bytes, 2);
}

// Bytes 1..3 stay zero from the brace initialiser.
void MpcsSendNotReady(int32_t id) {
    uint8_t bytes[kMpcsNotReadyBytes] = {kMpcsMsgNotReady};
    MpcsPutId(bytes + 4, id);
    NET_Broadcast(g_Match.localSlot, bytes, kMpcsNotReadyBytes);
}

// Every one of the four flag bytes carries the same flag.
void MpcsMakeReady(uint8_t* bytes, int32_t id, const int32_t* team, int32_t flag) {
    std::memset(bytes, 0, kMpcsReadyBytes);
    bytes[0] = kMpcsMsgReady;
    MpcsPutId(bytes + 4, id);
    for (int k = 0; k < FE_CS_TEAM_SLOTS; ++k) {
        bytes[8 + k] = MpcsLowByte(team[k]);
        bytes[12 + k] = uint8_t(flag);
    }
}

// A team slot's character goes back to the roster and every machine hears of it.
void MpcsReleaseSlot(int k) {
    CharacterSelectState& cs = g_CharSelect;
    const int c = cs.team[k];
    // An empty slot (-1) sends nothing, so a caller may release all four slots blindly.
    if (!FE_IsRosterCharacter(c))
        return;
    cs.roster[c] = c;
    cs.takenBy[c] = -1;
    cs.team[k] = -1;
    cs.info = -1;
    MpcsSendCharacter(kMpcsMsgRelease, c);
}

// A slot counts as occupied only when the transport gives it a non-null, non-empty name.
bool MpcsHasName(int slot) {
    const char* name = NET_GetPlayerName(slot);
    return name && name[0];
}

int MpcsNamedPlayers() {
    int n = 0;
    for (int s = 0; s < GUI_MAX_SLOTS; ++s)
        n += MpcsHasName(s) ? 1 : 0;
    return n;
}

// Turns a toolkit item id back into its position, which is a character number or a team slot. It
// returns -1 when the item is not one of them.
int MpcsIndexOf(const int32_t* items, int count, int item) {
    for (int i = 0; i < count; ++i)
        if (items[i] == item)
            return i;
    return -1;
}

// A picture's extent in design pixels (its surface is scaled to the display mode).
int MpcsDesignExtent(int32_t screenPixels, float design, float screen) {
    // The +0.5 rounds to nearest. For example, a 48 pixel surface on a 1280 wide screen with a
    // design width of 640 gives int(24.5) = 24. A non-positive screen size returns the pixels
    // unscaled.
    return screen > 0 ? int(float(screenPixels) * design / screen + 0.5f) : screenPixels;
}

// A face is drawn keyed in a 25 x 28 box from (x - 12, y - 14), but never past its picture's own
// edge: the faces are the panel's 24 x 28 pictures, and a blit reaching past a picture draws
// nothing at all, which left every portrait and team slot empty.
void MpcsDrawFace(int character, int x, int y) {
    ImageHolder* face = IMG_Face(character, MpcsZombieHost() ? 1 : 0);
    if (!face || !face->bitmap)
        return;
    int w = kMpcsFaceWidth, h = kMpcsFaceHeight;
    const int pw = MpcsDesignExtent(face->bitmap->width, g_DspDesignWidth, RND_GetScreenWidth());
    const int ph = MpcsDesignExtent(face->bitmap->height, g_DspDesignHeight, RND_GetScreenHeight());
    // Each extent is the smaller of the box and the picture. A 24 pixel wide face therefore draws
    // 24 wide, not 25.
    w = pw < w ? pw : w;
    h = ph < h ? ph : h;
    // The redraw flag is set before every blit, so the face is drawn on every frame it is asked
    // for.
    face->redraw = 1;
    IMG_DrawBitmap(face, 0, x - 12, y - 14, x - 12 + w, y - 14 + h, IMG_KEYED);
}

// Online, until every lobby machine is marked present, the portraits, team slots, team box and
// ready label draw nothing.
bool MpcsLobbyBlocks() {
    return NET_GetMode() == NET_MODE_ONLINE && !g_Match.lobbyAllPresent;
}

void MpcsDrawPortrait(int item, int) {
    const int c = MpcsIndexOf(g_CharSelect.portraits, FE_ROSTER_CHARACTERS, item);
    // A taken character has roster -1, so its portrait shows an empty cell.
    if (c < 0 || MpcsLobbyBlocks() || g_CharSelect.roster[c] != c)
        return;
    if (MpcsZombieHost() && FE_CharacterSide(c) == 0)
        return;
    MpcsDrawFace(c, GUI_ItemScreenX(item), GUI_ItemScreenY(item));
}

void MpcsDrawTeamSlot(int item, int) {
    const int k = MpcsIndexOf(g_CharSelect.teamItems, FE_CS_TEAM_SLOTS, item);
    if (k < 0 || MpcsLobbyBlocks())
        return;
    const int x = GUI_ItemScreenX(item), y = GUI_ItemScreenY(item);
    // Slots beyond modeA show the locked picture. For example, modeA 1 leaves slots 0 and 1 usable
    // and locks 2 and 3, which is the same bound FE_CharSelectTake uses.
    if (k > g_Match.settings.modeA) {
        g_ImgLockedSlot.redraw = 1;
        IMG_DrawBitmap(&g_ImgLockedSlot, 0, x - 27, y - 25, x + 27, y + 25, IMG_KEYED);
    } else if (g_CharSelect.team[k] != -1) {
        MpcsDrawFace(g_CharSelect.team[k], x, y);
    }
}

void MpcsDrawTeamBox(int item, int) {
    if (MpcsLobbyBlocks())
        return;
    // The left and top edges are the item's position less its width and height. Lines start 10
    // pixels below the top.
    const int left = GUI_ItemScreenX(item) - GUI_GetItemWidth(item);
    int y = GUI_ItemScreenY(item) - GUI_GetItemHeight(item) + 10;
    // One line per occupied slot, 20 pixels apart. A ready slot has the ready text appended after
    // its name.
    for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
        if (!MpcsHasName(s))
            continue;
        char line[FE_MP_NAME_CHARS];
        if (g_CharSelect.readyFlags[s])
            std::snprintf(line, sizeof line, "%s %s", NET_GetPlayerName(s), TXT_Str(TXT_Menu(TXT_me_wt)));
        else
            std::snprintf(line, sizeof line, "%s", NET_GetPlayerName(s));
        FNT_DrawText(line, left + 5, y, 0, kMpcsCsFont);
        y += 20;
    }
}

void MpcsDrawReady(int item, int) {
    if (!MpcsLobbyBlocks())
        FNT_DrawText(TXT_Menu(TXT_me_pl), GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, kMpcsCsFont);
}

void MpcsDrawBack(int item, int) {
    const bool hover = GUI_ItemAtPoint(INP_GetMouseX(), INP_GetMouseY()) == item;
    // Online, once a game is running, the button shows a different label.
    const TxtMenuKey key = NET_GetMode() == NET_MODE_ONLINE && g_Match.mpGameRunning ? TXT_me_g2 : TXT_me_gb;
    FNT_DrawText(TXT_Menu(key), GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, hover ? 2 : 1);
}

int MpcsLineHeight() {
    // Falls back to 12 pixels when the small font reports a non-positive height.
    const int h = g_Fonts[FNT_SMALL].height[0];
    return h > 0 ? h : 12;
}

void MpcsLimitLine(char* text, size_t size, TxtMenuKey key, int value, bool minutes) {
    // A limit of 0 prints the unlimited text. Otherwise the number is printed, followed by the
    // minutes text when asked.
    if (value == 0)
        std::snprintf(text, size, "%s = %s \n", TXT_Str(TXT_Menu(key)), TXT_Str(TXT_Menu(TXT_mc_ul)));
    else if (minutes)
        std::snprintf(text, size, "%s = %d %s \n", TXT_Str(TXT_Menu(key)), value, TXT_Str(TXT_Menu(TXT_mc_mn)));
    else
        std::snprintf(text, size, "%s = %d \n", TXT_Str(TXT_Menu(key)), value);
}

// The information box: the character's name, then its text and the settings, wrapped and scrolled.
void MpcsDrawInfo(int item, int) {
    CharacterSelectState& cs = g_CharSelect;
    const int left = GUI_ItemScreenX(item) - GUI_GetItemWidth(item);
    const int top = GUI_ItemScreenY(item) - GUI_GetItemHeight(item);
    const int bottom = GUI_ItemScreenY(item) + GUI_GetItemHeight(item);
    // Hovering over the box switches the pointer to kind 3 even when it holds no character.
    if (GUI_ItemAtPoint(INP_GetMouseX(), INP_GetMouseY()) == item)
        g_PointerKind = 3;
    if (!FE_IsRosterCharacter(cs.info))
        return;
    FNT_DrawText(TXT_CharacterName(cs.info), left + 5, top + 12, 0, kMpcsCsFont);
    char frag[FE_MP_NAME_CHARS], time[FE_MP_NAME_CHARS], traps[FE_MP_NAME_CHARS];
    MpcsLimitLine(frag, sizeof frag, TXT_mc_fl, g_Match.settings.fragLimit, false);
    MpcsLimitLine(time, sizeof time, TXT_mc_tl, g_Match.settings.timeLimit, false);
    std::snprintf(traps, sizeof traps, "%s = %s \n", TXT_Str(TXT_Menu(TXT_mc_tr)),
                  TXT_Str(TXT_Menu(g_Match.settings.traps ? TXT_op_on : TXT_op_of)));
    // The character's description, then the settings lines.
    char text[4 * FE_MP_NAME_CHARS + TXT_LINE_BUFFER];
    std::snprintf(text, sizeof text, "%s\n%s%s%s", TXT_CharacterDescription(cs.info), frag, time, traps);
    // Word wrap: a word that would reach the right edge starts a new line; '~' and '\n' break.
    int lines = 0;
    int x = left + 5, y = top + 42;
    char word[FE_MP_NAME_CHARS];
    const char* p = text;
    // Reset first, so the limit always reflects this frame's layout.
    cs.scrollLimit = 0;
    while (*p) {
        size_t n = 0;
        // A word ends at a space, '~' or '\n', or after 254 characters, so a longer run is cut
        // into pieces.
        while (p[n] && p[n] != ' ' && p[n] != '~' && p[n] != '\n' && n + 1 < sizeof word)
            ++n;
        std::memcpy(word, p, n);
        word[n] = '\0';
        const int w = FNT_TextWidth(word, kMpcsCsFont);
        // A line wraps only when it already holds a word, so a word wider than the box is still
        // placed at the left margin.
        if (x + w >= kMpcsWrapRight && x > left + 5) {
            ++lines;
            x = left + 5;
        }
        const int row = lines - cs.scrollLine;
        const int ly = y + row * MpcsLineHeight();
        // Lines reaching within 16 pixels of the box's bottom are skipped but still counted, so
        // scrolling can reach them.
        if (row >= 0 && ly < bottom - 16)
            FNT_DrawText(word, x, ly, 0, kMpcsCsFont);
        x += w + FNT_TextWidth(" ", kMpcsCsFont);
        p += n;
        if (*p == '~' || *p == '\n') {
            ++lines;
            x = left + 5;
        }
        // Skips the delimiter that ended the word.
        if (*p)
            ++p;
    }
    // The index of the last line. MpcsScrollDown stops there, so the last line can scroll up to
    // the top row.
    cs.scrollLimit = lines;
}

void MpcsDrawNothing(int, int) {}

void MpcsPortraitTake() {
    const int c = MpcsIndexOf(g_CharSelect.portraits, FE_ROSTER_CHARACTERS, GUI_GetLastHitItem());
    // A hit on no portrait gives -1, which FE_CharSelectTake rejects.
    FE_CharSelectTake(c);
}

void MpcsPortraitInfo() {
    const int c = MpcsIndexOf(g_CharSelect.portraits, FE_ROSTER_CHARACTERS, GUI_GetLastHitItem());
    if (c < 0)
        return;
    if (MpcsZombieHost() && FE_CharacterSide(c) == 0)
        return;
    // Passes roster[c], which is -1 for a taken character, so right-clicking a taken portrait
    // empties the box.
    FE_CharSelectShowInfo(g_CharSelect.roster[c]);
}

void MpcsSlotRelease() {
    FE_CharSelectRelease(MpcsIndexOf(g_CharSelect.teamItems, FE_CS_TEAM_SLOTS, GUI_GetLastHitItem()));
}

void MpcsSlotInfo() {
    const int k = MpcsIndexOf(g_CharSelect.teamItems, FE_CS_TEAM_SLOTS, GUI_GetLastHitItem());
    if (k >= 0)
        FE_CharSelectShowInfo(g_CharSelect.team[k]);
}

void MpcsScrollUp() {
    // Both scroll buttons click and force a redraw even when the line is already at its limit.
    if (g_CharSelect.scrollLine > 0)
        --g_CharSelect.scrollLine;
    FE_PlayClick();
    g_CharacterSelectRedraw = 3;
}

void MpcsScrollDown() {
    if (g_CharSelect.scrollLine < g_CharSelect.scrollLimit)
        ++g_CharSelect.scrollLine;
    FE_PlayClick();
    g_CharacterSelectRedraw = 3;
}

void MpcsDrawCharacterSelect(int) {
    // The elapsed time is the difference of the two front-end ticks.
    FE_CharSelectFrameStep(int(g_FrontEndTick[1] - g_FrontEndTick[0]));
}

// The host lost: back to the staging screen's disconnected state (the program ends in a game
// of the online service).
void MpcsHostLost() {
    // In a game of the online service this ends the program before anything else here runs.
    if (NET_GetMode() == NET_MODE_ONLINE)
        APP_Shutdown();
    INP_SetMouseButton(0);
    GUI_CloseWindow(g_CharSelectWindow);
    // The character window is closed before the staging screen is reopened and put into its
    // disconnected state. The local player is destroyed and the slot set to -1 before leaving the
    // session, and the session count is fetched again afterwards.
    FE_CreateOrJoinSession();
    g_HostSessionOpen = 0;
    FE_EnterLostState();
    g_Staging.refreshMs = 1;
    NET_DestroyPlayer(g_Match.localSlot);
    g_Match.localSlot = -1;
    NET_LeaveSession();
    g_Staging.sessionCount = NET_EnumSessions();
    CHAT_ReceiveLine(TXT_Menu(TXT_mt_ds), -1);
}

// Slot s member k goes to byte 1 + 4s + k for the player id and byte 33 + 4s + k for the flag. For
// example, slot 2 member 1 uses bytes 10 and 42.
void MpcsBroadcastRoster() {
    uint8_t bytes[kMpcsRosterBytes];
    bytes[0] = kMpcsMsgRoster;
    for (int s = 0; s < GUI_MAX_SLOTS; ++s)
        for (int k = 0; k < GUI_MEMBERS_PER_SLOT; ++k) {
            bytes[1 + 4 * s + k] = MpcsLowByte(g_Match.slotPlayerIds[s][k]);
            bytes[33 + 4 * s + k] = uint8_t(g_Match.slotMemberFlags[s][k]);
        }
    NET_Broadcast(g_Match.localSlot, bytes, kMpcsRosterBytes);
}

// The host's bookkeeping every 50 frames: leavers' characters freed, newcomers caught up. The
// record holds the players already dealt with (those the start's settings reached, then those
// caught up here), so that a player who comes between two counts is a newcomer at the next,
// whatever else changed meanwhile.
void MpcsHostBookkeeping() {
    CharacterSelectState& cs = g_CharSelect;
    int count = NET_GetPlayerCount();
    // Clamped to 0..GUI_MAX_SLOTS.
    count = count < 0 ? 0 : (count > GUI_MAX_SLOTS ? GUI_MAX_SLOTS : count);
    // The first count after the screen opens (knownCount -1) only records the slots' ids. Nobody
    // is a leaver or a newcomer yet.
    if (cs.knownCount == -1) {
        cs.knownCount = count;
        for (int s = 0; s < GUI_MAX_SLOTS; ++s)
            cs.knownIds[s] = g_Match.slotNetIds[s];
        return;
    }
    for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
        const int32_t gone = cs.knownIds[s];
        // A remembered id that no longer sits in its slot is a leaver. Each character whose taker
        // has that id is freed and announced, and a not-ready goes out naming the leaver's id.
        if (gone == -1 || g_Match.slotNetIds[s] == gone)
            continue;
        for (int c = 0; c < FE_ROSTER_CHARACTERS; ++c)
            if (cs.takenBy[c] == gone) {
                cs.roster[c] = c;
                cs.takenBy[c] = -1;
                MpcsSendCharacter(kMpcsMsgRelease, c);
            }
        MpcsSendNotReady(gone);
        cs.readyFlags[s] = 0;
        cs.knownIds[s] = -1;
        g_CharacterSelectRedraw = 3;
    }
    bool newcomer = false;
    for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
        const int32_t id = g_Match.slotNetIds[s];
        // A new id in a slot is a newcomer. It is sent the settings, and the host applies them
        // again itself. Every taken character is rebroadcast as a take, and each ready team is
        // sent as a ready message to the newcomer only.
        if (id == -1 || id == cs.knownIds[s])
            continue;
        cs.knownIds[s] = id;
        newcomer = true;
        MpGameSettings& m = g_Match.settings;
        m.settingsSet = 1;
        FE_MpSendSettings(s);
        APP_SetupMultiplayerGame(m.gameType, m.playerCount, m.modeA, m.modeB, m.level, m.extra, 1, m.fragLimit,
                                 m.timeLimit, m.traps);
        for (int c = 0; c < FE_ROSTER_CHARACTERS; ++c)
            if (cs.roster[c] == -1)
                MpcsSendCharacter(kMpcsMsgTake, c);
        for (int r = 0; r < GUI_MAX_SLOTS; ++r) {
            if (!cs.readyFlags[r])
                continue;
            uint8_t bytes[kMpcsReadyBytes];
            MpcsMakeReady(bytes, g_Match.slotNetIds[r], g_Match.slotPlayerIds[r], g_Match.slotMemberFlags[r][0]);
            NET_Send(g_Match.localSlot, s, bytes, kMpcsReadyBytes);
        }
    }
    cs.knownCount = count;
    // Surplus players are kicked only on counts that found a newcomer.
    if (newcomer)
        FE_MpKickSurplus();
}

}  // namespace

// Any character not listed, including an out of range one, is side 1.
int FE_CharacterSide(int character) {
    for (int c : kMpcsSideZero)
        if (c == character)
            return 0;
    return 1;
}

int FE_BuildCharacterSelect() {
    // Any earlier items and window are destroyed first, so building twice does not duplicate them.
    FE_DestroyCharacterSelect();
    CharacterSelectState& cs = g_CharSelect;
    const int w = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (w == -1)
        return 0;
    g_CharSelectWindow = w;
    GUI_SetWindowPos(w, 320, 240);
    GUI_SetWindowSize(w, 320, 240);
    GUI_ShowWindow(w);
    GUI_SetWindowDrawCallback(w, MpcsDrawCharacterSelect);
    // Each item is a rectangle given by its position and extents. The right-click handler is set
    // only when one is given.
    auto make = [&](int x, int y, int hw, int hh, GuiItemEventCallback click, GuiItemDrawCallback draw,
                    GuiItemEventCallback right) {
        const int it = GUI_CreateClickItem(GUI_ITEM_RECT, w, x, y, hw, hh, click, draw);
        if (it != -1 && right)
            GUI_SetItemEventCallback(it, GUI_EVENT_RIGHT, right);
        return it;
    };
    bool ok = (cs.back = make(-170, 220, 150, 20, FE_CharSelectBack, MpcsDrawBack, nullptr)) != -1;
    for (int c = 0; ok && c < FE_ROSTER_CHARACTERS; ++c)
        ok = (cs.portraits[c] = make(-290 + 50 * (c % 6), -210 + 45 * (c / 6), 20, 20, MpcsPortraitTake, MpcsDrawPortrait,
                                     MpcsPortraitInfo)) != -1;
    ok = ok && (cs.infoBox = make(155, -160, 145, 70, nullptr, MpcsDrawInfo, nullptr)) != -1;
    ok = ok && (cs.scrollUp = make(305, -195, 5, 35, MpcsScrollUp, MpcsDrawNothing, nullptr)) != -1;
    ok = ok && (cs.scrollDown = make(305, -125, 5, 35, MpcsScrollDown, MpcsDrawNothing, nullptr)) != -1;
    for (int k = 0; ok && k < FE_CS_TEAM_SLOTS; ++k)
        ok = (cs.teamItems[k] = make(55 + 70 * k, -50, 30, 25, MpcsSlotRelease, MpcsDrawTeamSlot, MpcsSlotInfo)) != -1;
    ok = ok && (cs.teamBox = make(160, 80, 150, 90, nullptr, MpcsDrawTeamBox, nullptr)) != -1;
    ok = ok && (cs.ready = make(240, 220, 70, 20, FE_CharSelectReady, MpcsDrawReady, nullptr)) != -1;
    if (!ok)
        return 0;  // the items built so far stay until shutdown
    // No window to return to until FE_ResetCharacterSelect names the staging window.
    cs.returnWindow = -1;
    return 1;
}

void FE_DestroyCharacterSelect() {
    CharacterSelectState& cs = g_CharSelect;
    auto drop = [](int32_t& it) {
        // Only ids above 0 are destroyed, but every field ends at -1.
        if (it > 0)
            GUI_DestroyItem(it);
        it = -1;
    };
    drop(cs.back);
    for (int32_t& it : cs.portraits)
        drop(it);
    drop(cs.infoBox);
    drop(cs.scrollUp);
    drop(cs.scrollDown);
    for (int32_t& it : cs.teamItems)
        drop(it);
    drop(cs.teamBox);
    drop(cs.ready);
    if (g_CharSelectWindow != -1)
        GUI_DestroyWindow(g_CharSelectWindow);
    g_CharSelectWindow = -1;
}

void FE_ResetCharacterSelect() {
    TRC_Trace("FE_ResetCharacterSelect");
    CharacterSelectState& cs = g_CharSelect;
    for (int c = 0; c < FE_ROSTER_CHARACTERS; ++c) {
        // Every character free with no taker, the team empty and every ready mark cleared.
        cs.roster[c] = c;
        cs.takenBy[c] = -1;
    }
    for (int32_t& t : cs.team)
        t = -1;
    for (int32_t& r : cs.readyFlags)
        r = 0;
    cs.info = -1;
    cs.returnWindow = g_StagingWindow;
}

int FE_OpenCharacterSelect() {
    TRC_Trace("FE_OpenCharacterSelect");
    INP_SetMouseButton(0);
    if (g_CharSelectWindow == -1)
        return 0;
    CharacterSelectState& cs = g_CharSelect;
    // Lobby timer 0, so the first frame that finds everyone present sends a go at once.
    cs.lobbyMs = 0;
    g_Match.mpGameRunning = 1;
    cs.frame = 0;
    // -1 makes the host's next count only record the slots.
    cs.knownCount = -1;
    cs.scrollLine = 0;
    cs.info = -1;
    cs.teamFlag = 1;
    g_CharacterSelectRedraw = 3;
    cs.hostSlot = NET_GetHostSlot();
    if (g_Match.settings.gameType == 6 && NET_IsHost())
        cs.teamFlag = 0;
    GUI_OpenWindow(g_CharSelectWindow);
    return 1;
}

void FE_CharSelectRememberPlayers() {
    CharacterSelectState& cs = g_CharSelect;
    const int count = NET_GetPlayerCount();
    // Clamped to 0..GUI_MAX_SLOTS, with ids taken straight from the transport.
    cs.knownCount = count < 0 ? 0 : (count > GUI_MAX_SLOTS ? GUI_MAX_SLOTS : count);
    for (int s = 0; s < GUI_MAX_SLOTS; ++s)
        cs.knownIds[s] = NET_GetPlayerId(s);
}

int FE_CloseCharacterSelect() {
    TRC_Trace("FE_CloseCharacterSelect");
    INP_SetMouseButton(0);
    if (g_CharSelectWindow == -1)
        return 0;
    GUI_CloseWindow(g_CharSelectWindow);
    return 1;
}

void FE_MarkCharacterTaken(int character, int slot) {
    TRC_Trace("FE_MarkCharacterTaken", "%d,%d", character, slot);
    // Both values may come from the network, so each is checked before it indexes a table.
    if (!FE_IsRosterCharacter(character) || !FE_IsPlayerSlot(slot))
        return;
    g_CharSelect.roster[character] = -1;
    // The taker is recorded by transport id, not by slot, so the host's count can match it against
    // a leaver.
    g_CharSelect.takenBy[character] = NET_GetPlayerId(slot);
    g_CharacterSelectRedraw = 3;
}

void FE_MarkCharacterFree(int character) {
    TRC_Trace("FE_MarkCharacterFree", "%d", character);
    if (!FE_IsRosterCharacter(character))
        return;
    g_CharSelect.roster[character] = character;
    g_CharSelect.takenBy[character] = -1;
    g_CharacterSelectRedraw = 3;
}

// The team is a slot's members as a ready gave them (g_Match.slotPlayerIds).
static_assert(FE_CS_TEAM_SLOTS == GUI_MEMBERS_PER_SLOT);
void FE_MarkTeamHeld(int32_t id, const int32_t* team, int hostReady) {
    // The host keeps its own record. A -1 id or a null team changes nothing.
    if (NET_IsHost() || id == -1 || !team)
        return;
    CharacterSelectState& cs = g_CharSelect;
    for (int c = 0; c < FE_ROSTER_CHARACTERS; ++c) {
        // Only taken characters are touched; roster entries stay as they are. For example, id 7
        // with team {4, -1, -1, -1} marks character 4 as held by 7. When hostReady is set, any
        // other character held by 7 loses its holder.
        if (cs.roster[c] != -1)
            continue;
        const bool named = MpcsIndexOf(team, FE_CS_TEAM_SLOTS, c) >= 0;
        if (named)
            cs.takenBy[c] = id;
        else if (hostReady && cs.takenBy[c] == id)
            cs.takenBy[c] = -1;
    }
}

void FE_SetPlayerReady(int slot) {
    TRC_Trace("FE_SetPlayerReady", "%d", slot);
    if (!FE_IsPlayerSlot(slot))
        return;
    g_CharSelect.readyFlags[slot] = 1;
    g_CharacterSelectRedraw = 3;
}

void FE_ClearPlayerReady(int slot) {
    TRC_Trace("FE_ClearPlayerReady", "%d", slot);
    if (!FE_IsPlayerSlot(slot))
        return;
    g_CharSelect.readyFlags[slot] = 0;
    g_CharacterSelectRedraw = 3;
}

void FE_CharSelectTake(int character) {
    CharacterSelectState& cs = g_CharSelect;
    // The redraw is forced even when the take is refused.
    g_CharacterSelectRedraw = 3;
    if (!FE_IsRosterCharacter(character) || cs.roster[character] == -1)
        return;
    if (g_Match.settings.gameType == 6 && NET_IsHost() && FE_CharacterSide(character) == 0)
        return;
    // Fills the first empty slot up to modeA. With modeA 0 only slot 0 can hold a character. A
    // full team ignores the click without a sound.
    for (int k = 0; k < FE_CS_TEAM_SLOTS && k <= g_Match.settings.modeA; ++k) {
        if (cs.team[k] != -1)
            continue;
        cs.team[k] = character;
        cs.roster[character] = -1;
        cs.takenBy[character] = MpcsOwnId();
        cs.info = -1;
        MpcsSendCharacter(kMpcsMsgTake, character);
        FE_PlayClick();
        return;
    }
}

void FE_CharSelectRelease(int k) {
    if (k < 0 || k >= FE_CS_TEAM_SLOTS || g_CharSelect.team[k] == -1)
        return;
    MpcsReleaseSlot(k);
    // Only this machine's own ready mark is cleared here.
    if (FE_IsPlayerSlot(g_Match.localSlot))
        g_CharSelect.readyFlags[g_Match.localSlot] = 0;
    g_CharacterSelectRedraw = 3;
    FE_PlayClick();
}

void FE_CharSelectShowInfo(int character) {
    // A new character always starts its text at the first line.
    g_CharSelect.scrollLine = 0;
    g_CharSelect.info = FE_IsRosterCharacter(character) ? character : -1;
    g_CharacterSelectRedraw = 3;
}

void FE_CharSelectReady() {
    CharacterSelectState& cs = g_CharSelect;
    g_CharacterSelectRedraw = 3;
    bool any = false;
    for (int32_t t : cs.team)
        any = any || t != -1;
    // With an empty team the click does nothing at all.
    if (!any)
        return;
    // A lone player gets the refusal sound instead of a ready.
    if (MpcsNamedPlayers() < 2) {
        HUD_PlayRefusal();
        return;
    }
    FE_PlayClick();
    const int32_t id = MpcsOwnId();
    uint8_t bytes[kMpcsReadyBytes];
    MpcsMakeReady(bytes, id, cs.team, cs.teamFlag);
    NET_Broadcast(g_Match.localSlot, bytes, kMpcsReadyBytes);
    // This machine's entry in the slot tables is found by matching its own id, not by localSlot.
    for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
        if (g_Match.slotNetIds[s] != id)
            continue;
        for (int k = 0; k < FE_CS_TEAM_SLOTS; ++k) {
            g_Match.slotPlayerIds[s][k] = cs.team[k];
            g_Match.slotMemberFlags[s][k] = cs.teamFlag;
        }
        break;
    }
    if (FE_IsPlayerSlot(g_Match.localSlot))
        cs.readyFlags[g_Match.localSlot] = 1;
}

void FE_CharSelectBack() {
    CharacterSelectState& cs = g_CharSelect;
    for (int k = 0; k < FE_CS_TEAM_SLOTS; ++k)
        MpcsReleaseSlot(k);
    MpcsSendNotReady(MpcsOwnId());
    // A joining player leaves the session and returns the staging screen to browsing with an
    // immediate refresh. The host reopens its session and refreshes its set-up screen's list.
    if (!NET_IsHost()) {
        NET_DestroyPlayer(g_Match.localSlot);
        g_Match.localSlot = -1;
        NET_LeaveSession();
        g_Staging.browsing = 1;
        g_Staging.joined = 0;
        g_Staging.refreshMs = 0;
    } else {
        g_HostSessionOpen = 1;
        g_GameSetup.refreshMs = 0;
    }
    if (NET_GetMode() == NET_MODE_ONLINE) {
        const int hw = GUI_GetWindowWidth(g_QuitDialog), hh = GUI_GetWindowHeight(g_QuitDialog);
        int x = APP_GetScreenWidth() / 2, y = APP_GetScreenHeight() / 2;
        // The quit dialog is centred on the screen and clamped to the 640 x 480 design area using
        // its width and height. For example, on a 1920 x 1080 screen x = 960 becomes 640 - hw.
        x = x > 640 - hw ? 640 - hw : (x < hw ? hw : x);
        y = y > 480 - hh ? 480 - hh : (y < hh ? hh : y);
        GUI_SetWindowPos(g_QuitDialog, x, y);
        GUI_OpenWindow(g_QuitDialog);
        g_QuitAnswer = 0;
        g_QuitModal = 1;
        // Online, the character window stays open while the quit dialog is modal.
        return;
    }
    g_GameSetupRedraw = 3;
    g_StagingRedraw = 3;
    INP_SetMouseButton(0);
    GUI_CloseWindow(g_CharSelectWindow);
    // Reopens the window set by FE_ResetCharacterSelect, then forgets it.
    GUI_OpenWindow(cs.returnWindow);
    cs.returnWindow = -1;
}

void FE_CharSelectFrameStep(int elapsedMs) {
    CharacterSelectState& cs = g_CharSelect;
    g_CharSelectStarted = g_Match.lobbyAllPresent ? 1 : 0;
    if (NET_GetMode() == NET_MODE_ONLINE) {
        // Negative elapsed time is ignored.
        cs.lobbyMs += elapsedMs > 0 ? elapsedMs : 0;
        if (cs.lobbyMs > kMpcsLobbyPeriodMs)
            cs.lobbyMs = 0;
        // Until all lobby machines are present, each frame only broadcasts a wait and draws
        // nothing.
        if (!g_Match.lobbyAllPresent) {
            // The broadcast reaches the others only: this machine counts itself present, or the
            // count of marks could never reach the session's player count.
            if (g_Match.localSlot >= 0 && g_Match.localSlot < GUI_MAX_SLOTS)
                g_Match.lobbyPresent[g_Match.localSlot] = 1;
            const uint8_t wait = kMpcsMsgLobbyWait;
            NET_Broadcast(g_Match.localSlot, &wait, 1);
            return;
        }
        if (cs.lobbyMs == 0) {
            const uint8_t go = kMpcsMsgLobbyGo;
            NET_Broadcast(g_Match.localSlot, &go, 1);
        }
    }
    FE_MpDrawBackground(kMpcsCharSelBackground, &g_CharacterSelectRedraw);
    // Online the lobby's machines reach the server in any order: a host not listed yet when the
    // screen opened is watched from the frame the handshake (which waits for it) is complete.
    if (NET_GetMode() == NET_MODE_ONLINE && cs.hostSlot == -1)
        cs.hostSlot = NET_GetHostSlot();
    // A host slot without a name or without a transport id means the host has gone.
    if (!MpcsHasName(cs.hostSlot) || NET_GetPlayerId(cs.hostSlot) == -1) {
        MpcsHostLost();
        return;
    }
    // Checked every frame, so a smaller modeA frees the slots it now locks.
    for (int k = 0; k < FE_CS_TEAM_SLOTS; ++k)
        if (k > g_Match.settings.modeA && cs.team[k] != -1)
            MpcsReleaseSlot(k);
    // Every 50th frame the slots' ids are taken from the transport and the player list reloaded.
    // The host then frees leavers' characters and brings newcomers up to date.
    if (cs.frame == 0) {
        // A slot whose player has left (or whose place another player took) loses its ready
        // mark: the mark was the leaver's. The host's not-ready for the leaver names it by its
        // transport id, which a machine that has taken the slots anew no longer finds.
        for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
            const int32_t id = NET_GetPlayerId(s);
            if (g_Match.slotNetIds[s] != -1 && g_Match.slotNetIds[s] != id && cs.readyFlags[s]) {
                cs.readyFlags[s] = 0;
                g_CharacterSelectRedraw = 3;
            }
            g_Match.slotNetIds[s] = id;
        }
        NET_ReloadPlayerList(-1);
        if (NET_IsHost())
            MpcsHostBookkeeping();
    }
    // The frame counter cycles through 0..49.
    cs.frame = (cs.frame + 1) % FE_CS_FRAMES_PER_CHECK;
    int ready = 0;
    for (int s = 0; s < GUI_MAX_SLOTS; ++s)
        ready += MpcsHasName(s) && cs.readyFlags[s] ? 1 : 0;
    // Fewer than two ready players never start (also none while the transport counts none).
    if (ready < 2 || ready != NET_GetPlayerCount() || !NET_IsHost())
        return;
    // A host whose team has no character never starts: it would enter the level without a player.
    bool chosen = false;
    for (int32_t c : cs.team)
        chosen = chosen || c != -1;
    if (!chosen)
        return;
    // The host stores its own team in its slot before the roster goes out, since no ready message
    // of its own is applied to its tables.
    if (FE_IsPlayerSlot(g_Match.localSlot))
        for (int k = 0; k < FE_CS_TEAM_SLOTS; ++k) {
            g_Match.slotPlayerIds[g_Match.localSlot][k] = cs.team[k];
            g_Match.slotMemberFlags[g_Match.localSlot][k] = cs.teamFlag;
        }
    // The roster is broadcast before the window closes and the level starts.
    MpcsBroadcastRoster();
    INP_SetMouseButton(0);
    GUI_CloseWindow(g_CharSelectWindow);
    FE_StartMultiplayerGame();
}
