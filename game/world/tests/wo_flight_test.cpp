// Thrown objects, fuses, projectiles and trigger boxes: what a thrown object becomes on landing,
// the grenade's smoke, fuse and explosion in the frame after +2000 ms, the timed fuse, lying and
// settling objects carried by belts and flows, objects that go back to
// their place, the kick (host, client, single player, a frame of no time), the projectiles and
// the bolt's hit, the area blast, the trigger boxes' half-open boxes and the gate they blow, and
// the machines' start and stop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "engine/lnd.h"
#include "world/lvl_content.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/lvl_placement.h"
#include "world/phy.h"
#include "world/thr.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/wo_create.h"
#include "world/wo_master.h"
#include "world/wo_trigger.h"
#include "world_fixture.h"

namespace {

constexpr int kStepMs = 20;
constexpr uint32_t kGrenadeType = 27, kDynamiteType = 20, kTennisBallType = 66, kPistolType = 47;
constexpr uint32_t kRocketType = 148, kLaserBoltType = 139;

class FlightTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // wall0 stands across z = 500 from x -200 to 200: level 10's gate when it is named so.
        WH_BuildLandscape({{-3000, -3000, 3000, 3000, 0}}, {{-200, 500, 200, 500, 0, 300}});
        g_GameClock.nowMs = g_GameClock.previousMs = 1000;
        g_GameClock.deltaSeconds = kStepMs * 0.001f;
        g_LevelNumber = 2;
        TRC_TraceEnable(true);
    }

    static void Frame() {
        g_GameClock.previousMs = g_GameClock.nowMs;
        g_GameClock.nowMs += kStepMs;
        g_GameClock.deltaMs = kStepMs;
        g_GameClock.deltaSeconds = kStepMs * 0.001f;
        BOD_UpdateAll(&g_WorldBods);
    }

    static Bod* Make(uint32_t type, Vec3 at, int state) {
        WorldObjectControl* c = nullptr;
        Bod* bod = WOCreateAt(&at, 0, type, nullptr, &c);
        EXPECT_NE(bod, nullptr);
        c->startTransform = c->transform;
        bod->active = 1;
        BOD_SetAction(bod, state);
        return bod;
    }

    // The object is let go just above the floor, falling: it lands in the next frame.
    static void AboutToLand(WorldObjectControl* o) {
        o->transform.m[10] = 1.0f;
        o->velocity[0] = o->velocity[2] = 0.0f;
        o->velocity[1] = -100.0f;
    }

    static bool Removed(Bod* bod) {
        for (Bod* b = g_WorldBods.head; b; b = b->next)
            if (b == bod)
                return false;
        return true;
    }

    static LandscapeObject& Wall() { return g_Landscape->objects[1]; }
};

// A thrown object lands into the state of its kind.
TEST_F(FlightTest, ThrownObjectsLandIntoTheStateOfTheirKind) {
    struct Case {
        const char* what;
        uint32_t type;
        bool network;
        int state;
        int32_t timerAfter;
        bool kick;  // the touch callback is the kick
    } const cases[] = {
        {"grenade: the short fuse", kGrenadeType, false, WO_BEHAVIOUR_FUSE_BURNING, 2000, false},
        {"dynamite: the timed fuse", kDynamiteType, false, WO_BEHAVIOUR_FUSE_TIMED, 5000, false},
        {"pistol: lies to be kicked", kPistolType, false, WO_BEHAVIOUR_THROWN_LYING, 20000, true},
        {"arm in single player: lies to be taken", 131, false, WO_BEHAVIOUR_LYING, 20000, false},
        {"arm in a network game: kicked", 131, true, WO_BEHAVIOUR_THROWN_LYING, 20000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.network)
            WH_SetNetworkGame(true, 0);
        else
            WH_SetSinglePlayer();
        Bod* bod = Make(c.type, {0, 50, 0}, WO_BEHAVIOUR_THROWN);
        WorldObjectControl* o = BOD_ObjectOf(bod);
        Frame();
        EXPECT_EQ(o->head.action, WO_BEHAVIOUR_THROWN) << "still flying";
        AboutToLand(o);
        Frame();
        EXPECT_EQ(o->head.action, c.state);
        EXPECT_EQ(o->timer, g_GameClock.nowMs + c.timerAfter);
        EXPECT_EQ(o->where, WO_IN_WORLD);
        EXPECT_EQ(o->onPickup == &WOKickOnTouch, c.kick);
        BOD_DestroyAll(&g_WorldBods);
    }
}

