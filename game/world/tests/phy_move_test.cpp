// Character movement: walls met head-on stop the step and leave the position as it was, glancing
// approaches slide along the wall, steps up to the level's step height are climbed, the level's
// wall threshold decides which object faces block, flows and belts carry a standing character by
// the same distance per second whatever the frame length, the level-2 river sweeps per frame, and
// the fixed lists (16 objects per surface, 32 surfaces per query) take no more than they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "common/mth.h"
#include "engine/anm.h"
#include "engine/lnd.h"
#include "engine/lnd_material.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/clk.h"
#include "world/game_frame.h"
#include "world/phy.h"
#include "world/world_label.h"
#include "datakit/map_data.h"
#include "datakit/map_demo.h"
#include "datakit/map_zlm.h"
#include "engine/landscape_query.h"
#include "engine/map_load.h"
#include "engine/mdl.h"
#include "world/mdl_world.h"
#include "world_fixture.h"

namespace {

constexpr float kPi = 3.14159265f;

class MoveTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_AddModel(WH_Skinned("graphics\\models\\walker.qkm", {"root"}));
    }
    void Level(int level) {
        g_LevelNumber = level;
        PHY_BindSurfaceTriggers(level);
    }
    // A character standing at (x, ground, z) facing `heading` (0 along +z), its AI record at the
    // head of the AI list as a level's population puts it.
    Bod* Walker(float x, float z, float heading = 0.0f) {
        Bod* bod = WH_MakeCharacter(BOD_CLASS_PLAYER, {x, 0.0f, z}, heading, 64.0f);
        WH_GiveModel(bod, "graphics\\models\\walker.qkm");
        CharacterControl* c = WH_Character(bod);
        Vec3 p = BOD_PositionOf(c);
        c->surface = uint32_t(LND_LocateSurface(0, &p));
        p.y = float(LND_GetGroundHeight(&p, int32_t(c->surface)));
        BOD_SetPosition(c, p);
        MDL_SetHeading(c, heading);
        AICharacter* ai = WH_Ai(bod);
        ai->lastMoveTime = g_GameClock.nowMs;
        ai->bod = bod;
        ai->next = g_AiList;
        g_AiList = ai;
        return bod;
    }
    // One move of `ms` milliseconds at a forward speed giving `distance` units in that time.
    int Step(Bod* bod, float distance, int ms = 40) {
        AICharacter* ai = WH_Ai(bod);
        ai->speed = distance / (float(ms) * 0.001f * 25.6f);
        g_GameClock.nowMs += ms;
        return PHY_MoveCharacter(bod);
    }
    static Vec3 Where(Bod* bod) { return BOD_PositionOf(WH_Character(bod)); }
    static bool Called(const std::string& name) {
        for (const std::string& entry : TRC_TraceLog())
            if (entry.rfind(name, 0) == 0)
                return true;
        return false;
    }
};

TEST_F(MoveTest, OpenGroundMovesAlongTheHeadingAndReturnsOne) {
    WH_BuildLandscape({{-1000, -1000, 1000, 1000, 0}}, {});
    Level(0);
    Bod* bod = Walker(0, 0);
    EXPECT_EQ(Step(bod, 20.0f), 1);
    EXPECT_NEAR(Where(bod).x, 0.0f, 1e-3f);
    EXPECT_NEAR(Where(bod).z, 20.0f, 1e-3f);
}

// A level halted twice (a map shown, then shown again later): the game clock's ticks run on
// through each halt, and the first step after it walks one short frame, not the time the level
// stood; each halt's time is taken off once, so a later halt is taken off as well.
TEST_F(MoveTest, EveryHaltOfTheLevelIsLeftOutOfTheWalk) {
    WH_BuildLandscape({{-1000, -1000, 1000, 1000, 0}}, {});
    WH_EnterLevel(0);
    Level(0);
    Matrix34 view;
    MTH_MatrixIdentity(&view);
    WH_SetTicks(100);
    CLK_InitLevel();
    Bod* bod = Walker(0, -900);
    const float perMs = 0.1f;  // units per millisecond
    WH_Ai(bod)->speed = perMs / 25.6f * 1000.0f;
    // One game frame of `ms` at the clock, the walk after it unless the level is halted.
    auto frame = [&](uint32_t ms) {
        WH_AdvanceTicks(ms);
        CLK_Tick(&view);
        if (!APP_IsPlayHalted())
            PHY_MoveCharacter(bod);
    };
    for (int i = 0; i < 5; ++i)
        frame(20);
    for (const int haltMs : {3000, 2000}) {
        SCOPED_TRACE(haltMs);
        WH_SetHalted(true);
        for (int ms = 0; ms < haltMs; ms += 20)
            frame(20);
        WH_SetHalted(false);
        const float before = Where(bod).z;
        frame(20);
        EXPECT_NEAR(Where(bod).z - before, perMs * float(CLK_STALL_FRAME_MS), 0.01f);
        for (int i = 0; i < 5; ++i) {
            const float z = Where(bod).z;
            frame(20);
            EXPECT_NEAR(Where(bod).z - z, perMs * 20.0f, 0.01f);
        }
    }
}

