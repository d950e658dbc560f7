// The AI's decisions and states on hand-made records over a flat synthetic floor: turning and
// headings, the target search's throttle and attacker limit, reactions to hits, the style-6
// crawler, the corpse's sinking and respawn, the level-0 goal box and the record's set-up.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/game_clock.h"
#include "common/match.h"
#include "datakit/waypoints.h"
#include "engine/anm.h"
#include "engine/mdl.h"
#include "plat.h"
#include "ui/txt.h"
#include "world/ai.h"
#include "world/character.h"
#include "world/wo.h"
#include "world/bod.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "world_fixture.h"

int AI_StateDying(AICharacter* ai);
int AI_StateWalk(AICharacter* ai);
int AI_ClientWalk(AICharacter* ai);

namespace {

class AiTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_BuildLandscape({{-5000, -5000, 5000, 5000, 0.0f}}, {});
        WH_EnterLevel(2);
        g_GameClock.nowMs = 100000;
        g_GameClock.deltaMs = 20;
    }
    void TearDown() override {
        WP_FreeFile();
        WorldTest::TearDown();
    }
    // One unconditional respawn point at (1000, 1000), armed as the level's population arms it.
    void ArmRespawnPoint() {
        dk::WpFile f;
        dk::WpMarker respawn;
        respawn.type = 5;
        respawn.x = 1000.0f;
        respawn.z = 1000.0f;
        respawn.flags = 2;  // unconditional
        f.markers = {respawn};
        const std::vector<uint8_t> bytes = dk::WaypointBytes(f);
        ASSERT_EQ(WP_LoadImage(bytes.data(), bytes.size(), 1), 1);
        WP_ClearRespawnList();
        WP_AddRespawnMarker(g_WpMarkers[0]);
        WP_ArmRespawnList(g_WpRespawns);
    }
    // A character of the AI list at (x, z), of the given kind, set up as the population does.
    AICharacter* Make(uint32_t kind, float x, float z, uint32_t cls = BOD_CLASS_NPC) {
        Bod* bod = WH_MakeCharacter(cls, {x, 0.0f, z}, 0.0f, 64.0f);
        AICharacter* ai = WH_Ai(bod);
        AI_InitCharacter(ai, kind);
        ai->health = 64.0f;
        ai->bod = bod;
        ai->next = g_AiList;
        g_AiList = ai;
        WH_Character(bod)->surface = 1;
        return ai;
    }
    void Advance(int32_t ms) {
        g_GameClock.nowMs += ms;
        g_GameClock.deltaMs = ms;
    }
    static float Y(const AICharacter* ai) { return BOD_CharacterOf(ai->bod)->transform.m[10]; }
};

TEST_F(AiTest, TurningTakesFortyPercentAtLeastSixDegreesAndSnapsWithinSix) {
    struct Case {
        float from, wanted, result, heading;
    };
    const Case cases[] = {
        {0, 180, 180, 72},    // exactly 180 is not folded: 72 degrees the raw way
        {10, 190, 180, 82},
        {0, 181, -179, 288.4f},  // over 180: folded, the short way round
        {350, 10, 20, 358},   // across 0: 20 degrees, a step of 8
        {100, 106, 0, 106},   // within 6: snaps
        {100, 94, 0, 94},
        {100, 110, 10, 106},  // 4 is below the least step of 6
        {100, 100, 0, 100},
    };
    for (const Case& c : cases) {
        AICharacter ai{};
        ai.heading = c.from;
        EXPECT_FLOAT_EQ(AI_TurnTowards(&ai, c.wanted), c.result) << c.from << " -> " << c.wanted;
        EXPECT_NEAR(ai.heading, c.heading, 1e-3f) << c.from << " -> " << c.wanted;
    }
    EXPECT_FLOAT_EQ(AI_HeadingTo(0, 0, 0, 100), 0.0f);
    EXPECT_FLOAT_EQ(AI_HeadingTo(0, 0, -100, 0), 90.0f);
    EXPECT_FLOAT_EQ(AI_HeadingTo(0, 0, 100, 0), 270.0f);
    EXPECT_FLOAT_EQ(AI_HeadingTo(0, 0, 0, -100), 180.0f);
    EXPECT_FLOAT_EQ(AI_HeadingTo(5, 5, 5, 5), 0.0f);
    EXPECT_NEAR(AI_HeadingRadians(90.0f), 3.0f * 3.14159265f / 2.0f, 1e-5f);
    EXPECT_NEAR(AI_HeadingDegrees(AI_HeadingRadians(123.0f)), 123.0f, 1e-3f);
}

