// The options screen: its window and items, their draws and clicks, and the close that keeps the
// applied options and writes the settings files.
#include "ui/fe_options.h"

#include <cstring>

#include "engine/rnd_bitmap.h"
#include "shell/cda.h"
#include "shell/inp.h"
#include "shell/snd_device.h"
#include "ui/fe_credits.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_windows.h"
#include "ui/img.h"
#include "ui/txt.h"
#include "win32.h"
#include "world/cfg.h"

AppliedOptions g_AppliedOptions = {6, 1, 1};
int32_t g_OptionsWindow = -1;
int32_t g_OptionsItems[FE_OPTION_ITEMS];
int32_t g_OptionsRedraw;
NameField g_OptionsNameField;

const char* const g_DisplayModeNames[8] = {
    "320x240 8bit <soft>",  "320x240 8bit <hard>",  "320x240 16bit <soft>", "320x240 16bit <hard>",
    "640x480 8bit <soft>",  "640x480 8bit <hard>",  "640x480 16bit <soft>", "640x480 16bit <hard>",
};

namespace {

constexpr int kOptionsBackground = 2;  // OM.BMP among the menu backgrounds
constexpr int kCdMenuTrack = 6;
constexpr uint32_t kCursorPeriodMs = 500;

void OptNextMode();
void OptSwitch();
void OptCdMusic();
void OptVolumeTick();
void OptKeys();
void OptCredits();
void OptNameClick();
void OptDrawLabel(int item, int);
void OptDrawValue(int item, int);
void OptDrawModeName(int item, int);
void OptDrawTick(int item, int);
void OptDrawName(int item, int);
void OptDrawDone(int item, int);

// What an item shows and which option word a switch changes.
struct OptionItem {
    int x, y, hw, hh;
    TxtMenuKey text;   // labels and buttons
    int32_t GameOptions::*option;  // switches and their values
    GuiItemEventCallback click;
    GuiItemDrawCallback draw;
};

constexpr OptionItem kItems[FE_OPTION_ITEMS - FE_VOLUME_TICKS] = {
    {-110, -198, 120, 10, TXT_op_mi, nullptr, OptNextMode, OptDrawLabel},
    {135, -198, 95, 10, TXT_op_mi, nullptr, OptNextMode, OptDrawModeName},
    {-110, -173, 120, 10, TXT_op_li, &GameOptions::levelMovies, OptSwitch, OptDrawLabel},
    {70, -173, 30, 10, TXT_op_li, &GameOptions::levelMovies, OptSwitch, OptDrawValue},
    {-110, -148, 120, 10, TXT_op_sl, nullptr, GUI_NullCallback, OptDrawLabel},
    {-110, -123, 120, 10, TXT_op_ml, &GameOptions::cdMusic, OptCdMusic, OptDrawLabel},
    {70, -123, 30, 10, TXT_op_ml, &GameOptions::cdMusic, OptCdMusic, OptDrawValue},
    {-110, -98, 120, 10, TXT_op_as, &GameOptions::edgeScroll, OptSwitch, OptDrawLabel},
    {70, -98, 30, 10, TXT_op_as, &GameOptions::edgeScroll, OptSwitch, OptDrawValue},
    {-110, -73, 120, 10, TXT_op_ck, nullptr, OptKeys, OptDrawLabel},
    {-110, -48, 120, 10, TXT_op_cs, nullptr, OptCredits, OptDrawLabel},
    {-110, 2, 120, 10, TXT_ms_pn, nullptr, GUI_NullCallback, OptDrawLabel},
    {110, 27, 200, 10, TXT_ms_pn, nullptr, OptNameClick, OptDrawName},
    {-110, 77, 120, 10, TXT_op_l0, &GameOptions::fog, OptSwitch, OptDrawLabel},
    {70, 77, 30, 10, TXT_op_l0, &GameOptions::fog, OptSwitch, OptDrawValue},
    {-110, 102, 120, 10, TXT_op_l1, &GameOptions::worldLighting, OptSwitch, OptDrawLabel},
    {70, 102, 30, 10, TXT_op_l1, &GameOptions::worldLighting, OptSwitch, OptDrawValue},
    {-110, 127, 120, 10, TXT_op_l2, &GameOptions::modelLighting, OptSwitch, OptDrawLabel},
    {70, 127, 30, 10, TXT_op_l2, &GameOptions::modelLighting, OptSwitch, OptDrawValue},
    {-220, 220, 100, 20, TXT_op_gb, nullptr, FE_SaveOptions, OptDrawDone},
};
constexpr int kFixedItems = FE_OPTION_ITEMS - FE_VOLUME_TICKS;

// The table entry of an item handle: 0..19 the fixed items, 20..35 the ticks; -1 for another.
int OptIndexOf(int item) {
    if (item == -1)
        return -1;
    for (int i = 0; i < FE_OPTION_ITEMS; ++i)
        if (g_OptionsItems[i] == item)
            return i;
    return -1;
}

// The click of every handler but the two labels: the interface click and a whole redraw.
void OptClick() {
    HUD_PlayClick();
    g_OptionsRedraw = 3;
}

void OptNextMode() {
    OptClick();
    g_Options.displayMode = FE_NextDisplayMode(g_Options.displayMode);
}

void OptSwitch() {
    OptClick();
    const int i = OptIndexOf(GUI_GetLastHitItem());
    if (i < 0 || i >= kFixedItems || !kItems[i].option)
        return;
    int32_t& value = g_Options.*kItems[i].option;
    value = value == 0 ? 1 : 0;
}

void OptCdMusic() {
    OptClick();
    if (g_Options.cdMusic) {
        g_Options.cdMusic = 0;
        CDA_Stop();
    } else {
        g_Options.cdMusic = 1;
        CDA_PlayTrack(kCdMenuTrack, 1);
    }
}

void OptVolumeTick() {
    const int i = OptIndexOf(GUI_GetLastHitItem()) - kFixedItems;
    g_OptionsRedraw = 3;
    if (i < 0 || i >= FE_VOLUME_TICKS)
        return;
    g_Options.volumeStep = i;
    SND_SetMasterVolume(FE_VolumeOfStep(i));
    HUD_PlayClick();
}

// Closes the screen for another one, which gets the options window as its return window.
void OptLeaveFor(int32_t* returnWindow) {
    OptClick();
    *returnWindow = g_OptionsWindow;
    FE_CloseOptions();
}

void OptKeys() {
    OptLeaveFor(&g_KeyConfigReturnWindow);
    FE_OpenKeyConfig();
    // Without a key screen to go to, the options stay on the screen.
    if (!GUI_IsWindowOpen(g_KeyConfigWindow)) {
        g_KeyConfigReturnWindow = -1;
        GUI_OpenWindow(g_OptionsWindow);
    }
}

void OptCredits() {
    OptLeaveFor(&g_CreditsReturnWindow);
    std::memset(g_CreditLetters, 0, sizeof g_CreditLetters);
    if (!GUI_OpenWindow(g_CreditsWindow)) {
        g_CreditsReturnWindow = -1;
        GUI_OpenWindow(g_OptionsWindow);
    }
}

// The field starts editing with its blink words cleared: a flip time of 0 lies more than a
// period back, so the first frame turns the cursor on.
void OptNameClick() {
    OptClick();
    g_OptionsNameField = NameField{1, 0, 0, 0};
}

// Draws the background's part under an item again.
void OptRestore(int item) {
    Bitmap* back = g_ImgMenuBackgrounds[kOptionsBackground].bitmap;
    if (!back)
        return;
    const int hw = GUI_GetItemWidth(item), hh = GUI_GetItemHeight(item);
    const DesignRect clip = {GUI_ItemScreenX(item) - hw, GUI_ItemScreenY(item) - hh, 2 * hw, 2 * hh};
    const DesignPoint origin = {0.0f, 0.0f};
    DSP_BlitBitmapPart(back, &origin, 640, 480, &clip);
}

void OptDrawLabel(int item, int) {
    const int i = OptIndexOf(item);
    if (i < 0 || i >= kFixedItems)
        return;
    FNT_DrawText(TXT_Menu(kItems[i].text), GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, 3);
}

void OptDrawValue(int item, int) {
    const int i = OptIndexOf(item);
    if (i < 0 || i >= kFixedItems || !kItems[i].option)
        return;
    const bool on = g_Options.*kItems[i].option != 0;
    FNT_DrawText(TXT_Menu(on ? TXT_op_on : TXT_op_of), GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, 3);
}

void OptDrawModeName(int item, int) {
    const int mode = g_Options.displayMode;
    if (mode < 0 || mode > 7)
        return;
    FNT_DrawText(g_DisplayModeNames[mode], GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, 3);
}

void OptDrawTick(int item, int) {
    const int i = OptIndexOf(item) - kFixedItems;
    if (i >= 0 && i <= g_Options.volumeStep)
        FNT_DrawText("l", GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, 3);
}

void OptDrawName(int item, int) {
    OptRestore(item);
    const int left = GUI_ItemScreenX(item) - GUI_GetItemWidth(item) + 5;
    const int y = GUI_ItemScreenY(item);
    NameField& f = g_OptionsNameField;
    if (f.active) {
        TXT_EditLine(g_PlayerName, GUI_NAME_CHARS);
        const uint32_t now = GetTickCount();
        if (now - f.flipTick >= kCursorPeriodMs) {
            f.cursorOn = !f.cursorOn;
            f.flipTick = now;
        }
        // The cursor blinks as the set-up screen's input line does: both marks while on, none
        // while off (the field's background was restored above).
        if (f.cursorOn) {
            const int cx = left + FNT_TextWidth(g_PlayerName, 3);
            FNT_DrawText("_", cx, y, 0, 3);
            FNT_DrawText("=", cx, y, 0, 3);
        }
    }
    FNT_DrawText(g_PlayerName, left, y, 0, 3);
}

void OptDrawDone(int item, int) {
    const bool over = GUI_ItemAtPoint(g_MouseState.x[0], g_MouseState.y[0]) == item;
    FNT_DrawText(TXT_Menu(TXT_op_gb), GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, over ? 2 : 1);
}

void OptDrawWindow(int) {
    ImageHolder& back = g_ImgMenuBackgrounds[kOptionsBackground];
    if (g_OptionsRedraw > 0) {
        back.redraw = 1;
        IMG_DrawBitmap(&back, 0, 0, 0, 640, 480, IMG_OPAQUE);
        --g_OptionsRedraw;
    }
    FE_WipeRecentPointers(back.bitmap);
}

int OptMakeItem(int window, int x, int y, int hw, int hh, GuiItemEventCallback click, GuiItemDrawCallback draw) {
    return GUI_CreateClickItem(GUI_ITEM_RECT, window, x, y, hw, hh, click, draw);
}

}  // namespace

