// The load and save screen: the slots read from the save files, saving at once into an empty
// slot or after a question over an occupied one, loading, and the way back to the map.
#include "ui/fe_load_save.h"

#include <cstdio>

#include "common/mem.h"
#include "common/muf.h"
#include "engine/rnd_bitmap.h"
#include "shell/inp.h"
#include "ui/fe.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_flow.h"
#include "ui/hud_windows.h"
#include "ui/img.h"
#include "ui/txt.h"
#include "world/save.h"

int32_t g_LoadSaveWindow = -1;
int32_t g_LoadSaveReturnWindow = -1;
SaveSlotInfo g_SaveSlots[FE_SAVE_SLOTS];
int32_t g_LoadSaveMode;
int32_t g_LoadSaveConfirm;
int32_t g_LoadSaveRedraw;
int32_t g_LoadSaveItems[FE_SAVE_SLOTS + 4] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {

constexpr int kLoadSaveBackground = 5;  // LSGM.BMP among the menu backgrounds
constexpr size_t kLsSlotBytes = 24;
constexpr int kLsLastLevel = 16;
enum { kLsBack = FE_SAVE_SLOTS, kLsQuestion, kLsYes, kLsNo };

// Set when a save could not be written: the heading says so (the text file's ls_er) until the
// next save is tried or the screen opens again.
int32_t g_LsSaveFailed;

int LsSlotOf(int item) {
    for (int n = 0; n < FE_SAVE_SLOTS; ++n)
        if (item != -1 && g_LoadSaveItems[n] == item)
            return n;
    return -1;
}

// Back to the window that opened the screen; the level map goes through its own opening (the
// location view, the typewriter stopped, a full repaint), which starts the escape level at once
// when it is open.
void LsGoBack() {
    INP_SetMouseButton(0);
    GUI_CloseWindow(g_LoadSaveWindow);
    if (g_LoadSaveReturnWindow != -1 && g_LoadSaveReturnWindow == g_LevelMapWindow)
        FE_OpenLevelMapOrEscape();
    else
        GUI_OpenWindow(g_LoadSaveReturnWindow);
    g_LoadSaveReturnWindow = -1;
}

void LsBack() {
    HUD_PlayClick();
    LsGoBack();
}

// A save that was not written: the screen stays, with no slot marked and no question open (a
// failed save into an empty slot drops the question over the used ones, as a written one does),
// and its heading tells the player; SAVE_SaveGame has given the reason on standard error.
void LsSaveFailed() {
    for (int n = 0; n < FE_SAVE_SLOTS; ++n)
        GUI_SetItemState(g_LoadSaveItems[n], 3);
    g_LoadSaveConfirm = 0;
    g_LsSaveFailed = 1;
    g_LoadSaveRedraw = 3;
    HUD_PlayRefusal();
}

void LsSlotClick() {
    const int n = LsSlotOf(GUI_GetLastHitItem());
    if (n < 0)
        return;
    HUD_PlayClick();
    const bool occupied = g_SaveSlots[n].level != -1;
    if (g_LoadSaveMode == 0) {
        if (!occupied) {
            g_LsSaveFailed = 0;
            if (!SAVE_SaveGame(n)) {
                LsSaveFailed();
                return;
            }
            HUD_PlayClick();
            LsGoBack();
        } else {
            GUI_SetItemState(g_LoadSaveItems[n], 1);
            g_LoadSaveConfirm = 1;
            g_LoadSaveRedraw = 3;
        }
        return;
    }
    if (!occupied)
        return;
    if (!SAVE_LoadGame(n)) {
        // A file that the loader refuses: the screen stays.
        HUD_PlayRefusal();
        return;
    }
    GUI_CloseWindow(g_LoadSaveWindow);
    // A loaded campaign goes on at the map, which the quit dialog leaves for the main menu.
    g_LevelMapReturnWindow = g_MainMenuWindow;
    g_LoadSaveReturnWindow = g_LevelMapWindow;
    LsGoBack();
}

void LsYes() {
    if (!g_LoadSaveConfirm)
        return;
    g_LoadSaveConfirm = 0;
    g_LoadSaveRedraw = 3;
    g_LsSaveFailed = 0;
    bool written = true;
    for (int n = 0; n < FE_SAVE_SLOTS; ++n)
        if (GUI_GetItemState(g_LoadSaveItems[n]) == 1 && !SAVE_SaveGame(n))
            written = false;
    if (!written) {
        LsSaveFailed();
        return;
    }
    HUD_PlayClick();
    LsGoBack();
}

void LsNo() {
    if (!g_LoadSaveConfirm)
        return;
    g_LoadSaveConfirm = 0;
    g_LoadSaveRedraw = 3;
    for (int n = 0; n < FE_SAVE_SLOTS; ++n)
        GUI_SetItemState(g_LoadSaveItems[n], 3);
}

// The picture of a level, as the map and the level pages show it (the escape picture for level
// 16); none for a level without a picture.
ImageHolder* LsLevelPicture(int level) {
    const int index = FE_LocationPictureIndex(level);
    return index >= 0 && index < IMG_LOCATION_PICTURES ? &g_ImgMenuLocationPictures[index] : nullptr;
}

void LsDrawSlot(int item, int) {
    const int n = LsSlotOf(item);
    if (n < 0 || g_SaveSlots[n].level == -1)
        return;
    const int x = GUI_ItemScreenX(item), y = GUI_ItemScreenY(item);
    const int left = x - GUI_GetItemWidth(item), top = y - GUI_GetItemHeight(item);
    const int bottom = y + GUI_GetItemHeight(item);
    if (ImageHolder* picture = LsLevelPicture(g_SaveSlots[n].level)) {
        picture->redraw = 1;
        IMG_DrawBitmap(picture, 0, left + 1, top + 1, left + 123, top + 125, IMG_OPAQUE);
    }
    FNT_DrawText(g_SaveSlots[n].time, x, bottom - 30, 1, 3);
    FNT_DrawText(g_SaveSlots[n].date, x, bottom - 12, 1, 3);
}

void LsDrawBack(int item, int) {
    const int x = GUI_ItemScreenX(item), y = GUI_ItemScreenY(item);
    const bool over = GUI_ItemAtPoint(g_MouseState.x[0], g_MouseState.y[0]) == item;
    FNT_DrawText(TXT_Menu(TXT_ls_gb), x, y, 1, over ? 2 : 1);
    const TxtMenuKey heading = g_LoadSaveMode == 1 ? TXT_ls_lo
                               : g_LoadSaveConfirm ? TXT_ls_ov
                               : g_LsSaveFailed    ? TXT_ls_er
                                                   : TXT_ls_sa;
    FNT_DrawText(TXT_Menu(heading), x, y - 50, 1, 3);
}

void LsDrawQuestionText(int item, TxtMenuKey text) {
    if (g_LoadSaveConfirm)
        FNT_DrawText(TXT_Menu(text), GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, 3);
}
void LsDrawQuestion(int item, int) {
    LsDrawQuestionText(item, TXT_ls_su);
}
void LsDrawYes(int item, int) {
    LsDrawQuestionText(item, TXT_ls_ys);
}
void LsDrawNo(int item, int) {
    LsDrawQuestionText(item, TXT_ls_no);
}

void LsDrawWindow(int) {
    ImageHolder& back = g_ImgMenuBackgrounds[kLoadSaveBackground];
    if (g_LoadSaveRedraw > 0) {
        back.redraw = 1;
        IMG_DrawBitmap(&back, 0, 0, 0, 640, 480, IMG_OPAQUE);
        --g_LoadSaveRedraw;
    }
    FE_WipeRecentPointers(back.bitmap);
}

int LsMakeItem(int window, int x, int y, int hw, int hh, GuiItemEventCallback click, GuiItemDrawCallback draw) {
    return GUI_CreateClickItem(GUI_ITEM_RECT, window, x, y, hw, hh, click, draw);
}

}  // namespace

