// The level's population from a synthetic waypoint file in single player and each kind of network
// game (counts per kind, the human list, team health), the spawn clock and the respawn list's
// cursor on a scripted clock, the network spawn points, and the survivors read back after the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/game_clock.h"
#include "common/match.h"
#include "datakit/waypoints.h"
#include "engine/mdl.h"
#include "world/act.h"
#include "world/act_support.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world_fixture.h"

namespace {

void PopWriteFile(const std::string& gamePath, const std::vector<uint8_t>& bytes) {
    std::string path = gamePath;
    for (char& c : path)
        if (c == '\\') c = '/';
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

dk::WpMarker PopMarker(uint32_t type, float x, float z, uint32_t flags = 0, float radius = 0.0f) {
    dk::WpMarker m;
    m.type = type;
    m.x = x;
    m.z = z;
    m.flags = flags;
    m.radius = radius;
    return m;
}

// Two human markers, two team starts, two zombie markers and two respawn markers, mixed.
dk::WpFile PopMixedFile() {
    dk::WpFile f;
    f.markers = {PopMarker(1, 100, 100), PopMarker(2, 200, 200),      PopMarker(3, 300, 300),
                 PopMarker(2, 400, 400), PopMarker(5, 500, 500, 0, 90), PopMarker(3, 600, 600, 1),
                 PopMarker(1, 700, 700), PopMarker(5, 800, 800, 2, 50), PopMarker(9, 0, 0)};
    dk::WpPoint p;
    p.x = p.z = 50;
    f.sets[0] = {p};
    f.sets[1] = {p};
    return f;
}

struct PopCounts {
    int members = 0, humans = 0, zombies = 0;
};

class AiPopulationTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 10.0f}}, {});
        for (const char* model : kActModelFiles) WH_WriteCharacterBody(model);
        for (const char* skin : kActSkinFiles)
            if (skin) WH_WriteSkin(skin);
        g_GameClock.nowMs = 0;
    }
    void TearDown() override {
        AI_Shutdown();
        WorldTest::TearDown();
    }
    // The pools of a level load with the team's players set up as the level's start does.
    void MakePools(int startHealth = 100) {
        ACT_CreatePlayerBods();
        ACT_CreateNpcBods();
        for (int i = 0; i < BOD_PLAYER_SLOTS; ++i)
            if (CharacterControl* c = g_PlayerBods[i] ? BOD_CharacterOf(g_PlayerBods[i]) : nullptr) {
                c->playerId = i;
                c->startHealth = startHealth;
            }
    }
    static PopCounts Count() {
        PopCounts n;
        for (const AICharacter* ai = g_AiList; ai; ai = ai->next) {
            EXPECT_EQ(BOD_CharacterOf(ai->bod)->ai, ai);
            n.members += ai->kind == AI_KIND_MEMBER;
            n.humans += ai->kind == AI_KIND_HUMAN;
            n.zombies += ai->kind == AI_KIND_ZOMBIE;
        }
        return n;
    }
    static const AICharacter* MemberAt(uint32_t index) {
        for (const AICharacter* ai = g_AiList; ai; ai = ai->next)
            if (ai->kind == AI_KIND_MEMBER && ai->bodIndex == index) return ai;
        return nullptr;
    }
    static Vec3 At(const AICharacter* ai) {
        const CharacterControl* c = BOD_CharacterOf(ai->bod);
        return {c->transform.m[9], c->transform.m[10], c->transform.m[11]};
    }
};

