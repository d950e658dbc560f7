// wp2dump as people and scripts use it: the golden listing of a small file, the ground the map
// gives its waypoints, the files the game refuses (exit 1 with the game's own text) and a wrong
// command line (exit 2).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "datakit/bytes.h"
#include "datakit/map_demo.h"
#include "datakit/map_zlm.h"
#include "datakit/waypoints.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;
using tooltest::Quote;

// 3 markers, 5 + 4 waypoints.
dk::WpFile Fixture() {
    dk::WpFile f;
    const float xs[3] = {100.0f, 350.5f, 1300.0f};
    for (uint32_t t = 0; t < 3; ++t) {
        dk::WpMarker m;
        m.type = t + 1;
        m.flags = t;
        m.x = xs[t];
        m.y = 4.0f;
        m.z = 200.0f + float(t);
        m.woType = t == 2 ? 12 : 0;
        m.radius = t == 2 ? 64.0f : 0.0f;
        f.markers.push_back(m);
    }
    for (int i = 0; i < 5; ++i) {
        dk::WpPoint p;
        p.x = 96.0f + 256.0f * float(i);
        p.y = 1.0f;
        p.z = 96.0f;
        p.surface = int16_t(2 * i + 1);
        if (i > 0) p.links.push_back(int16_t(i - 1));
        if (i < 4) p.links.push_back(int16_t(i + 1));
        f.sets[0].push_back(p);
    }
    for (int i = 0; i < 4; ++i) {
        dk::WpPoint p;
        p.x = 352.0f;
        p.z = 96.0f + 256.0f * float(i);
        p.surface = 0;
        p.links = {int16_t((i + 1) % 4), int16_t((i + 3) % 4)};
        f.sets[1].push_back(p);
    }
    return f;
}

class Wp2dump : public ::testing::Test {
protected:
    fs::path dir;
    std::string out, err;

    void SetUp() override {
        dir = tooltest::FreshTestDir("wp2dump-");
        // The tool's own registry, empty: it reads no other machine's file, and PLATFORM_REGISTRY
        // names a file that exists (a missing one is reported on stderr).
        std::ofstream(dir / "registry.ini").close();
    }
    void TearDown() override { fs::remove_all(dir); }

    int Run(const std::string& args) {
        const std::string cmd = "cd " + Quote(dir.string()) + " && PLATFORM_REGISTRY=" +
                                Quote((dir / "registry.ini").string()) + " " + Quote(WP2DUMP_PATH) + " " + args;
        return tooltest::RunCommand(cmd, dir, &out, &err);
    }
    void Write(const std::string& name, const dk::WpFile& f) { ASSERT_TRUE(dk::WriteWaypoints((dir / name).string(), f)); }
};

TEST_F(Wp2dump, PrintsTheGoldenListing) {
    Write("ok.wp2", Fixture());
    ASSERT_EQ(Run("ok.wp2"), 0) << err;
    EXPECT_EQ(out, tooltest::Slurp(fs::path(WP2DUMP_GOLDEN_DIR) / "ok.txt"));
    EXPECT_EQ(err, "");
}

TEST_F(Wp2dump, WithTheMapShowsTheSurfaceAndGroundTheGameGives) {
    Write("ok.wp2", Fixture());
    ASSERT_TRUE(dk::WriteZlm((dir / "demo.zlm").string(), dk::DemoMapData()));
    ASSERT_EQ(Run("ok.wp2 demo.zlm"), 0) << err;
    // The demo ground rises 1 in 16 along x; the zombie set's surface 0 is found by scanning.
    EXPECT_NE(out.find("set 0 waypoint 1 position [352, 22, 96] surface 3 links [0, 2]"), std::string::npos) << out;
    EXPECT_NE(out.find("set 1 waypoint 0 position [352, 22, 96] surface 3 links [1, 3]"), std::string::npos) << out;
    EXPECT_EQ(Run("ok.wp2 missing.zlm"), 1);
}

TEST_F(Wp2dump, RefusedFilesGiveTheFatalTextAndExitOne) {
    struct Case {
        const char* name;
        void (*change)(dk::WpFile&);
    };
    const Case cases[] = {
        {"v255.wp2", [](dk::WpFile& f) { f.version = 255; }},
        {"m329.wp2", [](dk::WpFile& f) { f.markers.resize(329); }},
        {"l17.wp2", [](dk::WpFile& f) { f.sets[0][1].linkCount = 17; }},
        {"range.wp2", [](dk::WpFile& f) { f.sets[1][2].links = {4}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dk::WpFile f = Fixture();
        c.change(f);
        Write(c.name, f);
        EXPECT_EQ(Run(c.name), 1);
        EXPECT_EQ(err, std::string("WP2 File Not found: ") + c.name + "\n");
        EXPECT_EQ(out, "");
    }
    std::vector<uint8_t> bytes = dk::WaypointBytes(Fixture());
    bytes.resize(bytes.size() - 5);
    ASSERT_TRUE(dk::WriteFile((dir / "short.wp2").string(), bytes));
    EXPECT_EQ(Run("short.wp2"), 1);
    EXPECT_EQ(err, "WP2 File Not found: short.wp2\n");
    EXPECT_EQ(Run("none.wp2"), 1);
    EXPECT_EQ(err, "WP2 File Not found: none.wp2\n");
}

TEST_F(Wp2dump, WrongCommandLineExitsTwo) {
    EXPECT_EQ(Run(""), 2);
    EXPECT_NE(err.find("usage: wp2dump FILE [MAP]"), std::string::npos);
    EXPECT_EQ(Run("a b c"), 2);
}

}  // namespace
