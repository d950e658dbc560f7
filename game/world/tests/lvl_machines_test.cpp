// The level machines: message 23's layout and the checks of values from other machines, the
// press's plates and the kill of whom it crushes, the grinder taking a character apart, fast
// machines catching who they pass between frames, the moving machine's timed travel, the energy
// tanks opening level 15's exit, and every machine standing still in a network game with traps off.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/game_clock.h"
#include "common/match.h"
#include "datakit/model_qkm.h"
#include "engine/landscape_query.h"
#include "engine/lnd.h"
#include "engine/mdl.h"
#include "net/msg.h"
#include "ui/gui.h"
#include "world/act_support.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/character.h"
#include "world/cmb.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "world/lvl_content.h"
#include "world/lvl_machines.h"
#include "world/lvl_placement.h"
#include "world/phy.h"
#include "world/wo.h"
#include "world/wo_create.h"
#include "world/wo_behaviour.h"
#include "world/wo_master.h"
#include "world/wo_types.h"
#include "world/world_label.h"
#include "world_fixture.h"

namespace {

class LevelMachinesTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_SetSinglePlayer();
    }
    static Bod* Place(const WOPlacement& record) {
        const WOPlacement list[] = {record, {WO_END_TYPE, 0, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0, nullptr, 0}};
        LVL_CreatePlacedObjects(list, 2);
        Bod* last = g_WorldBods.tail;
        return last;
    }
    static void Rename(int object, const char* name) {
        std::snprintf(g_Landscape->objects[object].name, LND_OBJECT_NAME_SIZE, "%s", name);
    }
    // Runs the world's bods for a number of frames of `ms` each.
    static void Run(int frames, int32_t ms = 20) {
        for (int i = 0; i < frames; ++i) {
            g_GameClock.previousMs = g_GameClock.nowMs;
            g_GameClock.nowMs += ms;
            g_GameClock.deltaMs = ms;
            g_GameClock.deltaSeconds = float(ms) * 0.001f;
            BOD_UpdateAll(&g_WorldBods);
        }
    }
};

TEST_F(LevelMachinesTest, GrinderMessageHasItsFortyFourBytes) {
    uint8_t m[LVL_GRINDER_MESSAGE_BYTES];
    LVL_WriteGrinderMessage(m, 1, 3, 0x0A0B0C0Du, Vec3{1.0f, 2.0f, -2.0f}, Vec3{0.5f, 0.0f, 100.0f});
    // Written out by hand from the layout: 23, player, index, pad, bone (little-endian), the
    // position, the velocity, three floats of 10.0.
    const uint8_t expected[LVL_GRINDER_MESSAGE_BYTES] = {
        0x17, 0x01, 0x03, 0x00, 0x0D, 0x0C, 0x0B, 0x0A,                                // 0-7
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xC0,        // 8-19
        0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x42,        // 20-31
        0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x20, 0x41,        // 32-43
    };
    EXPECT_EQ(std::memcmp(m, expected, sizeof expected), 0);
}

TEST_F(LevelMachinesTest, ReceivedGrinderValuesAreRangeChecked) {
    WH_AddModel(WH_Skinned("graphics\\models\\fourbones.qkm", {"head", "chest", "lthi", "rthi"}));
    Bod* victim = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, 0}, 0.0f, 64.0f);
    WH_GiveModel(victim, "graphics\\models\\fourbones.qkm");
    const CharacterControl* withModel = WH_Character(victim);
    CharacterControl noModel{};
    const struct {
        const char* what;
        int isPlayer, index;
        uint32_t bone;
        const CharacterControl* victim;
        int valid;
    } cases[] = {
        {"player 7, last bone", 1, 7, 3, withModel, 1},
        {"NPC 19", 0, 19, 0, withModel, 1},
        {"nobody (255)", 0, 255, 0, nullptr, 1},
        {"player 8", 1, 8, 0, withModel, 0},
        {"NPC 20", 0, 20, 0, withModel, 0},
        {"index 254", 0, 254, 0, nullptr, 0},
        {"negative index", 1, -1, 0, withModel, 0},
        {"bone = count", 1, 0, 4, withModel, 0},
        {"bone huge", 1, 0, 0xFFFFFFFFu, withModel, 0},
        {"bone with the sign bit", 0, 2, 0x80000000u, withModel, 0},
        {"victim without a model", 1, 0, 0, &noModel, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LVL_GrinderMessageValid(c.isPlayer, c.index, c.bone, c.victim), c.valid) << c.what;
}

TEST_F(LevelMachinesTest, RemoteMachineCallsTakeOnlyMachineValues) {
    for (int action : {50, 51, 57, 58, 59, 61, 63, 64, 65, 66, 69, 70})
        EXPECT_EQ(LVL_IsMachineAction(action), 1) << action;
    for (int action : {-1, 0, 49, 52, 60, 62, 67, 71, 100, 101, INT_MAX, INT_MIN})
        EXPECT_EQ(LVL_IsMachineAction(action), 0) << action;
    for (int state : {26, 34, 37, 43, 47, 50, 55, 69})
        EXPECT_EQ(LVL_IsMachineBehaviour(state), 1) << state;
    for (int state : {-1, 0, 25, 35, 36, 44, 46, 51, 54, 70, 255, INT_MAX, INT_MIN})
        EXPECT_EQ(LVL_IsMachineBehaviour(state), 0) << state;
}

// A machine action that another machine orders reaches a character that no machine holds here:
// without machine, model or AI record each runs without touching anything that is not there.
TEST_F(LevelMachinesTest, MachineActionsOnABareCharacterAreSafe) {
    using Handler = void (*)(Bod*, CharacterControl*);
    const Handler handlers[] = {ACT_LevelPullStart, ACT_LevelPull, ACT_GrinderTaken, ACT_GrinderShred,
                                ACT_MachineRelease, ACT_PullCatch, ACT_Crushed, ACT_FarmMachine,
                                ACT_DeadlyZone, ACT_SteerMachine, ACT_BlownUp, ACT_XRay};
    for (bool network : {false, true}) {
        if (network)
            WH_SetNetworkGame(false, 1);
        for (Handler h : handlers) {
            Bod* bod = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 0});
            CharacterControl* c = WH_Character(bod);
            c->machineBod = nullptr;
            for (int frame = 0; frame < 5; ++frame) {
                h(bod, c);
                g_GameClock.nowMs += 1000;
            }
        }
    }
}