int FE_VolumeOfStep(int step) {
    const int percent = (step + 1) * 100 / 16 + 25;
    return percent > 100 ? 100 : percent;
}

int FE_VolumeStepOfPercent(int percent) {
    const int step = percent / 6;
    return step < 0 ? 0 : (step > FE_VOLUME_TOP_STEP ? FE_VOLUME_TOP_STEP : step);
}

int FE_NextDisplayMode(int mode) {
    // Add 1, going on at 4 after 7, until a usable mode; one round of 4..7 (and the modes up to it
    // from a lower start) at most, so a machine without one keeps the current mode.
    int next = mode < 0 || mode > 7 ? 7 : mode;
    for (int tries = 0; tries < 8; ++tries) {
        next = next + 1 >= 8 ? 4 : next + 1;
        if (g_DisplayModeUsable[next])
            return next;
    }
    return mode;
}

int FE_BuildOptions() {
    FE_DestroyOptions();
    const int w = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (w == -1)
        return 0;
    g_OptionsWindow = w;
    GUI_SetWindowPos(w, 320, 240);
    GUI_SetWindowSize(w, 320, 240);
    GUI_SetWindowDrawCallback(w, OptDrawWindow);
    for (int i = 0; i < FE_OPTION_ITEMS; ++i) {
        const bool tick = i >= kFixedItems;
        const int t = i - kFixedItems;
        g_OptionsItems[i] = tick ? OptMakeItem(w, 45 + 10 * t, -148, 5, 10, OptVolumeTick, OptDrawTick)
                                 : OptMakeItem(w, kItems[i].x, kItems[i].y, kItems[i].hw, kItems[i].hh,
                                               kItems[i].click, kItems[i].draw);
        if (g_OptionsItems[i] == -1) {
            FE_DestroyOptions();
            return 0;
        }
    }
    return 1;
}

