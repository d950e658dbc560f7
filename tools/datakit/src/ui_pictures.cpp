// The demo install's interface pictures: placeholder art of the sizes the screens draw (menu
// backgrounds 640 x 480, pointers 32 x 32, the quit dialog frame 212 x 78, location pictures and
// buttons, the in-level windows, icons, faces, blips, eyeball frames and location maps) and one glyph picture per character of the four font sets, drawn from the project's own
// 5 x 7 letter shapes. Black (palette entry 0) is the colour key everywhere. Every picture behind
// a screen with clickable items shows each item's outline and a label at its hit region (see
// kHitRegions), so that a person can find where to click.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "datakit/bmp.h"
#include "datakit/demo_steps.h"
#include "datakit/location_map.h"
#include "datakit/map_demo.h"
#include "datakit/ui_pictures.h"
#include "glyph5x7.h"

namespace dk {

namespace {

const std::string kRoot = "/graphics/interface/";

// Palette entries of the interface art. The outline colours are used for nothing else, so that a
// test can find an outline by its colour.
enum : uint8_t {
    kKey = 0, kWhite = 1, kRed = 2, kFrame = 3, kPanel = 4,
    kOutlineButton = 5, kOutlineYes = 6, kOutlineNo = 7,
    kGreen = 8, kBlue = 9, kMagenta = 10, kYellow = 11, kTrough = 12, kAmmo = 13, kLand = 14, kDark = 15,
    kSkyTop = 16,
};

Bmp8 Blank(int w, int h) {
    Bmp8 p(w, h);
    p.palette[kKey] = {0, 0, 0};
    p.palette[kWhite] = {240, 240, 230};
    p.palette[kRed] = {220, 40, 30};
    p.palette[kFrame] = {150, 140, 110};
    p.palette[kPanel] = {40, 50, 45};
    p.palette[kOutlineButton] = {240, 200, 40};
    p.palette[kOutlineYes] = {40, 230, 80};
    p.palette[kOutlineNo] = {250, 110, 200};
    p.palette[kGreen] = {40, 220, 60};
    p.palette[kBlue] = {60, 110, 250};
    p.palette[kMagenta] = {230, 60, 230};
    p.palette[kYellow] = {250, 240, 60};
    p.palette[kTrough] = {20, 22, 24};
    p.palette[kAmmo] = {240, 160, 40};
    p.palette[kLand] = {70, 120, 60};
    p.palette[kDark] = {30, 36, 32};
    for (int i = 0; i < 64; ++i)  // a dusk gradient for the backgrounds
        p.palette[size_t(kSkyTop + i)] = {uint8_t(10 + i), uint8_t(8 + i / 2), uint8_t(40 + i * 2)};
    return p;
}

void Fill(Bmp8& p, int x0, int y0, int w, int h, uint8_t c) {
    for (int y = y0; y < y0 + h && y < p.height; ++y)
        for (int x = x0; x < x0 + w && x < p.width; ++x)
            if (x >= 0 && y >= 0)
                p.at(x, y) = c;
}

// A border `t` pixels thick along the picture's four edges.
void Border(Bmp8& p, int t, uint8_t c) {
    Fill(p, 0, 0, p.width, t, c);
    Fill(p, 0, p.height - t, p.width, t, c);
    Fill(p, 0, 0, t, p.height, c);
    Fill(p, p.width - t, 0, t, p.height, c);
}

// Where the art writes a rectangle's label, so that it stands clear of the words the screen draws
// over the picture: at the right end inside the outline (the default), outside to the left of
// it, centred along its bottom edge inside it, on its top edge at the left (a tab over the border,
// for rows of touching buttons whose two text lines fill them), or centred above it.
enum class LabelAt : uint8_t { kRightEnd, kLeftOutside, kBottom, kTopEdge, kAbove };

// A clickable item of an interface picture: its hit region in the picture's pixels (centre and
// half extents, as the screen's toolkit item has them), its shape, the label the art writes and
// where (inside an ellipse: always at its centre). A label names what a click on the item does,
// in the words the screen draws there; an item whose screen text is a value (a switch's state,
// the display mode, a name) goes without one.
struct HitRegion {
    int cx, cy, hw, hh;
    bool ellipse;
    uint8_t colour;
    const char* label;
    LabelAt at = LabelAt::kRightEnd;
};
struct PictureRegions {
    const char* picture;  // below the interface root
    const HitRegion* regions;
    int count;
    // Outlines one pixel wide on the region's boundary, for screens whose own texts start right
    // at a region's edge (the menus' button texts), so that the texts stand clear of them.
    bool thin = false;
};

// The main menu's four buttons on MENUBACK.BMP, drawn at (0, 0): the menu window stands at the
// screen's centre (320, 240) and each button at (-30, 70 + 50 i) from it with half extents 290 x 20.
constexpr HitRegion kMainMenuRegions[] = {
    {290, 310, 290, 20, false, kOutlineButton, "SINGLE PLAYER"},
    {290, 360, 290, 20, false, kOutlineButton, "MULTIPLAYER"},
    {290, 410, 290, 20, false, kOutlineButton, "OPTIONS"},
    {290, 460, 290, 20, false, kOutlineButton, "EXIT"},
};
// The multiplayer menu's three buttons on MPM.BMP: (-30, 120 + 50 i) from the screen's centre,
// half extents 290 x 20.
constexpr HitRegion kMultiMenuRegions[] = {
    {290, 360, 290, 20, false, kOutlineButton, "HOST A GAME"},
    {290, 410, 290, 20, false, kOutlineButton, "JOIN A GAME"},
    {290, 460, 290, 20, false, kOutlineButton, "BACK"},
};
// The quit dialog's frame CB.BMP (212 x 78, the dialog's half extents 106 x 39): "yes" and "no"
// are ellipses 21 and 69 pixels right of the dialog's centre with half extents 18 x 15.
constexpr HitRegion kQuitDialogRegions[] = {
    {106 + 21, 39, 18, 15, true, kOutlineYes, "YES"},
    {106 + 69, 39, 18, 15, true, kOutlineNo, "NO"},
};
// The team panel CBF.BMP (640 x 72, drawn at (0, 408); the panel window's centre (320, 444) is
// (320, 36) in it): four faces, four object buttons, the centre button and three small buttons.
constexpr HitRegion kPanelRegions[] = {
    {320 - 300, 36, 15, 14, true, kOutlineButton, "1"},
    {320 - 164, 36, 15, 14, true, kOutlineButton, "2"},
    {320 + 164, 36, 15, 14, true, kOutlineButton, "3"},
    {320 + 300, 35, 15, 14, true, kOutlineButton, "4"},
    {320 - 234, 34, 44, 15, true, kOutlineYes, "ITEMS"},
    {320 - 99, 34, 44, 15, true, kOutlineYes, "ITEMS"},
    {320 + 99, 34, 44, 15, true, kOutlineYes, "ITEMS"},
    {320 + 235, 34, 44, 15, true, kOutlineYes, "ITEMS"},
    {320, 30, 38, 10, false, kOutlineNo, ""},
    {320 - 32, 60, 14, 10, true, kOutlineButton, ""},
    {320 + 32, 60, 14, 10, true, kOutlineButton, ""},
    {320, 60, 14, 10, true, kOutlineButton, ""},
};
// The radar frame RA.BMP (160 x 146, the window's half size 80 x 73): the radar item, an ellipse
// 25 right of and 18 above the centre.
constexpr HitRegion kRadarRegions[] = {
    {80 + 25, 73 - 18, 55, 55, true, kOutlineButton, "MAP"},
};
// The object box WOB.BMP (260 x 230, half size 130 x 115): use and drop, the nine entries.
constexpr HitRegion kObjectBoxRegions[] = {
    {131, 83, 18, 15, true, kOutlineYes, "USE"},    {131, 126, 18, 15, true, kOutlineNo, "DROP"},
    {76, 187, 43, 16, true, kOutlineButton, "0"},   {68, 147, 43, 16, true, kOutlineButton, "1"},
    {68, 107, 43, 16, true, kOutlineButton, "2"},   {68, 67, 43, 16, true, kOutlineButton, "3"},
    {129, 34, 43, 16, true, kOutlineButton, "4"},   {188, 67, 43, 16, true, kOutlineButton, "5"},
    {188, 107, 43, 16, true, kOutlineButton, "6"},  {188, 147, 43, 16, true, kOutlineButton, "7"},
    {180, 187, 43, 16, true, kOutlineButton, "8"},
};
// The selector IDB.BMP (274 x 76, half size 137 x 38): its 16 bars (the mode icon takes no click).
constexpr HitRegion kSelectorRegions[] = {
    {107, 35, 5, 20, false, kOutlineButton, ""},  {116, 35, 5, 20, false, kOutlineButton, ""},
    {125, 35, 5, 20, false, kOutlineButton, ""},  {134, 35, 5, 20, false, kOutlineButton, ""},
    {143, 35, 5, 20, false, kOutlineButton, ""},  {152, 35, 5, 20, false, kOutlineButton, ""},
    {161, 35, 5, 20, false, kOutlineButton, ""},  {170, 35, 5, 20, false, kOutlineButton, ""},
    {179, 35, 5, 20, false, kOutlineButton, ""},  {188, 35, 5, 20, false, kOutlineButton, ""},
    {197, 35, 5, 20, false, kOutlineButton, ""},  {206, 35, 5, 20, false, kOutlineButton, ""},
    {215, 35, 5, 20, false, kOutlineButton, ""},  {224, 35, 5, 20, false, kOutlineButton, ""},
    {233, 35, 5, 20, false, kOutlineButton, ""},  {242, 35, 5, 20, false, kOutlineButton, ""},
};
// The options screen's clickable items on OM.BMP, drawn at (0, 0): the window covers the design
// space, so each item stands at (320, 240) plus its offset; the 16 volume ticks at the end. The
// screen centres each setting's name in its item, so the art writes the name outside to the left;
// the values (on or off, the display mode, the player's name) go without a label.
constexpr HitRegion kOptionsRegions[] = {
    {210, 42, 120, 10, false, kOutlineButton, "DISPLAY", LabelAt::kLeftOutside},
    {455, 42, 95, 10, false, kOutlineButton, ""},
    {210, 67, 120, 10, false, kOutlineButton, "LEVEL MOVIES", LabelAt::kLeftOutside},
    {390, 67, 30, 10, false, kOutlineButton, ""},
    {210, 117, 120, 10, false, kOutlineButton, "CD MUSIC", LabelAt::kLeftOutside},
    {390, 117, 30, 10, false, kOutlineButton, ""},
    {210, 142, 120, 10, false, kOutlineButton, "EDGE SCROLL", LabelAt::kLeftOutside},
    {390, 142, 30, 10, false, kOutlineButton, ""},
    {210, 167, 120, 10, false, kOutlineButton, "KEYS", LabelAt::kLeftOutside},
    {210, 192, 120, 10, false, kOutlineButton, "CREDITS", LabelAt::kLeftOutside},
    {430, 267, 200, 10, false, kOutlineButton, ""},
    {210, 317, 120, 10, false, kOutlineButton, "FOG", LabelAt::kLeftOutside},
    {390, 317, 30, 10, false, kOutlineButton, ""},
    {210, 342, 120, 10, false, kOutlineButton, "WORLD LIGHTING", LabelAt::kLeftOutside},
    {390, 342, 30, 10, false, kOutlineButton, ""},
    {210, 367, 120, 10, false, kOutlineButton, "MODEL LIGHTING", LabelAt::kLeftOutside},
    {390, 367, 30, 10, false, kOutlineButton, ""},
    {100, 460, 100, 20, false, kOutlineYes, "DONE"},
    {365, 92, 5, 10, false, kOutlineNo, ""},
    {375, 92, 5, 10, false, kOutlineNo, ""},
    {385, 92, 5, 10, false, kOutlineNo, ""},
    {395, 92, 5, 10, false, kOutlineNo, ""},
    {405, 92, 5, 10, false, kOutlineNo, ""},
    {415, 92, 5, 10, false, kOutlineNo, ""},
    {425, 92, 5, 10, false, kOutlineNo, ""},
    {435, 92, 5, 10, false, kOutlineNo, ""},
    {445, 92, 5, 10, false, kOutlineNo, ""},
    {455, 92, 5, 10, false, kOutlineNo, ""},
    {465, 92, 5, 10, false, kOutlineNo, ""},
    {475, 92, 5, 10, false, kOutlineNo, ""},
    {485, 92, 5, 10, false, kOutlineNo, ""},
    {495, 92, 5, 10, false, kOutlineNo, ""},
    {505, 92, 5, 10, false, kOutlineNo, ""},
    {515, 92, 5, 10, false, kOutlineNo, ""},
};
// The key configuration screen's save, defaults and back buttons and its 18 key buttons on
// CKM.BMP (window centred on the design space, as the options). A key button's two lines (the
// function and its key) fill it and the buttons touch, so the function's name stands on the
// button's top edge.
constexpr HitRegion kKeyConfigRegions[] = {
    {130, 45, 90, 20, false, kOutlineYes, "SAVE KEYS", LabelAt::kTopEdge},
    {510, 45, 90, 20, false, kOutlineNo, "DEFAULT KEYS", LabelAt::kTopEdge},
    {100, 460, 100, 20, false, kOutlineYes, "BACK"},
    {110, 100, 90, 20, false, kOutlineButton, "PAUSE", LabelAt::kTopEdge},
    {110, 180, 90, 20, false, kOutlineButton, "RADAR OR EYEBALL", LabelAt::kTopEdge},
    {110, 220, 90, 20, false, kOutlineButton, "KICK", LabelAt::kTopEdge},
    {110, 260, 90, 20, false, kOutlineButton, "PAN LEFT", LabelAt::kTopEdge},
    {110, 300, 90, 20, false, kOutlineButton, "PAN RIGHT", LabelAt::kTopEdge},
    {110, 340, 90, 20, false, kOutlineButton, "DIRECT CONTROL", LabelAt::kTopEdge},
    {290, 180, 90, 20, false, kOutlineButton, "OBJECT BOX", LabelAt::kTopEdge},
    {290, 220, 90, 20, false, kOutlineButton, "USE", LabelAt::kTopEdge},
    {290, 260, 90, 20, false, kOutlineButton, "PAN UP", LabelAt::kTopEdge},
    {290, 300, 90, 20, false, kOutlineButton, "PAN DOWN", LabelAt::kTopEdge},
    {290, 340, 90, 20, false, kOutlineButton, "DROP ITEM", LabelAt::kTopEdge},
    {530, 140, 90, 20, false, kOutlineButton, "TURN LEFT", LabelAt::kTopEdge},
    {530, 180, 90, 20, false, kOutlineButton, "TURN RIGHT", LabelAt::kTopEdge},
    {530, 220, 90, 20, false, kOutlineButton, "FORWARD", LabelAt::kTopEdge},
    {530, 260, 90, 20, false, kOutlineButton, "STEP BACK", LabelAt::kTopEdge},
    {530, 300, 90, 20, false, kOutlineButton, "ATTACK", LabelAt::kTopEdge},
    {530, 340, 90, 20, false, kOutlineButton, "RUN", LabelAt::kTopEdge},
    {530, 380, 90, 20, false, kOutlineButton, "PUSH", LabelAt::kTopEdge},
};
// The language screen's five buttons on SLM.BMP (drawn over the whole screen; the window is the
// band of half size 240 x 45 at the centre); the screen writes each language's name across its
// button, the art above it.
constexpr HitRegion kLanguageRegions[] = {
    {190, 240, 32, 32, false, kOutlineButton, "ENGLISH", LabelAt::kAbove},
    {259, 240, 32, 32, false, kOutlineButton, "NORWEGIAN", LabelAt::kAbove},
    {328, 240, 32, 32, false, kOutlineButton, "FRENCH", LabelAt::kAbove},
    {397, 240, 32, 32, false, kOutlineButton, "SPANISH", LabelAt::kAbove},
    {466, 240, 32, 32, false, kOutlineButton, "ITALIAN", LabelAt::kAbove},
};
// The load and save screen's ten slots, back, and the question's yes and no on LSGM.BMP (the
// question's line takes no click). A used slot shows its location picture and time over the whole
// item: its label stands above it.
constexpr HitRegion kLoadSaveRegions[] = {
    {66, 110, 62, 83, false, kOutlineButton, "SLOT 0", LabelAt::kAbove},
    {193, 110, 62, 83, false, kOutlineButton, "SLOT 1", LabelAt::kAbove},
    {320, 110, 62, 83, false, kOutlineButton, "SLOT 2", LabelAt::kAbove},
    {447, 110, 62, 83, false, kOutlineButton, "SLOT 3", LabelAt::kAbove},
    {574, 110, 62, 83, false, kOutlineButton, "SLOT 4", LabelAt::kAbove},
    {66, 290, 62, 83, false, kOutlineButton, "SLOT 5", LabelAt::kAbove},
    {193, 290, 62, 83, false, kOutlineButton, "SLOT 6", LabelAt::kAbove},
    {320, 290, 62, 83, false, kOutlineButton, "SLOT 7", LabelAt::kAbove},
    {447, 290, 62, 83, false, kOutlineButton, "SLOT 8", LabelAt::kAbove},
    {574, 290, 62, 83, false, kOutlineButton, "SLOT 9", LabelAt::kAbove},
    {180, 460, 180, 20, false, kOutlineYes, "BACK"},
    {590, 460, 40, 10, false, kOutlineYes, "YES"},
    {500, 460, 40, 10, false, kOutlineNo, "NO"},
};
// The level-select map ISLAND.BMP (drawn at (0, 0); the map window's centre is (320, 240)): the
// view, load, quit, save and start buttons and the 13 location buttons (the picture panel and the
// description box take no click) (ellipses, labelled with their level ids). The buttons' own texts fill their
// middle, so their labels stand along their bottom edges.
constexpr HitRegion kLevelMapRegions[] = {
    {590, 240 - 151, 42, 28, false, kOutlineButton, "TEAM VIEW", LabelAt::kBottom},
    {590, 240 - 79, 42, 28, false, kOutlineButton, "LOAD A GAME", LabelAt::kBottom},
    {590, 240 - 8, 42, 28, false, kOutlineButton, "QUIT TO MENU", LabelAt::kBottom},
    {590, 240 + 61, 42, 28, false, kOutlineButton, "SAVE THE GAME", LabelAt::kBottom},
    {590, 240 + 200, 42, 28, false, kOutlineYes, "START", LabelAt::kBottom},
    {320 + 147, 240 - 107, 30, 15, true, kOutlineButton, "5"},
    {320 + 128, 240 - 64, 30, 15, true, kOutlineButton, "0"},
    {320 - 95, 240 - 73, 30, 15, true, kOutlineButton, "10"},
    {320 + 61, 240 - 35, 30, 15, true, kOutlineButton, "6"},
    {320 + 38, 240 - 63, 30, 15, true, kOutlineButton, "7"},
    {320 + 120, 240 - 20, 30, 15, true, kOutlineButton, "2"},
    {320 + 63, 240 - 1, 30, 15, true, kOutlineButton, "1"},
    {320 - 9, 240 + 29, 30, 15, true, kOutlineButton, "9"},
    {320 - 157, 240 - 20, 30, 15, true, kOutlineButton, "12"},
    {320 - 80, 240 - 43, 30, 15, true, kOutlineButton, "15"},
    {320 - 78, 240 - 11, 30, 15, true, kOutlineButton, "13"},
    {320 - 25, 240 - 65, 30, 15, true, kOutlineButton, "14"},
    {320 + 74, 240 + 31, 30, 15, true, kOutlineButton, "4"},
};
// The in-level confirm window CB.BMP (212 x 78): its yes and no buttons.
constexpr HitRegion kConfirmRegions[] = {
    {106 + 21, 39, 18, 15, true, kOutlineYes, "YES"},
    {106 + 69, 39, 18, 15, true, kOutlineNo, "NO"},
};
// The host's game set-up screen on MPGCM.BMP (window centred on the design space): back, the
// four settings' down and up arrows (the screen writes "<<" and ">>" in them), the traps switch
// (its state is the screen's text) and start.
constexpr HitRegion kGameSetupRegions[] = {
    {200, 460, 200, 20, false, kOutlineNo, "BACK"},
    {210, 15, 20, 10, false, kOutlineButton, ""},   {610, 15, 20, 10, false, kOutlineButton, ""},
    {210, 40, 20, 10, false, kOutlineButton, ""},   {610, 40, 20, 10, false, kOutlineButton, ""},
    {210, 65, 20, 10, false, kOutlineButton, ""},   {610, 65, 20, 10, false, kOutlineButton, ""},
    {210, 90, 20, 10, false, kOutlineButton, ""},   {610, 90, 20, 10, false, kOutlineButton, ""},
    {410, 115, 220, 10, false, kOutlineButton, ""},
    {580, 460, 50, 20, false, kOutlineYes, "START", LabelAt::kAbove},
};
// The joining player's staging screen on MPTLM.BMP: back, the previous and next game, join or
// leave (the screen's text is the state) and the session's player list, which joins it too.
constexpr HitRegion kStagingRegions[] = {
    {200, 460, 200, 20, false, kOutlineNo, "BACK"},
    {320, 20, 200, 10, false, kOutlineButton, "PREVIOUS GAME"},
    {40, 70, 30, 10, false, kOutlineYes, ""},
    {355, 100, 275, 40, false, kOutlineYes, ""},
    {320, 155, 200, 10, false, kOutlineButton, "NEXT GAME"},
};
// The character selection on MPCSM.BMP: back, the 54 portraits (six a row, 50 pixels apart, rows
// 45 apart), the information box's scroll bars, the four team slots and ready. Portraits and
// slots show faces, the art no words.
struct CharSelectTable {
    HitRegion r[62];
};
constexpr CharSelectTable CharSelectRegions() {
    CharSelectTable t{};
    int n = 0;
    t.r[n++] = {150, 460, 150, 20, false, kOutlineNo, "BACK"};
    for (int c = 0; c < 54; ++c)
        t.r[n++] = {30 + 50 * (c % 6), 30 + 45 * (c / 6), 20, 20, false, kOutlineButton, ""};
    t.r[n++] = {625, 45, 5, 35, false, kOutlineButton, ""};
    t.r[n++] = {625, 115, 5, 35, false, kOutlineButton, ""};
    for (int k = 0; k < 4; ++k)
        t.r[n++] = {375 + 70 * k, 190, 30, 25, false, kOutlineButton, ""};
    t.r[n++] = {560, 460, 70, 20, false, kOutlineYes, "READY"};
    return t;
}
constexpr CharSelectTable kCharSelectTable = CharSelectRegions();
// The team status screen on CHARSEL.BMP (window centred on the design space): the four squad
// places, the information panel's scroll bars and carry on. The candidate places move with the
// number of candidates in a row; their outline is in the portrait frames the screen draws round
// each (kCandidateRegions).
constexpr HitRegion kTeamStatusRegions[] = {
    {75, 380, 40, 40, false, kOutlineButton, ""},
    {165, 380, 40, 40, false, kOutlineButton, ""},
    {255, 380, 40, 40, false, kOutlineButton, ""},
    {345, 380, 40, 40, false, kOutlineButton, ""},
    {625, 158, 5, 82, false, kOutlineButton, ""},
    {625, 322, 5, 82, false, kOutlineButton, ""},
    {320, 450, 70, 20, false, kOutlineYes, "CARRY ON", LabelAt::kLeftOutside},
};
// The portrait frames CHARSEL.BMP and CHARSEL2.BMP of the icons (91 x 90), drawn from 44 left of
// and 43 above a place's centre: the place's hit region, 40 pixels each way.
constexpr HitRegion kCandidateRegions[] = {
    {44, 43, 40, 40, false, kOutlineButton, ""},
};
// Every interface picture behind a screen with clickable items. A screen that gets built adds
// its pictures here.
constexpr PictureRegions kHitRegions[] = {
    {"outgame/backgrounds/menuback.bmp", kMainMenuRegions, int(std::size(kMainMenuRegions)), true},
    {"outgame/backgrounds/mpm.bmp", kMultiMenuRegions, int(std::size(kMultiMenuRegions)), true},
    {"outgame/backgrounds/om.bmp", kOptionsRegions, int(std::size(kOptionsRegions))},
    {"outgame/backgrounds/ckm.bmp", kKeyConfigRegions, int(std::size(kKeyConfigRegions))},
    {"outgame/backgrounds/slm.bmp", kLanguageRegions, int(std::size(kLanguageRegions))},
    {"outgame/backgrounds/lsgm.bmp", kLoadSaveRegions, int(std::size(kLoadSaveRegions))},
    {"outgame/icons/cb.bmp", kQuitDialogRegions, int(std::size(kQuitDialogRegions))},
    {"ingame/windows/cbf.bmp", kPanelRegions, int(std::size(kPanelRegions))},
    {"ingame/windows/ra.bmp", kRadarRegions, int(std::size(kRadarRegions))},
    {"ingame/windows/wob.bmp", kObjectBoxRegions, int(std::size(kObjectBoxRegions))},
    {"ingame/windows/idb.bmp", kSelectorRegions, int(std::size(kSelectorRegions))},
    {"outgame/backgrounds/island.bmp", kLevelMapRegions, int(std::size(kLevelMapRegions)), true},
    {"ingame/windows/cb.bmp", kConfirmRegions, int(std::size(kConfirmRegions))},
    {"outgame/backgrounds/mpgcm.bmp", kGameSetupRegions, int(std::size(kGameSetupRegions))},
    {"outgame/backgrounds/mptlm.bmp", kStagingRegions, int(std::size(kStagingRegions))},
    {"outgame/backgrounds/mpcsm.bmp", kCharSelectTable.r, int(std::size(kCharSelectTable.r))},
    {"outgame/backgrounds/charsel.bmp", kTeamStatusRegions, int(std::size(kTeamStatusRegions))},
    {"outgame/icons/charsel.bmp", kCandidateRegions, int(std::size(kCandidateRegions))},
    {"outgame/icons/charsel2.bmp", kCandidateRegions, int(std::size(kCandidateRegions))},
};

// Captions of the screens that draw no title of their own: the text, its centre and its scale.
struct Caption {
    const char* picture;
    const char* text;
    int cx, cy, scale;
    uint8_t colour;
};
constexpr Caption kCaptions[] = {
    // Above the information panel, clear of the candidate rows at the left.
    {"outgame/backgrounds/charsel.bmp", "TEAM STATUS", 525, 40, 2, kWhite},
};

// Text in the 5 x 7 shapes, 6 pixels a character, scaled by `scale`, its left end at x and its
// vertical centre at cy.
void DrawLabel(Bmp8& p, const char* text, int x, int cy, int scale, uint8_t colour) {
    const int top = cy - 7 * scale / 2;
    for (const char* c = text; *c; ++c, x += 6 * scale) {
        const Glyph5x7* g = Glyph5x7Of(*c);
        if (!g)
            continue;
        for (int r = 0; r < 7; ++r)
            for (int col = 0; col < 5; ++col)
                if (g->rows[r][col] == '#')
                    Fill(p, x + col * scale, top + r * scale, scale, scale, colour);
    }
}

int LabelWidth(const char* text, int scale) {
    int n = 0;
    while (text[n])
        ++n;
    return n == 0 ? 0 : (6 * n - 1) * scale;
}

// Sets the pixel when it lies inside the picture.
void Plot(Bmp8& p, int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < p.width && y < p.height)
        p.at(x, y) = c;
}

// The left end and vertical centre of a region's label (its letters fill 7 rows around the
// centre).
struct LabelPlace {
    int x, cy;
};
LabelPlace PlaceOfLabel(const HitRegion& r) {
    const int x0 = r.cx - r.hw, y0 = r.cy - r.hh, w = 2 * r.hw, h = 2 * r.hh;
    const int lw = LabelWidth(r.label, 1);
    if (r.ellipse)
        return {r.cx - lw / 2, r.cy};
    switch (r.at) {
    case LabelAt::kLeftOutside: return {x0 - 2 - lw, r.cy};
    case LabelAt::kBottom: return {r.cx - lw / 2, y0 + h - 6};
    case LabelAt::kTopEdge: return {x0 + 6, y0 + 1};
    case LabelAt::kAbove: return {r.cx - lw / 2, y0 - 6};
    case LabelAt::kRightEnd: break;
    }
    return {x0 + w - 8 - lw, r.cy};
}

// A two-pixel outline on the inside of the region's boundary (one pixel when thin), and its
// label. A rectangle's hit region holds both of its edges (centre - half to centre + half), so
// that its outline's outer pixels are the first and the last that a click takes; where the
// region runs past the picture's edge (a menu's bottom button past the screen's), its outline
// runs along that edge.
void DrawRegion(Bmp8& p, const HitRegion& r, bool thin) {
    const LabelPlace at = PlaceOfLabel(r);
    if (!r.ellipse) {
        const int x0 = std::max(r.cx - r.hw, 0), y0 = std::max(r.cy - r.hh, 0);
        const int w = std::min(r.cx + r.hw, p.width - 1) + 1 - x0, h = std::min(r.cy + r.hh, p.height - 1) + 1 - y0;
        const int t = thin ? 1 : 2;
        Fill(p, x0, y0, w, t, r.colour);
        Fill(p, x0, y0 + h - t, w, t, r.colour);
        Fill(p, x0, y0, t, h, r.colour);
        Fill(p, x0 + w - t, y0, t, h, r.colour);
        if (r.at == LabelAt::kTopEdge && *r.label)  // a dark tab that breaks the edge under the label
            Fill(p, at.x - 2, at.cy - 4, LabelWidth(r.label, 1) + 4, 9, kDark);
        DrawLabel(p, r.label, at.x, at.cy, 1, r.colour);
        return;
    }
    // The pixels inside the ellipse whose distance from its edge is under two pixels.
    const int x0 = r.cx - r.hw, y0 = r.cy - r.hh, w = 2 * r.hw, h = 2 * r.hh;
    const double a = r.hw, b = r.hh;
    for (int y = y0; y <= y0 + h; ++y)
        for (int x = x0; x <= x0 + w; ++x) {
            const double dx = x - r.cx, dy = y - r.cy;
            const double outer = dx * dx / (a * a) + dy * dy / (b * b);
            const double ia = a - 2, ib = b - 2;
            const double inner = dx * dx / (ia * ia) + dy * dy / (ib * ib);
            if (outer <= 1.0 && inner > 1.0)
                Plot(p, x, y, r.colour);
        }
    DrawLabel(p, r.label, at.x, at.cy, 1, r.colour);
}

// The picture with its caption and the outlines and labels of its clickable items, when it has
// any.
Bmp8 WithHitRegions(const std::string& name, Bmp8 p) {
    for (const Caption& c : kCaptions)
        if (name == c.picture)
            DrawLabel(p, c.text, c.cx - LabelWidth(c.text, c.scale) / 2, c.cy, c.scale, c.colour);
    for (const PictureRegions& pr : kHitRegions)
        if (name == pr.picture)
            for (int i = 0; i < pr.count; ++i)
                DrawRegion(p, pr.regions[i], pr.thin);
    return p;
}

// A full-screen background: a gradient with a frame and a darker band where buttons stand. The
// menus go without the frame: their buttons reach the screen's left and bottom edges.
Bmp8 Background(int variant, bool framed = true) {
    Bmp8 p = Blank(640, 480);
    for (int y = 0; y < 480; ++y)
        Fill(p, 0, y, 640, 1, uint8_t(kSkyTop + (y * 63 / 479 + variant * 7) % 64));
    if (!framed)
        return p;
    Fill(p, 0, 0, 640, 4, kFrame);
    Fill(p, 0, 476, 640, 4, kFrame);
    Fill(p, 0, 0, 4, 480, kFrame);
    Fill(p, 636, 0, 4, 480, kFrame);
    return p;
}

struct Word {
    char c;
    const char* name;
    int smallWidth;
};
// Punctuation names of every set, and the extras of the "s_" set (widths of the small fonts).
constexpr Word kWords[] = {
    {',', "com", 5},   {'"', "spch", 5},  {'.', "fulls", 3}, {'!', "excla", 3}, {'?', "quest", 9},
    {'-', "hyph", 7},  {'<', "lar", 7},   {'>', "rar", 7},   {'/', "fslsh", 9}, {'\\', "bslsh", 9},
    {'_', "undr", 7},  {'=', "eq", 7},    {'\'', "apos", 5}, {' ', "spce", 5},  {':', "colon", 5},
};
constexpr Word kExtraWords[] = {
    {'$', "doll", 8}, {'%', "perc", 9}, {'^', "upar", 7}, {'*', "star", 7}, {'(', "lbrk", 5},
    {')', "rbrk", 5}, {'+', "plus", 7}, {';', "scolon", 5}, {'@', "at", 9},
};

// A glyph picture of w x h with the 5 x 7 shape scaled by (sx, sy), centred.
Bmp8 GlyphPicture(char c, int w, int h, int sx, int sy, uint8_t colour) {
    Bmp8 p = Blank(w, h);
    const Glyph5x7* g = Glyph5x7Of(c);
    if (!g)
        return p;
    const int ox = (w - 5 * sx) / 2, oy = (h - 7 * sy) / 2;
    for (int r = 0; r < 7; ++r)
        for (int col = 0; col < 5; ++col)
            if (g->rows[r][col] == '#')
                Fill(p, ox + col * sx, oy + r * sy, sx, sy, colour);
    return p;
}

struct FontSet {
    const char* prefix;
    int height, upper, lower, digit, other;
    int sx, sy;
    uint8_t colour;
    bool small, extended;
};

bool WriteFont(const std::string& dir, const FontSet& f) {
    const std::string base = dir + kRoot + "fonts/" + f.prefix;
    bool ok = true;
    for (char c = 'A'; c <= 'Z'; ++c) {
        ok &= WriteBmp8(base + std::string(1, char(c - 'A' + 'a')) + ".bmp",
                        GlyphPicture(c, f.upper, f.height, f.sx, f.sy, f.colour));
        const std::string twice(2, char(c - 'A' + 'a'));
        ok &= WriteBmp8(base + twice + ".bmp", GlyphPicture(char(c - 'A' + 'a'), f.lower, f.height,
                                                            f.sx > 1 ? f.sx - 1 : 1, f.sy, f.colour));
    }
    for (char c = '0'; c <= '9'; ++c)
        ok &= WriteBmp8(base + std::string(1, c) + ".bmp", GlyphPicture(c, f.digit, f.height, f.sx, f.sy, f.colour));
    auto words = [&](const Word* list, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const int w = f.small ? list[i].smallWidth : f.other;
            ok &= WriteBmp8(base + list[i].name + ".bmp", GlyphPicture(list[i].c, w, f.height, 1, f.sy, f.colour));
        }
    };
    words(kWords, sizeof kWords / sizeof kWords[0]);
    if (f.extended)
        words(kExtraWords, sizeof kExtraWords / sizeof kExtraWords[0]);
    return ok;
}

