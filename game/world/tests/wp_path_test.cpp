// The path agent over small waypoint graphs on a flat synthetic floor: the greedy search order
// with its tie rule, the per-call work limits, the path cap, the start-equals-end path, legs
// blocked by objects (but not by the object to be used), the wander and the line of sight.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "datakit/waypoints.h"
#include "engine/landscape_query.h"
#include "plat.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/phy.h"
#include "world/wp.h"
#include "world_fixture.h"

namespace {

// A grid of cols x rows waypoints, `spacing` apart from (x0, z0); index r * cols + c; links in
// the order left, right, down (-z), up (+z).
dk::WpFile Grid(int cols, int rows, float x0, float z0, float spacing) {
    dk::WpFile f;
    for (int s = 0; s < 2; ++s)
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                dk::WpPoint p;
                p.x = x0 + spacing * float(c);
                p.z = z0 + spacing * float(r);
                auto at = [cols](int cc, int rr) { return int16_t(rr * cols + cc); };
                if (c > 0) p.links.push_back(at(c - 1, r));
                if (c + 1 < cols) p.links.push_back(at(c + 1, r));
                if (r > 0) p.links.push_back(at(c, r - 1));
                if (r + 1 < rows) p.links.push_back(at(c, r + 1));
                f.sets[s].push_back(p);
            }
    return f;
}

class WpPathTest : public WorldTest {
protected:
    PathAgent agent{};
    AICharacter walker{};

    void SetUp() override {
        WorldTest::SetUp();
        Floor({});
    }
    void TearDown() override {
        WP_FreeNodes(&agent);
        WP_FreeFile();
        WorldTest::TearDown();
    }
    void Floor(const std::vector<WhWall>& walls) {
        WH_BuildLandscape({{0, 0, 1000, 1000, 0.0f}}, walls);
        PHY_BindSurfaceTriggers(0);
    }
    void Load(const dk::WpFile& f) {
        const std::vector<uint8_t> bytes = dk::WaypointBytes(f);
        ASSERT_EQ(WP_LoadImage(bytes.data(), bytes.size(), 1), 1);
    }
    int32_t SurfaceAt(float x, float z) {
        const Vec3 p{x, 0.0f, z};
        return LND_FindSurfaceByScan(&p);
    }
    // A search (mode 1) or wander (mode 0) from (wx, wz) to (dx, dz) over set 0.
    void Start(uint32_t mode, float wx, float wz, float dx = 0, float dz = 0) {
        WP_ResetAgent(&agent);
        agent.mode = mode;
        agent.walkerX = wx, agent.walkerZ = wz;
        agent.destX = dx, agent.destZ = dz;
        agent.walkerSurface = SurfaceAt(wx, wz);
        agent.destSurface = SurfaceAt(dx, dz);
        ASSERT_EQ(WP_StartAgent(&agent, 0, 0), 0);
    }
    int Step() { return WP_StepAgent(&walker, &agent); }
    int Index(const Waypoint* w) const { return int(w - g_WpSets[0]); }
    // Steps until the search has a path (state 6); the number of calls it took.
    int StepUntilFollowing(int limit = 2000) {
        int calls = 0;
        while (agent.state != 6 && calls < limit) {
            const int r = Step();
            ++calls;
            EXPECT_NE(r, 1) << "no path after " << calls;
            if (r == 1) break;
        }
        return calls;
    }
    std::vector<int> PathIndices() const {
        std::vector<int> out;
        for (int i = 0; i <= agent.pathIndex; ++i) out.push_back(Index(agent.path[i]));
        return out;
    }
};

TEST_F(WpPathTest, GreedySearchOnAGridFollowsCostOrderWithEqualCostsAfterOlderOnes) {
    Load(Grid(4, 4, 125, 125, 250));
    Start(1, 110, 110, 890, 890);
    // Scan near the walker, its candidate, scan near the destination, its candidate.
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(agent.state, 2u);
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Index(agent.start), 0);
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(agent.state, 4u);
    EXPECT_EQ(Step(), 2);
    EXPECT_EQ(Index(agent.end), 15);
    EXPECT_FLOAT_EQ(agent.steerX, 125.0f);
    // One node per call: the start, (1,0) before the equally near (0,1), (1,1), (2,1) before
    // (1,2), (2,2), (3,2) before (2,3), then the end.
    EXPECT_EQ(StepUntilFollowing(), 7);
    EXPECT_EQ(agent.found, 1u);
    EXPECT_EQ(agent.open, nullptr) << "nodes are freed once the path is built";
    EXPECT_EQ(PathIndices(), (std::vector<int>{15, 11, 10, 6, 5, 1, 0}));
    // Following hands the waypoints out from the start, then the destination.
    std::vector<int> handed;
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(Step(), 2);
        handed.push_back(Index(agent.path[agent.prevPathIndex]));
        EXPECT_FLOAT_EQ(agent.steerX, agent.path[agent.prevPathIndex]->x);
    }
    EXPECT_EQ(handed, (std::vector<int>{0, 1, 5, 6, 10, 11, 15}));
    EXPECT_EQ(Step(), 2);
    EXPECT_FLOAT_EQ(agent.steerX, 890.0f);
    EXPECT_FLOAT_EQ(agent.steerZ, 890.0f);
    EXPECT_EQ(agent.state, 0u);
    EXPECT_EQ(Step(), 3);
}

