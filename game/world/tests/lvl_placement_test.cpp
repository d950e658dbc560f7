// Placed objects from a level's placement list: world objects and statics with their classes,
// models, landscape objects and copied words; a missing landscape object reported; and lists that
// lie (no end record, unknown types, out-of-range states, missing names) creating nothing they
// should not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/calltrace.h"
#include "engine/lnd_material.h"
#include "engine/mdl.h"
#include "world/lvl_content.h"
#include "world/bod.h"
#include "world/game_frame.h"
#include "world/lvl.h"
#include "world/lvl_machines_internal.h"
#include "world/lvl_placement.h"
#include "world/wo_behaviour.h"
#include "world/wo_create.h"
#include "world/wo.h"
#include "world/wo_master.h"
#include "world_fixture.h"

namespace {

// The rigid model registered in SetUp under this path, with its skin written beside it; the placed
// object of type 2 expects a model instance and type 3 expects none.
constexpr const char* kAxe = "graphics\\models\\weapons\\axe.qmd";

// Four floats whose address is handed to a record as param10; the first test checks that the
// created object keeps this same pointer.
struct DoorRecord {
    float heading, along, across, speed;
};
constexpr DoorRecord kDoor = {0.0f, 100.0f, 10.0f, 50.0f};

// Builds a zeroed placement record with no required item and the given initial state. The name
// pointer is stored as given, so the literals passed here must outlive the placement call.
WOPlacement Record(uint32_t type, const char* name, uint32_t state = 0) {
    WOPlacement r{};
    r.type = type;
    r.name = name;
    r.requiredItem = WO_NO_TYPE;
    r.initialState = state;
    return r;
}

class PlacementTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // One floor from -2000 to 2000 at height 0 and two walls. The walls are what the names
        // wall0 and wall1 find through LND_FindObject; any other name finds no landscape object.
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}},
                          {{100, -50, 100, 50, 0, 300}, {-100, -50, -100, 50, 0, 300}});
        WH_AddModel(WH_Rigid(kAxe, 10.0f));
        WH_WriteSkin("graphics\\models\\weapons\\axe.bmp");
    }

    // Walks g_WorldBods from its head through next, so the vector follows the world list's order;
    // the expectations below index it by record order.
    static std::vector<Bod*> Created() {
        std::vector<Bod*> bods;
        for (Bod* bod = g_WorldBods.head; bod; bod = bod->next)
            bods.push_back(bod);
        return bods;
    }

    // Captures stderr around the placement call so the "object not found" reports can be checked.
    // The capacity is passed apart from the list so a test can give less than the list holds, or
    // none at all.
    static int Created(const std::vector<WOPlacement>& list, size_t capacity, std::string* debug) {
        ::testing::internal::CaptureStderr();
        const int n = LVL_CreatePlacedObjects(list.data(), capacity);
        *debug = ::testing::internal::GetCapturedStderr();
        return n;
    }
};

