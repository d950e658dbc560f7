// The confirm window that Esc opens inside a level: CB.BMP with the question whether to leave,
// a yes button that ends the level as failed and a no button that closes the dialog. While it is
// open the level halts and only its two buttons take clicks.
#include "common/app_services.h"
#include "common/match.h"
#include "ui/fe_screens.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_flow.h"
#include "ui/hud_windows.h"
#include "ui/img.h"
#include "ui/txt.h"
#include "world/lvl.h"

// Handles hold -1 when nothing is created, and HUD_DestroyConfirmWindow relies on that to skip
// them.
int32_t g_ConfirmWindow = -1;
int32_t g_ConfirmItems[3] = {-1, -1, -1};
int32_t g_ConfirmState;
int32_t g_ConfirmWord;
int32_t g_LeaveRequested;
int32_t g_LevelEndNext;

namespace {

constexpr int kCbWindow = 3;  // CB.BMP among the in-game window frames

void ConfirmItemDraw(int, int) {}

}  // namespace

int HUD_BuildConfirmWindow() {
    // Tearing down first means a second build replaces the window and its three items instead of
    // leaving the old ones behind.
    HUD_DestroyConfirmWindow();
    g_ConfirmWindow = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (g_ConfirmWindow == -1)
        return 0;
    GUI_SetWindowPos(g_ConfirmWindow, 180, 150);
    GUI_SetWindowSize(g_ConfirmWindow, 106, 39);
    GUI_ShowWindow(g_ConfirmWindow);
    GUI_SetWindowDrawCallback(g_ConfirmWindow, HUD_DrawConfirmWindow);
    struct {
        int x, hw;
        GuiItemEventCallback click;
    } const items[3] = {{-80, 20, GUI_NullCallback}, {21, 18, HUD_ConfirmYes}, {69, 18, HUD_ConfirmNo}};
    for (int i = 0; i < 3; ++i) {
        g_ConfirmItems[i] = GUI_CreateClickItem(GUI_ITEM_ELLIPSE, g_ConfirmWindow, items[i].x, 0, items[i].hw, 15,
                                                items[i].click, ConfirmItemDraw);
        // A failed item destroys the window and the items already made, leaving every handle at -1
        // and returning 0.
        if (g_ConfirmItems[i] == -1) {
            HUD_DestroyConfirmWindow();
            return 0;
        }
    }
    g_ConfirmState = 0;
    return 1;
}

int HUD_DestroyConfirmWindow() {
    for (int32_t& item : g_ConfirmItems) {
        if (item != -1)
            GUI_DestroyItem(item);
        item = -1;
    }
    if (g_ConfirmWindow != -1)
        GUI_DestroyWindow(g_ConfirmWindow);
    g_ConfirmWindow = -1;
    return 1;
}

void HUD_DrawConfirmWindow(int window) {
    const int x = GUI_GetWindowX(window), y = GUI_GetWindowY(window);
    const int w = GUI_GetWindowWidth(window), h = GUI_GetWindowHeight(window);
    ImageHolder& cb = g_ImgIngameWindows[kCbWindow];
    cb.redraw = 1;
    // The window's position is used as its centre and its size as half-extents, so the picture
    // spans x - w to x + w.
    IMG_DrawBitmap(&cb, 0, x - w, y - h, x + w, y + h, IMG_OPAQUE);
    const TxtMenuKey question = g_LeaveRequested ? TXT_cb_qu : TXT_cb_rs;
    // The lost-host mode overrides both questions. Otherwise g_LeaveRequested chooses cb_qu over
    // cb_rs.
    const char* text = TXT_Menu(g_ConfirmWord == HUD_CONFIRM_MODE_LOST ? TXT_mt_ds : question);
    FNT_DrawText(TXT_Str(text), x - w + 22, y, 0, 3);
}

void HUD_ConfirmYes() {
    // Ends the level as failed. The window is not closed here and no click sound plays.
    LVL_FinishLevel(0, 0);
}

void HUD_ConfirmNo() {
    HUD_PlayRandomClick();
    g_ConfirmState = 0;
    HUD_CloseConfirmWindow();
}

void HUD_OpenConfirmWindow() {
    g_LeaveRequested = 1;
    g_ConfirmWord = 0;
    g_LevelEndNext = 0;
    const int hw = GUI_GetWindowWidth(g_ConfirmWindow), hh = GUI_GetWindowHeight(g_ConfirmWindow);
    // The screen centre is clamped so the window stays inside 640 x 480. On a 1600 x 1200 screen
    // with a 106 x 39 window, x = 800 becomes 640 - 106 = 534 and y = 600 becomes 441. An 800 x
    // 600 screen keeps (400, 300).
    int x = APP_GetScreenWidth() / 2, y = APP_GetScreenHeight() / 2;
    if (x > 640 - hw)
        x = 640 - hw;
    if (x < hw)
        x = hw;
    if (y > 480 - hh)
        y = 480 - hh;
    if (y < hh)
        y = hh;
    GUI_SetWindowPos(g_ConfirmWindow, x, y);
    GUI_OpenWindow(g_ConfirmWindow);
    // Halting the level and setting the modal flag leaves only the window's buttons taking clicks.
    g_Match.halted = 1;
    g_ConfirmState = 0;
    g_ModalDialogOpen = 1;
}

void HUD_CloseLevelMenus() {
    HUD_CloseConfirmWindow();
    HUD_CloseSelectorWindow();
    if (GUI_IsWindowOpen(g_ObjectBoxWindow))
        HUD_CloseObjectBox();
    HUD_CloseHoverLabel();
    g_ModalDialogOpen = 0;
    g_Match.halted = 0;
    // A counter of 3 asks the panel and team windows to redraw.
    g_PanelRedraw = g_TeamRedraw = 3;
    if (g_ViewShrinkSteps)
        g_ViewBorderRedraw = 3;
}

void HUD_CloseConfirmWindow() {
    // Redraw and halt change only when the window really closed. The modal flag clears either way.
    // The halt stays while the radar zoom (the location map) still holds it.
    if (GUI_CloseWindow(g_ConfirmWindow)) {
        if (g_ViewShrinkSteps) {
            g_PanelRedraw = g_TeamRedraw = 3;
            g_ViewBorderRedraw = 3;
        }
        if (!g_RadarZoom)
            g_Match.halted = 0;
    }
    g_ModalDialogOpen = 0;
}
