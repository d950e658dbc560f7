// The demo install's location maps against the game's own projection of the map's blips: each
// level's picture, loaded as the game loads a picture, shows the level's ground (in its floor
// textures' colours, or an object or the goal box on it) under every marker of the level's
// waypoint file, placed through the level's map record (x / P[4], z / P[5], z up from the
// content's bottom row); and in the graveyard the walls along its field's edges, the goal box
// with its post, and nothing (no ground) away from the fields.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "datakit/demo_steps.h"
#include "datakit/map_demo.h"
#include "datakit/waypoints.h"
#include "gdi.h"
#include "plat.h"
#include "world/game_frame.h"

namespace {

struct Colour {
    int r, g, b;
    bool operator==(const Colour&) const = default;
};

// The two floors the 3D view shows (the light shade of each floor texture's check) and the water.
const std::vector<Colour> kGround = {{112, 150, 80}, {150, 120, 84}, {60, 110, 190}};
constexpr Colour kGoalColour{250, 240, 60};
// The walls (edges that no other surface continues) and the landscape's objects (the post).
constexpr Colour kWallColour{230, 230, 220};
constexpr Colour kStoneColour{160, 160, 150};

bool IsGround(const Colour& c) {
    for (const Colour& g : kGround)
        if (c == g) return true;
    return false;
}
// The level's field: its floor, an object standing on it or the goal box laid on it.
bool IsField(const Colour& c) {
    return IsGround(c) || c == kStoneColour || c == kGoalColour;
}

std::ostream& operator<<(std::ostream& o, const Colour& c) {
    return o << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A location map loaded as the game loads a picture, with the blip projection of its level.
class LocationMap {
public:
    LocationMap(const std::string& path, int level) {
        bitmap_ = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        if (!bitmap_ || GetObjectA(bitmap_, sizeof info_, &info_) == 0 || info_.bmBitsPixel != 8) return;
        dc_ = CreateCompatibleDC(nullptr);
        SelectObject(dc_, bitmap_);
        GetDIBColorTable(dc_, 0, 256, palette_);
        unitX_ = kGameLevelMapParams[level][4];
        unitZ_ = kGameLevelMapParams[level][5];
        // The empty rows at the bottom, measured as the full-screen map measures them.
        while (emptyRows_ < 100 && Index(128, 255 - emptyRows_) == 0) ++emptyRows_;
    }
    ~LocationMap() {
        if (dc_) DeleteDC(dc_);
        if (bitmap_) DeleteObject(bitmap_);
    }
    bool Loaded() const { return dc_ && info_.bmWidth == 256 && info_.bmHeight == 256; }
    // The pixel where the full-screen map centres a blip of the world point (x, z).
    int Column(float x) const { return int(x / unitX_); }
    int Row(float z) const { return 256 - emptyRows_ - int(z / unitZ_); }
    Colour At(float x, float z) const { return ColourAt(Column(x), Row(z)); }
    Colour ColourAt(int c, int r) const {
        const RGBQUAD q = palette_[Index(c, r)];
        return {q.rgbRed, q.rgbGreen, q.rgbBlue};
    }
    int Index(int c, int r) const {
        if (c < 0 || r < 0 || c > 255 || r > 255) return 0;
        return static_cast<const uint8_t*>(info_.bmBits)[size_t(r) * size_t(info_.bmWidthBytes) + size_t(c)];
    }

private:
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    BITMAP info_{};
    RGBQUAD palette_[256]{};
    float unitX_ = 1, unitZ_ = 1;
    int emptyRows_ = 0;
};

class DemoLocationMaps : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = plat::TempDir() + "/demo-location-maps";
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ASSERT_TRUE(dk::DemoIngamePictures(dir_));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Picture(int level) const {
        static constexpr const char* kNames[] = {"grave", "town",  "farm",   "multiplex", "mall",     "airport",
                                                 "sports", "hotel", "camp",  "hydro",     "docks",    "training",
                                                 "hospital", "labs", "security", "factory", "escape"};
        return dir_ + "/graphics/interface/ingame/maps/" + kNames[level] + ".bmp";
    }
    std::string dir_;
};

TEST_F(DemoLocationMaps, EveryMarkerOfEachLevelStandsOnItsDrawnGround) {
    for (int level = 0; level < GAME_LEVEL_COUNT; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const LocationMap map(Picture(level), level);
        ASSERT_TRUE(map.Loaded());
        const dk::WpFile file = level == 0 ? dk::DemoGraveWaypointFile() : dk::DemoWaypointFile();
        for (const dk::WpMarker& m : file.markers)
            EXPECT_TRUE(IsField(map.At(m.x, m.z)))
                << "marker of type " << m.type << " at (" << m.x << ", " << m.z << ") shows " << map.At(m.x, m.z);
    }
}

TEST_F(DemoLocationMaps, TheGraveyardShowsItsWallsGoalAndPostWhereTheyStand) {
    const LocationMap map(Picture(0), 0);
    ASSERT_TRUE(map.Loaded());
    const float x0 = dk::kDemoGraveOrigin[0], z0 = dk::kDemoGraveOrigin[1];
    const float x1 = x0 + dk::kDemoGraveCellsX * dk::kDemoCell, z1 = z0 + dk::kDemoGraveCellsZ * dk::kDemoCell;
    // Along each of the field's four edges, a wall.
    for (float t = 0.1f; t < 1.0f; t += 0.2f) {
        const float x = x0 + t * (x1 - x0), z = z0 + t * (z1 - z0);
        EXPECT_EQ(map.At(x0, z), kWallColour) << "left edge at z " << z;
        EXPECT_EQ(map.At(x1, z), kWallColour) << "right edge at z " << z;
        EXPECT_EQ(map.At(x, z0), kWallColour) << "near edge at x " << x;
        EXPECT_EQ(map.At(x, z1), kWallColour) << "far edge at x " << x;
    }
    // The goal box over the ground, the post at its near left corner, the field's floor between
    // the team and the box, and no ground beside the field.
    const float* goal = dk::kDemoGraveGoal;
    EXPECT_EQ(map.At((goal[0] + goal[1]) / 2, (goal[2] + goal[3]) / 2), kGoalColour);
    EXPECT_EQ(map.At(goal[0] + 80, goal[2] + 80), kStoneColour) << "the post";
    EXPECT_TRUE(IsGround(map.At((x0 + x1) / 2, (z0 + goal[2]) / 2)));
    for (const float x : {x0 - 1000, x1 + 1000})
        EXPECT_FALSE(IsGround(map.At(x, (z0 + z1) / 2))) << "beside the field, x " << x;
    EXPECT_FALSE(IsGround(map.At(x0 / 2, z0 / 2))) << "between the two fields";
}

}  // namespace
