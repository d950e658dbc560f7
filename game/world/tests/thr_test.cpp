// The flight of thrown objects, debris and projectiles: the bounce factors (tennis ball, others,
// debris), the rest on a floor at the model's lowest point, a wall too steep to rest on, leaving
// the landscape, a character in the way of a thrown object and of a projectile, a projectile
// meeting a breakable landscape object, and projectiles bouncing off faces in the level's frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "engine/lnd.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/thr.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/wo_create.h"
#include "world_fixture.h"

namespace {

constexpr int kStepMs = 20;
constexpr uint32_t kPistol = 47, kTennisBall = 66, kFootball = 70;
const char* const kCube = "graphics\\models\\thrcube.qmd";
const char* const kHumanoid = "graphics\\models\\thrbody.qkm";

class FlightStepTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // A floor at y 0 and a wall across z = 500 (x -200..200, up to 300).
        WH_BuildLandscape({{-3000, -3000, 3000, 3000, 0}}, {{-200, 500, 200, 500, 0, 300}});
        WH_AddModel(WH_Rigid(kCube, 10.0f));
        g_GameClock.nowMs = g_GameClock.previousMs = 1000;
        g_GameClock.gravity = 1000.0f;
        g_GameClock.deltaMs = kStepMs;
        g_GameClock.deltaSeconds = kStepMs * 0.001f;
    }

    static WorldObjectControl* Thrown(uint32_t type, Vec3 at, Vec3 velocity, bool model = true) {
        WorldObjectControl* c = nullptr;
        Bod* bod = WOCreateAt(&at, 0, type, nullptr, &c);
        EXPECT_NE(bod, nullptr);
        bod->active = 1;
        if (model)
            WH_GiveModel(bod, kCube);
        c->velocity[0] = velocity.x, c->velocity[1] = velocity.y, c->velocity[2] = velocity.z;
        return c;
    }

    // One level frame of the world's bods at the step's length.
    static void Frame() {
        g_GameClock.previousMs = g_GameClock.nowMs;
        g_GameClock.nowMs += kStepMs;
        BOD_UpdateAll(&g_WorldBods);
    }

    static bool Alive(const Bod* bod) {
        for (const Bod* b = g_WorldBods.head; b; b = b->next)
            if (b == bod)
                return true;
        return false;
    }

    static Bod* BodOf(const WorldObjectControl* c) {
        for (Bod* b = g_WorldBods.head; b; b = b->next)
            if (b->control == c)
                return b;
        return nullptr;
    }
};