Bmp8 Pointer(uint8_t colour, bool blank) {
    Bmp8 p = Blank(32, 32);
    if (blank)
        return p;
    for (int y = 0; y < 20; ++y)  // an arrow: a triangle with its tip at the hot spot
        Fill(p, 0, y, y / 2 + 1, 1, colour);
    Fill(p, 4, 14, 3, 12, colour);
    return p;
}

Bmp8 Labelled(int w, int h, uint8_t colour, const char* label);
Bmp8 Badge(int w, int h, int cx, int cy, int a, int b, uint8_t colour, const char* label);

Bmp8 Framed(int w, int h) {
    Bmp8 p = Blank(w, h);
    Fill(p, 0, 0, w, h, kFrame);
    Fill(p, 3, 3, w - 6, h - 6, kPanel);
    return p;
}

// The locations of the level map, in the order of the pictures' index: the file name, the level
// and the rectangle where the map draws the location's highlight (over its ellipse on the map).
struct MapLocation {
    const char* name;
    int level;
    int hx, hy, hw, hh;
};
constexpr MapLocation kMapLocations[14] = {
    {"airport", 5, 442, 118, 43, 20},  {"grave", 0, 424, 161, 67, 23},    {"dock", 10, 202, 164, 45, 16},
    {"hotel", 7, 336, 166, 33, 22},    {"sport", 6, 351, 192, 54, 24},    {"farm", 2, 422, 210, 41, 15},
    {"town", 1, 365, 234, 39, 13},     {"water", 9, 289, 257, 47, 26},    {"hospital", 12, 136, 208, 52, 21},
    {"factory", 15, 211, 192, 46, 19}, {"labs", 13, 215, 222, 71, 17},    {"secure", 14, 267, 165, 55, 27},
    {"shop", 4, 370, 258, 64, 29},     {"escape", 16, 0, 0, 0, 0},
};

