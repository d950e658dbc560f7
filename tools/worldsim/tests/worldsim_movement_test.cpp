// worldsim's movement commands as a person runs them: any of the four map formats in place of the
// synthetic landscape with the characters' positions printed, a frame length of its own, and the
// lines of those commands it cannot read.
#include <gtest/gtest.h>

#include "worldsim_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "datakit/map_demo.h"
#include "datakit/map_text.h"
#include "datakit/map_zlm.h"

namespace {

using WorldsimMovementTest = WorldsimFolderTest;

// The demo map's floor rises 16 units a cell of 256 along x: (256, 16, 256) lies on it.
TEST_F(WorldsimMovementTest, MapsOfEveryFormatReplaceTheSyntheticLandscape) {
    const dk::MapData map = dk::DemoMapData();
    const std::string files[] = {"demo.zlm", "demo.blm", "demo.alm", "demo.clm"};
    ASSERT_TRUE(dk::WriteZlm((dir / files[0]).string(), map));
    ASSERT_TRUE(dk::WriteTextMap((dir / files[1]).string(), map, dk::TextDialect::Blm));
    ASSERT_TRUE(dk::WriteTextMap((dir / files[2]).string(), map, dk::TextDialect::Alm));
    ASSERT_TRUE(dk::WriteTextMap((dir / files[3]).string(), map, dk::TextDialect::Clm));
    for (const std::string& file : files) {
        const Output run = Worldsim(Scenario("frames 1\nprint positions\nmap " + (dir / file).string() +
                                          "\nplayer 0 256 16 256\n"));
        EXPECT_EQ(run.code, 0) << file << run.out;
        EXPECT_NE(run.out.find("pos player0 256.0 16.0 256.0 "), std::string::npos) << file << run.out;
        EXPECT_EQ(run.out.find("pos player0 256.0 16.0 256.0 0\n"), std::string::npos) << file << ": on a surface";
    }
}

TEST_F(WorldsimMovementTest, HelpDescribesTheMovementCommands) {
    const Output run = Worldsim("--help");
    for (const char* part : {"floor X0 Z0 X1 Z1 Y [TEXTURE [MODE SPEED]]", "wall X0 Z0 X1 Z1 BOTTOM TOP [TEXTURE]",
                             "map FILE", "print positions", "frame MS", "pos BOD X Y Z SURFACE"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part;
}

TEST_F(WorldsimMovementTest, FrameLengthsSetTheClock) {
    const Output run = Worldsim(Scenario("frames 3\nframe 10\n"));
    EXPECT_NE(run.out.find("frame 3 ticks 20\n"), std::string::npos) << run.out;
}

TEST_F(WorldsimMovementTest, MovementLinesItCannotReadAreRefusedWithTheLine) {
    const char* const cases[] = {
        "floor 0 0 1 1\n",                       // too few numbers
        "floor 0 0 1 1 0 A.BMP spin 3\n",        // no such mode
        "floor 0 0 1 1 0 A.BMP belt\n",          // a mode without its speed
        "floor 0 0 1 1 0 A.BMP belt 3 4\n",      // more than it takes
        "wall 0 0 1 1 0 9 A.BMP B.BMP\n",        // two textures
        "map\n",                                 // no file
        "map a.zlm b.zlm\n",
        "print camera positions\n",
        "print\n",
        "frame 0\n",
        "frame 10 20\n",
    };
    for (const char* text : cases) {
        const Output run = Worldsim(Scenario(std::string("frames 1\n") + text));
        EXPECT_EQ(run.code, 2) << text;
        EXPECT_NE(run.out.find("line 2"), std::string::npos) << text << run.out;
    }
}

// Level 9's turbine, switched on, pulls a character standing in front of it in. The character
// faces away from it (heading 0, along +z) and turns round on the way, but is dragged straight
// along -z from the first frame: it never moves sideways or away, and is torn apart past z 7245.
TEST_F(WorldsimMovementTest, TheTurbinePullsACharacterFacingAwayStraightIn) {
    const Output run = Worldsim(Scenario("handlers game\n"
                                         "level 9\n"
                                         "frames 40\n"
                                         "floor 8000 6000 12000 10000 0\n"
                                         "wall 8500 6500 8520 6500 0 50\n"
                                         "wall 8500 6900 8520 6900 0 50\n"
                                         "name wall0 turbine switch\n"
                                         "name wall1 turbine\n"
                                         "player 0 9870 0 7800\n"
                                         "content\n"
                                         "print positions\n"
                                         "at 5 use turbine switch\n"));
    ASSERT_EQ(run.code, 0) << run.out;
    std::istringstream lines(run.out);
    std::string line;
    float lastZ = 7800.0f;
    int pulled = 0;
    while (std::getline(lines, line)) {
        float x, y, z;
        if (std::sscanf(line.c_str(), "  pos player0 %f %f %f", &x, &y, &z) != 3)
            continue;
        EXPECT_FLOAT_EQ(x, 9870.0f) << line;
        EXPECT_LE(z, lastZ) << line;
        pulled += z < lastZ;
        lastZ = z;
    }
    EXPECT_GT(pulled, 10);
    EXPECT_LT(lastZ, 7245.0f);
    EXPECT_NE(run.out.find("action player0 51 -> 18"), std::string::npos) << run.out;
}

// The graveyard's field (level 0 of the demo install) is walled: a character walking at a wall is
// stopped by the wall's face, short of the field's edge by the step's look ahead (70 units),
// and stays there, as at any wall; it does not walk on to the edge of the floor.
TEST_F(WorldsimMovementTest, TheGraveyardsWallsHoldAWalker) {
    ASSERT_TRUE(dk::WriteZlm((dir / "grave.zlm").string(), dk::DemoLevelMapData(0)));
    struct Case {
        const char* wall;
        float x, y, z, heading;  // the start, and the way it walks (0 is +z, pi/2 is +x)
        float edge;              // where the floor ends, along the way it walks
        bool alongX;
    };
    const float nearZ = dk::kDemoGraveOrigin[1], leftX = dk::kDemoGraveOrigin[0];
    const Case cases[] = {{"near", 10240.0f, 48.0f, nearZ + 150.0f, 3.14159265f, nearZ, false},
                          {"left", leftX + 150.0f, 9.0f, 18400.0f, 4.71238898f, leftX, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wall);
        char start[128];
        std::snprintf(start, sizeof start, "%g %g %g", c.x, c.y, c.z);
        const Output run = Worldsim(Scenario(std::string("handlers game\nlevel 0\nframes 250\nprint positions\nmap ") +
                                             (dir / "grave.zlm").string() + "\nplayer 0 " + start + "\nat 1 place player0 " +
                                             start + " " + std::to_string(c.heading) + "\nat 2 command player0 move 3\n"));
        ASSERT_EQ(run.code, 0) << run.out;
        std::istringstream lines(run.out);
        std::string line;
        float nearest = 1e9f, last = 1e9f;
        int positions = 0;
        while (std::getline(lines, line)) {
            float x, y, z;
            if (std::sscanf(line.c_str(), "  pos player0 %f %f %f", &x, &y, &z) != 3) continue;
            last = (c.alongX ? x : z) - c.edge;
            nearest = std::min(nearest, last);
            ++positions;
        }
        ASSERT_EQ(positions, 250) << run.out;
        EXPECT_GE(nearest, 69.0f) << "the walker came within " << nearest << " of the field's edge";
        EXPECT_LE(last, 71.0f) << "the walker did not walk up to the wall: it ended " << last << " from the edge";
    }
}

// No character walks off the ground: on every level map the data kit writes, in a single-player
// and a network game, a character walked straight at each side of a field for long enough is
// still on the floor at every frame (a surface under it, at the floor's height, and its body
// inside the field, not half over the void past the floor's edge).
// Each field is every level's demo landscape at the origin, where the network games' starts lie,
// and the graveyard's own field on level 0. One test a level: the seventeen levels' worldsim runs
// are a few minutes of work under the sanitizers on a loaded machine, each level a share of it.
class WorldsimLevelGroundTest : public WorldsimFolderTest, public ::testing::WithParamInterface<int> {};

TEST_P(WorldsimLevelGroundTest, NoWalkerLeavesTheGroundOfTheLevel) {
    const int level = GetParam();
    struct Field {
        float minX, minZ, maxX, maxZ;
    };
    const Field origin{0.0f, 0.0f, 6 * dk::kDemoCell, 6 * dk::kDemoCell};
    const Field grave{dk::kDemoGraveOrigin[0], dk::kDemoGraveOrigin[1],
                      dk::kDemoGraveOrigin[0] + dk::kDemoGraveCellsX * dk::kDemoCell,
                      dk::kDemoGraveOrigin[1] + dk::kDemoGraveCellsZ * dk::kDemoCell};
    const char* const games[] = {"single", "client 0"};
    constexpr float kHalfBody = 35.0f;
    {
        // In the format the kit writes that level's map in.
        const bool text = level == 3 || level == 8 || level == 11;
        const std::string map = (dir / ("level" + std::to_string(level) + (text ? ".blm" : ".zlm"))).string();
        ASSERT_TRUE(text ? dk::WriteTextMap(map, dk::DemoLevelMapData(level), dk::TextDialect::Blm)
                         : dk::WriteZlm(map, dk::DemoLevelMapData(level)));
        std::vector<Field> fields = {origin};
        if (level == 0) fields.push_back(grave);
        for (const Field& f : fields) {
            for (const char* game : games) {
                SCOPED_TRACE("level " + std::to_string(level) + " game " + game + " field at " +
                             std::to_string(int(f.minX)) + "," + std::to_string(int(f.minZ)));
                // One walker for each side, a cell in from near its middle (on a line of the
                // floor's corners, where its height is exact, and between the rows of the level's
                // objects), facing it (heading 0 is +z, pi/2 is +x); the floor rises 1 in 16 along x
                // from the field's near corner.
                const float midX = (f.minX + f.maxX) / 2, midZ = (f.minZ + f.maxZ) / 2 + dk::kDemoCell / 2;
                const float walkers[4][3] = {{midX, f.minZ + 200.0f, 3.14159265f},
                                             {f.maxX - dk::kDemoCell, midZ, 1.57079633f},
                                             {midX, f.maxZ - 200.0f, 0.0f},
                                             {f.minX + dk::kDemoCell, midZ, 4.71238898f}};
                // The four are one player's team (player id 0, this machine's in a network game).
                std::string scenario = std::string("handlers game\nlevel ") + std::to_string(level) + "\ngame " +
                                       game + "\nframes 800\nprint positions\nmap " + map + "\n";
                for (int w = 0; w < 4; ++w) {
                    char line[256];
                    const float y = (walkers[w][0] - f.minX) / 16.0f;
                    std::snprintf(line, sizeof line,
                                  "player %d %g %g %g 0\nat 1 place player%d %g %g %g %g\nat 2 command player%d move 3\n",
                                  w, walkers[w][0], y, walkers[w][1], w, walkers[w][0], y, walkers[w][1],
                                  walkers[w][2], w);
                    scenario += line;
                }
                const Output run = Worldsim(Scenario(scenario));
                ASSERT_EQ(run.code, 0) << run.out;
                std::istringstream lines(run.out);
                std::string line;
                int positions[4] = {}, moved[4] = {};
                float firstX[4], firstZ[4];
                while (std::getline(lines, line)) {
                    int w, surface;
                    float x, y, z;
                    if (std::sscanf(line.c_str(), "  pos player%d %f %f %f %d", &w, &x, &y, &z, &surface) != 5 ||
                        w < 0 || w > 3)
                        continue;
                    if (positions[w]++ == 0) {
                        firstX[w] = x;
                        firstZ[w] = z;
                    }
                    moved[w] = std::max(moved[w], int(std::abs(x - firstX[w]) + std::abs(z - firstZ[w])));
                    // Its whole body over the floor: its middle at least its half width (the
                    // 35 units the collision reaches to each side) inside the field's edge.
                    ASSERT_NE(surface, 0) << line;
                    ASSERT_GE(x, f.minX + kHalfBody) << line;
                    ASSERT_LE(x, f.maxX - kHalfBody) << line;
                    ASSERT_GE(z, f.minZ + kHalfBody) << line;
                    ASSERT_LE(z, f.maxZ - kHalfBody) << line;
                    ASSERT_NEAR(y, (x - f.minX) / 16.0f, 2.0f) << line;
                }
                for (int w = 0; w < 4; ++w) {
                    EXPECT_EQ(positions[w], 800) << "walker " << w << run.out;
                    // With the step height of levels 3, 8 and 11 (0) the demo floor's own rise
                    // stops a walker where it stands; everywhere else it walks up to the wall.
                    if (!text) {
                        EXPECT_GE(moved[w], 60) << "walker " << w << " did not walk to its side";
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, WorldsimLevelGroundTest, ::testing::Range(0, 17),
                         [](const ::testing::TestParamInfo<int>& info) { return "level" + std::to_string(info.param); });

}  // namespace
