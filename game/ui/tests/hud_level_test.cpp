// The in-level windows over a level loaded from the demo map: with the panel and the radar open,
// every frame's update takes the members' health and ammunition and the world's radar entries,
// the windows draw them, and the apply step hands the requests and the radar's blips-drawn flag
// back to the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/calltrace.h"
#include "common/match.h"
#include "datakit/demo_steps.h"
#include "datakit/map_demo.h"
#include "datakit/map_zlm.h"
#include "datakit/waypoints.h"
#include "ui/fe.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_flow.h"
#include "net/msg.h"
#include "net/net.h"
#include "testsupport/loopback_hub.h"
#include "world/ai.h"
#include "world/character.h"
#include "world/game_state.h"
#include "engine/mdl.h"
#include "ui/hud.h"
#include "ui/hud_windows.h"
#include "world/act.h"
#include "world/bod.h"
#include "world/lvl.h"
#include "status_source.h"
#include "world_fixture.h"
#include "world_harness.h"

namespace fs = std::filesystem;

namespace {

class HudLevel : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        fs::create_directories("graphics/maps");
        ASSERT_TRUE(dk::WriteZlm("graphics/maps/grav20-3.zlm", dk::DemoMapData()));
        // The level's waypoint file, which the AI set-up loads: no markers, no waypoints.
        fs::create_directories("data/wp2");
        ASSERT_TRUE(dk::WriteWaypoints("data/wp2/grave.wp2", dk::WpFile{}));
        int32_t ids[8], healths[8], records[4][18];
        for (int i = 0; i < 8; ++i) {
            ids[i] = i < 4 ? i : -1;
            healths[i] = 100;
        }
        for (auto& record : records)
            for (int32_t& word : record)
                word = -1;
        ASSERT_EQ(LVL_LoadLevel(0, ids, healths, records), 1);
        GUI_Reset();
        HUD_ForgetWindows();
        ACT_SetPlayerStatusSourceForTests(&FakeStatusSource);
        ASSERT_EQ(HUD_BuildEyeballWindow(), 1);
        ASSERT_EQ(HUD_BuildRadarWindow(), 1);
        ASSERT_EQ(HUD_BuildPanelWindow(), 1);
        GUI_OpenWindow(g_RadarWindow);
        GUI_OpenWindow(g_PanelWindow);
        for (int i = 0; i < HUD_TEAM_SLOTS; ++i) {
            g_TeamSlots[i] = TeamSlot{};
            g_TeamSlots[i].characterId = i;
            g_TeamSlots[i].selected = i == 0;
            PlayerStatus& s = *FakeStatus(i);
            s = PlayerStatus{};
            std::fill(std::begin(s.entryTypes), std::end(s.entryTypes), HUD_EMPTY_ENTRY_TYPE);
            s.entryTypes[0] = 47;
            s.entryValues[0] = 20 * (i + 1);
            s.healthPercent = 100 - 10 * i;
        }
    }
    void TearDown() override {
        ACT_SetPlayerStatusSourceForTests(nullptr);
        GUI_Reset();
        HUD_ForgetWindows();
        LVL_UnloadLevel();
        WorldTest::TearDown();
    }
    // One in-level frame of the windows: update, draw, apply.
    static void Frame() {
        ASSERT_EQ(HUD_UpdateFromGame(), 1);
        GUI_DrawWindows();
        ASSERT_EQ(HUD_ApplyToGame(), 1);
    }
};

TEST_F(HudLevel, TheOpenPanelAndRadarExchangeDataWithTheWorldEachFrame) {
    ASSERT_NE(g_PlayerBods[0], nullptr);
    TRC_TraceClear();
    Frame();
    for (int i = 0; i < HUD_TEAM_SLOTS; ++i) {
        EXPECT_EQ(g_TeamSlots[i].health, 100 - 10 * i) << i;
        EXPECT_EQ(g_TeamSlots[i].carriedTypes[0], 47);
        EXPECT_EQ(g_TeamSlots[i].carriedValues[0], 20 * (i + 1));
        EXPECT_EQ(g_TeamSlots[i].blocked, 0);
    }
    // The world's radar block reached the radar, which drew (one member selected) and said so.
    EXPECT_GT(g_RadarView.count, 0) << "the team's other members are on the radar";
    EXPECT_EQ(g_RadarBlips, 1);
    EXPECT_EQ(g_HudState.radarDrawn, 1);
    // The full-screen map reads its positions as {x, class, y}: the world's map table carries
    // each entry's class in the middle, as the radar entries do.
    for (int i = 0; i < g_RadarView.count; ++i)
        EXPECT_EQ(g_RadarView.map[i][1], g_RadarView.entries[i][1]) << i;
    const auto log = TRC_TraceLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& e) { return e.rfind("ACT_SetPlayerStatus(", 0) == 0; }),
              4);

    // The next frame sees the world's changes: member 1 is hurt and out of ammunition; two
    // members selected keep the radar from drawing blips, which the world learns.
    FakeStatus(1)->healthPercent = 35;
    FakeStatus(1)->entryValues[0] = 0;
    g_TeamSlots[2].selected = 1;
    Frame();
    EXPECT_EQ(g_TeamSlots[1].health, 35);
    EXPECT_EQ(g_TeamSlots[1].damageHistory[0], 1);
    EXPECT_EQ(g_TeamSlots[1].carriedValues[0], 0);
    EXPECT_EQ(g_RadarBlips, 0);
    EXPECT_EQ(g_HudState.radarDrawn, 0);

    // With the panel closed nothing passes.
    GUI_CloseWindow(g_PanelWindow);
    EXPECT_EQ(HUD_UpdateFromGame(), 0);
    EXPECT_EQ(HUD_ApplyToGame(), 0);
}