TEST_F(WpPathTest, ScansTakeAtMost32WaypointsPerCallAndKeepTheNearestEight) {
    Load(Grid(10, 10, 50, 50, 100));
    Start(1, 455, 455, 900, 900);
    for (int call = 1; call <= 3; ++call) {
        EXPECT_EQ(Step(), 0);
        EXPECT_EQ(agent.state, 1u) << call;
        EXPECT_EQ(agent.scanIndex, uint32_t(32 * call));
    }
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(agent.state, 2u);
    EXPECT_EQ(agent.scanIndex, 0u);
    // (450, 450) is nearest; then the four at 100 in scan order, the equally near ones behind
    // the earlier; then three of the four diagonals.
    std::vector<int> near;
    for (Waypoint* w : agent.nearWalker) near.push_back(Index(w));
    EXPECT_EQ(near, (std::vector<int>{44, 45, 54, 34, 43, 55, 35, 53}));
    for (int i = 1; i < WP_CANDIDATES; ++i) EXPECT_LE(agent.nearWalkerSq[i - 1], agent.nearWalkerSq[i]);
}

TEST_F(WpPathTest, EightCandidatesOutOfSightGiveNoPathOnTheEighthCall) {
    // The walker stands inside a walled box; every waypoint lies outside.
    Floor({{380, 400, 620, 400, 0, 300}, {600, 380, 600, 620, 0, 300}, {620, 600, 380, 600, 0, 300},
           {400, 620, 400, 380, 0, 300}});
    Load(Grid(4, 4, 125, 125, 250));
    Start(1, 500, 500, 890, 890);
    EXPECT_EQ(Step(), 0);
    ASSERT_EQ(agent.state, 2u);
    for (int call = 1; call < 8; ++call) EXPECT_EQ(Step(), 0) << call;
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(agent.state, 0u);
}

TEST_F(WpPathTest, LongPathsAreCutAt128Entries) {
    dk::WpFile f;
    for (int i = 0; i < 200; ++i) {
        dk::WpPoint p;
        p.x = 10.0f + 4.0f * float(i);
        p.z = 500.0f;
        if (i > 0) p.links.push_back(int16_t(i - 1));
        if (i < 199) p.links.push_back(int16_t(i + 1));
        f.sets[0].push_back(p);
    }
    Load(f);
    Start(1, 5, 500, 815, 500);
    StepUntilFollowing();
    ASSERT_EQ(agent.pathIndex, WP_PATH_MAX - 1);
    EXPECT_EQ(Index(agent.path[0]), 199);
    EXPECT_EQ(Index(agent.path[127]), 72);
    ASSERT_EQ(Step(), 2);
    EXPECT_FLOAT_EQ(agent.steerX, 10.0f + 4.0f * 72.0f);
}

TEST_F(WpPathTest, StartEqualToEndIsInThePathTwice) {
    dk::WpFile f;
    dk::WpPoint p;
    p.x = 500.0f, p.z = 500.0f;
    f.sets[0] = {p};
    Load(f);
    Start(1, 450, 450, 560, 540);
    StepUntilFollowing();
    EXPECT_EQ(PathIndices(), (std::vector<int>{0, 0}));
    EXPECT_EQ(Step(), 2);
    EXPECT_EQ(Step(), 2);
    EXPECT_FLOAT_EQ(agent.steerX, 500.0f);
    EXPECT_EQ(Step(), 2);
    EXPECT_FLOAT_EQ(agent.steerX, 560.0f);
    EXPECT_EQ(agent.state, 0u);
}

TEST_F(WpPathTest, ALegThroughAnObjectWaitsUnlessItIsTheObjectToBeUsed) {
    Floor({{500, 300, 500, 700, 0, 300}});
    dk::WpFile f;
    dk::WpPoint a, b;
    a.x = 300.0f, a.z = 500.0f, a.links = {1};
    b.x = 700.0f, b.z = 500.0f, b.links = {0};
    f.sets[0] = {a, b};
    Load(f);
    Start(1, 280, 500, 720, 500);
    StepUntilFollowing();
    ASSERT_EQ(PathIndices(), (std::vector<int>{1, 0}));
    EXPECT_EQ(Step(), 2);  // the walker to a
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Step(), 0) << "a to b runs into the wall";
    walker.orderKind = 2;
    std::strcpy(walker.useObjectName, "Wall0");
    EXPECT_EQ(Step(), 0) << "the name is compared with case";
    std::strcpy(walker.useObjectName, "wall0");
    EXPECT_EQ(Step(), 2);
    EXPECT_FLOAT_EQ(agent.steerX, 700.0f);
}

