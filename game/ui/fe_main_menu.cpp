// The main menu, the quit dialog and the front-end frame.
#include "ui/fe_main_menu.h"

#include "common/app_services.h"
#include "common/match.h"
#include "shell/cda.h"
#include "engine/rnd_bitmap.h"
#include "shell/inp.h"
#include "shell/snd.h"
#include "ui/fe_options.h"
#include "ui/fe_screens.h"
#include "ui/fe.h"
#include "ui/fe_mp.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_flow.h"
#include "ui/hud_windows.h"
#include "ui/img.h"
#include "ui/txt.h"

MouseState g_MouseState;

// Shifts the history oldest first, so [1] is saved into [2] before [0] overwrites it, then reads
// the pointer into [0]; FE_DrawMainMenu erases the pointer picture at [2], so this must run once
// per frame for that erase to land on the right spot.
void FE_ShiftPointerHistory() {
    g_MouseState.x[2] = g_MouseState.x[1];
    g_MouseState.y[2] = g_MouseState.y[1];
    g_MouseState.x[1] = g_MouseState.x[0];
    g_MouseState.y[1] = g_MouseState.y[0];
    g_MouseState.x[0] = INP_GetMouseX();
    g_MouseState.y[0] = INP_GetMouseY();
}
int32_t g_MainMenuWindow = -1;
// Each handle stays -1 until FE_BuildMainMenu creates it, and DropItem stores -1 again, so
// destroying twice is harmless.
int32_t g_MainMenuButtons[4] = {-1, -1, -1, -1};
int32_t g_MainMenuRedraw;
int32_t g_QuitDialog = -1;
int32_t g_QuitItems[3] = {-1, -1, -1};
int32_t g_QuitAnswer;
int32_t g_QuitModal;
int32_t g_CurrentLevel;
int32_t g_LevelMapReturnWindow = -1;
int32_t g_MultiMenuReturnWindow = -1;
int32_t g_OptionsReturnWindow = -1;
CampaignMember g_CampaignTeams[FE_CAMPAIGN_LEVELS][FE_TEAM_MEMBERS];

namespace {

constexpr SoundId kClickSound = SND_MakeId(0, 6);  // the seventh interface sound

struct ButtonSpec {
    int x, y;
    TxtMenuKey text;
    void (*click)();
};
// Ordered as the FE_BUTTON_* values 0..3; positions are relative to the window centre, one button
// every 50 pixels from y 70 down to 220.
constexpr ButtonSpec kButtons[4] = {
    {-30, 70, TXT_mm_sp, FE_MainMenuSinglePlayer},
    {-30, 120, TXT_mm_mp, FE_MainMenuMultiplayer},
    {-30, 170, TXT_mm_op, FE_MainMenuOptions},
    {-30, 220, TXT_mm_ex, FE_MainMenuExit},
};

// The team of each level 0..15 when a new campaign starts (-1: no fourth member).
constexpr int32_t kDefaultTeams[FE_CAMPAIGN_LEVELS][FE_TEAM_MEMBERS] = {
    {49, 46, 42, -1}, {49, 46, 42, -1}, {49, 46, 42, -1}, {49, 46, 42, 23},
    {49, 46, 42, -1}, {9, 47, 7, -1},   {9, 47, 7, -1},   {9, 47, 7, -1},
    {9, 7, 47, 30},   {9, 47, 7, -1},   {14, 15, 16, -1}, {15, 14, 16, 31},
    {14, 15, 16, -1}, {14, 15, 16, -1}, {14, 15, 16, -1}, {49, 9, 15, 27},
};

// Destroys a stored window or item handle and stores -1.
void DropWindow(int32_t* h) {
    if (*h != -1)
        GUI_DestroyWindow(*h);
    *h = -1;
}
void DropItem(int32_t* h) {
    if (*h != -1)
        GUI_DestroyItem(*h);
    *h = -1;
}

int MakeItem(int kind, int window, int x, int y, int hw, int hh, GuiItemEventCallback click,
             GuiItemDrawCallback draw) {
    return GUI_CreateClickItem(kind, window, x, y, hw, hh, click, draw);
}

// The toolkit item under the pointer's current position; FE_DrawQuitDialog treats -1 as no item
// there.
int PointerItem() {
    return GUI_ItemAtPoint(g_MouseState.x[0], g_MouseState.y[0]);
}

}  // namespace

void FE_PlayClick() {
    // The interface's one rule: silent inside a level whose end has been decided.
    if (HUD_SoundsAllowed())
        SND_Play(kClickSound);
}

