// The loops that wait for a key, over the headless platform's keyboard and mouse with the demo
// install's interface: a page's key wait (HUD_WaitForKey), the movie before a level (through the
// level start of the map) and the credits. A key tapped before a wait began, while nothing polled
// (black frames, a level load), does not end it; a key pressed while it waits does, and so does a
// key still held when it begins, as a mouse button does. Events are pushed into the platform's
// input queue before a wait, over the black frames (as frames are presented), or at a given poll
// of the wait (the input module's call trace counts the polls).
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "interface_fixture.h"
#include "common/calltrace.h"
#include "common/match.h"
#include "datakit/demo_movies.h"
#include "dinput.h"
#include "movie/fmv_player.h"
#include "plat.h"
#include "plat_input.h"
#include "shell/inp.h"
#include "ui/fe.h"
#include "ui/fe_credits.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_options.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_flow.h"
#include "ui/txt.h"
#include "world/lvl.h"

namespace {

// Pushes input events, as words: Kn / kn key n down / up, L / l left button down / up.
void PushWaitEvents(const std::string& events) {
    std::istringstream in(events);
    for (std::string w; in >> w;) {
        plat::InputEvent e;
        switch (w[0]) {
        case 'K':
        case 'k':
            e.kind = w[0] == 'K' ? plat::InputKind::KeyDown : plat::InputKind::KeyUp;
            e.scanCode = static_cast<uint8_t>(std::stoi(w.substr(1)));
            break;
        case 'L':
        case 'l':
            e.kind = w[0] == 'L' ? plat::InputKind::MouseDown : plat::InputKind::MouseUp;
            e.button = 0;
            break;
        default:
            ADD_FAILURE() << "bad event word " << w;
            continue;
        }
        plat::PushInput(e);
    }
}

// The polls of the input module counted through its call trace; at poll `pressAt` the events
// `press` come in, read by that very poll. A wait that runs on far past it is ended by a key so
// that the test can report it.
struct PollScript {
    int polls = 0;
    int pressAt = 0;
    std::string press;
    bool ranAway = false;
};
PollScript g_PollScript;

constexpr int kRunAwayPolls = 400;

void CountPoll(const char* entry) {
    if (std::strcmp(entry, "INP_Poll") != 0)
        return;
    PollScript& s = g_PollScript;
    ++s.polls;
    if (s.polls == s.pressAt)
        PushWaitEvents(s.press);
    if (s.polls == kRunAwayPolls) {
        s.ranAway = true;
        PushWaitEvents("K28");
    }
}

class KeyWaitTest : public InterfaceFixture {
protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(INP_Init(nullptr, window, 640, 480), 1);
        ASSERT_EQ(INP_AcquireMouse(), 1);
        ASSERT_EQ(INP_AcquireKeyboard(), 1);
        INP_SetCallTrace(CountPoll);
    }
    void TearDown() override {
        INP_SetCallTrace(nullptr);
        plat::SetFrameObserver(nullptr);
        INP_Shutdown();
        InterfaceFixture::TearDown();
    }
    static void Script(int pressAt, const std::string& press) {
        g_PollScript = PollScript{};
        g_PollScript.pressAt = pressAt;
        g_PollScript.press = press;
    }
    // Every key and the button up again, nothing waiting: the next case starts clean.
    static void ReleaseEverything() {
        std::string up = "l";
        for (int code = 1; code < INP_KEY_COUNT; ++code)
            up += " k" + std::to_string(code);
        PushWaitEvents(up);
        for (int i = 0; i < 4; ++i)
            INP_Poll();
        for (int code = 0; code < INP_KEY_COUNT; ++code)
            INP_SetKeyState(code, 0);
        INP_SetMouseButton(0);
    }
};

