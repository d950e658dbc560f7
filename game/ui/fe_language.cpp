// The language screen: five language buttons over SLM.BMP. Every choice only closes the screen
// and opens its return window; the game always reads the English text file.
#include "common/app_services.h"
#include "shell/inp.h"
#include "ui/fe_screens.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_windows.h"
#include "ui/img.h"

// Holds -1 until FE_BuildLanguage and after FE_DestroyLanguage.
int32_t g_LanguageWindow = -1;
// Opened by LangChoose or by a press outside the screen, then set back to -1.
int32_t g_LanguageReturnWindow = -1;
int32_t g_LanguageItems[FE_LANGUAGES] = {-1, -1, -1, -1, -1};

namespace {

constexpr int kLanguageBackground = 4;  // SLM.BMP among the menu backgrounds
// The buttons are 69 apart across the window, from -130 to 146.
constexpr int kLanguageX[FE_LANGUAGES] = {-130, -61, 8, 77, 146};
constexpr const char* kLanguageNames[FE_LANGUAGES] = {"english", "norwegian", "french", "spanish", "italian"};

// Repainted on every frame, stretched to the current screen size rather than 640 by 480.
void LangDrawWindow(int) {
    ImageHolder& back = g_ImgMenuBackgrounds[kLanguageBackground];
    back.redraw = 1;
    IMG_DrawBitmap(&back, 0, 0, 0, APP_GetScreenWidth(), APP_GetScreenHeight(), IMG_OPAQUE);
}

// Draws the name of whichever language slot holds this item.
void LangDrawItem(int item, int) {
    for (int i = 0; i < FE_LANGUAGES; ++i)
        if (g_LanguageItems[i] == item)
            FNT_DrawText(kLanguageNames[i], GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, -1);
}

// Shared by all five buttons; no choice is recorded anywhere.
void LangChoose() {
    HUD_PlayClick();
    INP_SetMouseButton(0);
    GUI_CloseWindow(g_LanguageWindow);
    GUI_OpenWindow(g_LanguageReturnWindow);
    g_LanguageReturnWindow = -1;
}

}  // namespace

// Any failed item destroys the screen and returns 0.
int FE_BuildLanguage() {
    FE_DestroyLanguage();
    const int w = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (w == -1)
        return 0;
    g_LanguageWindow = w;
    GUI_SetWindowPos(w, 320, 240);
    GUI_SetWindowSize(w, 240, 45);
    GUI_SetWindowDrawCallback(w, LangDrawWindow);
    for (int i = 0; i < FE_LANGUAGES; ++i) {
        const int it = GUI_CreateItem(GUI_ITEM_RECT, 3, w);
        if (it == -1) {
            FE_DestroyLanguage();
            return 0;
        }
        g_LanguageItems[i] = it;
        GUI_SetItemPos(it, kLanguageX[i], 0);
        GUI_SetItemSize(it, 32, 32);
        GUI_SetItemEventCallback(it, GUI_EVENT_LEFT, LangChoose);
        GUI_SetItemDrawCallback(it, LangDrawItem);
    }
    return 1;
}

void FE_DestroyLanguage() {
    for (int32_t& it : g_LanguageItems) {
        if (it != -1)
            GUI_DestroyItem(it);
        it = -1;
    }
    if (g_LanguageWindow != -1)
        GUI_DestroyWindow(g_LanguageWindow);
    g_LanguageWindow = -1;
}
