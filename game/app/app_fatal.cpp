// The fatal-error screen: a blocking screen with its own message loop that shows the error until
// the window is closed, then the shutdown sequence. No frame step runs meanwhile. A fatal error
// is never a success: the process ends with code 1 (or the start-up's own code for a broken
// install) however the screen is left, the window's close handling included.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "plat.h"
#include "app/app.h"
#include "engine/rnd_frame.h"
#include "engine/rnd_state.h"
#include "engine/rnd_view.h"

uint32_t g_InFatalError = 0;
int g_FatalExitCode = 1;

namespace {
constexpr int kBoxWidth = 640, kBoxHeight = 80, kFrameWidth = 7;
constexpr int kPassesPerToggle = 50;
constexpr float kFrameColour[3] = {0.0f, 0.0f, 0.3f};
constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
constexpr float kTextX = 0.20f, kTextY = 0.07f, kExitHintY = 0.11f;

bool IsBreak(char c) {
    return c == ' ' || c == '/' || c == '\\';
}

// The message in the lines the screen shows it in. A message wider than the room right of its
// start (up to the frame, or the screen's edge) goes on over further lines, each broken after
// the last space or path separator that fits (a word or a folder name wider than a whole line
// is broken where the line ends); a line's spaces at the break are dropped. Only as many lines
// as the screen has room for under the first are made (with one more for the exit hint); the
// last takes the rest. A message that fits, or a screen without room for a second line, keeps
// its one line.
std::vector<std::string> FatalLines(const std::string& text) {
    const int screenWidth = int(RND_GetScreenWidth()), screenHeight = int(RND_GetScreenHeight());
    const int room = std::min(kBoxWidth - kFrameWidth, screenWidth) - int(kTextX * float(screenWidth));
    int cellHeight = 0;
    RND_DebugTextExtent("", 0, nullptr, &cellHeight);
    const auto width = [](const std::string& s, size_t n) {
        int w = 0;
        RND_DebugTextExtent(s.c_str(), int(n), &w, nullptr);
        return w;
    };
    const int rows = cellHeight > 0 ? (screenHeight - int(kTextY * float(screenHeight))) / cellHeight - 1 : 0;
    std::vector<std::string> lines;
    std::string rest = text;
    while (int(lines.size()) + 1 < rows && width(rest, rest.size()) > room) {
        size_t fit = 0;
        while (fit < rest.size() && width(rest, fit + 1) <= room)
            ++fit;
        if (fit == 0)
            break;  // not one character has room: the rest stays on one line
        size_t cut = fit;
        if (rest[fit] != ' ') {
            for (size_t i = fit; i > 0; --i)
                if (IsBreak(rest[i - 1]) && rest.find_first_not_of(' ') < i - 1) {
                    cut = i;
                    break;
                }
        }
        std::string line = rest.substr(0, cut);
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
        rest.erase(0, cut);
        rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
    }
    if (lines.empty() || !rest.empty())
        lines.push_back(rest);
    return lines;
}

// The box at the top of the screen, plain or framed, clipped to the display (a 320 x 240 mode is
// smaller than the box), then the three texts and the flip. The message's further lines follow
// its first, one cell high each, and push the exit hint and the box's bottom down with them.
void APP_DrawFatalScreen(const std::vector<std::string>& lines, bool framed) {
    int cellHeight = 0;
    RND_DebugTextExtent("", 0, nullptr, &cellHeight);
    const int more = int(lines.size()) - 1;
    const float screenHeight = RND_GetScreenHeight();
    const int width = std::min(kBoxWidth, int(RND_GetScreenWidth()));
    const int boxHeight = kBoxHeight + more * cellHeight;
    const int height = std::min(boxHeight, int(screenHeight));
    RND_SetClipRectRaw(0, 0, width, height);
    if (framed) {
        RND_SetBackgroundColour(kFrameColour);
        RND_ClearRect(0, 0, width, height);
        const int innerRight = std::min(kBoxWidth - kFrameWidth, width);
        const int innerBottom = std::min(boxHeight - kFrameWidth, height);
        RND_SetBackgroundColour(kBlack);
        if (innerRight > kFrameWidth && innerBottom > kFrameWidth)
            RND_ClearRect(kFrameWidth, kFrameWidth, innerRight - kFrameWidth, innerBottom - kFrameWidth);
    } else {
        RND_SetBackgroundColour(kBlack);
        RND_ClearRect(0, 0, width, height);
    }
    // A further line's place as a fraction of the screen, from the first line's pixel row.
    const auto below = [&](float first, int line) {
        return line == 0 ? first : (float(int(first * screenHeight) + line * cellHeight) + 0.5f) / screenHeight;
    };
    RND_DrawDebugText(0.42f, 0.03f, "FATAL ERROR:");
    for (int i = 0; i <= more; ++i)
        RND_DrawDebugText(kTextX, below(kTextY, i), lines[size_t(i)].c_str());
    RND_DrawDebugText(0.41f, below(kExitHintY, more), "hit ALT-F4 to exit...");
    RND_Flip();
}
}  // namespace

void APP_FatalError(const char* text) {
    APP_FatalErrorExit(text, 1);
}

void APP_FatalErrorExit(const char* text, int exitCode) {
    // Printed whole, however long: a message naming a file under a deep install folder is all a
    // player without a window has.
    std::fprintf(stderr, "FATAL ERROR: %s\n", text ? text : "");
    // An error raised while this screen shuts down (the unload, say) would run it inside itself.
    if (g_InFatalError)
        ExitProcess(1);
    // The window's close handling, which ends the process from inside this screen's loop, ends it
    // with this code too.
    g_FatalExitCode = exitCode != 0 ? exitCode : 1;
    g_InFatalError = 1;

    // With nobody to close the window the screen would wait forever.
    bool framed = false;
    int idlePasses = 0;
    const std::vector<std::string> lines = FatalLines(text ? text : "");
    MSG message;
    while (g_MainWindow && plat::InteractiveInput()) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&message, nullptr, 0, 0))
                break;
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
        APP_DrawFatalScreen(lines, framed);
        if (++idlePasses % kPassesPerToggle == 0)
            framed = !framed;
    }
    APP_ShutdownSequence(g_FatalExitCode);
}
