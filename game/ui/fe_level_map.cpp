// The level-select map of the single-player campaign: one button per selectable location (the
// open ones click, the completed ones show a marker), the selected location's name, picture or
// team, its description typed out letter by letter, and the view, load, quit, save and start
// buttons. FE_StartSelectedLevel is the start button: the pre-level movie, the closing of every
// front-end screen, the level's display, the loading page, the level start and a key wait over
// the loading page, then the level's music.
#include "common/app_services.h"
#include "common/calltrace.h"
#include "common/match.h"
#include "engine/rnd_bitmap.h"
#include "engine/rnd_display.h"
#include "engine/rnd_frame.h"
#include "movie/fmv.h"
#include "shell/cda.h"
#include "shell/inp.h"
#include "ui/fe.h"
#include "ui/fe_credits.h"
#include "ui/fe_load_save.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_options.h"
#include "ui/fe_screens.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_flow.h"
#include "ui/img.h"
#include "ui/txt.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "world/lvl_content.h"

// Each entry gives a location's level, its button position in the map window, the rectangle of its
// highlight picture and the done marker's offset from the button.
const MapButtonSpec g_MapButtonSpecs[FE_MAP_BUTTONS] = {
    {5, 147, -107, 442, 118, 43, 20, -27, -25},  {0, 128, -64, 424, 161, 67, 23, -19, -25},
    {10, -95, -73, 202, 164, 45, 16, -27, -25},  {6, 61, -35, 351, 192, 54, 24, -27, -25},
    {7, 38, -63, 336, 166, 33, 22, -27, -25},    {2, 120, -20, 422, 210, 41, 15, -27, -25},
    {1, 63, -1, 365, 234, 39, 13, -27, -25},     {9, -9, 29, 289, 257, 47, 26, -27, -25},
    {12, -157, -20, 136, 208, 52, 21, -27, -25}, {15, -80, -43, 211, 192, 46, 19, -27, -25},
    {13, -78, -11, 215, 222, 71, 17, -15, -17},  {14, -25, -65, 267, 165, 55, 27, -27, -25},
    {4, 74, 31, 370, 258, 64, 29, -27, -25},
};
// Holds -1 until FE_BuildLevelMap and after FE_DestroyLevelMap.
int32_t g_LevelMapWindow = -1;
int32_t g_MapButtons[FE_MAP_BUTTONS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// Number of coming frames in which FE_DrawLevelMap repaints the island background.
int32_t g_MapRedraw;
// 1 when the picture panel shows the team's faces and names instead of the location picture.
// Choosing a location clears it.
int32_t g_MapTeamView;
int32_t g_MapRestart;
// Set by the draw pass once the escape is open, and consumed by FE_LevelMapFrame, which writes the
// progress.
int32_t g_MapForceProgress;
MapTypewriter g_MapTypewriter;

namespace {

constexpr int kMapFont = 3;
constexpr int kIsland = 10;       // ISLAND.BMP among the menu backgrounds
constexpr int kDoneMarker = 13;   // DONE.BMP among the location buttons
constexpr int kLoadingTrack = 5;
// The escape level; it counts as open when its progress is 1.
constexpr int kEscape = 16;

// Indexes into g_MapItems, in the same order as the items table in FE_BuildLevelMap.
enum MapItem { kPicture, kView, kLoad, kQuit, kSave, kStart, kDescription, kMapItems };
int32_t g_MapItems[kMapItems] = {-1, -1, -1, -1, -1, -1, -1};

bool EscapeOpen() {
    return FE_GetLevelProgress(kEscape) == 1;
}

// The -1 check keeps an unbuilt button from matching a -1 handle.
int ButtonIndex(int item) {
    for (int i = 0; i < FE_MAP_BUTTONS; ++i)
        if (g_MapButtons[i] != -1 && g_MapButtons[i] == item)
            return i;
    return -1;
}

// State 1 marks the chosen location. FE_ClickMapLocation sets every button to 3 before giving one
// of them 1; the first button in state 1 wins.
int SelectedButton() {
    for (int i = 0; i < FE_MAP_BUTTONS; ++i)
        if (g_MapButtons[i] != -1 && GUI_GetItemState(g_MapButtons[i]) == 1)
            return i;
    return -1;
}

// The level the map shows: the escape once it is open, else the selected location's, else -1.
int ShownLevel() {
    if (EscapeOpen())
        return kEscape;
    const int b = SelectedButton();
    return b >= 0 ? g_MapButtonSpecs[b].level : -1;
}

// Out-of-range levels give null, which leaves the typewriter idle.
const char* Description(int level) {
    return level >= 0 && level < TXT_LOCATIONS ? g_LocationTitles[level] : nullptr;
}

bool PointerOn(int item) {
    return item != -1 && GUI_ItemAtPoint(g_MouseState.x[0], g_MouseState.y[0]) == item;
}

// The save button needs at least one of levels 0 to 15 at progress 2.
bool SomeLevelCompleted() {
    for (int level = 0; level < 16; ++level)
        if (FE_GetLevelProgress(level) == 2)
            return true;
    return false;
}

// The item's screen position minus its width and height gives the box's left and top edges, as in
// the picture panel's rectangle. The pen starts 11 right and 17 down from there.
void StartTypewriter(const char* text) {
    const int box = g_MapItems[kDescription];
    g_MapTypewriter.text = text;
    g_MapTypewriter.shown = 0;
    g_MapTypewriter.startX = GUI_ItemScreenX(box) - GUI_GetItemWidth(box) + 11;
    g_MapTypewriter.startY = GUI_ItemScreenY(box) - GUI_GetItemHeight(box) + 17;
    g_MapTypewriter.running = 1;
}

// FE_Frame sets the pointer kind to 1 while the map is open; hovering a button sets it to 0.
void DrawButtonTexts(int item, TxtMenuKey top, TxtMenuKey bottom) {
    const int x = GUI_ItemScreenX(item), y = GUI_ItemScreenY(item);
    if (PointerOn(item))
        g_PointerKind = 0;
    FNT_DrawText(TXT_Str(TXT_Menu(top)), x, y - 10, 1, kMapFont);
    FNT_DrawText(TXT_Str(TXT_Menu(bottom)), x, y + 10, 1, kMapFont);
}

// By default the panel shows the shown level's location picture. In team view it shows the level's
// team instead.
void DrawPicturePanel(int item, int) {
    const int x = GUI_ItemScreenX(item), y = GUI_ItemScreenY(item);
    const int hw = GUI_GetItemWidth(item), hh = GUI_GetItemHeight(item);
    const int level = ShownLevel();
    if (!g_MapTeamView) {
        const int index = FE_LocationPictureIndex(level);
        if (index >= 0) {
            ImageHolder& picture = g_ImgMenuLocationPictures[index];
            picture.redraw = 1;
            IMG_DrawBitmap(&picture, 0, x - hw, y - hh, x + hw, y + hh, IMG_KEYED);
        }
        return;
    }
    // The escape uses LVL_ESCAPE_GROUP. Any other level indexes the campaign teams directly, and
    // out of range nothing is drawn.
    const int group = level == kEscape ? LVL_ESCAPE_GROUP : level;
    if (group < 0 || group >= FE_CAMPAIGN_LEVELS)
        return;
    for (int i = 0; i < FE_TEAM_MEMBERS; ++i) {
        const int character = g_CampaignTeams[group][i].character;
        if (character < 0 || character >= TXT_CHARACTER_TEXTS)
            continue;
        if (ImageHolder* face = IMG_Face(character, 0)) {
            face->redraw = 1;
            // Rows are 30 apart: member 2's face spans y 83 to 111, and its name sits at y 97.
            IMG_DrawBitmap(face, 0, 25, 23 + 30 * i, 25 + 24, 23 + 30 * i + 28, IMG_KEYED);
        }
        // The first name: the character's name up to the first blank.
        char first[64] = {};
        const char* name = TXT_CharacterName(character);
        // Copies at most 63 characters and stops at a blank or at the end. The zeroed array keeps
        // the copy terminated.
        for (int k = 0; k < 63 && name[k] && name[k] != ' '; ++k)
            first[k] = name[k];
        FNT_DrawText(first, 57, 37 + 30 * i, 0, kMapFont);
    }
}

void DrawView(int item, int) { DrawButtonTexts(item, TXT_md_ti, TXT_md_t2); }
void DrawLoad(int item, int) { DrawButtonTexts(item, TXT_md_rs, TXT_md_r2); }
void DrawQuit(int item, int) { DrawButtonTexts(item, TXT_md_qu, TXT_md_q2); }
void DrawSave(int item, int) { DrawButtonTexts(item, TXT_md_sa, TXT_md_s2); }

// The start text turns font 2 only while hovered and while something can be started.
void DrawStart(int item, int) {
    const bool ready = SelectedButton() >= 0 || EscapeOpen();
    if (PointerOn(item))
        g_PointerKind = 0;
    const int font = PointerOn(item) && ready ? 2 : 1;
    FNT_DrawText(TXT_Str(TXT_Menu(TXT_md_ok)), GUI_ItemScreenX(item), GUI_ItemScreenY(item), 1, font);
}

// One more letter each frame from the pen start.
void DrawDescription(int, int) {
    MapTypewriter& t = g_MapTypewriter;
    if (!t.text || !t.running)
        return;
    const FontBlock& font = g_Fonts[FNT_SMALL];
    // Grows by one letter per frame until the terminator, then stays at the full length.
    if (t.text[t.shown])
        ++t.shown;
    int x = t.startX, y = t.startY;
    // The whole shown prefix is redrawn each frame. A newline returns to the start column and
    // moves down one line of the small font; codes at or past FNT_CODES advance nothing.
    for (int i = 0; i < t.shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(t.text[i]);
        if (c == '\n') {
            x = t.startX;
            y += font.height[0];
            continue;
        }
        const char one[2] = {static_cast<char>(c), '\0'};
        FNT_DrawText(one, x, y, 0, kMapFont);
        x += c < FNT_CODES ? font.width[c] : 0;
    }
}

// An open, selected location shows its highlight picture in the spec's rectangle. A completed one
// shows the 54 by 50 done marker at the button plus its offset. Any other case draws nothing.
void DrawLocation(int item, int) {
    const int b = ButtonIndex(item);
    if (b < 0)
        return;
    const MapButtonSpec& spec = g_MapButtonSpecs[b];
    const int progress = FE_GetLevelProgress(spec.level);
    if (progress == 1 && PointerOn(item))
        g_PointerKind = 0;
    const int index = FE_LocationPictureIndex(spec.level);
    if (progress == 1 && GUI_GetItemState(item) == 1 && index >= 0 && index < kDoneMarker) {
        ImageHolder& highlight = g_ImgLocationButtons[index];
        highlight.redraw = 1;
        IMG_DrawBitmap(&highlight, 0, spec.hiX, spec.hiY, spec.hiX + spec.hiW, spec.hiY + spec.hiH, IMG_OPAQUE);
    } else if (progress == 2) {
        ImageHolder& done = g_ImgLocationButtons[kDoneMarker];
        const int x = GUI_ItemScreenX(item) + spec.doneX, y = GUI_ItemScreenY(item) + spec.doneY;
        done.redraw = 1;
        IMG_DrawBitmap(&done, 0, x, y, x + 54, y + 50, IMG_KEYED);
    }
}

// The next two frames repaint the background under the team view.
void ClickView() {
    FE_PlayClick();
    g_MapRedraw = 2;
    g_MapTeamView = 1;
}

// Load and save open their screen without a click sound.
void ClickLoad() {
    GUI_CloseWindow(g_LevelMapWindow);
    g_LoadSaveMode = 1;
    g_LoadSaveReturnWindow = g_LevelMapWindow;
    FE_OpenLoadSave();
}

// The quit dialog opens without a click sound.
void ClickQuit() {
    FE_OpenQuitDialog();
}

// Does nothing until some level is completed.
void ClickSave() {
    if (!SomeLevelCompleted())
        return;
    GUI_CloseWindow(g_LevelMapWindow);
    g_LoadSaveMode = 0;
    g_LoadSaveReturnWindow = g_LevelMapWindow;
    FE_OpenLoadSave();
}

// The mouse button is cleared after each close so the same press reaches no later screen.
void CloseScreen(int32_t window) {
    GUI_CloseWindow(window);
    INP_SetMouseButton(0);
}


// Only levels 4, 9 and 15 have a movie; others get just the black frames and the sound switched
// off and on.
void PreLevelMovie(int level) {
    const char* movie = level == 4    ? "graphics\\movies\\movie2.avi"
                        : level == 9  ? "graphics\\movies\\mov4.avi"
                        : level == 15 ? "graphics\\movies\\meeting.avi"
                                      : nullptr;
    HUD_BlackFrames(2);
    HUD_SoundOffForMovie();
    if (movie)
        FMV_PlayMovie(movie);
    HUD_SoundOnAfterMovie();
}

void LoadingFrame() {
    RND_BeginFrame();
    FE_DrawLoadingScreen();
    RND_Flip();
}

void DropItem(int32_t* h) {
    if (*h != -1)
        GUI_DestroyItem(*h);
    *h = -1;
}

// The level start FE_StartSelectedLevel calls (see FE_SetLevelStart).
int (*s_MapLevelStart)() = HUD_StartLevel;

}  // namespace

// Null restores HUD_StartLevel.
void FE_SetLevelStart(int (*start)()) {
    s_MapLevelStart = start ? start : HUD_StartLevel;
}

// Every front-end screen that is built closes before a level starts.
void FE_CloseEveryScreen() {
    CloseScreen(g_MainMenuWindow);
    CloseScreen(g_MultiMenuWindow);
    // The key screen closes whatever its working copy holds.
    FE_CloseKeyConfig();
    INP_SetMouseButton(0);
    CloseScreen(g_LanguageWindow);
    CloseScreen(g_LoadSaveWindow);
    // The multiplayer game ends only when that screen has been built.
    if (g_GameSetupWindow != -1) {
        g_Match.mpGameRunning = 0;
        CloseScreen(g_GameSetupWindow);
    }
    if (g_StagingWindow != -1) {
        g_Match.mpGameRunning = 0;
        CloseScreen(g_StagingWindow);
    }
    CloseScreen(g_CharSelectWindow);
    CloseScreen(g_CreditsWindow);
    CloseScreen(g_TeamStatusWindow);
    CloseScreen(g_LevelMapWindow);
    // The quit dialog's modal flag is cleared only when the close reports success.
    if (GUI_CloseWindow(g_QuitDialog))
        g_QuitModal = 0;
    INP_SetMouseButton(0);
}

// Building again first destroys the old map. Any failed item destroys everything and returns 0.
int FE_BuildLevelMap() {
    FE_DestroyLevelMap();
    g_LevelMapWindow = GUI_CreateWindow(GUI_SHAPE_RECT);
    if (g_LevelMapWindow == -1)
        return 0;
    const int w = g_LevelMapWindow;
    GUI_SetWindowPos(w, 320, 240);
    GUI_SetWindowSize(w, 319, 329);
    GUI_ShowWindow(w);
    GUI_SetWindowDrawCallback(w, FE_DrawLevelMap);
    struct {
        int x, y, hw, hh;
        GuiItemEventCallback click;
        GuiItemDrawCallback draw;
    } const items[kMapItems] = {
        {-238, -157, 61, 62, GUI_NullCallback, DrawPicturePanel}, {270, -151, 42, 28, ClickView, DrawView},
        {270, -79, 42, 28, ClickLoad, DrawLoad},              {270, -8, 42, 28, ClickQuit, DrawQuit},
        {270, 61, 42, 28, ClickSave, DrawSave},               {270, 200, 42, 28, FE_StartSelectedLevel, DrawStart},
        {-50, 189, 259, 40, GUI_NullCallback, DrawDescription},
    };
    for (int i = 0; i < kMapItems; ++i) {
        g_MapItems[i] = GUI_CreateClickItem(GUI_ITEM_RECT, w, items[i].x, items[i].y, items[i].hw, items[i].hh,
                                            items[i].click, items[i].draw);
        if (g_MapItems[i] == -1) {
            FE_DestroyLevelMap();
            return 0;
        }
    }
    // Location buttons are ellipses, 30 by 15, clicked through FE_ClickMapLocation.
    for (int i = 0; i < FE_MAP_BUTTONS; ++i) {
        g_MapButtons[i] = GUI_CreateClickItem(GUI_ITEM_ELLIPSE, w, g_MapButtonSpecs[i].x, g_MapButtonSpecs[i].y, 30, 15,
                                              FE_ClickMapLocation, DrawLocation);
        if (g_MapButtons[i] == -1) {
            FE_DestroyLevelMap();
            return 0;
        }
    }
    // The background is repainted for two frames, the picture panel starts in location view, and
    // no text is typed.
    g_MapRedraw = 2;
    g_MapTeamView = 0;
    g_MapTypewriter = MapTypewriter{};
    return 1;
}

void FE_DestroyLevelMap() {
    for (int32_t& b : g_MapButtons)
        DropItem(&b);
    for (int32_t& it : g_MapItems)
        DropItem(&it);
    if (g_LevelMapWindow != -1)
        GUI_DestroyWindow(g_LevelMapWindow);
    g_LevelMapWindow = -1;
}

// Afterwards no button is in state 1, so SelectedButton returns -1 until one is chosen.
void FE_ResetMapButtons() {
    TRC_Trace("FE_ResetMapButtons");
    for (int32_t b : g_MapButtons)
        GUI_SetItemState(b, 3);
}

// Only open locations (progress 1) respond; the others ignore the click.
void FE_ClickMapLocation() {
    const int b = ButtonIndex(GUI_GetLastHitItem());
    if (b < 0)
        return;
    const int level = g_MapButtonSpecs[b].level;
    if (FE_GetLevelProgress(level) != 1)
        return;
    FE_PlayClick();
    g_MapRedraw = 2;
    g_MapTeamView = 0;
    FE_ResetMapButtons();
    GUI_SetItemState(g_MapButtons[b], 1);
    g_ChosenLevel = level;
    // The description starts typing from its first letter.
    StartTypewriter(Description(level));
}

void FE_DrawLevelMap(int window) {
    ImageHolder& back = g_ImgMenuBackgrounds[kIsland];
    if (g_MapRedraw > 0) {
        back.redraw = 1;
        IMG_DrawBitmap(&back, 0, 0, 0, 640, 480, IMG_OPAQUE);
        --g_MapRedraw;
    }
    // Only a 32 by 32 area is erased, starting at the pointer's position from two frames ago.
    if (back.bitmap) {
        // Erase the pointer picture drawn two frames ago.
        const DesignRect clip = {g_MouseState.x[2], g_MouseState.y[2], 32, 32};
        const DesignPoint origin = {0.0f, 0.0f};
        DSP_BlitBitmapPart(back.bitmap, &origin, 640, 480, &clip);
    }
    (void)window;
    const int level = ShownLevel();
    const char* name = level >= 0 && level < TXT_LOCATIONS ? g_LocationNames[level] : nullptr;
    FNT_DrawText(TXT_Str(name), 174, 23, 0, kMapFont);
    // Once the escape is open, every other level counts as done; the progress itself is written
    // by the front-end frame, never from a draw pass.
    if (EscapeOpen()) {
        g_MapForceProgress = 1;
        // Compares pointers, so the typewriter starts over only when it shows another text, not on
        // every frame.
        if (g_MapTypewriter.text != Description(kEscape))
            StartTypewriter(Description(kEscape));
    }
}

// Called by FE_Frame while the map is open. Once the flag is set and the escape is open, levels 0
// to 15 all become completed.
void FE_LevelMapFrame() {
    if (!g_MapForceProgress)
        return;
    g_MapForceProgress = 0;
    if (!EscapeOpen())
        return;
    for (int level = 0; level < 16; ++level)
        FE_SetLevelProgress(level, 2);
}

void FE_StartSelectedLevel() {
    TRC_Trace("FE_StartSelectedLevel");
    // The escape takes precedence over any selected location.
    const bool escape = EscapeOpen();
    const int button = SelectedButton();
    // 1. Something to start.
    if (button < 0 && !escape)
        return;
    // The escape starts without a click.
    if (!escape)
        FE_PlayClick();
    // 2. The chosen level.
    const int level = escape ? kEscape : g_MapButtonSpecs[button].level;
    g_ChosenLevel = level;
    g_Match.inLevel = 1;
    g_CurrentLevel = level;
    // 3. Black while the menus let go.
    HUD_BlackFrames(50);
    if (g_Options.cdMusic)
        CDA_Stop();
    // 4. The story movie before the level.
    if (!g_Match.mpGameRunning && g_AppliedOptions.levelMovies)
        PreLevelMovie(level);
    // 5. Music while loading.
    if (g_Options.cdMusic)
        CDA_PlayTrack(kLoadingTrack, 1);
    // 6. Every front-end screen closes.
    FE_CloseEveryScreen();
    // 7. The level's display and pictures, the loading page.
    IMG_FreeOutgameBitmaps();
    // The level's display mode is set before its pictures load.
    APP_SetDisplayMode(g_Options.displayMode, 1);
    IMG_LoadOutgameBitmaps();
    IMG_LoadLocationPictures();
    LoadingFrame();
    LoadingFrame();
    // 8.
    s_MapLevelStart();
    // 9. A key over the loading page.
    HUD_WaitForKey(FE_DrawLoadingScreen, g_LoadingKeypress);
    // 10. The level's timed events start now, and the escape's clock with them: the time spent
    // over the loading page is not the player's.
    LVL_ResetTimedEvents();
    // The escape's timer starts only after the reset, so the wait on the loading page is not
    // counted.
    if (level == kEscape)
        LVL_StartEscapeTimer();
    // 11. The level's music.
    if (g_Options.cdMusic) {
        CDA_Stop();
        // -1 means the level has no track, and it stays silent.
        const int track = HUD_LevelCdTrack(level);
        if (track != -1)
            CDA_PlayTrack(track, 1);
    }
}