// A location's picture (122 x 124, the map's picture panel and the loading page): a night scene
// over the place's name and its number.
Bmp8 LocationPicture(const MapLocation& l) {
    Bmp8 p = Framed(122, 124);
    for (int y = 3; y < 80; ++y)
        Fill(p, 3, y, 116, 1, uint8_t(kSkyTop + (y - 3) * 40 / 77));
    Fill(p, 3, 80, 116, 41, kLand);
    for (int y = -8; y <= 8; ++y)  // the moon
        for (int x = -8; x <= 8; ++x)
            if (x * x + y * y <= 64)
                Plot(p, 92 + x, 22 + y, kWhite);
    for (int i = 0; i < 5; ++i)  // buildings or stones against the sky, from the name's letters
        Fill(p, 10 + i * 21, 80 - 12 - (l.name[i % 3] * (i + 3)) % 30, 14, 12 + (l.name[i % 3] * (i + 3)) % 30, kDark);
    char upper[16] = {};
    for (int i = 0; l.name[i] && i < 15; ++i)
        upper[i] = char(l.name[i] >= 'a' && l.name[i] <= 'z' ? l.name[i] - 'a' + 'A' : l.name[i]);
    DrawLabel(p, upper, 61 - LabelWidth(upper, 1) / 2, 92, 1, kWhite);
    char number[8];
    std::snprintf(number, sizeof number, "%d", l.level);
    DrawLabel(p, number, 61 - LabelWidth(number, 2) / 2, 108, 2, kYellow);
    return p;
}

