// The credits in a real window: from the main menu through the options screen's credits button,
// a page of the credits comes to rest with its heading and each of its lines as rows of text of
// their own, one under the other, that a player can read.
#include <vector>

#include "window_fixture.h"

namespace wt {
namespace {

// The options screen's credits button.
constexpr int kCreditsX = 210, kCreditsY = 192;

// The rows of text on a black screen: runs of pixel rows that hold lit pixels, as (top, height).
std::vector<std::pair<int, int>> TextRows(const Screen& s) {
    std::vector<std::pair<int, int>> rows;
    int top = -1;
    for (int y = 0; y <= kHeight; ++y) {
        bool lit = false;
        for (int x = 0; y < kHeight && x < kWidth && !lit; ++x) {
            const uint32_t p = s.At(x, y);
            lit = ((p >> 16) & 0xFF) > 80 || ((p >> 8) & 0xFF) > 80 || (p & 0xFF) > 80;
        }
        if (lit && top < 0)
            top = y;
        if (!lit && top >= 0) {
            rows.emplace_back(top, y - top);
            top = -1;
        }
    }
    return rows;
}

// A readable page: a heading and at least three lines, each a row of text no taller than a line
// of the large font, with the rest of the screen black. (Lines drawn over each other make one
// taller row.)
bool ReadablePage(const Screen& s) {
    if (!s.Valid() || s.Count(0x000000) < kWidth * kHeight * 9 / 10)
        return false;
    const std::vector<std::pair<int, int>> rows = TextRows(s);
    if (rows.size() < 4)
        return false;
    for (const auto& [top, height] : rows)
        if (height > 34)
            return false;
    return true;
}

TEST_F(WindowTest, TheCreditsShowAPageWhoseLinesCanBeRead) {
    Start();
    ASSERT_TRUE(WaitForMenu()) << game_->Errors();
    ClickUntilChanged(kOptionsX, kOptionsY);
    ClickUntilChanged(kCreditsX, kCreditsY);
    // At rest: the same page in two pictures of the window one after the other (letters in
    // flight move every frame).
    Screen previous;
    EXPECT_TRUE(WaitFor(
        [&](const Screen& s) {
            const bool rest = s.pixels == previous.pixels;
            previous = s;
            return rest && ReadablePage(s);
        },
        kStartSeconds))
        << "no credits page with its lines apart came to rest\n" << game_->Errors();
}

}  // namespace
}  // namespace wt
