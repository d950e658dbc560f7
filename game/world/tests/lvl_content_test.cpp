// The level content: the per-level tables, the escape and lab countdowns, the lightning of level
// 0, the hospital's gas, the mall's helpers and level 15's zones, each against the harness world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/game_clock.h"
#include "engine/landscape_query.h"
#include "engine/lnd.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/clk.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "world/lvl_content.h"
#include "world/lvl_placement.h"
#include "ui/txt.h"
#include "world/ai.h"
#include "world/wo.h"
#include "world/wo_carry.h"
#include "world/wo_master.h"
#include "world/world_label.h"
#include "world_fixture.h"

namespace {

// True only when some HUD line equals the text exactly.
bool HudShows(const std::string& text) {
    const std::vector<std::string> lines = WH_HudLines();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Counts LVL_FinishLevel calls traced after the mark.
int Finishes(size_t mark) {
    return int(WH_Calls(WH_TraceSince(mark), "LVL_FinishLevel").size());
}

class LevelContentTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_SetSinglePlayer();
    }
    // A static placed on a landscape object renamed `name`.
    static Bod* NamedStatic(int wall, const char* name, uint32_t param11) {
        // snprintf truncates a longer name to fit LND_OBJECT_NAME_SIZE, terminator included.
        std::snprintf(g_Landscape->objects[wall].name, LND_OBJECT_NAME_SIZE, "%s", name);
        // Type 151 placed by the object's name with the given param11; the WO_END_TYPE entry ends
        // the list and counts in the 2 passed.
        const WOPlacement list[] = {{151, 0, name, nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0, 0, nullptr, param11},
                                    {WO_END_TYPE, 0, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0, nullptr, 0}};
        LVL_CreatePlacedObjects(list, 2);
        // Null when no static of that name was created.
        return BOD_FindStaticByName(name);
    }
};

TEST_F(LevelContentTest, TablesHoldTheLevelsInitsAndHooks) {
    // The only levels with an init function.
    const std::vector<int> withInit = {1, 5, 9, 12, 13, 14, 15, 16};
    for (int level = 0; level < 17; ++level) {
        SCOPED_TRACE(level);
        const bool hasInit = std::count(withInit.begin(), withInit.end(), level) > 0;
        EXPECT_EQ(g_LevelInits[level] != nullptr, hasInit);
        // For every level the player and NPC hooks are the same pointer.
        EXPECT_EQ(g_LevelPlayerHooks[level], g_LevelNpcHooks[level]);
        ASSERT_NE(g_LevelPlayerHooks[level], nullptr);
        // The basic hook of levels 3, 8 and 11 is the same entry; the others run more.
        const bool basic = level == 3 || level == 8 || level == 11;
        // Levels 3, 8 and 11 share one entry with each other and with no other level.
        EXPECT_EQ(g_LevelPlayerHooks[level] == g_LevelPlayerHooks[3], basic);
    }
    EXPECT_EQ(g_LevelInits[16], &LVL_StartEscapeTimer);
    for (int level : {0, 1, 2, 4, 5, 7, 10, 12, 14, 15, 16})
        EXPECT_EQ(g_LevelPlayerHooks[level], g_LevelPlayerHooks[0]) << level;
    for (int level : {6, 9, 13})
        EXPECT_NE(g_LevelPlayerHooks[level], g_LevelPlayerHooks[0]) << level;
}