// Level 16 is stored directly in slot 16; any other id is looked up by scanning FE_LOCATION_LEVELS
// for the first location holding it, so an id inside the range that no location holds also gives
// -1.
int FE_GetLevelProgress(int level) {
    if (level < 0 || level >= FE_MAP_LOCATIONS)
        return -1;
    if (level == 16)
        return g_CampaignProgress.location[16];
    for (int loc = 0; loc < 16; ++loc)
        if (FE_LOCATION_LEVELS[loc] == level)
            return g_CampaignProgress.location[loc];
    return -1;
}

// Unlike the getter there is no range check: an id that no location holds changes nothing, and
// every location holding the id is written, not just the first.
void FE_SetLevelProgress(int level, int32_t value) {
    if (level == 16) {
        g_CampaignProgress.location[16] = value;
        return;
    }
    for (int loc = 0; loc < 16; ++loc)
        if (FE_LOCATION_LEVELS[loc] == level)
            g_CampaignProgress.location[loc] = value;
}

// Order matters: everything is zeroed first, then 0, 5 and 10 become 1 and 3, 8 and 11 become 2,
// so those six end with those values whatever was stored before.
void FE_ResetCampaign() {
    for (int level = 0; level < FE_MAP_LOCATIONS; ++level)
        FE_SetLevelProgress(level, 0);
    for (int level : {0, 5, 10})
        FE_SetLevelProgress(level, 1);
    for (int level : {3, 8, 11})
        FE_SetLevelProgress(level, 2);
    // Every member of each campaign level's team gets its default character, status -1 and nine
    // empty item slots (item -1, count 0).
    for (int level = 0; level < FE_CAMPAIGN_LEVELS; ++level)
        for (int m = 0; m < FE_TEAM_MEMBERS; ++m) {
            CampaignMember& member = g_CampaignTeams[level][m];
            member.character = kDefaultTeams[level][m];
            member.status = -1;
            for (int e = 0; e < 9; ++e) {
                member.items[e] = -1;
                member.counts[e] = 0;
            }
        }
    g_CurrentLevel = 0;
}

// Any previous copy is destroyed first, so building again replaces the window; if any button
// cannot be made the whole menu is torn down and 0 returned.
int FE_BuildMainMenu() {
    FE_DestroyMainMenu();
    const int w = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (w == -1)
        return 0;
    g_MainMenuWindow = w;
    GUI_SetWindowPos(w, 320, 240);
    GUI_SetWindowSize(w, 320, 240);
    GUI_ShowWindow(w);
    GUI_SetWindowDrawCallback(w, FE_DrawMainMenu);
    for (int i = 0; i < 4; ++i) {
        g_MainMenuButtons[i] =
            MakeItem(GUI_ITEM_RECT, w, kButtons[i].x, kButtons[i].y, 290, 20, kButtons[i].click, FE_DrawMainMenuButton);
        if (g_MainMenuButtons[i] == -1) {
            FE_DestroyMainMenu();
            return 0;
        }
    }
    // FE_DrawMainMenu counts this down, repainting the whole background on each of the next three
    // draws.
    g_MainMenuRedraw = 3;
    return 1;
}

void FE_DestroyMainMenu() {
    for (int32_t& b : g_MainMenuButtons)
        DropItem(&b);
    DropWindow(&g_MainMenuWindow);
}

int FE_BuildQuitDialog() {
    FE_DestroyQuitDialog();
    const int w = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (w == -1)
        return 0;
    g_QuitDialog = w;
    GUI_SetWindowPos(w, 180, 150);
    GUI_SetWindowSize(w, 106, 39);
    GUI_ShowWindow(w);
    GUI_SetWindowDrawCallback(w, FE_DrawQuitDialog);
    // Per item: x offset from the dialog centre, half-width and left-click handler; the first item
    // only decorates, so it gets the null callback.
    struct { int x, hw; GuiItemEventCallback click; } items[3] = {
        {-80, 20, GUI_NullCallback}, {21, 18, FE_QuitYes}, {69, 18, FE_QuitNo}};
    for (int i = 0; i < 3; ++i) {
        g_QuitItems[i] = GUI_CreateItem(GUI_ITEM_ELLIPSE, 3, w);
        if (g_QuitItems[i] == -1) {
            FE_DestroyQuitDialog();
            return 0;
        }
        GUI_SetItemPos(g_QuitItems[i], items[i].x, 0);
        GUI_SetItemSize(g_QuitItems[i], items[i].hw, 15);
        GUI_SetItemEventCallback(g_QuitItems[i], GUI_EVENT_LEFT, items[i].click);
    }
    // Cleared so no earlier answer is seen before the dialog has been used.
    g_QuitAnswer = 0;
    return 1;
}