TEST_F(AiPopulationTest, CountsPerKindInSinglePlayerAndEachNetworkGameType) {
    struct Case {
        const char* what;
        bool network;
        int gameType;
        int32_t firstHuman;
        PopCounts want;
        uint32_t spawnPoints;
        float member0X;  // where team member 0 starts
    };
    const Case cases[] = {
        {"single player", false, 0, 20, {2, 2, 2}, 4, 100},
        {"single player, human list starting with -1", false, 0, -1, {2, 0, 2}, 4, 100},
        {"network type 1: human markers are the first starts", true, 1, 20, {4, 0, 0}, 2, 200},
        {"network type 3", true, 3, 20, {4, 0, 0}, 2, 200},
        {"network type 6", true, 6, 20, {4, 0, 2}, 2, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WH_Reset();
        SetUp();
        if (c.network) {
            WH_SetNetworkGame(true, 0);
            g_Match.settings.gameType = c.gameType;
        }
        MakePools();
        int32_t* ids = g_AiLevelCharacterIds[2];
        const int32_t list[AI_LEVEL_CHARACTER_IDS] = {0, 1, 2, 3, c.firstHuman, 21, -1, 22, 23, 24};
        std::copy(std::begin(list), std::end(list), ids);
        PopWriteFile(WP_FileNameForLevel(2), dk::WaypointBytes(PopMixedFile()));
        AI_InitLevel(2);
        const PopCounts n = Count();
        EXPECT_EQ(n.members, c.want.members);
        EXPECT_EQ(n.humans, c.want.humans);
        EXPECT_EQ(n.zombies, c.want.zombies);
        EXPECT_EQ(g_WpSpawnPointCount, c.spawnPoints);
        ASSERT_EQ(g_WpRespawnCount, 2u);
        EXPECT_EQ(g_WpRespawns[0].kind, 1u);
        EXPECT_FLOAT_EQ(g_WpRespawns[0].radius, 90.0f);
        EXPECT_EQ(g_WpRespawns[1].kind, 2u);
        EXPECT_EQ(g_WpRespawns[2].kind, 0u);
        const AICharacter* m0 = MemberAt(0);
        ASSERT_NE(m0, nullptr);
        EXPECT_FLOAT_EQ(At(m0).x, c.member0X);
        EXPECT_EQ(m0->bod, g_PlayerBods[0]);
        // Every character stands on the floor (ground 10 less the body's offset) facing its way.
        for (const AICharacter* ai = g_AiList; ai; ai = ai->next) {
            if (ai->kind != AI_KIND_ZOMBIE) {
                EXPECT_LE(ai->health, 64.0f);
            }
            EXPECT_GE(ai->heading, 0.0f);
            EXPECT_LT(ai->heading, 360.0f);
            const float h = BOD_CharacterOf(ai->bod)->heading;
            EXPECT_GE(h, 0.0f);
            EXPECT_LT(h, 6.2832f);
            EXPECT_NE(BOD_CharacterOf(ai->bod)->surface, 0u);
        }
        // Humans take the list's ids in marker order; the list ended before a third.
        std::vector<int32_t> humanIds;
        for (const AICharacter* ai = g_AiList; ai; ai = ai->next)
            if (ai->kind == AI_KIND_HUMAN) humanIds.insert(humanIds.begin(), BOD_CharacterOf(ai->bod)->playerId);
        if (c.want.humans == 2) {
            EXPECT_EQ(humanIds, (std::vector<int32_t>{20, 21}));
        }
        AI_Shutdown();
        EXPECT_EQ(g_AiList, nullptr);
        for (Bod* npc : g_NpcBods) EXPECT_EQ(BOD_CharacterOf(npc)->ai, nullptr);
    }
}

TEST_F(AiPopulationTest, RecordsGoAtTheHeadAndTeamHealthNeverPassesSixtyFour) {
    struct Case {
        int startHealth;
        float health;
    };
    const Case cases[] = {{100, 64.0f}, {-1, 64.0f}, {99, 64.0f}, {50, 33.0f}, {0, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startHealth);
        WH_Reset();
        SetUp();
        MakePools(c.startHealth);
        PopWriteFile(WP_FileNameForLevel(2), dk::WaypointBytes(PopMixedFile()));
        AI_InitLevel(2);
        for (uint32_t i = 0; i < 2; ++i) {
            const AICharacter* m = MemberAt(i);
            ASSERT_NE(m, nullptr) << i;
            EXPECT_FLOAT_EQ(m->health, c.health);
        }
        // The newest record first: the last marker's team member.
        ASSERT_NE(g_AiList, nullptr);
        EXPECT_EQ(g_AiList->kind, AI_KIND_MEMBER);
        EXPECT_FLOAT_EQ(At(g_AiList).x, 700.0f);
        AI_Shutdown();
    }
}

TEST_F(AiPopulationTest, APlayerBodWithoutAPlayerIsTriedAgainAtTheNextStart) {
    MakePools();
    BOD_CharacterOf(g_PlayerBods[1])->playerId = -1;
    PopWriteFile(WP_FileNameForLevel(2), dk::WaypointBytes(PopMixedFile()));
    AI_InitLevel(2);
    EXPECT_EQ(Count().members, 1);
    EXPECT_EQ(g_AiMemberCounter, 1u);
    EXPECT_EQ(BOD_CharacterOf(g_PlayerBods[1])->ai, nullptr);
}

TEST_F(AiPopulationTest, TheHumanListEndsAfterItsTenthEntry) {
    MakePools();
    dk::WpFile f = PopMixedFile();
    f.markers.clear();
    for (int i = 0; i < 9; ++i) f.markers.push_back(PopMarker(2, float(100 * i), 0));
    PopWriteFile(WP_FileNameForLevel(2), dk::WaypointBytes(f));
    const int32_t list[AI_LEVEL_CHARACTER_IDS] = {0, 1, 2, 3, 20, 21, 22, 23, 24, 25};
    std::copy(std::begin(list), std::end(list), g_AiLevelCharacterIds[2]);
    AI_InitLevel(2);
    EXPECT_EQ(Count().humans, 6);
    EXPECT_EQ(g_WpSpawnPointCount, 9u);
}

// Every character of the population stands in "stand" from the level's first frame: its instance
// has been brought up to the clock, so it shows the settled pose rather than one still to play.
TEST_F(AiPopulationTest, EveryCharacterStartsInItsStandingPose) {
    // The graveyard of the demo install: its humans are created walking, its zombies shambling.
    MakePools();
    g_GameClock.nowMs = 40000;
    PopWriteFile(WP_FileNameForLevel(0), dk::WaypointBytes(dk::DemoGraveWaypointFile()));
    AI_InitLevel(0);
    const PopCounts n = Count();
    EXPECT_EQ(n.humans, 4);
    // The humans and zombies, whose bodies their creation gave them (the team's come with the
    // player set-up of a real level).
    for (const AICharacter* ai = g_AiList; ai; ai = ai->next) {
        SCOPED_TRACE(std::to_string(ai->kind) + " " + std::to_string(ai->bodIndex));
        if (ai->kind == AI_KIND_MEMBER) continue;
        const CharacterControl* c = BOD_CharacterOf(ai->bod);
        ASSERT_NE(c->instance, nullptr);
        EXPECT_TRUE(ACT_IsPlaying(c, "stand"));
        EXPECT_EQ(c->instance->blending, 0);
        // The body's stand is a single pose: brought up to the clock, it has nothing left to play.
        EXPECT_TRUE(ACT_AnimationEnded(c));
    }
}

// The order a player gave in one level is not pending in the next: the order flag and the
// clicked point start cleared.
TEST_F(AiPopulationTest, ALevelStartsWithNoOrderPending) {
    MakePools();
    PopWriteFile(WP_FileNameForLevel(2), dk::WaypointBytes(PopMixedFile()));
    AI_InitLevel(2);
    g_FocusAiMode = 1;
    AI_OrderAtPoint(150.0f, 10.0f, 250.0f, 0);
    ASSERT_EQ(g_AiOrderGiven, 1);
    AI_Shutdown();
    AI_InitLevel(2);
    EXPECT_EQ(g_AiOrderGiven, 0);
    EXPECT_EQ(g_AiOrderClick.x, 0.0f);
    EXPECT_EQ(g_AiOrderClick.y, 0.0f);
    EXPECT_EQ(g_AiOrderClick.z, 0.0f);
    g_FocusAiMode = 0;
}

TEST_F(AiPopulationTest, SpawnPointsAndRespawnEntriesAreCapped) {
    WP_ClearSpawnPoints();
    for (int i = 0; i < WP_SPAWN_POINTS_MAX; ++i) EXPECT_EQ(WP_AddSpawnPoint(float(i), 0), 0);
    EXPECT_EQ(WP_AddSpawnPoint(1, 1), 1);
    EXPECT_EQ(g_WpSpawnPointCount, 128u);
    WP_ClearRespawnList();
    Wp2Marker m{5, 2, 1, 2, 3, 0, 10, 0};
    for (int i = 0; i < WP_RESPAWNS_MAX; ++i) EXPECT_EQ(WP_AddRespawnMarker(m), 1);
    EXPECT_EQ(WP_AddRespawnMarker(m), 0);
    EXPECT_EQ(g_WpRespawns[WP_RESPAWNS_MAX].kind, 0u);
}

class AiSpawnClockTest : public AiPopulationTest {
protected:
    void Arm(const std::vector<Wp2Marker>& markers) {
        WP_ClearRespawnList();
        for (const Wp2Marker& m : markers) WP_AddRespawnMarker(m);
        g_GameClock.nowMs = 1000;
        WP_ArmRespawnList(g_WpRespawns);
    }
    // A team member of the AI list standing at (x, z).
    AICharacter* Member(float x, float z) {
        Bod* bod = WH_MakeCharacter(BOD_CLASS_PLAYER, {x, 0, z}, 0.0f, 64.0f);
        AICharacter* ai = WH_Ai(bod);
        ai->kind = AI_KIND_MEMBER;
        ai->bod = bod;
        ai->next = g_AiList;
        g_AiList = ai;
        return ai;
    }
    static std::string Next() {
        float x = -1, z = -1;
        if (WP_NextSpawnPoint(&x, &z) != 0) return "none";
        return std::to_string(int(x)) + "," + std::to_string(int(z));
    }
};

Wp2Marker Respawn(float x, float z, bool unconditional, float radius = 100.0f) {
    return Wp2Marker{5, unconditional ? 2u : 0u, x, 0, z, 0, radius, 0};
}

TEST_F(AiSpawnClockTest, PointsWaitForTheClockAndNearConditionalEntriesComeFirst) {
    Arm({Respawn(10, 10, false), Respawn(20, 20, true), Respawn(30, 30, false)});
    AICharacter* m = Member(5000, 5000);
    // Never due before 5 s after arming; always due 10 s after.
    g_GameClock.nowMs = 1000 + 4999;
    EXPECT_EQ(Next(), "none");
    g_GameClock.nowMs = 1000 + 10000;
    // The cursor's first entry is conditional with nobody near: it moves on, nothing now.
    EXPECT_EQ(Next(), "none");
    EXPECT_EQ(Next(), "20,20");
    // The clock is rearmed 5 to 10 s on.
    g_GameClock.nowMs += 4999;
    EXPECT_EQ(Next(), "none");
    g_GameClock.nowMs += 5001;
    // Someone near the third entry: it is served ahead of the cursor (which stays).
    BOD_CharacterOf(m->bod)->transform.m[9] = 30 + 60;
    BOD_CharacterOf(m->bod)->transform.m[11] = 30 + 60;
    EXPECT_EQ(Next(), "30,30");
    g_GameClock.nowMs += 10000;
    BOD_CharacterOf(m->bod)->transform.m[9] = 5000;
    // Cursor: the third entry (nobody near), then the end mark back to the start, then the first.
    EXPECT_EQ(Next(), "none");
    EXPECT_EQ(Next(), "none");
    EXPECT_EQ(Next(), "none");
    EXPECT_EQ(Next(), "20,20");
}

TEST_F(AiSpawnClockTest, OnlyConditionalEntriesWithNobodyNearNeverYieldAndTheCursorCycles) {
    Arm({Respawn(-1000, -1000, false), Respawn(20, 20, false)});
    AICharacter* m = Member(5000, 5000);
    g_GameClock.nowMs = 100000;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Next(), "none") << i;
    BOD_CharacterOf(m->bod)->transform.m[9] = 20;
    BOD_CharacterOf(m->bod)->transform.m[11] = 20;
    EXPECT_EQ(Next(), "20,20");
    // A zombie near an entry does not count.
    m->kind = AI_KIND_ZOMBIE;
    g_GameClock.nowMs += 10000;
    EXPECT_EQ(Next(), "none");
}

