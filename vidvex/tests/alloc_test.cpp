// The allocation hook is told what each block is for: the library's own calls that set up an
// image's decode buffers ask with the decode-buffer word (3), the copy of a screen's colour tables
// with the colour-table word (0); blocks the library does not allocate (the shared row buffer,
// tables the caller shares) never reach the hook.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "frames.h"
#include "test_support.h"
#include "vidvex.h"

namespace {

using vvltest::Counting;
using Request = Counting::Request;

class AllocHook : public vvltest::VideoTest {};

TEST_F(AllocHook, EveryAllocationSaysWhatItIsFor) {
    static_assert(VVL_ALLOC_DECODE_BUFFER == 3 && VVL_ALLOC_COLOUR_TABLES == 0);
    const std::vector<uint8_t> narrow = vvltest::KeyFrame4x4();
    const std::vector<uint8_t> wide = vvltest::EncodeGradient(400, 4, /*inter*/ false, /*key*/ true).bytes;
    const std::vector<uint8_t> inter = vvltest::EncodeGradient(16, 8, /*inter*/ true, /*key*/ true).bytes;
    const std::vector<uint8_t> t1(32768, 1), t2(32768, 2);
    uint16_t pixels[8 * 4] = {};
    struct Case {
        const char* what;
        std::function<bool()> call;  // the library call; false when it failed
        std::vector<Request> asked;
    } const cases[] = {
        {"narrow intra-only image: the shared row buffer",
         [&] { return Vvl_CreateXImage(narrow.data()) != nullptr; }, {}},
        {"wide intra-only image: its own row buffer of w x 4",
         [&] { return Vvl_CreateXImage(wide.data()) != nullptr; }, {{400 * 4, 3}}},
        {"image of a stream with inter frames: frame buffer (h + 1) x w x 2",
         [&] { return Vvl_CreateXImage(inter.data()) != nullptr; }, {{9 * 16 * 2, 3}}},
        {"generic image with inter frames",
         [&] { return Vvl_CreateGenericXImage(nullptr, 6, 10, 1) != nullptr; }, {{7 * 10 * 2, 3}}},
        {"plane image: luma (h + 1) x w and 4-byte chroma entries (w / 2) x (h / 2 + 1)",
         [&] { return Vvl_AlterXImage(nullptr, nullptr, 0, 3, 8, 4) != nullptr; }, {{5 * 8 + 4 * 4 * 3, 3}}},
        {"colour tables copied into the screen",
         [&] {
             VScreen* s = Vvl_CreateVScreen(pixels, 1, 8, 4);
             return s && Vvl_SetVScreenCLUTs(s, t1.data(), t2.data(), 0) == 0;
         },
         {{2 * 32768, 0}}},
        {"colour tables shared with the caller",
         [&] {
             VScreen* s = Vvl_CreateVScreen(pixels, 1, 8, 4);
             return s && Vvl_SetVScreenCLUTs(s, t1.data(), t2.data(), 1) == 0;
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vvl_ExitVideo();
        ASSERT_EQ(Vvl_InitVideo(3, 3), 0);
        Counting::requests.clear();
        ASSERT_TRUE(c.call());
        EXPECT_EQ(Counting::requests, c.asked);
    }
}

}  // namespace