// The player's idle handler moves the character every frame (for the ground and the belts); the
// AI record keeps its walk speed meanwhile, which must not carry the standing player forward.
TEST_F(MoveTest, AnIdlePlayerIsNotWalkedByItsSpeed) {
    WH_BuildLandscape({{-1000, -1000, 1000, 1000, 0}}, {});
    Level(0);
    Bod* bod = Walker(0, 0);
    static_cast<BodControl*>(bod->control)->actionTable = g_ActionTable.data();
    WH_SetPlayer(0, bod, 0);
    g_FocusBod = bod;
    AICharacter* ai = WH_Ai(bod);
    ai->kind = 1;
    ai->speed = ai->walkSpeed = 1.0f;
    WH_Character(bod)->head.action = ACTION_PLAYER_IDLE;
    for (int i = 0; i < 50; ++i) {
        g_GameClock.previousMs = g_GameClock.nowMs;
        g_GameClock.nowMs += 20;
        BOD_RunBehaviour(bod, WH_Character(bod)->head.action);
    }
    EXPECT_EQ(WH_Character(bod)->head.action, ACTION_PLAYER_IDLE);
    EXPECT_FLOAT_EQ(Where(bod).x, 0.0f);
    EXPECT_FLOAT_EQ(Where(bod).z, 0.0f);
}

