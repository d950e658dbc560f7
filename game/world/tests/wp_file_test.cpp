// The waypoint file reader: a file written out byte by byte from its layout, the kit's writer
// against it, surfaces and ground heights found at load, every refusal ending on the fatal
// screen with the one message, every truncation and a seeded mutation loop.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/app_services.h"
#include "common/muf.h"
#include "datakit/waypoints.h"
#include "engine/landscape_query.h"
#include "engine/lnd.h"
#include "plat.h"
#include "world/wp.h"
#include "world_fixture.h"

namespace {

// 1 marker, set 0 with 2 waypoints, set 1 with 1, written field by field from the layout.
const std::vector<uint8_t> kHexFixture = {
    // header: version 256, 1 marker, set 0 two waypoints, set 1 one
    0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    // marker: type 3, flags 1, x 100.0, y 0.0, z -50.0, woType 7, radius 2.5, reserved 9
    0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc8, 0x42, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x48, 0xc2, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x40, 0x09, 0x00, 0x00, 0x00,
    // set 0 waypoint 0: x 10.0, y 1.0, z 20.0, surface 2, 1 link: 1
    0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0xa0, 0x41, 0x02, 0x00, 0x01, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // set 0 waypoint 1: x -4.0, y 0.5, z 300.0, surface 0, 1 link: 0
    0x00, 0x00, 0x80, 0xc0, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x96, 0x43, 0x00, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // set 1 waypoint 0: x 0.0, y 0.0, z 0.0, surface -1 (0xffff), no links
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// The content of kHexFixture built through the kit's structures. Fields left unset, such as the
// marker's y and all of c's coordinates, must come out as the zeros in the bytes, or the byte
// comparison in the first test fails.
dk::WpFile HexFixtureContent() {
    dk::WpFile f;
    dk::WpMarker m;
    m.type = 3;
    m.flags = 1;
    m.x = 100.0f;
    m.z = -50.0f;
    m.woType = 7;
    m.radius = 2.5f;
    m.reserved = 9;
    f.markers = {m};
    dk::WpPoint a, b, c;
    a.x = 10.0f, a.y = 1.0f, a.z = 20.0f, a.surface = 2, a.links = {1};
    b.x = -4.0f, b.y = 0.5f, b.z = 300.0f, b.surface = 0, b.links = {0};
    // Written as the two bytes 0xff 0xff and read back as -1.
    c.surface = -1;
    f.sets[0] = {a, b};
    f.sets[1] = {c};
    return f;
}

// The tests' valid file: 3 markers, 5 + 4 waypoints over a 1000 x 1000 floor.
dk::WpFile ValidFile() {
    dk::WpFile f;
    // Three markers of types 1 to 3, at x 100, 200 and 300 with z 50.
    for (uint32_t t = 1; t <= 3; ++t) {
        dk::WpMarker m;
        m.type = t;
        m.x = 100.0f * float(t);
        m.z = 50.0f;
        f.markers.push_back(m);
    }
    // Set 0 is a chain of five waypoints along z 100, at x 100, 250, 400, 550 and 700. Each links
    // to its neighbours, so the ends have one link and the middle ones two. Surface hints
    // alternate 0 and 1, and y 999 is deliberately off the ground so the load has to replace it.
    for (int i = 0; i < 5; ++i) {
        dk::WpPoint p;
        p.x = 100.0f + 150.0f * float(i);
        p.z = 100.0f;
        p.y = 999.0f;
        p.surface = int16_t(i % 2 ? 1 : 0);
        if (i > 0) p.links.push_back(int16_t(i - 1));
        if (i < 4) p.links.push_back(int16_t(i + 1));
        f.sets[0].push_back(p);
    }
    // Set 1 is four waypoints at x 900 and z 100, 300, 500, 700. Each links only to the next, and
    // (i + 1) % 4 closes the ring from 3 back to 0.
    for (int i = 0; i < 4; ++i) {
        dk::WpPoint p;
        p.x = 900.0f;
        p.z = 100.0f + 200.0f * float(i);
        p.surface = 30000;  // beyond the landscape: scanned
        p.links = {int16_t((i + 1) % 4)};
        f.sets[1].push_back(p);
    }
    return f;
}

// Maps a game path with backslashes to a real file. For example "data\\wp2\\valid.wp2" becomes
// data/wp2/valid.wp2, and its directories are created first.
void WriteGameFile(const std::string& gamePath, const std::vector<uint8_t>& bytes) {
    std::string path = gamePath;
    for (char& c : path)
        if (c == '\\') c = '/';
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) std::filesystem::create_directories(path.substr(0, slash));
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before any load opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class WpFileTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // One floor rectangle of 1000 x 1000 at height 20. This is the ground height the load
        // tests expect every waypoint to receive.
        WH_BuildLandscape({{0, 0, 1000, 1000, 20.0f}}, {});
    }
    void TearDown() override {
        // Frees the loaded file so each test starts with nothing loaded.
        WP_FreeFile();
        WorldTest::TearDown();
    }
    // WP_LoadFile must end the process: the text it printed.
    std::string LoadFails(const std::string& name) {
        g_MufReady = 1;  // the fatal screen's shutdown closes the archive layer
        std::string err;
        // EndsTheProcess runs the load and captures the text printed on the way out. A load that
        // returns instead fails the expectation.
        EXPECT_TRUE(EndsTheProcess([&] { WP_LoadFile(name.c_str()); }, &err)) << name;
        // Cleared so that a later load or fatal path in the same test does not start as if a fatal
        // error were still in progress.
        g_InFatalError = 0;
        return err;
    }
};

