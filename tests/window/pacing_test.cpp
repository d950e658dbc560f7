// The window's frames keep to the display's refresh: the game counts its presented frames in a
// file (PLATFORM_FRAME_FILE), and in the main menu as in a level no more frames are presented in a
// stretch of time than the display refreshes in it (the virtual display's 60 Hz, the rate also
// taken when a display gives none). Only an upper bound: a loaded machine may draw slower.
#include <fstream>

#include "window_fixture.h"

namespace wt {
namespace {

constexpr double kRefreshHz = 60.0;

// The frame count in the file; the file is rewritten in place, so a read is taken when two in a
// row agree. -1 when it cannot be read.
long long ReadCount(const std::string& path) {
    long long last = -2;
    for (int i = 0; i < 100; ++i) {
        std::ifstream in(path);
        long long n = -1;
        if (!(in >> n)) n = -1;
        if (n == last) return n;
        last = n;
    }
    return -1;
}

class PacingTest : public WindowTest {
protected:
    // Frames presented over about `seconds` of real time, against the most the refresh allows in
    // the time that passed between the two looks at the count (frames counted between two looks
    // are shown at different refreshes within it, give or take the one on each side).
    void ExpectPaced(const char* where, double seconds) {
        using clock = std::chrono::steady_clock;
        const auto before = clock::now();
        const long long first = ReadCount(Path("frames.txt"));
        std::this_thread::sleep_for(std::chrono::milliseconds(long(seconds * 1000)));
        const long long second = ReadCount(Path("frames.txt"));
        const double elapsed = std::chrono::duration<double>(clock::now() - before).count();
        ASSERT_GE(first, 0) << where;
        EXPECT_GT(second, first) << where << ": the game goes on presenting";
        EXPECT_LE(double(second - first), elapsed * kRefreshHz + 2.0)
            << where << ": " << second - first << " frames in " << elapsed << " s";
    }
};

TEST_F(PacingTest, TheWindowNeverPresentsFasterThanTheDisplayRefreshes) {
    Start({{"PLATFORM_FRAME_FILE", Path("frames.txt")}});
    ASSERT_TRUE(WaitForMenu()) << game_->Errors();
    ExpectPaced("main menu", 3.0);

    ASSERT_NO_FATAL_FAILURE(EnterLevel());
    ExpectPaced("level", 3.0);

    ASSERT_TRUE(display_->RequestClose(window_));
    EXPECT_EQ(game_->Wait(kStepSeconds), 0) << game_->Errors();
}

}  // namespace
}  // namespace wt