// The poll of HUD_WaitForKey that ends it, for events made before the wait and at its fifth poll.
TEST_F(KeyWaitTest, APageWaitEndsOnAKeyPressedWhileItWaitsNotOnAnEarlierTap) {
    struct Case {
        const char* name;
        const char* before;  // pushed before the wait begins
        bool polledBefore;   // a poll (the last frame before the wait) read them
        const char* during;  // at the wait's fifth poll
        int endsAt;          // the wait's poll that ends it
    } const cases[] = {
        {"a key tapped before the wait", "K57 k57", false, "K30", 5},
        {"one key tapped twice before the wait", "K57 k57 K57 k57", false, "K30", 5},
        {"two keys tapped before the wait", "K57 k57 K18 k18", false, "K30", 5},
        {"a tap that the last poll before the wait holds", "K57 k57", true, "K30", 5},
        {"a mouse click before the wait", "L l", false, "L", 5},
        {"a key tapped while the wait runs", "", false, "K30 k30", 5},
        {"a key tapped before and another while it runs", "K57 k57", false, "K18 k18", 5},
        {"a key held down since before the wait", "K57", false, "K30", 1},
        {"a mouse button held down since before the wait", "L", false, "K30", 1},
    };
    for (const Case& c : cases) {
        PushWaitEvents(c.before);
        if (c.polledBefore)
            INP_Poll();
        Script(5, c.during);
        HUD_WaitForKey(FE_DrawLevelWonScreen, g_LevelWonKeypress);
        EXPECT_EQ(g_PollScript.polls, c.endsAt) << c.name;
        EXPECT_FALSE(g_PollScript.ranAway) << c.name;
        ReleaseEverything();
    }
}

// Keys typed at a brisk pace while the wait runs are each seen held for a poll, as the name fields
// see them: the wait ends at the first of them.
TEST_F(KeyWaitTest, APageWaitEndsOnTheFirstOfQuickTaps) {
    Script(3, "K35 k35 K18 k18 K38 k38");
    HUD_WaitForKey(FE_DrawLevelWonScreen, g_LevelWonKeypress);
    EXPECT_EQ(g_PollScript.polls, 3);
    EXPECT_EQ(INP_IsKeyDown(35), 1);
    INP_Poll();
    EXPECT_EQ(INP_IsKeyDown(18), 1) << "the taps after it still come one a poll";
    INP_Poll();
    EXPECT_EQ(INP_IsKeyDown(38), 1);
    ReleaseEverything();
}

// An input start that failed at any of its DirectInput calls leaves no device that could bring a
// key or a button: the page's wait does not begin (no poll). One in which the mouse was made and
// the keyboard then failed still has a device that brings a button: the wait begins and ends on a
// click while it waits. Should a wait run on, the trace ends it at the run-away poll with a key
// of its own (no keyboard could bring one), and the case fails.
class FailedInputKeyWait : public InterfaceFixture {
protected:
    void TearDown() override {
        INP_SetCallTrace(nullptr);
        INP_Shutdown();
        InterfaceFixture::TearDown();
    }
    // The page's wait with a click at its poll `clickAt` (0: none); g_PollScript counts the polls.
    static void Wait(int clickAt) {
        g_PollScript = PollScript{};
        g_PollScript.pressAt = clickAt;
        g_PollScript.press = "L";
        INP_SetCallTrace([](const char* entry) {
            if (std::strcmp(entry, "INP_Poll") != 0)
                return;
            PollScript& s = g_PollScript;
            if (++s.polls == s.pressAt)
                PushWaitEvents(s.press);
            if (s.polls == kRunAwayPolls) {
                s.ranAway = true;
                INP_SetKeyState(28, 1);
            }
        });
        HUD_WaitForKey(FE_DrawLevelWonScreen, g_LevelWonKeypress);
        INP_SetCallTrace(nullptr);
        INP_SetKeyState(28, 0);
    }
};

TEST_F(FailedInputKeyWait, APageWaitDoesNotBeginWithoutAnInputDevice) {
    for (plat::DinputCall call : {plat::DinputCall::Create, plat::DinputCall::CreateDevice,
                                  plat::DinputCall::SetDataFormat, plat::DinputCall::SetCooperativeLevel,
                                  plat::DinputCall::SetProperty}) {
        SCOPED_TRACE(static_cast<int>(call));
        plat::DinputSetFailure(call, DIERR_GENERIC);
        EXPECT_EQ(INP_Init(nullptr, window, 640, 480), 0);
        plat::DinputSetFailure(call, DI_OK);
        Wait(0);
        EXPECT_EQ(g_PollScript.polls, 0);
        EXPECT_FALSE(g_PollScript.ranAway);
        INP_Shutdown();
    }
}

TEST_F(FailedInputKeyWait, APageWaitWithTheMouseAloneEndsOnAClick) {
    for (plat::DinputCall call : {plat::DinputCall::CreateDevice, plat::DinputCall::SetDataFormat,
                                  plat::DinputCall::SetCooperativeLevel, plat::DinputCall::SetProperty}) {
        SCOPED_TRACE(static_cast<int>(call));
        plat::DinputSetFailure(call, DIERR_GENERIC, 1);  // the mouse's call passes, the keyboard's fails
        EXPECT_EQ(INP_Init(nullptr, window, 640, 480), 0);
        plat::DinputSetFailure(call, DI_OK);
        ASSERT_EQ(INP_AcquireMouse(), 1);
        Wait(3);
        EXPECT_EQ(g_PollScript.polls, 3);
        EXPECT_FALSE(g_PollScript.ranAway);
        PushWaitEvents("l");
        INP_Poll();
        INP_SetMouseButton(0);
        INP_Shutdown();
    }
}