TEST_F(AiTest, TargetSearchLooksAtMostEvery500MsAndNeverMakesAFourthAttacker) {
    AICharacter* human = Make(AI_KIND_HUMAN, 0, 300);
    AICharacter* zombie = Make(AI_KIND_ZOMBIE, 0, 0);
    zombie->lastTargetSearch = g_GameClock.nowMs - 500;
    EXPECT_EQ(AI_FindTarget(zombie, g_AiList, 1.0e7f, AI_KIND_HUMAN), human);
    Advance(100);
    EXPECT_EQ(AI_FindTarget(zombie, g_AiList, 1.0e7f, AI_KIND_HUMAN), nullptr) << "throttled";
    // Three zombies already attack the human: a fourth passes it by.
    for (int i = 0; i < 3; ++i) {
        AICharacter* z = Make(AI_KIND_ZOMBIE, 200.0f * float(i + 1), 0);
        z->state = AI_ATTACK;
        z->target = human;
    }
    Advance(1000);
    EXPECT_EQ(AI_FindTarget(zombie, g_AiList, 1.0e7f, AI_KIND_HUMAN), nullptr);
    g_AiList->target = nullptr;  // one of them gives up
    Advance(1000);
    EXPECT_EQ(AI_FindTarget(zombie, g_AiList, 1.0e7f, AI_KIND_HUMAN), human);
    // Out of range, shielded, or not targetable.
    Advance(1000);
    EXPECT_EQ(AI_FindTarget(zombie, g_AiList, 300.0f * 300.0f, AI_KIND_HUMAN), nullptr);
    human->shielded = 1;
    Advance(1000);
    EXPECT_EQ(AI_FindTarget(zombie, g_AiList, 1.0e7f, AI_KIND_HUMAN), nullptr);
}

TEST_F(AiTest, ATeamMemberStruckTwiceByAnotherStrikesBackOnce) {
    AICharacter* a = Make(AI_KIND_MEMBER, 0, 0, BOD_CLASS_PLAYER);
    AICharacter* b = Make(AI_KIND_MEMBER, 100, 0, BOD_CLASS_PLAYER);
    g_ActiveSlot = 7;
    AI_OnDamaged(a, b, 5.0f);
    EXPECT_EQ(b->state, uint32_t(AI_ATTACK));
    EXPECT_EQ(b->target, a);
    EXPECT_EQ(b->provoked, 1);
    b->state = AI_IDLE;
    b->target = nullptr;
    AI_OnDamaged(a, b, 5.0f);
    EXPECT_EQ(b->state, uint32_t(AI_IDLE)) << "later hits change nothing";
    // A zombie struck by a member turns on it; a victim below 1 health starts dying.
    AICharacter* z = Make(AI_KIND_ZOMBIE, 0, 100);
    AI_OnDamaged(a, z, 5.0f);
    EXPECT_EQ(z->target, a);
    z->health = 0.0f;
    AI_OnDamaged(a, z, 5.0f);
    EXPECT_EQ(z->state, uint32_t(AI_DYING));
    EXPECT_EQ(z->aiDrives, 1);
}

