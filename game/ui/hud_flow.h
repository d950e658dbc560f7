// The level flow of the interface: the level start (with the load barrier of a network game) and
// the level leave, the in-level frame's own state, the confirm window that Esc opens, the
// level-end sequence, the loading, level-completed and level-failed pages, the key wait over them
// and the campaign's level-select map with its level start.
#pragma once
#include <cstdint>

// ---- Level start and leave (ui/hud_level_start.cpp) ----

// Takes the interface into the chosen level: windows, team slots, the level load, in a network
// game the load barrier, the in-game pictures and the in-level state. 1; 0 when the barrier gave
// up and the machine went back to the main menu.
int HUD_StartLevel();
// Undoes the interface side of a level; in a network game (unless the next match follows) leaves
// and closes the session. 1.
int HUD_LeaveLevel();
// The CD track of a level id 0..16; -1 for any other value.
int HUD_LevelCdTrack(int level);
// The network CD track of the running match.
extern int32_t g_CdTrack;

// The load barrier's view of the transport and the clock; the program uses NET_Pump,
// NET_GetPlayerCount and GetTickCount, tests put their own in place (null restores).
struct HudLoadBarrierHooks {
    int (*pump)();
    int (*playerCount)();
    uint32_t (*ticks)();
};
void HUD_SetLoadBarrierHooks(const HudLoadBarrierHooks* hooks);
// Runs in a network game's level start right after the level loader has built the level, before
// the start sets up the player characters and their records; the program sets none, tests use it
// to leave state there that the start must set (null: none).
void HUD_SetLevelLoadedHook(void (*hook)());
// The barrier gives up after this long without every machine loaded.
constexpr uint32_t HUD_LOAD_TIMEOUT_MS = 60000;
// The waiting screen's dot count of the last pass (0..9) and the passes that drew it.
extern int32_t g_LoadWaitDots;
extern int32_t g_LoadWaitScreens;
// The count of named, loaded slots of the last barrier pass.
extern int32_t g_LoadedCount;
// Broadcasts this machine's load and waits for the others (settings-set word nonzero only):
// 1 when everyone loaded; 0 after the time-out, or on a client once its host has left the session
// (the caller then leaves the session, which tells the others).
int HUD_RunLoadBarrier();

// ---- The in-level frame (ui/hud_frame.cpp, ui/hud_frame_input.cpp) ----

extern int32_t g_KeyLatch;            // scan code of the last latched key that acted, 0 none
extern float g_FogColour[3];          // the scene tint handed to the renderer
extern int32_t g_LightApplied[2];     // the light override applied this frame / last frame
extern int32_t g_ViewShrinkSteps;     // the 3D view was made smaller this many times
extern int32_t g_ViewShrunk;          // copy, per frame, of whether it is nonzero
extern int32_t g_ViewBorderRedraw;
extern int32_t g_MatchEndRequest;     // end the network match at the next frame
extern int32_t g_IdleFrames;          // frames the pointer has rested, held at 11
extern int32_t g_FramePress[2];       // press of this frame and of the last (0, 1 left, 2 right)
extern int32_t g_HaltedTimeMs;        // time the level has stood halted
extern int32_t g_LevelEndDue;         // the fade is over: GUI_Tick serves the level-end request
// The player count and transport ids as seen this frame and as the host last recorded them.
struct PlayerWatch {
    int32_t count;
    int32_t ids[8];
};
extern PlayerWatch g_PlayerWatch[2];
// The pointer kind's life when an order or a pick shows one.
constexpr int HUD_POINTER_LIFE = 50;
// Resets the frame's own state at level start.
void HUD_ResetFrameState();
// 1 when a latched key acts this frame (down and not the latch); stores the latch.
int HUD_LatchedKey(int scanCode);

// ---- Confirm window and level-end sequence (ui/hud_confirm.cpp, ui/hud_level_end.cpp) ----