// The level start of a network game on the host of a humans-against-zombies game (slot 0, whose
// member plays the zombie) with one client (slot 1): every player record is marked as having
// its position and status, the AI lets go of the players at the load barrier, their AI health
// is full at most and no player walks to a corpse bone (each left otherwise right after the
// load), and the host's own member wears its second skin, with its face.
// The barrier's clock, which also notes whether the AI drives each player character as the
// barrier starts its wait (-1: no AI).
int g_DrivenAtBarrier[MSG_PLAYERS];
uint32_t NoteDrivenAtBarrier() {
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        const AICharacter* ai = g_PlayerBods[i] ? AI_Of(g_PlayerBods[i]) : nullptr;
        g_DrivenAtBarrier[i] = ai ? ai->aiDrives : -1;
    }
    return 0;
}

class HudNetworkStart : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        ASSERT_TRUE(dk::DemoModels("."));
        fs::create_directories("graphics/maps");
        ASSERT_TRUE(dk::WriteZlm("graphics/maps/grav20-3.zlm", dk::DemoMapData()));
        fs::create_directories("data/mpwp2");
        ASSERT_TRUE(dk::WriteWaypoints("data/mpwp2/mpgrave.wp2", dk::DemoNetWaypointFile()));
        GUI_Reset();
        HUD_ForgetWindows();
        static const HudLoadBarrierHooks hooks = {[] { return 0; }, [] { return 0; }, NoteDrivenAtBarrier};
        for (int& d : g_DrivenAtBarrier)
            d = -2;
        HUD_SetLoadBarrierHooks(&hooks);
    }
    void TearDown() override {
        HUD_SetLoadBarrierHooks(nullptr);
        HUD_SetLevelLoadedHook(nullptr);
        LVL_UnloadLevel();
        for (NetPlayerState& p : g_NetPlayers)
            p = NetPlayerState{};
        g_ChosenLevel = -1;
        g_Match = MatchState{};
        GUI_Reset();
        HUD_ForgetWindows();
        WorldTest::TearDown();
    }
};

TEST_F(HudNetworkStart, PlayersStartAsTheirRecordsAndTheGameTypeSay) {
    WH_SetNetworkGame(true, 0, 2);
    g_Match.settings.gameType = 6;
    g_Match.settings.settingsSet = 1;
    g_Match.slotMemberFlags[1][0] = 1;  // the client's member is played by the client
    g_ChosenLevel = 0;
    // Right after the load: the records unmarked, the players driven by the AI, above full health
    // and walking to a corpse bone.
    HUD_SetLevelLoadedHook([] {
        for (NetPlayerState& p : g_NetPlayers)
            p.positionReceived = p.statusReceived = 0;
        for (Bod* bod : g_PlayerBods)
            if (AICharacter* ai = bod ? AI_Of(bod) : nullptr) {
                ai->aiDrives = 1;
                ai->health = 90.0f;
                ai->feedBone = 3;
            }
    });
    ASSERT_EQ(HUD_StartLevel(), 1);
    for (int i = 0; i < MSG_PLAYERS; ++i) {
        EXPECT_EQ(g_NetPlayers[i].positionReceived, 1) << i;
        EXPECT_EQ(g_NetPlayers[i].statusReceived, 1) << i;
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(g_PlayerBods[i], nullptr);
        const CharacterControl* c = BOD_CharacterOf(g_PlayerBods[i]);
        const AICharacter* ai = AI_Of(g_PlayerBods[i]);
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(g_DrivenAtBarrier[i], 0) << "the AI lets go of every player character at the barrier";
        if (i == 1) {
            EXPECT_EQ(ai->aiDrives, 0) << "the client's member is steered by its machine, not driven";
        }
        EXPECT_EQ(ai->health, 64.0f);
        EXPECT_EQ(ai->feedBone, -1);
        ASSERT_NE(c->instance, nullptr);
        ASSERT_NE(c->altSkin, nullptr);
        if (i == 0) {
            EXPECT_EQ(c->instance->skin, c->altSkin) << "the host's zombie wears its second skin";
        } else {
            EXPECT_NE(c->instance->skin, c->altSkin) << "the client's member keeps its own";
        }
    }
    EXPECT_EQ(g_TeamSlots[0].faceVariant, 1);
}