// The first bounce off the floor turns the downward speed v into (f - 1) |v| upwards: 1.6 for
// the tennis ball, 1.3 for other thrown objects, 1.2 for debris.
TEST_F(FlightStepTest, BounceFactors) {
    struct Case {
        const char* what;
        uint32_t type;
        bool debris;
        float factor;
    } const cases[] = {
        {"tennis ball", kTennisBall, false, 1.6f},
        {"pistol", kPistol, false, 1.3f},
        {"debris", kPistol, true, 1.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorldObjectControl* o = Thrown(c.type, {0, 100, 0}, {0, -500, 0});
        Bod* bod = BodOf(o);
        float before = 0.0f;
        for (int i = 0; i < 20 && o->velocity[1] <= 0.0f; ++i) {
            before = o->velocity[1] - 20.0f;  // this frame's gravity comes first
            EXPECT_EQ(c.debris ? THR_DebrisStep(bod, o) : THR_FlightStep(bod, o), 0);
        }
        EXPECT_NEAR(o->velocity[1], -before * (c.factor - 1.0f), 0.01f);
        EXPECT_GE(o->transform.m[10], 0.0f) << "never below the floor";
    }
}

// Dropped gently it rests on the floor (1) with its lowest point on the ground: the cube's
// centre 10 above it, no speed left.
TEST_F(FlightStepTest, RestsOnTheFloorAtTheModelsLowestPoint) {
    WorldObjectControl* o = Thrown(kPistol, {0, 12, 0}, {30, -50, 0});
    Bod* bod = BodOf(o);
    int landed = 0, frames = 0;
    for (; frames < 50 && !landed; ++frames)
        landed = THR_FlightStep(bod, o);
    ASSERT_EQ(landed, 1);
    EXPECT_FLOAT_EQ(o->transform.m[10], 10.0f);
    EXPECT_EQ(o->velocity[0], 0.0f);
    EXPECT_EQ(o->velocity[1], 0.0f);
}

// Against a wall (normal y 0) even a slow object does not rest: it bounces back and flies on.
TEST_F(FlightStepTest, SteepFaceKeepsItBouncing) {
    WorldObjectControl* o = Thrown(kPistol, {0, 150, 490}, {0, 0, 600});
    Bod* bod = BodOf(o);
    EXPECT_EQ(THR_FlightStep(bod, o), 0);
    EXPECT_LT(o->velocity[2], 0.0f) << "thrown back off the wall";
    EXPECT_LE(o->transform.m[11], 500.0f);
}

// A step that ends off the landscape lands at once.
TEST_F(FlightStepTest, LeavingTheLandscapeEndsTheFlight) {
    WorldObjectControl* o = Thrown(kPistol, {2990, 100, 0}, {2000, 0, 0});
    EXPECT_EQ(THR_FlightStep(BodOf(o), o), 1);
}

// A character in the way: a thrown weapon (kind 7) bounces off it; any other object stays at the
// contact with its horizontal speed gone (it does not meet the character again on the next
// frame), and falls on. A projectile hits (its touch runs) only when it may hit characters.
TEST_F(FlightStepTest, CharacterInTheWay) {
    WH_WriteHumanoid(kHumanoid);
    Bod* target = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 200}, 0.0f, 64.0f);
    WH_GiveModel(target, kHumanoid);
    ASSERT_NE(WH_Character(target)->instance, nullptr);
    struct Case {
        const char* what;
        uint32_t type;
        int projectile;  // -1 thrown, else hitCharacters
        int result;
        bool stopped;    // no horizontal speed after the step
        int touches;
    } const cases[] = {
        {"plain object stops", kPistol, -1, 0, true, 0},
        {"thrown football bounces", kFootball, -1, 0, false, 0},
        {"projectile hits", kPistol, 1, 1, true, 1},
        {"projectile passes characters by", kPistol, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorldObjectControl* o = Thrown(c.type, {0, 150, 100}, {0, 20, 6000}, false);
        Bod* bod = BodOf(o);
        const size_t mark = WH_TraceMark();
        const int result = c.projectile < 0 ? THR_FlightStep(bod, o) : THR_ProjectileStep(bod, o, c.projectile);
        EXPECT_EQ(result, c.result);
        if (c.stopped && c.projectile < 0) {
            EXPECT_EQ(o->velocity[2], 0.0f);
            EXPECT_LT(o->transform.m[11], 219.0f) << "held at the contact, short of the step's end";
            const float z = o->transform.m[11];
            EXPECT_EQ(THR_FlightStep(bod, o), 0);
            EXPECT_EQ(o->transform.m[11], z) << "it falls, it does not move on into the character";
        }
        if (!c.stopped && c.projectile < 0) {
            EXPECT_LT(o->velocity[2], 0.0f) << "bounced back";
        }
        if (!c.stopped && c.projectile == 0) {
            EXPECT_GT(o->transform.m[11], 219.0f) << "flew through";
        }
        EXPECT_EQ(int(WH_Calls(WH_TraceSince(mark), "WOPickupOnTouch").size()), c.touches);
        BOD_Destroy(&g_WorldBods, bod);
    }
}

