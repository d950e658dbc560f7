// Interface core and front-end frame tests: the start values and screens of GUI_Init and the
// shutdown that leaves no window behind, what the screens' builders, destroyers, openings and
// closes answer, the interface sound ids, the pointer life, the pause text and the chat cursor of
// GUI_Draw, the overlay eraser's bands, the main menu's entry with its music, the attract movie
// once the menu music has run out, and closing a screen by a press outside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/rnd_state.h"
#include "engine/rnd_trace.h"
#include "net/net.h"
#include "net/net_seam.h"
#include "net/net_state.h"
#include "dsound.h"
#include "plat.h"
#include "common/match.h"
#include "shell/cda.h"
#include "shell/inp.h"
#include "common/mem.h"
#include "shell/snd.h"
#include "shell/snd_device.h"
#include "ui/fe_screens.h"
#include "common/calltrace.h"
#include "ui/fe.h"
#include "ui/fe_credits.h"
#include "ui/fe_main_menu.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_flow.h"
#include "ui/hud_windows.h"
#include "ui/txt.h"
#include "world/cfg.h"
#include "world/clk.h"

namespace {

using Calls = std::vector<std::string>;

// Each test runs in an empty folder of its own with the headless back end. The CD audio, sound and
// render traces all feed the one call log that Matching and Count search, so entries from the
// three systems interleave in the order the calls were made. The match flags, the quit modal, the
// mouse and the options start from their zero values, so no test depends on the state an earlier
// one left.
struct GuiCore : ::testing::Test {
    void SetUp() override {
        // The headless back end is chosen and any input variable is dropped before the platform is
        // reset.
        setenv("PLATFORM_BACKEND", "headless", 1);
        unsetenv("PLATFORM_INPUT");
        plat::ResetForTests();
        dir_ = plat::TempDir() + "/gui_core";
        // The folder is removed, then made again, so files written by an earlier run, such as
        // data/if_op.dat from CFG_SaveOptions, cannot be read back by this one.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // Kept so TearDown can leave the test folder before deleting it, since that folder is the
        // working folder while the test runs.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        MEM_ResetTracker();
        TXT_FreeTexts();
        TRC_ResetAll();
        TRC_TraceEnable(true);
        // Every entry passes through TRC_Trace, so a test that calls TRC_TraceClear drops CD,
        // sound and render entries together.
        CDA_SetCallTrace([](const char* entry) { TRC_Trace(entry); });
        SND_SetCallTrace([](const char* entry) { TRC_Trace(entry); });
        RND_SetCallTrace([](const char* entry) { TRC_Trace(entry); });
        g_Match.inLevel = 0;
        g_Match.mpGameRunning = 0;
        g_Match.halted = 0;
        g_QuitModal = 0;
        g_MouseState = MouseState{};
        g_Options = GameOptions{};
        INP_SetMouseButton(0);
    }
    void TearDown() override {
        // The interface is shut down first, while the traces are still hooked and the test folder
        // is still the working folder.
        GUI_Shutdown();
        CDA_SetCallTrace(nullptr);
        SND_SetCallTrace(nullptr);
        RND_SetCallTrace(nullptr);
        TRC_ResetAll();
        INP_SetMouseButton(0);
        g_Match.inLevel = 0;
        g_Match.mpGameRunning = 0;
        g_Match.halted = 0;
        g_ChatTyping = 0;
        // The working folder is restored before remove_all, because the folder being deleted is
        // the current one.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    // rfind with a start of 0 only tests position 0, so this is a starts-with match. The prefix
    // "FNT_DrawText(_," keeps every draw of the text "_" at any position.
    static Calls Matching(const std::string& prefix) {
        Calls out;
        for (const std::string& e : TRC_TraceLog())
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e);
        return out;
    }
    // Counts whole entries only, so "CDA_PlayTrack(6,1)" is not counted inside a longer entry that
    // merely starts the same way.
    static long Count(const std::string& entry) {
        const Calls& log = TRC_TraceLog();
        return std::count(log.begin(), log.end(), entry);
    }
    // One front-end frame with the pointer at (x, y). The button state stays set after the frame
    // unless the frame itself clears it, as the credits test checks.
    static void Frame(int x, int y, int button) {
        INP_SetMouseX(x);
        INP_SetMouseY(y);
        INP_SetMouseButton(button);
        FE_Frame();
    }
    // Slot 0 is never counted. The tests compare this count only against itself or against 0.
    static int WindowsInUse() {
        int n = 0;
        for (int w = 1; w < GUI_MAX_WINDOWS; ++w)
            n += g_GuiWindows[w].inUse ? 1 : 0;
        return n;
    }
    std::string dir_;
    std::filesystem::path previous_;
};

// The volume step taken from the system's volume at start-up is the volume in percent / 6: full
// volume gives the top step 16, one past the ticks, and a start-up step saved is read back as it
// was.
TEST_F(GuiCore, TheStartVolumeStepStaysInRangeAndIsReadBackAsSaved) {
    // Each case pairs a system volume with the step expected. 0 and -1 both give the top step 16,
    // and -3528 and -10000 both give 0, so the step is held at both ends.
    const struct Case {
        LONG systemVolume;
        int step;
    } cases[] = {{0, 16}, {-1, 16}, {-36, 15}, {-144, 13}, {-900, 8}, {-3528, 0}, {-10000, 0}};
    // CFG_SaveOptions writes into data, which is removed again after each case.
    std::filesystem::create_directories("data");
    for (const Case& c : cases) {
        plat::DsoundSetSystemVolume(c.systemVolume);
        // GUI_Init takes the step from the sound device, as the next test checks with
        // SND_GetMasterVolume() / 6, so the device comes up first with the system volume just set.
        ASSERT_EQ(SND_InitDevice(nullptr), 1);
        ASSERT_EQ(GUI_Init(nullptr), 1);
        EXPECT_EQ(g_Options.volumeStep, c.step) << c.systemVolume;
        ASSERT_EQ(CFG_SaveOptions(), 1);
        // -1 lies outside 0..16, so a match after loading shows the value came from the saved
        // file.
        g_Options.volumeStep = -1;
        ASSERT_EQ(CFG_LoadOptions(), 1);
        EXPECT_EQ(g_Options.volumeStep, c.step) << c.systemVolume;
        GUI_Shutdown();
        SND_ShutdownDevice();
        // The saved file is removed so the next case cannot load this case's step.
        std::filesystem::remove("data/if_op.dat");
    }
}

TEST_F(GuiCore, InitGivesTheStartValuesAndShutdownLeavesNoWindow) {
    // Non-default settings, so that init's reset is visible: each value comes back as its default
    // except the seventh, the settings-set flag, which stays 1.
    g_Match.settings = MpGameSettings{6, 1, 3, 0, 9, 2, 1, 0, 15, 0};
    // Every slot is filled with other values so that init has to set each one, and each one gets
    // checked.
    for (TeamSlot& t : g_TeamSlots) {
        t.blocked = 1;
        t.selected = 1;
        t.characterId = 40;
        std::fill(std::begin(t.carriedTypes), std::end(t.carriedTypes), 7);
    }
    g_PointerKind = 5;
    // The clock is read before init so the hold of the menu music can be measured across the call.
    const DWORD before = GetTickCount();
    ASSERT_EQ(GUI_Init(nullptr), 1);

    const MpGameSettings& m = g_Match.settings;
    EXPECT_EQ((std::vector<int>{m.gameType, m.playerCount, m.modeA, m.modeB, m.level, m.extra, m.settingsSet,
                                m.fragLimit, m.timeLimit, m.traps}),
              (std::vector<int>{0, 7, 0, 1, 4, 0, 1, 10, 0, 1}))
        << "defaults, the settings-set flag unchanged";
    for (int i = 0; i < HUD_TEAM_SLOTS; ++i) {
        const TeamSlot& t = g_TeamSlots[i];
        // Init gives slot i the character id i.
        EXPECT_EQ(t.characterId, i);
        EXPECT_EQ(t.blocked, 0);
        EXPECT_EQ(t.selected, 0);
        EXPECT_TRUE(std::all_of(std::begin(t.carriedTypes), std::end(t.carriedTypes), [](int v) { return v == -1; }));
    }
    EXPECT_EQ(g_Options.cdMusic, 1);
    EXPECT_EQ(g_Options.levelMovies, 1);
    EXPECT_EQ(g_Options.volumeStep, SND_GetMasterVolume() / 6);
    EXPECT_EQ(g_PointerKind, 1);
    EXPECT_EQ(g_Match.localSlot, -1);
    EXPECT_EQ(g_DirectControlSlot, -1);
    EXPECT_EQ(g_ChosenLevel, -1);
    EXPECT_STREQ(g_PlayerName, "Player");
    // The main menu shows; the quit dialog and the credits are built but closed; the hover label
    // is built.
    EXPECT_TRUE(GUI_IsWindowOpen(g_MainMenuWindow));
    EXPECT_FALSE(GUI_IsWindowOpen(g_QuitDialog));
    EXPECT_NE(g_CreditsWindow, -1);
    EXPECT_FALSE(GUI_IsWindowOpen(g_CreditsWindow));
    EXPECT_NE(g_HoverLabelWindow, -1);
    // The team status screen is built shown, over the whole screen but its outer pixel, and
    // closed until a level is won.
    ASSERT_NE(g_TeamStatusWindow, -1);
    const GuiWindow& status = g_GuiWindows[g_TeamStatusWindow];
    EXPECT_EQ((std::vector<int32_t>{status.shape, status.x, status.y, status.width, status.height, status.visible}),
              (std::vector<int32_t>{GUI_SHAPE_RECT, 320, 240, 319, 239, 1}));
    EXPECT_FALSE(GUI_IsWindowOpen(g_TeamStatusWindow));
    // The menu music starts and holds the frame for 1151 ms of the (virtual) clock.
    EXPECT_EQ(Count("CDA_PlayTrack(6,1)"), 1);
    EXPECT_GT(GetTickCount() - before, 1151u);
    // Both tick stamps equal the clock read after init returns. Had either been taken before the
    // hold, it would be more than 1151 ms behind.
    EXPECT_EQ(g_FrontEndTick[0], GetTickCount());
    EXPECT_EQ(g_FrontEndTick[1], GetTickCount());

    // Every window slot is freed and the main menu and hover label ids go back to -1.
    GUI_Shutdown();
    EXPECT_EQ(WindowsInUse(), 0);
    EXPECT_EQ(g_MainMenuWindow, -1);
    EXPECT_EQ(g_HoverLabelWindow, -1);
}

// A lobby launch's transport: its join and player creation give what the case asks; the calls
// to start and stop the transport are recorded, and a restart is refused so no real back end
// starts.
int g_joinResult;
int g_playerSlot;
Calls g_netCalls;
int FakeJoin(int) { return g_joinResult; }
int FakeCreatePlayer(const char*) { return g_playerSlot; }
void FakeShutdown() {}
// Records each call as its name, plus its arguments in brackets when there are any. It answers 0
// only for NET_Init, which is how the restart gets refused.
int RecordNetCall(const char* call, const char* args) {
    g_netCalls.push_back(std::string(call) + (args ? std::string("(") + args + ")" : ""));
    return std::strcmp(call, "NET_Init") != 0;
}

TEST_F(GuiCore, LobbyLaunchJoinsItsSessionOrFallsBackToDirectPlay) {
    NetBackend online{};
    online.shutdown = FakeShutdown;
    online.joinSession = FakeJoin;
    online.createPlayer = FakeCreatePlayer;
    // The fake transport is registered as back end 3, the mode the set-up below asks for.
    NET_SetBackend(3, &online);
    // Join and player succeed: the player's slot 2 becomes the local slot and no transport call
    // follows. A failed player creation or a failed join falls back: the transport is shut down
    // and re-initialised, and a failed join also leaves the join state at -1.
    struct Case { int join, slot; int32_t localSlot, joinState; Calls calls; } cases[] = {
        {1, 2, 2, 0, {}},
        {1, -1, -1, 0, {"NET_Shutdown", "NET_Init(cb7a0bc0,2,8)"}},
        {0, 2, -1, -1, {"NET_Shutdown", "NET_Init(cb7a0bc0,2,8)"}},
    };
    for (const Case& c : cases) {
        // The observer is off while the session is set up, so the log holds only what GUI_Init
        // does.
        NET_SetCallObserver(nullptr);
        ASSERT_EQ(NET_Init(nullptr, kGhouldenGuid, 3, 8), 1);
        ASSERT_EQ(NET_GetMode(), 3);
        // Non-default settings that GUI_Init must keep on a lobby launch, unlike the plain start,
        // which resets them.
        g_Match.settings = MpGameSettings{5, 7, 0, 0, 2, 0, 1, 10, 5, 1};
        g_joinResult = c.join;
        g_playerSlot = c.slot;
        g_netCalls.clear();
        NET_SetCallObserver(RecordNetCall);
        ASSERT_EQ(GUI_Init(nullptr), 1);
        EXPECT_EQ(g_Match.localSlot, c.localSlot) << c.join << "," << c.slot;
        EXPECT_EQ(g_LobbyJoinState, c.joinState) << c.join << "," << c.slot;
        EXPECT_EQ(g_netCalls, c.calls) << c.join << "," << c.slot;
        EXPECT_EQ(g_Match.settings.gameType, 5) << "a lobby launch keeps its settings";
        EXPECT_EQ(g_Match.settings.level, 2);
        GUI_Shutdown();
    }
    NET_SetCallObserver(nullptr);
    // Only a case that ended still in mode 3 needs a shutdown. The back end is then unregistered,
    // because online lives on this function's stack.
    if (NET_GetMode() == 3)
        NET_Shutdown();
    NET_SetBackend(3, nullptr);
}

TEST_F(GuiCore, AStartAfterAnEarlierOneBuildsTheSameScreens) {
    ASSERT_EQ(GUI_Init(nullptr), 1);
    const int windows = WindowsInUse();
    const int32_t hover = g_HoverLabelWindow;
    // A second GUI_Init with no shutdown between the two must reuse the screens it built, not
    // build them again: the window count and the hover label's id stay the same.
    ASSERT_EQ(GUI_Init(nullptr), 1);  // no shutdown in between
    EXPECT_EQ(WindowsInUse(), windows);
    EXPECT_EQ(g_HoverLabelWindow, hover);
    EXPECT_NE(g_HoverLabelWindow, g_MainMenuWindow);
    EXPECT_TRUE(GUI_IsWindowOpen(g_MainMenuWindow));
}

// What the builders, destroyers and the set-up screen's close answer, over the screens GUI_Init
// built: a destroyer answers 1 and leaves its window unbuilt, also when it finds it so already;
// the set-up, character and staging screens' closes answer whether the screen was built, and so do
// the character and staging screens' openings, which open them and set a network game running
// only when built.
TEST_F(GuiCore, TheScreensBuildDestroyAndCloseAnswers) {
    ASSERT_EQ(GUI_Init(nullptr), 1);
    struct Built {
        bool built;
        int open, openAfter, running, close;
    } const characterScreen[] = {{true, 1, 1, 1, 1}, {false, 0, 0, 0, 0}};
    for (const Built& c : characterScreen) {
        if (!c.built)
            FE_DestroyCharacterSelect();
        g_Match.mpGameRunning = 0;
        // The button is pressed before each opening and close, so the check that follows shows the
        // call released it.
        INP_SetMouseButton(1);
        EXPECT_EQ(FE_OpenCharacterSelect(), c.open) << c.built;
        EXPECT_EQ(GUI_IsWindowOpen(g_CharSelectWindow), c.openAfter) << c.built;
        EXPECT_EQ(g_Match.mpGameRunning, uint32_t(c.running)) << c.built;
        EXPECT_EQ(INP_GetMouseButton(), 0) << c.built;
        INP_SetMouseButton(1);
        EXPECT_EQ(FE_CloseCharacterSelect(), c.close) << c.built;
        EXPECT_EQ(GUI_IsWindowOpen(g_CharSelectWindow), 0) << c.built;
        EXPECT_EQ(INP_GetMouseButton(), 0) << c.built;
    }
    // The staging screen: its opening sets a network game running and its close ends it, each
    // answering whether the screen was built.
    for (const Built& c : characterScreen) {
        if (!c.built)
            FE_DestroyStaging();
        g_Match.mpGameRunning = 0;
        INP_SetMouseButton(1);
        EXPECT_EQ(FE_CreateOrJoinSession(), c.open) << c.built;
        EXPECT_EQ(GUI_IsWindowOpen(g_StagingWindow), c.openAfter) << c.built;
        EXPECT_EQ(g_Match.mpGameRunning, uint32_t(c.running)) << c.built;
        EXPECT_EQ(INP_GetMouseButton(), 0) << c.built;
        INP_SetMouseButton(1);
        EXPECT_EQ(FE_CloseStaging(), c.close) << c.built;
        EXPECT_EQ(GUI_IsWindowOpen(g_StagingWindow), 0) << c.built;
        // The close always leaves the network game stopped. In the unbuilt pass it was never
        // started.
        EXPECT_EQ(g_Match.mpGameRunning, 0u) << c.built;
        EXPECT_EQ(INP_GetMouseButton(), 0) << c.built;
    }
    g_Match.mpGameRunning = 0;
    struct Destroyer {
        const char* name;
        int (*destroy)();
        const int32_t* window;
    } const destroyers[] = {
        {"eyeball", HUD_DestroyEyeballWindow, &g_EyeballWindow},
        {"radar", HUD_DestroyRadarWindow, &g_RadarWindow},
        {"panel", HUD_DestroyPanelWindow, &g_PanelWindow},
        {"object box", HUD_DestroyObjectBox, &g_ObjectBoxWindow},
        {"confirm", HUD_DestroyConfirmWindow, &g_ConfirmWindow},
        {"game set-up", FE_DestroyGameSetup, &g_GameSetupWindow},
    };
    // Asked while the set-up screen is still built, before the loop below destroys it; the same
    // close answers 0 afterwards.
    EXPECT_EQ(FE_CloseGameSetup(), 1) << "built";
    for (const Destroyer& d : destroyers) {
        ASSERT_NE(*d.window, -1) << d.name;
        EXPECT_EQ(d.destroy(), 1) << d.name;
        EXPECT_EQ(*d.window, -1) << d.name;
        // A second destroy finds the window already gone and still answers 1.
        EXPECT_EQ(d.destroy(), 1) << d.name << ", again";
    }
    EXPECT_EQ(FE_CloseGameSetup(), 0) << "not built";
    // Built again, the set-up screen answers 1: the start-up reports only a screen it could not
    // build.
    EXPECT_EQ(FE_BuildGameSetup(), 1);
    EXPECT_NE(g_GameSetupWindow, -1);
}

TEST_F(GuiCore, SoundIdsAreSetAndCleared) {
    GUI_InitSoundIds();
    EXPECT_EQ((std::vector<uint32_t>(std::begin(g_GuiSoundIds), std::end(g_GuiSoundIds))),
              (std::vector<uint32_t>{1, 2, SND_NO_SOUND, 3, 4, 5, 6}));
    GUI_ClearSoundIds();
    for (uint32_t id : g_GuiSoundIds)
        EXPECT_EQ(id, SND_NO_SOUND);
}

TEST_F(GuiCore, APointerKindLastsItsLifeThenReturnsToTheHand) {
    GUI_Reset();
    g_PointerKind = 3;
    // The kind is read after each draw: the first two draws keep kind 3, the third ends its life
    // and brings back kind 0, and the life stays at 0 from then on.
    g_PointerLife = 3;
    std::vector<int> kinds;
    for (int i = 0; i < 4; ++i) {
        GUI_Draw();
        kinds.push_back(g_PointerKind);
    }
    EXPECT_EQ(kinds, (std::vector<int>{3, 3, 0, 0}));
    EXPECT_EQ(g_PointerLife, 0);
}

TEST_F(GuiCore, PauseTextOnlyOverAHaltedSinglePlayerGame) {
    // A menus section that defines only the entry mm_pa, which the pause text uses.
    const char text[] = "[>menus]\nmm_pa=Held\n[<menus]\n";
    TXT_ParseBuffer(text, sizeof text - 1);
    GUI_Reset();
    // Drawn only when the game is halted and no network game runs. A halted network game draws no
    // pause text.
    struct Case { uint32_t halted, network; bool drawn; } cases[] = {
        {1, 0, true}, {0, 0, false}, {1, 1, false},
    };
    for (const Case& c : cases) {
        TRC_TraceClear();
        g_Match.halted = c.halted;
        g_Match.mpGameRunning = c.network;
        GUI_Draw();
        EXPECT_EQ(Count("FNT_DrawText(Held,320,50,1,3)"), c.drawn ? 1 : 0) << c.halted << c.network;
    }
}

TEST_F(GuiCore, ChatCursorFlipsEvery500MsOfTheGameClockInALevel) {
    GUI_Reset();
    g_Match.inLevel = 1;
    g_Match.mpGameRunning = 1;
    g_ChatTyping = 1;
    std::strcpy(g_ChatInput, "hi");
    g_ChatCursorOn = 1;
    g_ChatBlinkTimer = 0;
    // Each draw adds 300 ms of game clock to the blink timer, which flips the cursor once it
    // passes 500 ms.
    g_GameClock.deltaMs = 300;
    std::vector<int> cursor;
    for (int i = 0; i < 5; ++i) {
        TRC_TraceClear();
        GUI_Draw();
        // The cursor is the text "_" drawn on its own, counted by prefix so its position stays
        // unchecked. The input line itself is checked every frame.
        cursor.push_back(int(Matching("FNT_DrawText(_,").size()));
        EXPECT_EQ(Count("FNT_DrawText(hi,5,400,0,3)"), 1);
    }
    // 300 ms: on; 600: flips off and restarts; 300: off; 600: flips on; 300: on.
    EXPECT_EQ(cursor, (std::vector<int>{1, 0, 0, 1, 1}));
}

TEST_F(GuiCore, OverlayEraserClearsItsBandsInDisplayPixels) {
    struct Case { int width, height; const char* band; } cases[] = {
        {640, 480, "RND_ClearRect(0,0,640,128,"},
        {320, 240, "RND_ClearRect(0,0,320,64,"},
    };
    // The real display size is saved here and restored after the loop, so later tests draw at
    // their usual size.
    const float shownWidth = g_Rnd.screenWidth, shownHeight = g_Rnd.screenHeight;
    for (const Case& c : cases) {
        g_Rnd.screenWidth = float(c.width);
        g_Rnd.screenHeight = float(c.height);
        g_Match.inLevel = 0;
        g_HudMessageBand = 1;
        TRC_TraceClear();
        HUD_EraseOverlays();
        EXPECT_EQ(TRC_TraceLog(), Calls{"HUD_EraseOverlays"}) << "nothing outside a level";

        g_Match.inLevel = 1;
        // A pending border redraw turns the erase into one full clear that replaces the band, and
        // the flag is used up. The next erase then clears only the band.
        g_ViewBorderRedraw = 1;
        TRC_TraceClear();
        HUD_EraseOverlays();
        EXPECT_EQ(Count("RND_ClearScreen"), 1);
        EXPECT_TRUE(Matching(c.band).empty()) << "a full clear covers the band";
        EXPECT_EQ(g_ViewBorderRedraw, 0);

        TRC_TraceClear();
        HUD_EraseOverlays();
        EXPECT_EQ(Count("RND_ClearScreen"), 0);
        EXPECT_EQ(Matching(c.band).size(), 1u) << c.width;
    }
    g_HudMessageBand = 0;
    g_Rnd.screenWidth = shownWidth;
    g_Rnd.screenHeight = shownHeight;
}

TEST_F(GuiCore, EnteringTheMainMenuClosesTheOtherScreensAndStartsTheMusic) {
    // With music on and no level chosen, the track is stopped, then played, and the frame is held.
    // With a chosen level, 15 or 16, the track is only stopped. With music off, nothing is played
    // or stopped.
    struct Case { int32_t cdMusic, chosenLevel; long stops, plays; bool held; } cases[] = {
        {1, -1, 1, 1, true}, {1, 15, 1, 0, false}, {1, 16, 1, 0, false}, {0, -1, 0, 0, false},
    };
    GUI_Reset();
    ASSERT_EQ(FE_BuildMainMenu(), 1);
    ASSERT_EQ(FE_BuildQuitDialog(), 1);
    ASSERT_EQ(FE_BuildCreditsWindow(), 1);
    for (const Case& c : cases) {
        // Each case starts with the menu closed, the credits and quit dialog open and the modal
        // flag set, so entering has to undo each of these.
        GUI_CloseWindow(g_MainMenuWindow);
        GUI_OpenWindow(g_CreditsWindow);
        GUI_OpenWindow(g_QuitDialog);
        g_QuitModal = 1;
        g_Options.cdMusic = c.cdMusic;
        g_ChosenLevel = c.chosenLevel;
        TRC_TraceClear();
        const DWORD before = GetTickCount();
        EXPECT_EQ(FE_EnterMainMenu(), 1);
        EXPECT_TRUE(GUI_IsWindowOpen(g_MainMenuWindow));
        EXPECT_FALSE(GUI_IsWindowOpen(g_CreditsWindow));
        EXPECT_FALSE(GUI_IsWindowOpen(g_QuitDialog));
        EXPECT_EQ(g_QuitModal, 0);
        EXPECT_EQ(Count("CDA_Stop"), c.stops) << c.cdMusic << " " << c.chosenLevel;
        EXPECT_EQ(Count("CDA_PlayTrack(6,1)"), c.plays) << c.cdMusic << " " << c.chosenLevel;
        EXPECT_EQ(GetTickCount() - before > 1151u, c.held);
    }
    g_ChosenLevel = -1;
}

TEST_F(GuiCore, AttractMovieOnlyAfterTheMenuMusicRanOutWithMusicOn) {
    struct Case { int32_t cdMusic; uint32_t finished, network, menuOpen; long movies, plays; } cases[] = {
        {1, 1, 0, 1, 1, 2},  // the movie, the track again after it, and the menu's restart
        {1, 0, 0, 1, 0, 0},  // the track still plays
        {0, 1, 0, 1, 0, 0},  // no CD music: never
        {1, 1, 1, 1, 0, 1},  // a network game is being set up: only the music restarts
        {1, 1, 0, 0, 0, 0},  // another screen shows
    };
    GUI_Reset();
    ASSERT_EQ(FE_BuildMainMenu(), 1);
    for (const Case& c : cases) {
        if (c.menuOpen)
            GUI_OpenWindow(g_MainMenuWindow);
        else
            GUI_CloseWindow(g_MainMenuWindow);
        g_Options.cdMusic = c.cdMusic;
        g_Match.mpGameRunning = c.network;
        CDA_SetTrackFinished(c.finished);
        // The ids are cleared and the redraw flag set to 0 so that, after a movie, both values
        // found must have been set by the movie path.
        GUI_ClearSoundIds();
        g_MainMenuRedraw = 0;
        TRC_TraceClear();
        // One frame with the button up, away from any item, so only the frame's own music check
        // can act.
        Frame(10, 10, 0);
        const std::string what = std::to_string(c.cdMusic) + std::to_string(c.finished) +
                                 std::to_string(c.network) + std::to_string(c.menuOpen);
        EXPECT_EQ(long(Matching("FMV_PlayMovie").size()), c.movies) << what;
        EXPECT_EQ(Count("CDA_PlayTrack(6,1)"), c.plays) << what;
        if (c.movies) {
            // The sound device is shut down and started again around the movie, then the interface
            // ids are restored.
            EXPECT_EQ(Count("SND_ShutdownDevice"), 1);
            EXPECT_EQ(Count("SND_InitDevice"), 1);
            EXPECT_EQ(g_GuiSoundIds[6], SND_MakeId(0, 6)) << "the interface sounds are back";
            EXPECT_EQ(g_MainMenuRedraw, 3);
        }
    }
    g_Match.mpGameRunning = 0;
    CDA_SetTrackFinished(0);
}

TEST_F(GuiCore, APressOutsideTheCreditsReturnsToTheirWindow) {
    GUI_Reset();
    ASSERT_EQ(FE_BuildMainMenu(), 1);
    ASSERT_EQ(FE_BuildCreditsWindow(), 1);
    GUI_CloseWindow(g_MainMenuWindow);
    GUI_OpenWindow(g_CreditsWindow);
    g_CreditsReturnWindow = g_MainMenuWindow;

    // The press lands on the credits window's centre, so it counts as inside.
    Frame(320, 240, 1);  // on the credits: they stay
    EXPECT_TRUE(GUI_IsWindowOpen(g_CreditsWindow));
    // The button is released between the two presses so the next frame reports a new press.
    Frame(320, 240, 0);
    Frame(320, 20, 1);  // above them
    EXPECT_FALSE(GUI_IsWindowOpen(g_CreditsWindow));
    EXPECT_TRUE(GUI_IsWindowOpen(g_MainMenuWindow));
    EXPECT_EQ(g_CreditsReturnWindow, -1);
    EXPECT_EQ(INP_GetMouseButton(), 0) << "the press is used up";
}

TEST_F(GuiCore, QuitOverTheLevelMapReturnsToTheMapsWindowOrStays) {
    GUI_Reset();
    ASSERT_EQ(FE_BuildMainMenu(), 1);
    ASSERT_EQ(FE_BuildQuitDialog(), 1);
    // A full-screen window in the level map's place.
    g_LevelMapWindow = GUI_CreateWindow(GUI_SHAPE_RECT);
    GUI_SetWindowPos(g_LevelMapWindow, 320, 240);
    GUI_SetWindowSize(g_LevelMapWindow, 320, 240);
    // 341 answers yes and 389 answers no, each on the dialog's row at y 240.
    struct Case { int x; bool yes; } cases[] = {{341, true}, {389, false}};
    for (const Case& c : cases) {
        GUI_CloseWindow(g_MainMenuWindow);
        GUI_OpenWindow(g_LevelMapWindow);
        g_LevelMapReturnWindow = g_MainMenuWindow;
        // Sets the escape-reached flag of level 16. A yes clears it, and a no leaves it set.
        FE_SetLevelProgress(16, 1);
        FE_MainMenuExit();
        ASSERT_TRUE(GUI_IsWindowOpen(g_QuitDialog));
        // Button up first, then down, so the second frame sees a press and not a held button.
        Frame(c.x, 240, 0);
        Frame(c.x, 240, 1);
        EXPECT_FALSE(GUI_IsWindowOpen(g_QuitDialog));
        EXPECT_EQ(g_QuitModal, 0);
        EXPECT_EQ(g_QuitAnswer, c.yes ? 1 : 0);
        EXPECT_EQ(GUI_IsWindowOpen(g_LevelMapWindow), c.yes ? 0 : 1) << c.yes;
        EXPECT_EQ(GUI_IsWindowOpen(g_MainMenuWindow), c.yes ? 1 : 0) << c.yes;
        EXPECT_EQ(g_LevelMapReturnWindow, c.yes ? -1 : g_MainMenuWindow);
        EXPECT_EQ(FE_GetLevelProgress(16), c.yes ? 0 : 1) << "the escape-reached flag";
        // Released so the next case starts with no press held.
        Frame(c.x, 240, 0);
    }
    // The window is destroyed and the ids reset, so no later test finds a level map window.
    GUI_DestroyWindow(g_LevelMapWindow);
    g_LevelMapWindow = -1;
    g_LevelMapReturnWindow = -1;
}

}  // namespace