// The highlight of a chosen location, drawn opaque over the map: the map's own picture there
// with the location's outline and number lit, so that the number stays readable.
Bmp8 LocationHighlight(const Bmp8& map, const MapLocation& l) {
    Bmp8 p = Blank(l.hw, l.hh);
    for (int y = 0; y < l.hh; ++y)
        for (int x = 0; x < l.hw; ++x) {
            const uint8_t c = map.pixels[size_t(l.hy + y) * size_t(map.width) + size_t(l.hx + x)];
            p.at(x, y) = c == kOutlineButton ? uint8_t(kWhite) : c;
        }
    return p;
}

// The mark of a finished location (54 x 50, drawn with the colour key around the location's
// centre): a green frame with DONE along its top, open in the middle where the number stands.
Bmp8 DoneMark() {
    Bmp8 p = Blank(54, 50);
    Border(p, 2, kGreen);
    DrawLabel(p, "DONE", 27 - LabelWidth("DONE", 1) / 2, 7, 1, kGreen);
    return p;
}

bool LevelMapPictures(const std::string& outgame, int islandVariant) {
    const Bmp8 map = WithHitRegions("outgame/backgrounds/island.bmp", Background(islandVariant));
    bool ok = true;
    for (const MapLocation& l : kMapLocations) {
        ok &= WriteBmp8(outgame + "icons/spics/" + l.name + ".bmp", LocationPicture(l));
        if (l.hw > 0)
            ok &= WriteBmp8(outgame + "icons/locations/" + l.name + ".bmp", LocationHighlight(map, l));
    }
    return ok && WriteBmp8(outgame + "icons/locations/done.bmp", DoneMark());
}

}  // namespace