TEST_F(LevelContentTest, CountdownTextNeverGoesBelowZero) {
    // Minutes are not capped, so 6000 s gives "100:00"; any negative count shows "00:00".
    const struct {
        int32_t seconds;
        const char* text;
    } cases[] = {{720, "12:00"}, {631, "10:31"}, {59, "00:59"}, {0, "00:00"}, {-1, "00:00"}, {-5000, "00:00"},
                 {6000, "100:00"}};
    for (const auto& c : cases) {
        char text[16];
        LVL_FormatCountdown(text, sizeof text, c.seconds);
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
    // A short buffer truncates.
    char small[3];
    LVL_FormatCountdown(small, sizeof small, 720);
    // Three bytes hold two characters and the terminator.
    EXPECT_STREQ(small, "12");
}

TEST_F(LevelContentTest, EscapeCountsDownFromTwelveMinutesAndFailsOnce) {
    WH_EnterLevel(16);
    LVL_StartEscapeTimer();
    // At 0 ms the whole twelve minutes (720 s) remain.
    g_LevelMs = 0;
    size_t mark = WH_TraceMark();
    LVL_EscapeFrame();
    EXPECT_TRUE(HudShows("12:00"));
    EXPECT_EQ(Finishes(mark), 0);
    // 720000 - 719001 = 999 ms left, which truncates to 0 s.
    g_LevelMs = 719001;  // 0.999 s left: truncated to 0
    mark = WH_TraceMark();
    LVL_EscapeFrame();
    LVL_EscapeFrame();
    g_LevelMs = 900000;
    // Two frames at zero and one well past it still give a single failure.
    LVL_EscapeFrame();
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "LVL_FinishLevel"), std::vector<std::string>{"LVL_FinishLevel(0,0)"});
    EXPECT_TRUE(HudShows("00:00"));
    EXPECT_EQ(g_EscapeFailed, 1);
    // Started again (the interface calls it too): fresh.
    LVL_StartEscapeTimer();
    EXPECT_EQ(g_EscapeFailed, 0);
    // The limit is set back as well as the failed flag.
    EXPECT_EQ(g_LevelTimeLimit, LVL_ESCAPE_TIME_LIMIT_MS);
}

TEST_F(LevelContentTest, EscapeInANetworkGameShowsNothingAndNeverFails) {
    WH_EnterLevel(16);
    WH_SetNetworkGame(true, 0);
    LVL_StartEscapeTimer();
    // 80 s past the twelve minutes, yet no failure is expected.
    g_LevelMs = 800000;
    const size_t mark = WH_TraceMark();
    LVL_EscapeFrame();
    EXPECT_EQ(Finishes(mark), 0);
    EXPECT_FALSE(HudShows("00:00"));
}

TEST_F(LevelContentTest, LabHookShowsItsCountdownOncePerTick) {
    WH_EnterLevel(13);
    // The lab init sets the level's time limit.
    g_LevelInits[13]();
    EXPECT_EQ(g_LevelTimeLimit, LVL_LAB_TIME_LIMIT_MS);
    Bod* a = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, 0}, 0.0f, 64.0f);
    Bod* b = WH_MakeCharacter(BOD_CLASS_NPC, {100, 0, 0}, 0.0f, 64.0f);
    g_LevelMs = 5000;  // the first timed event is due
    // The hooks compare this with the current tick to run once per tick.
    g_GameClock.previousMs = 1000;
    size_t mark = WH_TraceMark();
    g_LevelPlayerHooks[13](a, a->control);
    g_LevelNpcHooks[13](b, b->control);
    // The NPC hook in the same tick adds no second sound.
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "SND_Play("), std::vector<std::string>{"SND_Play(0xF0003)"});
    // Fits a 631 s limit: 631 - 5 = 626 s shows "10:26", and at 31000 ms 631 - 31 = 600 s shows
    // "10:00".
    EXPECT_TRUE(HudShows("10:26"));
    // The next tick: the hook works again (nothing more is due).
    g_GameClock.previousMs = 1020;
    g_LevelMs = 31000;
    g_LevelPlayerHooks[13](a, a->control);
    EXPECT_TRUE(HudShows("10:00"));
}