extern int32_t g_ConfirmWindow;
extern int32_t g_ConfirmItems[3];  // text area, yes, no
extern int32_t g_ConfirmState;
extern int32_t g_ConfirmWord;      // the window's second state word: its mode
// The mode of a confirm window that was open when the network level lost its host: it shows the
// lost-host text ("mt_ds") instead of its question.
constexpr int32_t HUD_CONFIRM_MODE_LOST = 3;
extern int32_t g_LeaveRequested;
extern int32_t g_LevelEndNext;
void HUD_DrawConfirmWindow(int window);
void HUD_ConfirmYes();
void HUD_ConfirmNo();
// Esc: opens the window at the screen centre (the level halts, the window is modal).
void HUD_OpenConfirmWindow();
// Closes it: the view border redrawn when shrunk, the halt cleared unless the location map shows,
// the modal flag cleared.
void HUD_CloseConfirmWindow();
// The level's end: closes the menus open over the level (the confirm window, the music and volume
// selector, the object box and the hover label), clears the halt and the modal flag they held and
// marks the panel and team windows, and the view border, for redraw.
void HUD_CloseLevelMenus();
// The next level of the network rotation after index `level` (skipping 3, 8 and 11, wrapping to
// 0 above 14).
int HUD_NextRotationLevel(int level);
// The story movie after a level id, by outcome; null for none.
const char* HUD_LevelEndMovie(int level, int won);
// The two companion movies (after level 0 and level 15 won).
constexpr const char* HUD_COMPANION_MOVIES[2] = {"graphics\\movies\\grave_w.avi", "graphics\\movies\\escape_w.avi"};
// Two frames cleared to black and flipped.
void HUD_BlackFrames(int count);
// Frames that show the loading picture over the whole 640 x 480 screen, each flipped.
void HUD_LoadingFrames(int count);
// Shuts the sound device down around a movie and starts it again after (the master volume then
// follows the volume step).
void HUD_SoundOffForMovie();
void HUD_SoundOnAfterMovie();
// Back from a level to the menu display: display mode 7 (hardware 3D) or 6, the out-game
// pictures.
void HUD_RestoreMenuDisplay();
// The key wait over a page: every pass polls the input (a window close ends the program), draws
// the page and the text and flips, until a key or a mouse button is down.
void HUD_WaitForKey(void (*page)(), const char* text);
// Leaves a network game for the main menu after the barrier gave up: the session left, "mt_dc"
// in the chat log.
void HUD_DropToMainMenu();

// ---- Loading, level-completed and level-failed pages (ui/fe_level_pages.cpp) ----

void FE_DrawLoadingScreen();
void FE_DrawLevelWonScreen();
void FE_DrawLevelFailedScreen();
// The body's word-wrapped layout from (165, 55): draws each character of font 3 (the caller
// decides whether to draw; null text draws nothing). Returns the number of lines used.
int FE_DrawWrappedBody(const char* text, void (*drawChar)(char c, int x, int y));
// The picture holder index of a level's location (SPICS order), -1 for a level without one.
int FE_LocationPictureIndex(int level);

// ---- Level-select map (ui/fe_level_map.cpp) ----

constexpr int FE_MAP_BUTTONS = 13;
struct MapButtonSpec {
    int32_t level;
    int32_t x, y;               // offset from the window centre
    int32_t hiX, hiY, hiW, hiH; // highlight picture: screen position and size
    int32_t doneX, doneY;       // completed marker offset from the button's screen point
};
extern const MapButtonSpec g_MapButtonSpecs[FE_MAP_BUTTONS];
extern int32_t g_MapButtons[FE_MAP_BUTTONS];
extern int32_t g_MapRedraw;
extern int32_t g_MapTeamView;       // 1: the picture panel shows the team
extern int32_t g_MapRestart;        // the failed level starts again at once
extern int32_t g_MapForceProgress;  // the escape is open: the other levels are to be marked done
// The typewriter of the description box.
struct MapTypewriter {
    const char* text;
    int32_t shown;
    int32_t startX, startY;
    int32_t running;
};
extern MapTypewriter g_MapTypewriter;
void FE_ClickMapLocation();
void FE_DrawLevelMap(int window);
// Applies the escape's forced progress outside the draw pass (the front-end frame calls it).
void FE_LevelMapFrame();