// A team member or human that takes a zombie as its target cries out at it ("Rush1", phrase 10
// of the cycle 10, 0, 0, 10, 10, 0, 10, 0 that everyone shares), once for each zombie: a member
// struck by a zombie fighting back, an idle ally coming to the help of a struck human (both take
// the zombie), and a member walking into a zombie. Eight zombies taken run the cycle once round:
// four cries wherever it stood. The same zombie taken again says nothing.
TEST_F(AiTest, TakingAZombieCriesOutOncePerZombie) {
    enum How { kStruck, kAlly, kBump };
    struct Case {
        const char* what;
        How how;
        int rounds;  // a fresh zombie each round
    } const cases[] = {
        {"a member struck by a zombie fights back", kStruck, 8},
        {"an ally helps a struck human", kAlly, 4},
        {"a member bumps into a zombie", kBump, 8},
    };
    g_ActiveSlot = 7;  // nobody is the player's
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_AiList = nullptr;
        // The one struck or bumping (a human when an ally comes to help it).
        AICharacter* member = c.how == kAlly ? Make(AI_KIND_HUMAN, 0, 0, BOD_CLASS_HUMAN)
                                             : Make(AI_KIND_MEMBER, 0, 0, BOD_CLASS_PLAYER);
        AICharacter* ally = c.how == kAlly ? Make(AI_KIND_MEMBER, 300, 0, BOD_CLASS_PLAYER) : nullptr;
        AICharacter* zombie = nullptr;
        auto take = [&] {
            if (ally) {
                ally->state = AI_IDLE;
                ally->target = nullptr;
            }
            if (c.how == kBump)
                AI_OnBumpCharacter(member->bod, zombie->bod);
            else
                AI_OnDamaged(zombie, member, 5.0f);
            EXPECT_EQ(member->target, zombie);
            if (ally) {
                EXPECT_EQ(ally->target, zombie) << "the ally goes for the zombie";
            }
        };
        auto cries = [](size_t mark) {
            size_t n = 0;
            for (const std::string& s : WH_Calls(WH_TraceSince(mark), "SND_PlayCharacterSpeech(")) {
                EXPECT_EQ(s.substr(s.size() - 4), ",10)") << s;
                ++n;
            }
            return n;
        };
        size_t mark = WH_TraceMark();
        for (int n = 0; n < c.rounds; ++n) {
            zombie = Make(AI_KIND_ZOMBIE, 0, 60);
            take();
            zombie->bod->active = 0;
        }
        EXPECT_EQ(cries(mark), 4u);
        mark = WH_TraceMark();
        for (int n = 0; n < 8; ++n) {
            member->state = AI_IDLE;
            member->target = nullptr;
            take();
        }
        EXPECT_EQ(cries(mark), 0u) << "the same zombie again";
    }
}

// The crawler goes idle as a crawler: at once in its idle "crawl chew" at its own speed, in single
// player as on a network host. (Idle before it is one, it would stand up on the legs just lost, or
// on the host, still dead then, walk on in its old animation.)
TEST_F(AiTest, AKilledStyleSixZombieCrawlsOnWithTwoHealth) {
    const char* const kZombieBody = "graphics\\models\\crawlbody.qkm";
    WhModel body = WH_Skinned(kZombieBody, {"root", "lthi", "rthi", "lshin", "rshin", "lfoot", "rfoot"});
    body.animations = {"zomwalk3", "stand", "crawl chew", "crawl along"};
    WH_AddModel(body);
    for (const bool host : {false, true}) {
        SCOPED_TRACE(host ? "network host" : "single player");
        if (host)
            WH_SetNetworkGame(true, 0);
        AICharacter* z = Make(AI_KIND_ZOMBIE, 0, 0);
        WH_GiveModel(z->bod, kZombieBody);
        ModelInstance* instance = BOD_CharacterOf(z->bod)->instance;
        ASSERT_NE(instance, nullptr);
        ANM_SetByName(instance, "zomwalk3", 1);
        ASSERT_STREQ(instance->model.skinned->animations[instance->animation].name, "zomwalk3");
        z->variant = 4;
        z->walkSpeed = z->speed = 0.6f;
        z->attackStyle = 6;
        z->health = 0.0f;
        z->state = AI_DYING;
        EXPECT_EQ(AI_StateDying(z), 1);
        EXPECT_EQ(z->variant, AI_VARIANT_CRAWLER);
        EXPECT_FLOAT_EQ(z->health, 2.0f);
        EXPECT_FLOAT_EQ(z->walkSpeed, 1.1f);
        EXPECT_FLOAT_EQ(z->runSpeed, 0.82f);
        EXPECT_EQ(z->attackInterval, 1700);
        EXPECT_EQ(z->attackStyle, 5u);
        EXPECT_EQ(z->state, uint32_t(AI_IDLE));
        EXPECT_EQ(BOD_CharacterOf(z->bod)->dead, 0u);
        EXPECT_STREQ(instance->model.skinned->animations[instance->animation].name, "crawl chew");
        EXPECT_FLOAT_EQ(z->speed, 1.1f);
        WH_SetSinglePlayer();
    }
}