TEST_F(LevelContentTest, LightningFlashesFourFramesThenThunderThenWaits) {
    WH_EnterLevel(0);
    // A fixed seed makes the random waits the same each run.
    WH_Seed(7);
    g_GameClock.nowMs = 100000;
    LVL_AmbienceStart(0);
    ASSERT_EQ(g_Lightning.state, 0);
    const float first = g_Lightning.nextTime;
    // The first strike falls 7 to 13 s after the ambience starts at 100000 ms.
    EXPECT_GE(first, 107000.0f);
    EXPECT_LE(first, 113000.0f);
    // Rounded up so the clock reaches the strike time and not just below it.
    g_GameClock.nowMs = int32_t(std::ceil(first));
    LVL_Level0Frame();  // the flash starts
    int flashes = 0;
    // At most ten frames, stopping once the state reaches 2, which leaves room to see more than
    // four flashes.
    for (int frame = 0; frame < 10 && g_Lightning.state != 2; ++frame) {
        g_FrameLight = {};
        LVL_Level0Frame();
        flashes += g_FrameLight.active;
        EXPECT_EQ(g_FrameLight.r, g_FrameLight.active ? 4.0f : 0.0f);
    }
    EXPECT_EQ(flashes, 4);
    // The thunder follows the flash by 500 to under 1000 ms.
    const float thunder = g_Lightning.nextTime - float(g_GameClock.nowMs);
    EXPECT_GE(thunder, 500.0f);
    EXPECT_LT(thunder, 1000.0f);
    // One ms before the thunder is due: no sound yet.
    g_GameClock.nowMs += int32_t(thunder) - 1;
    size_t mark = WH_TraceMark();
    LVL_Level0Frame();
    EXPECT_TRUE(WH_Calls(WH_TraceSince(mark), "SND_Play(").empty());
    g_GameClock.nowMs += 1;
    mark = WH_TraceMark();
    LVL_Level0Frame();
    // At the due time the thunder plays once, the state returns to 0 and the next strike waits 7
    // to 13 s.
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "SND_Play("), std::vector<std::string>{"SND_Play(0x20001)"});
    EXPECT_EQ(g_Lightning.state, 0);
    const float wait = g_Lightning.nextTime - float(g_GameClock.nowMs);
    EXPECT_GE(wait, 7000.0f);
    EXPECT_LE(wait, 13000.0f);
}

// The morgue message is the text file's level-object message (mm_p2): a file of the test's own
// words changes what the HUD shows.
TEST_F(LevelContentTest, HospitalGasKillsTheWeakAndStopsWithTheSerum) {
    // The [>menus] section supplies mm_p2 with text that no shipped file has.
    const std::string texts = "[>menus]\r\nmm_p2=The cold room is shut\r\n[<menus]\r\n";
    TXT_ParseBuffer(texts.data(), uint32_t(texts.size()));
    // One floor and one wall; the wall is landscape object 1, renamed into the morgue door below.
    WH_BuildLandscape({{-1000, -1000, 1000, 1000, 0}}, {{0, 500, 100, 500, 0, 200}});
    WH_EnterLevel(12);
    // Made with 2.0, this character dies from the gas; the one with 64.0 drops to 61.
    Bod* weak = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, 0}, 0.0f, 2.0f);
    Bod* strong = WH_MakeCharacter(BOD_CLASS_PLAYER, {100, 0, 0}, 0.0f, 64.0f);
    WH_SetPlayer(0, weak, 0);
    WH_SetPlayer(1, strong, 1);
    Bod* door = NamedStatic(1, "morguedoor", 0);
    ASSERT_NE(door, nullptr);
    g_GameClock.nowMs = 1000;
    // The init and ambience start at 1000 ms; the gas acts at 16001 ms, 15001 ms later.
    g_LevelInits[12]();
    LVL_AmbienceStart(12);
    g_GameClock.nowMs = 16001;
    size_t mark = WH_TraceMark();
    LVL_AmbienceFrame(12);
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "ACT_KillCharacter"),
              std::vector<std::string>{"ACT_KillCharacter(" + std::string(BOD_TraceLabel(weak)) + ",none,2,1)"});
    EXPECT_EQ(WH_Ai(strong)->health, 61.0f);
    EXPECT_TRUE(HudShows("The cold room is shut"));
    // The gas sets the door's param11 to 1.
    EXPECT_EQ(WH_Object(door)->param11, 1u);
    // 0 before the serum and 1 after it.
    EXPECT_EQ(LVL_HospitalGas(), 0);
    g_WOGasStopped = 1;  // the serum
    // Another 15001 ms on, the strong character's health stays 61.
    g_GameClock.nowMs = 31002;
    LVL_AmbienceFrame(12);
    EXPECT_EQ(WH_Ai(strong)->health, 61.0f);
    EXPECT_EQ(LVL_HospitalGas(), 1);
}

