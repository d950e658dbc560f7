// maprender as people and scripts use it: its command line, refused and missing maps, maps from
// the install's archives, and the camera it chooses when none is given.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "datakit/bytes.h"
#include "demo_install.h"
#include "datakit/map_demo.h"
#include "datakit/map_mutants.h"
#include "datakit/map_text.h"
#include "engine/lnd.h"
#include "engine/rnd_projection.h"
#include "maprender.h"
#include "maprender_fixture.h"
#include "plat.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;
using tooltest::Quote;

using dk::MapMutantFiles;
using tooltest::SanitizerReport;

class MapRenderTool : public ::testing::Test {
protected:
    fs::path dir;
    std::string out, err;

    void SetUp() override { dir = tooltest::FreshTestDir("maprender-"); }
    void TearDown() override { fs::remove_all(dir); }

    // Each run changes into the test folder, so relative map and picture names resolve there, and
    // points the platform's registry at a file inside that folder. It returns the tool's exit code
    // and keeps its standard output and error in out and err.
    int Run(const std::string& args) {
        const std::string cmd = "cd " + Quote(dir.string()) + " && PLATFORM_BACKEND=headless PLATFORM_REGISTRY=" +
                                Quote((dir / "registry.ini").string()) + " " + Quote(MAPRENDER_PATH) + " " + args;
        return tooltest::RunCommand(cmd, dir, &out, &err);
    }
};

TEST(MapRenderArgs, CommandLines) {
    struct Case {
        std::vector<const char*> words;
        bool ok;
        bool camera;
    };
    // Only two forms parse: two words, or two words and five numbers. Each number word must be
    // wholly a finite float, so "x3", "5pt" and "" fail, as do nan and inf, and 1e39, which lies
    // beyond float's range. An empty map name also fails.
    const Case cases[] = {
        {{"a.zlm", "a.png"}, true, false},
        {{"a.zlm", "a.png", "1", "-2.5", "3e2", "0.5", "-0.25"}, true, true},
        {{}, false, false},
        {{"a.zlm"}, false, false},
        {{"a.zlm", "a.png", "1", "2", "3"}, false, false},
        {{"a.zlm", "a.png", "1", "2", "3", "4", "5", "6"}, false, false},
        {{"a.zlm", "a.png", "1", "2", "x3", "4", "5"}, false, false},
        {{"a.zlm", "a.png", "1", "2", "3", "4", "5pt"}, false, false},
        {{"a.zlm", "a.png", "1", "2", "3", "", "5"}, false, false},
        {{"a.zlm", "a.png", "nan", "2", "3", "4", "5"}, false, false},
        {{"a.zlm", "a.png", "1", "inf", "3", "4", "5"}, false, false},
        {{"a.zlm", "a.png", "1", "2", "1e39", "4", "5"}, false, false},
        {{"", "a.png"}, false, false},
    };
    for (const Case& c : cases) {
        std::string joined;
        // Each word goes in brackets so that empty words show in the trace, as in
        // [a.zlm][a.png][1][2][3][][5].
        for (const char* w : c.words) joined += std::string("[") + w + "]";
        SCOPED_TRACE(joined);
        maprender::Args args;
        std::string error;
        EXPECT_EQ(maprender::ParseArgs(int(c.words.size()), c.words.data(), &args, &error), c.ok);
        // A message is expected exactly when parsing fails, and never when it succeeds.
        EXPECT_EQ(error.empty(), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(args.hasCamera, c.camera);
        }
    }
    maprender::Args args;
    std::string error;
    // "3e2" must come out as 300, so exponent notation is read as a number.
    const char* words[] = {"m.clm", "o.png", "1", "-2.5", "3e2", "0.5", "-0.25"};
    ASSERT_TRUE(maprender::ParseArgs(7, words, &args, &error));
    EXPECT_EQ(args.map, "m.clm");
    EXPECT_EQ(args.out, "o.png");
    EXPECT_FLOAT_EQ(args.position.x, 1.0f);
    EXPECT_FLOAT_EQ(args.position.y, -2.5f);
    EXPECT_FLOAT_EQ(args.position.z, 300.0f);
    EXPECT_FLOAT_EQ(args.yaw, 0.5f);
    EXPECT_FLOAT_EQ(args.pitch, -0.25f);
}

