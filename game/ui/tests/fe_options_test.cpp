// Options screen tests: opening from the main menu with the applied copy, the volume ticks and
// their master volumes, the display-mode cycle (one round at most), the switches and the CD,
// done and a press outside writing both settings files in their layouts, and the name line
// editor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fe_screen_fixture.h"
#include "dsound.h"
#include "plat.h"
#include "common/calltrace.h"
#include "common/mem.h"
#include "shell/cda.h"
#include "plat_input.h"
#include "shell/inp.h"
#include "shell/tests/inp_fixture.h"
#include "shell/snd.h"
#include "shell/snd_device.h"
#include "ui/fe.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_options.h"
#include "ui/fe_screens.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_flow.h"
#include "ui/txt.h"
#include "world/cfg.h"

namespace {

std::vector<uint8_t> OptFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct OptionsScreen : FrontEndScreenFixture {
    OptionsScreen() : FrontEndScreenFixture("fe_options") {}
    void SetUp() override {
        TXT_FreeTexts();
        FrontEndScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        saved_ = g_Options;
        for (int32_t& u : g_DisplayModeUsable)
            u = 1;
        g_Options = GameOptions{6, 1, 1, 1, 14, 1, 1, 1};
        g_AppliedOptions = AppliedOptions{7, 0, 0};
        std::strcpy(g_PlayerName, "Player");
        ASSERT_EQ(FE_BuildOptions(), 1);
        GUI_OpenWindow(g_MainMenuWindow);
        RecordSounds();
    }
    void TearDown() override {
        FE_DestroyOptions();
        TXT_FreeTexts();
        g_Options = saved_;
        for (int32_t& u : g_DisplayModeUsable)
            u = 1;
        FrontEndScreenFixture::TearDown();
    }
    // A left click at an item's offset from the window centre.
    static void Click(int dx, int dy) {
        GUI_SendEvent(320 + dx, 240 + dy, GUI_EVENT_LEFT);
    }
    // A press outside the options: the options window covers the whole design space, so a small
    // window in front takes the press, in one frame of the screen.
    static void PressOutside() {
        const int w = GUI_CreateWindow(GUI_SHAPE_RECT);
        GUI_SetWindowPos(w, 20, 20);
        GUI_SetWindowSize(w, 10, 10);
        GUI_OpenWindow(w);
        GUI_BringToFront(w);
        INP_SetMouseX(20);
        INP_SetMouseY(20);
        INP_SetMouseButton(1);
        g_MouseState.lastPress = 0;
        FE_Frame();
        GUI_DestroyWindow(w);
    }
    static int Clicks() {
        int n = 0;
        for (const std::string& e : Sounds())
            n += e.rfind("SND_Play", 0) == 0;
        return n;
    }
    GameOptions saved_{};
};

TEST_F(OptionsScreen, TheMainMenuOpensItWithTheAppliedCopyAndTheNameEditing) {
    FE_MainMenuOptions();
    EXPECT_TRUE(GUI_IsWindowOpen(g_OptionsWindow));
    EXPECT_FALSE(GUI_IsWindowOpen(g_MainMenuWindow));
    EXPECT_EQ(g_OptionsReturnWindow, g_MainMenuWindow);
    EXPECT_EQ(g_Options.displayMode, 7);
    EXPECT_EQ(g_Options.levelMovies, 0);
    EXPECT_EQ(g_Options.edgeScroll, 0);
    EXPECT_EQ(g_Options.volumeStep, 14) << "the rest stays as edited";
    EXPECT_EQ(g_OptionsRedraw, 3);
    EXPECT_EQ(g_OptionsNameField.active, 1);
    for (int32_t it : g_OptionsItems)
        EXPECT_NE(it, -1);
}

// A click on the player-name field starts its editing with the cursor shown ("_") at the field's
// first frame, however recently the clock last moved; the cursor then blinks every 500 ms.
TEST_F(OptionsScreen, TheNameFieldShowsItsCursorAtTheFirstFrameAfterAClick) {
    GUI_OpenWindow(g_OptionsWindow);
    Sleep(2000);  // the clock well past any earlier flip
    Click(110, 27);
    ASSERT_EQ(g_OptionsNameField.active, 1);
    GUI_DrawWindows();
    EXPECT_EQ(g_OptionsNameField.cursorOn, 1) << "the first frame shows the cursor";
    Sleep(100);
    GUI_DrawWindows();
    EXPECT_EQ(g_OptionsNameField.cursorOn, 1) << "within the 500 ms";
    Sleep(500);
    GUI_DrawWindows();
    EXPECT_EQ(g_OptionsNameField.cursorOn, 0) << "blinked off";
}

// Opening the screen from the main menu starts the name's editing as a click does: the field's
// first frame draws the cursor ("_" and then "="), and it blinks off 500 ms later (no mark).
TEST_F(OptionsScreen, TheNameFieldShowsItsCursorAtTheFirstFrameAfterOpening) {
    Sleep(2000);  // the clock well past any earlier flip
    FE_MainMenuOptions();
    ASSERT_TRUE(GUI_IsWindowOpen(g_OptionsWindow));
    const auto cursors = [] {
        TRC_TraceEnable(true);
        TRC_TraceClear();
        GUI_DrawWindows();
        TRC_TraceEnable(false);
        std::string drawn;
        for (const std::string& e : TRC_TraceLog()) {
            if (e.rfind("FNT_DrawText(_,", 0) == 0)
                drawn += '_';
            else if (e.rfind("FNT_DrawText(=,", 0) == 0)
                drawn += '=';
        }
        return drawn;
    };
    EXPECT_EQ(cursors(), "_=") << "the first frame shows the cursor";
    Sleep(100);
    EXPECT_EQ(cursors(), "_=") << "within the 500 ms";
    Sleep(500);
    EXPECT_EQ(cursors(), "") << "blinked off";
}

// The name field's cursor over two blink periods of its own frames: while on, "_" and then "="
// are drawn at the end of the name; while off, no mark at all.
TEST_F(OptionsScreen, TheNameFieldDrawsBothMarksWhileItsCursorIsOnAndNoneWhileOff) {
    GUI_OpenWindow(g_OptionsWindow);
    Sleep(2000);
    Click(110, 27);
    ASSERT_EQ(g_OptionsNameField.active, 1);
    const std::string name = "FNT_DrawText(Player,";
    const struct Frame {
        uint32_t after;  // ms since the frame before
        bool on;
    } frames[] = {{0, true}, {250, true}, {250, false}, {499, false}, {1, true}, {499, true}, {1, false}};
    uint32_t at = 0;
    for (const Frame& f : frames) {
        Sleep(f.after);
        at += f.after;
        TRC_TraceEnable(true);
        TRC_TraceClear();
        GUI_DrawWindows();
        TRC_TraceEnable(false);
        std::vector<std::string> marks;
        int left = -1, y = -1;
        for (const std::string& e : TRC_TraceLog()) {
            if (e.rfind("FNT_DrawText(_,", 0) == 0 || e.rfind("FNT_DrawText(=,", 0) == 0)
                marks.push_back(e);
            else if (e.rfind(name, 0) == 0)
                std::sscanf(e.c_str() + name.size(), "%d,%d", &left, &y);
        }
        ASSERT_NE(left, -1) << "the name is drawn in every frame";
        const std::string place = std::to_string(left + FNT_TextWidth("Player", 3)) + "," + std::to_string(y) + ",0,3)";
        const std::vector<std::string> expected =
            f.on ? std::vector<std::string>{"FNT_DrawText(_," + place, "FNT_DrawText(=," + place}
                 : std::vector<std::string>{};
        EXPECT_EQ(marks, expected) << at << " ms after the click";
    }
}

TEST_F(OptionsScreen, VolumeTicksSetTheStepAndTheMasterVolume) {
    GUI_OpenWindow(g_OptionsWindow);
    struct Case { int tick, volume; } cases[] = {{0, 31}, {5, 62}, {14, 100}, {15, 100}};
    for (const Case& c : cases) {
        Sounds().clear();
        Click(45 + 10 * c.tick, -148);
        EXPECT_EQ(g_Options.volumeStep, c.tick);
        EXPECT_EQ(FE_VolumeOfStep(c.tick), c.volume);
        EXPECT_EQ(Clicks(), 1) << c.tick;
        // The ticks drawn: "l" for every tick up to the step.
        TRC_TraceEnable(true);
        TRC_TraceClear();
        GUI_DrawWindows();
        TRC_TraceEnable(false);
        int lit = 0;
        for (const std::string& e : TRC_TraceLog())
            lit += e.rfind("FNT_DrawText(l,", 0) == 0;
        EXPECT_EQ(lit, c.tick + 1) << c.tick;
    }
    // The label between does nothing and is silent.
    Sounds().clear();
    Click(-110, -148);
    EXPECT_EQ(g_Options.volumeStep, 15);
    EXPECT_EQ(Clicks(), 0);
}

// What each volume step plays at, from the options' ticks and after a movie alike: (step + 1) x
// 100 / 16 + 25 percent held at 100, so the top steps all play at full volume and no step is
// quieter than a lower one.
TEST_F(OptionsScreen, EveryVolumeStepPlaysNoQuieterThanTheStepsBelow) {
    constexpr int kPercent[FE_VOLUME_TICKS] = {31, 37, 43, 50, 56, 62, 68, 75, 81, 87, 93, 100, 100, 100, 100, 100};
    GUI_OpenWindow(g_OptionsWindow);
    LONG previous = -10000;
    for (int step = 0; step < FE_VOLUME_TICKS; ++step) {
        ASSERT_EQ(SND_InitDevice(nullptr), 1);
        Click(45 + 10 * step, -148);
        const LONG ticked = plat::DsoundSystemVolume();
        EXPECT_EQ(ticked, SND_PercentToAttenuation(kPercent[step])) << step;
        EXPECT_GE(ticked, previous) << "step " << step << " is quieter than the step below";
        previous = ticked;
        // A movie shuts the device down; the volume comes back from the step.
        HUD_SoundOffForMovie();
        plat::DsoundSetSystemVolume(-5000);
        HUD_SoundOnAfterMovie();
        EXPECT_EQ(plat::DsoundSystemVolume(), ticked) << step;
        SND_ShutdownDevice();
    }
}

TEST_F(OptionsScreen, TheDisplayModeCyclesOverUsableModesOneRoundAtMost) {
    GUI_OpenWindow(g_OptionsWindow);
    struct Case { int from; std::vector<int> usable; int want; } cases[] = {
        {7, {4, 5, 6, 7}, 4}, {4, {4, 5, 6, 7}, 5}, {6, {6}, 6}, {5, {7}, 7}, {7, {5}, 5},
        {6, {0, 1, 2, 3}, 6},  // none of 4..7: the mode stays
        {2, {3, 4}, 3},        // from a file's low mode the next one up
        {1, {}, 1},
    };
    for (const Case& c : cases) {
        for (int32_t& u : g_DisplayModeUsable)
            u = 0;
        for (int m : c.usable)
            g_DisplayModeUsable[m] = 1;
        g_Options.displayMode = c.from;
        Click(135, -198);
        EXPECT_EQ(g_Options.displayMode, c.want) << c.from;
        g_Options.displayMode = c.from;
        Click(-110, -198);
        EXPECT_EQ(g_Options.displayMode, c.want) << "label " << c.from;
    }
}

TEST_F(OptionsScreen, SwitchesToggleAndTheCdStopsOrPlaysTrackSix) {
    GUI_OpenWindow(g_OptionsWindow);
    struct Case { int x, y; int32_t GameOptions::*option; } cases[] = {
        {70, -173, &GameOptions::levelMovies}, {-110, -173, &GameOptions::levelMovies},
        {70, -98, &GameOptions::edgeScroll},   {70, 77, &GameOptions::fog},
        {-110, 102, &GameOptions::worldLighting}, {70, 127, &GameOptions::modelLighting},
    };
    for (const Case& c : cases) {
        g_Options.*c.option = 5;
        Click(c.x, c.y);
        EXPECT_EQ(g_Options.*c.option, 0) << c.x << "," << c.y;
        Click(c.x, c.y);
        EXPECT_EQ(g_Options.*c.option, 1) << c.x << "," << c.y;
    }
    std::vector<std::string> cda;
    static std::vector<std::string>* s_cda;
    s_cda = &cda;
    CDA_SetCallTrace([](const char* e) { s_cda->push_back(e); });
    g_Options.cdMusic = 1;
    Click(70, -123);
    EXPECT_EQ(g_Options.cdMusic, 0);
    Click(-110, -123);
    EXPECT_EQ(g_Options.cdMusic, 1);
    CDA_SetCallTrace(nullptr);
    ASSERT_EQ(cda.size(), 2u);
    EXPECT_EQ(cda[0].rfind("CDA_Stop", 0), 0u);
    EXPECT_EQ(cda[1], "CDA_PlayTrack(6,1)");
}

TEST_F(OptionsScreen, DoneAndAPressOutsideWriteBothFilesAndReturn) {
    for (const bool outside : {false, true}) {
        std::filesystem::remove("data/if_op.dat");
        FE_MainMenuOptions();
        g_Options.volumeStep = 4;
        Click(45 + 50, -148);  // tick 5
        Click(70, 77);         // fog off
        g_CdaTrackFinished = 1;
        if (outside) {
            PressOutside();
        } else {
            Click(-220, 220);
        }
        EXPECT_FALSE(GUI_IsWindowOpen(g_OptionsWindow)) << outside;
        EXPECT_TRUE(GUI_IsWindowOpen(g_MainMenuWindow)) << outside;
        EXPECT_EQ(g_OptionsReturnWindow, -1);
        EXPECT_EQ(g_CdaTrackFinished, 0u);
        EXPECT_EQ(g_AppliedOptions.displayMode, 7);
        // Mode 7, movies off, edge scroll off (from the applied copy), CD on, volume 5, fog off.
        const std::vector<uint8_t> want = {0x27, 0x20, 0x20, 0x28, 0x21, 0x25, 0x20, 0x21, 0x21, 0x0D, 0x0A};
        EXPECT_EQ(OptFile("data/if_op.dat"), want) << outside;
        const std::vector<uint8_t> net = OptFile("data/if_mpop.dat");
        EXPECT_EQ(std::string(net.begin(), net.end()).rfind("Player\r\n", 0), 0u);
        g_Options.fog = 1;
    }
}

// The poll that brings a click can bring the last letter typed before it (the keys lag behind
// a quick typist): done, and a press outside, save the name with that letter, though the screen
// closes before the frame's drawing, where the field takes its keys.
TEST_F(OptionsScreen, ALetterTypedInTheFrameOfTheClickIsSaved) {
    for (const bool outside : {false, true}) {
        std::strcpy(g_PlayerName, "Player");
        FE_MainMenuOptions();
        for (int k = 0; k < 256; ++k)
            INP_SetKeyState(k, 0);
        char scratch[4] = "";
        TXT_EditLine(scratch, 4);  // the field's last frame: every key up
        INP_SetKeyState(outside ? 48 : 30, 1);  // B or A, pressed by the click's poll
        if (outside) {
            PressOutside();
        } else {
            Click(-220, 220);
        }
        ASSERT_FALSE(GUI_IsWindowOpen(g_OptionsWindow)) << outside;
        const std::vector<uint8_t> net = OptFile("data/if_mpop.dat");
        const std::string name = outside ? "Playerb\r\n" : "Playera\r\n";
        EXPECT_EQ(std::string(net.begin(), net.end()).substr(0, name.size()), name) << "outside " << outside;
        INP_SetKeyState(outside ? 48 : 30, 0);
    }
}

TEST_F(OptionsScreen, AFolderThatCannotBeWrittenStillCloses) {
    std::filesystem::remove_all("data");
    FE_MainMenuOptions();
    Click(-220, 220);
    EXPECT_FALSE(GUI_IsWindowOpen(g_OptionsWindow));
    EXPECT_TRUE(GUI_IsWindowOpen(g_MainMenuWindow));
}

TEST(TextEditLine, NewPressesAreTypedWithinTheCapacity) {
    struct Step { std::vector<int> down; std::string want; } steps[] = {
        {{}, "ab"},
        {{30}, "aba"},             // A
        {{30}, "aba"},             // still held: nothing
        {{}, "aba"},
        {{42, 48}, "abaB"},        // Shift + B
        {{14}, "aba"},             // Backspace
        {{14}, "aba"},             // held
        {{2, 3}, "aba12"},         // two keys in one call
        {{59, 1, 28}, "aba12"},    // F1, Escape and Enter type nothing
        {{4, 5}, "aba12"},         // "34" would pass the capacity of 7: dropped whole
        {{}, "aba12"},
        {{6}, "aba125"},
    };
    char buffer[7] = "ab";
    for (int k = 0; k < 256; ++k)
        INP_SetKeyState(k, 0);
    TXT_EditLine(buffer, 7);  // takes the key states
    int n = 0;
    for (const Step& s : steps) {
        for (int k = 0; k < 256; ++k)
            INP_SetKeyState(k, 0);
        for (int k : s.down)
            INP_SetKeyState(k, 1);
        TXT_EditLine(buffer, 7);
        EXPECT_EQ(std::string(buffer), s.want) << "step " << n++;
    }
    // A buffer that arrives without a terminator inside its capacity is cut, never overrun.
    char full[4] = {'x', 'y', 'z', 'w'};
    for (int k = 0; k < 256; ++k)
        INP_SetKeyState(k, 0);
    TXT_EditLine(full, 4);
    EXPECT_STREQ(full, "xyz");
    TXT_EditLine(nullptr, 4);
    TXT_EditLine(full, 0);
}

// Keys that overlap, each released only after the next is pressed (a quick typist's roll): two
// keys then come down within one poll, and the name takes them in the order pressed, not by key
// code ("ou" is "uo" by code).
class NameTyping : public inptest::InputWindowTest {
protected:
    void SetUp() override {
        InputWindowTest::SetUp();
        ASSERT_EQ(INP_Init(nullptr, window, 640, 480), 1);
        ASSERT_EQ(INP_AcquireKeyboard(), 1);
    }
    static void Key(int code, bool down) {
        plat::InputEvent e;
        e.kind = down ? plat::InputKind::KeyDown : plat::InputKind::KeyUp;
        e.scanCode = static_cast<uint8_t>(code);
        plat::PushInput(e);
    }
};

TEST_F(NameTyping, KeysPressedWithinOnePollTypeInTheOrderPressed) {
    const int o = 24, u = 22, t = 20, f = 33, i = 23;
    const std::vector<int> keys = {o, u, t, o, f, i, t};  // "outofit"
    for (const int perFrame : {1, 2, 3, 7}) {
        char name[17] = "";
        TXT_EditLine(name, 17);  // the field's first frame: every key up
        size_t next = 0;
        int held = -1;
        for (int frame = 0; frame < 60; ++frame) {
            for (int n = 0; n < perFrame && next < keys.size(); ++n, ++next) {
                Key(keys[next], true);  // the next key goes down before the one held goes up
                if (held >= 0)
                    Key(held, false);
                held = keys[next];
            }
            if (next == keys.size() && held >= 0) {
                Key(held, false);
                held = -1;
            }
            INP_Poll();
            TXT_EditLine(name, 17);
        }
        EXPECT_STREQ(name, "outofit") << perFrame << " keys a frame";
        ASSERT_EQ(INP_AnyKeyDown(), 0);
    }
}

// A loaded machine's long frame: the field is cleared with sixteen Backspaces and a name with
// doubled letters typed, all before the next poll. The keys then lag behind the keyboard, and the
// field still takes every Backspace and every letter, in order.
TEST_F(NameTyping, BackspacesAndLettersWaitingBehindALongFrameAllType) {
    const std::vector<int> keys = {17, 18, 38, 38, 37, 18, 25, 20, 34, 19, 30, 47, 18, 21, 19, 32};  // "wellkeptgraveyrd"
    for (const int perFrame : {32, 64}) {
        char name[17] = "zombieskeepcomin";
        TXT_EditLine(name, 17);
        std::vector<int> typed(16, 14);
        typed.insert(typed.end(), keys.begin(), keys.end());
        size_t next = 0;
        for (int frame = 0; frame < 200; ++frame) {
            for (int n = 0; n < perFrame && next < typed.size(); ++n, ++next) {
                Key(typed[next], true);
                Key(typed[next], false);
            }
            INP_Poll();
            TXT_EditLine(name, 17);
        }
        EXPECT_STREQ(name, "wellkeptgraveyrd") << perFrame << " keys a frame";
        ASSERT_EQ(INP_AnyKeyDown(), 0);
    }
}

}  // namespace
