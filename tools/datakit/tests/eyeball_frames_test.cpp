// The demo install's eyeball frames (graphics\interface\ingame\rotates\eyeball\ibalNNNN.bmp) as
// the in-level eyeball shows them: the pupil points the way the followed character faces, seen
// from above with the way it faces at frame 0 at the top. The frame number grows as the character
// turns to its left, so frame 16 looks left, 32 down and 48 right.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datakit/demo_steps.h"
#include "plat.h"

namespace {

// The pupil's blue, (60, 110, 250).
constexpr uint8_t kPupil[3] = {60, 110, 250};

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The centre of the pupil's pixels relative to the picture's centre (x right, y down), from an
// uncompressed 8-bit bitmap file; false when the file is not one or shows no pupil.
bool PupilOffset(const std::string& path, double* dx, double* dy) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (b.size() < 54 + 1024 || b[0] != 'B' || b[1] != 'M' || b[28] != 8) return false;
    const int width = int(U32(b, 18)), height = int(int32_t(U32(b, 22)));
    const size_t pixels = U32(b, 10), stride = (size_t(width) + 3) / 4 * 4;
    if (width <= 0 || height <= 0 || pixels + stride * size_t(height) > b.size()) return false;
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t index = b[pixels + size_t(height - 1 - y) * stride + size_t(x)];
            const uint8_t* entry = &b[54 + 4 * size_t(index)];  // blue, green, red, 0
            if (entry[2] == kPupil[0] && entry[1] == kPupil[1] && entry[0] == kPupil[2]) {
                sx += x - width / 2.0;
                sy += y - height / 2.0;
                ++n;
            }
        }
    if (n == 0) return false;
    *dx = sx / n;
    *dy = sy / n;
    return true;
}

struct EyeCase {
    int frame;
    const char* way;  // where the pupil lies in the picture
    int sideX, sideY;  // -1, 0 or 1: left/top, middle, right/bottom
};

TEST(DemoEyeballFrames, ThePupilLooksTheWayTheCharacterFaces) {
    const std::string dir = plat::TempDir() + "/demo-eyeball";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(dk::DemoIngamePictures(dir));
    const EyeCase cases[] = {{0, "at the top (the way it faced)", 0, -1},
                             {16, "on the left (turned a quarter to its left)", -1, 0},
                             {32, "at the bottom (turned back)", 0, 1},
                             {48, "on the right (turned a quarter to its right)", 1, 0}};
    for (const EyeCase& c : cases) {
        char name[32];
        std::snprintf(name, sizeof name, "ibal%04d.bmp", c.frame + 1);
        double dx = 0, dy = 0;
        ASSERT_TRUE(PupilOffset(dir + "/graphics/interface/ingame/rotates/eyeball/" + name, &dx, &dy)) << name;
        auto side = [](double v) { return v > 8 ? 1 : v < -8 ? -1 : std::fabs(v) < 3 ? 0 : 2; };
        EXPECT_EQ(side(dx), c.sideX) << "frame " << c.frame << ": the pupil should lie " << c.way << "; it lies at ("
                                     << dx << ", " << dy << ") from the centre";
        EXPECT_EQ(side(dy), c.sideY) << "frame " << c.frame << ": the pupil should lie " << c.way << "; it lies at ("
                                     << dx << ", " << dy << ") from the centre";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