TEST_F(WpFileTest, HexFixtureDecodesFieldByFieldAndTheKitWritesTheSameBytes) {
    // The kit's writer must match the hand-laid bytes exactly, and the reader must decode those
    // bytes to the same fields.
    EXPECT_EQ(dk::WaypointBytes(HexFixtureContent()), kHexFixture);
    ASSERT_EQ(WP_LoadImage(kHexFixture.data(), kHexFixture.size(), 0), 1);
    ASSERT_EQ(g_WpMarkerCount, 1u);
    const Wp2Marker& m = g_WpMarkers[0];
    EXPECT_EQ(m.type, 3u);
    EXPECT_EQ(m.flags, 1u);
    EXPECT_FLOAT_EQ(m.x, 100.0f);
    EXPECT_FLOAT_EQ(m.z, -50.0f);
    EXPECT_EQ(m.woType, 7u);
    EXPECT_FLOAT_EQ(m.radius, 2.5f);
    EXPECT_EQ(m.reserved, 9u);
    // The slot after the only marker reads type 0.
    EXPECT_EQ(g_WpMarkers[1].type, 0u);
    ASSERT_EQ(g_WpCounts[0], 2u);
    ASSERT_EQ(g_WpCounts[1], 1u);
    const Waypoint& a = g_WpSets[0][0];
    EXPECT_FLOAT_EQ(a.x, 10.0f);
    EXPECT_FLOAT_EQ(a.y, 1.0f);
    EXPECT_FLOAT_EQ(a.z, 20.0f);
    EXPECT_EQ(a.surface, 2);
    ASSERT_EQ(a.linkCount, 1);
    EXPECT_EQ(a.links[0], 1);
    EXPECT_FLOAT_EQ(g_WpSets[0][1].z, 300.0f);
    EXPECT_EQ(g_WpSets[1][0].surface, -1);
    EXPECT_EQ(g_WpSets[1][0].linkCount, 0);
}

TEST_F(WpFileTest, LoadFindsSurfacesAndGroundFromHintsOrByScanAndCutsTheName) {
    // Written as .wp2 but requested as .xyz, so only the replaced extension can find it.
    WriteGameFile("data\\wp2\\valid.wp2", dk::WaypointBytes(ValidFile()));
    // Any extension is replaced by "wp2".
    EXPECT_EQ(WP_LoadFile("data\\wp2\\valid.xyz"), 0);
    // WP_LoadFile returns 0 on success, while WP_LoadImage and WP_ReadFile return 1.
    ASSERT_EQ(g_WpLoaded, 1);
    EXPECT_EQ(g_WpMarkerCount, 3u);
    ASSERT_EQ(g_WpCounts[0], 5u);
    ASSERT_EQ(g_WpCounts[1], 4u);
    // Every surface must equal a fresh scan at the waypoint's x and z. This holds whether the hint
    // was 0, 1 or beyond the landscape (30000). Every y must be the floor height 20, whatever the
    // file held.
    for (int s = 0; s < 2; ++s)
        for (uint32_t i = 0; i < g_WpCounts[s]; ++i) {
            const Waypoint& w = g_WpSets[s][i];
            const Vec3 at{w.x, 0.0f, w.z};
            EXPECT_EQ(w.surface, LND_FindSurfaceByScan(&at)) << s << " " << i;
            EXPECT_FLOAT_EQ(w.y, 20.0f);
        }
    // The second free, with nothing loaded, returns 2.
    EXPECT_EQ(WP_FreeFile(), 0);
    EXPECT_EQ(WP_FreeFile(), 2);
}