// A jump's flight belongs to the physics of the world's update: a character in the jump's actions
// (the take-off 49, the empty slot 48 after it, the airborne 47) falls under gravity and touches
// down (27) on the ground, airborne cleared. A character put in another action in the air (a
// shock) falls on under it and lands in it. The copy of another machine's player is left where
// its owner's messages put it.
TEST_F(MoveTest, TheWorldUpdateCarriesAJumpToItsTouchDown) {
    struct Case {
        const char* what;
        int action;
        bool remote;
        bool lands;
        int actionOnGround;
    };
    const Case cases[] = {
        {"a take-off", ACTION_JUMP, false, true, ACTION_LAND_OK},
        {"the slot after the take-off", 48, false, true, ACTION_LAND_OK},
        {"airborne", ACTION_AIRBORNE, false, true, ACTION_LAND_OK},
        {"a shock in the air", ACTION_SHOCKED, false, true, ACTION_SHOCKED},
        {"another machine's player", 48, true, false, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WH_Reset();
        SetUp();
        WH_BuildLandscape({{-1000, -1000, 1000, 1000, 0}}, {});
        Level(2);
        Bod* bod = Walker(0, 0);
        static_cast<BodControl*>(bod->control)->actionTable = g_ActionTable.data();
        CharacterControl* control = WH_Character(bod);
        if (c.remote) {
            WH_SetNetworkGame(true, 0);
            WH_SetPlayer(1, bod, 1);
            WH_Ai(bod)->aiDrives = 0;
        }
        BOD_SetPosition(control, Vec3{0.0f, 100.0f, 0.0f});
        control->head.action = c.action;
        control->airborne = c.action == ACTION_JUMP ? 0 : 1;
        control->fallVelocity = {0.0f, 15.0f, 0.0f};
        control->timer = g_GameClock.nowMs + 100000;  // the shock outlasts the fall
        g_GameClock.gravity = 1000.0f;
        int frames = 0;
        for (; frames < 100 && (frames == 0 || control->airborne); ++frames) {
            g_GameClock.previousMs = g_GameClock.nowMs;
            g_GameClock.nowMs += 20;
            g_GameClock.deltaMs = 20;
            g_GameClock.deltaSeconds = 0.02f;
            GAME_UpdateWorld();
        }
        EXPECT_EQ(control->head.action, c.actionOnGround);
        if (c.lands) {
            EXPECT_GT(frames, 5) << "it fell for a while first";
            EXPECT_EQ(control->airborne, 0u);
            EXPECT_NEAR(Where(bod).y, 0.0f, 1e-3f);
        } else {
            EXPECT_FLOAT_EQ(Where(bod).y, 100.0f);
        }
    }
}

// A fall into a deadly landscape object decides by the height the character fell before it
// reached the object (from the highest point of its flight), not by how far the last frame carried
// it nor by how far it travelled: on level 1 a fall of more than 260 units into the wet cement
// kills (death kind 2) and a shorter drop does not, at short frames as at long ones, and a running
// jump from 200 above the cement, which travels far sideways, falls only 200. The level-0 water
// kills whatever the height; a jump that passes over a pool's corner and comes down beyond it onto
// lower ground does not touch the water, though the straight line from its take-off to where it
// lands runs through the corner.
TEST_F(MoveTest, AFallIntoADeadlyObjectKillsByTheHeightFallen) {
    struct Case {
        int level;
        const char* object;
        float objectTop;
        float x0, z0, x1, z1;  // the object's extent
        float x, z;            // where the fall starts
        float height;          // above the object's top at the fall's start
        float heading;         // a running jump's direction (0 along +z); NaN for a drop from rest
        int frameMs;
        bool kills;
        bool endsOverObject;
    };
    constexpr float kDrop = NAN;
    // A jump that cuts the corner (100, 100) of the pool: it crosses x = 100 at z = 91.87 six units
    // after its take-off and z = 100 at x = 91.87 another 11.5 units on, and comes down to the
    // pool's height well beyond (at 200 ms frames, its first step does so 19.5 units from the
    // take-off), while the line from the take-off to where it lands meets that height 16 units out.
    constexpr float kCornerX = 104.24f, kCornerZ = 87.63f, kCornerHeading = -kPi / 4;
    const Case cases[] = {
        {1, "wet cement", -600.0f, -100, -100, 100, 100, 30, -20, 570.0f, kDrop, 20, true, true},
        {1, "wet cement", -600.0f, -100, -100, 100, 100, 30, -20, 570.0f, kDrop, 200, true, true},
        {1, "wet cement", -600.0f, -100, -100, 100, 100, 30, -20, 300.0f, kDrop, 20, true, true},
        {1, "wet cement", -600.0f, -100, -100, 100, 100, 30, -20, 300.0f, kDrop, 50, true, true},
        {1, "wet cement", -600.0f, -100, -100, 100, 100, 30, -20, 180.0f, kDrop, 20, false, true},
        {1, "wet cement", -600.0f, -100, -100, 100, 100, 30, -20, 180.0f, kDrop, 200, false, true},
        {1, "wet cement", -600.0f, -100, -100, 100, 100, 30, -20, 250.0f, kDrop, 10, false, true},
        {1, "wet cement", -600.0f, -100, -100, 100, 600, 0, -50, 200.0f, 0.0f, 20, false, true},
        {1, "wet cement", -600.0f, -100, -100, 100, 600, 0, -50, 200.0f, 0.0f, 200, false, true},
        // The cement's top above -456: the step that crosses it ends where it does not kill yet;
        // the character dies once it has sunk below -456, however the frames fall.
        {1, "wet cement", -400.0f, -100, -100, 100, 100, 30, -20, 570.0f, kDrop, 20, true, true},
        {1, "wet cement", -400.0f, -100, -100, 100, 100, 30, -20, 570.0f, kDrop, 50, true, true},
        {1, "wet cement", -445.0f, -100, -100, 100, 100, 30, -20, 570.0f, kDrop, 10, true, true},
        {1, "wet cement", -445.0f, -100, -100, 100, 100, 30, -20, 570.0f, kDrop, 20, true, true},
        {1, "wet cement", -445.0f, -100, -100, 100, 100, 30, -20, 570.0f, kDrop, 50, true, true},
        {1, "wet cement", -400.0f, -100, -100, 100, 100, 30, -20, 180.0f, kDrop, 20, false, true},
        {1, "wet cement", -400.0f, -100, -100, 100, 100, 30, -20, 180.0f, kDrop, 50, false, true},
        {0, "water", 50.0f, -100, -100, 100, 100, 30, -20, 30.0f, kDrop, 20, true, true},
        {0, "water", 50.0f, -100, -100, 100, 100, 30, -20, 30.0f, kDrop, 200, true, true},
        {0, "water", 50.0f, -100, -100, 100, 100, 30, -20, 300.0f, kDrop, 20, true, true},
        {0, "water", 50.0f, -100, -100, 100, 100, 30, -20, 300.0f, kDrop, 200, true, true},
        {0, "water", 50.0f, -100, -100, 100, 100, kCornerX, kCornerZ, 10.0f, kCornerHeading, 20, false, false},
        {0, "water", 50.0f, -100, -100, 100, 100, kCornerX, kCornerZ, 10.0f, kCornerHeading, 200, false, false},
    };
    for (const Case& c : cases) {
        const bool jump = !std::isnan(c.heading);
        SCOPED_TRACE(std::string(c.object) + (jump ? " jumped into" : " dropped into") + " from " +
                     std::to_string(int(c.height)) + " at " + std::to_string(c.frameMs) + " ms frames");
        WH_Reset();
        SetUp();
        const float floor = c.objectTop - 100.0f;
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, floor}}, {{c.x0, c.z0, c.x1, c.z1, c.objectTop, c.objectTop, {}, true}});
        std::snprintf(g_Landscape->objects[LND_FindObject("wall0")].name, LND_OBJECT_NAME_SIZE, "%s", c.object);
        Level(c.level);
        Bod* bod = Walker(c.x, c.z, jump ? c.heading : 0.0f);
        static_cast<BodControl*>(bod->control)->actionTable = g_ActionTable.data();
        CharacterControl* control = WH_Character(bod);
        BOD_SetPosition(control, Vec3{c.x, c.objectTop + c.height, c.z});
        if (jump) {
            // A running jump: the run's root motion at 25 ms frames, 360 units per second ahead.
            WH_WriteCharacterBody("graphics\\models\\female.qkm");
            WH_GiveModel(bod, "graphics\\models\\female.qkm");
            MDL_SetHeading(control, c.heading);
            ModelInstance* instance = control->instance;
            ANM_SetByName(instance, "run", 1);
            instance->frame = instance->model.skinned->animations[instance->animation].firstFrame + 1;
            instance->frameMs = 25;
            control->head.action = ACTION_JUMP;
        } else {
            control->head.action = ACTION_LAND_OK;
        }
        g_GameClock.gravity = 1000.0f;
        AICharacter* ai = WH_Ai(bod);
        for (int frame = 0; frame < 400 && ai->state != AI_DYING && (frame < 2 || control->airborne); ++frame) {
            g_GameClock.previousMs = g_GameClock.nowMs;
            g_GameClock.nowMs += c.frameMs;
            g_GameClock.deltaMs = c.frameMs;
            g_GameClock.deltaSeconds = float(c.frameMs) * 0.001f;
            GAME_UpdateWorld();
        }
        if (c.kills) {
            EXPECT_EQ(ai->state, AI_DYING);
            EXPECT_EQ(ai->deathKind, 2);
            EXPECT_EQ(ai->health, 0.0f);
            EXPECT_LE(Where(bod).y, c.objectTop) << "it died as its fall reached the object";
        } else {
            EXPECT_NE(ai->state, AI_DYING);
            EXPECT_EQ(ai->health, 64.0f);
            EXPECT_EQ(control->airborne, 0u) << "it came down to the floor and landed";
            EXPECT_NEAR(Where(bod).y, floor - ANM_GetGroundOffset(control->instance), 1e-3f);
        }
        const Vec3 end = Where(bod);
        const bool overObject = end.x >= c.x0 && end.x <= c.x1 && end.z >= c.z0 && end.z <= c.z1;
        EXPECT_EQ(overObject, c.endsOverObject) << end.x << ", " << end.z;
    }
}