void FE_DestroyQuitDialog() {
    for (int32_t& it : g_QuitItems)
        DropItem(&it);
    DropWindow(&g_QuitDialog);
}

// While the counter is positive the full background is drawn and the counter drops by one; after
// that only the pointer erase below runs each frame.
void FE_DrawMainMenu(int) {
    ImageHolder& back = g_ImgMenuBackgrounds[IMG_BACK_MENU];
    if (g_MainMenuRedraw > 0) {
        back.redraw = 1;
        IMG_DrawBitmap(&back, 0, 0, 0, 640, 480, IMG_OPAQUE);
        --g_MainMenuRedraw;
    }
    if (back.bitmap) {
        // Erase the pointer picture drawn two frames ago.
        const DesignRect clip = {g_MouseState.x[2], g_MouseState.y[2], 32, 32};
        const DesignPoint origin = {0.0f, 0.0f};
        DSP_BlitBitmapPart(back.bitmap, &origin, 640, 480, &clip);
    }
}

// The background under the button's full rectangle (centre minus the half-size, twice the
// half-size across) is copied back first, so switching between the hover and normal fonts leaves
// no old text behind.
void FE_DrawMainMenuButton(int item, int) {
    const int x = GUI_ItemScreenX(item);
    const int y = GUI_ItemScreenY(item);
    const int hw = GUI_GetItemWidth(item);
    const int hh = GUI_GetItemHeight(item);
    if (ImageHolder& back = g_ImgMenuBackgrounds[IMG_BACK_MENU]; back.bitmap) {
        const DesignRect clip = {x - hw, y - hh, 2 * hw, 2 * hh};
        const DesignPoint origin = {0.0f, 0.0f};
        DSP_BlitBitmapPart(back.bitmap, &origin, 640, 480, &clip);
    }
    // The label is found by matching the handle against the four buttons; for any other item the
    // text stays null.
    const char* text = nullptr;
    for (int i = 0; i < 4; ++i)
        if (g_MainMenuButtons[i] == item)
            text = TXT_Menu(kButtons[i].text);
    // No highlight while the quit dialog is open, so the buttons beneath it do not react to a
    // modal pointer.
    const bool hover = PointerItem() == item && !GUI_IsWindowOpen(g_QuitDialog);
    FNT_DrawText(text, x - hw, y, 0, hover ? 2 : 1);
}

// The icon is drawn keyed over the window's rectangle, and while the pointer is over one of its
// items the pointer kind is set to 0.
void FE_DrawQuitDialog(int window) {
    const int x = GUI_GetWindowX(window), y = GUI_GetWindowY(window);
    const int w = GUI_GetWindowWidth(window), h = GUI_GetWindowHeight(window);
    g_ImgMenuIcon.redraw = 1;
    IMG_DrawBitmap(&g_ImgMenuIcon, 0, x - w, y - h, x + w, y + h, IMG_KEYED);
    if (PointerItem() != -1)
        g_PointerKind = 0;
    // Over the main menu or the character select the two-line exit question is shown 9 pixels
    // above and below the centre; over any other screen, the one-line quit question.
    if (!GUI_IsWindowOpen(g_MainMenuWindow) && !GUI_IsWindowOpen(g_CharSelectWindow)) {
        FNT_DrawText(TXT_Menu(TXT_cb_qu), x - w + 22, y, 0, 3);
    } else {
        const int tx = x - w / 2 - 16 + 22;
        FNT_DrawText(TXT_Menu(TXT_mm_e0), tx, y - 9, 1, 3);
        FNT_DrawText(TXT_Menu(TXT_mm_e1), tx, y + 9, 1, 3);
    }
}

void FE_MainMenuSinglePlayer() {
    FE_PlayClick();
    g_LevelMapReturnWindow = g_MainMenuWindow;
    INP_SetMouseButton(0);
    g_MainMenuRedraw = 3;
    GUI_CloseWindow(g_MainMenuWindow);
    // The map opens (or the escape level starts once reached) before the progress is reset.
    g_LevelMapReturnWindow = g_MainMenuWindow;
    INP_SetMouseButton(0);
    // Only a built map is opened; the campaign is reset either way.
    if (g_LevelMapWindow != -1)
        FE_OpenLevelMapOrEscape();
    FE_ResetCampaign();
}