TEST_F(AiTest, ACorpseSinks400UnitsIn7SecondsThenRespawnsWhenNoMemberIsNear) {
    ASSERT_NO_FATAL_FAILURE(ArmRespawnPoint());
    AICharacter* member = Make(AI_KIND_MEMBER, 1050, 1050, BOD_CLASS_PLAYER);  // within 90 of the point
    AICharacter* z = Make(AI_KIND_ZOMBIE, 0, 0);
    z->attackStyle = 2;
    z->state = AI_DYING;
    z->health = 0.0f;
    EXPECT_EQ(AI_StateDying(z), 0);
    ASSERT_EQ(BOD_CharacterOf(z->bod)->dead, 1u);
    const float ground = Y(z);
    // The corpse keeps to the ground for 12.5 s, then sinks for 7 s.
    for (int t = 0; t < 12500; t += 500) {
        Advance(500);
        AI_StateDying(z);
    }
    EXPECT_NEAR(Y(z), ground, 1e-3f);
    for (int t = 0; t < 7000; t += 20) {
        Advance(20);
        AI_StateDying(z);
    }
    EXPECT_NEAR(Y(z), ground - 400.0f, 0.5f);
    // Due to rise, but a team member stands at the point: it waits, keeping the point, for as
    // long as the member stands there (beyond the respawn clock's 5 to 10 s turns).
    for (int t = 0; t < 30000; t += 20) {
        Advance(20);
        AI_StateDying(z);
    }
    EXPECT_EQ(z->state, uint32_t(AI_DYING));
    EXPECT_EQ(z->spawnPending, 1);
    // The member leaves: it rises at the held point in the next frame.
    BOD_CharacterOf(member->bod)->transform.m[9] = 2000.0f;
    Advance(20);
    AI_StateDying(z);
    EXPECT_EQ(z->state, uint32_t(AI_CLIMB));
    const CharacterControl* c = BOD_CharacterOf(z->bod);
    EXPECT_FLOAT_EQ(c->transform.m[9], 1000.0f);
    EXPECT_FLOAT_EQ(c->transform.m[11], 1000.0f);
    EXPECT_NEAR(c->transform.m[10], z->climbTarget - 280.0f, 1e-3f);
    EXPECT_EQ(c->dead, 0u);
}