TEST_F(MoveTest, StepOffTheLandscapeIsRefusedAndThePositionKept) {
    WH_BuildLandscape({{-100, -100, 100, 100, 0}}, {});
    Level(0);
    Bod* bod = Walker(0, 90);
    EXPECT_EQ(Step(bod, 30.0f), 0);
    EXPECT_FLOAT_EQ(Where(bod).z, 90.0f);
}

TEST_F(MoveTest, AnotherCharacterInTheWayStopsTheStep) {
    WH_BuildLandscape({{-1000, -1000, 1000, 1000, 0}}, {});
    Level(0);
    Bod* bod = Walker(0, 0);
    Walker(0, 100);
    EXPECT_EQ(Step(bod, 20.0f), 0);
    EXPECT_FLOAT_EQ(Where(bod).z, 0.0f);
    EXPECT_TRUE(Called("AI_OnBumpCharacter"));
}

// The characters that can stand in the way are those of the AI list, searched from its head (the
// newest record first); a character without an AI record is in nobody's way, and neither is a
// dead one (no health left, dying, or a corpse), unless it is climbing out of the ground as it
// rises again. The one that stops the step turns aside to let the mover by; one climbing is left
// to climb.
TEST_F(MoveTest, TheBlockerIsTheFirstOtherCharacterOfTheAiListInTheWay) {
    WH_BuildLandscape({{-4000, -1000, 30000, 1000, 0}}, {});
    Level(0);
    enum Life { kLiving, kNoHealth, kDying, kCorpse, kClimbing };
    struct Other {
        float x, z;
        bool record;
        Life life = kLiving;
    };
    struct Case {
        const char* what;
        std::vector<Other> others;  // in the order they are made
        int blocker;                // index into others; -1: the step is free
    };
    const Case cases[] = {
        {"two in the way: the newer heads the list", {{-30, 100, true}, {30, 100, true}}, 1},
        {"one without an AI record", {{0, 100, false}}, -1},
        {"one without a record, then one with", {{0, 100, false}, {30, 100, true}}, 1},
        {"one without health left", {{0, 100, true, kNoHealth}}, -1},
        {"one dying", {{0, 100, true, kDying}}, -1},
        {"a corpse", {{0, 100, true, kCorpse}}, -1},
        {"a living one, then a corpse heading the list", {{30, 100, true}, {0, 100, true, kCorpse}}, 0},
        {"a corpse climbing out of the ground", {{0, 100, true, kClimbing}}, 0},
    };
    float base = -3000.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        base += 2000.0f;  // each case on its own stretch of ground
        Bod* bod = Walker(base, 0);
        std::vector<Bod*> others;
        std::vector<uint32_t> states;
        for (const Other& o : c.others) {
            others.push_back(o.record ? Walker(base + o.x, o.z)
                                      : WH_MakeCharacter(BOD_CLASS_NPC, {base + o.x, 0.0f, o.z}));
            AICharacter* ai = WH_Ai(others.back());
            if (ai && o.life == kNoHealth)
                ai->health = 0.0f;
            if (ai && o.life == kDying)
                ai->state = AI_DYING;
            if (ai && (o.life == kCorpse || o.life == kClimbing))
                WH_Character(others.back())->dead = 1;
            if (ai && o.life == kClimbing)
                ai->state = AI_CLIMB;
            states.push_back(ai ? ai->state : 0u);
        }
        const size_t mark = WH_TraceMark();
        EXPECT_EQ(Step(bod, 20.0f), c.blocker < 0 ? 1 : 0);
        EXPECT_EQ(Where(bod).z > 0.0f, c.blocker < 0);
        const std::vector<std::string> calls = WH_TraceSince(mark);
        const bool bumped = std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
            return call.rfind("AI_OnBumpCharacter", 0) == 0;
        });
        EXPECT_EQ(bumped, c.blocker >= 0);
        if (c.blocker >= 0) {
            const std::string named = "," + std::string(BOD_TraceLabel(others[size_t(c.blocker)])) + ")";
            const std::vector<std::string> found = WH_Calls(calls, "AI_FindBlocker");
            ASSERT_FALSE(found.empty());
            EXPECT_NE(found[0].find(named), std::string::npos) << found[0];
        }
        for (size_t i = 0; i < others.size(); ++i) {
            const AICharacter* ai = WH_Ai(others[i]);
            if (!ai)
                continue;
            if (c.others[i].life == kLiving) {
                EXPECT_EQ(ai->state, int(i) == c.blocker ? uint32_t(AI_TURN) : uint32_t(AI_IDLE)) << i;
            } else {
                EXPECT_EQ(ai->state, states[i]) << i;
            }
        }
    }
}