TEST_F(WpPathTest, WanderTakesLinksAtRandomAndNeverTurnsStraightBack) {
    dk::WpFile f;
    dk::WpPoint a, b;
    a.x = 300.0f, a.z = 500.0f, a.links = {1};
    b.x = 700.0f, b.z = 500.0f, b.links = {0};
    f.sets[0] = {a, b};
    Load(f);
    // A seed whose first draw (0..100) is above 50.
    unsigned seed = 1;
    for (;; ++seed) {
        plat::srand(seed);
        if (plat::rand() % 101 > 50) break;
    }
    Start(0, 290, 510);
    EXPECT_EQ(Step(), 2);
    EXPECT_EQ(agent.state, 6u);
    EXPECT_FLOAT_EQ(agent.steerX, 300.0f);
    plat::srand(seed);
    EXPECT_EQ(Step(), 2);
    EXPECT_FLOAT_EQ(agent.steerX, 700.0f);
    // b's only link leads back to a, which it just left.
    EXPECT_EQ(Step(), 3);
    EXPECT_EQ(agent.state, 0u);
    EXPECT_EQ(Step(), 3);
}

TEST_F(WpPathTest, WanderAvoidsWaypointsWithAnAwakeCharacterNearby) {
    dk::WpFile f;
    dk::WpPoint a, b, c;
    a.x = 500.0f, a.z = 500.0f, a.links = {1, 2};
    b.x = 800.0f, b.z = 500.0f, b.links = {0};
    c.x = 200.0f, c.z = 500.0f, c.links = {0};
    f.sets[0] = {a, b, c};
    Load(f);
    // A character of the AI list stands 80 units from b.
    Bod* other = WH_MakeCharacter(BOD_CLASS_NPC, {800.0f, 0.0f, 580.0f}, 0.0f, 64.0f);
    AICharacter* ai = WH_Ai(other);
    ai->bod = other;
    g_AiList = ai;
    for (uint32_t state : {uint32_t(AI_IDLE), uint32_t(AI_DYING)}) {
        ai->state = state;
        Start(0, 500, 510);
        ASSERT_EQ(Step(), 2);
        // Every draw above 50: the first link not avoided is taken.
        int taken = -1;
        for (unsigned seed = 1; seed < 200 && taken < 0; ++seed) {
            plat::srand(seed);
            if (plat::rand() % 101 <= 50 || plat::rand() % 101 <= 50) continue;
            Start(0, 500, 510);
            ASSERT_EQ(Step(), 2);
            plat::srand(seed);
            ASSERT_EQ(Step(), 2);
            taken = Index(agent.start);
        }
        EXPECT_EQ(taken, state == AI_DYING ? 1 : 2) << "state " << state;
    }
    g_AiList = nullptr;
}

TEST_F(WpPathTest, WanderOverAnEmptySetHasNothingToDo) {
    Load(dk::WpFile{});
    Start(0, 500, 500);
    EXPECT_EQ(agent.start, nullptr);
    EXPECT_EQ(Step(), 3);
    EXPECT_EQ(agent.state, 0u);
    agent.state = 7;
    EXPECT_EQ(Step(), 5);
    EXPECT_EQ(WP_StartAgent(&agent, 2, 0), 4);
    agent.destX = 12.0f;
    EXPECT_EQ(WP_StartAgent(&agent, 1, 1), 2);
    EXPECT_FLOAT_EQ(agent.steerX, 12.0f);
}

TEST_F(WpPathTest, LineOfSightStopsAtWallsInTheBandAndFloorTriggers) {
    Floor({{500, 300, 500, 700, 0, 300}, {300, 100, 300, 200, 0, 50}, {700, 100, 700, 200, 250, 400}});
    const int32_t s = SurfaceAt(200, 500);
    const Vec3 from{200, 0, 500}, across{800, 0, 500}, along{200, 0, 900};
    EXPECT_EQ(WP_LineOfSight(&from, &across, s, 0), 0) << "the wall stands across";
    EXPECT_EQ(WP_LineOfSight(&from, &along, s, 0), 1);
    EXPECT_EQ(WP_LineOfSight(&from, &from, s, 0), 1) << "zero length";
    EXPECT_EQ(WP_LineOfSight(&from, &along, 0, 0), 0) << "no surface";
    const Vec3 low0{200, 0, 150}, low1{400, 0, 150};
    EXPECT_EQ(WP_LineOfSight(&low0, &low1, SurfaceAt(200, 150), 0), 1) << "a kerb under the step level";
    const Vec3 high0{600, 0, 150}, high1{800, 0, 150};
    EXPECT_EQ(WP_LineOfSight(&high0, &high1, SurfaceAt(600, 150), 0), 1) << "a beam over the head";
    // A floor that triggers (deadly water on level 0) fails the walk, unless surfaces are ignored.
    WH_BuildLandscape({{0, 0, 1000, 1000, 0.0f, "BADWATER.BMP"}}, {});
    PHY_BindSurfaceTriggers(0);
    EXPECT_EQ(WP_LineOfSight(&from, &along, SurfaceAt(200, 500), 0), 0);
    EXPECT_EQ(WP_LineOfSight(&from, &along, SurfaceAt(200, 500), 1), 1);
}

}  // namespace
