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
#include "datakit/map_demo.h"
#include "datakit/map_zlm.h"
#include "datakit/waypoints.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_windows.h"
#include "world/act.h"
#include "world/bod.h"
#include "world/lvl.h"
#include "status_source.h"
#include "world_fixture.h"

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

}  // namespace
