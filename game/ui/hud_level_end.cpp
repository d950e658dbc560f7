// The level-end sequence that the campaign step runs after every level end: it leaves and unloads
// the level, returns to the menu display, plays the level's story movie (single player, with level
// movies on; the sound device is shut down around it), shows the level-completed or level-failed
// page and then the team status screen, the level map, the next network match, or ends the
// program after a lost game over the online service. Also the key wait over a page, which polls
// the input each pass so that a window close still ends the program.
#include "common/app_services.h"
#include "common/calltrace.h"
#include "common/match.h"
#include "engine/rnd_bitmap.h"
#include "engine/rnd_display.h"
#include "engine/rnd_frame.h"
#include "engine/rnd_state.h"
#include "engine/rnd_view.h"
#include "movie/fmv.h"
#include "net/net.h"
#include "shell/cda.h"
#include "shell/inp.h"
#include "shell/snd.h"
#include "shell/snd_device.h"
#include "ui/fe.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_options.h"
#include "ui/fe_screens.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_flow.h"
#include "ui/img.h"
#include "ui/txt.h"
#include "world/lvl.h"

namespace {

constexpr int kMovieVolume = 56;

struct EndMovie {
    int level;
    int won;
    const char* path;
};
constexpr EndMovie kEndMovies[] = {
    {0, 1, HUD_COMPANION_MOVIES[0]},
    {2, 1, "graphics\\movies\\final_a.avi"},
    {10, 1, "graphics\\movies\\final_b.avi"},
    {12, 1, "graphics\\movies\\hospital.avi"},
    {15, 1, HUD_COMPANION_MOVIES[1]},
    {16, 1, "graphics\\movies\\outro_s.avi"},
    {0, 0, "graphics\\movies\\ipops16.avi"},
    {2, 0, "graphics\\movies\\ipops16.avi"},
    {6, 0, "graphics\\movies\\ipops16.avi"},
    {15, 0, "graphics\\movies\\ipops16.avi"},
    {1, 0, "graphics\\movies\\eat1s.avi"},
    {7, 0, "graphics\\movies\\eat1s.avi"},
    {10, 0, "graphics\\movies\\eat1s.avi"},
    {12, 0, "graphics\\movies\\eat1s.avi"},
    {4, 0, "graphics\\movies\\eat2snd.avi"},
    {5, 0, "graphics\\movies\\eat2snd.avi"},
    {9, 0, "graphics\\movies\\eat2snd.avi"},
    {14, 0, "graphics\\movies\\eat2snd.avi"},
    {13, 0, "graphics\\movies\\labexps.avi"},
    {16, 0, "graphics\\movies\\labexps.avi"},
};

void PagesFrames(void (*page)()) {
    for (int i = 0; i < 2; ++i) {
        RND_BeginFrame();
        page();
        RND_Flip();
    }
}

void PlayStoryMovie(int level, int won) {
    if (g_Match.mpGameRunning || !g_Options.levelMovies)
        return;
    HUD_BlackFrames(2);
    HUD_SoundOffForMovie();
    if (const char* movie = HUD_LevelEndMovie(level, won))
        FMV_PlayMovie(movie);
    HUD_SoundOnAfterMovie();
}

void UnloadToMenus() {
    g_LeaveRequested = 0;
    g_ConfirmWord = 0;
    g_Match.inLevel = 0;
    HUD_BlackFrames(2);
    HUD_LeaveLevel();
    LVL_UnloadLevel();
    HUD_RestoreMenuDisplay();
}

void NetworkEnd() {
    if (NET_GetMode() == NET_MODE_ONLINE && !g_LevelEndNext)
        APP_Shutdown();
    RND_SetClipRect(0, 0, 640, 480);
    HUD_BlackFrames(2);
    HUD_LeaveLevel();
    LVL_UnloadLevel();
    HUD_RestoreMenuDisplay();
    g_LeaveRequested = 0;
    g_ConfirmWord = 0;
    g_Match.inLevel = 0;
    HUD_LoadingFrames(2);
    FE_EnterMainMenu();
    if (g_LevelEndNext) {
        INP_SetMouseButton(0);
        GUI_CloseWindow(g_MainMenuWindow);
        // Every machine goes on from the level just played, which the host's settings gave them
        // all: the set-up screen's copy is the host's alone (a joining machine never opens that
        // screen, and a lobby launch skips it), and would send the machines to different levels.
        const int next = HUD_NextRotationLevel(g_Match.settings.level);
        g_GameSetupCopies.level = next;
        g_Match.settings.level = next;
        FE_StartMultiplayerGame();
    }
}

void SinglePlayerWon(int level) {
    UnloadToMenus();
    PlayStoryMovie(level, 1);
    const bool story = level == 15 || level == 16;
    if (story)
        HUD_BlackFrames(2);
    else
        PagesFrames(FE_DrawLevelWonScreen);
    FE_EnterMainMenu();
    INP_SetMouseButton(0);
    GUI_CloseWindow(g_MainMenuWindow);
    // The team status screen opens behind the page, its selection cleared by the opening (no
    // character inspected, the squad row empty). The campaign step that runs this sequence opens
    // it once more after it has kept the won level's team; both openings fill it from the same team
    // slots and survivors, and no frame draws it in between. After the factory (15) the campaign
    // step starts the escape at once, whose start closes every front-end screen, this one too.
    // After the escape (16) it is not opened: the campaign step opens the credits next, and it
    // would stay open under them and then beside the main menu that they hand back to. Nor for a
    // level id outside the campaign (none chosen), which the campaign step leaves alone.
    if (level >= 0 && level < 16)
        FE_OpenTeamStatus();
    if (!story)
        HUD_WaitForKey(FE_DrawLevelWonScreen, g_LevelWonKeypress);
}

void SinglePlayerFailed(int level) {
    UnloadToMenus();
    PlayStoryMovie(level, 0);
    PagesFrames(FE_DrawLevelFailedScreen);
    FE_EnterMainMenu();
    INP_SetMouseButton(0);
    GUI_CloseWindow(g_MainMenuWindow);
    if (level == 16) {
        FE_SetLevelProgress(16, 1);
        g_MapRestart = 0;
    }
    if (g_LevelMapWindow != -1) {
        g_MapTeamView = 0;
        g_MapTypewriter = MapTypewriter{};
        FE_ResetMapButtons();
        g_MapRedraw = 2;
        if (g_MapRestart == 1) {
            FE_StartSelectedLevel();
        } else {
            g_LevelMapReturnWindow = g_MainMenuWindow;
            GUI_OpenWindow(g_LevelMapWindow);
        }
    }
    HUD_WaitForKey(FE_DrawLevelFailedScreen, g_LevelFailedKeypress);
    g_LevelEndNext = 0;
}

}  // namespace