TEST_F(LevelMachinesTest, PressPlatesFollowTheOpenFraction) {
    const struct {
        float f, upper, lower;
    } cases[] = {{0.0f, 30.0f, 380.0f}, {0.5f, 200.0f, 200.0f}, {1.0f, 370.0f, 20.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(LVL_PressUpperY(c.f), c.upper);
        EXPECT_FLOAT_EQ(LVL_PressLowerY(c.f), c.lower);
    }
}

TEST_F(LevelMachinesTest, PressClosesOpensAndCrushesWhoStandsInside) {
    WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {{0, 0, 10, 0, 0, 50}, {0, 500, 10, 500, 0, 50}});
    WH_EnterLevel(15);
    Rename(1, "press top");
    Rename(2, "press bottom");
    static constexpr LvlPressRecord kPress = {"press top", "press bottom", 0, 100, 0.002f, 100.0f, 100.0f};
    Place({151, 0, "press bottom", nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0, 59, &kPress, 0});
    Bod* victim = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 500}, 0.0f, 64.0f);
    WH_MakeCharacter(BOD_CLASS_NPC, {500, 0, 500}, 0.0f, 64.0f);  // outside the box
    const Vec3& upper = g_Landscape->vertices[g_Landscape->objects[1].positionRef].position;
    const Vec3& lower = g_Landscape->vertices[g_Landscape->objects[2].positionRef].position;
    size_t mark = WH_TraceMark();
    Run(16);  // the set-up, 100 ms of waiting, 200 ms of closing (f = 1)
    const std::vector<std::string> trace = WH_TraceSince(mark);
    EXPECT_EQ(WH_Calls(trace, "SND_PlayAt"), (std::vector<std::string>{"SND_PlayAt(0x110005,60)", "SND_PlayAt(0x110007,80)"}));
    EXPECT_EQ(WH_Calls(trace, "ACT_KillCharacter"),
              std::vector<std::string>{"ACT_KillCharacter(" + std::string(BOD_TraceLabel(victim)) + ",none,0,1)"});
    EXPECT_FLOAT_EQ(upper.y, 370.0f);
    EXPECT_FLOAT_EQ(lower.y, 20.0f);
    Run(30);  // opening at 0.002 per ms: 500 ms
    EXPECT_FLOAT_EQ(upper.y, 30.0f);
    EXPECT_FLOAT_EQ(lower.y, 380.0f);
}

// Whom the press crushes it kills as any kill does: what it carries falls out where it stood (a
// key card is not lost with it), a focus character steered by the player in single player is
// handed back to its AI, and the host or single player lays it out as a corpse (the dying state).
// In a network game the drop of a player's character is told with 'U'.
TEST_F(LevelMachinesTest, ThePressKillsWhomItCrushes) {
    enum Machine { kAlone, kHosting, kJoined };
    const struct {
        const char* what;
        Machine machine;
        bool controlEnds, corpse;
        size_t dropsTold;
    } cases[] = {
        {"single player", kAlone, true, true, 0},
        {"host", kHosting, false, true, 1},
        {"client", kJoined, false, false, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        WH_Reset();
        SetUp();
        if (k.machine != kAlone) {
            WH_SetNetworkGame(k.machine == kHosting, k.machine == kHosting ? 0 : 1);
            g_Match.settings.traps = 1;
        }
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {{0, 0, 10, 0, 0, 50}, {0, 500, 10, 500, 0, 50}});
        WH_EnterLevel(15);
        Rename(1, "press top");
        Rename(2, "press bottom");
        static constexpr LvlPressRecord kPress = {"press top", "press bottom", 0, 100, 0.002f, 100.0f, 100.0f};
        Place({151, 0, "press bottom", nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0, 59, &kPress, 0});
        Bod* victim = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, 500}, 0.0f, 64.0f);
        WH_SetPlayer(0, victim, 0);
        g_FocusBod = victim;
        g_DirectControl = 1;
        CharacterControl* c = WH_Character(victim);
        WorldObjectControl* card = nullptr;
        const Vec3 far{1500, 0, 1500};
        Bod* cardBod = WOCreateAt(&far, 0, WO_FIRST_CARD, nullptr, &card);
        ASSERT_NE(card, nullptr);
        card->where = WO_CARRIED;
        card->holder = victim;
        cardBod->active = 0;
        c->items[1] = {WO_FIRST_CARD, cardBod, 0};
        c->selectedSlot = 1;
        WH_ClearMessages();
        Run(16);  // the set-up, 100 ms of waiting, 200 ms of closing: crushed
        EXPECT_EQ(c->dead, 1);
        EXPECT_EQ(c->items[1].itemType, ACT_NO_ITEM) << "the card is no longer carried";
        EXPECT_EQ(card->where, WO_IN_WORLD) << "the card lies in the press";
        EXPECT_EQ(cardBod->active, 1u);
        EXPECT_NEAR(card->transform.m[9], 0.0f, 1.0f);
        EXPECT_NEAR(card->transform.m[11], 500.0f, 1.0f);
        EXPECT_EQ(APP_IsDirectControl(), k.controlEnds ? 0 : 1) << "the player steers it no longer";
        EXPECT_EQ(WH_Ai(victim)->state == AI_DYING, k.corpse) << "laid out as a corpse";
        size_t drops = 0;
        for (const WhMessage& m : WH_Messages())
            drops += !m.bytes.empty() && m.bytes[0] == 0x55 ? 1 : 0;
        EXPECT_EQ(drops, k.dropsTold) << "the drop told with 'U'";
    }
}

// The data kit's humanoid with one more bone without geometry, "belt_pos" (the last child of the
// root, so the bones stay in depth-first order), beside its own two, "hold_pos" and "back_pos".
void WriteBeltedBody(const std::string& gamePath) {
    dk::QkmModel m = dk::QkmHumanoid();
    dk::QkmBone belt;
    belt.number = int32_t(m.bones.size());
    belt.name = "belt_pos";
    belt.keys.assign(size_t(m.frameCount), dk::QkmKey{});
    m.bones.front().children.push_back(belt.number);
    m.bones.push_back(belt);
    dk::QkmComputeBoxes(&m);
    std::string file = gamePath;
    std::replace(file.begin(), file.end(), '\\', '/');
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    ASSERT_TRUE(dk::WriteQkm(file, m));
}

