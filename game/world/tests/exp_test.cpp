// The explosions: puff counts of the five kinds, their announcements, the per-frame pass, the
// group's heap block, the respawn delay and the draw cap.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "common/game_clock.h"
#include "common/mem.h"
#include "world/exp.h"
#include "world/game_frame.h"
#include "world_fixture.h"

namespace {
// Each case starts with helper seed 11, the clock at 5000 ms, an identity view and the explosion
// frames loaded.
class ExpTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_Seed(11);
        g_GameClock.nowMs = 5000;
        MTH_MatrixIdentity(&g_ViewMatrix);
        EXP_LoadFrames();
    }
    void TearDown() override {
        EXP_FreeAll();
        WorldTest::TearDown();
    }
    // Advances the clock by dt and runs one explosion pass, returning its result.
    static int Step(int32_t dt) {
        g_GameClock.nowMs += dt;
        return EXP_Update();
    }
    // Counts the puffs along one group's next chain.
    static int Puffs(const ExplosionPuff* g) {
        int n = 0;
        for (; g; g = g->next)
            ++n;
        return n;
    }
    // Counts heap blocks carrying the explosion tag.
    static int ExplosionBlocks() {
        int n = 0;
        for (const MemBlockHeader* b = g_MemHead; b; b = b->older)
            n += b->tag == EXP_HEAP_TAG;
        return n;
    }
};

// Straight ahead along z under the identity view.
const Vec3 kExpAt = {0.0f, 0.0f, 800.0f};

// Kinds 0 and 1 make 9 puffs, kind 2 makes 17, and kinds 3 and 4 make 65, all in one block. The
// state is reset before each case so g_ExpGroups holds only that spawn.
TEST_F(ExpTest, EachKindMakesItsPuffsAndNothingElse) {
    const struct {
        int kind;
        int puffs;
    } cases[] = {{0, 9}, {1, 9}, {2, 17}, {3, 65}, {4, 65}, {5, 0}, {-1, 0}, {255, 0}};
    for (const auto& c : cases) {
        EXP_FreeAll();
        EXP_LoadFrames();
        EXPECT_EQ(EXP_Spawn(c.kind, &kExpAt, 0, -1) != 0, c.puffs > 0) << c.kind;
        EXPECT_EQ(Puffs(g_ExpGroups), c.puffs) << c.kind;
        EXPECT_EQ(ExplosionBlocks(), c.puffs > 0 ? 1 : 0) << c.kind;
    }
}

// The rate grows in proportion to end minus start: a difference of 0.5 gives 0.0001328125, double
// that gives twice the rate, and equal sizes give 0.
TEST_F(ExpTest, PuffSizeRatesFollowTheStartAndEndSizes) {
    ExplosionPuff p = {};
    const struct {
        float from, to, rate;
    } cases[] = {{0.5f, 1.0f, 0.0001328125f}, {1.0f, 2.0f, 0.000265625f}, {1.0f, 0.5f, -0.0001328125f}, {1.0f, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        EXP_InitPuff(&p, &kExpAt, 0, c.from, c.to, 0);
        EXPECT_FLOAT_EQ(p.sizeRate, c.rate);
        EXPECT_EQ(p.size, c.from);
        EXPECT_EQ(p.alpha, 1.0f);
    }
}

// A local spawn sends one message. A spawn whose remote argument is 1 sends nothing, and neither
// does an unknown kind.
TEST_F(ExpTest, ANetworkSpawnIsAnnouncedOnceAndAReceivedOneNever) {
    WH_SetNetworkGame(true, 0);
    WH_ClearMessages();
    ASSERT_TRUE(EXP_Spawn(2, &kExpAt, 0, 3));
    ASSERT_EQ(WH_Messages().size(), 1u);
    EXPECT_EQ(WH_Messages()[0].bytes,
              (std::vector<uint8_t>{EXP_MSG_SPAWN, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x48, 0x44}));
    WH_ClearMessages();
    EXP_Spawn(2, &kExpAt, 1, 3);
    EXP_Spawn(7, &kExpAt, 0, 3);
    EXPECT_TRUE(WH_Messages().empty()) << "remote spawns and unknown kinds send nothing";
    const Vec3 extents = {10.0f, 20.0f, 30.0f};
    EXP_SpawnBoxBurst(&kExpAt, &extents, 5, EXP_NO_SOUND, 0, -1);
    ASSERT_EQ(WH_Messages().size(), 1u);
    const std::vector<uint8_t>& m = WH_Messages()[0].bytes;
    ASSERT_EQ(m.size(), size_t(EXP_MSG_BOX_BYTES));
    EXPECT_EQ(m[0], EXP_MSG_BOX);
    // The -1 passed as the last argument goes out as the byte 0xff, and the count 5 fills the last
    // four bytes little-endian.
    EXPECT_EQ(m[1], 0xff);
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 28, m.end()), (std::vector<uint8_t>{5, 0, 0, 0}));
}

