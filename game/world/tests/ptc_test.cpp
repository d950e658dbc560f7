// The particle pool and its emitters: pool limits, the burst announcement, ageing by kind, the
// camera-facing quads and the debris bounce.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "common/game_clock.h"
#include "engine/rnd_draw.h"
#include "world/ptc.h"
#include "world_fixture.h"

namespace {
// Each test starts from a seeded random draw, a game clock at 10000 ms whose previous time equals
// the current one, gravity 1000 and a freshly initialised pool. TearDown clears the triangle hook
// before the base teardown, so a hook lambda that captured a test's locals by reference is not
// left installed.
class PtcTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_Seed(7);
        g_GameClock.nowMs = g_GameClock.previousMs = 10000;
        // Gravity is in units per second: a 100 ms frame takes 1000 × 0.1 = 100 off vy, which is
        // the -100.0f in the kind table below.
        g_GameClock.gravity = 1000.0f;
        PTC_InitLevel();
    }
    void TearDown() override {
        RND_SetTriangleHook(nullptr);
        WorldTest::TearDown();
    }
    // One frame of dt ms on the game clock, drawn with the identity camera.
    static void Step(int32_t dt, const Matrix34* camera = nullptr) {
        // previousMs is copied before nowMs moves, so the update sees a frame of exactly dt ms;
        // right after SetUp the two times are equal, so the frame would otherwise be zero long.
        g_GameClock.previousMs = g_GameClock.nowMs;
        g_GameClock.nowMs += dt;
        // Tests that count triangles pass an explicit identity matrix; the others pass nullptr.
        PTC_UpdateAndDraw(camera);
    }
    static float F32At(const std::vector<uint8_t>& b, size_t at) {
        // The four bytes are combined little-endian, so the value does not depend on the host's
        // byte order; memcpy then reinterprets the 32 bits as a float, e.g. bytes 00 00 20 41 give
        // 10.0f.
        uint32_t bits = uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

// The emit point and up direction shared by every emitter test; the burst message must carry these
// six floats in this order.
const Vec3 kPtcAt = {10.0f, 20.0f, 500.0f};
const Vec3 kPtcUp = {0.0f, 1.0f, 0.0f};

// Each case starts from an empty pool and checks how many particles one emitter took and the kind
// each got. Burst type 3 gives kind 1 and type 8 kind 2, and the short burst gives kind 5. Spray
// and jet take their second count (7 and 6). The remote, emit and blood emitters take
// PTC_MAX_BURST, and a count of 0 takes none.
TEST_F(PtcTest, EmittersTakeTheirCountsAndKinds) {
    struct Case {
        const char* name;
        void (*emit)();
        int taken;
        int kind;
    };
    const Case cases[] = {
        {"burst", [] { PTC_EmitBurst(&kPtcAt, &kPtcUp, 12, 3); }, 12, 1},
        {"smoke", [] { PTC_EmitBurst(&kPtcAt, &kPtcUp, 5, 8); }, 5, 2},
        {"short", [] { PTC_EmitShortBurst(&kPtcAt, &kPtcUp, 3, 0); }, 3, 5},
        {"spray", [] { PTC_EmitSpray(&kPtcAt, &kPtcUp, 2, 7, nullptr); }, 7, 1},
        {"jet", [] { PTC_EmitJet(&kPtcAt, &kPtcUp, 2, 6, nullptr); }, 6, 1},
        {"remote", [] { PTC_EmitRemoteBurst(&kPtcAt, &kPtcUp); }, PTC_MAX_BURST, 1},
        {"emit", [] { PTC_Emit(&kPtcAt, &kPtcUp, 190.0f); }, PTC_MAX_BURST, 1},
        {"blood", [] { PTC_BloodBurst(&kPtcAt, &kPtcUp); }, PTC_MAX_BURST, 1},
        {"none", [] { PTC_EmitBurst(&kPtcAt, &kPtcUp, 0, 3); }, 0, 0},
    };
    for (const Case& c : cases) {
        PTC_InitLevel();
        c.emit();
        EXPECT_EQ(PTC_ActiveCount(), c.taken) << c.name;
        for (const Particle* p = g_PtcActive; p; p = p->next) {
            EXPECT_EQ(p->kind, c.kind) << c.name;
            // Greater than nowMs - 1 means at least nowMs: a particle may be born due to die this
            // very frame, as the quad test notes, but never already past its time.
            EXPECT_GT(p->deathTime, g_GameClock.nowMs - 1) << c.name;
        }
    }
}

// With strength 190 along up (0,1,0), no particle goes downwards, none exceeds 190 sideways, and
// each lives exactly 4000 ms; a remote burst lives 3000 ms.
TEST_F(PtcTest, BloodJetsStayInTheDirectionsHemisphere) {
    PTC_Emit(&kPtcAt, &kPtcUp, 190.0f);
    for (const Particle* p = g_PtcActive; p; p = p->next) {
        EXPECT_GE(p->velocity.y, 0.0f);
        EXPECT_LE(std::fabs(p->velocity.x), 190.0f);
        EXPECT_EQ(p->deathTime, g_GameClock.nowMs + 4000);
    }
    PTC_InitLevel();
    PTC_EmitRemoteBurst(&kPtcAt, &kPtcUp);
    for (const Particle* p = g_PtcActive; p; p = p->next)
        EXPECT_EQ(p->deathTime, g_GameClock.nowMs + 3000);
}

// Emitting one more than PTC_POOL_SIZE fills the pool and empties the free list; a further
// PTC_Emit on the host of a network game then takes no particle yet still queues exactly one burst
// message.
TEST_F(PtcTest, TheFullPoolRefusesParticlesButStillAnnouncesTheBurst) {
    WH_SetNetworkGame(true, 0);
    PTC_EmitBurst(&kPtcAt, &kPtcUp, PTC_POOL_SIZE + 1, 0);
    EXPECT_EQ(PTC_ActiveCount(), PTC_POOL_SIZE) << "the 2049th particle is refused";
    EXPECT_EQ(g_PtcFree, nullptr);
    WH_ClearMessages();
    PTC_Emit(&kPtcAt, &kPtcUp, 190.0f);
    EXPECT_EQ(PTC_ActiveCount(), PTC_POOL_SIZE);
    ASSERT_EQ(WH_Messages().size(), 1u);
    // Byte 0 is the message type and bytes 1 to 3 are zero; six little-endian floats follow from
    // offset 4, the position and then the direction, so the last one ends at byte 28.
    const std::vector<uint8_t>& m = WH_Messages()[0].bytes;
    ASSERT_EQ(m.size(), size_t(PTC_MSG_BURST_BYTES));
    EXPECT_EQ(m[0], PTC_MSG_BURST);
    EXPECT_EQ(m[1] | m[2] | m[3], 0);
    const float want[6] = {kPtcAt.x, kPtcAt.y, kPtcAt.z, kPtcUp.x, kPtcUp.y, kPtcUp.z};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(F32At(m, 4 + 4 * size_t(i)), want[i]) << "field " << i;
}

// Single player and host both make a full blood burst, only the host also sends it, and a client
// makes neither; the closing check runs in the client state left by the last case.
TEST_F(PtcTest, OnlyTheHostOrSinglePlayerBleeds) {
    struct Case {
        const char* name;
        bool network, host;
        int particles;
        size_t messages;
    };
    for (const Case& c : {Case{"single", false, false, PTC_MAX_BURST, 0}, Case{"host", true, true, PTC_MAX_BURST, 1},
                          Case{"client", true, false, 0, 0}}) {
        PTC_InitLevel();
        if (c.network)
            WH_SetNetworkGame(c.host, c.host ? 0 : 1);
        else
            WH_SetSinglePlayer();
        WH_ClearMessages();
        PTC_BloodBurst(&kPtcAt, &kPtcUp);
        EXPECT_EQ(PTC_ActiveCount(), c.particles) << c.name;
        EXPECT_EQ(WH_Messages().size(), c.messages) << c.name;
    }
    WH_ClearMessages();
    PTC_EmitRemoteBurst(&kPtcAt, &kPtcUp);
    EXPECT_TRUE(WH_Messages().empty()) << "a received burst is never sent on";
}

// Marking particles 0, 1 and 3 of six removes two in a row from the head and one from behind a
// living particle, all in the same update.
TEST_F(PtcTest, DeadParticlesLeaveFromTheHeadAndFromBehindEachOther) {
    PTC_EmitBurst(&kPtcAt, &kPtcUp, 6, 0);
    int i = 0;
    for (Particle* p = g_PtcActive; p; p = p->next, ++i)
        p->deathTime = (i % 3 == 0 || i == 1) ? -1 : g_GameClock.nowMs + 100000;
    Step(10);
    EXPECT_EQ(PTC_ActiveCount(), 3) << "particles 0, 1 and 3 had death time -1";
    PTC_EmitBurst(&kPtcAt, &kPtcUp, 1, 0);
    // Whatever sits at the head now is removed on the next update, taking the count from 4 back to
    // 3.
    g_PtcActive->deathTime = -1;
    Step(10);
    EXPECT_EQ(PTC_ActiveCount(), 3) << "a particle with death time -1 is gone after one update";
    // Walking the free list proves that removed particles are returned to it rather than lost.
    int free = 0;
    for (const Particle* p = g_PtcFree; p; p = p->next)
        ++free;
    EXPECT_EQ(free + PTC_ActiveCount(), PTC_POOL_SIZE) << "nothing is lost between the lists";
}

TEST_F(PtcTest, KindsMoveAndAgeByTheirRules) {
    PTC_EmitBurst(&kPtcAt, &kPtcUp, 1, 0);
    Particle* p = g_PtcActive;
    struct Case {
        int kind;
        int32_t age;
        float vy;  // after one 100 ms frame from vy 10, vx 10
        float vx;
        int32_t ageAfter;
    };
    const Case cases[] = {
        {1, 0, 10.0f - 100.0f, 10.0f, 0},
        {2, 2000, 10.0f + 100.0f, 10.0f, 2500},
        {3, 0, 10.0f * 1.4f - 100.0f, 10.0f * 1.4f, 200},
        {4, 0, 10.0f * 1.1f - 100.0f, 10.0f * 1.1f, 200},
        {5, 0, 10.0f * 1.4f, 10.0f * 1.4f, 0},
        {9, 0, 10.0f, 10.0f, 0},
    };
    for (const Case& c : cases) {
        p->kind = c.kind;
        p->age = c.age;
        p->deathTime = g_GameClock.nowMs + 100000;
        p->position = {0.0f, 0.0f, 0.0f};
        p->velocity = {10.0f, 10.0f, 0.0f};
        Step(100);
        // x moves by the velocity before the kind's rule applies: 10 × 100 / 1000 = 1.0, even for
        // kinds whose vx ends at 14.
        EXPECT_NEAR(p->position.x, 1.0f, 1e-4) << "moved before the kind's rule, kind " << c.kind;
        EXPECT_NEAR(p->velocity.y, c.vy, 1e-3) << "kind " << c.kind;
        EXPECT_NEAR(p->velocity.x, c.vx, 1e-3) << "kind " << c.kind;
        EXPECT_EQ(p->age, c.ageAfter) << "kind " << c.kind;
    }
}

// Smoke from type 8 starts aged 2000 to 5000 ms. With death times pushed far out, only its ageing
// removes it, and 300 frames of 20 ms must clear all 40 particles.
TEST_F(PtcTest, SmokeRisesAndIsGoneWithinSixSeconds) {
    PTC_EmitBurst(&kPtcAt, &kPtcUp, 40, 8);
    for (Particle* p = g_PtcActive; p; p = p->next) {
        EXPECT_GE(p->age, 2000);
        EXPECT_LE(p->age, 5000);
        p->deathTime = g_GameClock.nowMs + 100000;  // only the smoke table ends them
    }
    const float vy = g_PtcActive->velocity.y;
    Step(20);
    EXPECT_GT(g_PtcActive->velocity.y, vy);
    // The loop ends early once the list is empty; t counts the 20 ms already stepped.
    for (int t = 20; t < 6000 && PTC_ActiveCount() > 0; t += 20)
        Step(20);
    EXPECT_EQ(PTC_ActiveCount(), 0);
}

// The hook tallies triangles by their first colour channel. Each living particle should give one
// textured quad of two triangles at a single intensity, so five short-burst sparks give ten at
// 0.75 and three spray particles with an override texture give six.
TEST_F(PtcTest, EachLivingParticleIsOneQuadOfItsSpritesIntensity) {
    std::map<float, int> triangles;
    RND_SetTriangleHook([&](const RenderTriangle& t) {
        EXPECT_NE(t.texture, nullptr);
        EXPECT_EQ(t.colour[0][0], t.colour[2][2]);
        ++triangles[t.colour[0][0]];
        return 1;
    });
    Matrix34 camera;
    MTH_MatrixIdentity(&camera);
    PTC_EmitShortBurst(&kPtcAt, &kPtcUp, 5, 0);
    for (Particle* p = g_PtcActive; p; p = p->next)
        p->deathTime = g_GameClock.nowMs + 1000;  // a spark may live 0 ms
    Step(1, &camera);
    ASSERT_EQ(triangles.size(), 1u);
    EXPECT_EQ(triangles.begin()->first, 0.75f) << "the short sprites";
    EXPECT_EQ(triangles.begin()->second, 10);
    triangles.clear();
    PTC_InitLevel();
    // The first of the pool's textures is passed as the spray's override texture; the spray's
    // count is its fourth argument, 3 here.
    RenderTexture* strip = g_PtcTextures[0];
    PTC_EmitSpray(&kPtcAt, &kPtcUp, 0, 3, strip);
    for (Particle* p = g_PtcActive; p; p = p->next)
        p->deathTime = g_GameClock.nowMs + 1000;
    Step(1, &camera);
    EXPECT_EQ(triangles[0.9765625f], 6) << "override texture: a strip frame at full intensity";
}

// Every case fits out = v − factor × (v·n) × n. In the first, v·n = −10, so y = −10 + 1.3 × 10 = 3
// and z 0.05 drops to 0. The returned side code is checked as given.
TEST_F(PtcTest, DebrisReflectsWithItsFactor) {
    struct Case {
        Vec3 v, n;
        float factor;
        Vec3 out;
        int side;
    };
    const Case cases[] = {
        {{3.0f, -10.0f, 0.05f}, {0.0f, 1.0f, 0.0f}, 1.3f, {3.0f, 3.0f, 0.0f}, 1},
        {{0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 2.0f, {0.0f, -5.0f, 0.0f}, 0},
        {{4.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 1.0f, {0.0f, 1.0f, 0.0f}, 3},
    };
    for (const Case& c : cases) {
        Vec3 out;
        EXPECT_EQ(DEB_Reflect(&c.v, &c.n, &out, c.factor), c.side);
        EXPECT_NEAR(out.x, c.out.x, 1e-5);
        EXPECT_NEAR(out.y, c.out.y, 1e-5);
        EXPECT_EQ(out.z, c.out.z) << "components below 0.1 become 0";
    }
}
}  // namespace

namespace {
// Frames of 20 ms on the game clock until the debris rests or dies, at most limit frames.
int RunDebris(Debris* d, int limit) {
    int frames = 0;
    // The loop stops on the at-rest flag, on any non-zero death time, or after limit frames.
    // deltaMs is set alongside the two times, as the rest check further on also does before its
    // DEB_Update.
    for (; frames < limit && !(d->flags & DEB_AT_REST) && d->deathTime == 0; ++frames) {
        g_GameClock.previousMs = g_GameClock.nowMs;
        g_GameClock.nowMs += 20;
        g_GameClock.deltaMs = 20;
        DEB_Update(d);
    }
    return frames;
}

// The landscape is one flat square ±2000 at height 0. Dropped from 300 with vx 50, the debris must
// stop within 500 frames and lie within 1 of the floor with vx cleared. It must also have moved
// forward, picked up spin, and stay put on a further update.
TEST_F(PtcTest, DebrisFallsBouncesAndRestsOnTheFloor) {
    WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {});
    Debris d = {};
    d.position = {0.0f, 300.0f, 0.0f};
    d.velocity = {50.0f, 0.0f, 0.0f};
    const int frames = RunDebris(&d, 500);
    EXPECT_LT(frames, 500);
    EXPECT_TRUE(d.flags & DEB_AT_REST);
    EXPECT_EQ(d.deathTime, 0);
    EXPECT_NEAR(d.position.y, 0.0f, 1.0f);
    EXPECT_EQ(d.velocity.x, 0.0f);
    EXPECT_GT(d.position.x, 0.0f);
    EXPECT_GT(d.spin, 0.0f);
    const Vec3 rest = d.position;
    g_GameClock.deltaMs = 20;
    DEB_Update(&d);
    EXPECT_EQ(d.position.x, rest.x) << "debris at rest stays";
}

// At 2000 per second a 20 ms frame moves 40 units, so from x 450 the debris passes the edge at 500
// on its second frame. Its death time becomes that frame's nowMs − 1, which also ends RunDebris.
TEST_F(PtcTest, DebrisThatLeavesTheLandscapeDies) {
    WH_BuildLandscape({{-500, -500, 500, 500, 0}}, {});
    Debris d = {};
    d.position = {450.0f, 200.0f, 0.0f};
    d.velocity = {2000.0f, 0.0f, 0.0f};
    RunDebris(&d, 100);
    EXPECT_EQ(d.deathTime, g_GameClock.nowMs - 1);
    EXPECT_FALSE(d.flags & DEB_AT_REST);
}
}  // namespace