TEST_F(AiSpawnClockTest, NetworkGamesCycleTheSpawnPointsWithoutAClock) {
    WH_SetNetworkGame(true, 0);
    WP_ClearSpawnPoints();
    EXPECT_EQ(Next(), "none");
    WP_AddSpawnPoint(1, 2);
    WP_AddSpawnPoint(3, 4);
    WP_AddSpawnPoint(5, 6);
    Arm({});
    const std::vector<std::string> want = {"1,2", "3,4", "5,6", "1,2", "3,4"};
    for (const std::string& w : want) EXPECT_EQ(Next(), w);
}

TEST_F(AiPopulationTest, SurvivorsAreTheLivingHumansReadBackInPercent) {
    MakePools();
    const int32_t list[AI_LEVEL_CHARACTER_IDS] = {0, 1, 2, 3, 30, 31, 32, -1, -1, -1};
    std::copy(std::begin(list), std::end(list), g_AiLevelCharacterIds[2]);
    dk::WpFile f = PopMixedFile();
    f.markers.push_back(PopMarker(2, 900, 900));
    PopWriteFile(WP_FileNameForLevel(2), dk::WaypointBytes(f));
    AI_InitLevel(2);
    const float healths[3] = {32.0f, 0.0f, 64.0f};  // ids 32, 31, 30 (newest first)
    int k = 0;
    for (AICharacter* ai = g_AiList; ai; ai = ai->next)
        if (ai->kind == AI_KIND_HUMAN) ai->health = healths[k++];
    ASSERT_EQ(k, 3);
    AI_Shutdown();
    EXPECT_EQ(g_AiList, nullptr);
    EXPECT_EQ(g_WpLoaded, 0);
    int32_t id = -5, percent = -5;
    ASSERT_EQ(AI_FirstSurvivor(&id, &percent), 1);
    EXPECT_EQ(id, 32);
    EXPECT_EQ(percent, 50);
    ASSERT_EQ(AI_NextSurvivor(&id, &percent), 1);
    EXPECT_EQ(id, 30);
    EXPECT_EQ(percent, 100);
    EXPECT_EQ(AI_NextSurvivor(&id, &percent), 0);
    EXPECT_EQ(id, 30);
    EXPECT_EQ(percent, 100);
    // Read again from the start.
    ASSERT_EQ(AI_FirstSurvivor(&id, &percent), 1);
    EXPECT_EQ(id, 32);
    // A second end with no list built records nobody.
    AI_Shutdown();
    EXPECT_EQ(AI_FirstSurvivor(&id, &percent), 0);
    EXPECT_EQ(AI_FreeList(), 2);
}