// The grinder throws out every bone of the body that has geometry, one every 500 to 700 ms, each
// with the part sound and message 23, and kills the victim when none is left. Bones without
// geometry (the two place markers and a third under another name) cost no turn: nothing is
// thrown for them, nothing sounds and nothing is told.
TEST_F(LevelMachinesTest, GrinderThrowsOutEveryPartThenKills) {
    WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {});
    WH_EnterLevel(2);
    WH_SetNetworkGame(true, 0);
    g_Match.settings.traps = 1;
    const char* const kBody = "graphics\\models\\belted.qkm";
    WriteBeltedBody(kBody);
    Bod* victim = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 0}, 0.0f, 64.0f);
    WH_GiveModel(victim, kBody);
    WH_SetNpc(3, victim);
    CharacterControl* c = WH_Character(victim);
    ASSERT_NE(c->instance, nullptr);
    ASSERT_EQ(MDL_FindBone(c->instance, "belt_pos"), 18);
    std::vector<std::string> parts;  // the bones with geometry, as WOSpawnFromModel names them
    for (int i = 0, n = MDL_GetBoneCount(c->instance); i < n; ++i)
        if (c->instance->model.skinned->bones[i].faceCount > 0)
            parts.push_back(std::to_string(i));
    ASSERT_EQ(parts.size(), 16u) << "all but the three markers";
    static constexpr LvlGrinderRecord kGrinder = {{0, 0, 0}, 0.0f, 100.0f, {0, 100, 0}, {0, 200, 0}};
    Bod* machine = WH_MakeObject(BOD_CLASS_PLACED, 142, {0, 0, 0});
    WH_Object(machine)->param10 = &kGrinder;
    c->machineBod = machine;
    c->timer = g_GameClock.nowMs;
    WH_ClearMessages();
    const size_t mark = WH_TraceMark();
    int32_t last = g_GameClock.nowMs;
    std::vector<int32_t> gaps;
    c->head.action = 58;
    for (int frame = 0; frame < 2000 && c->head.action == 58; ++frame) {
        const size_t before = WH_Calls(WH_TraceSince(mark), "WOSpawnFromModel").size();
        ACT_GrinderShred(victim, c);
        if (WH_Calls(WH_TraceSince(mark), "WOSpawnFromModel").size() != before) {
            gaps.push_back(g_GameClock.nowMs - last);
            last = g_GameClock.nowMs;
        }
        g_GameClock.nowMs += 10;
    }
    const std::vector<std::string> trace = WH_TraceSince(mark);
    std::vector<std::string> thrown;
    for (const std::string& call : WH_Calls(trace, "WOSpawnFromModel"))
        thrown.push_back(call.substr(call.find('(') + 1, call.find(',') - call.find('(') - 1));
    std::sort(thrown.begin(), thrown.end());
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(thrown, parts) << "every bone with geometry once, no marker";
    size_t pieces = 0;
    for (Bod* b = g_WorldBods.head; b; b = b->next)
        pieces += b->classMask == CMB_PIECE_CLASS ? 1 : 0;
    EXPECT_EQ(pieces, parts.size()) << "each turn throws a piece";
    EXPECT_EQ(WH_Calls(trace, "SND_PlayAt(0x40007").size(), parts.size());
    EXPECT_EQ(WH_Calls(trace, "ACT_KillCharacter"),
              std::vector<std::string>{"ACT_KillCharacter(" + std::string(BOD_TraceLabel(victim)) + ",none,0,1)"});
    for (size_t i = 1; i < gaps.size(); ++i) {
        EXPECT_GE(gaps[i], 500);
        EXPECT_LT(gaps[i], 710);
    }
    ASSERT_EQ(WH_Messages().size(), parts.size());
    for (const WhMessage& m : WH_Messages()) {
        ASSERT_EQ(m.bytes.size(), size_t(LVL_GRINDER_MESSAGE_BYTES));
        EXPECT_EQ(m.bytes[0], 23);
        EXPECT_EQ(m.bytes[1], 0);
        EXPECT_EQ(m.bytes[2], 3);
    }
}

// A machine moving so fast that it passes a character between two frames still catches it:
// the character on its way is handed to the machine's pickup callback; one beside its way is not.
TEST_F(LevelMachinesTest, AFastMachineCatchesWhoItPassesBetweenFrames) {
    struct Case {
        const char* what;
        uint32_t behaviour;  // 47: crushing block along +z, 37: moving machine along +x
        float speed;         // units a second
        Vec3 at;             // the character, the machine starting at the origin
        bool caught;
    };
    const Case cases[] = {
        // The sweep traces from the character's position: here level with the middle of the
        // block, which sits on the ground (its cube 80 high), and level with the machine body's
        // trunk, as its thin swinging legs leave gaps at the ground.
        {"block, slow, on its way", 47, 500.0f, {10, 40, 300}, true},
        {"block, 500 a frame, on its way", 47, 25000.0f, {10, 40, 300}, true},
        {"block, 500 a frame, beside its way", 47, 25000.0f, {400, 40, 300}, false},
        {"machine, 500 a frame, on its way", 37, 25000.0f, {300, 110, 0}, true},
        {"machine, 500 a frame, beside its way", 37, 25000.0f, {300, 110, 400}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WH_Reset();
        WH_SetSinglePlayer();
        WH_BuildLandscape({{-5000, -5000, 20000, 20000, 0}}, {});
        WH_EnterLevel(k.behaviour == 47 ? 1 : 2);
        WH_AddModel(WH_Rigid("graphics\\models\\town\\roadrolr.qmd", 40.0f));
        WH_WriteMachineBody("graphics\\models\\farm\\combine3.qkm");
        WH_WriteCharacterBody("graphics\\models\\female.qkm");
        const LvlCrusherRecord crusher = {{0, 0, 0}, {0, 0, k.speed}, 10.0f};
        const LvlGrinderRecord grinder = {{0, 0, 0}, k.speed, 10.0f, {0, 0, 0}, {0, 0, 0}};
        const bool block = k.behaviour == 47;
        Bod* machine = Place({block ? 141u : 142u, 0, nullptr, nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0,
                              k.behaviour, block ? static_cast<const void*>(&crusher) : &grinder, 0});
        ASSERT_NE(WH_Object(machine)->instance, nullptr);
        Bod* victim = WH_MakeCharacter(BOD_CLASS_NPC, k.at, 0.0f, 64.0f);
        WH_GiveModel(victim, "graphics\\models\\female.qkm");
        const size_t mark = WH_TraceMark();
        Run(block ? 40 : 4);
        const std::string touch = "WOPickupOnTouch(" + std::string(BOD_TraceLabel(victim)) + ",";
        EXPECT_EQ(!WH_Calls(WH_TraceSince(mark), touch).empty(), k.caught);
    }
}

// The moving machine turns back after the record's seconds of travel, whatever its speed.
TEST_F(LevelMachinesTest, TheMovingMachineTurnsBackAfterItsTravelSeconds) {
    for (const float speed : {50.0f, 200.0f}) {
        SCOPED_TRACE(speed);
        WH_Reset();
        WH_SetSinglePlayer();
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {});
        WH_EnterLevel(2);
        const LvlGrinderRecord grinder = {{0, 0, 0}, speed, 1.0f, {0, 0, 0}, {0, 0, 0}};
        Bod* machine = Place({142, 0, nullptr, nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0, 37, &grinder, 0});
        Run(1);  // the set-up puts it at home
        float farthest = 0.0f;
        for (int frame = 0; frame < 100; ++frame) {  // 2 s of 20 ms frames
            Run(1);
            farthest = std::max(farthest, BOD_PositionOf(WH_Object(machine)).x);
        }
        // Within a frame or two: the frame seconds add up to 1 s give or take a rounding.
        EXPECT_NEAR(farthest, speed * 1.0f, speed * 0.041f);
        EXPECT_NEAR(BOD_PositionOf(WH_Object(machine)).x, 0.0f, speed * 0.041f) << "back home after 2 s";
    }
}