TEST_F(LevelContentTest, MallDoorsAndWalkableSurfaces) {
    // Surfaces 1-2 carry MALLPATH.BMP and 3-4 RAMPTOP.BMP; the five walls are objects 1 to 5.
    WH_BuildLandscape({{-1000, -1000, 0, 1000, 0, "MALLPATH.BMP"}, {0, -1000, 1000, 1000, 0, "RAMPTOP.BMP"}},
                      {{0, 500, 10, 500, 0, 200}, {0, 600, 10, 600, 0, 200}, {0, 700, 10, 700, 0, 200},
                       {0, 800, 10, 800, 0, 200}, {0, 900, 10, 900, 0, 200}});
    WH_EnterLevel(4);
    // With no doors placed the check answers 0.
    EXPECT_EQ(LVL_AllMallDoorsOpen(), 0);  // no doors at all
    const char* names[] = {"door a", "door b", "door c", "door d", "door e"};
    Bod* doors[5];
    for (int i = 0; i < 5; ++i)
        doors[i] = NamedStatic(i + 1, names[i], 0);
    EXPECT_EQ(LVL_AllMallDoorsOpen(), 1);
    // One door with param11 2 makes the answer 0; a network game does too.
    WH_Object(doors[2])->param11 = 2;
    EXPECT_EQ(LVL_AllMallDoorsOpen(), 0);
    WH_Object(doors[2])->param11 = 0;
    WH_SetNetworkGame(true, 0);
    EXPECT_EQ(LVL_AllMallDoorsOpen(), 0);
    WH_SetSinglePlayer();

    Bod* z = WH_MakeCharacter(BOD_CLASS_NPC, {-500, 0, 0}, 0.0f, 64.0f);
    CharacterControl* c = WH_Character(z);
    const struct {
        uint32_t surface;
        bool loaded;
        int walkable;
    } cases[] = {{1, true, 0}, {3, true, 1}, {1, false, 1}, {0, true, 0}, {9999, true, 0}};
    for (const auto& k : cases) {
        c->surface = k.surface;
        // Every texture gets flag 2, or none does.
        for (int t = 1; t <= g_Landscape->textureCount; ++t)
            g_Landscape->textures[t].flags = k.loaded ? 2u : 0u;
        EXPECT_EQ(LVL_IsWalkableMallSurface(z), k.walkable) << k.surface << " " << k.loaded;
    }
}

TEST_F(LevelContentTest, FinalZonesAnswerTheirCellAndTheOneBelow) {
    WH_EnterLevel(15);
    g_GameClock.nowMs = 5000;
    // The init runs at 5000 ms, the time the zone stamps start from.
    g_LevelInits[15]();
    // Word 4 stamps zones with word 4 and those with word 3, the cell below; every other zone
    // stays 0.
    LVL_Final1Zone(nullptr, 4);
    for (int i = 0; i < LVL_FINAL1_ZONES; ++i) {
        const bool hit = g_Final1.zoneWords[i] == 4 || g_Final1.zoneWords[i] == 3;
        EXPECT_EQ(g_Final1.zoneTimes[i], hit ? 5000 + kLvlFinal1ZoneDurationMs : 0) << i;
    }
    // The exit wins only once the tanks' static is open.
    size_t mark = WH_TraceMark();
    LVL_Final1Exit();
    EXPECT_EQ(Finishes(mark), 0);
}

