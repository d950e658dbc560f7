// The fatal-error screen: headless without anyone to answer it prints and exits; with an input
// script it runs its own loop (box toggling every 50 idle passes, clipped to the display, three
// texts, no frame step) until the window is closed; entered again while it shuts down it ends the
// process at once. A fatal error is never a success: every way out ends with a non-zero status.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "engine/rnd_display.h"
#include "engine/rnd_frame.h"
#include "frame_golden.h"
#include "engine/rnd_state.h"
#include "app/app.h"
#include "common/calltrace.h"
#include "ui/gui.h"

namespace {
using Calls = std::vector<std::string>;

Calls Concat(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Calls Texts(const std::string& message) {
    return {"RND_DrawDebugText(0.42,0.03,FATAL ERROR:)", "RND_DrawDebugText(0.20,0.07," + message + ")",
            "RND_DrawDebugText(0.41,0.11,hit ALT-F4 to exit...)", "RND_Flip"};
}

// What one idle pass of the screen records, plain or framed, for a display of width x height.
Calls Pass(bool framed, int width, int height, const std::string& message) {
    const std::string box = std::to_string(width) + "," + std::to_string(height);
    Calls calls = {"RND_SetClipRectRaw(0,0," + box + ")"};
    if (framed) {
        calls.push_back("RND_SetBackgroundColour(0x00004D)");
        calls.push_back("RND_ClearRect(0,0," + box + ",0x00004D)");
        calls.push_back("RND_SetBackgroundColour(0x000000)");
        const int innerRight = std::min(633, width), innerBottom = std::min(73, height);
        if (innerRight > 7 && innerBottom > 7)
            calls.push_back("RND_ClearRect(7,7," + std::to_string(innerRight - 7) + "," +
                            std::to_string(innerBottom - 7) + ",0x000000)");
    } else {
        calls.push_back("RND_SetBackgroundColour(0x000000)");
        calls.push_back("RND_ClearRect(0,0," + box + ",0x000000)");
    }
    return Concat(calls, Texts(message));
}
}  // namespace

TEST_F(ShellTest, FatalErrorHeadlessPrintsAndShutsDown) {
    CreateMainWindow();
    ::testing::internal::CaptureStderr();
    const int code = ExitCodeOf([] { APP_FatalError("Unable to open map file: town2-4.zlm"); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("FATAL ERROR: Unable to open map file: town2-4.zlm"), std::string::npos) << err;
    EXPECT_EQ(TRC_TraceLog(), kShutdownCalls) << "no screen is drawn when nobody can close it";
}

// A message that names a file under a deep install folder, and the reason, reaches standard
// error whole, however long it is: that line is all a player without a window has.
TEST_F(ShellTest, FatalErrorPrintsALongMessageWhole) {
    CreateMainWindow();
    std::string folder;
    while (folder.size() < 700)
        folder += "/a-long-folder-name";
    const std::string message = "Unable to open archive: " + folder + "/sounds.muf (Is a directory)";
    ::testing::internal::CaptureStderr();
    const int code = ExitCodeOf([&] { APP_FatalError(message.c_str()); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("FATAL ERROR: " + message + "\n"), std::string::npos) << err;
}

struct ScreenCase {
    const char* name;
    int width, height;  // the display mode
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.width << " x " << c.height;
}

class FatalScreenTest : public ShellTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(FatalScreenTest, TogglesEveryFiftyPassesUntilClosed) {
    const ScreenCase& c = GetParam();
    UseInputScript("120 close\n");  // Alt-F4 after 120 frames of the screen
    CreateMainWindow();
    const float shownWidth = g_Rnd.screenWidth, shownHeight = g_Rnd.screenHeight;
    g_Rnd.screenWidth = float(c.width);
    g_Rnd.screenHeight = float(c.height);
    g_Match.inLevel = 1;
    const int width = std::min(640, c.width), height = std::min(80, c.height);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ExitCodeOf([] { APP_FatalError("number of bod searches has exceeded limit!"); }), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("FATAL ERROR: number of bod searches has exceeded limit!"), std::string::npos);

    const std::string message = "number of bod searches has exceeded limit!";
    Calls expected;
    for (int pass = 0; pass < 120; ++pass)
        expected = Concat(expected, Pass((pass / 50) % 2 == 1, width, height, message));
    EXPECT_EQ(TRC_TraceLog(), Concat(expected, kShutdownCalls));
    g_Rnd.screenWidth = shownWidth;
    g_Rnd.screenHeight = shownHeight;
}

INSTANTIATE_TEST_SUITE_P(Modes, FatalScreenTest,
                         ::testing::Values(ScreenCase{"Full", 640, 480}, ScreenCase{"Small", 320, 240},
                                           ScreenCase{"Tiny", 6, 5}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             return std::string(info.param.name);
                         });

// However the screen is left, the window's close handling runs the shutdown with the error's
// status: 1 for a fatal error, the start-up's own code for a broken install. Alt+F4 closes the
// window through the default window procedure, as on Windows.
TEST_F(ShellTest, TheFatalScreenLeftByItsCloseOrAltF4EndsWithTheErrorsStatus) {
    struct Case {
        const char* name;
        const char* script;
        int startupCode;  // APP_FatalErrorExit's code; 0: APP_FatalError
        int code;
        long passes;      // the screen's passes before it is left
    } const cases[] = {
        {"close", "10 close\n", 0, 1, 10},
        {"Alt+F4", "10 key down 0x38\n10 key down 0x3E\n11 key up 0x3E\n11 key up 0x38\n", 0, 1, 10},
        {"close, broken install", "10 close\n", 1, 1, 10},
        {"Alt+F4, start-up's own code", "10 key down 0xB8\n10 key down 0x3E\n", 3, 3, 10},
        {"F4 without Alt", "10 key down 0x3E\n11 key up 0x3E\n", 0, 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Left alone, the screen would stay until a close long after.
        UseInputScript(std::string(c.script) + "100 close\n");
        CreateMainWindow();
        g_InFatalError = 0;
        TRC_TraceClear();
        ::testing::internal::CaptureStderr();
        const int startupCode = c.startupCode;
        const int code = ExitCodeOf([startupCode] {
            if (startupCode)
                APP_FatalErrorExit("Unable to open archive: data.muf", startupCode);
            APP_FatalError("Unable to open map file: town2-4.zlm");
        });
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.code);
        const Calls trace = TRC_TraceLog();
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "RND_Flip"), c.passes)
            << "a close or Alt+F4 leaves the screen at once; else the close at frame 100 does";
        EXPECT_EQ(TraceFrom(kShutdownCalls.front()), kShutdownCalls) << "the close handling's shutdown ran";
    }
}