// The grenade: thrown with smoke, landed, its fuse, and its explosion exactly 2000 ms after
// landing, credited to its thrower; it is gone afterwards.
TEST_F(FlightTest, GrenadeSmokesLandsAndExplodesAfter2000Ms) {
    Bod* thrower = WH_MakeCharacter(BOD_CLASS_PLAYER, {1000, 0, 1000}, 0.0f, 64.0f);
    WH_Character(thrower)->playerId = 2;
    Bod* grenade = Make(kGrenadeType, {0, 50, 0}, WO_BEHAVIOUR_THROWN_SMOKE);
    WorldObjectControl* g = BOD_ObjectOf(grenade);
    g->thrower = thrower;
    size_t mark = WH_TraceMark();
    Frame();
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "PTC_EmitBurst").size(), 1u) << "smoke while it flies";
    AboutToLand(g);
    Frame();
    const int32_t landed = g_GameClock.nowMs;
    EXPECT_EQ(g->head.action, WO_BEHAVIOUR_FUSE_BURNING);
    EXPECT_EQ(g->onPickup, nullptr);
    mark = WH_TraceMark();
    while (g_GameClock.nowMs + kStepMs < landed + 2000)
        Frame();
    EXPECT_TRUE(WH_Calls(WH_TraceSince(mark), "EXP_Spawn").empty());
    Frame();
    ASSERT_EQ(g_GameClock.nowMs, landed + 2000);
    // The fuse has burnt down: the grenade is spent (state 46, inactive) and blows up in the next
    // frame, under the thrown weapon's explosion.
    EXPECT_TRUE(WH_Calls(WH_TraceSince(mark), "EXP_Spawn").empty());
    ASSERT_FALSE(Removed(grenade));
    EXPECT_EQ(g->head.action, WO_BEHAVIOUR_WEAPON_EXPLOSION);
    EXPECT_EQ(grenade->active, 0u);
    EXPECT_FLOAT_EQ(g->explosionPoint.y, 100.0f);
    Frame();
    const std::vector<std::string> trace = WH_TraceSince(mark);
    EXPECT_EQ(WH_Calls(trace, "EXP_Spawn"), (std::vector<std::string>{"EXP_Spawn(2,0,100,0,0,2)"}));
    EXPECT_EQ(WH_Sounds(trace), (std::vector<std::string>{"SND_PlayAt(0x10023,70)"}));
    EXPECT_TRUE(Removed(grenade));
}

// A dropped object settling (22) or lying (19) goes where the surface under it takes it, as a
// character standing there would: a running belt carries it along the surface normal's plan part
// (dv x normal x scale x 18 per second), a strong flow at the material's rate, level 2's river ten
// units a frame; it stays 50 above the ground. On a still floor it stays put.
TEST_F(FlightTest, LyingAndSettlingObjectsGoWithTheSurface) {
    struct Case {
        const char* mode;  // the floor's kind, "" for a still floor
        float speed;
        int level;
        float x;  // after one second of 20 ms frames
    } const cases[] = {
        {"belt", 2.0f, 0, 2.0f * 0.6f * 18.0f},
        {"flow", 75.0f, 0, 75.0f},
        {"flow", 1.0f, 2, 50 * 10.0f},
        {"", 0.0f, 0, 0.0f},
    };
    for (const Case& k : cases) {
        for (int state : {WO_BEHAVIOUR_LYING, WO_BEHAVIOUR_DROP_SETTLE}) {
            SCOPED_TRACE(std::string(k.mode) + " on level " + std::to_string(k.level) + ", state " +
                         std::to_string(state));
            SetUp();
            WhFloor floor{-3000, -3000, 3000, 3000, 0};
            floor.mode = k.mode;
            floor.speed = k.speed;
            WH_BuildLandscape({floor}, {});
            if (std::string(k.mode) == "belt")
                for (int s = 1; s <= g_Landscape->surfaceCount; ++s)
                    g_Landscape->surfaces[s].normal = {0.6f, 0.8f, 0.0f};
            g_LevelNumber = k.level;
            Bod* pistol = Make(kPistolType, {0, 50, 0}, state);
            WorldObjectControl* c = BOD_ObjectOf(pistol);
            c->timer = g_GameClock.nowMs + 60000;
            for (int f = 0; f < 50; ++f)
                Frame();
            ASSERT_FALSE(Removed(pistol));
            EXPECT_EQ(c->head.action, state);
            const Vec3 at = BOD_PositionOf(c);
            EXPECT_NEAR(at.x, k.x, 0.05f);
            EXPECT_NEAR(at.z, 0.0f, 1e-3f);
            EXPECT_FLOAT_EQ(at.y, 50.0f);
        }
    }
}