const char* HUD_LevelEndMovie(int level, int won) {
    for (const EndMovie& m : kEndMovies)
        if (m.level == level && m.won == (won ? 1 : 0))
            return m.path;
    return nullptr;
}

int HUD_NextRotationLevel(int level) {
    ++level;
    if (level == 3)
        ++level;
    if (level == 8)
        ++level;
    if (level == 11)
        ++level;
    if (level > 14 || level < 0)
        level = 0;
    return level;
}

void HUD_BlackFrames(int count) {
    static const float kBlack[3] = {0.0f, 0.0f, 0.0f};
    RND_SetBackgroundColour(kBlack);
    for (int i = 0; i < count; ++i) {
        RND_BeginFrame();
        RND_EndScene();
        RND_Flip();
    }
}

void HUD_LoadingFrames(int count) {
    for (int i = 0; i < count; ++i) {
        RND_BeginFrame();
        RND_EndScene();
        if (g_ImgLoading.bitmap) {
            DesignPoint at{0.0f, 0.0f};
            DSP_BlitBitmap(g_ImgLoading.bitmap, &at, 640, 480);
        }
        RND_Flip();
    }
}

void HUD_SoundOffForMovie() {
    GUI_ClearSoundIds();
    SND_ReleaseGroup(SND_MakeId(0, 0));
    SND_SetMasterVolume(kMovieVolume);
    SND_ShutdownDevice();
}

void HUD_SoundOnAfterMovie() {
    SND_InitDevice(g_GuiWindow);
    GUI_InitSoundIds();
    SND_LoadGroup(SND_MakeId(0, 0));
    SND_SetMasterVolume(FE_VolumeOfStep(g_Options.volumeStep));
    static const float kBlack[3] = {0.0f, 0.0f, 0.0f};
    RND_SetBackgroundColour(kBlack);
}

void HUD_RestoreMenuDisplay() {
    APP_SetDisplayMode(RND_IsHardwareDevice() && g_Rnd.hardwareAllowed ? 7 : 6, 1);
    IMG_LoadOutgameBitmaps();
    IMG_LoadLocationPictures();
}

void HUD_WaitForKey(void (*page)(), const char* text) {
    // Without an input device no key or button can ever come: the wait would never end.
    if (!INP_HasInputDevice())
        return;
    INP_CatchUpKeys();  // a key tapped before the page is not an answer to it
    for (;;) {
        INP_Poll();
        RND_BeginFrame();
        if (page)
            page();
        FNT_DrawText(TXT_Str(text), 320, 460, 1, 3);
        RND_Flip();
        if (INP_AnyKeyDown() || INP_GetMouseButton())
            break;
    }
}

void HUD_EndLevelSequence() {
    TRC_Trace("HUD_EndLevelSequence");
    // The campaign step hands over the outcome: the level is to be left.
    g_LeaveRequested = 1;
    g_LevelEndNext = g_LevelLastWon;
    g_ConfirmState = 1;
    if (g_LeaveRequested) {
        if (g_Options.cdMusic)
            CDA_Stop();
        const int level = g_ChosenLevel;
        if (g_Match.mpGameRunning)
            NetworkEnd();
        else if (g_LevelEndNext)
            SinglePlayerWon(level);
        else
            SinglePlayerFailed(level);
    }
    g_ConfirmState = 0;
    HUD_CloseConfirmWindow();
}