// Both groups must be freed within the 1000-frame bound, and each pass while they live returns 1.
TEST_F(ExpTest, AGroupIsFreedWhenItsLastPuffEnds) {
    ASSERT_TRUE(EXP_Spawn(0, &kExpAt, 0, -1));
    ASSERT_TRUE(EXP_Spawn(3, &kExpAt, 0, -1));
    EXPECT_EQ(EXP_GroupCount(), 2);
    EXPECT_EQ(ExplosionBlocks(), 2);
    int frames = 0;
    while (EXP_GroupCount() > 0 && frames < 1000) {
        EXPECT_EQ(Step(20), 1);
        ++frames;
    }
    EXPECT_EQ(EXP_GroupCount(), 0);
    EXPECT_EQ(ExplosionBlocks(), 0) << "the heap count is back to 0";
    EXPECT_LT(frames, 1000);
}

// A 100 ms delay less 60 ms leaves 40, with the puff neither moved nor animated; the next 60 ms
// uses up the delay, so it is drawn and its frame advances.
TEST_F(ExpTest, AWaitingPuffIsNeitherMovedNorDrawn) {
    ExplosionPuff* g = EXP_NewGroup(1);
    ASSERT_NE(g, nullptr);
    EXP_InitPuff(g, &kExpAt, 100, 1.0f, 2.0f, 0);
    g->velocity = {1.0f, 0.0f, 0.0f};
    Step(60);
    EXPECT_EQ(g->delay, 40);
    EXPECT_EQ(g->position.x, kExpAt.x);
    EXPECT_EQ(g->frame, 0.0f);
    EXPECT_EQ(g_ExpDrawn, 0);
    Step(60);
    EXPECT_EQ(g_ExpDrawn, 1);
    EXPECT_GT(g->frame, 0.0f);
}

// Using its last respawn sets respawns to 0, resets the frame and draws a delay between 0 and 250
// ms, and the group stays alive.
TEST_F(ExpTest, TheLastRespawnStillGetsAFiniteDelay) {
    ExplosionPuff* g = EXP_NewGroup(1);
    ASSERT_NE(g, nullptr);
    EXP_InitPuff(g, &kExpAt, 0, 1.0f, 1.0f, 1);
    g->frame = 17.0f;  // finished, one respawn left
    Step(1);
    EXPECT_EQ(g->respawns, 0);
    EXPECT_GE(g->delay, 0);
    EXPECT_LE(g->delay, 250);
    EXPECT_EQ(g->frame, 0.0f);
    EXPECT_EQ(EXP_GroupCount(), 1) << "a respawned puff keeps its group";
}

// Nine bursts of 64 puffs give 576, all made ready at once, but a single pass draws no more than
// EXP_MAX_DRAWN.
TEST_F(ExpTest, AtMost512PuffsAreDrawnAFrame) {
    const Vec3 extents = {50.0f, 50.0f, 50.0f};
    for (int i = 0; i < 9; ++i)
        EXP_SpawnBoxBurst(&kExpAt, &extents, 64, EXP_NO_SOUND, 0, -1);
    for (ExplosionPuff* g = g_ExpGroups; g; g = g->groupNext)
        for (ExplosionPuff* q = g; q; q = q->next)
            q->delay = 0;
    Step(10);
    EXPECT_EQ(g_ExpDrawn, EXP_MAX_DRAWN);
}

// After everything is freed, neither the pass nor a spawn does anything, and no block is
// allocated.
TEST_F(ExpTest, NothingRunsWhileTheFramesAreNotLoaded) {
    EXP_FreeAll();
    EXPECT_EQ(EXP_Update(), 0);
    EXPECT_EQ(EXP_Spawn(0, &kExpAt, 0, -1), 0);
    EXPECT_EQ(ExplosionBlocks(), 0);
}
}  // namespace