// The timed fuse: its point at the timer, the explosion 500 ms later with the fuse's blast; a type
// of the respawn list goes back to its place, others are removed; a network host of a type-5
// game puts every object back.
TEST_F(FlightTest, TimedFuseExplodesThenReturnsOrGoes) {
    struct Case {
        const char* what;
        uint32_t type;
        int network;  // 0 single player, 5 or 1 the host of that game type
        bool returns;
    } const cases[] = {
        {"dynamite returns in single player", kDynamiteType, 0, true},
        {"a grenade is removed", kGrenadeType, 0, false},
        {"host of a type-5 game: returned", kGrenadeType, 5, true},
        {"host of a type-1 game: removed", kDynamiteType, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.network) {
            WH_SetNetworkGame(true, 0);
            g_Match.settings.gameType = c.network;
        } else {
            WH_SetSinglePlayer();
        }
        Bod* victim = WH_MakeCharacter(BOD_CLASS_NPC, {300, 0, 0}, 0.0f, 64.0f);
        Bod* bod = Make(c.type, {0, 50, 0}, WO_BEHAVIOUR_FUSE_TIMED);
        WorldObjectControl* o = BOD_ObjectOf(bod);
        o->timer = g_GameClock.nowMs + kStepMs;
        BOD_SetPosition(o, Vec3{40, 50, 0});  // moved from where it was made
        Frame();
        EXPECT_EQ(o->head.action, WO_BEHAVIOUR_FUSE_EXPLOSION);
        EXPECT_FLOAT_EQ(o->explosionPoint.y, 150.0f);
        EXPECT_EQ(o->timer, g_GameClock.nowMs + 500);
        EXPECT_EQ(o->explosionEnd, g_GameClock.nowMs + 10000);
        const size_t mark = WH_TraceMark();
        for (int f = 0; f < 25; ++f)
            Frame();
        const std::vector<std::string> trace = WH_TraceSince(mark);
        EXPECT_EQ(WH_Calls(trace, "EXP_Spawn").size(), 1u);
        EXPECT_LT(WH_Ai(victim)->health, 64.0f) << "the blast reaches 260 units";
        EXPECT_EQ(Removed(bod), !c.returns);
        if (c.returns) {
            EXPECT_EQ(o->head.action, WO_BEHAVIOUR_LYING);
            EXPECT_FLOAT_EQ(o->transform.m[9], 0.0f) << "back where it was made";
        }
        BOD_DestroyAll(&g_WorldBods);
    }
}