// A wall along x at z = 100; the character walks towards it at an angle to the wall's normal.
TEST_F(MoveTest, WallsStopHeadOnStepsAndGlancingStepsSlide) {
    struct Case {
        float degrees;  // heading away from +z
        bool slides;
    };
    const Case cases[] = {{0.0f, false}, {30.0f, false}, {50.0f, true}, {70.0f, true}};
    for (const Case& k : cases) {
        WH_Reset();
        WH_AddModel(WH_Skinned("graphics\\models\\walker.qkm", {"root"}));
        WH_BuildLandscape({{-1000, -1000, 1000, 1000, 0}}, {{-1000, 100, 1000, 100, 0, 200}});
        Level(0);
        Bod* bod = Walker(0, 60, k.degrees * kPi / 180.0f);
        const float a = k.degrees * kPi / 180.0f;
        const float c = std::cos(a);  // the cosine between the step and the wall's normal
        const int moved = Step(bod, 20.0f);
        EXPECT_EQ(moved, k.slides ? 1 : 0) << k.degrees;
        EXPECT_FLOAT_EQ(Where(bod).z, 60.0f) << k.degrees << ": never towards the wall";
        const float expected = k.slides ? (1.0f - c) * 20.0f * std::sin(a) : 0.0f;
        EXPECT_NEAR(std::fabs(Where(bod).x), expected, 1e-3f) << k.degrees;
        EXPECT_EQ(Called("AI_OnBumpWall"), !k.slides) << k.degrees;
        WH_Release();
    }
}