std::vector<uint32_t> InterfaceOutlineColours() {
    const Bmp8 p = Blank(1, 1);
    std::vector<uint32_t> colours;
    for (uint8_t c : {kOutlineButton, kOutlineYes, kOutlineNo}) {
        const Rgb& rgb = p.palette[c];
        colours.push_back(uint32_t(rgb.r) << 16 | uint32_t(rgb.g) << 8 | rgb.b);
    }
    return colours;
}

std::vector<ArtLabel> InterfaceArtLabels(const std::string& picture) {
    std::vector<ArtLabel> labels;
    for (const PictureRegions& pr : kHitRegions)
        if (picture == pr.picture)
            for (int i = 0; i < pr.count; ++i) {
                const HitRegion& r = pr.regions[i];
                const LabelPlace at = PlaceOfLabel(r);
                const int lw = LabelWidth(r.label, 1);
                labels.push_back({r.label, r.cx - r.hw, r.cy - r.hh, 2 * r.hw + 1, 2 * r.hh + 1, lw ? at.x : 0,
                                  lw ? at.cy - 3 : 0, lw, lw ? 7 : 0});
            }
    return labels;
}

bool DemoInterface(const std::string& dir) {
    bool ok = true;
    const std::string outgame = dir + kRoot + "outgame/";
    const char* backgrounds[] = {"loading", "loadlev", "menuback", "mpm", "om", "ckm", "slm",
                                 "lsgm", "mpgcm", "mptlm", "mpcsm", "charsel", "island"};
    int variant = 0;
    for (const char* b : backgrounds) {
        const bool menu = std::string(b) == "menuback" || std::string(b) == "mpm";
        ok &= WriteBmp8(outgame + "backgrounds/" + b + ".bmp",
                        WithHitRegions(std::string("outgame/backgrounds/") + b + ".bmp", Background(variant++, !menu)));
    }
    const char* pointers[] = {"hand", "handnof", "hourglas", "handar", "handred", "handyell", "handblac", "handblue"};
    ok &= WriteBmp8(dir + kRoot + "pointers/nowt.bmp", Pointer(kWhite, true));
    for (const char* name : pointers)
        ok &= WriteBmp8(dir + kRoot + "pointers/" + name + ".bmp", Pointer(std::string(name) == "handred" ? kRed : kWhite, false));
    // The dead member's face, drawn where the faces are (see the faces below).
    ok &= WriteBmp8(dir + kRoot + "ingame/faces/dead.bmp", Badge(24, 28, 12, 14, 12, 12, kFrame, ""));
    ok &= WriteBmp8(dir + kRoot + "ingame/windows/cb.bmp", WithHitRegions("ingame/windows/cb.bmp", Framed(212, 78)));
    ok &= WriteBmp8(outgame + "icons/cb.bmp", WithHitRegions("outgame/icons/cb.bmp", Framed(212, 78)));
    // The team status screen's portrait frames, 91 x 90: a candidate's, and the inspected one's.
    ok &= WriteBmp8(outgame + "icons/charsel.bmp", WithHitRegions("outgame/icons/charsel.bmp", Framed(91, 90)));
    ok &= WriteBmp8(outgame + "icons/charsel2.bmp",
                    WithHitRegions("outgame/icons/charsel2.bmp", Labelled(91, 90, kYellow, "")));
    // The character selection's locked team slot, 54 x 50, drawn from 27 left of and 25 above
    // the slot's centre: its frame two rows in from the top and the bottom, clear of the slot's
    // outline.
    ok &= WriteBmp8(outgame + "icons/locked.bmp", [] {
        Bmp8 p = Blank(54, 50);
        const Bmp8 lock = Labelled(54, 46, kRed, "LOCK");
        for (int y = 0; y < 46; ++y)
            for (int x = 0; x < 54; ++x)
                p.at(x, y + 2) = lock.pixels[size_t(y) * 54 + size_t(x)];
        return p;
    }());
    ok &= LevelMapPictures(outgame, variant - 1);
    const FontSet fonts[] = {
        {"l_b_", 34, 18, 14, 14, 10, 2, 4, kWhite, false, false},
        {"r_b_", 34, 18, 14, 14, 10, 2, 4, kRed, false, false},
        {"s_", 15, 9, 8, 8, 8, 1, 2, kWhite, true, true},
        {"l_", 15, 9, 8, 8, 8, 1, 2, kWhite, true, false},
    };
    for (const FontSet& f : fonts)
        ok &= WriteFont(dir, f);
    ok &= DemoIngamePictures(dir);
    return ok;
}