// The movie before the mall (level 4), started from the level map with level movies on: a key
// tapped over the 50 black frames before it does not end it, a key pressed while it plays does.
// The level start itself is the test's: it counts the polls so far (all the movie's) and presses
// the key that ends the loading page's wait.
TEST_F(KeyWaitTest, AKeyTappedOverTheBlackFramesDoesNotEndTheMovieBeforeTheLevel) {
    constexpr int kFrames = 30;
    const dk::DemoMovie movie = dk::BuildDemoMovie({"movie2.avi", 2, dk::DemoMovieSound::None, 32, 24, kFrames, 15});
    const std::vector<uint8_t> bytes = dk::DemoMovieFile(movie);
    std::filesystem::create_directories("movies");
    std::ofstream("movies/movie2.avi", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const auto savedOptions = g_Options;
    const auto savedApplied = g_AppliedOptions;
    g_Options.cdMusic = 0;
    g_AppliedOptions.levelMovies = 1;

    static int s_MoviePolls;
    static int s_Presents;
    FE_SetLevelStart([] {
        s_MoviePolls = g_PollScript.polls;
        PushWaitEvents("K28");  // the key over the loading page
        return 1;
    });
    plat::SetFrameObserver(
        [](const uint32_t*, int, int, uint64_t) {
            if (++s_Presents == 10)
                PushWaitEvents("K57 k57");  // over the black frames
        },
        false);
    struct Case {
        const char* name;
        int pressAt;  // the movie's poll that brings a key press, 0 none
        int polls;    // the movie's polls, 0: it runs to its end
    } const cases[] = {
        {"no key while the movie plays", 0, 0},
        {"a key pressed at the movie's eighth poll", 8, 8},
    };
    for (const Case& c : cases) {
        FE_ResetCampaign();
        FE_SetLevelProgress(4, 1);
        GUI_OpenWindow(g_LevelMapWindow);
        FE_ResetMapButtons();
        for (int i = 0; i < FE_MAP_BUTTONS; ++i)
            if (g_MapButtonSpecs[i].level == 4)
                g_GuiLastHitItem = g_MapButtons[i];
        FE_ClickMapLocation();
        ASSERT_EQ(g_ChosenLevel, 4) << c.name;
        s_MoviePolls = -1;
        s_Presents = 0;
        Script(c.pressAt, "K30");
        FE_StartSelectedLevel();
        EXPECT_GE(s_Presents, 50) << c.name;
        if (c.polls) {
            EXPECT_EQ(s_MoviePolls, c.polls) << c.name;
            EXPECT_LT(g_FmvStats.decoded, kFrames) << c.name;
        } else {
            EXPECT_GT(s_MoviePolls, kFrames) << c.name << ": the movie paced by its clock";
            EXPECT_EQ(g_FmvStats.decoded, kFrames) << c.name << ": every frame played";
        }
        EXPECT_FALSE(g_PollScript.ranAway) << c.name;
        ReleaseEverything();
        g_Match = MatchState{};
    }
    FE_SetLevelStart(nullptr);
    plat::SetFrameObserver(nullptr);
    g_ChosenLevel = -1;
    g_Options = savedOptions;
    g_AppliedOptions = savedApplied;
}

// The credits after the escape's outro movie: keys tapped to skip the movie (one key twice) do not
// end them; a key pressed while they run does.
TEST_F(KeyWaitTest, KeysTappedBeforeTheCreditsDoNotEndThem) {
    const char* savedText = g_CreditsText;
    g_CreditsText = "]ABCDEFGHIJKL";  // one letter a frame, then the end of the text
    struct Case {
        const char* name;
        int pressAt;
        int polls;
    } const cases[] = {
        {"no key while they run", 0, 14},
        {"a key pressed at their fourth poll", 4, 4},
    };
    for (const Case& c : cases) {
        PushWaitEvents("K57 k57 K57 k57");
        INP_Poll();  // the last frame before the credits reads the first tap
        Script(c.pressAt, "K30");
        FE_RunCredits();
        EXPECT_EQ(g_PollScript.polls, c.polls) << c.name;
        ReleaseEverything();
    }
    g_CreditsText = savedText;
}

}  // namespace