TEST_F(AiPopulationTest, TheGraveyardsHumansStandAtTheDemoMarkersAndSurviveTheLevel) {
    // The graveyard's record names four humans and the demo install's graveyard has a human
    // marker for each: all four are made and, alive at the end, are its survivors (newest first).
    MakePools();
    PopWriteFile(WP_FileNameForLevel(0), dk::WaypointBytes(dk::DemoGraveWaypointFile()));
    AI_InitLevel(0);
    EXPECT_EQ(Count().humans, 4);
    AI_Shutdown();
    std::vector<int32_t> survivors;
    int32_t id = -1, percent = 0;
    for (int more = AI_FirstSurvivor(&id, &percent); more; more = AI_NextSurvivor(&id, &percent)) {
        survivors.push_back(id);
        EXPECT_EQ(percent, 100) << id;
    }
    EXPECT_EQ(survivors, (std::vector<int32_t>{35, 34, 33, 14}));
}

TEST_F(AiPopulationTest, TheDemoNetworkLevelsStartEachOfEightPlayersApart) {
    // Eight players need eight starts: the demo install's network waypoint files hold the human
    // and seven team starts, and every player bod of a network game starts at its own.
    WH_SetNetworkGame(true, 0);
    g_Match.settings.gameType = 6;
    MakePools();
    PopWriteFile(kWpMpFileNames[0], dk::WaypointBytes(dk::DemoNetWaypointFile()));
    AI_InitLevel(0);
    EXPECT_EQ(Count().members, BOD_PLAYER_SLOTS);
    std::vector<std::pair<float, float>> starts;
    for (uint32_t i = 0; i < BOD_PLAYER_SLOTS; ++i) {
        const AICharacter* member = MemberAt(i);
        ASSERT_NE(member, nullptr) << i;
        EXPECT_EQ(member->bod, g_PlayerBods[i]);
        starts.emplace_back(At(member).x, At(member).z);
    }
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(std::unique(starts.begin(), starts.end()), starts.end());
}

}  // namespace
