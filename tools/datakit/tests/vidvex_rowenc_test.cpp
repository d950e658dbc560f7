// The row codec's test encoder chooses the same code stream as it always has: movies of the demo
// install and the tests' stored expectations are made with it. A digest of every frame (and of
// the picture the encoder works out for the decoder) is kept for key, inter and partial frames
// with each kind of slot the encoder looks ahead through: luma and chroma words, escapes,
// unchanged blocks of inter frames, the selectors and skipped blocks of partial frames (long
// runs of them), and pictures narrow enough for the look to run into the next row.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "datakit/vidvex_rowenc.h"

namespace {

// A picture with ramps, a square and some grain, in the 16-bit layout.
std::vector<uint16_t> Picture(int w, int h, bool is565, int shift) {
    std::vector<uint16_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t grain = (uint32_t(x + shift) * 2654435761u ^ uint32_t(y) * 40503u) >> 28;
            int r = (4 + x * 20 / (w ? w : 1) + int(grain & 3)) & 31;
            int g = (8 + y * 40 / (h ? h : 1) + int(grain)) & 63;
            int b = (20 - y + x / 3) & 31;
            if (x >= w / 3 + shift && x < w / 3 + shift + 6 && y >= 1 && y < 5) r = 30, g = 50, b = 6;
            px[size_t(y) * size_t(w) + size_t(x)] =
                is565 ? uint16_t(r << 11 | g << 5 | b) : uint16_t(r << 10 | (g >> 1) << 5 | b);
        }
    return px;
}

// FNV-1a over the frame's bytes, then the decoded picture's pixels (low byte first).
uint64_t Digest(const dk::VvlEncoded& e) {
    uint64_t h = 14695981039346656037u;
    auto add = [&](uint8_t byte) { h = (h ^ byte) * 1099511628211u; };
    for (uint8_t byte : e.frame) add(byte);
    for (uint16_t p : e.decoded) {
        add(uint8_t(p));
        add(uint8_t(p >> 8));
    }
    return h;
}

enum Kind { kKey, kInter, kPartial, kPartialOwnCodes };

struct Case {
    const char* what;
    Kind kind;
    int codec, deltaSet, escape, variant;
    bool is565;
    int w, h;
    uint64_t digest;
};

}  // namespace

TEST(RowEncoder, CodeStreamsStayTheSame) {
    const Case cases[] = {
        {"key, chroma once per block", kKey, 2, 0, 1, 2, false, 40, 12, 0xeb83a1de7b31c288ull},
        {"key, 5-6-5", kKey, 4, 1, 3, 2, true, 24, 8, 0xb7bffe8e8243a4a3ull},
        {"key, narrow and odd", kKey, 1, 2, 2, 1, false, 7, 5, 0x4467052d04d6ef7full},
        {"key, chroma every word", kKey, 8, 3, 2, 3, true, 36, 9, 0x2f93b6c3a3a1b5dcull},
        {"inter, unchanged blocks", kInter, 2, 0, 2, 2, true, 48, 16, 0xc2b4599bf94235abull},
        {"inter, one block wide", kInter, 6, 2, 2, 3, false, 4, 8, 0x99cb13eb06ecfd1aull},
        {"inter, two blocks wide", kInter, 2, 1, 3, 2, false, 8, 8, 0xa3eb6a2fad78759bull},
        {"partial, every map code", kPartial, 2, 0, 1, 2, false, 16, 8, 0x1219d2189a09fd31ull},
        {"partial, long skipped rows", kPartial, 3, 1, 1, 3, true, 128, 32, 0x857e5e1ab1edafe4ull},
        {"partial, its own codes", kPartialOwnCodes, 4, 0, 2, 2, true, 20, 8, 0xddb240174aae3cceull},
    };
    for (const Case& c : cases) {
        dk::VvlRowParams p{c.codec, c.deltaSet, c.escape, c.variant, c.is565};
        const std::vector<uint16_t> source = Picture(c.w, c.h, c.is565, 0);
        dk::VvlEncoded e;
        if (c.kind == kKey) {
            e = dk::VvlEncodeRowFrame(p, c.w, c.h, source, nullptr);
        } else if (c.kind == kInter) {
            p.interStream = true;
            p.key = false;
            p.skipTolerance = 1;
            // The picture before differs in every other block (a checkerboard).
            std::vector<uint16_t> previous = source;
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    if ((x / 4 + y / 4) % 2 == 0) previous[size_t(y) * size_t(c.w) + size_t(x)] ^= 0x18C6;
            e = dk::VvlEncodeRowFrame(p, c.w, c.h, source, &previous);
            int unchanged = 0;
            for (uint8_t u : e.unchanged) unchanged += u;
            ASSERT_EQ(unchanged, int(e.unchanged.size()) / 2) << c.what;
        } else {
            const std::vector<uint16_t> under = Picture(c.w, c.h, c.is565, 3);
            std::vector<uint8_t> codes;
            if (c.kind == kPartial) {
                // Rows of blocks: every code in turn; then rows of one coded block, skipped
                // ones and a composed one at the end (the look passes the skipped ones on its
                // way there).
                const size_t blocks = size_t(c.w / 4), groups = size_t(c.h / 4);
                codes.assign(blocks * groups, 0);
                for (size_t i = 0; i < blocks; ++i) codes[i] = uint8_t(i % 4);
                for (size_t g = 1; g < groups; ++g) {
                    codes[g * blocks] = 1;
                    codes[g * blocks + blocks - 1] = uint8_t(2 + g % 2);
                }
            }
            e = dk::VvlEncodeRowPartial(p, 2, 3, c.w, c.h, c.w + 8, c.h + 8, source, under, codes);
        }
        ASSERT_FALSE(e.frame.empty()) << c.what;
        EXPECT_EQ(Digest(e), c.digest) << c.what;
    }
}