TEST_F(MoveTest, SlideAlongWallGivesLengthDirectionAndCosine) {
    struct Case {
        Vec3 d, n;
        int result;
        float length, cosine;
        Vec3 direction;
    };
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, -1}, 0, 0.0f, 1.0f, {0, 0, 0}},       // head-on: nothing along the wall
        {{s, 0, s}, {0, 0, -1}, 1, 10.0f * (1 - s), s, {s, 0, 0}},  // 45 degrees
        {{1, 0, 0}, {0, 0, -1}, 0, 0.0f, 0.0f, {1, 0, 0}},       // parallel to the wall
    };
    for (const Case& k : cases) {
        float length = -1, cosine = -1;
        Vec3 direction{};
        EXPECT_EQ(PHY_SlideAlongWall(&k.d, &k.n, &length, 10.0f, &direction, &cosine), k.result);
        EXPECT_NEAR(length, k.length, 1e-4f);
        EXPECT_NEAR(cosine, k.cosine, 1e-4f);
        EXPECT_NEAR(direction.x, k.direction.x, 1e-4f);
        EXPECT_NEAR(direction.z, k.direction.z, 1e-4f);
    }
}

// A ledge of `height` begins at z = 100; the level's step height decides.
TEST_F(MoveTest, StepsUpToTheLevelsStepHeightAreClimbed) {
    struct Case {
        int level;
        float height;
        bool climbs;
    };
    const Case cases[] = {{1, 40, true}, {1, 55, false}, {1, 60, false}, {5, 55, true}, {6, 75, true}, {6, 85, false}};
    for (const Case& k : cases) {
        WH_Reset();
        WH_AddModel(WH_Skinned("graphics\\models\\walker.qkm", {"root"}));
        WH_BuildLandscape({{-500, -500, 500, 100, 0}, {-500, 100, 500, 500, k.height}}, {});
        Level(k.level);
        Bod* bod = Walker(0, 0);
        for (int i = 0; i < 10; ++i)
            Step(bod, 20.0f);
        if (k.climbs) {
            EXPECT_FLOAT_EQ(Where(bod).y, k.height) << k.level << "/" << k.height;
            EXPECT_GT(Where(bod).z, 100.0f) << k.level << "/" << k.height;
        } else {
            EXPECT_FLOAT_EQ(Where(bod).y, 0.0f) << k.level << "/" << k.height;
            EXPECT_LT(Where(bod).z, 100.0f) << k.level << "/" << k.height;
        }
        WH_Release();
    }
}

// A wall whose top leans towards the character: its faces are not exactly vertical.
TEST_F(MoveTest, TheLevelsWallThresholdDecidesWhichObjectFacesBlock) {
    struct Case {
        int level;
        float lean;  // how far the top stands out towards the character
        bool blocks;
    };
    const Case cases[] = {{8, 0.0f, true}, {8, 10.0f, false}, {0, 10.0f, true}, {0, 60.0f, false}, {9, 60.0f, true}};
    for (const Case& k : cases) {
        WH_Reset();
        WH_AddModel(WH_Skinned("graphics\\models\\walker.qkm", {"root"}));
        WH_BuildLandscape({{-1000, -1000, 1000, 1000, 0}}, {{-1000, 100, 1000, 100, 0, 200}});
        // The wall's top vertices (2 and 3) come forward by the lean.
        LandscapeObject& wall = g_Landscape->objects[1];
        wall.vertices[2].z -= k.lean;
        wall.vertices[3].z -= k.lean;
        Level(k.level);
        Bod* bod = Walker(0, 40);
        EXPECT_EQ(Step(bod, 20.0f), k.blocks ? 0 : 1) << k.level << "/" << k.lean;
        WH_Release();
    }
}

// A character standing on a strong flow over a material scrolling at 75 units a second.
TEST_F(MoveTest, FlowsCarryTheSameDistancePerSecondWhateverTheFrameLength) {
    for (int ms : {10, 20, 40}) {
        WH_Reset();
        WH_AddModel(WH_Skinned("graphics\\models\\walker.qkm", {"root"}));
        WhFloor floor{-2000, -2000, 2000, 2000, 0};
        floor.mode = "flow";
        floor.speed = 75.0f;
        WH_BuildLandscape({floor}, {});
        Level(0);
        Bod* bod = Walker(0, 0);
        for (int t = 0; t < 1000; t += ms)
            Step(bod, 0.0f, ms);
        EXPECT_NEAR(Where(bod).x, 75.0f, 0.01f) << ms << " ms frames";
        EXPECT_NEAR(Where(bod).z, 0.0f, 1e-3f);
        WH_Release();
    }
}