// A projectile meeting a breakable landscape object blows it up: explosion kind 4 at the
// object's reference vertex, the blast, and the object leaves the traces.
TEST_F(FlightStepTest, ProjectileBlowsUpABreakableObject) {
    std::snprintf(g_Landscape->objects[1].name, sizeof g_Landscape->objects[1].name, "crate01");
    WorldObjectControl* o = Thrown(kPistol, {0, 150, 450}, {0, 0, 3000}, false);
    const size_t mark = WH_TraceMark();
    EXPECT_EQ(THR_ProjectileStep(BodOf(o), o, 1), 1);
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "EXP_Spawn(4").size(), 1u);
    EXPECT_EQ(g_Landscape->objects[1].active, 0);
}

// In the level's frames a projectile that meets a face bounces off it (a mirror bounce, factor 2)
// and flies on, whatever flies it: the force gun's bolt (52), the rocket (53), the bolt that hits
// only landscape (54).
TEST_F(FlightStepTest, ProjectilesBounceOffFacesAndFlyOn) {
    const struct {
        const char* what;
        int state;
    } cases[] = {
        {"force bolt", WO_BEHAVIOUR_PROJECTILE_TRAIL},
        {"rocket", WO_BEHAVIOUR_PROJECTILE_SMOKE},
        {"bolt", WO_BEHAVIOUR_BOLT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WorldObjectControl* o = Thrown(136, {0, 150, 450}, {0, 0, 4000}, false);  // 50 short of the wall
        Bod* bod = BodOf(o);
        BOD_SetAction(bod, c.state);
        const size_t mark = WH_TraceMark();
        Frame();
        ASSERT_TRUE(Alive(bod)) << "still flying after the wall";
        EXPECT_EQ(o->head.action, c.state);
        EXPECT_NEAR(o->velocity[2], -4000.0f, 0.5f) << "thrown straight back at full speed";
        EXPECT_LT(o->transform.m[11], 500.0f);
        const float z = o->transform.m[11];
        Frame();
        ASSERT_TRUE(Alive(bod));
        EXPECT_NEAR(o->transform.m[11], z - 80.0f, 0.5f) << "it flies on, away from the wall";
        EXPECT_TRUE(WH_Calls(WH_TraceSince(mark), "EXP_Spawn").empty()) << "nothing went off";
        BOD_Destroy(&g_WorldBods, bod);
    }
}

// A projectile that has no time-out bounces between two walls and off the floor until the eighth
// face it meets ends its flight there; one that has a time-out (the laser's bolt) flies on.
TEST_F(FlightStepTest, ProjectileWithoutTimeOutEndsAtItsEighthFace) {
    WH_BuildLandscape({{-3000, -3000, 3000, 3000, 0}},
                      {{-200, 500, 200, 500, 0, 3000}, {-200, -500, 200, -500, 0, 3000}});
    for (const bool timeOut : {false, true}) {
        SCOPED_TRACE(timeOut ? "with a time-out" : "without a time-out");
        WorldObjectControl* o = Thrown(136, {0, 150, 0}, {0, 0, 4000}, false);
        Bod* bod = BodOf(o);
        BOD_SetAction(bod, timeOut ? WO_BEHAVIOUR_PROJECTILE : WO_BEHAVIOUR_PROJECTILE_TRAIL);
        if (timeOut)
            o->timer = g_GameClock.nowMs + 60000;
        int bounces = 0, frames = 0;
        for (; frames < 200 && Alive(bod); ++frames) {
            const float vy = o->velocity[1] - 20.0f, vz = o->velocity[2];  // this frame's gravity first
            Frame();
            if (Alive(bod))
                bounces += ((vz > 0.0f) != (o->velocity[2] > 0.0f) ? 1 : 0) + (vy < 0.0f && o->velocity[1] > 0.0f ? 1 : 0);
        }
        if (timeOut) {
            EXPECT_TRUE(Alive(bod)) << "flying until its time-out";
            EXPECT_GT(bounces, 8);
            BOD_Destroy(&g_WorldBods, bod);
        } else {
            EXPECT_FALSE(Alive(bod)) << "its flight ended";
            EXPECT_EQ(bounces, 7) << "seven bounces, the eighth face ends it";
        }
    }
}

}  // namespace
