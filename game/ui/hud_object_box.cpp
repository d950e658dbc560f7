// The object box: the nine carried entries of one team member around a picture frame, opened over
// the member's object button. Single clicks mark entries, a double click makes an entry current
// (or uses a health item), the use button uses the one marked entry, the drop button drops the
// marked ones (entry 0, the bare hands, never). Every action closes the box. Also the drop key's
// drop of the current entry, and the compaction of a member's entries after a drop.
#include <initializer_list>

#include "common/match.h"
#include "net/msg.h"
#include "net/net.h"
#include "shell/inp.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_blit.h"
#include "ui/hud_flow.h"
#include "ui/hud_windows.h"
#include "ui/img.h"
#include "ui/keymap.h"
#include "ui/txt.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/game_state.h"
#include "world/wo_carry.h"

// Handle of the box window, or -1 while no box is built; building, rebuilding the slots and
// closing all check it before touching the window.
int32_t g_ObjectBoxWindow = -1;
int32_t g_UseButton = -1;
int32_t g_DropButton = -1;
// GUI item of each carried entry k, or -1 where none was made; SlotEntry maps an item back to its
// k.
int32_t g_ObjectSlotItems[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
// The team member whose entries the box shows; closing the box sets it back to -1, and drawing or
// clicking with an invalid member does nothing or closes the box.
int32_t g_ObjectBoxSlot = -1;
// The member whose current entry HUD_DropCurrentObject drops.
int32_t g_DropSlot;

namespace {

// Offsets of the nine entry ellipses within the box window, in entry order: entries 0..3 down the
// left side (x -54 or -62), entry 4 alone in the middle column (x -1), entries 5..8 up the right
// side (x 58 or 50).
constexpr int kSlotOffsets[9][2] = {{-54, 72}, {-62, 32}, {-62, -8},  {-62, -48}, {-1, -81},
                                    {58, -48}, {58, -8},  {58, 32},   {50, 72}};
constexpr int kDropKeyWords[2] = {31, 37};  // while either key is held the drop key drops silently
enum : int { kNaUse = 2, kNaDrop = 3 };
// A single click never sets kMarked or kNormal directly. It sets a passing state, which the next
// draw of the slot shows highlighted once and then settles, so each change flashes for one frame.
enum : int { kMarked = 1, kBeingMarked = 2, kNormal = 3, kBeingUnmarked = 4 };

// Linear search over the nine slot items. It returns -1 for the use and drop buttons, for the item
// -1, and for any other item.
int SlotEntry(int item) {
    for (int k = 0; k < 9; ++k)
        if (g_ObjectSlotItems[k] == item)
            return k;
    return -1;
}

bool MemberValid(int m) {
    return m >= 0 && m < HUD_TEAM_SLOTS;
}

// An invalid member is never busy, so callers test MemberValid as well.
bool MemberBusy(int m) {
    return MemberValid(m) && APP_IsPlayerCharacterBusy(g_TeamSlots[m].characterId);
}

// The player index of a member: itself in single player, its character's index in a network game;
// -1 when it has none.
int PlayerIndexOf(int m) {
    if (!g_Match.mpGameRunning)
        return m;
    const int index = MSG_PlayerIdIndex(g_TeamSlots[m].characterId);
    // An index outside the player tables counts as none, so callers can index them without
    // checking again.
    return index >= 0 && index < BOD_PLAYER_SLOTS ? index : -1;
}

CharacterControl* CharacterOfPlayer(int index) {
    Bod* bod = index >= 0 && index < BOD_PLAYER_SLOTS ? g_PlayerBods[index] : nullptr;
    return bod ? BOD_CharacterOf(bod) : nullptr;
}

// A health item is used in place rather than made current, with no click from here. An empty entry
// (-1) is ignored.
void UseOrSelect(int m, int k) {
    const int type = g_TeamSlots[m].carriedTypes[k];
    if (type == HUD_HEALTH_ITEM) {
        APP_UseHealthItem(m, k);
    } else if (type != -1) {
        HUD_PlayRandomClick();
        g_TeamSlots[m].currentEntry = k;
    }
}

// Hands the compacted entries to the character; the entry now current, when it is one of 0..8.
int SetInventory(int m, int p) {
    // The compaction must come first: it refreshes the status entry arrays that
    // ACT_SetPlayerInventory is handed. A result outside 0..8 gives -1, and callers then leave
    // currentEntry alone.
    HUD_CompactEntries(m);
    const int s = ACT_SetPlayerInventory(p, &g_TeamSlots[m].status);
    return s >= 0 && s < 9 ? s : -1;
}

int MakeBoxItem(int kind, int x, int y, int hw, int hh, GuiItemEventCallback click, GuiItemDrawCallback draw) {
    return GUI_CreateClickItem(kind, g_ObjectBoxWindow, x, y, hw, hh, click, draw);
}

void DestroySlots() {
    for (int32_t& it : g_ObjectSlotItems) {
        if (it != -1)
            GUI_DestroyItem(it);
        it = -1;
    }
}

}  // namespace

// Rebuilding starts by destroying any earlier box, so items are not piled up. Any failed creation
// tears the whole box down and returns 0, leaving g_ObjectBoxWindow at -1. A right click on either
// button closes the box.
int HUD_BuildObjectBox() {
    HUD_DestroyObjectBox();
    g_ObjectBoxWindow = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (g_ObjectBoxWindow == -1)
        return 0;
    // The draw takes the window position as the frame's centre and the size as half extents: 130
    // by 115 gives the 260 by 230 frame.
    GUI_SetWindowPos(g_ObjectBoxWindow, 99, 100);
    GUI_SetWindowSize(g_ObjectBoxWindow, 130, 115);
    GUI_ShowWindow(g_ObjectBoxWindow);
    GUI_SetWindowDrawCallback(g_ObjectBoxWindow, HUD_DrawObjectBox);
    g_UseButton = MakeBoxItem(GUI_ITEM_ELLIPSE, 1, -32, 18, 15, HUD_ClickUseButton, HUD_DrawUseButton);
    g_DropButton = MakeBoxItem(GUI_ITEM_ELLIPSE, 1, 11, 18, 15, HUD_ClickDropButton, HUD_DrawDropButton);
    if (g_UseButton == -1 || g_DropButton == -1) {
        HUD_DestroyObjectBox();
        return 0;
    }
    GUI_SetItemEventCallback(g_UseButton, GUI_EVENT_RIGHT, HUD_CloseObjectBox);
    GUI_SetItemEventCallback(g_DropButton, GUI_EVENT_RIGHT, HUD_CloseObjectBox);
    return HUD_CreateObjectBoxSlots();
}

// Throws away every entry mark along with the old items. A failure on any of the nine slots
// destroys the whole box, buttons included.
int HUD_CreateObjectBoxSlots() {
    DestroySlots();
    if (g_ObjectBoxWindow == -1)
        return 0;
    for (int k = 0; k < 9; ++k) {
        g_ObjectSlotItems[k] = MakeBoxItem(GUI_ITEM_ELLIPSE, kSlotOffsets[k][0], kSlotOffsets[k][1], 43, 16,
                                        HUD_ClickObjectSlot, HUD_DrawObjectSlot);
        if (g_ObjectSlotItems[k] == -1) {
            HUD_DestroyObjectBox();
            return 0;
        }
    }
    return 1;
}

int HUD_DestroyObjectBox() {
    DestroySlots();
    // Each handle is tested and reset to -1, so destroying twice, or destroying a half-built box,
    // is harmless.
    for (int32_t* it : {&g_UseButton, &g_DropButton}) {
        if (*it != -1)
            GUI_DestroyItem(*it);
        *it = -1;
    }
    if (g_ObjectBoxWindow != -1)
        GUI_DestroyWindow(g_ObjectBoxWindow);
    g_ObjectBoxWindow = -1;
    return 1;
}

int HUD_OpenObjectBox() {
    // On the host of a network game of the zombies type the box never opens; neither does it for
    // an invalid or busy member.
    if (g_Match.mpGameRunning && g_Match.settings.gameType == HUD_GAME_TYPE_ZOMBIES && NET_IsHost())
        return 0;
    if (!MemberValid(g_ObjectBoxSlot) || MemberBusy(g_ObjectBoxSlot))
        return 0;
    return GUI_OpenWindow(g_ObjectBoxWindow);
}

void HUD_CloseObjectBox() {
    // The object buttons are reset to state 3 even when no box was ever built.
    for (int32_t b : g_ObjectButtons)
        GUI_SetItemState(b, 3);
    if (g_ObjectBoxWindow == -1)
        return;
    // Closing uncovers the view border and the panel, so both are flagged for redraw (3), the
    // border only while the view is shrunk.
    if (g_ViewShrunk)
        g_ViewBorderRedraw = 3;
    HUD_CloseHoverLabel();
    g_PanelRedraw = 3;
    GUI_CloseWindow(g_ObjectBoxWindow);
    g_ObjectBoxSlot = -1;
}

void HUD_DrawObjectBox(int window) {
    // The member's character turning busy while the box is open closes it on the next draw.
    if (!MemberValid(g_ObjectBoxSlot) || MemberBusy(g_ObjectBoxSlot)) {
        HUD_CloseObjectBox();
        return;
    }
    const int left = GUI_GetWindowX(window) - 130, top = GUI_GetWindowY(window) - 115;
    ImageHolder* wob = &g_ImgIngameWindows[2];
    // The 260 by 230 frame is drawn in five strips: top 30 high, left 21 wide, middle 220 by 175,
    // right 19 wide, bottom 25 high (30 + 175 + 25 = 230, 21 + 220 + 19 = 260). Only the middle
    // strip passes false.
    HUD_BlitPart(wob, left, top, 260, 230, left, top, 260, 30, true);
    HUD_BlitPart(wob, left, top, 260, 230, left, top + 30, 21, 175, true);
    HUD_BlitPart(wob, left, top, 260, 230, left + 21, top + 30, 220, 175, false);
    HUD_BlitPart(wob, left, top, 260, 230, left + 241, top + 30, 19, 175, true);
    HUD_BlitPart(wob, left, top, 260, 230, left, top + 205, 260, 25, true);
    // The name label appears only for an entry under the pointer whose type is in range and has a
    // name, 10 left of and 26 above the item's centre.
    const int item = GUI_ItemAtPoint(g_MouseState.x[0], g_MouseState.y[0]);
    const int k = SlotEntry(item);
    if (k >= 0) {
        const int type = g_TeamSlots[g_ObjectBoxSlot].carriedTypes[k];
        if (type >= 0 && type < HUD_OBJECT_TYPES && g_ObjectNames[type])
            HUD_ShowHoverLabel(g_ObjectNames[type], GUI_ItemScreenX(item) - 10, GUI_ItemScreenY(item) - 26);
    }
}

void HUD_DrawObjectSlot(int item, int) {
    const int k = SlotEntry(item);
    if (k < 0 || !MemberValid(g_ObjectBoxSlot))
        return;
    const int type = g_TeamSlots[g_ObjectBoxSlot].carriedTypes[k];
    const int s = GUI_GetItemState(item);
    // An empty entry or an unknown state draws nothing, so its state is never settled.
    if (type == -1 || s < 1 || s > 4)
        return;
    const int x = GUI_ItemScreenX(item), y = GUI_ItemScreenY(item);
    const bool highlighted = s == kBeingMarked || s == kBeingUnmarked;
    if (type >= 0 && type < IMG_ICON_TYPES)
        HUD_Blit(&g_ImgObjectIcons[type][highlighted ? 1 : 0], x - 43, y - 16, 86, 32, true);
    if (s == kMarked || s == kBeingMarked)
        HUD_Blit(&g_ImgSelection, x - 42, y - 16, 86, 32, true);
    // The settling happens after the highlighted icon has been drawn once.
    if (s == kBeingMarked)
        GUI_SetItemState(item, kMarked);
    else if (s == kBeingUnmarked)
        GUI_SetItemState(item, kNormal);
}

void HUD_DrawUseButton(int item, int) {
    HUD_Blit(&g_ImgActionButtons[kNaUse], GUI_ItemScreenX(item) - 19, GUI_ItemScreenY(item) - 16, 38, 32, true);
}

void HUD_DrawDropButton(int item, int) {
    HUD_Blit(&g_ImgActionButtons[kNaDrop], GUI_ItemScreenX(item) - 19, GUI_ItemScreenY(item) - 16, 38, 32, true);
}

void HUD_ClickObjectSlot() {
    const int item = GUI_GetLastHitItem();
    const int k = SlotEntry(item);
    const int m = g_ObjectBoxSlot;
    if (k < 0 || !MemberValid(m))
        return;
    // A single click on an empty entry does nothing. A double click marks the entry and closes the
    // box whatever it holds, since UseOrSelect ignores -1.
    if (!INP_GetDoubleClick()) {
        if (g_TeamSlots[m].carriedTypes[k] == -1)
            return;
        HUD_PlayRandomClick();
        const int s = GUI_GetItemState(item);
        if (s == kMarked)
            GUI_SetItemState(item, kBeingUnmarked);
        else if (s == kNormal)
            GUI_SetItemState(item, kBeingMarked);
        return;
    }
    GUI_SetItemState(item, kMarked);
    UseOrSelect(m, k);
    HUD_CloseObjectBox();
}

void HUD_ClickUseButton() {
    const int m = g_ObjectBoxSlot;
    if (!MemberValid(m))
        return;
    int n = 0, k = -1;
    for (int e = 0; e < 9; ++e)
        if (GUI_GetItemState(g_ObjectSlotItems[e]) == kMarked) {
            ++n;
            k = e;
        }
    // Exactly one entry must be marked. With two marked, for example, the refusal sound plays and
    // the box stays open with its marks.
    if (n != 1) {
        HUD_PlayRefusal();
        return;
    }
    UseOrSelect(m, k);
    HUD_CloseObjectBox();
}

void HUD_ClickDropButton() {
    const int m = g_ObjectBoxSlot;
    if (!MemberValid(m))
        return;
    bool marked[9] = {};
    int n = 0;
    for (int e = 0; e < 9; ++e) {
        marked[e] = GUI_GetItemState(g_ObjectSlotItems[e]) == kMarked;
        n += marked[e] ? 1 : 0;
    }
    if (n == 0) {
        HUD_PlayRefusal();
        return;
    }
    // A member whose character id names no player index (possible in a network game) drops
    // nothing, no sound plays and the box stays open: the index would read the player tables out
    // of range.
    const int p = PlayerIndexOf(m);
    if (p < 0)
        return;
    // A marked entry 0 plays the refusal sound, yet the other marked entries are still dropped;
    // the loop below starts at 1, so the bare hands are never dropped.
    if (marked[0])
        HUD_PlayRefusal();
    else
        HUD_PlayRandomClick();
    CharacterControl* c = CharacterOfPlayer(p);
    if (c)
        c->dropHeading = c->heading;
    TeamSlot& t = g_TeamSlots[m];
    for (int k = 1; k < 9; ++k) {
        if (!marked[k])
            continue;
        t.carriedTypes[k] = -1;
        t.carriedBods[k] = nullptr;
        // In single player each drop turns the heading by one more HUD_DROP_FAN: three marked
        // entries leave at heading + 1, + 2 and + 3 fans. In a network game all go at the heading.
        if (!g_Match.mpGameRunning && c)
            c->dropHeading += HUD_DROP_FAN;
        WODropFromSlot(p, k);
    }
    // The slot items are rebuilt first, so the old marks are gone and only the new current entry
    // is marked.
    HUD_CreateObjectBoxSlots();
    const int s = SetInventory(m, p);
    if (s >= 0) {
        if (g_ObjectSlotItems[s] != -1)
            GUI_SetItemState(g_ObjectSlotItems[s], kMarked);
        t.currentEntry = s;
    }
    HUD_CloseObjectBox();
}

// Stable compaction: types 0, 5, -1, 7 become 0, 5, 7, -1. The freed tail gets type -1 and no
// body, and the status copy shows -1 as HUD_EMPTY_ENTRY_TYPE.
void HUD_CompactEntries(int member) {
    if (!MemberValid(member))
        return;
    TeamSlot& t = g_TeamSlots[member];
    int to = 0;
    for (int e = 0; e < 9; ++e)
        if (t.carriedTypes[e] != -1) {
            t.carriedTypes[to] = t.carriedTypes[e];
            t.carriedValues[to] = t.carriedValues[e];
            t.carriedBods[to] = t.carriedBods[e];
            ++to;
        }
    for (int e = to; e < 9; ++e) {
        t.carriedTypes[e] = -1;
        t.carriedBods[e] = nullptr;
    }
    for (int e = 0; e < 9; ++e) {
        t.status.entryTypes[e] = t.carriedTypes[e] == -1 ? HUD_EMPTY_ENTRY_TYPE : t.carriedTypes[e];
        t.status.entryBods[e] = t.carriedBods[e];
    }
}

void HUD_DropCurrentObject() {
    const int m = g_DropSlot;
    if (!MemberValid(m) || MemberBusy(m))
        return;
    TeamSlot& t = g_TeamSlots[m];
    const int e = t.currentEntry;
    // Entry 0, the bare hands, is refused with a sound; a current entry outside 0..8 returns
    // silently.
    if (e == 0) {
        HUD_PlayRefusal();
        return;
    }
    if (e < 0 || e >= 9)
        return;
    // As on the drop button: without a player index nothing is dropped and no sound plays, since
    // the index would read the player tables out of range.
    const int p = PlayerIndexOf(m);
    if (p < 0)
        return;
    bool silent = false;
    for (int w : kDropKeyWords) {
        const int code = g_KeyMap.words[w];
        // Only codes 0..255 are tested with INP_IsKeyDown; an unbound word counts as not held.
        silent = silent || (code >= 0 && code < 256 && INP_IsKeyDown(code));
    }
    if (!silent)
        HUD_PlayRandomClick();
    if (CharacterControl* c = CharacterOfPlayer(p))
        c->dropHeading = c->heading;
    t.carriedTypes[e] = -1;
    t.carriedBods[e] = nullptr;
    // Unlike the drop button, the drop key drops one entry with no fanning of the heading.
    WODropFromSlot(p, e);
    const int s = SetInventory(m, p);
    if (s >= 0)
        t.currentEntry = s;
}
