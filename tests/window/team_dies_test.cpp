// A level left alone in a window until the team dies: the zombies kill the members one by one, the
// lost level fades out and the failed page shows (the level flow's golden picture, compared with
// what the window shows), and the game is still running then; its close button ends it with 0.
#include "window_fixture.h"

namespace wt {
namespace {

// The window shows the failed page: nearly every pixel as in its golden picture (the pointer may
// stand elsewhere).
bool FailedPageShown(const Screen& s, const Screen& golden) {
    if (!s.Valid() || !golden.Valid()) return false;
    size_t same = 0;
    for (size_t i = 0; i < s.pixels.size(); ++i) same += Near(s.pixels[i], golden.pixels[i]);
    return same * 100 >= s.pixels.size() * 98;
}

TEST_F(WindowTest, ALevelLeftAloneUntilTheTeamDiesEndsOnTheFailedPage) {
    const Screen golden = FromPng(FAILED_PAGE_PNG);
    ASSERT_TRUE(golden.Valid()) << FAILED_PAGE_PNG;
    const std::string frames = Path("frames.txt");
    Start({{"PLATFORM_FRAME_FILE", frames}});
    ASSERT_TRUE(WaitForMenu()) << game_->Errors();
    ASSERT_NO_FATAL_FAILURE(EnterLevel());
    // The members die within about a minute; the panel gives each up 1800 frames after its death,
    // the last one's fade takes 6.5 s. A loaded machine draws fewer frames a second and takes
    // longer, so the wait goes by the frames the game presents: it lasts while they come, up to
    // what 420 s at the display's 60 a second would draw.
    constexpr long kMostFrames = 420 * 60;
    const auto failedPage = [&](const Screen& s) { return FailedPageShown(s, golden); };
    bool shown = false;
    long seen = -1, now = 0;
    while (!(shown = WaitFor(failedPage, 30.0, false)) && game_->Running()) {
        now = FramesIn(frames);
        if (now == seen || now > kMostFrames) break;
        seen = now;
    }
    if (!shown) shown = WaitFor(failedPage, 0.0);
    EXPECT_TRUE(shown) << "the failed page, not shown by frame " << now
                       << (now == seen ? " (the game presented no frame for 30 s)" : "") << "\n"
                       << game_->Errors();
    ASSERT_TRUE(game_->Running()) << "the game ended by itself (" << game_->Wait(0) << ")\n" << game_->Errors();
    ASSERT_TRUE(display_->RequestClose(window_));
    EXPECT_EQ(game_->Wait(kStepSeconds), 0) << game_->Errors();
}

}  // namespace
}  // namespace wt