// A network game's dead player rises at the next spawn point that no living team member stands
// within 90 units of: one that a member stands on is passed over for the next, at once, while
// zombies on a point, or a dead member, hold nothing. Only with a member near every point does it
// wait, and it rises as soon as one is free.
TEST_F(AiTest, ANetworkCorpseRisesAtTheNextPointThatNoLivingTeamMemberStandsOn) {
    struct Case {
        const char* what;
        std::vector<std::array<float, 2>> members;  // living team members at (x, z)
        bool deadMember;                             // a dead member stands at the first point
        bool zombies;                                // zombies stand on every point
        float riseX;                                 // -1: it waits
    };
    const Case cases[] = {
        {"a member on the first point", {{1040, 1000}}, false, false, 2000},
        {"a member on the first point, zombies on every point", {{1040, 1000}}, false, true, 2000},
        {"members on the first two points", {{1000, 1060}, {2060, 1000}}, false, false, 3000},
        {"nobody near", {{5000, 5000}}, false, false, 1000},
        {"only zombies and a dead member on the first point", {{5000, 5000}}, true, true, 1000},
        {"a member on every point", {{1000, 1050}, {2050, 1000}, {3000, 950}}, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorldTest::TearDown();
        WorldTest::SetUp();
        WH_BuildLandscape({{-5000, -5000, 5000, 5000, 0.0f}}, {});
        WH_EnterLevel(0);
        g_GameClock.nowMs = 100000;
        WH_SetNetworkGame(true, 0, 2);
        g_Match.settings.gameType = 5;
        WP_ClearSpawnPoints();
        for (const float x : {1000.0f, 2000.0f, 3000.0f})
            ASSERT_EQ(WP_AddSpawnPoint(x, 1000.0f), 0);
        for (const auto& at : c.members)
            Make(AI_KIND_MEMBER, at[0], at[1], BOD_CLASS_PLAYER);
        if (c.deadMember) {
            AICharacter* dead = Make(AI_KIND_MEMBER, 1000, 1030, BOD_CLASS_PLAYER);
            dead->health = 0.0f;
            dead->state = AI_DYING;
        }
        if (c.zombies)
            for (const float x : {1000.0f, 2000.0f, 3000.0f})
                Make(AI_KIND_ZOMBIE, x + 20.0f, 1000.0f);
        AICharacter* p = Make(AI_KIND_MEMBER, 0, 0, BOD_CLASS_PLAYER);
        p->health = 0.0f;
        p->state = AI_DYING;
        AI_StateDying(p);
        ASSERT_EQ(BOD_CharacterOf(p->bod)->dead, 1u);
        // A player's corpse lies 1 s and sinks for 7 s; then a few frames more to rise.
        for (int t = 0; t < 8000 + 100 && p->state == AI_DYING; t += 20) {
            Advance(20);
            AI_StateDying(p);
        }
        const CharacterControl* pc = BOD_CharacterOf(p->bod);
        if (c.riseX < 0.0f) {
            // It waits while every point has a member on it, then rises where one has left.
            for (int i = 0; i < 500; ++i) {
                Advance(20);
                AI_StateDying(p);
            }
            ASSERT_EQ(p->state, uint32_t(AI_DYING));
            int moved = 0;
            for (AICharacter* m = g_AiList; m; m = m->next)
                if (m != p && m->kind == AI_KIND_MEMBER && BOD_CharacterOf(m->bod)->transform.m[11] > 1020.0f)
                    BOD_CharacterOf(m->bod)->transform.m[11] = 4000.0f, ++moved;
            ASSERT_EQ(moved, 1);  // the member on the first point walks off
            for (int i = 0; i < 5 && p->state == AI_DYING; ++i) {
                Advance(20);
                AI_StateDying(p);
            }
            ASSERT_EQ(p->state, uint32_t(AI_CLIMB));
            EXPECT_FLOAT_EQ(pc->transform.m[9], 1000.0f);
            continue;
        }
        ASSERT_EQ(p->state, uint32_t(AI_CLIMB)) << "still down 8.1 s after its death";
        EXPECT_FLOAT_EQ(pc->transform.m[9], c.riseX);
        EXPECT_FLOAT_EQ(pc->transform.m[11], 1000.0f);
        EXPECT_EQ(pc->dead, 0u);
    }
    WH_SetSinglePlayer();
}

TEST_F(AiTest, ADeadTeamMemberRisesAsAZombieInItsFirstSkin) {
    ASSERT_NO_FATAL_FAILURE(ArmRespawnPoint());
    WH_AddModel(WH_Skinned("graphics\\models\\member.qkm", {"chest"}));
    AICharacter* m = Make(AI_KIND_MEMBER, 0, 0, BOD_CLASS_PLAYER);
    WH_GiveModel(m->bod, "graphics\\models\\member.qkm");
    CharacterControl* c = BOD_CharacterOf(m->bod);
    ASSERT_NE(c->instance, nullptr);
    // Skin B went on first and is kept as altSkin; skin A is worn.
    SkinTexture skinA{}, skinB{};
    c->altSkin = &skinB;
    c->instance->skin = &skinA;
    m->state = AI_DYING;
    m->health = 0.0f;
    AI_StateDying(m);
    for (int t = 0; t < 25000 + 7000 + 40 && m->state == AI_DYING; t += 20) {
        Advance(20);
        AI_StateDying(m);
    }
    ASSERT_EQ(m->state, uint32_t(AI_CLIMB));
    EXPECT_EQ(m->kind, uint32_t(AI_KIND_ZOMBIE));
    EXPECT_EQ(m->bod->classMask, uint32_t(BOD_CLASS_NPC));
    EXPECT_EQ(c->instance->skin, &skinB);
}

// An object marker of the waypoint file (type 4) puts its world object into the level as the
// level's spawned objects are: active, on the ground, with its model, ready to be picked up.
TEST_F(AiTest, AnObjectMarkerLaysItsObjectOnTheGround) {
    WH_AddModel(WH_Rigid("graphics\\models\\weapons\\baseball_bat.qmd", 8.0f));
    dk::WpFile f;
    dk::WpMarker bat;
    bat.type = 4;
    bat.x = 400.0f;
    bat.z = 300.0f;
    bat.woType = 4;  // the baseball bat
    f.markers = {bat};
    const std::vector<uint8_t> bytes = dk::WaypointBytes(f);
    ASSERT_EQ(WP_LoadImage(bytes.data(), bytes.size(), 1), 1);
    AI_BuildPopulation("objects", 2);
    Bod* found = nullptr;
    for (Bod* b = BOD_FindFirst(&g_WorldBods, BOD_MASK_OBJECTS); b; b = BOD_FindNext(&g_WorldBods, BOD_MASK_OBJECTS, b))
        if (BOD_ObjectOf(b) && BOD_ObjectOf(b)->head.firstWord == 4)
            found = b;
    ASSERT_NE(found, nullptr) << "the bat is in the level";
    const WorldObjectControl* o = BOD_ObjectOf(found);
    EXPECT_EQ(found->active, 1u);
    EXPECT_NE(o->instance, nullptr) << "it has its model";
    EXPECT_FLOAT_EQ(o->transform.m[9], 400.0f);
    EXPECT_FLOAT_EQ(o->transform.m[11], 300.0f);
    EXPECT_FLOAT_EQ(o->transform.m[10], 50.0f) << "50 above the floor";
}

TEST_F(AiTest, TheLevelZeroGoalBoxFinishesTheLevelOnce) {
    WH_EnterLevel(0);
    g_LevelFrameCount = 50;
    AICharacter* m = Make(AI_KIND_MEMBER, 9529, 19102, BOD_CLASS_PLAYER);
    AI_LevelGoals(0);
    EXPECT_EQ(AI_LevelFinished(), 0) << "z0 < z: the lower z edge is outside";
    BOD_CharacterOf(m->bod)->transform.m[11] = 19868;
    const size_t mark = WH_TraceMark();
    for (int i = 0; i < 5; ++i) AI_LevelGoals(0);
    EXPECT_EQ(AI_LevelFinished(), 1);
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "LVL_FinishLevel"), std::vector<std::string>{"LVL_FinishLevel(1,0)"});
    EXPECT_EQ(AI_InBox(m, 9529, 10939, 19102, 19868), 1);
    EXPECT_EQ(AI_InBox(m, 9530, 10939, 19102, 19868), 0);
}

