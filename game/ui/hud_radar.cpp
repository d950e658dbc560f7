// The eyeball and the radar windows in the top right corner, and the full-screen location map.
// The eyeball shows the camera heading as one of 64 rotation frames. The radar draws the level's
// location map through the view's mapping, its frame, and the blips of the world's radar entries
// inside a circle of radius 50; clicking it shows the whole map with the same blips and halts the
// level until the next click.
#include "common/match.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_blit.h"
#include "ui/hud_flow.h"
#include "ui/hud_windows.h"
#include "ui/img.h"
#include "engine/rnd_bitmap.h"

int32_t g_EyeballWindow = -1;
int32_t g_RadarWindow = -1;
int32_t g_EyeballItems[3] = {-1, -1, -1};
int32_t g_RadarItem = -1;
int32_t g_RadarZoom;
int32_t g_BlipPhase[5];

namespace {

constexpr int kBlipWidth = 12, kBlipHeight = 14;
// The holder row of each radar class: green, flashing, blue, red, magenta.
constexpr int kBlipRowOfClass[HUD_BLIP_CLASSES] = {2, 4, 0, 3, 1};

ImageHolder* BlipPicture(int radarClass) {
    const int c = HUD_BlipClass(radarClass);
    return &g_ImgRadarBlips[kBlipRowOfClass[c]][g_BlipPhase[c] % IMG_BLIP_FRAMES];
}

void AdvanceBlipPhases() {
    for (int32_t& phase : g_BlipPhase)
        phase = phase >= 6 ? 0 : phase + 1;
}

// Class-1 blips show in a network game only.
bool ClassShown(int radarClass) {
    return HUD_BlipClass(radarClass) != 1 || g_Match.mpGameRunning;
}

int CountSelected() {
    int n = 0;
    for (const TeamSlot& t : g_TeamSlots)
        n += t.selected ? 1 : 0;
    return n;
}

int MakeRadarItem(int window, int kind, int x, int y, int hw, int hh, int event, GuiItemEventCallback click,
             GuiItemDrawCallback draw) {
    return GUI_CreateClickItem(kind, window, x, y, hw, hh, click, draw, event);
}

void NullItemDraw(int, int) {}

// The picture mapping of the small radar: the location map's pixels under the radar's rectangle,
// placed so that every blip lies on the part of the map where its character stands, as on the
// full-screen map. The world's three mapping points are the map points (x, z) at the rectangle's
// top-left, top-right and bottom-left corners taken with z growing down the rectangle, while the
// blips are drawn with z growing up the radar; and the picture counts z up from its content's
// bottom row (row 256 - emptyRows - z, the full-screen map's rule), while the mapped blit reads
// its source rows from the top. Handed to the blit as they are, the points show the ground of the
// place mirrored about the map's middle row. So here z is turned to grow up the radar about the
// world's centre point, that centre goes under the radar item's centre (where the reference
// point's blip is drawn, 2 pixels above the rectangle's centre), and z becomes the picture's row.
// The blit takes source pixel round(u), round(v) at each destination pixel's corner; the half
// pixels below make that pixel floor(x), 256 - emptyRows - floor(z) for the map point (x, z).
BitmapMapping RadarPictureMapping(const float m[6], const DesignRect& rect, int centreX, int centreY,
                                  int emptyRows) {
    const float centreU = (m[2] + m[4]) / 2, centreZ = (m[3] + m[5]) / 2;
    // Map units per design pixel across and down the rectangle, z growing up the radar.
    const float acrossX = (m[2] - m[0]) / float(rect.width), acrossZ = -(m[3] - m[1]) / float(rect.width);
    const float downX = (m[4] - m[0]) / float(rect.height), downZ = -(m[5] - m[1]) / float(rect.height);
    const float bottomRow = float(256 - emptyRows) + 0.5f;
    auto at = [&](int px, int py, float* u, float* v) {
        const float dx = float(px - centreX), dy = float(py - centreY);
        *u = centreU + dx * acrossX + dy * downX - 0.5f;
        *v = bottomRow - (centreZ + dx * acrossZ + dy * downZ);
    };
    BitmapMapping mapping{};
    at(rect.x, rect.y, &mapping.topLeftU, &mapping.topLeftV);
    at(rect.x + rect.width, rect.y, &mapping.topRightU, &mapping.topRightV);
    at(rect.x, rect.y + rect.height, &mapping.bottomLeftU, &mapping.bottomLeftV);
    return mapping;
}

}  // namespace