// The security level's outer gate is listed on the floor 5 units along x from its corner: across
// a floor seam it moves to the other floor; with that point beyond the map's edge it keeps its
// surface and is listed nowhere new. Floors: x < 0 is surfaces 1-2, x > 0 surfaces 3-4.
TEST_F(LevelContentTest, SecurityGateIsListedOnTheFloorBesideItsCorner) {
    const struct {
        const char* name;
        float cornerX;
        bool startsRight, endsRight, listed;
    } cases[] = {{"corner just left of the seam", -3.0f, false, true, true},
                 {"corner right of the seam", 20.0f, true, true, true},
                 {"corner far left", -500.0f, false, false, true},
                 {"point beyond the map's edge", 998.0f, true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A one-unit wall at z -3 starting at the corner; it is object 1.
        WH_BuildLandscape({{-1000, -1000, 0, 1000, 0}, {0, -1000, 1000, 1000, 0}},
                          {{c.cornerX, -3, c.cornerX + 1, -3, 0, 200}});
        WH_EnterLevel(14);
        std::snprintf(g_Landscape->objects[1].name, LND_OBJECT_NAME_SIZE, "%s", "ext gate01");
        const Vec3 corner{c.cornerX, 0.0f, -3.0f};
        // The surface under the corner itself, before the init moves it.
        g_Landscape->objects[1].surface = LND_LocateSurface(0, &corner);
        ASSERT_EQ(g_Landscape->objects[1].surface >= 3, c.startsRight);
        // Every list is emptied so only the init's listing is counted.
        for (int32_t s = 1; s <= g_Landscape->surfaceCount; ++s)
            g_Landscape->surfaces[s].objectCount = 0;
        g_LevelInits[14]();
        const int32_t now = g_Landscape->objects[1].surface;
        ASSERT_GE(now, 1);
        EXPECT_EQ(now >= 3, c.endsRight);
        const LandscapeSurface& on = g_Landscape->surfaces[now];
        // Example: a corner at -3 gives 2 > 0, the right floor; -500 gives -495, the left; 998
        // gives 1003, beyond the edge at 1000, so the surface stays and nothing is listed.
        EXPECT_EQ(std::count(on.objectList, on.objectList + on.objectCount, uint16_t(1)), c.listed ? 1 : 0);
    }
    // Without the gate no surface list changes.
    WH_BuildLandscape({{-1000, -1000, 1000, 1000, 0}}, {{0, 0, 10, 0, 0, 200}});
    WH_EnterLevel(14);
    for (int32_t s = 1; s <= g_Landscape->surfaceCount; ++s)
        g_Landscape->surfaces[s].objectCount = 0;
    // Nothing named "ext gate01" exists here, so every count must stay 0.
    g_LevelInits[14]();
    for (int32_t s = 1; s <= g_Landscape->surfaceCount; ++s)
        EXPECT_EQ(g_Landscape->surfaces[s].objectCount, 0) << s;
}

TEST_F(LevelContentTest, PlacementListsEndAndStayWithinTheirCounts) {
    for (int level = 0; level < 17; ++level) {
        size_t capacity = 0;
        // capacity receives the list's length, the end entry included.
        const WOPlacement* list = LVL_PlacementList(level, &capacity);
        ASSERT_NE(list, nullptr) << level;
        ASSERT_GE(capacity, 1u);
        // The last entry ends the list; the entries before it number at most the level's placement
        // count.
        EXPECT_EQ(list[capacity - 1].type, WO_END_TYPE) << level;
        EXPECT_LE(capacity - 1, WO_LEVEL_PLACEMENT_COUNTS[level]) << level;
    }
    // Set to 7 to show an unknown level resets it to 0.
    size_t capacity = 7;
    EXPECT_EQ(LVL_PlacementList(17, &capacity), nullptr);
    EXPECT_EQ(capacity, 0u);
    // A null capacity is accepted for an unknown level.
    EXPECT_EQ(LVL_PlacementList(-1, nullptr), nullptr);
}

}  // namespace
