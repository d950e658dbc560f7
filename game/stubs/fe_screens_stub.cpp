// Stand-in for the screens that later work builds: nothing is made (the builders report success,
// as there is nothing to fail), nothing is recorded. The in-level frame runs only its exchange
// with the world and the frame count. The level-select map is a bare window with
// only its start button, which starts the chosen level (or the first open one), so that the demo
// can enter a level until the map screen is built.
#include "ui/fe_screens.h"

#include "ui/fe.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "world/game_state.h"

namespace {
int32_t g_LevelMapStart = -1;

void DrawLevelMapStart(int item, int) {
    FNT_DrawText("Start", GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, 3);
}
}  // namespace

int32_t g_TeamStatusWindow = -1;
int32_t g_LevelMapWindow = -1;
int32_t g_TeamStatusReturnWindow = -1;

#define FE_STUB_SCREEN(build, destroy) \
    int build() { return 1; }          \
    void destroy() {}
FE_STUB_SCREEN(HUD_BuildConfirmWindow, HUD_DestroyConfirmWindow)
FE_STUB_SCREEN(FE_BuildTeamStatus, FE_DestroyTeamStatus)
#undef FE_STUB_SCREEN

// The in-level frame's outer steps: the exchange with the world around the frame (each a no-op
// while the panel window is closed) and the level frame count.
int HUD_Frame() {
    HUD_UpdateFromGame();
    APP_CountLevelFrame();
    HUD_ApplyToGame();
    return 1;
}

int FE_BuildLevelMap() {
    FE_DestroyLevelMap();
    const int w = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (w == -1)
        return 0;
    g_LevelMapWindow = w;
    GUI_SetWindowPos(w, 320, 240);
    GUI_SetWindowSize(w, 320, 240);
    g_LevelMapStart = GUI_CreateItem(GUI_ITEM_RECT, 3, w);
    if (g_LevelMapStart == -1) {
        FE_DestroyLevelMap();
        return 0;
    }
    // The start button's centre is (590, 440) on the screen.
    GUI_SetItemPos(g_LevelMapStart, 270, 200);
    GUI_SetItemSize(g_LevelMapStart, 42, 28);
    GUI_SetItemEventCallback(g_LevelMapStart, GUI_EVENT_LEFT, FE_StartSelectedLevel);
    GUI_SetItemDrawCallback(g_LevelMapStart, DrawLevelMapStart);
    return 1;
}

void FE_DestroyLevelMap() {
    if (g_LevelMapStart != -1)
        GUI_DestroyItem(g_LevelMapStart);
    g_LevelMapStart = -1;
    if (g_LevelMapWindow != -1)
        GUI_DestroyWindow(g_LevelMapWindow);
    g_LevelMapWindow = -1;
}
