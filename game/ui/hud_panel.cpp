// The team panel along the bottom of the screen: for each of the four team members a face, a
// carried-object button, an ammunition bar and a health bar, the centre button that takes or
// releases direct control, and the music, sound and radar buttons. The panel repaints its picture
// in parts (around the pointer, the top band, and the whole while its redraw counter runs) and
// shows the hover label over what the pointer points at.
#include <cstdio>

#include "common/match.h"
#include "net/msg.h"
#include "net/net.h"
#include "shell/inp.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_blit.h"
#include "ui/hud_flow.h"
#include "ui/hud_windows.h"
#include "ui/img.h"
#include "ui/txt.h"
#include "world/bod.h"
#include "world/cam.h"
#include "world/character.h"
#include "world/game_state.h"

// Every handle in this file holds -1 while its window or item does not exist; HUD_BuildPanelWindow
// and HUD_DestroyPanelWindow keep that rule.
int32_t g_PanelWindow = -1;
// Indexed by team member 0..3, the same index as g_TeamSlots; MemberOf turns a clicked or drawn
// item back into that index.
int32_t g_FaceItems[4] = {-1, -1, -1, -1};
int32_t g_ObjectButtons[4] = {-1, -1, -1, -1};
int32_t g_ControlButton = -1;
int32_t g_MusicButton = -1;
int32_t g_SoundButton = -1;
int32_t g_RadarToggle = -1;