// The in-game set at the sizes the windows draw. Black is the colour key: where a window's
// picture is black the 3D view (or the radar's location map) shows through.
namespace {

// Draws the decimal number n with its left end at x.
void DrawNumber(Bmp8& p, int n, int x, int cy, uint8_t colour) {
    DrawLabel(p, std::to_string(n).c_str(), x, cy, 1, colour);
}

// The panel: a solid band from row 17 down; above it a strip of key with solid tabs behind the
// faces and the centre button, so that the panel's top edge is ragged and the 3D view shows
// between the tabs. Troughs for the ammunition (64 x 10) and health (32 x 10) bars.
Bmp8 PanelPicture() {
    Bmp8 p = Blank(640, 72);
    Fill(p, 0, 17, 640, 55, kPanel);
    Fill(p, 0, 17, 640, 2, kFrame);
    Fill(p, 0, 14, 640, 3, kFrame);
    for (int cx : {20, 156, 484, 620})
        Fill(p, cx - 18, 2, 36, 15, kFrame);
    Fill(p, 270, 0, 100, 17, kFrame);
    Fill(p, 273, 3, 94, 14, kPanel);
    const int ammoX[4] = {52, 187, 385, 522}, ammoYo[4] = {2, 2, 2, 1};
    const int healthX[4] = {3, 139, 466, 602};
    for (int i = 0; i < 4; ++i) {
        Fill(p, ammoX[i], 52 + ammoYo[i], 64, 10, kTrough);
        Fill(p, healthX[i], 53, 32, 10, kTrough);
    }
    return p;
}

// The radar frame: a frame colour with a key hole of 110 x 110 at (50, 2) where the location map
// is drawn, and the radar's circle of radius 50 around its centre (105, 55) marked.
Bmp8 RadarPicture() {
    Bmp8 p = Blank(160, 146);
    Fill(p, 0, 0, 160, 146, kPanel);
    Border(p, 2, kFrame);
    Fill(p, 50, 2, 110, 110, kKey);
    for (int y = 2; y < 112; ++y)
        for (int x = 50; x < 160; ++x) {
            const int dx = x - 105, dy = y - 55, d = dx * dx + dy * dy;
            if (d >= 2401 && d < 2500)
                p.at(x, y) = kGreen;
        }
    DrawLabel(p, "RADAR", 6, 128, 1, kWhite);
    return p;
}

// The object box: borders with key notches (the band and borders are drawn keyed), the solid
// centre (drawn without the key).
Bmp8 ObjectBoxPicture() {
    Bmp8 p = Blank(260, 230);
    Fill(p, 0, 0, 260, 230, kFrame);
    Fill(p, 21, 30, 220, 175, kPanel);
    for (int x = 10; x < 250; x += 20)
        Fill(p, x, 0, 8, 4, kKey);
    for (int x = 10; x < 250; x += 20)
        Fill(p, x, 226, 8, 4, kKey);
    return p;
}

Bmp8 SelectorPicture() {
    Bmp8 p = Framed(274, 76);
    Fill(p, 102, 15, 146, 40, kTrough);
    return p;
}

// A ring with a key centre.
Bmp8 Ring(int w, int h, uint8_t colour) {
    Bmp8 p = Blank(w, h);
    const double a = w / 2.0, b = h / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - a) / a, dy = (y + 0.5 - b) / b, d = dx * dx + dy * dy;
            if (d <= 1.0 && d > 0.7)
                p.at(x, y) = colour;
        }
    return p;
}