// The pose takes view space (x right, y up, z forward) to the world: the eye at the position,
// yaw turning forward from +z towards +x, positive pitch looking down.
TEST(MapRenderCamera, PoseFromPositionYawAndPitch) {
    struct Case {
        float yaw, pitch;
        Vec3 forward, up;
    };
    const float half = 1.5707964f;
    // Yaw pi/2 turns forward from +z to +x. Pitch pi/2 turns forward to -y and up to +z. With
    // both, up follows the yaw to +x.
    const Case cases[] = {
        {0.0f, 0.0f, {0, 0, 1}, {0, 1, 0}},
        {half, 0.0f, {1, 0, 0}, {0, 1, 0}},
        {0.0f, half, {0, -1, 0}, {0, 0, 1}},  // straight down: the screen's top is +z
        {half, half, {0, -1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch);
        const Matrix34 pose = maprender::CameraPose(Vec3{10, 20, 30}, c.yaw, c.pitch);
        Vec3 eye, ahead, above;
        // Transforming the origin gives the eye. Rotating without the translation turns the view
        // axes into world directions.
        const Vec3 origin{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
        MTH_TransformPoint(&eye, &origin, &pose);
        EXPECT_FLOAT_EQ(eye.x, 10.0f);
        EXPECT_FLOAT_EQ(eye.y, 20.0f);
        EXPECT_FLOAT_EQ(eye.z, 30.0f);
        MTH_RotateVector(&ahead, &forward, &pose);
        MTH_RotateVector(&above, &up, &pose);
        // The tolerance is needed because the float nearest pi/2 leaves cosines slightly off zero.
        EXPECT_NEAR(ahead.x, c.forward.x, 1e-6);
        EXPECT_NEAR(ahead.y, c.forward.y, 1e-6);
        EXPECT_NEAR(ahead.z, c.forward.z, 1e-6);
        EXPECT_NEAR(above.x, c.up.x, 1e-6);
        EXPECT_NEAR(above.y, c.up.y, 1e-6);
        EXPECT_NEAR(above.z, c.up.z, 1e-6);
    }
}

TEST_F(MapRenderTool, WrongCommandLinesWriteNothing) {
    // The arguments cover 0, 1 and 6 words, and 7 words with a word that is not a number. Each
    // must end with exit code 2 and the usage line, and no picture may appear.
    for (const char* args : {"", "only.zlm", "m.zlm o.png 1 2 3 4", "m.zlm o.png 1 2 3 4 x"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(Run(args), 2);
        EXPECT_NE(err.find("usage: maprender MAP OUT.png [x y z yaw pitch]"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir / "o.png"));
    }
}

TEST_F(MapRenderTool, MissingAndRefusedMapsWriteNothing) {
    // A .zlm header declaring 40 lights, more than the game's light tables hold: word, vertex,
    // edge, surface, extension, texture and material counts (u16), light count (u8), object
    // count (u16), texture directory length (u8).
    dk::Bytes bad;
    // The light count of 40 is the only field that is not zero, so the refusal can come from that
    // count alone.
    bad.u32(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u8(40).u16(0).u8(0);
    ASSERT_TRUE(dk::WriteFile((dir / "bad.zlm").string(), bad.data));
    struct Case {
        const char* map;
        const char* message;
    };
    // A refused map and an absent map give the same exit code 1 and the same message.
    for (const Case& c : {Case{"bad.zlm", "maprender: bad.zlm: cannot load the map"},
                          Case{"absent.blm", "maprender: absent.blm: cannot load the map"}}) {
        SCOPED_TRACE(c.map);
        EXPECT_EQ(Run(std::string(c.map) + " o.png"), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir / "o.png"));
    }
}

// Every mutant is drawn or refused with a message; none makes the tool fail otherwise.
TEST_F(MapRenderTool, MutantsOfTheDemoMapAreDrawnOrRefusedCleanly) {
    int refused = 0;
    // Exit 0 means drawn and 1 means refused; any other code fails the test. The sanitizer output
    // is checked even when the map was drawn.
    for (const auto& [name, text] : MapMutantFiles(15)) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(dk::WriteText((dir / name).string(), text));
        const int code = Run(Quote(name) + " o.png");
        EXPECT_FALSE(SanitizerReport(err)) << err;
        ASSERT_TRUE(code == 0 || code == 1) << code << err;
        if (code == 1) {
            ++refused;
            EXPECT_NE(err.find("maprender: " + name + ": cannot load the map"), std::string::npos) << err;
            EXPECT_FALSE(fs::exists(dir / "o.png"));
        }
        // Every mutant whose name begins with "twin" must be refused.
        if (name.rfind("twin", 0) == 0) {
            EXPECT_EQ(code, 1);
        }
        // Both files are removed so that the next mutant's check for o.png cannot see an earlier
        // picture.
        fs::remove(dir / name);
        fs::remove(dir / "o.png");
    }
    // More than three refusals are required, so the mutants really exercise the refusal path.
    EXPECT_GT(refused, 3);
}

TEST_F(MapRenderTool, UnwritablePictureFails) {
    ASSERT_TRUE(dk::WriteTextMap((dir / "floor.blm").string(), mrtest::FloorMap(), dk::TextDialect::Blm));
    // The picture's folder does not exist, so writing fails after the map has loaded.
    EXPECT_EQ(Run("floor.blm no/such/folder/o.png"), 1);
    EXPECT_NE(err.find("cannot write the picture"), std::string::npos) << err;
}

TEST_F(MapRenderTool, DrawsMapsOfTheInstallArchivesAndDiskFiles) {
    ASSERT_TRUE(tooltest::WriteDemoInstall(dir.string()));
    ASSERT_TRUE(dk::WriteTextMap((dir / "floor.clm").string(), mrtest::FloorMap(), dk::TextDialect::Clm));
    // The archive names use backslashes as the game spells them. One run gives an explicit camera,
    // and one map is a loose disk file. Each picture must be 640 by 480.
    for (const std::string& args : {Quote("graphics\\maps\\demo.clm") + " o.png",
                                   Quote("graphics\\maps\\grav20-3.zlm") + " o.png 0 300 -900 0 0.3",
                                   std::string("floor.clm o.png")}) {
        SCOPED_TRACE(args);
        // The old picture is removed so that each run must write its own.
        fs::remove(dir / "o.png");
        ASSERT_EQ(Run(args), 0) << err;
        const mrtest::Picture p = mrtest::ReadPng((dir / "o.png").string());
        EXPECT_EQ(p.width, 640);
        EXPECT_EQ(p.height, 480);
    }
}

// In-process: the display as the game starts it, and the map loaded through the game's loader.
class MapRenderCameraChoice : public mrtest::DisplayTest {};

// Without a camera the whole map is in the picture: every corner projects inside the screen and
// lies between the near and the far plane, seen from above.
TEST_F(MapRenderCameraChoice, OverviewSeesEveryCorner) {
    struct Case {
        const char* name;
        dk::MapData map;
    };
    dk::MapData wide = mrtest::FloorMap();
    for (dk::MapVec& v : wide.vertices) v = {v[0] * 20.0f, v[1], v[2] * 5.0f};  // 8000 x 2000 units
    const Case cases[] = {{"floor", mrtest::FloorMap()},
                          {"wall", mrtest::WallMap(1.0f)},
                          {"corridor", mrtest::CorridorMap().map},
                          {"wide", wide}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dk::WriteTextMap("m.blm", c.map, dk::TextDialect::Blm));
        ASSERT_TRUE(maprender::LoadMap("m.blm"));
        // The overview's far distance is applied before the corners are checked against
        // g_RndProjectionFar.
        const maprender::Overview overview = maprender::OverviewCamera();
        maprender::UseOverviewFar(overview);
        Matrix34 view;
        // The inverse of the rigid pose takes world points into view space, where z is the
        // distance ahead.
        MTH_MatrixInvertRigid(&view, &overview.pose);
        Vec3 ahead;
        const Vec3 forward{0, 0, 1};
        MTH_RotateVector(&ahead, &forward, &overview.pose);
        // A forward y below -0.5 means the view tilts more than 30 degrees below the horizontal.
        EXPECT_LT(ahead.y, -0.5f) << "the overview looks down at the map";
        // Landscape vertices are numbered from 1 to vertexCount inclusive.
        for (int i = 1; i <= g_Landscape->vertexCount; ++i) {
            Vec3 v, screen;
            MTH_TransformPoint(&v, &g_Landscape->vertices[i].position, &view);
            // Each corner must stay at least 1 unit inside the near and far planes.
            EXPECT_GT(v.z, g_RndProjectionNear + 1.0f) << "vertex " << i;
            EXPECT_LT(v.z, g_RndProjectionFar - 1.0f) << "vertex " << i;
            ASSERT_EQ(RND_ProjectPoint(&screen, &v), 1);
            EXPECT_GE(screen.x, 0.0f) << "vertex " << i;
            EXPECT_LT(screen.x, 640.0f) << "vertex " << i;
            EXPECT_GE(screen.y, 0.0f) << "vertex " << i;
            EXPECT_LT(screen.y, 480.0f) << "vertex " << i;
        }
    }
}

// A corner that is not a number leaves the overview where the other corners put it.
TEST_F(MapRenderCameraChoice, OverviewLeavesOutCornersThatAreNotNumbers) {
    ASSERT_TRUE(dk::WriteTextMap("m.blm", mrtest::FloorMap(), dk::TextDialect::Blm));
    ASSERT_TRUE(maprender::LoadMap("m.blm"));
    const maprender::Overview sound = maprender::OverviewCamera();
    // Vertex 1 gets a NaN x and vertex 2 an infinite z. The pose and far distance must then match
    // the sound ones exactly, so these corners must add nothing to the overview.
    g_Landscape->vertices[1].position.x = std::nanf("");
    g_Landscape->vertices[2].position.z = std::numeric_limits<float>::infinity();
    const maprender::Overview damaged = maprender::OverviewCamera();
    // A Matrix34 holds 12 floats, and each one is compared.
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(damaged.pose.m[i], sound.pose.m[i]) << i;
    EXPECT_FLOAT_EQ(damaged.farDistance, sound.farDistance);
}

// A camera over the map floods from the surface under it.
TEST_F(MapRenderCameraChoice, CameraSurfaceIsTheOneUnderTheEye) {
    const mrtest::Corridor c = mrtest::CorridorMap();
    ASSERT_TRUE(dk::WriteTextMap("corridor.blm", c.map, dk::TextDialect::Blm));
    ASSERT_TRUE(maprender::LoadMap("corridor.blm"));
    // The corridor's camera stands over surface 1, and the point at (-280, 50, 400) lies over
    // surface 2.
    EXPECT_EQ(maprender::CameraSurface(Vec3{c.cameraX, c.cameraY, c.cameraZ}), 1);
    EXPECT_EQ(maprender::CameraSurface(Vec3{-280.0f, 50.0f, 400.0f}), 2);
    // A point beyond the map lies over no surface and gives 0.
    EXPECT_EQ(maprender::CameraSurface(Vec3{2000.0f, 0.0f, 0.0f}), 0);
}

}  // namespace
