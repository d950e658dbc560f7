// The demo install's effect pictures: every particle texture and explosion frame the game loads
// is a picture the platform's bitmap loader accepts, and the archive step packs them all.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "datakit/demo_steps.h"
#include "gdi.h"
#include "plat.h"

namespace {

// The test builds the demo effect pictures in a fresh temporary directory, loads each through the
// platform's bitmap loader to check its width, then runs the archive step and checks that only
// data.muf remains. EffectFiles pairs each relative path with its expected width.
std::vector<std::pair<std::string, int>> EffectFiles() {
    std::vector<std::pair<std::string, int>> files = {{"graphics/models/particle.bmp", 160}};
    for (const char* c : {"b", "c", "o", "r", "w", "y"})
        files.push_back({std::string("graphics/models/particles/part_") + c + ".bmp", 16});
    // Frames 2 to 18 give 17 names padded to four digits, such as s_and0002.bmp; with the 1 + 6
    // textures that makes the 24 checked below.
    for (int n = 2; n <= 18; ++n) {
        char name[48];
        std::snprintf(name, sizeof name, "graphics/explosions/s_and%04d.bmp", n);
        files.push_back({name, 64});
    }
    return files;
}

TEST(DemoEffects, EveryFrameAndTextureLoadsAndIsPacked) {
    const std::string dir = plat::TempDir() + "/demo-effects";
    // Clearing first keeps files from an earlier run from passing the checks.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(dk::DemoEffects(dir));
    const auto files = EffectFiles();
    ASSERT_EQ(files.size(), 24u);
    for (const auto& [name, width] : files) {
        auto bitmap = static_cast<HBITMAP>(
            LoadImageA(nullptr, (dir + "/" + name).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        ASSERT_NE(bitmap, nullptr) << name;
        BITMAP info{};
        ASSERT_GT(GetObjectA(bitmap, sizeof info, &info), 0);
        EXPECT_EQ(info.bmWidth, width) << name;
        DeleteObject(bitmap);
    }
    ASSERT_TRUE(dk::DemoArchives(dir));
    EXPECT_TRUE(std::filesystem::exists(dir + "/data.muf"));
    // Packing is expected to remove every loose picture it archived.
    for (const auto& [name, width] : files)
        EXPECT_FALSE(std::filesystem::exists(dir + "/" + name)) << name << " left loose";
    std::filesystem::remove_all(dir);
}

}  // namespace