void FE_OpenLevelMapOrEscape() {
    // The map comes back in its location view, without a description typing and repainted whole.
    g_MapTeamView = 0;
    g_MapTypewriter = MapTypewriter{};
    FE_ResetMapButtons();
    g_MapRedraw = 3;
    // A progress of 1 at level 16 starts the escape level instead of showing the map.
    if (FE_GetLevelProgress(16) == 1)
        FE_StartSelectedLevel();
    else
        GUI_OpenWindow(g_LevelMapWindow);
}

// The map's next opening draws its whole picture again over whatever screen stood there.
void FE_CloseLevelMap() {
    CDA_SetTrackFinished(0);
    FE_PlayClick();
    INP_SetMouseButton(0);
    g_MapRedraw = 3;
    GUI_CloseWindow(g_LevelMapWindow);
    GUI_OpenWindow(g_LevelMapReturnWindow);
    // Cleared so FE_QuitYes no longer treats the map as leaving to a window.
    g_LevelMapReturnWindow = -1;
    // Clears the escape flag, so the next FE_OpenLevelMapOrEscape shows the map rather than
    // starting the escape level.
    FE_SetLevelProgress(16, 0);
}

void FE_MainMenuMultiplayer() {
    FE_PlayClick();
    g_MultiMenuReturnWindow = g_MainMenuWindow;
    INP_SetMouseButton(0);
    g_MainMenuRedraw = 3;
    GUI_CloseWindow(g_MainMenuWindow);
    // The main menu closes even when the multiplayer menu was never built.
    if (g_MultiMenuWindow != -1) {
        g_MultiMenuRedraw = 3;
        GUI_OpenWindow(g_MultiMenuWindow);
    }
}

void FE_MainMenuOptions() {
    FE_PlayClick();
    g_OptionsReturnWindow = g_MainMenuWindow;
    INP_SetMouseButton(0);
    g_MainMenuRedraw = 3;
    GUI_CloseWindow(g_MainMenuWindow);
    // Prepared before the window opens, so its first draw already shows the prepared state.
    FE_PrepareOptions();
    GUI_OpenWindow(g_OptionsWindow);
}

void FE_MainMenuExit() {
    FE_PlayClick();
    FE_OpenQuitDialog();
}

// The screen centre is clamped so the dialog, given its half-sizes, stays inside 640x480; with the
// built half-size 106x39 a 1920x1080 screen gives x 960 clamped to 534 and y 540 clamped to 441.
void FE_OpenQuitDialog() {
    const int hw = GUI_GetWindowWidth(g_QuitDialog), hh = GUI_GetWindowHeight(g_QuitDialog);
    int x = APP_GetScreenWidth() / 2, y = APP_GetScreenHeight() / 2;
    if (x > 640 - hw) x = 640 - hw;
    if (x < hw) x = hw;
    if (y > 480 - hh) y = 480 - hh;
    if (y < hh) y = hh;
    // When the position cannot be set, for example with no dialog built, nothing opens and
    // g_QuitModal keeps its old value.
    if (!GUI_SetWindowPos(g_QuitDialog, x, y))
        return;
    GUI_OpenWindow(g_QuitDialog);
    g_QuitAnswer = 0;
    g_QuitModal = 1;
}

void FE_QuitYes() {
    FE_PlayClick();
    g_QuitAnswer = 1;
    // The dialog closes before the checks below, so they test the screen that lay under it:
    // shutting down from the main menu or a running multiplayer character select, closing the map
    // when it has a return window.
    GUI_CloseWindow(g_QuitDialog);
    g_QuitModal = 0;
    if (GUI_IsWindowOpen(g_MainMenuWindow))
        APP_Shutdown();
    if (GUI_IsWindowOpen(g_CharSelectWindow) && g_Match.mpGameRunning)
        APP_Shutdown();
    // From the level map: back to the window the map was opened from.
    if (GUI_IsWindowOpen(g_LevelMapWindow) && g_LevelMapReturnWindow != -1)
        FE_CloseLevelMap();
}

void FE_QuitNo() {
    FE_PlayClick();
    g_QuitAnswer = 0;
    GUI_CloseWindow(g_QuitDialog);
    g_QuitModal = 0;
    // Whichever screen the dialog was opened over repaints the place it covered.
    g_MainMenuRedraw = 3;
    g_MapRedraw = 3;
    g_CharacterSelectRedraw = 3;
}