// A dropped object landing on a trap floor: a type of the respawn list goes back to its place,
// others stay where they fell; on a plain floor nothing goes back.
TEST_F(FlightTest, DroppedOntoATrapFloorReturns) {
    WH_BuildLandscape({{-3000, -3000, 0, 3000, 0}, {0, -3000, 3000, 3000, 0, "BADWATER.BMP"}}, {});
    PHY_BindSurfaceTriggers(2);
    struct Case {
        const char* what;
        uint32_t type;
        float x;
        bool returns;
    } const cases[] = {
        {"dynamite into water", kDynamiteType, 500.0f, true},
        {"a pistol into water", kPistolType, 500.0f, false},
        {"dynamite on the plain floor", kDynamiteType, -500.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bod* bod = Make(c.type, {-1000, 50, 0}, WO_BEHAVIOUR_DROP_FALL);
        WorldObjectControl* o = BOD_ObjectOf(bod);
        BOD_SetPosition(o, Vec3{c.x, 50, 0});
        AboutToLand(o);
        o->surface = 0;
        Frame();
        EXPECT_EQ(o->head.action, WO_BEHAVIOUR_DROP_SETTLE);
        EXPECT_FLOAT_EQ(o->transform.m[9], c.returns ? -1000.0f : c.x);
        BOD_DestroyAll(&g_WorldBods);
    }
}

// The kick: the host's and the client's factors, single player's per-second speed with its random
// spread, nothing while standing or in a frame of no time, nothing for a flying object.
TEST_F(FlightTest, KickSpeeds) {
    struct Case {
        const char* what;
        int network;  // 0 single, 1 host, 2 client
        float vx, vz;
        float seconds;
        bool kicked;
        float lowX, highX, up;
    } const cases[] = {
        {"host: x 12.5 x 3.0", 1, 2.0f, -1.0f, 0.02f, true, 75.0f, 75.0f, 600.0f},
        {"client: x 12.5 x 1.6", 2, 2.0f, -1.0f, 0.02f, true, 40.0f, 40.0f, 600.0f},
        {"single player: per second, x 0.5..1.5", 0, 2.0f, -1.0f, 0.02f, true, 50.0f, 150.0f, 400.0f},
        {"standing still", 0, 0.0f, 0.0f, 0.02f, false, 0, 0, 0},
        {"a frame of no time", 0, 2.0f, -1.0f, 0.0f, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.network)
            WH_SetNetworkGame(c.network == 1, c.network == 1 ? 0 : 1);
        else
            WH_SetSinglePlayer();
        Bod* kicker = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, 0}, 0.0f, 64.0f);
        WH_Character(kicker)->velocity[0] = c.vx;
        WH_Character(kicker)->velocity[2] = c.vz;
        Bod* ball = Make(kTennisBallType, {0, 50, 0}, WO_BEHAVIOUR_THROWN_LYING);
        WorldObjectControl* o = BOD_ObjectOf(ball);
        g_GameClock.deltaSeconds = c.seconds;
        WOKickOnTouch(kicker, ball);
        EXPECT_EQ(o->head.action == WO_BEHAVIOUR_THROWN, c.kicked);
        if (c.kicked) {
            EXPECT_GE(o->velocity[0], c.lowX - 1e-3f);
            EXPECT_LE(o->velocity[0], c.highX + 1e-3f);
            EXPECT_LT(o->velocity[2], 0.0f);
            EXPECT_FLOAT_EQ(o->velocity[1], c.up);
            const float before = o->velocity[0];
            WOKickOnTouch(kicker, ball);
            EXPECT_EQ(o->velocity[0], before) << "a flying object is not kicked again";
        } else {
            EXPECT_FLOAT_EQ(o->velocity[0], 0.0f);
        }
        BOD_DestroyAll(&g_WorldBods);
    }
}

// After a throw: the root bone shows again at 15000 ms left; at the timer a tennis ball goes, a
// pistol stays to be taken. A limb lying loses its blood 5000 ms before its end and goes then.
TEST_F(FlightTest, LyingAfterAThrowAndLimbs) {
    Bod* ball = Make(kTennisBallType, {0, 50, 0}, WO_BEHAVIOUR_THROWN_LYING);
    Bod* pistol = Make(kPistolType, {100, 50, 0}, WO_BEHAVIOUR_THROWN_LYING);
    BOD_ObjectOf(ball)->timer = g_GameClock.nowMs + 2 * kStepMs;
    BOD_ObjectOf(pistol)->timer = g_GameClock.nowMs + 2 * kStepMs;
    Frame();
    EXPECT_FALSE(Removed(ball));
    Frame();
    EXPECT_TRUE(Removed(ball));
    EXPECT_EQ(BOD_ObjectOf(pistol)->head.action, WO_STATE_CARRIED);

    Bod* limb = Make(131, {0, 50, 0}, WO_BEHAVIOUR_LYING);
    limb->classMask = 576;
    BOD_ObjectOf(limb)->timer = g_GameClock.nowMs + 3 * kStepMs;
    Frame();
    Frame();
    EXPECT_FALSE(Removed(limb));
    Frame();
    EXPECT_TRUE(Removed(limb));
}

