// The music and volume selector: a strip of 16 bars over the panel that the panel's music and
// sound buttons open. In music mode any bar switches the CD music on or off; in sound mode the bar
// clicked becomes the volume step and sets the master volume. The level stands still while it is
// open.
#include <cstdio>

#include "common/match.h"
#include "shell/cda.h"
#include "shell/snd_device.h"
#include "ui/fe_options.h"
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
#include "world/lvl_table.h"
#include "world/game_state.h"

// Handles stay -1 until HUD_BuildSelectorWindow makes them, and go back to -1 when
// HUD_DestroySelectorWindow frees them, so -1 is how the other functions tell an item that was
// never made.
int32_t g_SelectorWindow = -1;
int32_t g_SelectorIcon = -1;
int32_t g_SelectorBars[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int32_t g_SelectorBar;
int32_t g_SelectorMusicMode;
int32_t g_SelectorSoundMode;

namespace {
enum : int { kNaMusic = 0, kNaSound = 1 };
constexpr int kIdbWindow = 4;

// Maps an item handle back to its bar number by linear search; any other item, the icon for one,
// gives -1 and the draw and click callbacks return early.
int BarIndex(int item) {
    for (int i = 0; i < 16; ++i)
        if (g_SelectorBars[i] == item)
            return i;
    return -1;
}

// The track the music plays: the network game's current track (the level's, or the one chosen
// with the keys since), or the chosen level's in single player; -1 for none (a level outside the
// table too).
int MusicTrack() {
    if (g_Match.mpGameRunning)
        return g_CdTrack;
    const LevelTableEntry* entry = LVL_TableEntry(APP_GetChosenLevel());
    return entry ? entry->cdTrack : -1;
}

}  // namespace

int HUD_BuildSelectorWindow() {
    // Tearing down an earlier build first lets this run again without leaking toolkit windows or
    // items.
    HUD_DestroySelectorWindow();
    g_SelectorWindow = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (g_SelectorWindow == -1)
        return 0;
    // The position acts as the window's centre and the size as its half-extents: the draw callback
    // blits the frame at 320 - 137 = 183, 240 - 38 = 202, 274 x 76 pixels.
    GUI_SetWindowPos(g_SelectorWindow, 320, 240);
    GUI_SetWindowSize(g_SelectorWindow, 137, 38);
    GUI_ShowWindow(g_SelectorWindow);
    GUI_SetWindowDrawCallback(g_SelectorWindow, HUD_DrawSelectorWindow);
    g_SelectorIcon = GUI_CreateItem(GUI_ITEM_ELLIPSE, 3, g_SelectorWindow);
    // Any failed creation destroys what was made so far, leaving every handle -1, and reports 0.
    if (g_SelectorIcon == -1) {
        HUD_DestroySelectorWindow();
        return 0;
    }
    GUI_SetItemPos(g_SelectorIcon, -93, -5);
    GUI_SetItemSize(g_SelectorIcon, 18, 15);
    GUI_SetItemEventCallback(g_SelectorIcon, GUI_EVENT_LEFT, GUI_NullCallback);
    GUI_SetItemDrawCallback(g_SelectorIcon, HUD_DrawSelectorIcon);
    for (int i = 0; i < 16; ++i) {
        const int it = GUI_CreateItem(GUI_ITEM_RECT, 3, g_SelectorWindow);
        if (it == -1) {
            HUD_DestroySelectorWindow();
            return 0;
        }
        g_SelectorBars[i] = it;
        // Bars are 9 pixels apart: bar 0 at offset -30, bar 15 at -30 + 135 = 105.
        GUI_SetItemPos(it, -30 + 9 * i, -3);
        GUI_SetItemSize(it, 5, 20);
        GUI_SetItemEventCallback(it, GUI_EVENT_LEFT, HUD_ClickSelectorBar);
        GUI_SetItemDrawCallback(it, HUD_DrawSelectorBar);
    }
    // Both modes start off, so the strip draws and changes nothing until the opener sets one.
    g_SelectorMusicMode = g_SelectorSoundMode = 0;
    return 1;
}

void HUD_DestroySelectorWindow() {
    for (int32_t& it : g_SelectorBars) {
        if (it != -1)
            GUI_DestroyItem(it);
        it = -1;
    }
    if (g_SelectorIcon != -1)
        GUI_DestroyItem(g_SelectorIcon);
    g_SelectorIcon = -1;
    if (g_SelectorWindow != -1)
        GUI_DestroyWindow(g_SelectorWindow);
    g_SelectorWindow = -1;
}

void HUD_DrawSelectorWindow(int window) {
    const int w = GUI_GetWindowWidth(window), h = GUI_GetWindowHeight(window);
    HUD_Blit(&g_ImgIngameWindows[kIdbWindow], GUI_GetWindowX(window) - w, GUI_GetWindowY(window) - h, 2 * w, 2 * h,
             true);
}

void HUD_DrawSelectorIcon(int item, int) {
    // The 38 x 32 picture is centred on the item; with both flags set the sound picture lands over
    // the music one.
    const int x = GUI_ItemScreenX(item) - 19, y = GUI_ItemScreenY(item) - 16;
    if (g_SelectorMusicMode)
        HUD_Blit(&g_ImgActionButtons[kNaMusic], x, y, 38, 32, true);
    if (g_SelectorSoundMode)
        HUD_Blit(&g_ImgActionButtons[kNaSound], x, y, 38, 32, true);
}

void HUD_DrawSelectorBar(int item, int) {
    const int bar = BarIndex(item);
    if (bar < 0)
        return;
    if (g_SelectorMusicMode) {
        // Only bar 0's draw writes the label, once per frame, at bar 8's position; the other bars
        // draw nothing in music mode.
        if (bar != 0 || g_SelectorBars[8] == -1)
            return;
        char text[255];
        std::snprintf(text, sizeof text, "%s %s", TXT_Str(TXT_Menu(TXT_op_ml)),
                      TXT_Str(TXT_Menu(g_Options.cdMusic ? TXT_op_on : TXT_op_of)));
        FNT_DrawText(text, GUI_ItemScreenX(g_SelectorBars[8]) - 4, GUI_ItemScreenY(g_SelectorBars[8]), 0, 3);
    } else if (g_SelectorSoundMode && bar <= g_SelectorBar) {
        HUD_Blit(&g_ImgIdbSec, GUI_ItemScreenX(item) - 4, GUI_ItemScreenY(item) - 8, 9, 16, true);
    }
}

void HUD_ClickSelectorBar() {
    const int bar = BarIndex(GUI_GetLastHitItem());
    if (bar < 0)
        return;
    g_SelectorBar = bar;
    if (g_SelectorMusicMode) {
        // The CD is stopped on every toggle and played again only when music is now on and a track
        // is known.
        g_Options.cdMusic = g_Options.cdMusic ? 0 : 1;
        CDA_Stop();
        const int track = MusicTrack();
        if (g_Options.cdMusic && track != -1)
            CDA_PlayTrack(track, 1);
    } else if (g_SelectorSoundMode) {
        // The bar number, 0..15, becomes the stored volume step that FE_VolumeOfStep turns into
        // the master volume.
        g_Options.volumeStep = bar;
        SND_SetMasterVolume(FE_VolumeOfStep(bar));
    }
    HUD_PlayRandomClick();
}

int HUD_CloseSelectorWindow() {
    if (!GUI_IsWindowOpen(g_SelectorWindow))
        return 0;
    // Only closed, not destroyed: the window and its items stay built for the next opening.
    GUI_CloseWindow(g_SelectorWindow);
    g_PanelRedraw = 3;
    if (g_ViewShrinkSteps) {
        g_TeamRedraw = 3;
        g_ViewBorderRedraw = 3;
    }
    return 1;
}