TEST_F(LevelMachinesTest, SeventhTankOpensTheExitAndWinsTheLevel) {
    std::vector<WhWall> walls;
    for (int i = 0; i < 9; ++i)
        walls.push_back({float(i * 100), 500, float(i * 100 + 10), 500, 0, 100});
    WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, walls);
    WH_EnterLevel(15);
    for (int i = 0; i < 9; ++i)
        Rename(i + 1, (std::string("energy") + char('1' + i)).c_str());
    static constexpr LvlEnergyRecord kTanks = {{"energy1", "energy2", "energy3", "energy4", "energy5", "energy6",
                                                "energy7", "energy8", "energy9"}};
    Bod* tanks = Place({151, 0, "energy1", nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0, 61, &kTanks, 0});
    Run(1);  // the set-up
    EXPECT_EQ(g_Final1ExitStatic, tanks);
    for (int i = 1; i <= 6; ++i)
        g_Landscape->objects[i].active = 0;
    size_t mark = WH_TraceMark();
    Run(30);
    EXPECT_EQ(WH_Object(tanks)->param11, 0u);
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "EXP_Spawn").size(), 12u);
    g_Landscape->objects[7].active = 0;
    mark = WH_TraceMark();
    Run(30);
    EXPECT_EQ(WH_Object(tanks)->param11, 1u);
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "SND_PlayAt"), std::vector<std::string>{"SND_PlayAt(0x110009,70)"});
    mark = WH_TraceMark();
    LVL_Final1Exit();
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "LVL_FinishLevel"), std::vector<std::string>{"LVL_FinishLevel(1,15)"});
}

TEST_F(LevelMachinesTest, XrayFloorTakesALivingCharacterUnlessSwitchedOff) {
    WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {{0, 500, 20, 500, 0, 50}});
    WH_EnterLevel(12);
    Rename(1, "xrayswitch");
    Bod* sw = Place({151, 26, "xrayswitch", nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0, 0, nullptr, 0});
    g_Hospital.xraySwitch = sw;
    Bod* a = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 0}, 0.0f, 64.0f);
    Bod* dead = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 0}, 0.0f, 0.0f);
    size_t mark = WH_TraceMark();
    LVL_XrayFloor(a);
    LVL_XrayFloor(a);  // already in the x-ray: once only
    LVL_XrayFloor(dead);
    EXPECT_EQ(WH_Character(a)->head.action, 70);
    EXPECT_NE(WH_Character(dead)->head.action, 70);
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "SND_Play("), (std::vector<std::string>{"SND_Play(0x1000C)", "SND_Play(0xE0001)"}));
    g_GameClock.nowMs += 1999;
    ACT_XRay(a, WH_Character(a));
    EXPECT_EQ(WH_Character(a)->head.action, 70);
    g_GameClock.nowMs += 1;
    mark = WH_TraceMark();
    ACT_XRay(a, WH_Character(a));
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "ACT_KillCharacter"),
              std::vector<std::string>{"ACT_KillCharacter(" + std::string(BOD_TraceLabel(a)) + ",none,2,1)"});
    // Switched off: nobody else is taken.
    WH_Object(sw)->param11 = 1;
    Bod* b = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 0}, 0.0f, 64.0f);
    LVL_XrayFloor(b);
    EXPECT_NE(WH_Character(b)->head.action, 70);
}

TEST_F(LevelMachinesTest, NetworkGameWithTrapsOffMovesNothing) {
    WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {{0, 0, 10, 0, 0, 50}, {0, 500, 10, 500, 0, 50}});
    WH_EnterLevel(15);
    WH_SetNetworkGame(true, 0);
    g_Match.settings.traps = 0;
    Rename(1, "press top");
    Rename(2, "press bottom");
    static constexpr LvlPressRecord kPress = {"press top", "press bottom", 0, 100, 0.002f, 100.0f, 100.0f};
    static constexpr LvlCrusherRecord kCrusher = {{300, 0, 300}, {0, 0, 150}, 2.0f};
    static constexpr LvlGrinderRecord kGrinder = {{-300, 0, -300}, 100.0f, 300.0f, {0, 0, 0}, {0, 0, 0}};
    Place({151, 0, "press bottom", nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0, 59, &kPress, 0});
    Bod* crusher = Place({141, 0, nullptr, nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0, 47, &kCrusher, 0});
    Bod* grinder = Place({142, 0, nullptr, nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0, 37, &kGrinder, 0});
    Bod* standing = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 500}, 0.0f, 64.0f);
    const size_t mark = WH_TraceMark();
    Run(1);  // the set-ups put each machine at its start
    const Vec3 upper = g_Landscape->vertices[g_Landscape->objects[1].positionRef].position;
    const Vec3 crusherAt = BOD_PositionOf(WH_Object(crusher));
    const Vec3 grinderAt = BOD_PositionOf(WH_Object(grinder));
    Run(999);
    const std::vector<std::string> trace = WH_TraceSince(mark);
    EXPECT_TRUE(WH_Calls(trace, "SND_").empty());
    EXPECT_TRUE(WH_Calls(trace, "ACT_KillCharacter").empty());
    EXPECT_EQ(WH_Ai(standing)->health, 64.0f);
    EXPECT_EQ(g_Landscape->vertices[g_Landscape->objects[1].positionRef].position.y, upper.y);
    EXPECT_EQ(BOD_PositionOf(WH_Object(crusher)).z, crusherAt.z);
    EXPECT_EQ(BOD_PositionOf(WH_Object(grinder)).x, grinderAt.x);
}