TEST_F(WpFileTest, RefusedFilesEndOnTheFatalScreenWithTheOneMessage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Serializes the valid file after one change, so each case differs from a loadable file in a
    // single field.
    auto with = [](auto change) {
        dk::WpFile f = ValidFile();
        change(f);
        return dk::WaypointBytes(f);
    };
    cases.push_back({"version 255", with([](dk::WpFile& f) { f.version = 255; })});
    std::vector<uint8_t> truncated = dk::WaypointBytes(ValidFile());
    truncated.pop_back();
    cases.push_back({"truncated", truncated});
    cases.push_back({"329 markers", with([](dk::WpFile& f) { f.markers.resize(329); })});
    cases.push_back({"17 links", with([](dk::WpFile& f) { f.sets[0][2].linkCount = 17; })});
    cases.push_back({"link count -1", with([](dk::WpFile& f) { f.sets[1][0].linkCount = -1; })});
    // Set 1 has four waypoints, so index 4 is one past the last.
    cases.push_back({"link index = count", with([](dk::WpFile& f) { f.sets[1][3].links = {4}; })});
    cases.push_back({"negative link index", with([](dk::WpFile& f) { f.sets[0][0].links = {-2}; })});
    // Declares far more set 1 waypoints than the bytes contain.
    cases.push_back({"counts beyond the data", with([](dk::WpFile& f) { f.setCount[1] = 0x7fffffffu; })});
    // The largest 32-bit count, where any size computed from it could wrap around.
    cases.push_back({"marker count 2^32-1", with([](dk::WpFile& f) { f.markerCount = 0xffffffffu; })});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteGameFile("data\\wp2\\bad.wp2", c.bytes);
        const std::string err = LoadFails("data\\wp2\\bad.wp2");
        // Every refusal, not only a missing file, prints the same "Not found" text with the
        // requested name.
        EXPECT_NE(err.find("WP2 File Not found: data\\wp2\\bad.wp2"), std::string::npos) << err;
        EXPECT_EQ(g_WpLoaded, 0);
        // The valid file under the same name is taken: the refusal was the content's.
        g_MufReady = 1;
        WriteGameFile("data\\wp2\\bad.wp2", dk::WaypointBytes(ValidFile()));
        EXPECT_EQ(WP_ReadFile("data\\wp2\\bad.wp2", 1), 1);
    }
    const std::string err = LoadFails("data\\wp2\\missing.wp2");
    EXPECT_NE(err.find("WP2 File Not found: data\\wp2\\missing.wp2"), std::string::npos) << err;
}

TEST_F(WpFileTest, EveryTruncationIsRefused) {
    const std::vector<uint8_t> whole = dk::WaypointBytes(ValidFile());
    // The argument 1 here differs from the 0 used in the first test.
    ASSERT_EQ(WP_LoadImage(whole.data(), whole.size(), 1), 1);
    // Trailing bytes are not read.
    std::vector<uint8_t> longer = whole;
    longer.push_back(0xee);
    EXPECT_EQ(WP_LoadImage(longer.data(), longer.size(), 1), 1);
    // Every prefix, from 0 bytes up to one byte short, must be refused and leave nothing loaded.
    for (size_t n = 0; n < whole.size(); ++n) {
        // A copy of exactly n bytes, so that the sanitizer sees any read past them.
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(n));
        // An empty prefix is passed as a null pointer with length 0.
        ASSERT_EQ(WP_LoadImage(cut.empty() ? nullptr : cut.data(), n, 1), 0) << n;
        ASSERT_EQ(g_WpLoaded, 0) << n;
    }
    // And through the file layer, which reads what the header declares.
    for (size_t n : {size_t(0), size_t(15), size_t(16), size_t(17), whole.size() / 2, whole.size() - 1}) {
        WriteGameFile("data\\wp2\\cut.wp2", std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(n)));
        EXPECT_EQ(WP_ReadFile("data\\wp2\\cut.wp2", 1), 0) << n;
    }
}

