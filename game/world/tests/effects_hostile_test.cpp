// The effects' remote entry points with hostile values: the bodies of received bursts and
// explosions decoded raw (no receiver checks) and handed on, from fixed hostile cases and from a
// seeded mutation loop. Nothing may be allocated beyond one capped group per call, and the
// particle lists must stay whole.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "common/game_clock.h"
#include "common/mem.h"
#include "plat.h"
#include "world/exp.h"
#include "world/ptc.h"
#include "world_fixture.h"

namespace {
// Each case starts with the clock at 1000 ms, a fresh particle level and loaded explosion frames,
// and TearDown frees all explosion groups before the base fixture tears down.
class EffectsHostileTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        g_GameClock.nowMs = 1000;
        PTC_InitLevel();
        EXP_LoadFrames();
    }
    void TearDown() override {
        EXP_FreeAll();
        WorldTest::TearDown();
    }
    // Walks the tracker's block list from newest to older and counts the blocks tagged for
    // explosion groups, checking on the way that none is bigger than EXP_MAX_GROUP puffs.
    static int Blocks() {
        int n = 0;
        for (const MemBlockHeader* b = g_MemHead; b; b = b->older)
            if (b->tag == EXP_HEAP_TAG) {
                EXPECT_LE(b->size, uint32_t(EXP_MAX_GROUP) * sizeof(ExplosionPuff));
                ++n;
            }
        return n;
    }
    // The walk stops one past the pool size so a cycle in the free list cannot loop forever; a
    // lost or twice-linked particle makes free plus active differ from the pool size.
    static void ExpectWholeLists() {
        int n = 0;
        for (const Particle* p = g_PtcFree; p && n <= PTC_POOL_SIZE; p = p->next)
            ++n;
        EXPECT_EQ(n + PTC_ActiveCount(), PTC_POOL_SIZE);
    }
};

// Builds the bit pattern little-endian from four raw bytes and copies it into a float, so NaNs,
// infinities and denormals from a body reach the callee as they are.
float HostileF32(const uint8_t* b) {
    uint32_t bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
uint32_t HostileU32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

TEST_F(EffectsHostileTest, HostileCountsKindsAndFloatsMakeNothing) {
    const Vec3 at = {0.0f, 0.0f, 100.0f}, box = {10.0f, 10.0f, 10.0f};
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The sign bit alone, minus one, zero, one past the group cap and the largest int; none of
    // them may leave a group allocated.
    const int counts[] = {int(0x80000000u), -1, 0, EXP_MAX_GROUP + 1, INT_MAX};
    for (int count : counts) {
        EXP_SpawnBoxBurst(&at, &box, count, EXP_NO_SOUND, 1, 0);
        EXPECT_EQ(Blocks(), 0) << "count " << count;
    }
    // Kinds outside the known set must return 0 whatever their sign or size.
    for (int kind : {-1, 5, 255, INT_MIN, INT_MAX})
        EXPECT_EQ(EXP_Spawn(kind, &at, 1, 0), 0) << "kind " << kind;
    // A non-finite value in the position, the box extents or the burst direction; after the loop
    // neither a group nor an active particle may remain.
    const Vec3 bad[] = {{nan, 0.0f, 0.0f}, {0.0f, inf, 0.0f}, {0.0f, 0.0f, -inf}};
    for (const Vec3& v : bad) {
        EXPECT_EQ(EXP_Spawn(0, &v, 1, 0), 0);
        EXP_SpawnBoxBurst(&v, &box, 4, EXP_NO_SOUND, 1, 0);
        EXP_SpawnBoxBurst(&at, &v, 4, EXP_NO_SOUND, 1, 0);
        PTC_EmitRemoteBurst(&v, &at);
        PTC_EmitRemoteBurst(&at, &v);
    }
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(PTC_ActiveCount(), 0);
}

TEST_F(EffectsHostileTest, SeededRandomBodiesKeepThePoolsWhole) {
    // The seed is printed so a failing run can be repeated with the same bytes.
    for (unsigned seed : {1u, 0x5eedu, 20261211u}) {
        std::printf("effects mutation seed %u\n", seed);
        plat::srand(seed);
        uint8_t body[32];
        for (int round = 0; round < 600; ++round) {
            for (uint8_t& b : body)
                b = uint8_t(plat::rand());
            // Some rounds keep plausible floats so the effects are really made.
            if (round % 3 == 0)
                for (int f = 4; f < 28; f += 4)
                    body[f + 3] = uint8_t(body[f + 3] & 0x43);
            // Whatever the body holds, one call may add at most one group.
            const int before = Blocks();
            const Vec3 p = {HostileF32(body + 4), HostileF32(body + 8), HostileF32(body + 12)};
            const Vec3 d = {HostileF32(body + 16), HostileF32(body + 20), HostileF32(body + 24)};
            switch (round % 3) {
            case 0:
                PTC_EmitRemoteBurst(&p, &d);
                break;
            case 1:
                // Case 1 runs on rounds 1, 4, 7 and so on, so both parities occur: odd rounds take
                // the kind from one byte (0 to 255), even rounds from all four bytes, negatives
                // included.
                EXP_Spawn(round % 2 ? int(body[1]) : int(HostileU32(body)), &p, 1, int(body[2]));
                break;
            default:
                // The count is the last four bytes shifted right by the low five bits of the first
                // byte, so both huge values and small ones are tried; a shift of 28, for example,
                // leaves only the top four bits.
                EXP_SpawnBoxBurst(&p, &d, int(HostileU32(body + 28)) >> (body[0] & 31), EXP_NO_SOUND, 1, body[1]);
                break;
            }
            EXPECT_LE(Blocks(), before + 1);
            // Every fiftieth round moves the clock 700 ms and runs both updates without a view, so
            // effects age, puffs end and groups are freed between hostile calls.
            if (round % 50 == 49) {
                g_GameClock.previousMs = g_GameClock.nowMs;
                g_GameClock.nowMs += 700;
                PTC_UpdateAndDraw(nullptr);
                EXP_Update();
            }
        }
        ExpectWholeLists();
        // Freeing everything must bring the block count to zero, and the frames are loaded again
        // because the next seed's spawns need them.
        EXP_FreeAll();
        EXPECT_EQ(Blocks(), 0);
        EXP_LoadFrames();
    }
}
}  // namespace