// Level 2's river sweeps a character into the deadly zone (65). On the host of a network game it
// dies there after 50 frames in a row (64 damage, death kind 2, action 10); in single player the
// zone alone hurts nobody.
TEST_F(LevelMachinesTest, FiftyFramesInTheDeadlyZoneKillOnTheHost) {
    for (const bool network : {true, false}) {
        SCOPED_TRACE(network ? "network host" : "single player");
        WH_Reset();
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0, "RIVER.BMP", "flow", 1.0f}}, {});
        WH_EnterLevel(2);
        if (network) {
            WH_SetNetworkGame(true, 0);
            g_Match.inLevel = 1;
        }
        WH_AddModel(WH_Skinned("graphics\\models\\walker.qkm", {"root"}));
        Bod* swept = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 0}, 0.0f, 64.0f);
        WH_GiveModel(swept, "graphics\\models\\walker.qkm");
        CharacterControl* c = WH_Character(swept);
        c->head.actionTable = g_ActionTable.data();  // the game's own actions
        const Vec3 at = BOD_PositionOf(c);
        c->surface = uint32_t(LND_LocateSurface(0, &at));
        c->head.action = 1;
        c->zoneFrames = 7;  // left over from an earlier stay
        PHY_MoveCharacter(swept);  // the step a walking character takes into the river
        ASSERT_EQ(c->head.action, 65) << "swept by the river";
        int frames = 0;
        while (frames < 100 && c->head.action == 65) {
            Run(1);
            ++frames;
        }
        if (network) {
            EXPECT_EQ(frames, 50);
            EXPECT_EQ(c->head.action, 10);
            EXPECT_FLOAT_EQ(WH_Ai(swept)->health, 0.0f);
        } else {
            EXPECT_EQ(c->head.action, 65);
            EXPECT_FLOAT_EQ(WH_Ai(swept)->health, 64.0f);
        }
    }
}

// Level 10's cable boat. Waiting, it rocks: its parts rise by the running sum of sin(phase), the
// phase stepping pi/32 a frame (highest half a turn in: cot(pi/64)). A gas-can holder's touch only
// unlocks it; the next touch boards it (boat 58, rider action 0). It turns to face its far end in
// 50 equal steps, then takes its parts across, turned with it and listed by the surfaces they
// come to lie on.
TEST_F(LevelMachinesTest, CableBoatBoardsTurnsAndCarriesItsParts) {
    constexpr float kPi = 3.14159265f;
    WH_BuildLandscape({{-2000, -2000, 750, 2000, 0}, {750, -2000, 2000, 2000, 0}},
                      {{300, 900, 320, 900, 0, 50}, {340, 900, 360, 900, 0, 50}, {380, 900, 400, 900, 0, 50}});
    WH_EnterLevel(10);
    Rename(1, "cable boat");
    Rename(2, "gas tank");
    Rename(3, "boat wheel");
    static constexpr LvlBoatRecord kBoat = {{{300, 0, 768}, {1200, 0, 768}}, {{300, 0, 600}, {1200, 0, 600}}};
    Bod* boatBod = Place({143, 0, nullptr, nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0, 50, &kBoat, 0});
    WorldObjectControl* boat = WH_Object(boatBod);
    const Vec3& part = g_Landscape->vertices[g_Landscape->objects[1].positionRef].position;
    const Vec3 partStart = part;
    Run(1);  // the set-up
    float highest = partStart.y;
    for (int i = 0; i < 64; ++i) {
        Run(1);
        highest = std::max(highest, part.y);
    }
    EXPECT_NEAR(highest - partStart.y, 1.0f / std::tan(kPi / 64.0f), 0.01f);
    EXPECT_NEAR(part.y, partStart.y, 0.01f) << "a whole rocking turn rises and falls back";

    Bod* riderBod = WH_MakeCharacter(BOD_CLASS_PLAYER, {300, 0, 650}, 0.0f, 64.0f);
    CharacterControl* rider = WH_Character(riderBod);
    rider->items[1].itemType = 23;
    rider->selectedSlot = 1;
    rider->head.action = 18;
    ASSERT_NE(boat->onPickup, nullptr);
    EXPECT_EQ(boat->onPickup(riderBod, boatBod), 1);
    Run(2);
    EXPECT_EQ(boat->head.action, 56) << "unlocking only unlocks";
    EXPECT_EQ(rider->head.action, 18);
    EXPECT_EQ(BOD_PositionOf(boat).x, 300.0f);

    EXPECT_EQ(boat->onPickup(riderBod, boatBod), 1);
    EXPECT_EQ(boat->head.action, 58);
    EXPECT_EQ(rider->head.action, 0);
    const float turned = boat->heading;
    Run(50);
    EXPECT_NEAR(boat->heading, kPi / 2.0f, 1e-4f) << "from " << turned;
    EXPECT_EQ(BOD_PositionOf(boat).x, 300.0f) << "not yet under way";
    // Its offset (0, 0, 132) from the boat, turned by pi/2.
    EXPECT_NEAR(part.x, 300.0f + 132.0f, 0.01f);
    EXPECT_NEAR(part.z, 768.0f, 0.01f);

    Run(31);  // 900 units at 30 a frame
    EXPECT_EQ(boat->head.action, 57);
    EXPECT_EQ(BOD_PositionOf(boat).x, 1200.0f);
    EXPECT_NEAR(part.x, 1332.0f, 0.01f);
    const auto lists = [](const Vec3& at, int object) {
        const int32_t s = LND_LocateSurface(0, &at);
        const LandscapeSurface& surface = g_Landscape->surfaces[s];
        return std::count(surface.objectList, surface.objectList + surface.objectCount, object) > 0;
    };
    EXPECT_TRUE(lists(part, 1)) << "the surface it lies on now lists it";
    EXPECT_FALSE(lists(partStart, 1)) << "the one it left does not";
}

}  // namespace