// Three machines over the loopback hub play humans against humans; client 2 leaves. Its machine
// is gone from the transport (no name), while the slot table of the game, which only the staging
// screens fill, keeps its id. The scoreboard lists only the players still there, each with its
// name, on the host and on the other client, in this level and after the next level start.
TEST_F(HudNetworkStart, AMachineThatLeftHasNoScoreboardRow) {
    WH_SetNetworkGame(true, 0, 3);
    g_Match.settings.gameType = 5;
    g_Match.settings.settingsSet = 1;
    g_ChosenLevel = 0;
    LoopbackHub hub(3);
    ASSERT_EQ(HUD_StartLevel(), 1);
    auto rows = [] {
        HudScoreRow rows[GUI_MAX_SLOTS];
        const int count = HUD_ScoreRows(rows);
        std::vector<std::string> out;
        for (int r = 0; r < count; ++r)
            out.push_back(std::to_string(rows[r].slot) + ":" + g_Match.slotNames[rows[r].slot]);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(rows(), (std::vector<std::string>{"0:Player 0", "1:Player 1", "2:Player 2"}));

    int32_t table[GUI_MAX_SLOTS];
    std::copy(std::begin(g_Match.slotNetIds), std::end(g_Match.slotNetIds), std::begin(table));
    hub.SetSlot(2, -1);  // client 2 leaves the session
    std::copy(std::begin(table), std::end(table), std::begin(g_Match.slotNetIds));
    const std::vector<std::string> stayed = {"0:Player 0", "1:Player 1"};
    for (int machine : {0, 1}) {
        SCOPED_TRACE(machine);
        hub.Use(machine);
        EXPECT_EQ(rows(), stayed) << "this level";
    }

    hub.Use(0);
    LVL_UnloadLevel();
    ASSERT_EQ(HUD_StartLevel(), 1);
    EXPECT_EQ(rows(), stayed) << "the next level, on the host";
    hub.Use(1);
    EXPECT_EQ(rows(), stayed) << "the next level, on the client";
}

// The level start of a campaign level: each member of the level's team group starts carrying its
// kept entries, entry e in entry e with its ammunition percentage, so that the team slots (which
// the next won level keeps again) read back the group as it was stored.
class HudCampaignStart : public HudNetworkStart {
protected:
    void SetUp() override {
        HudNetworkStart::SetUp();
        if (HasFatalFailure())
            return;
        fs::create_directories("data/wp2");
        ASSERT_TRUE(dk::WriteWaypoints("data/wp2/grave.wp2", dk::WpFile{}));
        ASSERT_EQ(HUD_BuildRadarWindow(), 1);
        ASSERT_EQ(HUD_BuildPanelWindow(), 1);
        std::copy(std::begin(g_CampaignTeams[0]), std::end(g_CampaignTeams[0]), std::begin(savedGroup_));
    }
    void TearDown() override {
        std::copy(std::begin(savedGroup_), std::end(savedGroup_), std::begin(g_CampaignTeams[0]));
        HudNetworkStart::TearDown();
    }
    CampaignMember savedGroup_[FE_TEAM_MEMBERS]{};
};

TEST_F(HudCampaignStart, EachMemberCarriesItsKeptEntriesWithTheirAmmunition) {
    // As a won level keeps them: entry 0 the bare hands, then firearms with the ammunition
    // percentage left and an axe (no ammunition); each percentage is one the weapon's load can
    // hold exactly.
    const CampaignMember cases[FE_TEAM_MEMBERS] = {
        {0, 80, {0, 14, 2, 29, 33, 41, 47, 71, 52}, {0, 25, 0, 75, 50, 10, 25, 75, 50}},  // every entry
        {1, 60, {0, 37, 2, -1, -1, -1, -1, -1, -1}, {0, 50, 0, 0, 0, 0, 0, 0, 0}},         // two entries
        {2, 100, {0, -1, -1, -1, -1, -1, -1, -1, -1}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},       // empty hands
        {3, 90, {0, 47, -1, -1, -1, -1, -1, -1, -1}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},        // an empty pistol
    };
    std::copy(std::begin(cases), std::end(cases), std::begin(g_CampaignTeams[0]));
    WH_SetSinglePlayer();
    g_ChosenLevel = 0;
    ASSERT_EQ(HUD_StartLevel(), 1);
    for (int m = 0; m < FE_TEAM_MEMBERS; ++m) {
        SCOPED_TRACE("member " + std::to_string(m));
        const TeamSlot& t = g_TeamSlots[m];
        ASSERT_EQ(t.characterId, cases[m].character);
        for (int e = 0; e < 9; ++e) {
            EXPECT_EQ(t.carriedTypes[e], cases[m].items[e]) << "entry " << e;
            EXPECT_EQ(t.carriedValues[e], cases[m].counts[e]) << "entry " << e;
        }
    }
}

}  // namespace