int HUD_EyeballFrame(float heading) {
    float a = 360.0f - heading;
    if (a < 0.0f || a > 359.0f)
        a = 0.0f;
    return static_cast<int>(a * 0.17699115044247787);
}

int HUD_BlipClass(int radarClass) {
    return radarClass >= 0 && radarClass < HUD_BLIP_CLASSES ? radarClass : 0;
}

int HUD_InRadarCircle(int ox, int oy) {
    // Strictly inside: a blip at distance 50 lies on the radar's rim and is not drawn.
    return ox * ox + oy * oy < 2500 ? 1 : 0;
}

int HUD_BuildEyeballWindow() {
    HUD_DestroyEyeballWindow();
    g_EyeballWindow = GUI_CreateWindow(GUI_SHAPE_ELLIPSE);
    if (g_EyeballWindow == -1)
        return 0;
    GUI_SetWindowPos(g_EyeballWindow, 610, 30);
    GUI_SetWindowSize(g_EyeballWindow, 26, 26);
    GUI_ShowWindow(g_EyeballWindow);
    g_EyeballItems[0] = MakeRadarItem(g_EyeballWindow, GUI_ITEM_ELLIPSE, 0, 0, 26, 26, 0, GUI_NullCallback, HUD_DrawEyeball);
    g_EyeballItems[1] = MakeRadarItem(g_EyeballWindow, GUI_ITEM_RECT, 93, 20, 17, 5, 0, GUI_NullCallback, NullItemDraw);
    g_EyeballItems[2] = MakeRadarItem(g_EyeballWindow, GUI_ITEM_RECT, 88, -7, 25, 7, 0, GUI_NullCallback, NullItemDraw);
    for (int32_t it : g_EyeballItems)
        if (it == -1) {
            HUD_DestroyEyeballWindow();
            return 0;
        }
    return 1;
}

int HUD_DestroyEyeballWindow() {
    for (int32_t& it : g_EyeballItems) {
        if (it != -1)
            GUI_DestroyItem(it);
        it = -1;
    }
    if (g_EyeballWindow != -1)
        GUI_DestroyWindow(g_EyeballWindow);
    g_EyeballWindow = -1;
    return 1;
}

int HUD_BuildRadarWindow() {
    HUD_DestroyRadarWindow();
    g_RadarWindow = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (g_RadarWindow == -1)
        return 0;
    GUI_SetWindowPos(g_RadarWindow, 560, 73);
    GUI_SetWindowSize(g_RadarWindow, 80, 73);
    GUI_ShowWindow(g_RadarWindow);
    GUI_SetWindowDrawCallback(g_RadarWindow, HUD_DrawRadarWindow);
    g_RadarItem = MakeRadarItem(g_RadarWindow, GUI_ITEM_ELLIPSE, 25, -18, 55, 55, GUI_EVENT_LEFT, HUD_ClickRadar,
                           HUD_DrawRadarMap);
    if (g_RadarItem == -1) {
        HUD_DestroyRadarWindow();
        return 0;
    }
    const int32_t phases[HUD_BLIP_CLASSES] = {0, 2, 4, 6, 0};
    for (int c = 0; c < HUD_BLIP_CLASSES; ++c)
        g_BlipPhase[c] = phases[c];
    return 1;
}

int HUD_DestroyRadarWindow() {
    if (g_RadarItem != -1)
        GUI_DestroyItem(g_RadarItem);
    g_RadarItem = -1;
    if (g_RadarWindow != -1)
        GUI_DestroyWindow(g_RadarWindow);
    g_RadarWindow = -1;
    return 1;
}