// On the host of a network game the farm's machine (64) and the turbine (51) blow their victim
// apart where every machine sees it: the host broadcasts the gib (message 0x14 with its two
// velocities), and a client's receiver, handed those bytes, blows the same character apart.
TEST_F(LevelMachinesTest, TrapGibsReachTheOtherMachines) {
    struct Case {
        const char* name;
        int action;
        Vec3 at;
    };
    const Case cases[] = {
        {"farm machine", 64, {0, 0, 0}},
        {"turbine pull past the turbine", 51, {9870, 0, 7000}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WH_Reset();
        WH_BuildLandscape({{-2000, -2000, 12000, 12000, 0}}, {});
        WH_EnterLevel(k.action == 51 ? 9 : 2);
        WH_SetNetworkGame(true, 0);
        g_Match.inLevel = 1;
        g_Match.settings.traps = 1;
        WH_AddModel(WH_Skinned("graphics\\models\\threebones.qkm", {"root", "head", "arm"}));
        Bod* victim = WH_MakeCharacter(BOD_CLASS_NPC, k.at, 3.14159265f, 64.0f);
        WH_GiveModel(victim, "graphics\\models\\threebones.qkm");
        WH_SetNpc(4, victim);
        WH_ClearMessages();
        CharacterControl* c = WH_Character(victim);
        c->head.action = k.action;
        if (k.action == 51)
            ACT_LevelPull(victim, c);
        else
            ACT_FarmMachine(victim, c);
        EXPECT_EQ(victim->active, 0);
        std::vector<uint8_t> gib;
        for (const WhMessage& m : WH_Messages())
            if (!m.bytes.empty() && m.bytes[0] == 0x14)
                gib = m.bytes;
        ASSERT_FALSE(gib.empty()) << "no gib message broadcast";
        EXPECT_EQ(gib[1], 0);  // an NPC
        EXPECT_EQ(gib[2], 4);  // its slot

        // The client: the same character, whole again, takes the host's message.
        WH_SetHostRole(false);
        victim->active = 1;
        MSG_RebuildFrameCache();
        const size_t mark = WH_TraceMark();
        MSG_Receive(1, 0, gib.data(), int(gib.size()));
        EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "CMB_GibCharacterAt").size(), 1u);
        EXPECT_EQ(victim->active, 0);
    }
}

namespace {

constexpr float kMachinePi = 3.14159265f;

// The world object a machine made: its class carries the spawned bit beside the object's.
Bod* SpawnedObject() {
    for (Bod* b = g_WorldBods.head; b; b = b->next)
        if (b->classMask == BOD_CLASS_PLACED && b->hook && BOD_ObjectOf(b) && BOD_ObjectOf(b)->spawned)
            return b;
    return nullptr;
}

}  // namespace

// The power-driven spawner makes the record's object at the machine's reference vertex plus the
// record's offset turned by its angle, above the ground where the machine stands high, with the
// record's model, and its heading and velocity turned the same way. It makes what the record
// names: a type whose own model file is missing wears the record's model, and a type that a
// network game never places on the ground comes out all the same once traps are on.
TEST_F(LevelMachinesTest, TheSpawnerMakesItsObjectAtItsOffset) {
    const struct {
        const char* what;
        bool network;
        uint32_t type, model;
    } cases[] = {
        {"a brick", false, 8, 8},
        {"a type without a model of its own", false, 9, 8},
        {"dynamite in a network game with traps on", true, 20, 20},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        WH_Reset();
        SetUp();
        if (k.network) {
            WH_SetNetworkGame(true, 0);
            g_Match.settings.traps = 1;
        }
        // The generator's reference vertex 300 above the floor.
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {{0, 0, 20, 0, 300, 350}});
        WH_EnterLevel(14);
        LVL_ResetSwitchFlags();
        Rename(1, "generator");
        WH_AddModel(WH_Rigid(WO_TypeModelFile(k.model), 20.0f));
        // State 0: the object stays where it was made, so that the place can be read.
        const LvlSpawnerRecord r = {{k.model, 27}, 0, 1000, {0.0f, 120.0f, 80.0f}, kMachinePi / 2.0f, k.type,
                                    {0, 0}, {{0.0f, 300.0f, 200.0f}, {0.0f, 0.0f, 0.0f}}, 0.0f,
                                    {0x1000c, 0x1000c}, 23, 0, 0, {nullptr, nullptr}};
        Place({151, 33, "generator", nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0, 31, &r, 0});
        Run(1);  // the set-up
        ASSERT_EQ(SpawnedObject(), nullptr);
        Run(50);  // its interval
        Bod* made = SpawnedObject();
        if (!made) {
            ADD_FAILURE() << "nothing made";
            continue;
        }
        const WorldObjectControl* o = WH_Object(made);
        EXPECT_EQ(o->head.firstWord, k.type);
        EXPECT_NE(o->instance, nullptr) << "the record's model";
        const Vec3 at = BOD_PositionOf(o);
        // The offset (0, 120, 80) turned by pi/2 about y: 80 along x.
        EXPECT_NEAR(at.x, 80.0f, 0.01f);
        EXPECT_NEAR(at.y, 420.0f, 0.01f);
        EXPECT_NEAR(at.z, 0.0f, 0.01f);
        EXPECT_NEAR(o->velocity[0], 200.0f, 0.01f);
        EXPECT_NEAR(o->velocity[1], 300.0f, 0.01f);
        EXPECT_NEAR(o->velocity[2], 0.0f, 0.01f);
        // Turned by the record's angle as it is drawn: its heading, and its body's x axis turned
        // from +x to -z.
        EXPECT_NEAR(o->heading, kMachinePi / 2.0f, 1e-4f);
        EXPECT_NEAR(o->transform.m[0], 0.0f, 1e-4f);
        EXPECT_NEAR(o->transform.m[2], -1.0f, 1e-4f);
        EXPECT_NE(o->netId, WO_NO_NET_ID) << "a number for the game messages";
    }
}

