// The hover label: the small window that names what the pointer rests on (a panel button, an
// object, a character). The panel and the object box show it with a text at a place kept inside
// the screen; closing it repaints the panel under it. Its window draw callback writes the text.
// Also the start-up reset of the in-level windows' handles.
#include <cstdio>
#include <initializer_list>

#include "ui/fe_screens.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_flow.h"
#include "ui/hud_windows.h"

int32_t g_HoverLabelWanted;
char g_HoverLabelText[255];

namespace {
constexpr int kLabelFont = 3;
constexpr int kAlignLeftOpaque = 4;
}  // namespace

void HUD_ShowHoverLabel(const char* text, int x, int y) {
    std::snprintf(g_HoverLabelText, sizeof g_HoverLabelText, "%s", text ? text : "");
    g_HoverLabelWanted = 1;
    if (g_HoverLabelWindow == -1)
        return;
    const int hw = GUI_GetWindowWidth(g_HoverLabelWindow);
    const int hh = GUI_GetWindowHeight(g_HoverLabelWindow);
    // The window is placed by its centre. Its right and bottom edges stay 5 pixels inside the
    // screen; one that comes within 5 pixels of the left or top edge is moved to stand on that
    // edge (at 0), so a label at the very left of the panel starts where the panel does.
    if (x + hw > 635)
        x = 635 - hw;
    if (x - hw < 5)
        x = hw;
    if (y + hh > 475)
        y = 475 - hh;
    if (y - hh < 5)
        y = hh;
    GUI_SetWindowPos(g_HoverLabelWindow, x, y);
}

void HUD_CloseHoverLabel() {
    if (g_HoverLabelWindow != -1 && GUI_IsWindowOpen(g_HoverLabelWindow)) {
        g_PanelRedraw = 3;
        // Around a smaller view nothing else paints over where the label stood.
        if (g_ViewShrunk)
            g_ViewBorderRedraw = 3;
        GUI_CloseWindow(g_HoverLabelWindow);
    }
    g_HoverLabelText[0] = '\0';
    g_HoverLabelWanted = 0;
}

void HUD_DrawHoverLabel(int window) {
    if (!g_HoverLabelWanted || g_HoverLabelText[0] == '\0')
        return;
    char line[sizeof g_HoverLabelText + 2];
    std::snprintf(line, sizeof line, " %s ", g_HoverLabelText);
    int x = GUI_GetWindowX(window);
    const int width = FNT_TextWidth(line, kLabelFont);
    if (x + width > 640)
        x = 640 - width;
    FNT_DrawText(line, x, GUI_GetWindowY(window), kAlignLeftOpaque, kLabelFont);
}

void HUD_ForgetWindows() {
    for (int32_t* w : {&g_EyeballWindow, &g_RadarWindow, &g_PanelWindow, &g_ObjectBoxWindow, &g_SelectorWindow,
                       &g_RadarItem, &g_ControlButton, &g_MusicButton, &g_SoundButton, &g_RadarToggle, &g_UseButton,
                       &g_DropButton, &g_SelectorIcon})
        *w = -1;
    for (int32_t& it : g_EyeballItems)
        it = -1;
    for (int i = 0; i < 4; ++i)
        g_FaceItems[i] = g_ObjectButtons[i] = -1;
    for (int32_t& it : g_ObjectSlotItems)
        it = -1;
    for (int32_t& it : g_SelectorBars)
        it = -1;
    g_ObjectBoxSlot = -1;
    g_HoverLabelWanted = 0;
    g_HoverLabelText[0] = '\0';
}
