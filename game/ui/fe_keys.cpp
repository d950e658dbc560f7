// The key configuration screen: its window and items, the working copy taken from and given back
// to g_KeyMap, the check that keeps every function bound, and the key map file's save.
#include "ui/fe_keys.h"

#include "engine/rnd_bitmap.h"
#include "shell/inp.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_windows.h"
#include "ui/img.h"
#include "ui/key_names.h"
#include "ui/keymap.h"
#include "ui/txt.h"

// Holds -1 until FE_BuildKeyConfig creates the window, and again after FE_DestroyKeyConfig.
int32_t g_KeyConfigWindow = -1;
// Set by whichever screen opens the key screen. Back and the front-end frame's press outside the
// screen open it, then set it back to -1.
int32_t g_KeyConfigReturnWindow = -1;
// Item handles, with -1 for an item not created. Index 0 is save, 1 is defaults, 2 is back, and
// the key buttons follow from kFirstKeyItem on.
int32_t g_KeyConfigItems[FE_KEY_ITEMS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                          -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// Number of coming frames in which KeysDrawWindow repaints the whole background. A selected button
// sets it back to 3 on each of its draws, so the background keeps repainting while the "XXX"
// blinks.
int32_t g_KeyConfigRedraw;
// Draws of the selected button since its blink phase last flipped.
int32_t g_KeyBlinkCount;
int32_t g_KeyBlinkPhase;

namespace {

constexpr int kKeysBackground = 3;  // CKM.BMP among the menu backgrounds
// Index in g_KeyConfigItems of the first key button, after save, defaults and back.
constexpr int kFirstKeyItem = 3;

// One key button's position in the key window and the menu text naming its function.
struct KeyItemPlace {
    int x, y;
    TxtMenuKey text;
};
// The key buttons in KeyButton order.
constexpr KeyItemPlace kKeyPlaces[KEY_WORD36] = {
    {-210, -140, TXT_ck_pa}, {-210, -60, TXT_ck_ra}, {-210, -20, TXT_ck_sw}, {-210, 20, TXT_ck_sl},
    {-210, 60, TXT_ck_sr},   {-210, 100, TXT_ck_ms}, {-30, -60, TXT_ck_ow},  {-30, -20, TXT_ck_uw},
    {-30, 20, TXT_ck_su},    {-30, 60, TXT_ck_sd},   {-30, 100, TXT_ck_es},  {210, -100, TXT_ck_dl},
    {210, -60, TXT_ck_dr},   {210, -20, TXT_ck_du},  {210, 20, TXT_ck_dd},   {210, 60, TXT_ck_df},
    {210, 100, TXT_ck_da},   {210, 140, TXT_ck_ps},
};

// The key button of an item handle, -1 for another item.
int KeysButtonOf(int item) {
    // Slots not built hold -1. Without this check a -1 handle would match the first unbuilt key
    // slot.
    if (item == -1)
        return -1;
    for (int b = 0; b < KEY_WORD36; ++b)
        if (g_KeyConfigItems[kFirstKeyItem + b] == item)
            return b;
    return -1;
}

// Reads each button's current key from g_KeyMap through g_KeyButtonWords. It then clears any
// selection and pending capture, so no old capture writes into the new copy.
void KeysTakeWorkingCopy() {
    for (int b = 0; b < KEY_BUTTON_COUNT; ++b)
        g_KeyConfig.values[b] = g_KeyMap.words[g_KeyButtonWords[b]];
    g_KeyConfig.selected = -1;
    g_KeyConfig.capturePending = 0;
}

// Closes the window; no capture runs while it is closed.
void KeysCloseWindow() {
    g_KeyConfig.selected = -1;
    g_KeyConfig.capturePending = 0;
    GUI_CloseWindow(g_KeyConfigWindow);
}

// FE_ApplyKeyConfig closes the window when it succeeds, so the screen is opened again afterwards.
// When the copy is incomplete, the refusal sounds, nothing is saved, and the reopen takes a fresh
// working copy from g_KeyMap.
void KeysSave() {
    HUD_PlayClick();
    if (FE_ApplyKeyConfig())
        KEY_SaveKeyMap();
    FE_OpenKeyConfig();
}

// The screen is reopened so that its working copy is read again from g_KeyMap after the defaults
// are set.
void KeysDefaults() {
    HUD_PlayClick();
    CFG_SetDefaultKeys();
    FE_OpenKeyConfig();
}

// With a function left unbound the screen stays open and the refusal sounds. Otherwise the copy
// goes into g_KeyMap, the window closes and the return window opens.
void KeysBack() {
    if (!FE_ApplyKeyConfig())
        return;
    HUD_PlayClick();
    GUI_OpenWindow(g_KeyConfigReturnWindow);
    g_KeyConfigReturnWindow = -1;
}

// The front-end frame calls FE_CaptureKey while capturePending is set. The blink starts again from
// the phase without "XXX".
void KeysSelect() {
    const int b = KeysButtonOf(GUI_GetLastHitItem());
    if (b < 0)
        return;
    HUD_PlayClick();
    g_KeyConfig.selected = b;
    g_KeyConfig.capturePending = 1;
    g_KeyBlinkCount = g_KeyBlinkPhase = 0;
    g_KeyConfigRedraw = 3;
}

// Only the save item (index 0) and the defaults item (index 1) use this draw, so any item other
// than save shows the defaults text.
void KeysDrawLabel(int item, int) {
    const TxtMenuKey text = item == g_KeyConfigItems[0] ? TXT_ck_sk : TXT_ck_rk;
    FNT_DrawText(TXT_Menu(text), GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, 3);
}

// Font 2 while the pointer is on the back item, font 1 otherwise.
void KeysDrawBack(int item, int) {
    const bool over = GUI_ItemAtPoint(g_MouseState.x[0], g_MouseState.y[0]) == item;
    FNT_DrawText(TXT_Menu(TXT_ck_gb), GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, over ? 2 : 1);
}

// The function's name is drawn 7 above the item's centre and its key's name 7 below. A selected
// button shows a blinking "XXX" instead of the key name.
void KeysDrawButton(int item, int) {
    const int b = KeysButtonOf(item);
    if (b < 0)
        return;
    const int x = GUI_ItemScreenX(item), y = GUI_ItemScreenY(item) + 1;
    FNT_DrawText(TXT_Menu(kKeyPlaces[b].text), x, y - 7, 1, 3);
    if (g_KeyConfig.selected != b) {
        const KeyName name = KEY_NameOf(g_KeyConfig.values[b]);
        FNT_DrawText(name.name, x, y + 7, 1, name.font);
        return;
    }
    // The count rises once per draw and resets on passing 10. The phase therefore flips every 11
    // draws: frames 1 to 11 in one phase, frames 12 to 22 in the other.
    if (++g_KeyBlinkCount > 10) {
        g_KeyBlinkCount = 0;
        g_KeyBlinkPhase ^= 1;
    }
    if (g_KeyBlinkPhase == 1)
        FNT_DrawText("XXX", x, y + 9, 1, 3);
    g_KeyConfigRedraw = 3;
}

// The background is repainted only while the redraw count lasts. The pointer's last two positions
// are wiped on every frame.
void KeysDrawWindow(int) {
    ImageHolder& back = g_ImgMenuBackgrounds[kKeysBackground];
    if (g_KeyConfigRedraw > 0) {
        back.redraw = 1;
        IMG_DrawBitmap(&back, 0, 0, 0, 640, 480, IMG_OPAQUE);
        --g_KeyConfigRedraw;
    }
    FE_WipeRecentPointers(back.bitmap);
}

int KeysMakeItem(int window, int x, int y, int hw, int hh, GuiItemEventCallback click, GuiItemDrawCallback draw) {
    return GUI_CreateClickItem(GUI_ITEM_RECT, window, x, y, hw, hh, click, draw);
}

}  // namespace

// Building again first destroys the old screen. If any item fails, everything built so far is
// destroyed and 0 is returned.
int FE_BuildKeyConfig() {
    FE_DestroyKeyConfig();
    const int w = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (w == -1)
        return 0;
    g_KeyConfigWindow = w;
    GUI_SetWindowPos(w, 320, 240);
    GUI_SetWindowSize(w, 320, 240);
    GUI_SetWindowDrawCallback(w, KeysDrawWindow);
    g_KeyConfigItems[0] = KeysMakeItem(w, -190, -195, 90, 20, KeysSave, KeysDrawLabel);
    g_KeyConfigItems[1] = KeysMakeItem(w, 190, -195, 90, 20, KeysDefaults, KeysDrawLabel);
    g_KeyConfigItems[2] = KeysMakeItem(w, -220, 220, 100, 20, KeysBack, KeysDrawBack);
    for (int b = 0; b < KEY_WORD36; ++b)
        g_KeyConfigItems[kFirstKeyItem + b] =
            KeysMakeItem(w, kKeyPlaces[b].x, kKeyPlaces[b].y, 90, 20, KeysSelect, KeysDrawButton);
    // Every slot must hold a handle; one left at -1 fails the build.
    for (int32_t it : g_KeyConfigItems)
        if (it == -1) {
            FE_DestroyKeyConfig();
            return 0;
        }
    return 1;
}

// Works on a partly built screen: handles still at -1 are skipped, and every slot and the window
// end at -1.
void FE_DestroyKeyConfig() {
    for (int32_t& it : g_KeyConfigItems) {
        if (it != -1)
            GUI_DestroyItem(it);
        it = -1;
    }
    if (g_KeyConfigWindow != -1)
        GUI_DestroyWindow(g_KeyConfigWindow);
    g_KeyConfigWindow = -1;
}

// Only the escape button (KEY_ES) may stay unbound (-1). Any other -1 makes the copy incomplete.
int FE_KeyConfigComplete() {
    for (int b = 0; b < KEY_BUTTON_COUNT; ++b)
        if (b != KEY_ES && g_KeyConfig.values[b] == -1)
            return 0;
    return 1;
}

int FE_OpenKeyConfig() {
    INP_SetMouseButton(0);
    KeysTakeWorkingCopy();
    g_KeyConfigRedraw = 3;
    return GUI_OpenWindow(g_KeyConfigWindow) ? 1 : 0;
}

// On refusal the window and the working copy stay as they are. On success the copy goes into
// g_KeyMap and the window closes.
int FE_ApplyKeyConfig() {
    INP_SetMouseButton(0);
    if (!FE_KeyConfigComplete()) {
        HUD_PlayRefusal();
        return 0;
    }
    for (int b = 0; b < KEY_BUTTON_COUNT; ++b)
        g_KeyMap.words[g_KeyButtonWords[b]] = g_KeyConfig.values[b];
    KeysCloseWindow();
    return 1;
}

// Returns 1 when the copy was taken over, 0 when it was dropped. On a drop the working copy is
// read again from g_KeyMap.
int FE_CloseKeyConfig() {
    // Entering the main menu or a level closes the screen whatever the working copy holds: a
    // copy that cannot be taken over is dropped, and g_KeyMap stays as it was.
    INP_SetMouseButton(0);
    if (FE_KeyConfigComplete()) {
        for (int b = 0; b < KEY_BUTTON_COUNT; ++b)
            g_KeyMap.words[g_KeyButtonWords[b]] = g_KeyConfig.values[b];
        KeysCloseWindow();
        return 1;
    }
    KeysTakeWorkingCopy();
    KeysCloseWindow();
    return 0;
}