// A character the crushing block knocks down (on its way out, behind it; on its way back, ahead of
// it) collapses facing across the block's way: its body is turned to the block's heading -/+ pi/2,
// and stays so while the block crushes it.
TEST_F(LevelMachinesTest, TheCrushingBlockTurnsWhomItKnocksDown) {
    const struct {
        const char* what;
        bool back;
        float x;           // the character's x, the block's way running along z at x 0
        float expected;    // the body's heading
    } cases[] = {
        {"going out", false, -260.0f, 3.0f * kMachinePi / 2.0f},
        {"coming back", true, 260.0f, kMachinePi / 2.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        WH_Reset();
        SetUp();
        WH_BuildLandscape({{-3000, -3000, 3000, 3000, 0}}, {});
        WH_EnterLevel(1);
        WH_WriteCube("graphics\\models\\town\\roadrolr.qmd", 160.0f, false);
        WH_WriteCharacterBody("graphics\\models\\female.qkm");
        static constexpr LvlCrusherRecord kBlock = {{0, 0, 0}, {0, 0, 150}, 1.0f};
        Bod* block = Place({141, 0, nullptr, nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0, 47, &kBlock, 0});
        Run(1);  // the set-up
        if (k.back) {
            for (int i = 0; i < 100 && WH_Object(block)->head.action != 49; ++i)
                Run(1);
            ASSERT_EQ(WH_Object(block)->head.action, 49);
        }
        const Vec3 at = BOD_PositionOf(WH_Object(block));
        Bod* victim = WH_MakeCharacter(BOD_CLASS_NPC, {k.x, 0.0f, at.z}, 0.0f, 64.0f);
        WH_GiveModel(victim, "graphics\\models\\female.qkm");
        CharacterControl* c = WH_Character(victim);
        c->head.actionTable = g_ActionTable.data();
        Run(1);
        ASSERT_EQ(c->head.action, 63) << "knocked down";
        Run(10);
        EXPECT_NEAR(c->transform.m[6], std::sin(k.expected), 1e-4f);
        EXPECT_NEAR(c->transform.m[8], std::cos(k.expected), 1e-4f);
    }
}

// On a client the host's player lies dead in the death animation the host gave it (its health 0
// from the host; only the host runs the dying, so the copy is neither dead nor dying here), where
// the crushing block runs into it. The block leaves the body as it lies: it steps back no living
// character here (a client deals no damage), and a corpse that it stood up into "step back" stayed
// so for good, while the host drew it collapsed and sent its animation no more.
TEST_F(LevelMachinesTest, TheCrushingBlockLeavesADeadPlayerLyingOnAClient) {
    WH_BuildLandscape({{-3000, -3000, 3000, 3000, 0}}, {});
    WH_EnterLevel(1);
    WH_SetNetworkGame(false, 1, 2);
    g_Match.settings.traps = 1;
    WH_WriteCube("graphics\\models\\town\\roadrolr.qmd", 160.0f, false);
    WH_WriteCharacterBody("graphics\\models\\female.qkm");
    static constexpr LvlCrusherRecord kBlock = {{0, 0, 0}, {0, 0, 150}, 1.0f};
    Bod* block = Place({141, 0, nullptr, nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0, 47, &kBlock, 0});
    Run(1);  // the set-up
    const Vec3 at = BOD_PositionOf(WH_Object(block));
    Bod* body = WH_MakeCharacter(BOD_CLASS_PLAYER, {at.x + 40.0f, 0.0f, at.z + 60.0f}, 0.0f, 0.0f);
    WH_GiveModel(body, "graphics\\models\\female.qkm");
    CharacterControl* c = WH_Character(body);
    c->head.actionTable = g_ActionTable.data();
    c->playerId = 0;  // the host's player
    ACT_Play(c, "collapse", 0);
    ASSERT_TRUE(ACT_IsPlaying(c, "collapse"));
    const int32_t collapse = c->instance->animation;
    const uint32_t action = c->head.action;
    Run(10);
    EXPECT_EQ(c->instance->animation, collapse) << "the body lies as the host drew it";
    EXPECT_EQ(c->head.action, action);
}

// A catch stops the moving machine: it stands where it caught its victim from then on (its
// catch sound ends after 10 s, the machine does not go on), and whoever touches it while it
// stands is dealt with as any touch: a second character walking in ahead of it is caught too.
TEST_F(LevelMachinesTest, TheMovingMachineStandsAfterACatch) {
    WH_BuildLandscape({{-3000, -3000, 3000, 3000, 0}}, {});
    WH_EnterLevel(2);
    WH_WriteMachineBody("graphics\\models\\farm\\combine3.qkm");
    WH_WriteCharacterBody("graphics\\models\\female.qkm");
    static constexpr LvlGrinderRecord kGrinder = {{0, 0, 0}, 100.0f, 100.0f, {0, 0, 0}, {0, 0, 0}};
    Bod* machine = Place({142, 0, nullptr, nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0, 37, &kGrinder, 0});
    WorldObjectControl* m = WH_Object(machine);
    Run(1);  // the set-up
    const auto walkIn = [](float x) {
        Bod* b = WH_MakeCharacter(BOD_CLASS_NPC, {x, 0, 0}, 0.0f, 64.0f);
        WH_GiveModel(b, "graphics\\models\\female.qkm");
        WH_Character(b)->head.actionTable = g_ActionTable.data();
        return WH_Character(b);
    };
    const auto caught = [](const CharacterControl* c) {
        return c->head.action == 57 || c->head.action == 58;
    };
    const CharacterControl* first = walkIn(BOD_PositionOf(m).x + 80.0f);
    Run(1);
    ASSERT_TRUE(caught(first)) << first->head.action;
    ASSERT_EQ(m->param11, 1u);
    const Vec3 stopped = BOD_PositionOf(m);
    Run(250);  // 5 s: the first is being taken apart
    const CharacterControl* second = walkIn(stopped.x + 80.0f);
    Run(1);
    EXPECT_TRUE(caught(second)) << "the second is caught too: " << second->head.action;
    Run(600);  // 12 s more: the catch sound has ended
    EXPECT_EQ(m->param11, 1u) << "the catch holds";
    EXPECT_EQ(BOD_PositionOf(m).x, stopped.x) << "the machine goes on no more";
}

// The two-way controllers move their object with the door legs: 64 sends it out (the machine's
// sound 0x80001 at the object) along the legs to its open place, 65 brings it back (0x1000f) to
// where it was; a record with a leg across goes across first. The object moves as a door does,
// so the surfaces under it list it where it comes to stand. A switch (used twice: on, then off)
// gives it the two states.
TEST_F(LevelMachinesTest, TheTwoWayControllersMoveTheirObjectAlongTheDoorLegs) {
    const struct {
        const char* what;
        WODoorRecord record;
        Vec3 middle, open;  // from the closed place (200, 0, 200)
    } cases[] = {
        {"along only", {0.0f, 300.0f, 0.0f, 100.0f}, {200, 0, 200}, {200, 0, 500}},
        {"across, then along", {0.0f, 300.0f, 100.0f, 100.0f}, {300, 0, 200}, {300, 0, 500}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        WH_Reset();
        SetUp();
        WH_BuildLandscape({{-2000, -2000, 2000, 400, 0}, {-2000, 400, 2000, 2000, 0}},
                          {{200, 200, 220, 200, 0, 50}, {-500, -500, -480, -500, 0, 50}});
        WH_EnterLevel(6);
        Rename(1, "lift");
        Rename(2, "lift switch");
        Bod* lift = Place({151, 0, "lift", nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0, 0, &k.record, 0});
        Place({151, 14, "lift switch", nullptr, WO_NO_TYPE, "lift", 64, "lift", 65, 0, nullptr, 0});
        BOD_LinkLevelObjects();
        WorldObjectControl* c = WH_Object(lift);
        Bod* user = WH_MakeCharacter(BOD_CLASS_PLAYER, {-500, 0, -400}, 0.0f, 64.0f);
        const Vec3& ref = g_Landscape->vertices[g_Landscape->objects[1].positionRef].position;
        const auto lists = [](const Vec3& at) {
            const int32_t s = LND_LocateSurface(0, &at);
            const LandscapeSurface& surface = g_Landscape->surfaces[s];
            return std::count(surface.objectList, surface.objectList + surface.objectCount, 1) > 0;
        };
        Run(1);
        size_t mark = WH_TraceMark();
        ASSERT_EQ(WOUseStatic(2, user), 1);  // on: the lift gets 64
        bool leftMiddleAlong = true;
        for (int i = 0; i < 300; ++i) {
            Run(1);
            if (ref.z > 200.01f && std::fabs(ref.x - k.middle.x) > 0.01f)
                leftMiddleAlong = false;
        }
        EXPECT_TRUE(leftMiddleAlong) << "along only from the middle";
        EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "SND_PlayOnObject(").size(), 1u);
        EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "SND_PlayOnObject(" + std::string(BOD_TraceLabel(lift)) + ",0x80001,").size(), 1u);
        EXPECT_EQ(c->param11, 2u) << "out";
        EXPECT_NEAR(ref.x, k.open.x, 1e-3f);
        EXPECT_NEAR(ref.z, k.open.z, 1e-3f);
        EXPECT_TRUE(lists(k.open)) << "listed where it stands";
        EXPECT_FALSE(lists(Vec3{200, 0, 200})) << "not where it left";
        mark = WH_TraceMark();
        ASSERT_EQ(WOUseStatic(2, user), 1);  // off: the lift gets 65
        for (int i = 0; i < 300; ++i)
            Run(1);
        EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "SND_Play(0x1000F)").size(), 1u);
        EXPECT_EQ(c->param11, 0u) << "back";
        EXPECT_NEAR(ref.x, 200.0f, 1e-3f);
        EXPECT_NEAR(ref.z, 200.0f, 1e-3f);
    }
}