// A small picture with a frame of `colour` and a label in the middle.
Bmp8 Labelled(int w, int h, uint8_t colour, const char* label) {
    Bmp8 p = Blank(w, h);
    Fill(p, 0, 0, w, h, colour);
    Fill(p, 2, 2, w - 4, h - 4, kDark);
    DrawLabel(p, label, (w - LabelWidth(label, 1)) / 2, h / 2, 1, colour);
    return p;
}

// The value of (dx / a)^2 + (dy / b)^2 of a picture's pixel (x, y) against an ellipse centred
// at (cx, cy): at most 1 inside.
double EllipseValue(int x, int y, int cx, int cy, int a, int b) {
    const double dx = x - cx, dy = y - cy;
    return dx * dx / (double(a) * a) + dy * dy / (double(b) * b);
}

// A picture that the game draws keyed over an elliptical clickable item: the ellipse (a, b)
// about (cx, cy) with a two-pixel ring of `colour`, dark inside, a label in the middle, and the
// colour key outside it. The ellipse lies inside the item's outline, so that the outline shows
// round the picture.
Bmp8 Badge(int w, int h, int cx, int cy, int a, int b, uint8_t colour, const char* label) {
    Bmp8 p = Blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (EllipseValue(x, y, cx, cy, a, b) <= 1.0)
                p.at(x, y) = EllipseValue(x, y, cx, cy, a - 2, b - 2) <= 1.0 ? uint8_t(kDark) : colour;
    DrawLabel(p, label, cx - LabelWidth(label, 1) / 2, cy, 1, colour);
    return p;
}

// A radar blip: a diamond in the class colour, brighter at the middle of its blink.
Bmp8 Blip(uint8_t colour, int phase) {
    Bmp8 p = Blank(12, 14);
    const int r = 2 + (phase < 4 ? phase : 6 - phase);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 12; ++x)
            if (std::abs(x - 6) + std::abs(y - 7) <= r)
                p.at(x, y) = colour;
    return p;
}