void FE_ReadSaveSlot(const uint8_t* bytes, size_t size, SaveSlotInfo* out) {
    *out = SaveSlotInfo{-1, "", ""};
    if (!bytes || size < kLsSlotBytes || bytes[0] > kLsLastLevel)
        return;
    out->level = bytes[0];
    std::snprintf(out->time, sizeof out->time, "%d.%d", bytes[18], bytes[19]);
    std::snprintf(out->date, sizeof out->date, "%d/%d/%d%02d", bytes[20], bytes[21], bytes[22], bytes[23]);
}

int FE_BuildLoadSave() {
    FE_DestroyLoadSave();
    const int w = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (w == -1)
        return 0;
    g_LoadSaveWindow = w;
    GUI_SetWindowPos(w, 320, 240);
    GUI_SetWindowSize(w, 320, 240);
    GUI_SetWindowDrawCallback(w, LsDrawWindow);
    for (int n = 0; n < FE_SAVE_SLOTS; ++n)
        g_LoadSaveItems[n] = LsMakeItem(w, -254 + 127 * (n % 5), n < 5 ? -130 : 50, 62, 83, LsSlotClick, LsDrawSlot);
    g_LoadSaveItems[kLsBack] = LsMakeItem(w, -140, 220, 180, 20, LsBack, LsDrawBack);
    g_LoadSaveItems[kLsQuestion] = LsMakeItem(w, 225, 190, 85, 10, GUI_NullCallback, LsDrawQuestion);
    g_LoadSaveItems[kLsYes] = LsMakeItem(w, 270, 220, 40, 10, LsYes, LsDrawYes);
    g_LoadSaveItems[kLsNo] = LsMakeItem(w, 180, 220, 40, 10, LsNo, LsDrawNo);
    for (int32_t it : g_LoadSaveItems)
        if (it == -1) {
            FE_DestroyLoadSave();
            return 0;
        }
    return 1;
}

void FE_DestroyLoadSave() {
    for (int32_t& it : g_LoadSaveItems) {
        if (it != -1)
            GUI_DestroyItem(it);
        it = -1;
    }
    if (g_LoadSaveWindow != -1)
        GUI_DestroyWindow(g_LoadSaveWindow);
    g_LoadSaveWindow = -1;
}

void FE_OpenLoadSave() {
    INP_SetMouseButton(0);
    g_LoadSaveConfirm = 0;
    g_LsSaveFailed = 0;
    g_LoadSaveRedraw = 3;
    for (int n = 0; n < FE_SAVE_SLOTS; ++n) {
        GUI_SetItemState(g_LoadSaveItems[n], 3);
        char path[32];
        std::snprintf(path, sizeof path, "data\\game.%d", n);
        uint32_t size = 0;
        void* file = MUF_LoadFile(path, &size);
        FE_ReadSaveSlot(static_cast<const uint8_t*>(file), file ? size : 0, &g_SaveSlots[n]);
        if (file)
            MEM_Free(file);
    }
    GUI_OpenWindow(g_LoadSaveWindow);
}
