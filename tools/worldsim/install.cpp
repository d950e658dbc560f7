// worldsim install DIR (see install.h): the game's start-up steps that a level needs (window,
// archives, display, sound device, interface), a new campaign, and the level start's own path
// into LVL_LoadLevel, then the game's frames and the level's unload.
#include "install.h"

#include <filesystem>
#include <ostream>

#include "win32.h"
#include "common/app_services.h"
#include "common/match.h"
#include "common/mem.h"
#include "common/muf.h"
#include "engine/rnd_display.h"
#include "shell/snd_device.h"
#include "ui/fe.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/hud_records.h"
#include "world/bod.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/lvl.h"

// Printed after the scenario help by main's --help; the defaults it names (level 0, 600 frames,
// mode 2) match InstallRun's initial values.
const char* const kInstallHelp =
    "worldsim install DIR [--level N] [--frames N] [--mode M]\n"
    "\n"
    "Loads level N (0..16, default 0) of the game installed in DIR (the data kit's demo install)\n"
    "through the game's level load with a new campaign's team, as the level start does, runs F\n"
    "frames (default 600) of the game's own frame headless in display mode M (default 2,\n"
    "320 x 240 x 16), unloads it and prints \"level N loaded: C characters\" and \"level N ran F\n"
    "frames\". A fatal error of the game (a missing map) ends it with the game's message.\n";

namespace {

// Passes every message to the default handling; the window exists only so the graphics, sound and
// interface start-up each get a handle.
LRESULT InstallWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// Walks the world's bod list from head to tail and counts bods that are in a character class and
// active, so inactive characters are left out of the "loaded" line.
int CountCharacters() {
    int n = 0;
    for (const Bod* bod = g_WorldBods.head; bod; bod = bod->next)
        if ((bod->classMask & BOD_MASK_CHARACTERS) && bod->active)
            ++n;
    return n;
}

// The level start: the campaign team of the level (the escape level's is the factory's group).
void StartLevel(int level) {
    // Both front-end windows close before the level load.
    GUI_CloseWindow(g_LevelMapWindow);
    GUI_CloseWindow(g_MainMenuWindow);
    g_ChosenLevel = level;
    g_CurrentLevel = level;
    g_Match.inLevel = 1;
    // Level 16 takes the escape group's team; every other level takes its own, e.g. level 3 uses
    // g_CampaignTeams[3].
    const int group = level == 16 ? LVL_ESCAPE_GROUP : level;
    // Eight slots start as no character (-1) at health 100; slots from FE_TEAM_MEMBERS onward keep
    // these values.
    int32_t characterIds[8], healths[8];
    int32_t records[GAME_MEMBER_RECORDS][GAME_MEMBER_WORDS] = {};
    for (int i = 0; i < 8; ++i) {
        characterIds[i] = -1;
        healths[i] = 100;
    }
    for (int m = 0; m < FE_TEAM_MEMBERS; ++m) {
        const CampaignMember& member = g_CampaignTeams[group][m];
        characterIds[m] = member.character;
        // Only a positive status replaces the health of 100.
        if (member.status > 0)
            healths[m] = member.status;
        // The member's nine item types fill the first nine words of its record and their counts
        // the next nine.
        for (int e = 0; e < 9; ++e) {
            records[m][e] = member.items[e];
            records[m][9 + e] = member.counts[e];
        }
        g_TeamSlots[m].characterId = member.character;
        // Only the first team member starts selected.
        g_TeamSlots[m].selected = m == 0 ? 1 : 0;
    }
    // The load comes first, then direct control, then the timed events reset.
    LVL_LoadLevel(level, characterIds, healths, records);
    APP_BeginDirectControl();
    LVL_ResetTimedEvents();
}

}  // namespace

// The working directory becomes DIR for every step after it; if that fails, nothing has been
// started and false is returned.
bool InstallStart(const InstallRun& run, std::ostream& out) {
    std::error_code ec;
    std::filesystem::current_path(run.dir, ec);
    if (ec) {
        out << "worldsim: cannot enter " << run.dir << "\n";
        return false;
    }
    WNDCLASSEXA cls = {};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = InstallWindowProc;
    cls.lpszClassName = "WorldsimInstall";
    RegisterClassExA(&cls);
    g_MainWindow = CreateWindowExA(0, "WorldsimInstall", "worldsim", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                   nullptr, nullptr);
    int archiveFailure = MUF_OK;
    const char* reason = nullptr;
    // MUF_Init returns the failing archive's name, or null on success; archiveFailure selects
    // between the damaged-archive and cannot-open messages.
    if (const char* damaged = MUF_Init(&archiveFailure, &reason)) {
        out << (archiveFailure == MUF_ERR_BAD_ARCHIVE ? "worldsim: the archive is damaged or cut short: "
                                                      : "worldsim: cannot open the archive ")
            << damaged << " (" << (reason ? reason : "") << ")\n";
        return false;
    }
    MEM_ResetTracker();
    if (GAME_InitGraphics(g_MainWindow) != 0) {
        out << "worldsim: the display cannot be started\n";
        return false;
    }
    // run.mode is the options' display mode; main accepts 0..7.
    APP_SetDisplayMode(run.mode, 1);
    SND_InitDevice(g_MainWindow);
    GUI_Init(g_MainWindow);
    FE_ResetCampaign();
    StartLevel(run.level);
    // Counted after StartLevel, so this reports the characters the level load made active.
    out << "level " << run.level << " loaded: " << CountCharacters() << " characters" << std::endl;
    return true;
}

// One game frame per call: the update, then the frame.
void InstallFrame() {
    GAME_Update();
    GAME_Frame();
}

// Shutdown runs in reverse of the start: the level unloads and inLevel is cleared, then sound,
// display and archives are released.
void InstallStop() {
    LVL_UnloadLevel();
    g_Match.inLevel = 0;
    SND_ShutdownDevice();
    DSP_Release(g_MainWindow);
    MUF_CloseAll();
}

// Returns 2 only when the start fails; with 0 frames the level is still loaded, unloaded and
// reported.
int RunInstall(const InstallRun& run, std::ostream& out) {
    if (!InstallStart(run, out))
        return 2;
    for (int frame = 0; frame < run.frames; ++frame)
        InstallFrame();
    InstallStop();
    out << "level " << run.level << " ran " << run.frames << " frames" << std::endl;
    return 0;
}