// Eyeball frame f (0..63): an eye with its pupil at the frame's angle (5.65 degrees a frame,
// counted anticlockwise from the top) and the frame number. The frame number grows as the
// followed character turns to its left, so the pupil shows the way it faces as seen from above
// with the way it faced at frame 0 at the top: at 16 it looks left, at 48 right.
Bmp8 EyeballFrame(int f) {
    Bmp8 p = Ring(52, 52, kWhite);
    const double angle = f * 5.65 * 3.14159265358979 / 180.0;
    const int px = 26 - int(std::lround(17 * std::sin(angle))), py = 26 - int(std::lround(17 * std::cos(angle)));
    for (int y = py - 4; y <= py + 4; ++y)
        for (int x = px - 4; x <= px + 4; ++x)
            if ((x - px) * (x - px) + (y - py) * (y - py) <= 16)
                Plot(p, x, y, kBlue);
    DrawNumber(p, f, 26 - LabelWidth(std::to_string(f).c_str(), 1) / 2, 26, kYellow);
    return p;
}

// A level's location map: its demo map's ground seen from above through the level's map
// projection, with the level's goal box where the kit's level has one (the graveyard's), and the
// level's number at the top left; the content in the top-left 256 - cols by 256 - rows, black
// (empty) below and to the right, as the full-screen map's border measure expects.
Bmp8 LocationMap(int level) {
    const LocationMapProjection projection{kDemoLevelMapUnits[level][0], kDemoLevelMapUnits[level][1],
                                           kDemoMapEmptyCols, kDemoMapEmptyRows};
    std::vector<LocationMapBox> boxes;
    if (level == 0)
        boxes.push_back({kDemoGraveGoal[0], kDemoGraveGoal[1], kDemoGraveGoal[2], kDemoGraveGoal[3], "GOAL"});
    return LocationMapPicture(DemoLevelMapData(level), projection, boxes, "MAP " + std::to_string(level),
                              DemoTextureColour);
}

}  // namespace

bool DemoIngamePictures(const std::string& dir) {
    bool ok = true;
    const std::string ingame = dir + kRoot + "ingame/";
    auto write = [&](const std::string& name, const Bmp8& p) {
        ok &= WriteBmp8(ingame + name, WithHitRegions("ingame/" + name, p));
    };
    write("windows/ra.bmp", RadarPicture());
    write("windows/cbf.bmp", PanelPicture());
    write("windows/wob.bmp", ObjectBoxPicture());
    write("windows/idb.bmp", SelectorPicture());
    write("icons/misc/idbsec.bmp", [] {
        Bmp8 p = Blank(9, 16);
        Fill(p, 1, 1, 7, 14, kGreen);
        return p;
    }());
    const char* maps[] = {"grave", "town", "farm", "multiplex", "mall", "airport", "sports", "hotel", "camp",
                          "hydro", "docks", "training", "hospital", "labs", "security", "factory", "escape"};
    for (int level = 0; level < 17; ++level)
        write(std::string("maps/") + maps[level] + ".bmp", LocationMap(level));
    // The mark of an object box entry, drawn from 42 left of and 16 above the entry's centre: a
    // ring inside the object icon's ellipse (see below).
    write("icons/normal/sel.bmp", [] {
        Bmp8 p = Blank(86, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 86; ++x)
                if (EllipseValue(x, y, 42, 16, 41, 13) <= 1.0 && EllipseValue(x, y, 42, 16, 38, 10) > 1.0)
                    p.at(x, y) = kYellow;
        return p;
    }());
    write("icons/misc/weapcnt.bmp", [] {
        Bmp8 p = Blank(64, 10);
        Fill(p, 0, 0, 64, 10, kAmmo);
        return p;
    }());
    write("icons/misc/weapcnt2.bmp", [] {
        Bmp8 p = Blank(32, 10);
        Fill(p, 0, 0, 32, 10, kGreen);
        return p;
    }());
    // The selected member's ring round its face button (drawn from 20 left of and 16 above the
    // button's centre): only outside the button's hit region (half 15 x 14), clear of its outline.
    write("icons/misc/charhi.bmp", [] {
        Bmp8 p = Ring(40, 32, kYellow);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 40; ++x)
                if (EllipseValue(x, y, 20, 16, 15, 14) <= 1.0)
                    p.at(x, y) = kKey;
        return p;
    }());
    // The action buttons, drawn keyed from the button's centre less (19, 16) over ellipses of half
    // 18 x 15 (use and drop, the selector's mode icon), and less (14, 10) over the panel's small
    // buttons of half 14 x 10: each inside its button's outline.
    const struct { const char* name; int w, h; const char* label; } actions[] = {
        {"na_music", 38, 32, "MUS"}, {"na_sound", 38, 32, "SND"}, {"na_use", 38, 32, "USE"},
        {"na_drop", 38, 32, "DROP"}, {"na_s_mus", 27, 21, "M"},   {"na_s_snd", 27, 21, "S"},
        {"na_s_eye", 27, 21, "E"},   {"na_s_rdr", 27, 21, "R"}};
    for (const auto& a : actions)
        write(std::string("icons/actops/") + a.name + ".bmp",
              a.w == 38 ? Badge(a.w, a.h, 19, 16, 16, 13, kFrame, a.label) : Badge(a.w, a.h, 14, 10, 12, 8, kFrame, a.label));
    const struct { const char* name; uint8_t colour; } blips[] = {
        {"ra_blip", kBlue}, {"ra_mlip", kMagenta}, {"ra_glip", kGreen}, {"ra_rlip", kRed}, {"ra_flip", kYellow}};
    for (const auto& b : blips)
        for (int f = 0; f < 7; ++f)
            write(std::string("icons/radar/") + b.name + std::to_string(f) + ".bmp", Blip(b.colour, f));
    char name[64];
    for (int f = 1; f <= 64; ++f) {
        std::snprintf(name, sizeof name, "rotates/eyeball/ibal%04d.bmp", f);
        write(name, EyeballFrame(f - 1));
    }
    // Object icons, drawn from 43 left of and 16 above the panel's object buttons (half 44 x 15)
    // and the object box's entries (half 43 x 16): an ellipse inside both outlines.
    for (int type = 0; type < 150; ++type)
        for (const char* suffix : {"", "h"}) {
            std::snprintf(name, sizeof name, "icons/normal/obj%03d%s.bmp", type, suffix);
            write(name, Badge(86, 32, 43, 16, 41, 13, *suffix ? kYellow : kFrame, ("OBJ " + std::to_string(type)).c_str()));
        }
    // Faces, drawn from 12 left of and 14 above the panel's face buttons (half 15 x 14) and inside
    // the portraits and places of the network and team screens.
    for (int c = 0; c < 54; ++c)
        for (int v = 1; v <= 3; ++v) {
            std::snprintf(name, sizeof name, "faces/face%02d_%d.bmp", c, v);
            write(name, Badge(24, 28, 12, 14, 12, 12, v == 1 ? kWhite : v == 2 ? kAmmo : kRed, std::to_string(c).c_str()));
        }
    return ok;
}

}  // namespace dk