// Six records: the end record is the fifth, so the sixth, another wall0, is never reached.
TEST_F(PlacementTest, ObjectsAndStaticsTakeTheirClassModelLandscapeObjectAndWords) {
    WOPlacement object = Record(2, "wall0", 19);
    WOPlacement gate = Record(151, "wall1", 10);
    gate.useBehaviour = 12;
    gate.param3 = "link";
    gate.requiredItem = 93;
    gate.param5 = "on";
    gate.param6 = 6;
    gate.param7 = "off";
    gate.param8 = 8;
    gate.param10 = &kDoor;
    gate.param11 = 11;
    const std::vector<WOPlacement> list = {object, gate, Record(151, "nosuch"), Record(3, nullptr),
                                           Record(WO_END_TYPE, nullptr), Record(2, "wall0")};
    std::string debug;
    // Four are created: the static named nosuch is created even though its landscape object is
    // missing, and type 3 is created with no name.
    ASSERT_EQ(Created(list, list.size(), &debug), 4);
    const std::vector<Bod*> bods = Created();
    ASSERT_EQ(bods.size(), 4u) << "nothing after the end record";

    // Per-record expectations. Placed objects get a hook and are active; statics get neither and
    // no model.
    struct Expect {
        uint32_t classMask;
        bool hook, active, model;
        int32_t landscapeObject;
        int state;
    } const expect[] = {
        {BOD_CLASS_PLACED, true, true, true, 0, 19},
        {BOD_CLASS_STATIC, false, false, false, LND_FindObject("wall1"), 10},
        {BOD_CLASS_STATIC, false, false, false, 0, 0},
        {BOD_CLASS_PLACED, true, true, false, 0, 0},   // a type without a model file
    };
    for (size_t i = 0; i < bods.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const WorldObjectControl* c = WH_Object(bods[i]);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(bods[i]->classMask, expect[i].classMask);
        EXPECT_EQ(bods[i]->hook != nullptr, expect[i].hook);
        EXPECT_EQ(bods[i]->active != 0, expect[i].active);
        EXPECT_EQ(c->instance != nullptr, expect[i].model);
        EXPECT_EQ(int32_t(c->landscapeObject), expect[i].landscapeObject);
        EXPECT_EQ(c->head.action, expect[i].state);
        // firstWord carries the record's placement type, for example 151 for both statics.
        EXPECT_EQ(c->head.firstWord, list[i].type);
        EXPECT_EQ(c->head.actionTable, g_WOBehaviourTable);
        EXPECT_EQ(c->where, WO_IN_WORLD);
        EXPECT_EQ(c->holder, bods[i]) << "a placed object holds itself";
    }
    // Index 0 therefore means no landscape object, which is why the nosuch static and type 3
    // expect 0.
    EXPECT_GT(LND_FindObject("wall1"), 0);
    // The object and the static are bound to their landscape object records by name.
    ASSERT_NE(WH_Object(bods[0])->landscapeObjectRec, nullptr);
    EXPECT_STREQ(WH_Object(bods[0])->landscapeObjectRec->name, "wall0");
    // The static whose name matched nothing keeps no landscape object record.
    EXPECT_EQ(WH_Object(bods[2])->landscapeObjectRec, nullptr);
    const WorldObjectControl* g = WH_Object(bods[1]);
    EXPECT_EQ(g->useBehaviour, 12u);
    EXPECT_STREQ(g->name, "wall1");
    EXPECT_STREQ(g->param3, "link");
    EXPECT_EQ(g->requiredItem, 93u);
    EXPECT_STREQ(g->param5, "on");
    EXPECT_EQ(g->param6, 6u);
    EXPECT_STREQ(g->param7, "off");
    EXPECT_EQ(g->param8, 8u);
    EXPECT_EQ(g->param10, &kDoor);
    EXPECT_EQ(g->param11, 11u);
    // The report names the missing object, after a leading space and before a newline.
    EXPECT_NE(debug.find(" object not found nosuch\n"), std::string::npos) << debug;
    // wall1 was found, so its name must not appear anywhere in the captured output.
    EXPECT_EQ(debug.find("wall1"), std::string::npos) << "found statics are not reported";
}

// Each case gives the list, the capacity the walk may use, and how many objects must result.
// Without an end record, the capacity alone stops the walk: two records at capacity 2 give two
// objects.
TEST_F(PlacementTest, ListsThatLieCreateOnlyTheirValidRecords) {
    struct Case {
        const char* what;
        std::vector<WOPlacement> list;
        size_t capacity;
        int created;
    } const cases[] = {
        {"no end record: the capacity stops the walk", {Record(2, "wall0"), Record(151, "wall1")}, 2, 2},
        {"capacity shorter than the list", {Record(2, "wall0"), Record(2, "wall0"), Record(WO_END_TYPE, nullptr)}, 1, 1},
        {"unknown types skipped",
         {Record(WO_NO_TYPE, "wall0"), Record(200, "wall0"), Record(0xFFFFFFFFu, "wall0"), Record(151, "wall1"),
          Record(WO_END_TYPE, nullptr)}, 5, 1},
        {"empty list", {Record(WO_END_TYPE, nullptr)}, 1, 0},
        {"zero capacity", {Record(2, "wall0")}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the world first, so each case counts only its own objects.
        BOD_DestroyWorld();
        std::string debug;
        EXPECT_EQ(Created(c.list, c.capacity, &debug), c.created);
        EXPECT_EQ(Created().size(), size_t(c.created));
    }
    BOD_DestroyWorld();
    // A null list gives 0 even with a capacity of 5, and creates nothing.
    EXPECT_EQ(LVL_CreatePlacedObjects(nullptr, 5), 0);
    EXPECT_EQ(g_WorldBods.head, nullptr);
}

TEST_F(PlacementTest, BadStatesAndMissingNamesLeaveTheObjectAtRest) {
    // A null name, an empty name and one too long to match any landscape object name.
    const char* const names[] = {nullptr, "", "a name far longer than any landscape object name can ever be"};
    for (const char* name : names) {
        // Each state lies outside the valid range, starting at BOD_OBJECT_BEHAVIOURS itself; every
        // one must leave the action at 0.
        for (uint32_t state : {uint32_t(BOD_OBJECT_BEHAVIOURS), 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            BOD_DestroyWorld();
            std::string debug;
            const std::vector<WOPlacement> list = {Record(151, name, state), Record(WO_END_TYPE, nullptr)};
            // The record is still created whatever its name and state; only its state and
            // landscape binding fall back.
            ASSERT_EQ(Created(list, list.size(), &debug), 1);
            const WorldObjectControl* c = WH_Object(g_WorldBods.head);
            EXPECT_EQ(c->head.action, 0) << "state " << state;
            EXPECT_EQ(c->landscapeObject, 0u);
            EXPECT_EQ(c->landscapeObjectRec, nullptr);
            EXPECT_NE(debug.find(" object not found "), std::string::npos);
        }
    }
}

}  // namespace

// The objects' level-load step: the level's switch, toggle and machine state cleared and message
// numbers counted from 1 again, the level's (empty) placement list placed, then the level's hooks
// and its init; ids outside the levels place nothing and run no init.
namespace {

class LoadObjectsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {});
        // Turns call tracing on, which the trace checks in the test depend on.
        TRC_TraceEnable(true);
    }
};