void HUD_DrawEyeball(int item, int) {
    const int frame = HUD_EyeballFrame(static_cast<float>(g_RadarView.heading));
    HUD_Blit(&g_ImgEyeball[frame], GUI_ItemScreenX(item) - 26, GUI_ItemScreenY(item) - 26, 52, 52, true);
}

void HUD_DrawRadarWindow(int window) {
    const int x = GUI_GetWindowX(window), y = GUI_GetWindowY(window);
    const int w = GUI_GetWindowWidth(window), h = GUI_GetWindowHeight(window);
    const int left = x - w, top = y - h;
    if (Bitmap* map = g_ImgLocationMap[0].bitmap) {
        DesignRect rect{left + 50, top + 2, 2 * w - 50, 2 * h - 36};
        int emptyRows = 0, emptyCols = 0;
        HUD_MeasureMapBorder(&emptyRows, &emptyCols);
        const BitmapMapping mapping = RadarPictureMapping(g_RadarView.mapping, rect, x + 25, y - 18, emptyRows);
        DSP_BlitBitmapMapped(&rect, map, &mapping);
    }
    HUD_Blit(&g_ImgIngameWindows[0], left, top, 2 * w, 2 * h, true);
    if (CountSelected() > 1) {
        g_RadarBlips = 0;
        return;
    }
    g_RadarBlips = 1;
    if (!g_RadarZoom)
        AdvanceBlipPhases();
    for (int i = 0; i < g_RadarView.count && i < HUD_RADAR_ENTRIES; ++i) {
        const int ox = g_RadarView.entries[i][0], radarClass = g_RadarView.entries[i][1], oy = g_RadarView.entries[i][2];
        if (!HUD_InRadarCircle(ox, oy) || !ClassShown(radarClass))
            continue;
        HUD_Blit(BlipPicture(radarClass), x + 19 - ox, y - 25 - oy, kBlipWidth, kBlipHeight, true);
    }
}

void HUD_MeasureMapBorder(int* emptyRows, int* emptyCols) {
    Bitmap* map = g_ImgLocationMap[1].bitmap;
    int rows = 0, cols = 0;
    if (map) {
        while (rows < 100 && DSP_ReadBitmapPixel(map, 128, 255 - rows) == 0)
            ++rows;
        while (cols < 100 && DSP_ReadBitmapPixel(map, 255 - cols, 128) == 0)
            ++cols;
    }
    *emptyRows = rows;
    *emptyCols = cols;
}

void HUD_DrawRadarMap(int, int) {
    if (!g_RadarZoom)
        return;
    AdvanceBlipPhases();
    int rows = 0, cols = 0;
    HUD_MeasureMapBorder(&rows, &cols);
    // The map's content centred on (320, 200).
    const int left = 192 + cols / 2, top = 72 + rows / 2;
    HUD_Blit(&g_ImgLocationMap[1], left, top, 256, 256, true);
    // The map table's entries are laid out as the radar entries: {x, class, y}.
    for (int i = 0; i < g_RadarView.count && i < HUD_RADAR_ENTRIES; ++i) {
        const int px = left + g_RadarView.map[i][0];
        const int py = 328 + rows / 2 - rows - g_RadarView.map[i][2];
        const int radarClass = g_RadarView.entries[i][1];
        if (px < 193 || px >= 448 || py < 73 || py >= 328 || !ClassShown(radarClass))
            continue;
        HUD_Blit(BlipPicture(radarClass), px - 6, py - 7, kBlipWidth, kBlipHeight, true);
    }
}

void HUD_ClickRadar() {
    HUD_PlayRandomClick();
    if (!g_RadarZoom) {
        g_RadarZoom = 1;
        g_Match.halted = 1;
        return;
    }
    // The map reached over the border of a smaller view.
    if (g_ViewShrunk)
        g_ViewBorderRedraw = 3;
    g_RadarZoom = 0;
    g_Match.halted = 0;
}