// The cement mixer turns the drum of the static it is linked to, not its own landscape object.
TEST_F(LevelMachinesTest, TheMixerTurnsTheDrumOfItsLinkedStatic) {
    WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}},
                      {{0, 0, 20, 0, 0, 50}, {300, 0, 320, 0, 0, 50}, {600, 0, 620, 0, 0, 50}});
    WH_EnterLevel(1);
    Rename(1, "mixer");
    Rename(2, "mixer drum");
    Rename(3, "cement pour");
    static constexpr LvlMixerRecord kMixer = {0.5f, 0.6f, 2.0f, {0, 0, 0}, {0, 0, 0}, {0, -1, 0}, "cement pour",
                                              40.0f, 10.0f};
    Bod* mixer = Place({151, 40, "mixer", "mixer drum", WO_NO_TYPE, nullptr, 0, nullptr, 0, 39, &kMixer, 0});
    Place({151, 0, "mixer drum", nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0, 0, nullptr, 0});
    BOD_LinkLevelObjects();
    Run(1);  // the set-up
    BOD_RunBehaviour(mixer, 40);  // used: the drum starts turning
    EXPECT_EQ(g_Landscape->objects[2].spinMode, 1) << "the linked static's drum turns";
    EXPECT_FLOAT_EQ(g_Landscape->objects[2].angle.z, 0.5f);
    EXPECT_EQ(g_Landscape->objects[1].spinMode, 0) << "the mixer's own object stands";
}

// The rider stands in the boat and touches it every frame of the crossing. Those touches change
// nothing: the boat turns once, in its 50 frames, sets off and arrives, and its sound starts once.
TEST_F(LevelMachinesTest, TheRidersTouchesDoNotHoldTheBoat) {
    WH_BuildLandscape({{-2000, -2000, 750, 2000, 0}, {750, -2000, 2000, 2000, 0}},
                      {{300, 900, 320, 900, 0, 50}, {340, 900, 360, 900, 0, 50}, {380, 900, 400, 900, 0, 50}});
    WH_EnterLevel(10);
    Rename(1, "cable boat");
    Rename(2, "gas tank");
    Rename(3, "boat wheel");
    WH_WriteCube(WO_TypeModelFile(143), 40.0f, false);
    WH_WriteCharacterBody("graphics\\models\\female.qkm");
    static constexpr LvlBoatRecord kBoat = {{{300, 0, 768}, {1200, 0, 768}}, {{300, 0, 600}, {1200, 0, 600}}};
    Bod* boatBod = Place({143, 0, nullptr, nullptr, WO_NO_TYPE, nullptr, 0, nullptr, 0, 50, &kBoat, 0});
    WorldObjectControl* boat = WH_Object(boatBod);
    Bod* riderBod = WH_MakeCharacter(BOD_CLASS_PLAYER, {310, 0, 768}, 0.0f, 64.0f);
    WH_GiveModel(riderBod, "graphics\\models\\female.qkm");
    CharacterControl* rider = WH_Character(riderBod);
    rider->items[1].itemType = 23;
    rider->selectedSlot = 1;
    Run(1);  // the set-up; the gas can's touch unlocks it
    const size_t mark = WH_TraceMark();
    Run(1);  // the next touch boards it
    ASSERT_EQ(boat->head.action, 58);
    int frames = 0;
    while (frames < 200 && boat->head.action == 58) {
        Run(1);
        ++frames;
    }
    const std::vector<std::string> trace = WH_TraceSince(mark);
    const std::string touch = "WOPickupOnTouch(" + std::string(BOD_TraceLabel(riderBod)) + ",";
    EXPECT_GT(WH_Calls(trace, touch).size(), 50u) << "the rider touches the boat all the way";
    EXPECT_EQ(frames, 50 + 30) << "turned in 50 frames, across at 30 a frame";
    EXPECT_EQ(boat->head.action, 57);
    EXPECT_EQ(BOD_PositionOf(boat).x, 1200.0f);
    EXPECT_EQ(WH_Calls(trace, "SND_PlayOnObject(").size(), 1u) << "its sound starts once";
}
