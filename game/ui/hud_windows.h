// The in-level windows over the 3D view: the eyeball, the radar with its full-screen location map,
// the team panel along the bottom, the object box of one team member, the music and volume
// selector, and the hover label that names what the pointer rests on. Each window is built once at
// start-up and destroyed at shutdown (ui/fe_screens.h declares the builders); the level start, the
// level leave and the in-level frame open and close them. Also the interface sounds of the level.
#pragma once
#include <cstdint>

// Window handles (-1 none). g_PanelWindow is declared in ui/fe_screens.h.
extern int32_t g_EyeballWindow;
extern int32_t g_RadarWindow;
extern int32_t g_ObjectBoxWindow;
// Where the object box opens above each team member's panel place: its x, and its y.
inline constexpr int kHudObjectBoxX[4] = {129, 263, 378, 520};
inline constexpr int kHudObjectBoxY = 348;
extern int32_t g_SelectorWindow;

// Item handles (-1 when not made).
extern int32_t g_EyeballItems[3];   // the eyeball, two inert items
extern int32_t g_RadarItem;
extern int32_t g_FaceItems[4];
extern int32_t g_ObjectButtons[4];
extern int32_t g_ControlButton;
extern int32_t g_MusicButton;
extern int32_t g_SoundButton;
extern int32_t g_RadarToggle;
extern int32_t g_UseButton;
extern int32_t g_DropButton;
extern int32_t g_ObjectSlotItems[9];
extern int32_t g_SelectorIcon;
extern int32_t g_SelectorBars[16];

// The radar: the full-screen map is up (the level halts with it), the blink frame 0..6 of each of
// the five blip classes.
extern int32_t g_RadarZoom;
extern int32_t g_BlipPhase[5];
// The member whose object box is open, -1 none; the member whose current entry the drop key drops.
extern int32_t g_ObjectBoxSlot;
extern int32_t g_DropSlot;
// The selector: the last bar clicked 0..15 and the mode it was opened in.
extern int32_t g_SelectorBar;
extern int32_t g_SelectorMusicMode;
extern int32_t g_SelectorSoundMode;

// Forgets every handle of these windows (the toolkit's tables were emptied at start-up).
void HUD_ForgetWindows();

// Radar classes that have pictures; another class draws as class 0.
constexpr int HUD_BLIP_CLASSES = 5;
constexpr int HUD_HEALTH_ITEM = 149;
constexpr int HUD_GAME_TYPE_HUMANS = 5;   // network game types
constexpr int HUD_GAME_TYPE_ZOMBIES = 6;
constexpr int HUD_OBJECT_TYPES = 163;
constexpr float HUD_DROP_FAN = 0.39269908169875f;  // pi/8 between objects dropped together

// Interface sounds inside and outside a level. None plays once a level's end is decided (the level
// won or failed, the match ended or over). The random click is entry (r & 2000) / 1000 of the
// seven interface sounds, r from plat::rand(); its third entry is "none" and plays nothing.
void HUD_PlayRandomClick();
void HUD_PlayRefusal();
void HUD_PlayClick();
// 1 while the interface may sound (no level, or one whose end is not decided).
int HUD_SoundsAllowed();

// The hover label: show text with its window centred at (x, y) and kept inside the screen (the
// right and bottom edges 5 pixels in; a left or top edge that would come within 5 pixels of the
// screen's edge is put at 0); close it (repaints the panel). The label is drawn by
// HUD_DrawHoverLabel while it is wanted and open.
void HUD_ShowHoverLabel(const char* text, int x, int y);
void HUD_CloseHoverLabel();
extern int32_t g_HoverLabelWanted;
extern char g_HoverLabelText[255];

// Eyeball frame 0..63 of a camera heading in degrees.
int HUD_EyeballFrame(float heading);
// The blip picture row of a radar class (another class is class 0).
int HUD_BlipClass(int radarClass);
// 1 when the offset lies strictly inside the radar's circle of radius 50.
int HUD_InRadarCircle(int ox, int oy);
// Measures the empty rows and columns of the 640 x 480 location map's border (each at most 100).
void HUD_MeasureMapBorder(int* emptyRows, int* emptyCols);

// Draw and click callbacks.
void HUD_DrawEyeball(int item, int window);
void HUD_DrawRadarWindow(int window);
void HUD_DrawRadarMap(int item, int window);
void HUD_ClickRadar();
void HUD_DrawPanelWindow(int window);
void HUD_DrawFaceButton(int item, int window);
void HUD_DrawObjectButton(int item, int window);
void HUD_DrawControlButton(int item, int window);
void HUD_DrawMusicButton(int item, int window);
void HUD_DrawSoundButton(int item, int window);
void HUD_DrawRadarToggle(int item, int window);
void HUD_ClickFaceButton();
void HUD_ClickObjectButton();
void HUD_ClickControlButton();
void HUD_ClickMusicButton();
void HUD_ClickSoundButton();
void HUD_ClickRadarToggle();
// Gives direct control back to the team's AI (the centre button and a face click in a network
// game): tells the host when this machine is a client.
void HUD_ReleaseControl();

// The object box.
int HUD_CreateObjectBoxSlots();
int HUD_OpenObjectBox();
void HUD_CloseObjectBox();
void HUD_DropCurrentObject();
void HUD_DrawObjectBox(int window);
void HUD_DrawObjectSlot(int item, int window);
void HUD_DrawUseButton(int item, int window);
void HUD_DrawDropButton(int item, int window);
void HUD_ClickObjectSlot();
void HUD_ClickUseButton();
void HUD_ClickDropButton();
// Moves the non-empty entries of a member to the front (order and objects kept) and writes the
// nine types into its player status, 162 for empty.
void HUD_CompactEntries(int member);

// The selector.
void HUD_DrawSelectorWindow(int window);
void HUD_DrawSelectorIcon(int item, int window);
void HUD_DrawSelectorBar(int item, int window);
void HUD_ClickSelectorBar();
// Closes the selector when it is open: the panel it stood over is drawn whole again (and with the
// view made smaller, the area around the view too). 1 when it was open.
int HUD_CloseSelectorWindow();