// Projectiles: the laser's bolt goes at its timer or on a hit with a small explosion; the bolt of
// 54 explodes 120 units back along its flight; the force gun's bolt simply goes; the rocket's hit
// becomes the thrown-weapon explosion at its impact point in the next frame. The last three have
// no time-out: the wall is the last face of their flight (the faces before it bounced them on).
TEST_F(FlightTest, Projectiles) {
    Bod* shooter = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, -1000}, 0.0f, 64.0f);
    WH_Character(shooter)->playerId = 1;
    auto fire = [&](uint32_t type, int state, Vec3 velocity) {
        Bod* bod = Make(type, {0, 100, 450}, state);  // 50 short of the wall
        WorldObjectControl* o = BOD_ObjectOf(bod);
        o->thrower = o->holder = shooter;
        o->velocity[0] = velocity.x;
        o->velocity[1] = velocity.y;
        o->velocity[2] = velocity.z;
        o->timer = g_GameClock.nowMs + 3 * kStepMs;
        return bod;
    };
    auto atLastFace = [](Bod* bod) {
        BOD_ObjectOf(bod)->timer = 0;
        BOD_ObjectOf(bod)->projectileFaces = THR_PROJECTILE_FACES - 1;
        return bod;
    };
    // 51: flies until its timer.
    Bod* laser = fire(kLaserBoltType, WO_BEHAVIOUR_PROJECTILE, {0, 0, -3000});  // away from the wall
    size_t mark = WH_TraceMark();
    Frame();
    Frame();
    EXPECT_FALSE(Removed(laser));
    EXPECT_EQ(BOD_ObjectOf(laser)->onPickup, &WOBoltHit) << "its touch is the bolt's hit";
    Frame();
    EXPECT_TRUE(Removed(laser));
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "EXP_Spawn"), (std::vector<std::string>{"EXP_Spawn(1,0,100,270,0,1)"}))
        << "where its three frames took it";
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "THR_ProjectileStep(object,1)").size(), 3u);

    // 54: without character hits; the explosion 120 back.
    Bod* bolt = atLastFace(fire(136, WO_BEHAVIOUR_BOLT, {0, 0, 4000}));  // it meets the wall
    mark = WH_TraceMark();
    Frame();
    EXPECT_TRUE(Removed(bolt));
    std::vector<std::string> trace = WH_TraceSince(mark);
    EXPECT_EQ(WH_Calls(trace, "THR_ProjectileStep"), (std::vector<std::string>{"THR_ProjectileStep(object,0)"}));
    EXPECT_EQ(WH_Calls(trace, "EXP_Spawn"), (std::vector<std::string>{"EXP_Spawn(1,0,100,380,0,1)"}));
    EXPECT_EQ(WH_Sounds(trace), (std::vector<std::string>{"SND_PlayAt(0x10022,50)"}));

    // 52: goes on a hit, nothing explodes.
    Bod* force = atLastFace(fire(136, WO_BEHAVIOUR_PROJECTILE_TRAIL, {0, 0, 4000}));
    mark = WH_TraceMark();
    Frame();
    EXPECT_TRUE(Removed(force));
    EXPECT_TRUE(WH_Calls(WH_TraceSince(mark), "EXP_Spawn").empty());
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "PTC_EmitShortBurst").size(), 1u);

    // 53: the rocket.
    Bod* rocket = atLastFace(fire(kRocketType, WO_BEHAVIOUR_PROJECTILE_SMOKE, {0, 0, 4000}));
    mark = WH_TraceMark();
    Frame();
    EXPECT_FALSE(Removed(rocket));
    EXPECT_EQ(BOD_ObjectOf(rocket)->head.action, WO_BEHAVIOUR_WEAPON_EXPLOSION);
    EXPECT_EQ(BOD_ObjectOf(rocket)->explosionEnd, g_GameClock.nowMs + 500);
    Frame();
    EXPECT_TRUE(Removed(rocket));
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "EXP_Spawn"),
              (std::vector<std::string>{"EXP_Spawn(1,0,100,500,0,1)", "EXP_Spawn(2,0,100,500,0,1)"}))
        << "at the impact on the wall";
}

// A bolt's hit: its holder and dead characters are not hit; a hit costs the bolt's damage and
// gives the shock, or kills; in a network game the AI hears of 128.
TEST_F(FlightTest, BoltHitsCharacters) {
    Bod* shooter = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, -1000}, 0.0f, 64.0f);
    struct Case {
        const char* what;
        bool network;
        float health;
        uint32_t damage;
        bool holder;
        float healthAfter;
        int action;     // the victim's action afterwards (-1: unchanged)
        bool killed;
    } const cases[] = {
        {"a hit: the shock", false, 64.0f, 10, false, 54.0f, 24, false},
        {"a killing hit", false, 20.0f, 96, false, 0.0f, -1, true},
        {"the holder is not hit", false, 64.0f, 10, true, 64.0f, -1, false},
        {"network host: told to the AI", true, 64.0f, 10, false, 54.0f, 24, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.network)
            WH_SetNetworkGame(true, 0);
        else
            WH_SetSinglePlayer();
        Bod* victim = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 500}, 0.0f, c.health);
        Bod* bolt = Make(136, {0, 100, 500}, WO_BEHAVIOUR_PROJECTILE_TRAIL);
        WorldObjectControl* o = BOD_ObjectOf(bolt);
        o->holder = c.holder ? victim : shooter;
        o->damage = c.damage;
        const size_t mark = WH_TraceMark();
        WOBoltHit(victim, bolt);
        const std::vector<std::string> trace = WH_TraceSince(mark);
        EXPECT_FLOAT_EQ(WH_Ai(victim)->health, c.healthAfter);
        EXPECT_EQ(WH_Character(victim)->head.action, c.action < 0 ? 0 : c.action);
        EXPECT_EQ(WH_Calls(trace, "ACT_KillCharacter").size(), c.killed ? 1u : 0u);
        EXPECT_EQ(WH_Calls(trace, "AI_OnDamaged"),
                  c.network ? std::vector<std::string>{"AI_OnDamaged(other,128)"} : std::vector<std::string>{});
        EXPECT_EQ((bolt->flags & BOD_FLAG_REMOVE) != 0, !c.holder);
        BOD_Destroy(&g_WorldBods, victim);
        BOD_Destroy(&g_WorldBods, bolt);
    }
}