TEST_F(ShellTest, FatalErrorDuringItsShutdownEndsAtOnce) {
    CreateMainWindow();
    g_LevelLoaded = 1;
    // The level unload of the shutdown raises a second fatal error.
    TRC_SetCallHook([](const std::string& call) {
        if (call == "LVL_UnloadLevel")
            APP_FatalError("Unable to open map file: again");
    });
    ::testing::internal::CaptureStderr();
    const int code = ExitCodeOf([] { APP_FatalError("first"); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(TRC_TraceLog(), Calls{"LVL_UnloadLevel"}) << "nothing runs after the second entry";
    EXPECT_NE(err.find("FATAL ERROR: first"), std::string::npos);
    EXPECT_NE(err.find("FATAL ERROR: Unable to open map file: again"), std::string::npos);
}

namespace {
struct FatalTextCase {
    const char* name;
    int mode;  // the display mode (APP_SetDisplayMode); -1: the start-up's own
    const char* message;
    int lines;  // the lines the screen shows the message in
};

void PrintTo(const FatalTextCase& c, std::ostream* os) {
    *os << c.name;
}

// White pixels of the shown frame, the debug font's ink.
long InkOf(const pngtest::Picture& frame) {
    return std::count_if(frame.pixels.begin(), frame.pixels.end(),
                         [](uint32_t p) { return (p & 0xF0F0F0u) == 0xF0F0F0u; });
}

// The ink of one character drawn alone.
long CharacterInk(char c) {
    RND_SetBackgroundColour(std::array<float, 3>{0.0f, 0.0f, 0.0f}.data());
    RND_ClearScreen();
    const char text[2] = {c, '\0'};
    RND_DrawDebugText(0.0f, 0.5f, text);
    RND_Flip();
    return InkOf(pngtest::ShownFrame());
}

long TextInk(const std::string& text) {
    long ink = 0;
    for (char c : text)
        ink += CharacterInk(c);
    return ink;
}

constexpr char kLongMissingArchive[] =
    "Unable to open archive: /home/player/games/brellwick-studios/ghoulden-install-with-its-long-name/"
    "maps.muf (No such file or directory)";

class FatalTextTest : public ShellTest, public ::testing::WithParamInterface<FatalTextCase> {};

// The whole message shows: every character of it is drawn inside the window (the frame's ink is
// that of every character of the three texts, none clipped or drawn over another). A long one
// goes on over further lines from its first line's place, broken at a space (dropped) or after a
// path separator; a short one keeps its single line.
TEST_P(FatalTextTest, EveryCharacterOfTheMessageIsShown) {
    const FatalTextCase& c = GetParam();
    UseInputScript("300 close\n");  // frames counted from the start, the measures' own included
    CreateMainWindow();
    ASSERT_EQ(GAME_InitGraphics(g_MainWindow), 0);
    if (c.mode >= 0)
        APP_SetDisplayMode(c.mode, 1);
    long expected = TextInk("FATAL ERROR:") + TextInk("hit ALT-F4 to exit...");
    for (char ch : std::string(c.message))
        expected += CharacterInk(ch);
    for (int buffer = 0; buffer < 2; ++buffer) {  // no measure left under the screen's box
        RND_ClearScreen();
        RND_Flip();
    }
    TRC_TraceClear();
    ::testing::internal::CaptureStderr();
    const std::string message = c.message;
    EXPECT_EQ(ExitCodeOf([&message] { APP_FatalError(message.c_str()); }), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(message), std::string::npos);
    const Calls trace = TRC_TraceLog();
    const pngtest::Picture shown = pngtest::ShownFrame();
    ASSERT_GT(shown.width, 0);
    EXPECT_EQ(InkOf(shown), expected) << "characters drawn outside the window or over one another";

    // The first pass's message lines, between the heading and the exit hint.
    const std::string heading = "RND_DrawDebugText(0.42,0.03,FATAL ERROR:)";
    auto at = std::find(trace.begin(), trace.end(), heading);
    ASSERT_NE(at, trace.end());
    std::vector<std::string> lines;
    for (++at; at != trace.end() && at->find("hit ALT-F4") == std::string::npos; ++at) {
        ASSERT_EQ(at->rfind("RND_DrawDebugText(0.20,", 0), 0u) << *at;
        const size_t comma = at->find(',', std::strlen("RND_DrawDebugText(0.20,"));
        lines.push_back(at->substr(comma + 1, at->size() - comma - 2));
    }
    ASSERT_EQ(int(lines.size()), c.lines);
    EXPECT_EQ(trace[size_t(at - trace.begin()) - size_t(c.lines)], "RND_DrawDebugText(0.20,0.07," + lines[0] + ")")
        << "the first line where a single line stands";
    std::string rebuilt;
    for (size_t i = 0; i < lines.size(); ++i) {
        rebuilt += lines[i];
        if (i + 1 == lines.size())
            break;
        const char last = lines[i].back();
        if (last != '/' && last != '\\') {
            rebuilt += ' ';
            EXPECT_EQ(message.substr(0, rebuilt.size()), rebuilt) << "line " << i << " breaks inside a word";
        }
    }
    EXPECT_EQ(rebuilt, message);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, FatalTextTest,
    ::testing::Values(FatalTextCase{"Short", -1, "Unable to open map file: graphics\\maps\\grav20-3.zlm", 1},
                      FatalTextCase{"LongPath", -1, kLongMissingArchive, 2},
                      FatalTextCase{"LongPathSmallMode", 2, kLongMissingArchive, 4}),
    [](const ::testing::TestParamInfo<FatalTextCase>& info) { return std::string(info.param.name); });
}  // namespace