// A strong flow pushes along its dominant axis only, by the flow direction's part on that axis:
// 75 units a second times the normalised flow's x (or z).
TEST_F(MoveTest, AStrongFlowPushesByItsDirectionOnTheDominantAxis) {
    const struct {
        float flowX, flowZ;
        float x, z;
    } cases[] = {
        {300.0f, 0.0f, 75.0f, 0.0f},
        {-300.0f, 0.0f, -75.0f, 0.0f},
        {60.0f, 80.0f, 0.0f, 60.0f},
        {80.0f, -60.0f, 60.0f, 0.0f},
        {-30.0f, -100.0f, 0.0f, -75.0f * 100.0f / std::sqrt(30.0f * 30.0f + 100.0f * 100.0f)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.flowX) + "," + std::to_string(k.flowZ));
        WH_Reset();
        WH_AddModel(WH_Skinned("graphics\\models\\walker.qkm", {"root"}));
        WhFloor floor{-2000, -2000, 2000, 2000, 0};
        floor.mode = "flow";
        floor.speed = 75.0f;
        WH_BuildLandscape({floor}, {});
        Level(0);
        for (int s = 1; s <= g_Landscape->surfaceCount; ++s)
            g_Landscape->surfaces[s].flow = {k.flowX, 0.0f, k.flowZ};
        Bod* bod = Walker(0, 0);
        for (int i = 0; i < 25; ++i)
            Step(bod, 0.0f, 40);
        EXPECT_NEAR(Where(bod).x, k.x, 0.01f);
        EXPECT_NEAR(Where(bod).z, k.z, 0.01f);
        WH_Release();
    }
}

// The belt moves along the surface normal's plan part: dv x normal x scale x 18 per second.
TEST_F(MoveTest, BeltsCarryAlongTheirSurfaceNormal) {
    WhFloor floor{-2000, -2000, 2000, 2000, 0};
    floor.mode = "belt";
    floor.speed = 2.0f;
    WH_BuildLandscape({floor}, {});
    Level(0);
    for (int s = 1; s <= g_Landscape->surfaceCount; ++s)
        g_Landscape->surfaces[s].normal = {0.6f, 0.8f, 0.0f};
    Bod* bod = Walker(0, 0);
    for (int i = 0; i < 25; ++i)
        Step(bod, 0.0f, 40);
    EXPECT_NEAR(Where(bod).x, 2.0f * 0.6f * 18.0f, 0.01f);
}

TEST_F(MoveTest, TheLevelTwoRiverSweepsTenUnitsAFrame) {
    struct Case {
        int action;
        int ms;
        float swept;
        int after;
    };
    const Case cases[] = {{1, 20, 30.0f, 65}, {1, 40, 30.0f, 65}, {64, 20, 0.0f, 64}, {27, 40, 0.0f, 27}};
    for (const Case& k : cases) {
        WH_Reset();
        WH_AddModel(WH_Skinned("graphics\\models\\walker.qkm", {"root"}));
        WhFloor floor{-2000, -2000, 2000, 2000, 0};
        floor.mode = "flow";
        floor.speed = 1.0f;
        WH_BuildLandscape({floor}, {});
        Level(2);
        Bod* bod = Walker(0, 0);
        WH_Character(bod)->head.action = k.action;
        for (int i = 0; i < 3; ++i)
            Step(bod, 0.0f, k.ms);
        EXPECT_NEAR(Where(bod).x, k.swept, 1e-3f) << k.action << "/" << k.ms;
        if (k.swept > 0.0f) {
            EXPECT_NEAR(WH_Character(bod)->heading, kPi / 2.0f, 1e-4f) << "facing downstream";
            EXPECT_TRUE(Called("AI_Release"));
        }
        EXPECT_EQ(WH_Character(bod)->head.action, k.after) << k.action;
        WH_Release();
    }
}