// The area blast takes the first living character within the radius, and no other: blown apart
// within 0.3 of the radius, hurt by strength x f beyond (a recoil for a survivor not in a
// reaction); one at the radius or beyond is passed over for the next. A network game examines
// no more than the first 70 characters, in range or not.
TEST_F(FlightTest, AreaBlast) {
    struct Case {
        float distance;
        float healthAfter;
        bool blown;
        int action;
    } const cases[] = {
        {10.0f, 0.0f, true, 0},     // f 0.99
        {29.0f, 0.0f, true, 0},     // f 0.71
        {50.0f, 39.0f, false, 12},  // f 0.5: 25
        {90.0f, 59.0f, false, 12},  // f 0.1: 5
        {100.0f, 64.0f, false, 0},  // at the radius
        {150.0f, 64.0f, false, 0},
    };
    const Vec3 point{0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        BOD_DestroyAll(&g_WorldBods);
        Bod* first = WH_MakeCharacter(BOD_CLASS_NPC, {c.distance, 0, 0}, 0.0f, 64.0f);
        Bod* second = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 50}, 0.0f, 64.0f);  // f 0.5, found later
        const size_t mark = WH_TraceMark();
        WOAreaBlast(&point, 100.0f, 50.0f);
        EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "CMB_GibCharacterFly").size(), c.blown ? 1u : 0u);
        EXPECT_FLOAT_EQ(WH_Ai(first)->health, c.healthAfter);
        EXPECT_EQ(first->active == 0, c.blown);
        EXPECT_EQ(WH_Character(first)->head.action, c.action);
        const bool firstTaken = c.distance < 100.0f;
        EXPECT_FLOAT_EQ(WH_Ai(second)->health, firstTaken ? 64.0f : 39.0f) << "only one character is taken";
    }

    WH_SetNetworkGame(true, 0);
    const struct {
        int outOfRange;  // characters found before the first one in range
        int hurt;
    } network[] = {{0, 1}, {69, 1}, {70, 0}, {75, 0}};
    for (const auto& n : network) {
        SCOPED_TRACE(n.outOfRange);
        BOD_DestroyAll(&g_WorldBods);
        std::vector<Bod*> bods;
        for (int i = 0; i < n.outOfRange; ++i)
            bods.push_back(WH_MakeCharacter(BOD_CLASS_NPC, {500, 0, 0}, 0.0f, 64.0f));
        for (int i = 0; i < 5; ++i)
            bods.push_back(WH_MakeCharacter(BOD_CLASS_NPC, {50, 0, 0}, 0.0f, 64.0f));
        WOAreaBlast(&point, 100.0f, 50.0f);
        int hurt = 0;
        for (Bod* b : bods)
            hurt += WH_Ai(b)->health < 64.0f;
        EXPECT_EQ(hurt, n.hurt);
    }
}