TEST_F(AiTest, RecordSetUpByKindAndVariant) {
    g_AiVariantCounter = 0;
    AICharacter ai{};
    AI_InitCharacter(&ai, AI_KIND_HUMAN, 1);
    EXPECT_EQ(ai.variant, 2);
    EXPECT_EQ(ai.attackInterval, 400);
    AI_InitCharacter(&ai, AI_KIND_HUMAN, 0);
    EXPECT_EQ(ai.variant, 3);
    AI_InitCharacter(&ai, AI_KIND_MEMBER);
    EXPECT_FLOAT_EQ(ai.health, 64.0f);
    EXPECT_EQ(ai.attackInterval, 400);
    // Zombies: the cycle 4, 5, 9, 5, 4, 9, 4, 5 by the counter (3 so far), or 6/7 by parity.
    g_AiVariantCounter = 0;
    std::vector<int> variants;
    for (int i = 0; i < 8; ++i) {
        AI_InitCharacter(&ai, AI_KIND_ZOMBIE);
        variants.push_back(ai.variant);
        EXPECT_NEAR(ai.health, 64.0f, 5.0f);
        EXPECT_EQ(ai.speed, ai.walkSpeed);
    }
    EXPECT_EQ(variants, (std::vector<int>{4, 5, 9, 5, 4, 9, 4, 5}));
    AI_InitCharacter(&ai, AI_KIND_ZOMBIE, 1);
    EXPECT_EQ(ai.variant, 7) << "counter 8: even";
    AI_InitCharacter(&ai, AI_KIND_ZOMBIE, 1);
    EXPECT_EQ(ai.variant, 6);
    EXPECT_EQ(ai.aiDrives, 1);
    EXPECT_EQ(ai.targetable, 1);
}