namespace {

// The panel picture's band from row 408 down to 480 is 72 rows, the height handed to every
// repaint.
constexpr int kPanelTop = 408;
// Rows 408..424 (17 rows) are repainted keyed on every draw; the rows below are repainted unkeyed
// only while g_PanelRedraw is positive.
constexpr int kPanelKeyedBottom = 424;
// Left edges of the four 64-pixel ammunition bars; kAmmoYo lifts member 3's bar one row above the
// others.
constexpr int kAmmoX[4] = {52, 187, 385, 522};
constexpr int kAmmoYo[4] = {2, 2, 2, 1};
constexpr int kHealthX[4] = {3, 139, 466, 602};
// Item offsets handed to GUI_CreateClickItem; the face and object pairs sit symmetrically around
// the panel window's centre.
constexpr int kFaceX[4] = {-300, -164, 164, 300};
constexpr int kFaceY[4] = {0, 0, 0, -1};
constexpr int kObjectX[4] = {-234, -99, 99, 235};
// g_ImgActionButtons entries.
enum : int { kNaSMus = 4, kNaSSnd = 5, kNaSEye = 6, kNaSRdr = 7 };

// Rewritten on each draw while the pointer is over a bar; snprintf cuts longer texts at 254
// characters.
char g_AmmoPopup[255];
char g_HealthPopup[255];

ImageHolder* PanelPicture() {
    return &g_ImgIngameWindows[1];
}

// Copies from the panel picture's 640 x 72 band into the given screen rectangle, so the bars,
// faces and pointer trails can be erased before redrawing.
void RepaintPanel(int x, int y, int width, int height, bool keyed) {
    HUD_BlitPart(PanelPicture(), 0, kPanelTop, 640, 72, x, y, width, height, keyed);
}

// Linear search; returns the first member whose handle equals item, or -1.
int MemberOf(const int32_t (&items)[4], int item) {
    for (int i = 0; i < 4; ++i)
        if (items[i] == item)
            return i;
    return -1;
}

// Inclusive bounds on the pointer's current position, entry 0 of the mouse history.
bool PointerIn(int x0, int x1, int y0, int y1) {
    const int x = g_MouseState.x[0], y = g_MouseState.y[0];
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

bool PointerOnItem(int item) {
    return GUI_ItemAtPoint(g_MouseState.x[0], g_MouseState.y[0]) == item;
}

// While this holds, the object buttons are neither drawn nor clickable.
bool HostOfZombieMatch() {
    return g_Match.mpGameRunning && g_Match.settings.gameType == HUD_GAME_TYPE_ZOMBIES && NET_IsHost();
}


void DrawAmmunitionBar(int i) {
    const TeamSlot& t = g_TeamSlots[i];
    // An entry outside 0..8 falls back to entry 0 so carriedValues is never read out of range.
    const int e = t.currentEntry >= 0 && t.currentEntry < 9 ? t.currentEntry : 0;
    const int v = t.carriedValues[e];
    const int bx = kAmmoX[i], yo = kAmmoYo[i];
    // The label appears only while the pointer is over the bar and the value is positive.
    if (PointerIn(bx, bx + 64, 460 + yo, 470 + yo) && v > 0) {
        std::snprintf(g_AmmoPopup, sizeof g_AmmoPopup, "%s%d", TXT_Str(TXT_Menu(TXT_mm_am)), v);
        HUD_ShowHoverLabel(g_AmmoPopup, bx + 5, 455 + yo);
    }
    // Repaints from one row above the bar so a shorter bar leaves none of the previous length
    // behind.
    RepaintPanel(bx, 459 + yo, 64, 10, false);
    // 0.64 pixels per unit, capped at 63: a value of 50 gives 32 pixels, 100 gives 64 and is cut
    // to 63.
    const double w = v * 0.64 < 63 ? v * 0.64 : 63;
    HUD_Blit(&g_ImgMisc[0], bx, 460 + yo, static_cast<int>(w), 10, false);
}

void DrawHealthBar(int i) {
    const int v = g_TeamSlots[i].health;
    const int bx = kHealthX[i];
    if (PointerIn(bx, bx + 32, 461, 471)) {
        std::snprintf(g_HealthPopup, sizeof g_HealthPopup, "%s%d", TXT_Str(TXT_Menu(TXT_mm_he)), v);
        HUD_ShowHoverLabel(g_HealthPopup, bx + 5, 456);
    }
    RepaintPanel(bx, 460, 32, 10, false);
    // 0.32 pixels per health point, capped at 31: 50 gives 16 pixels, 100 gives 32 and is cut to
    // 31.
    const double w = v * 0.32 < 31 ? v * 0.32 : 31;
    HUD_Blit(&g_ImgMisc[1], bx, 461, static_cast<int>(w), 10, false);
}

// Places a window at (x, y) moved inside the 640 x 480 screen.
void PlaceInside(int window, int x, int y) {
    // The window position is its centre and these are half extents, so each edge lies one half
    // extent from x or y.
    const int hw = GUI_GetWindowWidth(window), hh = GUI_GetWindowHeight(window);
    // With hw 100 and x 600 the right edge would reach 700, so x becomes 540; the left test runs
    // after, so a window wider than the screen ends with its left edge at 0.
    if (x + hw > 640)
        x = 640 - hw;
    if (x - hw < 0)
        x = hw;
    if (y + hh > 480)
        y = 480 - hh;
    if (y - hh < 0)
        y = hh;
    GUI_SetWindowPos(window, x, y);
}

// Music mode opens the bar at 0, sound mode at the saved volume step; the match is halted while
// the selector is open.
void OpenSelector(int musicMode) {
    HUD_PlayRandomClick();
    g_SelectorMusicMode = musicMode ? 1 : 0;
    g_SelectorSoundMode = musicMode ? 0 : 1;
    if (g_SelectorWindow != -1)
        PlaceInside(g_SelectorWindow, 320 - GUI_GetWindowWidth(g_SelectorWindow) / 2, 420);
    g_SelectorBar = musicMode ? 0 : g_Options.volumeStep;
    g_Match.halted = 1;
    GUI_OpenWindow(g_SelectorWindow);
    g_PanelRedraw = 3;
}

int MakePanelItem(int kind, int x, int y, int hw, int hh, GuiItemEventCallback click, GuiItemDrawCallback draw) {
    return GUI_CreateClickItem(kind, g_PanelWindow, x, y, hw, hh, click, draw);
}

}  // namespace

// Destroys any earlier panel first so a rebuild leaves no stale handles; returns 1 only when the
// window and all eleven items exist.
int HUD_BuildPanelWindow() {
    HUD_DestroyPanelWindow();
    g_PanelWindow = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (g_PanelWindow == -1)
        return 0;
    GUI_SetWindowPos(g_PanelWindow, 320, 444);
    GUI_SetWindowSize(g_PanelWindow, 320, 36);
    // Shown, given its draw callback, then hidden again, so the panel leaves this call hidden.
    GUI_ShowWindow(g_PanelWindow);
    GUI_SetWindowDrawCallback(g_PanelWindow, HUD_DrawPanelWindow);
    GUI_HideWindow(g_PanelWindow);
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        g_FaceItems[i] = MakePanelItem(GUI_ITEM_ELLIPSE, kFaceX[i], kFaceY[i], 15, 14, HUD_ClickFaceButton, HUD_DrawFaceButton);
        if (g_FaceItems[i] != -1)
            GUI_SetItemEventCallback(g_FaceItems[i], GUI_EVENT_RIGHT, GUI_NullCallback);
        g_ObjectButtons[i] =
            MakePanelItem(GUI_ITEM_ELLIPSE, kObjectX[i], -2, 44, 15, HUD_ClickObjectButton, HUD_DrawObjectButton);
        // Creation goes on after a failure; the whole set is torn down below in one place.
        ok = ok && g_FaceItems[i] != -1 && g_ObjectButtons[i] != -1;
    }
    g_ControlButton = MakePanelItem(GUI_ITEM_RECT, 0, -6, 38, 10, HUD_ClickControlButton, HUD_DrawControlButton);
    g_MusicButton = MakePanelItem(GUI_ITEM_ELLIPSE, -32, 24, 14, 10, HUD_ClickMusicButton, HUD_DrawMusicButton);
    g_SoundButton = MakePanelItem(GUI_ITEM_ELLIPSE, 32, 24, 14, 10, HUD_ClickSoundButton, HUD_DrawSoundButton);
    g_RadarToggle = MakePanelItem(GUI_ITEM_ELLIPSE, 0, 24, 14, 10, HUD_ClickRadarToggle, HUD_DrawRadarToggle);
    ok = ok && g_ControlButton != -1 && g_MusicButton != -1 && g_SoundButton != -1 && g_RadarToggle != -1;
    if (!ok) {
        HUD_DestroyPanelWindow();
        return 0;
    }
    return 1;
}