void FE_DestroyOptions() {
    for (int32_t& it : g_OptionsItems) {
        if (it > 0)
            GUI_DestroyItem(it);
        it = -1;
    }
    if (g_OptionsWindow != -1)
        GUI_DestroyWindow(g_OptionsWindow);
    g_OptionsWindow = -1;
}

void FE_PrepareOptions() {
    g_Options.displayMode = g_AppliedOptions.displayMode;
    g_Options.levelMovies = g_AppliedOptions.levelMovies;
    g_Options.edgeScroll = g_AppliedOptions.edgeScroll;
    g_OptionsRedraw = 3;
    // Editing starts as a click on the field starts it: the first frame shows the cursor.
    g_OptionsNameField = NameField{1, 0, 0, 0};
}

int FE_CloseOptions() {
    INP_SetMouseButton(0);
    if (g_OptionsWindow == -1)
        return 0;
    g_AppliedOptions = AppliedOptions{g_Options.displayMode, g_Options.levelMovies, g_Options.edgeScroll};
    g_OptionsRedraw = 3;
    GUI_CloseWindow(g_OptionsWindow);
    return 1;
}

void FE_OptionsWriteFiles() {
    // The click that saves is handled before the frame's drawing, where the name field takes its
    // keys: a letter typed in the click's own frame goes into the name before it is written.
    if (g_OptionsNameField.active)
        TXT_EditLine(g_PlayerName, GUI_NAME_CHARS);
    // A file that cannot be written is skipped without a message.
    CFG_SaveOptions();
    CFG_SaveNetOptions();
}

void FE_OptionsCloseApply() {
    FE_CloseOptions();
}

void FE_SaveOptions() {
    OptClick();
    FE_OptionsWriteFiles();
    CDA_SetTrackFinished(0);
    INP_SetMouseButton(0);
    FE_CloseOptions();
    g_MainMenuRedraw = 3;
    GUI_OpenWindow(g_OptionsReturnWindow);
    g_OptionsReturnWindow = -1;
}
