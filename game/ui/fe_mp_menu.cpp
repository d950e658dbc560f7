// The multiplayer menu: three text buttons over MPM.BMP that lead to hosting a game (the set-up
// screen), joining one (the staging screen) and back to the screen that opened the menu. Hosting
// first puts the character selection's bookkeeping back to no players and every character free.
#include "engine/rnd_bitmap.h"
#include "shell/inp.h"
#include "ui/fe.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_mp.h"
#include "ui/fe_screens.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/img.h"
#include "ui/txt.h"

// Handles of the menu window and its three buttons; -1 means not built.
int32_t g_MultiMenuWindow = -1;
int32_t g_MultiMenuButtons[3] = {-1, -1, -1};
// Frames still owed a full background repaint, counted down by FE_MpDrawBackground.
int32_t g_MultiMenuRedraw = 0;

namespace {
constexpr int kMpmMpmBackground = 1;  // MPM.BMP

struct MpmMultiMenuButton {
    int y;
    TxtMenuKey text;
    void (*click)();
};
// Rows top to bottom, 50 pixels apart; the order must match g_MultiMenuButtons, since a button's
// label is found by its index there.
constexpr MpmMultiMenuButton kMpmMultiMenuButtons[3] = {
    {120, TXT_mp_sg, FE_MultiMenuHost},
    {170, TXT_mp_jg, FE_MultiMenuJoin},
    {220, TXT_mp_gb, FE_MultiMenuBack},
};

void MpmDrawMultiMenu(int) {
    FE_MpDrawBackground(kMpmMpmBackground, &g_MultiMenuRedraw);
}

void MpmDrawMultiMenuButton(int item, int) {
    const int x = GUI_ItemScreenX(item), y = GUI_ItemScreenY(item);
    const int hw = GUI_GetItemWidth(item), hh = GUI_GetItemHeight(item);
    // Erases the button's rectangle with the menu picture before the label is drawn, so a hover
    // colour change leaves no old text behind.
    if (ImageHolder& back = g_ImgMenuBackgrounds[kMpmMpmBackground]; back.bitmap) {
        const DesignRect clip = {x - hw, y - hh, 2 * hw, 2 * hh};
        const DesignPoint origin = {0.0f, 0.0f};
        DSP_BlitBitmapPart(back.bitmap, &origin, 640, 480, &clip);
    }
    const char* text = nullptr;
    // The label comes from the row whose stored handle matches this item.
    for (int i = 0; i < 3; ++i)
        if (g_MultiMenuButtons[i] == item)
            text = TXT_Menu(kMpmMultiMenuButtons[i].text);
    // Font 2 while the pointer is over the button, font 1 otherwise.
    const bool hover = GUI_ItemAtPoint(INP_GetMouseX(), INP_GetMouseY()) == item;
    FNT_DrawText(text, x - hw, y, 0, hover ? 2 : 1);
}

// The common steps of every button: the click, the press consumed, the menu closed.
void MpmCloseMultiMenu() {
    FE_PlayClick();
    // Consumes the press so that the screen opened next does not see the same click.
    INP_SetMouseButton(0);
    // When the menu is opened again its background is repainted on three frames.
    g_MultiMenuRedraw = 3;
    GUI_CloseWindow(g_MultiMenuWindow);
}
}  // namespace

int FE_BuildMultiMenu() {
    // Any earlier window and buttons are destroyed first, so building twice does not keep stale
    // handles.
    FE_DestroyMultiMenu();
    const int w = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (w == -1)
        return 0;
    g_MultiMenuWindow = w;
    // Position and size are a centre and half-extents, so the window covers the whole 640 by 480
    // screen.
    GUI_SetWindowPos(w, 320, 240);
    GUI_SetWindowSize(w, 320, 240);
    GUI_ShowWindow(w);
    GUI_SetWindowDrawCallback(w, MpmDrawMultiMenu);
    for (int i = 0; i < 3; ++i) {
        g_MultiMenuButtons[i] = GUI_CreateClickItem(GUI_ITEM_RECT, w, -30, kMpmMultiMenuButtons[i].y, 290, 20,
                                                    kMpmMultiMenuButtons[i].click, MpmDrawMultiMenuButton);
        // A button that cannot be made tears down the window and every button made so far, and 0
        // comes back.
        if (g_MultiMenuButtons[i] == -1) {
            FE_DestroyMultiMenu();
            return 0;
        }
    }
    g_MultiMenuRedraw = 3;
    return 1;
}

void FE_DestroyMultiMenu() {
    // Every handle is set to -1 afterwards, so destroying twice is harmless.
    for (int32_t& b : g_MultiMenuButtons) {
        if (b != -1)
            GUI_DestroyItem(b);
        b = -1;
    }
    if (g_MultiMenuWindow != -1)
        GUI_DestroyWindow(g_MultiMenuWindow);
    g_MultiMenuWindow = -1;
}

// Every slot member gets no player id and flag 1, every slot is not ready, the roster maps each
// character to itself with none taken, and every team entry is -1.
void FE_ResetCharacterBookkeeping() {
    for (int s = 0; s < GUI_MAX_SLOTS; ++s) {
        for (int k = 0; k < GUI_MEMBERS_PER_SLOT; ++k) {
            g_Match.slotPlayerIds[s][k] = -1;
            g_Match.slotMemberFlags[s][k] = 1;
        }
        g_CharSelect.readyFlags[s] = 0;
    }
    for (int c = 0; c < FE_ROSTER_CHARACTERS; ++c) {
        g_CharSelect.roster[c] = c;
        g_CharSelect.takenBy[c] = -1;
    }
    for (int32_t& t : g_CharSelect.team)
        t = -1;
}

void FE_MultiMenuHost() {
    // The return window is stored before the menu closes so the set-up screen's leave button can
    // reopen this menu.
    g_GameSetup.returnWindow = g_MultiMenuWindow;
    MpmCloseMultiMenu();
    FE_ResetCharacterBookkeeping();
    FE_OpenGameSetup();
}

void FE_MultiMenuJoin() {
    // Stored before the close, for the same reason as in FE_MultiMenuHost.
    g_Staging.returnWindow = g_MultiMenuWindow;
    MpmCloseMultiMenu();
    FE_CreateOrJoinSession();
}

void FE_MultiMenuBack() {
    MpmCloseMultiMenu();
    // The stored screen is reopened and then cleared to -1, so a later back press does not reuse
    // it.
    GUI_OpenWindow(g_MultiMenuReturnWindow);
    g_MultiMenuReturnWindow = -1;
}