// Trigger boxes: half-open on both axes; the first explosion inside blows the gate (hidden) with
// the box's burst instead of an explosion; a second finds the gate gone and explodes normally;
// none in a network game; level 15's routines get their box numbers.
TEST_F(FlightTest, TriggerBoxes) {
    std::strcpy(Wall().name, "gate02");
    g_LevelNumber = 10;
    const ExplosionTriggerBox& box = WO_TriggerBoxes(10)[0];
    ASSERT_STREQ(box.name, "blowmaingate");
    struct Case {
        float x, z;
        bool inside;
    } const cases[] = {
        {box.xFrom, box.zFrom, true},
        {box.xTo - 0.5f, box.zTo - 0.5f, true},
        {box.xTo, box.zFrom, false},
        {box.xFrom, box.zTo, false},
        {box.xFrom - 0.5f, 500.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
        Wall().active = 1;
        Bod* bod = Make(kGrenadeType, {c.x, 50, c.z}, 0);
        EXPECT_EQ(WOTestTriggerBoxes(BOD_ObjectOf(bod)), c.inside ? 1 : 0);
        EXPECT_EQ(Wall().active, c.inside ? 0 : 1);
    }

    // A grenade going off at the gate.
    Wall().active = 1;
    Bod* first = Make(kGrenadeType, {0, 50, 500}, WO_BEHAVIOUR_FUSE_BURNING);
    BOD_ObjectOf(first)->timer = g_GameClock.nowMs + kStepMs;
    size_t mark = WH_TraceMark();
    Frame();
    std::vector<std::string> trace = WH_TraceSince(mark);
    EXPECT_EQ(Wall().active, 0);
    EXPECT_EQ(WH_Calls(trace, "EXP_SpawnBoxBurst"),
              (std::vector<std::string>{"EXP_SpawnBoxBurst(0,100,500,400,100,200,64,0x10023,0,-1)"}));
    EXPECT_TRUE(WH_Calls(trace, "EXP_Spawn(").empty());
    Frame();  // the spent grenade's explosion state: the box took the blast, nothing more goes off
    EXPECT_TRUE(WH_Calls(WH_TraceSince(mark), "EXP_Spawn(").empty());
    EXPECT_TRUE(Removed(first));

    Bod* second = Make(kGrenadeType, {0, 50, 500}, WO_BEHAVIOUR_FUSE_BURNING);
    BOD_ObjectOf(second)->timer = g_GameClock.nowMs + kStepMs;
    mark = WH_TraceMark();
    Frame();
    Frame();
    trace = WH_TraceSince(mark);
    EXPECT_TRUE(WH_Calls(trace, "EXP_SpawnBoxBurst").empty());
    EXPECT_EQ(WH_Calls(trace, "EXP_Spawn(").size(), 1u);

    WH_SetNetworkGame(true, 0);
    Wall().active = 1;
    Bod* third = Make(kGrenadeType, {0, 50, 500}, 0);
    EXPECT_EQ(WOTestTriggerBoxes(BOD_ObjectOf(third)), 0);
    EXPECT_EQ(Wall().active, 1);

    WH_SetSinglePlayer();
    g_LevelNumber = 15;
    const ExplosionTriggerBox* boxes = WO_TriggerBoxes(15);
    ASSERT_EQ(WO_TriggerBoxCount(15), 11u);
    mark = WH_TraceMark();
    Bod* cell = Make(kGrenadeType, {boxes[3].point.x, 50, boxes[3].point.z}, 0);
    EXPECT_EQ(WOTestTriggerBoxes(BOD_ObjectOf(cell)), 0) << "no object vanishes: only the routine";
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "LVL_Final1"), (std::vector<std::string>{"LVL_Final1Zone(4)"}));
    EXPECT_EQ(WO_TriggerBoxes(17), nullptr);
    EXPECT_EQ(WO_TriggerBoxes(-1), nullptr);
}

// The trigger-box table: the named boxes of each level, each with the 0x10023 burst.
TEST_F(FlightTest, TriggerBoxTable) {
    const size_t counts[WO_TRIGGER_LEVELS] = {0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 11, 1};
    for (int level = 0; level < WO_TRIGGER_LEVELS; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(WO_TriggerBoxCount(level), counts[level]);
        for (const ExplosionTriggerBox* b = WO_TriggerBoxes(level); std::strcmp(b->name, "end") != 0; ++b) {
            EXPECT_EQ(b->sound, 0x10023u);
            EXPECT_LT(b->xFrom, b->xTo);
            EXPECT_LT(b->zFrom, b->zTo);
        }
    }
    EXPECT_STREQ(WO_TriggerBoxes(1)[0].vanishes, "truck");
    EXPECT_STREQ(WO_TriggerBoxes(1)[0].shows[1], "trukdead02");
    EXPECT_EQ(WO_TriggerBoxes(1)[0].count, 256u);
    EXPECT_STREQ(WO_TriggerBoxes(15)[10].shows[0], "bang door2");
    EXPECT_EQ(WO_TriggerBoxes(15)[9].count, 256u);
}