TEST_F(LoadObjectsTest, ClearsLevelStatePlacesThenHooksAndInit) {
    struct Case {
        int level;
        std::vector<std::string> init;
    } const cases[] = {{1, {"LVL_InitTown"}}, {2, {}}, {15, {"LVL_InitFinal1"}}, {17, {}}, {-1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Bod* player = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, 0}, 0.0f, 64.0f);
        WH_SetPlayer(0, player, 0);
        // Sets every flag non-zero so that the clearing done by the load can be seen.
        g_WOCurrentSwitch = g_WOSwitchedObject = player;
        g_WOToggleFlag = g_TurbineArmed = 1;
        // The machines as the last level left them: the mixer set up, the siren running, the boat
        // with its rider and its sound, the grinder's catch sound playing, the x-ray set up, the
        // steering turned. A level's machines start from none of it (the emitters and the rider
        // are gone with the last level).
        SoundEmitter* const gone = reinterpret_cast<SoundEmitter*>(player);
        g_LvlMixer.active = 1;
        g_LvlMixer.wetCement = 3;
        g_LvlSiren.running = 1;
        g_LvlSiren.emitter = gone;
        g_LvlBoat.rider = player;
        g_LvlBoat.sound = gone;
        g_LvlBoat.locked = 1;
        g_LvlGrinderCatchSound = gone;
        g_LvlXrayReady = 1;
        g_LvlSteerAngle = 1.5f;
        // Takes two ids so the counter is past 1; after the load the next id must be 1 again.
        WO_TakeNetId();
        WO_TakeNetId();
        g_LevelNumber = c.level;
        // The mark makes the trace hold only this load's calls, with the load itself first.
        const size_t mark = WH_TraceMark();
        const uint32_t before = g_WorldBods.count;
        LVL_LoadObjects(c.level);
        std::vector<std::string> trace = WH_TraceSince(mark);
        EXPECT_EQ(trace.front(), "LVL_LoadObjects(" + std::to_string(c.level) + ")");
        EXPECT_EQ(WH_Calls(trace, "LVL_Init"), c.init);
        // The capacity counts the end record, so the level adds capacity - 1 objects: a list of
        // just the end record (capacity 1) adds 0. A capacity of 0 means no list, and nothing is
        // added.
        size_t capacity = 0;
        LVL_PlacementList(c.level, &capacity);
        EXPECT_EQ(g_WorldBods.count, before + (capacity > 0 ? capacity - 1 : 0)) << "the level's list is placed";
        EXPECT_EQ(g_WOCurrentSwitch, nullptr);
        EXPECT_EQ(g_WOSwitchedObject, nullptr);
        EXPECT_EQ(g_WOToggleFlag, 0);
        EXPECT_EQ(g_TurbineArmed, 0);
        EXPECT_EQ(WO_TakeNetId(), 1) << "numbers start again";
        EXPECT_EQ(g_LvlMixer.active, 0);
        EXPECT_EQ(g_LvlMixer.wetCement, 0);
        EXPECT_EQ(g_LvlSiren.running, 0);
        EXPECT_EQ(g_LvlSiren.emitter, nullptr);
        EXPECT_EQ(g_LvlBoat.rider, nullptr);
        EXPECT_EQ(g_LvlBoat.sound, nullptr);
        EXPECT_EQ(g_LvlBoat.locked, 0);
        EXPECT_EQ(g_LvlGrinderCatchSound, nullptr);
        EXPECT_EQ(g_LvlXrayReady, 0);
        EXPECT_EQ(g_LvlSteerAngle, 0.0f);
        // Clears every body, the player included, so the next case starts from an empty world and
        // makes a fresh player.
        BOD_DestroyAll(&g_WorldBods);
    }
}

}  // namespace