// Seventeen walls stand over one floor: the surfaces' lists take sixteen.
TEST_F(MoveTest, AFullObjectListTakesNoMore) {
    std::vector<WhWall> walls;
    for (int i = 0; i < 17; ++i)
        walls.push_back({float(i * 4), 10, float(i * 4 + 2), 10, 0, 100});
    WH_BuildLandscape({{-500, -500, 500, 500, 0}}, walls);
    Level(0);
    for (int s = 1; s <= g_Landscape->surfaceCount; ++s) {
        const LandscapeSurface& surface = g_Landscape->surfaces[s];
        EXPECT_LE(surface.objectCount, LND_SURFACE_OBJECTS_MAX);
        for (int k = 0; k < surface.objectCount; ++k)
            EXPECT_NE(surface.objectList[k], 17) << "the seventeenth is not listed";
    }
    const uint8_t lights = g_Landscape->surfaces[1].lightCount;
    PHY_AddObjectToSurfaces(17, 1);
    EXPECT_EQ(g_Landscape->surfaces[1].objectCount, LND_SURFACE_OBJECTS_MAX);
    EXPECT_EQ(g_Landscape->surfaces[1].lightCount, lights);
}

TEST_F(MoveTest, MovedObjectsLeaveTheirOldSurfaces) {
    WH_BuildLandscape({{-500, -500, 0, 500, 0}, {1000, -500, 1500, 500, 0}}, {{-200, 0, -100, 0, 0, 100}});
    Level(0);
    auto listed = [](int surface) {
        const LandscapeSurface& s = g_Landscape->surfaces[surface];
        for (int k = 0; k < s.objectCount; ++k)
            if (s.objectList[k] == 1)
                return true;
        return false;
    };
    EXPECT_TRUE(listed(1) || listed(2));
    PHY_MoveLandscapeObjectTo(1, 1200, 0, 0);
    EXPECT_FALSE(listed(1) || listed(2));
    EXPECT_TRUE(listed(3) || listed(4));
}

// A strip of 40 surfaces joined by twin edges: a query that could reach all of them stops at 32.
TEST_F(MoveTest, TheThirtyThirdSurfaceIsNotGathered) {
    dk::MapData map;
    map.mapName = "strip";
    for (int i = 0; i <= 20; ++i) {
        map.vertices.push_back({float(i * 100), 0.0f, 0.0f});
        map.vertices.push_back({float(i * 100), 0.0f, 100.0f});
    }
    for (int i = 0; i < 20; ++i) {
        const int a = 2 * i + 1;  // (i, 0), then (i, 100), (i + 1, 0), (i + 1, 100)
        dk::AddMapTriangle(&map, a, a + 2, a + 3, 0);
        dk::AddMapTriangle(&map, a, a + 3, a + 1, 0);
    }
    dk::LinkMapTwins(&map);
    dk::CompleteMapData(&map);
    dk::WriteZlm("strip.zlm", map);
    ASSERT_EQ(MAP_LoadMap(nullptr, "strip.zlm"), 1);
    ASSERT_EQ(g_Landscape->surfaceCount, 40);
    const Vec3 from{0, 0, 50}, to{2000, 0, 50};
    PHY_GatherFaces(1, &from, &to, 1000.0f);
    EXPECT_EQ(g_PhyGatheredCount, PHY_GATHER_MAX);
    // A short reach gathers only the neighbourhood.
    const Vec3 near{50, 0, 50};
    PHY_GatherFaces(1, &from, &near, 10.0f);
    EXPECT_GT(g_PhyGatheredCount, 0);
    EXPECT_LT(g_PhyGatheredCount, 6);
}

TEST_F(MoveTest, GeometryTests) {
    const Vec3 a{0, 0, 0}, b{100, 0, 0}, c{0, 0, 100};
    struct Inside {
        Vec3 p;
        int in;
    };
    for (const Inside& k : {Inside{{10, 0, 10}, 1}, Inside{{60, 0, 60}, 0}, Inside{{-1, 0, 10}, 0}})
        EXPECT_EQ(PHY_PointInTriangle(&k.p, &a, &b, &c), k.in) << k.p.x << "," << k.p.z;
    const Vec3 up{0, 1, 0}, tilted{0, std::sqrt(0.5f), -std::sqrt(0.5f)};
    EXPECT_FLOAT_EQ(PHY_PlaneHeight(&a, &up, 30, 40), 0.0f);
    EXPECT_NEAR(PHY_PlaneHeight(&a, &tilted, 0, 40), 40.0f, 1e-4f);
    const Vec3 d{0, 0, 50}, e{100, 0, 50};
    EXPECT_NEAR(PHY_SegmentDistancePlan(&a, &b, &d, &e), 50.0f, 1e-4f);
    EXPECT_EQ(PHY_SegmentDistancePlan(&a, &e, &b, &d), 0.0f) << "crossing";
    const Vec3 centre{50, 0, 30};
    EXPECT_EQ(PHY_SegmentTouchesSphere(&a, &b, &centre, 31.0f), 1);
    EXPECT_EQ(PHY_SegmentTouchesSphere(&a, &b, &centre, 29.0f), 0);
}

}  // namespace