TEST_F(WpFileTest, SeededMutationsAreRefusedOrLoadConsistently) {
    const std::vector<uint8_t> whole = dk::WaypointBytes(ValidFile());
    // A fixed seed makes every run mutate the same way, so a failing round can be reproduced.
    plat::srand(4711);
    int taken = 0;
    for (int round = 0; round < 10000; ++round) {
        std::vector<uint8_t> bytes = whole;
        // Between 1 and 8 edits per round.
        const int edits = 1 + plat::rand() % 8;
        for (int e = 0; e < edits; ++e) {
            const size_t at = size_t(plat::rand()) % bytes.size();
            // The edits are: a random byte, a single flipped bit, a byte forced to 0xff or 0x00,
            // or a resize to anywhere from 0 up to size + 63. A resize fills any new bytes with
            // one random value.
            switch (plat::rand() % 4) {
            case 0: bytes[at] = uint8_t(plat::rand()); break;
            case 1: bytes[at] ^= uint8_t(1u << (plat::rand() % 8)); break;
            case 2: bytes[at] = (plat::rand() % 2) ? 0xff : 0x00; break;
            default: bytes.resize(size_t(plat::rand()) % (whole.size() + 64), uint8_t(plat::rand())); break;
            }
            // Stops once the data is empty, since the next position would be taken modulo a zero
            // size.
            if (bytes.empty()) break;
        }
        if (!WP_LoadImage(bytes.empty() ? nullptr : bytes.data(), bytes.size(), 1)) {
            ASSERT_EQ(g_WpLoaded, 0);
            continue;
        }
        ++taken;
        // An accepted image must keep all bounds: marker count, link counts, links inside their
        // own set, and surfaces between 0 and the landscape's surface count.
        ASSERT_LE(g_WpMarkerCount, uint32_t(WP_MARKERS_MAX));
        for (int s = 0; s < 2; ++s)
            for (uint32_t i = 0; i < g_WpCounts[s]; ++i) {
                const Waypoint& w = g_WpSets[s][i];
                ASSERT_GE(w.linkCount, 0);
                ASSERT_LE(w.linkCount, WP_LINKS_MAX);
                for (int k = 0; k < w.linkCount; ++k) ASSERT_LT(uint32_t(w.links[k]), g_WpCounts[s]);
                ASSERT_GE(w.surface, 0);
                ASSERT_LE(w.surface, int32_t(g_Landscape->surfaceCount));
            }
    }
    // Some mutations only touch floats or markers: the loop must exercise both outcomes.
    EXPECT_GT(taken, 100);
    EXPECT_LT(taken, 9900);
}

TEST_F(WpFileTest, LevelTablesAndNearestWaypoint) {
    EXPECT_STREQ(kWpFileNames[0], "data\\wp2\\grave.wp2");
    EXPECT_STREQ(kWpMpFileNames[6], "data\\mpwp2\\mpsport.wp2");
    EXPECT_STREQ(kWpFileNames[16], "data\\wp2\\final2.wp2");
    EXPECT_STREQ(WP_FileNameForLevel(9), "data\\wp2\\hydro.wp2");
    // Level 17 is past the last entry, index 16, and gives null.
    EXPECT_EQ(WP_FileNameForLevel(17), nullptr);
    Vec3 out{};
    const Vec3 p{330.0f, 0.0f, 90.0f};
    EXPECT_EQ(WP_NearestWaypoint(&p, &out, 0), 0);  // nothing loaded
    const std::vector<uint8_t> whole = dk::WaypointBytes(ValidFile());
    ASSERT_EQ(WP_LoadImage(whole.data(), whole.size(), 1), 1);
    // The nearest waypoint in set 0 to (330, 90) is the one at (400, 100), at squared distance 70²
    // + 10² = 5000. The one at 250 is at 80² + 10² = 6500. The returned y is the ground height 20.
    ASSERT_EQ(WP_NearestWaypoint(&p, &out, 0), 1);
    EXPECT_FLOAT_EQ(out.x, 400.0f);
    EXPECT_FLOAT_EQ(out.y, 20.0f);
    // Equally near: the first wins (x 100 + 150 i: 175 lies between 100 and 250).
    const Vec3 mid{175.0f, 0.0f, 100.0f};
    ASSERT_EQ(WP_NearestWaypoint(&mid, &out, 0), 1);
    EXPECT_FLOAT_EQ(out.x, 100.0f);
    // The same query with 2 as the last argument finds nothing.
    EXPECT_EQ(WP_NearestWaypoint(&p, &out, 2), 0);
}

}  // namespace