// Every handle ends at -1, so this may run twice in a row and a following build starts clean.
int HUD_DestroyPanelWindow() {
    auto drop = [](int32_t& it) {
        if (it != -1)
            GUI_DestroyItem(it);
        it = -1;
    };
    for (int i = 0; i < 4; ++i) {
        drop(g_FaceItems[i]);
        drop(g_ObjectButtons[i]);
    }
    drop(g_ControlButton);
    drop(g_MusicButton);
    drop(g_SoundButton);
    drop(g_RadarToggle);
    if (g_PanelWindow != -1)
        GUI_DestroyWindow(g_PanelWindow);
    g_PanelWindow = -1;
    return 1;
}

void HUD_DrawPanelWindow(int) {
    // The squares under the pointer's last pictures, cut at the screen's bottom: the flip swaps two
    // buffers, so the one drawn now still holds the pointer of two frames ago.
    for (int age = 1; age <= 2; ++age) {
        // Entries 1 and 2 of the mouse history are the pointer positions of the last two frames.
        const int px = g_MouseState.x[age], py = g_MouseState.y[age];
        // Cut at the screen's bottom: a pointer at row 470 repaints only 10 rows.
        const int height = py + 32 > 480 ? 480 - py : 32;
        // Keyed only when the square starts above row 426.
        RepaintPanel(px, py, 32, height, py < 426);
    }
    RepaintPanel(0, kPanelTop, 640, kPanelKeyedBottom - kPanelTop + 1, true);
    if (g_PanelRedraw > 0)
        RepaintPanel(0, kPanelKeyedBottom + 1, 640, 480 - kPanelKeyedBottom - 1, false);
    // Set to 3, the lower rows are repainted on three calls (3, 2, 1) and the counter then stays
    // at 0.
    if (--g_PanelRedraw < 0)
        g_PanelRedraw = 0;
    // Blocked members get no bars at all.
    for (int i = 0; i < 4; ++i)
        if (!g_TeamSlots[i].blocked)
            DrawAmmunitionBar(i);
    for (int i = 0; i < 4; ++i)
        if (!g_TeamSlots[i].blocked)
            DrawHealthBar(i);
}

