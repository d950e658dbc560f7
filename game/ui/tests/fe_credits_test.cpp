// Credits tests: letters take their places by the markup (styles, centring, jumps, new lines),
// a full page falls away, a held key ends the run after one frame, and the window hands back to
// its return window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/calltrace.h"
#include "engine/rnd_trace.h"
#include "shell/cda.h"
#include "shell/inp.h"
#include "ui/fe_credits.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "win32.h"

namespace {

struct Credits : ::testing::Test {
    void SetUp() override {
        // Widths without pictures: the defaults and the letter tables.
        FNT_FreeFonts();
        FNT_LoadFonts();
        for (int k = 0; k < 256; ++k)
            INP_SetKeyState(k, 0);
    }
    void TearDown() override {
        CDA_SetCallTrace(nullptr);
        RND_SetCallTrace(nullptr);
        TRC_ResetAll();
        g_CreditsText = nullptr;
        for (int k = 0; k < 256; ++k)
            INP_SetKeyState(k, 0);
    }
    static const CreditLetter* Letter(char c, int nth = 0) {
        for (const CreditLetter& l : g_CreditLetters)
            if (l.inUse && l.c == c && nth-- == 0)
                return &l;
        return nullptr;
    }
};

TEST_F(Credits, LettersTakeTheirPlacesByTheMarkup) {
    // Font 1 capitals are 18 wide, a blank 10, '^' 10; font 3 capitals 9 wide.
    g_CreditsText = "]AB C\n#D\n^EF\n}GH";
    const int frames = FE_RunCredits();
    struct Case { char c; float x, y; } cases[] = {
        {'A', 0, 32}, {'B', 18, 32}, {'C', 46, 32}, {'D', 300, 48},
        {'E', 320 - (10 + 18 + 18) / 2, 64}, {'F', 297 + 18, 64}, {'G', 0, 80}, {'H', 9, 80},
    };
    for (const Case& c : cases) {
        const CreditLetter* l = Letter(c.c);
        ASSERT_NE(l, nullptr) << c.c;
        EXPECT_EQ(l->tx, c.x) << c.c;
        EXPECT_EQ(l->ty, c.y) << c.c;
    }
    EXPECT_EQ(Letter('G')->style, 3);
    EXPECT_EQ(Letter('A')->style, 1);
    EXPECT_EQ(frames, 17);  // one character per frame, the end of the text on the last
}

TEST_F(Credits, APageHoldsThenFallsAndTheTableEmpties) {
    g_CreditsText = "]A~";
    const int frames = FE_RunCredits();
    // One character per frame; the "~" is the end of the text: done at once, nothing falls.
    EXPECT_EQ(frames, 3);
    // Three characters; 650 frames of hold, the last of which starts the fall; the fall ends in
    // its 101st frame; then "]", "B" and the end of the text.
    g_CreditsText = "]A\xA3]B";
    EXPECT_EQ(FE_RunCredits(), 3 + 649 + 101 + 3);
    EXPECT_EQ(Letter('A'), nullptr);  // fell away with its page
    ASSERT_NE(Letter('B'), nullptr);
    EXPECT_EQ(Letter('B')->tx, 0.0f);
    EXPECT_EQ(Letter('B')->ty, 32.0f);
}

// One frame of the scroller as drawn: each letter with its place and font.
using Drawn = std::set<std::tuple<int, int, char, int>>;  // y, x, letter, font

// The frames the scroller drew, from the trace of letters drawn and frames flipped.
std::vector<Drawn> DrawnFrames() {
    std::vector<Drawn> frames(1);
    for (const std::string& e : TRC_TraceLog()) {
        if (e == "RND_Flip") {
            frames.emplace_back();
            continue;
        }
        char c = 0;
        int x = 0, y = 0, alignment = 0, font = 0;
        if (std::sscanf(e.c_str(), "FNT_DrawText(%c,%d,%d,%d,%d)", &c, &x, &y, &alignment, &font) == 5)
            frames.back().insert({y, x, c, font});
    }
    frames.pop_back();  // begun after the last flip
    return frames;
}

// The built-in text as a player sees it: every page comes to rest and is held (the last one as
// well, then falls away), every letter of the text is seen at rest, every line is centred by the
// widths of its own font, and the lines of a page stand apart from each other.
TEST_F(Credits, TheBuiltInTextShowsEveryPageCentredAndApart) {
    g_CreditsText = g_BuiltInCredits;
    TRC_ResetAll();
    TRC_TraceEnable(true);
    RND_SetCallTrace([](const char* entry) { TRC_Trace(entry); });
    FE_RunCredits();
    TRC_TraceEnable(false);
    const std::vector<Drawn> frames = DrawnFrames();
    ASSERT_FALSE(frames.empty());

    // The pages at rest: runs of at least 380 equal frames (a page is held 400 or 650 frames,
    // the last letters landing in its first 20).
    std::vector<Drawn> pages;
    for (size_t i = 0, run = 1; i < frames.size(); ++i, ++run) {
        if (i + 1 < frames.size() && frames[i + 1] == frames[i])
            continue;
        if (run >= 380 && !frames[i].empty())
            pages.push_back(frames[i]);
        run = 0;
    }
    // The run ends with two cleared frames; the last one of the scroller before them is empty.
    ASSERT_GE(frames.size(), 3u);
    EXPECT_TRUE(frames[frames.size() - 3].empty()) << "the last page did not fall away";
    size_t letters = 0, seen = 0;
    for (const char* c = g_BuiltInCredits; *c; ++c)
        letters += !std::strchr("}]^#\n ~\xA3", *c);
    for (const Drawn& page : pages)
        seen += page.size();
    EXPECT_EQ(seen, letters) << "letters of the text never came to rest on a held page";

    for (size_t p = 0; p < pages.size(); ++p) {
        std::map<int, std::pair<int, int>> lines;  // y: left and right edge
        std::map<int, int> fonts;
        for (const auto& [y, x, c, font] : pages[p]) {
            const char text[2] = {c, 0};
            auto [it, fresh] = lines.try_emplace(y, x, x + FNT_TextWidth(text, font));
            it->second.first = std::min(it->second.first, x);
            it->second.second = std::max(it->second.second, x + FNT_TextWidth(text, font));
            fonts[y] = font;
        }
        int lastY = -1000, lastHeight = 0;
        for (const auto& [y, edges] : lines) {
            // The measure takes in the "^" and a style mark of the line: a few pixels off at most.
            EXPECT_NEAR((edges.first + edges.second) / 2.0, 320.0, 12.0) << "page " << p << " line at " << y;
            const int height = g_Fonts[fonts[y] == 3 ? FNT_SMALL : FNT_LARGE].height[0];
            EXPECT_GE(y - lastY, (height + lastHeight) / 2) << "page " << p << ": the line at " << y
                                                              << " overlaps the one above";
            lastY = y;
            lastHeight = height;
        }
    }
}

// A letter is drawn only when it lies wholly on the screen by its own width in font 3 (a blank
// 5, a full stop 3, capitals 9 wide), whatever its style: a full stop fits where a capital would
// not. Each line runs from x 300 to the letter at rest near the right edge.
TEST_F(Credits, ALetterNearTheRightEdgeIsDrawnWhenItsOwnWidthFits) {
    struct Case {
        std::string text;
        std::string atRest;  // the last letter's draw at its place
        bool drawn;
    } const cases[] = {
        {"}#" + std::string(37, 'A') + ".~]", "FNT_DrawText(.,633,32,0,3)", true},   // 633 + 3 <= 640
        {"}#" + std::string(37, 'A') + "A~]", "FNT_DrawText(A,633,32,0,3)", false},  // 633 + 9 > 640
        {"]#" + std::string(18, 'A') + "..~]", "FNT_DrawText(.,634,32,0,1)", true},  // font 1, measured in 3
    };
    for (const Case& c : cases) {
        g_CreditsText = c.text.c_str();
        TRC_ResetAll();
        TRC_TraceEnable(true);
        FE_RunCredits();
        TRC_TraceEnable(false);
        const std::vector<std::string>& log = TRC_TraceLog();
        EXPECT_EQ(std::find(log.begin(), log.end(), c.atRest) != log.end(), c.drawn) << c.atRest;
    }
}

// The credits play their own music while they run, and the menu's again when they end.
TEST_F(Credits, TheCreditsPlayTrackThreeAndGiveBackTrackSix) {
    static std::vector<std::string> calls;
    CDA_SetCallTrace([](const char* entry) {
        if (std::strncmp(entry, "CDA_Stop", 8) == 0 || std::strncmp(entry, "CDA_PlayTrack", 13) == 0)
            calls.push_back(entry);
    });
    const int32_t cdMusic = g_Options.cdMusic;
    for (int on : {1, 0}) {
        calls.clear();
        g_Options.cdMusic = on;
        g_CreditsText = "]AB";
        FE_RunCredits();
        const std::vector<std::string> played = {"CDA_Stop", "CDA_PlayTrack(3,1)", "CDA_Stop", "CDA_PlayTrack(6,1)"};
        EXPECT_EQ(calls, on ? played : std::vector<std::string>()) << on;
    }
    g_Options.cdMusic = cdMusic;
}

TEST_F(Credits, AHeldKeyEndsAfterOneFrameAndTheWindowReturns) {
    GUI_Reset();
    ASSERT_EQ(FE_BuildCreditsWindow(), 1);
    const int back = GUI_CreateWindow(GUI_SHAPE_RECT);
    g_CreditsReturnWindow = back;
    GUI_OpenWindow(g_CreditsWindow);
    INP_SetKeyState(57, 1);
    g_CreditsText = "]ABCDEFG";
    GUI_DrawWindows();
    EXPECT_EQ(Letter('B'), nullptr);  // only the first frame ran
    EXPECT_EQ(GUI_IsWindowOpen(g_CreditsWindow), 0);
    EXPECT_EQ(GUI_IsWindowOpen(back), 1);
    EXPECT_EQ(g_CreditsReturnWindow, -1);
    FE_DestroyCreditsWindow();
}

// The credits run their own loop and dispatch no window messages: closing the window must still
// end the program, through the input poll, instead of waiting for the end of the text.
TEST_F(Credits, ClosingTheWindowEndsTheProgramFromInsideTheLoop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_CreditsText = "]AB\xA3]CD";  // a 650-frame hold before the end
            PostMessageA(nullptr, WM_CLOSE, 0, 0);
            FE_RunCredits();
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