TEST_F(AiTest, WalkSpeedStaysFiniteWhenTwoFramesFallInOneTick) {
    // Speed is divided by the frame time: a frame of no length counts as 1 ms, so the speed
    // stays finite instead of becoming infinite and carrying the character off.
    struct Case {
        int32_t frameMs;
        float divisor;  // frame ms x 0.02 as used
    };
    const Case cases[] = {{0, 0.02f}, {1, 0.02f}, {20, 0.4f}, {50, 1.0f}};
    using Handler = int (*)(AICharacter*);
    const Handler handlers[] = {&AI_StateWalk, &AI_ClientWalk};
    for (Handler handler : handlers) {
        for (const Case& c : cases) {
            AICharacter* h = Make(AI_KIND_HUMAN, 0, 0);
            h->heading = 0.0f;  // already facing the steer point straight ahead along +z
            h->state = AI_WALK;
            h->steerX = 0.0f;
            h->steerZ = 1000.0f;
            g_GameClock.deltaMs = c.frameMs;
            EXPECT_EQ(handler(h), 1) << c.frameMs;
            ASSERT_TRUE(std::isfinite(h->speed)) << c.frameMs;
            EXPECT_NEAR(h->speed, h->walkSpeed / c.divisor, 1e-3f * h->walkSpeed / c.divisor) << c.frameMs;
        }
    }
}

TEST_F(AiTest, TheLossCheckAndTheAmbienceHookTakeTurnsFrameByFrame) {
    // A dead key character (id 9) that the AI no longer drives: only the level-end check of the
    // tick can notice it, and that check runs on the frames the ambience hook does not.
    AICharacter* m = Make(AI_KIND_MEMBER, 0, 0, BOD_CLASS_PLAYER);
    BOD_CharacterOf(m->bod)->playerId = 9;
    m->health = 0.0f;
    m->state = AI_IDLE;
    m->aiDrives = 0;
    g_AiFrame = 1;  // the next tick is an even frame: the ambience hook's
    const size_t mark = WH_TraceMark();
    AI_Tick();
    EXPECT_TRUE(WH_Calls(WH_TraceSince(mark), "LVL_FinishLevel").empty());
    EXPECT_EQ(AI_LevelFinished(), 0);
    AI_Tick();
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "LVL_FinishLevel"), std::vector<std::string>{"LVL_FinishLevel(0,2)"});
    for (int i = 0; i < 4; ++i) AI_Tick();
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "LVL_FinishLevel").size(), 1u) << "once";
}

// The texts a hurt team member shows, and the dead text of the level's loss, are the text file's:
// a file of the test's own words changes what the HUD shows.
TEST_F(AiTest, HurtAndDeadTextsComeFromTheTextFile) {
    const std::string texts = "[>menus]\r\nmm_at=takes a blow\r\nmm_d0=is in a bad way\r\nmm_d2=has fallen\r\n"
                              "[<menus]\r\n";
    TXT_ParseBuffer(texts.data(), uint32_t(texts.size()));
    AICharacter* m = Make(AI_KIND_MEMBER, 0, 0, BOD_CLASS_PLAYER);
    BOD_CharacterOf(m->bod)->playerId = 9;
    const std::string name = AI_DisplayName(9);
    struct Case {
        float health;
        const char* text;
    };
    const Case cases[] = {{40.0f, "takes a blow"}, {12.8f, "takes a blow"}, {5.0f, "is in a bad way"}, {0.0f, "has fallen"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        Advance(2000);
        m->health = c.health;
        AI_OnHurt(m);
        const std::vector<std::string> hud = WH_HudLines();
        ASSERT_FALSE(hud.empty());
        EXPECT_EQ(hud.back(), name + " " + c.text);
    }
    // Character 9 dead ends the level, with the dead text.
    m->state = AI_IDLE;
    m->aiDrives = 0;
    g_AiFrame = 0;
    AI_Tick();
    ASSERT_EQ(AI_LevelFinished(), 1);
    const std::vector<std::string> hud = WH_HudLines();
    ASSERT_FALSE(hud.empty());
    EXPECT_EQ(hud.back(), name + " has fallen");
    TXT_FreeTexts();
}

}  // namespace