void HUD_DrawFaceButton(int item, int) {
    const int i = MemberOf(g_FaceItems, item);
    if (i < 0 || g_TeamSlots[i].blocked)
        return;
    const TeamSlot& t = g_TeamSlots[i];
    // State 3 is the unselected look; a selected member is switched to state 1 below.
    GUI_SetItemState(item, 3);
    const int x = GUI_ItemScreenX(item), y = GUI_ItemScreenY(item);
    if (PointerOnItem(item))
        HUD_ShowHoverLabel(TXT_CharacterName(t.characterId), x - 10, y - 26);
    // The face area is repainted only when the last three damage history entries are not all
    // equal.
    if (!(t.damageHistory[0] == t.damageHistory[1] && t.damageHistory[1] == t.damageHistory[2]))
        RepaintPanel(x - 12, y - 14, 25, 28, false);
    // A health of 0 or less shows the dead face picture.
    if (t.health > 0)
        HUD_Blit(IMG_Face(t.characterId, t.faceVariant), x - 12, y - 14, 24, 28, true);
    else
        HUD_Blit(&g_ImgDeadFace, x - 12, y - 14, 24, 28, true);
    if (t.selected) {
        GUI_SetItemState(item, 1);
        HUD_Blit(&g_ImgMisc[2], x - 20, y - 16, 40, 32, true);
    }
}

void HUD_DrawObjectButton(int item, int) {
    const int i = MemberOf(g_ObjectButtons, item);
    if (i < 0 || HostOfZombieMatch() || g_TeamSlots[i].blocked)
        return;
    const TeamSlot& t = g_TeamSlots[i];
    // An entry outside 0..8 gives type -1, which skips both the icon and the label.
    const int type = t.currentEntry >= 0 && t.currentEntry < 9 ? t.carriedTypes[t.currentEntry] : -1;
    const int x = GUI_ItemScreenX(item), y = GUI_ItemScreenY(item);
    // The panel under the icon is drawn first: the lower panel is repainted only now and then, and
    // an entry without a picture (the bare hands, or nothing) would leave the icon of the object
    // held before on the screen - a dead or risen member would show the weapon it dropped.
    RepaintPanel(x - 43, y - 16, 86, 32, false);
    // Icons exist for the types 0..149; a type without a name shows no label.
    if (type >= 0 && type < IMG_ICON_TYPES)
        HUD_Blit(&g_ImgObjectIcons[type][GUI_GetItemState(item) == 1 ? 1 : 0], x - 43, y - 16, 86, 32, true);
    // The label also needs the type to be below HUD_OBJECT_TYPES and a non-null name.
    if (PointerOnItem(item) && type >= 0 && type < HUD_OBJECT_TYPES && g_ObjectNames[type])
        HUD_ShowHoverLabel(g_ObjectNames[type], x - 10, y - 26);
}

void HUD_DrawControlButton(int item, int) {
    // One of two menu keys depending on whether direct control is on.
    FNT_DrawText(TXT_Menu(g_DirectControl ? TXT_mm_di : TXT_mm_go), GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, 3);
}

namespace {
void DrawSmallButton(int item, int picture, TxtMenuKey label) {
    const int x = GUI_ItemScreenX(item), y = GUI_ItemScreenY(item);
    HUD_Blit(&g_ImgActionButtons[picture], x - 14, y - 10, 27, 21, true);
    if (PointerOnItem(item))
        HUD_ShowHoverLabel(TXT_Menu(label), x - 10, y - 16);
}
}  // namespace

void HUD_DrawMusicButton(int item, int) {
    DrawSmallButton(item, kNaSMus, TXT_mm_ms);
}

void HUD_DrawSoundButton(int item, int) {
    DrawSmallButton(item, kNaSSnd, TXT_mm_sn);
}

void HUD_DrawRadarToggle(int item, int) {
    // The picture follows whether the radar window is open; the label key is the same in both
    // cases.
    DrawSmallButton(item, GUI_IsWindowOpen(g_RadarWindow) ? kNaSEye : kNaSRdr, TXT_mm_ey);
}

// Flags both the panel and the team area for three redraws, the count the panel draw counts down.
void HUD_ReleaseControl() {
    APP_EndDirectControl();
    g_PanelRedraw = 3;
    g_TeamRedraw = 3;
}