// Machines: the start spins the object and loops its sound (single player or traps on); without
// traps a network game goes straight to the stop, which does nothing there; the stop in single
// player stops the spin and the loop and plays the stop sound once.
TEST_F(FlightTest, MachinesStartAndStop) {
    WOPlacement list[2] = {};
    list[0].type = 151;
    list[0].name = "wall0";
    list[1].type = WO_END_TYPE;
    ASSERT_EQ(LVL_CreatePlacedObjects(list, 2), 1);
    Bod* machine = g_WorldBods.tail;
    size_t mark = WH_TraceMark();
    BOD_SetAction(machine, WO_BEHAVIOUR_MACHINE_START);
    Frame();
    EXPECT_EQ(Wall().spinMode, 1);
    EXPECT_EQ(g_TurbineArmed, 1);
    EXPECT_EQ(BOD_ObjectOf(machine)->head.action, 0);
    EXPECT_EQ(WH_Sounds(WH_TraceSince(mark)), (std::vector<std::string>{"SND_PlayOnObject(static,0xb0001,80,1,10000)"}));
    mark = WH_TraceMark();
    BOD_SetAction(machine, WO_BEHAVIOUR_MACHINE_STOP);
    Frame();
    EXPECT_EQ(Wall().spinMode, 2);
    EXPECT_EQ(g_TurbineArmed, 0);
    EXPECT_EQ(WH_Sounds(WH_TraceSince(mark)), (std::vector<std::string>{"SND_StopEmitter(static)", "SND_Play(0xB0002)"}));

    WH_SetNetworkGame(true, 0);
    g_Match.settings.traps = 0;
    mark = WH_TraceMark();
    BOD_SetAction(machine, WO_BEHAVIOUR_MACHINE_START);
    Frame();
    EXPECT_EQ(Wall().spinMode, 1);
    EXPECT_EQ(g_TurbineArmed, 0);
    EXPECT_EQ(BOD_ObjectOf(machine)->head.action, WO_BEHAVIOUR_MACHINE_STOP);
    EXPECT_TRUE(WH_Sounds(WH_TraceSince(mark)).empty());
    g_Match.settings.traps = 1;
    BOD_SetAction(machine, WO_BEHAVIOUR_MACHINE_START);
    Frame();
    EXPECT_EQ(g_TurbineArmed, 1) << "traps on";
}

// Callbacks and helpers reached from other modules with nothing, or with the wrong kind of bod,
// do nothing; a fused object is set off by a touch of anybody but its holder.
TEST_F(FlightTest, CallbacksGivenNothingOrTheWrongBodDoNothing) {
    Bod* player = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, 0}, 0.0f, 64.0f);
    Bod* object = Make(kGrenadeType, {0, 50, 0}, WO_BEHAVIOUR_FUSE_TIMED);
    Bod* other = Make(kPistolType, {0, 50, 0}, WO_STATE_LYING);
    for (auto touch : {&WOKickOnTouch, &WOExplodeOnTouch, &WOBoltHit}) {
        EXPECT_EQ(touch(nullptr, object), 0);
        EXPECT_EQ(touch(player, nullptr), 0);
        EXPECT_EQ(touch(nullptr, nullptr), 0);
    }
    EXPECT_EQ(WOKickOnTouch(other, object), 0) << "an object is no kicker";
    EXPECT_EQ(WOBoltHit(other, object), 0) << "an object is not hit";
    EXPECT_EQ(BOD_ObjectOf(object)->head.action, WO_BEHAVIOUR_FUSE_TIMED);
    EXPECT_EQ(object->flags & BOD_FLAG_REMOVE, 0u);
    WOAreaBlast(nullptr, 100.0f, 50.0f);
    const Vec3 point{0, 0, 0};
    WOAreaBlast(&point, 0.0f, 50.0f);
    WOAreaBlast(&point, -5.0f, 50.0f);
    EXPECT_FLOAT_EQ(WH_Ai(player)->health, 64.0f);
    WOSmallExplosion(nullptr, 0);
    WOSmallExplosionBack(nullptr, nullptr, 0);
    EXPECT_EQ(WOTestTriggerBoxes(nullptr), 0);
    EXPECT_EQ(WO_ThrowerPlayerId(nullptr), -1);

    BOD_ObjectOf(object)->holder = player;
    WOExplodeOnTouch(player, object);
    EXPECT_EQ(BOD_ObjectOf(object)->head.action, WO_BEHAVIOUR_FUSE_TIMED) << "its holder";
    Bod* stranger = WH_MakeCharacter(BOD_CLASS_NPC, {10, 0, 0}, 0.0f, 64.0f);
    WOExplodeOnTouch(stranger, object);
    EXPECT_EQ(BOD_ObjectOf(object)->head.action, WO_BEHAVIOUR_WEAPON_EXPLOSION);
    EXPECT_EQ(object->active, 0u);
    EXPECT_EQ(BOD_ObjectOf(object)->explosionEnd, g_GameClock.nowMs + 200);
}

}  // namespace
