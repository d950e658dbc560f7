// The location map drawn from a small ground of known features at known world points: each
// feature shows at the pixel where the game's full-screen map puts the blip of a character
// standing there (column x / unit, row 256 - empty rows - z / unit), and the empty border is the
// colour key the map's border measure looks for.
#include <gtest/gtest.h>

#include <string>

#include "datakit/location_map.h"
#include "datakit/map_demo.h"

namespace {

using dk::Rgb;

bool Same(const Rgb& a, const Rgb& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

std::string Text(const Rgb& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// A field from (1000, 1000) to (3000, 5000) in floor1, a bridge in floor2 three units above it over
// x 1500..2500, z 2500..3500, a steep bank rising from the field's right edge to x 3100, a post of
// pillar stone standing at (2000, 2000), and its edges (those of the field and the bank's outer
// ones) left without twins: walls.
dk::MapData Ground() {
    dk::MapData m = dk::UprightTextureMap("test", "floor1.bmp", 1.0f);
    m.textures.push_back({"floor2.bmp", "", 0});
    m.textures.push_back({"pillar.bmp", "", 0});
    dk::MapMaterial floor2 = m.materials[0];
    floor2.frames = {2};
    floor2.currentTexture = 2;
    m.materials.push_back(floor2);
    const int a = dk::AddMapVertex(&m, 1000, 0, 1000), b = dk::AddMapVertex(&m, 3000, 0, 1000);
    const int c = dk::AddMapVertex(&m, 3000, 0, 5000), d = dk::AddMapVertex(&m, 1000, 0, 5000);
    dk::AddMapSquare(&m, a, b, c, d);
    const int e = dk::AddMapVertex(&m, 1500, 3, 2500), f = dk::AddMapVertex(&m, 2500, 3, 2500);
    const int g = dk::AddMapVertex(&m, 2500, 3, 3500), h = dk::AddMapVertex(&m, 1500, 3, 3500);
    dk::AddMapTriangle(&m, e, f, g, 3);
    dk::AddMapTriangle(&m, e, g, h, 3);
    const int i = dk::AddMapVertex(&m, 3100, 400, 1000), j = dk::AddMapVertex(&m, 3100, 400, 5000);
    dk::AddMapTriangle(&m, b, i, j, 1);
    dk::AddMapTriangle(&m, b, j, c, 1);
    dk::LinkMapTwins(&m);
    dk::MapObject post;
    post.name = "post";
    post.positionRef = dk::AddMapVertex(&m, 2000, 0, 2000);
    post.vertices = {{-20, 0, -20}, {20, 0, -20}, {20, 300, 20}, {-20, 300, 20}};
    dk::MapObjectSurface side;
    side.currentTexture = 3;
    post.surfaces = {side};
    m.objects.push_back(post);
    return m;
}

constexpr dk::LocationMapProjection kProjection{25.0f, 25.0f, 24, 16};

class LocationMapPicture : public ::testing::Test {
protected:
    LocationMapPicture()
        : picture_(dk::LocationMapPicture(Ground(), kProjection, {{1200, 2800, 4200, 4800, "GOAL"}}, "MAP 9",
                                          dk::DemoTextureColour)) {}
    Rgb At(float x, float z) const {
        return Pixel(dk::LocationMapColumn(kProjection, x), dk::LocationMapRow(kProjection, z));
    }
    Rgb Pixel(int c, int r) const { return picture_.palette[picture_.pixels[size_t(r) * 256 + size_t(c)]]; }
    uint8_t Index(int c, int r) const { return picture_.pixels[size_t(r) * 256 + size_t(c)]; }
    dk::Bmp8 picture_;
};

TEST_F(LocationMapPicture, ShowsEachFeatureWhereItsBlipWouldStand) {
    const Rgb floor1 = dk::DemoTextureColour("floor1.bmp"), floor2 = dk::DemoTextureColour("floor2.bmp");
    const Rgb stone = dk::DemoTextureColour("pillar.bmp");
    const struct {
        const char* what;
        float x, z;
        Rgb colour;
    } cases[] = {
        {"the field", 2000, 1500, floor1},
        {"the field by its far wall", 2900, 4900, floor1},
        {"the bridge over the field", 2000, 3000, floor2},
        {"the post", 2000, 2000, stone},
        {"the goal box", 2000, 4500, dk::kLocationMapBox},
        {"the near wall", 2000, 1000, dk::kLocationMapWall},
        {"the left wall", 1000, 3000, dk::kLocationMapWall},
        {"the far wall", 1500, 5000, dk::kLocationMapWall},
        {"the steep bank", 3050, 3000, dk::kLocationMapWall},
        {"no ground left of the field", 500, 3000, dk::kLocationMapNoGround},
        {"no ground beyond the field", 2000, 5300, dk::kLocationMapNoGround},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Same(At(c.x, c.z), c.colour))
            << c.what << " shows " << Text(At(c.x, c.z)) << ", not " << Text(c.colour);
}

TEST_F(LocationMapPicture, LeavesTheBorderTheFullScreenMapMeasures) {
    // The content 232 x 240 at the top left, the key below and to the right of it: the full-screen
    // map counts the key pixels up column 128 and along row 128 to centre the content.
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) {
            const bool content = c < 232 && r < 240;
            ASSERT_EQ(Index(c, r) != 0, content) << "pixel (" << c << ", " << r << ")";
        }
    // The labels: the title at the top left, the box's name to the right of the box.
    int title = 0, label = 0;
    for (int r = 0; r < 240; ++r)
        for (int c = 0; c < 232; ++c) {
            title += r < 24 && c < 80 && Same(Pixel(c, r), dk::kLocationMapTitle);
            label += c > dk::LocationMapColumn(kProjection, 2800) && Same(Pixel(c, r), dk::kLocationMapBox);
        }
    EXPECT_GT(title, 40) << "MAP 9";
    EXPECT_GT(label, 20) << "GOAL";
}

}  // namespace