void HUD_ClickFaceButton() {
    const int i = MemberOf(g_FaceItems, GUI_GetLastHitItem());
    // Blocked members and members with health below 1 cannot be selected.
    if (i < 0 || g_TeamSlots[i].blocked || g_TeamSlots[i].health < 1)
        return;
    HUD_PlayRandomClick();
    g_PanelRedraw = 3;
    // Clearing every member first leaves exactly one selected.
    for (TeamSlot& t : g_TeamSlots)
        t.selected = 0;
    g_TeamSlots[i].selected = 1;
    CAM_EnableFollow();
    if (g_Match.mpGameRunning) {
        // In a network game a click releases direct control when it is off and begins it when it
        // is on.
        if (!g_DirectControl)
            HUD_ReleaseControl();
        else
            APP_BeginDirectControl();
    }
    // Network games look the player up by character id; otherwise the team index is the player
    // index. An index out of range, or no body or character, leaves the camera target unchanged.
    const int index = g_Match.mpGameRunning ? MSG_PlayerIdIndex(g_TeamSlots[i].characterId) : i;
    Bod* bod = index >= 0 && index < BOD_PLAYER_SLOTS ? g_PlayerBods[index] : nullptr;
    if (const CharacterControl* c = bod ? BOD_CharacterOf(bod) : nullptr) {
        // The position is read from elements 9..11 of the character's transform.
        const Vec3 position{c->transform.m[9], c->transform.m[10], c->transform.m[11]};
        CAM_SetTarget(&position);
    }
}

void HUD_ClickControlButton() {
    // Direct control is refused outright in a network game of the humans type.
    if (g_Match.mpGameRunning && g_Match.settings.gameType == HUD_GAME_TYPE_HUMANS) {
        HUD_PlayRefusal();
        return;
    }
    int n = 0, m = -1;
    for (int i = 0; i < 4; ++i)
        if (g_TeamSlots[i].selected) {
            ++n;
            m = i;
        }
    // It needs exactly one selected member: with two selected, n is 2 and the click is refused.
    if (n != 1) {
        HUD_PlayRefusal();
        g_PanelRedraw = 3;
        return;
    }
    if (!g_DirectControl) {
        // A blocked or dead selection only triggers a redraw, with no sound.
        if (g_TeamSlots[m].blocked || g_TeamSlots[m].health < 1) {
            g_PanelRedraw = 3;
            return;
        }
        HUD_PlayRandomClick();
        g_DirectControlSlot = m;
        APP_BeginDirectControl();
        g_PanelRedraw = 3;
        return;
    }
    // A click while direct control is on releases it and forgets the controlled slot.
    HUD_PlayRandomClick();
    g_DirectControlSlot = -1;
    HUD_ReleaseControl();
}

void HUD_ClickObjectButton() {
    if (HostOfZombieMatch())
        return;
    const int i = MemberOf(g_ObjectButtons, GUI_GetLastHitItem());
    if (i < 0)
        return;
    // All object buttons go back to state 3 before the clicked one is set to 1 below.
    for (int32_t b : g_ObjectButtons)
        GUI_SetItemState(b, 3);
    // An open object box is closed first, redrawing the view border when the view is shrunk.
    if (g_ObjectBoxWindow != -1) {
        if (g_ViewShrunk)
            g_ViewBorderRedraw = 3;
        HUD_CloseHoverLabel();
        g_PanelRedraw = 3;
        GUI_CloseWindow(g_ObjectBoxWindow);
        g_ObjectBoxSlot = -1;
    }
    HUD_CreateObjectBoxSlots();
    // The slot is recorded even for a blocked or dead member, for whom the box is then not opened.
    g_ObjectBoxSlot = i;
    if (g_TeamSlots[i].blocked || g_TeamSlots[i].health < 1)
        return;
    HUD_PlayRandomClick();
    if (g_ObjectBoxWindow != -1)
        PlaceInside(g_ObjectBoxWindow, kHudObjectBoxX[i], kHudObjectBoxY);
    GUI_SetItemState(g_ObjectButtons[i], 1);
    HUD_OpenObjectBox();
}

void HUD_ClickMusicButton() {
    OpenSelector(1);
}

void HUD_ClickSoundButton() {
    OpenSelector(0);
}

void HUD_ClickRadarToggle() {
    HUD_PlayRandomClick();
    // Exactly one of the eyeball and radar windows is open after each click: the other one's state
    // decides which.
    if (GUI_IsWindowOpen(g_EyeballWindow)) {
        GUI_OpenWindow(g_RadarWindow);
        GUI_CloseWindow(g_EyeballWindow);
    } else {
        GUI_OpenWindow(g_EyeballWindow);
        GUI_CloseWindow(g_RadarWindow);
    }
    g_PanelRedraw = 3;
}
