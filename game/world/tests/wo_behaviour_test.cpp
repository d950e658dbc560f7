// World-object behaviours: doors reaching their open and closed positions exactly and stopping at
// every heading (with and without the leg across), the opening sound waiting for the level's sixth
// frame, the mall's texts when a door slams shut, the initialisation of single-player and network doors, switches, conveyor modes and
// belt rates, the toggle, and a dropped object's fall back to lying.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "engine/lnd.h"
#include "world/bod.h"
#include "world/game_state.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/lvl_content.h"
#include "world/lvl_placement.h"
#include "world/wo.h"
#include "world/wo_behaviour.h"
#include "world/wo_carry.h"
#include "world/wo_create.h"
#include "world/wo_master.h"
#include "ui/gui.h"
#include "ui/txt.h"
#include "world_fixture.h"

namespace {

// Each Frame advances the clock by this many milliseconds. A door of speed 400 therefore moves 8
// units per frame, and the 0.02 in the door test's frame bound is this step in seconds.
constexpr int kFrameMs = 20;
constexpr uint32_t kStaticType = 151;
// Float pi for door and drop headings. Doors move across by (cos h, -sin h) and along by (sin h,
// cos h), so pi/2 turns "along" onto +x.
constexpr float kPi = 3.14159265f;

// Every test places objects on the door wall or the floor built here, then drives them with Frame
// or BOD_RunBehaviour. Tests with several cases call SetUp again, or rebuild the landscape, so
// that no case sees another case's moved vertices.
class BehaviourTest : public WorldTest {
protected:
    // Builds a floor whose material is named "belt", which the conveyor test animates. It also
    // builds one wall from x 0 to 200 at z 500, which is the door and the static. The clock starts
    // at 1000 ms and the level number is 2, so no level-specific door rule applies unless a test
    // changes it.
    void SetUp() override {
        WorldTest::SetUp();
        // wall0 is the door: its origin (the reference vertex) at (0, 0, 500).
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0, "BELT.BMP", "belt", 30}},
                          {{0, 500, 200, 500, 0, 300}});
        g_GameClock.nowMs = g_GameClock.previousMs = 1000;
        g_LevelNumber = 2;
    }

    // Builds a two-entry placement list closed by WO_END_TYPE and expects exactly one object. It
    // returns the list's tail, so it relies on the new object being appended last. The name picks
    // the landscape object; param10 points at the behaviour's record (door or conveyor) and
    // param11 gives the placed phase or mode.
    Bod* Place(const char* name, uint32_t initialState, const void* param10, uint32_t param11 = 0) {
        WOPlacement list[2] = {};
        list[0].type = kStaticType;
        list[0].name = name;
        list[0].initialState = initialState;
        list[0].param10 = param10;
        list[0].param11 = param11;
        list[1].type = WO_END_TYPE;
        EXPECT_EQ(LVL_CreatePlacedObjects(list, 2), 1);
        return g_WorldBods.tail;
    }

    // Reads the position of the landscape object's reference vertex. The tests measure the door's
    // movement through this point, so the object must have a landscape object.
    static Vec3 Reference(const Bod* door) {
        const WorldObjectControl* c = BOD_ObjectOf(door);
        const LandscapeObject& o = g_Landscape->objects[c->landscapeObject];
        return g_Landscape->vertices[o.positionRef].position;
    }

    // Sets every clock field on each call, so each update sees a 20 ms step whatever a test left
    // in the clock. Then it runs one update of all bods.
    static void Frame() {
        g_GameClock.previousMs = g_GameClock.nowMs;
        g_GameClock.nowMs += kFrameMs;
        g_GameClock.deltaMs = kFrameMs;
        g_GameClock.deltaSeconds = kFrameMs * 0.001f;
        BOD_UpdateAll(&g_WorldBods);
    }

    // Runs frames until the door rests (state 3); the number of frames, or -1 past the limit.
    static int RunUntilIdle(Bod* door, int limit = 500) {
        // Counting starts at 1, so a door that is already idle still takes one frame and returns
        // 1. A return of -1 means the limit passed, and callers assert that the result is
        // positive.
        for (int f = 1; f <= limit; ++f) {
            Frame();
            if (BOD_ObjectOf(door)->head.action == WO_BEHAVIOUR_IDLE)
                return f;
        }
        return -1;
    }
};

// Five headings and both signs of the across leg check the end points against the rotated leg
// offsets. The one-leg case has across 0, so the door moves on its along leg only.
TEST_F(BehaviourTest, DoorsReachOpenAndClosedExactlyAndStop) {
    struct Case {
        const char* what;
        WODoorRecord door;
    } const cases[] = {
        {"heading 0", {0.0f, 200.0f, 100.0f, 400.0f}},
        {"heading pi/2", {kPi / 2, 200.0f, 100.0f, 400.0f}},
        {"heading pi/4", {kPi / 4, 200.0f, 100.0f, 400.0f}},
        {"heading pi/4, negative across", {kPi / 4, 200.0f, -100.0f, 400.0f}},
        {"heading pi, one leg", {kPi, 150.0f, 0.0f, 300.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilding the world puts the wall's vertex back where it started before each case is
        // placed.
        SetUp();
        Bod* door = Place("wall0", WO_BEHAVIOUR_DOOR_INIT, &c.door);
        const WorldObjectControl* control = BOD_ObjectOf(door);
        const Vec3 closed = Reference(door);
        // The first update runs the door's initialisation. It leaves the door idle and closed, and
        // records the closed position that closing returns to.
        Frame();  // the initialisation
        EXPECT_EQ(control->head.action, WO_BEHAVIOUR_IDLE);
        EXPECT_EQ(control->param11, WO_DOOR_CLOSED);
        const float h = c.door.heading;
        // Example at heading 0 with along 200 and across 100: open is (x + 100, y, z + 200). At
        // heading pi/2 the same legs give (x + 200, y, z - 100).
        const Vec3 open{closed.x + c.door.across * std::cos(h) + c.door.along * std::sin(h), closed.y,
                        closed.z - c.door.across * std::sin(h) + c.door.along * std::cos(h)};

        BOD_SetAction(door, WO_BEHAVIOUR_DOOR_OPEN);
        const int opening = RunUntilIdle(door);
        // The legs are walked one after the other, so the path length is |across| + along whatever
        // the sign of across.
        const float distance = std::fabs(c.door.across) + c.door.along;
        ASSERT_GT(opening, 0) << "the door stops";
        // At speed 400 over 300 units: 300 / 400 / 0.02 = 37.5 frames, which truncates to 37, plus
        // 4 frames of slack gives at most 41.
        EXPECT_LE(opening, int(distance / c.door.speed / 0.02f) + 4);
        EXPECT_EQ(control->param11, WO_DOOR_OPEN);
        Vec3 at = Reference(door);
        EXPECT_NEAR(at.x, open.x, 1e-3f);
        EXPECT_NEAR(at.z, open.z, 1e-3f);
        EXPECT_FLOAT_EQ(at.y, closed.y);
        Frame();
        // One more frame must leave the vertex exactly where it stopped. A door that overshoots or
        // keeps creeping fails here.
        EXPECT_EQ(Reference(door).x, at.x) << "and stays";

        BOD_SetAction(door, WO_BEHAVIOUR_DOOR_CLOSE);
        ASSERT_GT(RunUntilIdle(door), 0);
        EXPECT_EQ(control->param11, WO_DOOR_CLOSED);
        at = Reference(door);
        EXPECT_FLOAT_EQ(at.x, closed.x);
        EXPECT_FLOAT_EQ(at.z, closed.z);
        // Opening the door again at once: it has not moved since.
        BOD_SetAction(door, WO_BEHAVIOUR_DOOR_CLOSE);
        Frame();
        // A close request on a door that is already closed returns to idle within one frame,
        // without moving the vertex.
        EXPECT_EQ(control->head.action, WO_BEHAVIOUR_IDLE);
        EXPECT_FLOAT_EQ(Reference(door).x, closed.x);
    }
}

// A door closing half way opens again along the way it came.
TEST_F(BehaviourTest, AClosingDoorReopens) {
    const WODoorRecord record{kPi / 4, 200.0f, 100.0f, 400.0f};
    // Placed with phase WO_DOOR_OPEN in single player, the door heads for its open position right
    // after initialisation.
    Bod* door = Place("wall0", WO_BEHAVIOUR_DOOR_INIT, &record, WO_DOOR_OPEN);
    const WorldObjectControl* control = BOD_ObjectOf(door);
    Frame();
    ASSERT_GT(RunUntilIdle(door), 0);
    const Vec3 open = Reference(door);
    ASSERT_EQ(control->param11, WO_DOOR_OPEN) << "a single-player door placed open opens at once";
    BOD_SetAction(door, WO_BEHAVIOUR_DOOR_CLOSE);
    // Twenty frames are 400 ms, or 160 units at speed 400. That is short of the 300-unit path, so
    // the door is still closing when the open request arrives.
    for (int f = 0; f < 20; ++f)
        Frame();
    ASSERT_EQ(control->param11, WO_DOOR_CLOSING);
    BOD_SetAction(door, WO_BEHAVIOUR_DOOR_OPEN);
    ASSERT_GT(RunUntilIdle(door), 0);
    EXPECT_EQ(control->param11, WO_DOOR_OPEN);
    // Reopening from mid-way must still end on exactly the same open point as before.
    EXPECT_FLOAT_EQ(Reference(door).x, open.x);
    EXPECT_FLOAT_EQ(Reference(door).z, open.z);
}

// The phase a door closes in: 3 for a door with a leg across, 1 for a one-leg door on its single
// leg back; both end closed (0).
TEST_F(BehaviourTest, ClosingPhaseFollowsTheDoorsLegs) {
    // After two frames of closing, param11 shows which leg the door travels. A two-leg door
    // reports WO_DOOR_CLOSING; a one-leg door reuses the WO_DOOR_OPENING value.
    struct Case {
        const char* what;
        WODoorRecord door;
        uint32_t closingPhase;
    } const cases[] = {
        {"two legs", {0.0f, 200.0f, 100.0f, 400.0f}, WO_DOOR_CLOSING},
        {"one leg", {0.0f, 200.0f, 0.0f, 400.0f}, WO_DOOR_OPENING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Bod* door = Place("wall0", WO_BEHAVIOUR_DOOR_INIT, &c.door, WO_DOOR_OPEN);
        const WorldObjectControl* control = BOD_ObjectOf(door);
        Frame();
        ASSERT_GT(RunUntilIdle(door), 0);
        ASSERT_EQ(control->param11, WO_DOOR_OPEN);
        BOD_SetAction(door, WO_BEHAVIOUR_DOOR_CLOSE);
        Frame();
        Frame();
        EXPECT_EQ(control->param11, c.closingPhase);
        ASSERT_GT(RunUntilIdle(door), 0);
        EXPECT_EQ(control->param11, WO_DOOR_CLOSED);
    }
}

// Only the opening sound waits for the level's sixth frame; a door closing or slamming shut is
// heard from the first frame on.
TEST_F(BehaviourTest, DoorOpeningSoundWaitsForTheSixthFrame) {
    // Speed 1000 over 100 units lets each open and close finish in about five frames, which keeps
    // the sound trace short.
    const WODoorRecord record{0.0f, 100.0f, 0.0f, 1000.0f};
    Bod* door = Place("wall0", WO_BEHAVIOUR_DOOR_INIT, &record);
    Frame();
    // The frame count is written directly. The opening sound is expected only for 6, because the
    // test checks frameCount > 5, and it comes first because it plays when the opening starts.
    for (int frameCount : {0, 5, 6}) {
        SCOPED_TRACE(frameCount);
        g_LevelFrameCount = frameCount;
        const size_t mark = WH_TraceMark();
        BOD_SetAction(door, WO_BEHAVIOUR_DOOR_OPEN);
        ASSERT_GT(RunUntilIdle(door), 0);
        BOD_SetAction(door, WO_BEHAVIOUR_DOOR_CLOSE);
        ASSERT_GT(RunUntilIdle(door), 0);
        // These two sound calls are expected at every frame count, including 0.
        std::vector<std::string> expected = {"SND_Play(0x1000F)", "SND_Play(0x10010)"};
        if (frameCount > 5)
            expected.insert(expected.begin(), "SND_PlayAtVolume(0x1000E,70)");
        EXPECT_EQ(WH_Sounds(WH_TraceSince(mark)), expected);
    }
}

// In the mall (chosen level 4), once the level has run more than 10 frames, a one-leg door that
// slams shut puts a text on the HUD; the one that brings the last of the five shutters "door a" to
// "door e" down adds a second. Elsewhere, or earlier, nothing is said.
TEST_F(BehaviourTest, MallDoorsSlammingShutTellThePlayer) {
    // The threshold is strict: the level must have run 11 frames, and 10 is not enough. Level 2 at
    // 11 frames checks that only the chosen level 4 gives the texts.
    struct Case {
        int chosenLevel;
        int levelFrames;
        bool told;
    } const cases[] = {{4, 11, true}, {4, 10, false}, {2, 11, false}};
    const char* names[5] = {"door a", "door b", "door c", "door d", "door e"};
    const WODoorRecord record{0.0f, 100.0f, 0.0f, 1000.0f};
    // g_ChosenLevel is global and SetUp does not touch it, so it is restored after the cases.
    const int32_t savedChosen = g_ChosenLevel;
    for (const Case& c : cases) {
        SCOPED_TRACE("chosen level " + std::to_string(c.chosenLevel) + ", frame " + std::to_string(c.levelFrames));
        SetUp();
        // Five 10-wide walls at z 500 to 900. Each gets its shutter name below, so the placement
        // by name finds it.
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}},
                          {{0, 500, 10, 500, 0, 200}, {0, 600, 10, 600, 0, 200}, {0, 700, 10, 700, 0, 200},
                           {0, 800, 10, 800, 0, 200}, {0, 900, 10, 900, 0, 200}});
        WH_EnterLevel(4);
        // The case's level is set after WH_EnterLevel, so its value holds whatever that call
        // leaves.
        g_ChosenLevel = c.chosenLevel;
        Bod* doors[5];
        for (int i = 0; i < 5; ++i) {
            std::snprintf(g_Landscape->objects[i + 1].name, LND_OBJECT_NAME_SIZE, "%s", names[i]);
            doors[i] = Place(names[i], WO_BEHAVIOUR_DOOR_INIT, &record, WO_DOOR_OPEN);
        }
        Frame();
        for (Bod* door : doors)
            ASSERT_GT(RunUntilIdle(door), 0) << "placed open, it opens at once";
        // Set only after the doors have opened, so that only the closings run at the case's frame
        // count.
        g_LevelFrameCount = c.levelFrames;
        for (int i = 0; i < 5; ++i) {
            BOD_SetAction(doors[i], WO_BEHAVIOUR_DOOR_CLOSE);
            ASSERT_GT(RunUntilIdle(doors[i]), 0);
            ASSERT_EQ(BOD_ObjectOf(doors[i])->param11, WO_DOOR_CLOSED);
            std::vector<std::string> expected;
            if (c.told)
                expected.push_back(kLvlMallDoorShutMessage);
            // The second text comes with the fifth shutter only, once all five are down.
            if (c.told && i == 4)
                expected.push_back(kLvlMallDoorsShutMessage);
            EXPECT_EQ(WH_HudLines(), expected) << names[i];
        }
    }
    g_ChosenLevel = savedChosen;
}

TEST_F(BehaviourTest, NetworkDoorsOpenAndLevelFiveShiftsTheDoor) {
    const WODoorRecord record{0.0f, 100.0f, 0.0f, 1000.0f};
    // In a network game the initialisation starts the door opening instead of leaving it idle. At
    // heading 0 it ends 100 further along z.
    WH_SetNetworkGame(true, 0);
    Bod* door = Place("wall0", WO_BEHAVIOUR_DOOR_INIT, &record);
    const Vec3 closed = Reference(door);
    Frame();
    EXPECT_EQ(BOD_ObjectOf(door)->head.action, WO_BEHAVIOUR_DOOR_OPEN);
    ASSERT_GT(RunUntilIdle(door), 0);
    EXPECT_FLOAT_EQ(Reference(door).z, closed.z + 100.0f);

    WH_SetSinglePlayer();
    g_LevelNumber = 5;
    // Re-places the same wall. The shift is checked against the vertex as it stands now, so the
    // first door's opening does not affect the comparison.
    Bod* shifted = Place("wall0", WO_BEHAVIOUR_DOOR_INIT, &record);
    const Vec3 before = Reference(shifted);
    // Runs the initialisation directly, without a frame. In level 5 it moves the door 15 along x
    // and stores that shifted point as doorClosed, so later closing returns there.
    BOD_RunBehaviour(shifted, WO_BEHAVIOUR_DOOR_INIT);
    EXPECT_FLOAT_EQ(Reference(shifted).x, before.x + 15.0f);
    EXPECT_FLOAT_EQ(BOD_ObjectOf(shifted)->doorClosed.x, before.x + 15.0f);
}

// The doors a level keeps: in a network game of the hospital (level 12) its morgue door stays
// where it is placed, shut and at rest, while any other door opens, as every door of a level
// that keeps none does; single player starts every door as placed.
TEST_F(BehaviourTest, ANetworkGameLeavesTheLevelsKeptDoorsAsPlaced) {
    const WODoorRecord record{0.0f, 100.0f, 0.0f, 1000.0f};
    struct Case {
        const char* what;
        bool network;
        int32_t level;
        const char* name;
        uint32_t placed;  // the placed phase
        bool opens;
    } const cases[] = {
        {"network: the hospital's morgue door", true, 12, "morguedoor", WO_DOOR_CLOSED, false},
        {"network: the morgue door placed open", true, 12, "morguedoor", WO_DOOR_OPEN, false},
        {"network: another door of the hospital", true, 12, "wall1", WO_DOOR_CLOSED, true},
        {"network: a door of that name elsewhere", true, 2, "morguedoor", WO_DOOR_CLOSED, true},
        {"single player: the morgue door", false, 12, "morguedoor", WO_DOOR_CLOSED, false},
        {"single player: the morgue door placed open", false, 12, "morguedoor", WO_DOOR_OPEN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The landscape is rebuilt for each case and the first wall is renamed "morguedoor", so
        // the case's name picks either that wall or "wall1".
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {{0, 500, 200, 500, 0, 300}, {0, 900, 200, 900, 0, 300}});
        std::snprintf(g_Landscape->objects[1].name, LND_OBJECT_NAME_SIZE, "%s", "morguedoor");
        if (c.network)
            WH_SetNetworkGame(true, 0);
        else
            WH_SetSinglePlayer();
        g_LevelNumber = c.level;
        Bod* door = Place(c.name, WO_BEHAVIOUR_DOOR_INIT, &record, c.placed);
        const WorldObjectControl* control = BOD_ObjectOf(door);
        const Vec3 placed = Reference(door);
        // After the door rests, 20 more frames check that a kept door does not start moving later.
        ASSERT_GT(RunUntilIdle(door), 0);
        for (int f = 0; f < 20; ++f)
            Frame();
        EXPECT_EQ(control->head.action, WO_BEHAVIOUR_IDLE);
        EXPECT_EQ(control->param11, c.opens ? WO_DOOR_OPEN : WO_DOOR_CLOSED);
        // The door opens only along z at heading 0, so x must match the placed x in every case.
        EXPECT_FLOAT_EQ(Reference(door).x, placed.x);
        EXPECT_FLOAT_EQ(Reference(door).z, c.opens ? placed.z + 100.0f : placed.z);
        // SetUp is not called between cases here, so the door's bod is destroyed before the next
        // case places another.
        BOD_Destroy(&g_WorldBods, door);
    }
}

TEST_F(BehaviourTest, MissingDoorDataLeavesTheDoorIdle) {
    const WODoorRecord record{0.0f, 100.0f, 0.0f, 1000.0f};
    // Two failures: a null record, and a name that matches no landscape object. Both doors are
    // placed before the loop, so each frame updates both.
    for (Bod* door : {Place("wall0", WO_BEHAVIOUR_DOOR_INIT, nullptr), Place("nothing", WO_BEHAVIOUR_DOOR_INIT, &record)}) {
        Frame();
        EXPECT_EQ(BOD_ObjectOf(door)->head.action, WO_BEHAVIOUR_IDLE);
        BOD_SetAction(door, WO_BEHAVIOUR_DOOR_OPEN);
        // With nothing to move, an open request must fall back to idle within five frames.
        EXPECT_GT(RunUntilIdle(door, 5), 0);
    }
}

TEST_F(BehaviourTest, SwitchesSetTheirObjectsAndTheToggleFlips) {
    Bod* sw = Place("switch", 0, nullptr);
    Bod* onTarget = Place("lamp", 0, nullptr);
    Bod* offTarget = Place("gate", 0, nullptr);
    WorldObjectControl* c = BOD_ObjectOf(sw);
    c->onObject = onTarget;
    // param6 and param8 are the actions that switching on and switching off give to onObject and
    // offObject.
    c->param6 = 23;
    c->offObject = offTarget;
    c->param8 = 24;
    BOD_RunBehaviour(sw, WO_BEHAVIOUR_SWITCH_ON);
    EXPECT_EQ(c->on, 1u);
    EXPECT_EQ(BOD_ObjectOf(onTarget)->head.action, 23);
    EXPECT_EQ(g_WOSwitchedObject, onTarget);
    EXPECT_EQ(g_WOCurrentSwitch, sw);
    // After switching, the switch's own action is back to 0.
    EXPECT_EQ(c->head.action, 0);
    BOD_RunBehaviour(sw, WO_BEHAVIOUR_SWITCH_OFF);
    EXPECT_EQ(c->on, 0u);
    EXPECT_EQ(BOD_ObjectOf(offTarget)->head.action, 24);
    EXPECT_EQ(g_WOSwitchedObject, offTarget);
    // A disabled switch is still the current one but switches nothing.
    c->disabled = 1;
    BOD_ObjectOf(onTarget)->head.action = 0;
    BOD_RunBehaviour(sw, WO_BEHAVIOUR_SWITCH_ON);
    EXPECT_EQ(c->on, 0u);
    EXPECT_EQ(BOD_ObjectOf(onTarget)->head.action, 0);

    Bod* toggle = Place("lever", 0, nullptr);
    // Each run flips the global flag. The first result of 1 shows that it was 0 before this loop.
    for (int32_t expect : {1, 0, 1}) {
        BOD_RunBehaviour(toggle, WO_BEHAVIOUR_TOGGLE);
        EXPECT_EQ(g_WOToggleFlag, expect);
    }
}

TEST_F(BehaviourTest, ConveyorModesGiveTheBeltRates) {
    // The first field is the belt rate that the modes apply with either sign.
    const WOConveyorRecord belt{40.0f, {1, 1}, 0};
    Bod* conveyor = Place("belt", WO_BEHAVIOUR_CONVEYOR_SET, &belt);
    Frame();
    // m is a reference into the landscape's materials, so each check below reads the live
    // animation values.
    const LandscapeMaterial& m = g_Landscape->materials[1];
    EXPECT_EQ(m.uvAnimDv, 0.0f);
    EXPECT_EQ(m.uvAnimKind, 1);
    struct Step {
        uint32_t mode;
        float rate;
        const char* sound;  // the belt's sound call, or null
    } const steps[] = {{1, -40.0f, "SND_PlayOnObject(static,0x10013,50,1,1500)"},
                       {2, 0.0f, "SND_StopEmitter(static)"},
                       {3, 40.0f, "SND_PlayOnObject(static,0x10013,50,1,1500)"},
                       {0, 0.0f, "SND_StopEmitter(static)"}};
    // Each step run moves to the next mode in the order 1, 2, 3, 0: mode 1 gives -40, mode 3 gives
    // +40, and modes 2 and 0 stop the belt. Every step plays the same first sound, then either
    // starts the belt's sound on the static or stops its emitter.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.mode);
        const size_t mark = WH_TraceMark();
        BOD_RunBehaviour(conveyor, WO_BEHAVIOUR_CONVEYOR_STEP);
        EXPECT_EQ(BOD_ObjectOf(conveyor)->param11, s.mode);
        EXPECT_FLOAT_EQ(m.uvAnimDv, s.rate);
        // The belt moves only in v; u never changes.
        EXPECT_EQ(m.uvAnimDu, 0.0f);
        std::vector<std::string> expected = {"SND_Play(0x1000C)", s.sound};
        std::vector<std::string> sounds = WH_Sounds(WH_TraceSince(mark));
        EXPECT_EQ(sounds, expected);
    }
}

TEST_F(BehaviourTest, ADroppedObjectFallsSettlesAndLies) {
    Bod* player = WH_MakeCharacter(BOD_CLASS_PLAYER, {100, 0, 200}, 0.0f, 40.0f);
    WH_SetPlayer(0, player, 0);
    WOClearInventory(player);
    Bod* pistol = WOCreateAt(nullptr, 0, 47, nullptr, nullptr);
    ASSERT_EQ(pickupweapobj(pistol, player), 0);
    // At heading pi/2 the drop throws the object along +x, giving 250 on x and about 0 on z.
    WH_Character(player)->dropHeading = kPi / 2;
    ASSERT_EQ(WODropObject(pistol, player), 0);
    WH_Character(player)->items[1] = {ACT_NO_ITEM, nullptr, 0};  // the dropping caller's part
    const WorldObjectControl* c = BOD_ObjectOf(pistol);
    Frame();
    EXPECT_EQ(c->head.action, WO_BEHAVIOUR_DROP_FALL);
    EXPECT_NEAR(c->velocity[0], 250.0f, 1e-3f);
    EXPECT_NEAR(c->velocity[2], 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(c->velocity[1], 250.0f);
    Frame();
    EXPECT_EQ(c->head.action, WO_BEHAVIOUR_DROP_FALL) << "still flying";
    // Just above the floor, falling: it lands in the next frame.
    WorldObjectControl* falling = BOD_ObjectOf(pistol);
    // transform.m[10] is the height. Putting it 1 above the floor while falling at 100 makes it
    // land within this frame.
    falling->transform.m[10] = 1.0f;
    falling->velocity[0] = falling->velocity[2] = 0.0f;
    falling->velocity[1] = -100.0f;
    Frame();
    EXPECT_EQ(c->head.action, WO_BEHAVIOUR_DROP_SETTLE);
    // The settle timer ends 750 ms after landing.
    EXPECT_EQ(c->timer, g_GameClock.nowMs + 750);
    EXPECT_FLOAT_EQ(c->transform.m[10], 50.0f) << "50 above the floor";
    // 37 frames are 740 ms, still before the timer. The 38th frame reaches 760 ms, passes the
    // timer, and the object turns to lying.
    for (int f = 0; f < 37; ++f)
        Frame();
    EXPECT_EQ(c->head.action, WO_BEHAVIOUR_DROP_SETTLE);
    Frame();
    EXPECT_EQ(c->head.action, WO_BEHAVIOUR_LYING);
    // Only a lying object can be picked up again, and it is.
    EXPECT_EQ(pickupweapobj(pistol, player), 0) << "lying again: it can be taken";
}

// Using a static: without a needed item it just runs; with one the user must hold it (its use
// sound plays); otherwise the HUD says what is needed, only for object types 1..149, in the text
// file's words: its first phrase under direct control, its second after a team member's name.
TEST_F(BehaviourTest, UsingAStatic) {
    // Parses a text buffer with the two missing-item phrases and a team member's entry. Only
    // "Abel", the part before the "~", appears in the expected HUD text.
    const std::string texts = "[>menus]\r\nmm_p0=Bring the\r\nmm_p1=is missing the\r\n[<menus]\r\n"
                              "[>characters]\r\nc=Abel~Steady\r\n[<characters]\r\n";
    TXT_ParseBuffer(texts.data(), uint32_t(texts.size()));
    char cardName[] = "red card";
    // The name points at a local buffer, so it is reset to null before the test ends.
    g_ObjectNames[96] = cardName;
    Bod* user = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, 0}, 0.0f, 64.0f);
    WH_SetPlayer(0, user, 0);
    WOClearInventory(user);
    struct Case {
        const char* what;
        uint32_t required;
        bool holdsCard;
        bool network;
        bool directControl;
        int ran;
        std::vector<std::string> hud;
        std::vector<std::string> sounds;
    } const cases[] = {
        {"no item needed", WO_NO_TYPE, false, false, true, 1, {}, {}},
        {"the card held", 96, true, false, true, 1, {}, {"SND_PlayOnObject(object,0x10011,90,0,1500)"}},
        {"the card missing", 96, false, false, true, 0, {"Bring the red card"}, {}},
        {"a team member without the card", 96, false, false, false, 0, {"Abel is missing the red card"}, {}},
        {"a needed type past the objects", 150, false, false, true, 0, {}, {}},
        {"a network game", WO_NO_TYPE, false, true, true, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.network)
            WH_SetNetworkGame(true, 0);
        else
            WH_SetSinglePlayer();
        // A focus bod equal to the user means direct control and the "Bring the" phrase. A null
        // focus bod gives the phrase after the team member's name.
        g_FocusBod = c.directControl ? user : nullptr;
        Bod* sw = Place("wall0", 0, nullptr);
        WorldObjectControl* s = BOD_ObjectOf(sw);
        s->useBehaviour = WO_BEHAVIOUR_TOGGLE;
        s->requiredItem = c.required;
        WOClearInventory(user);
        // Holding means the needed item sits in the selected slot. Slot 0 is selected unless the
        // card is given in slot 1.
        WH_Character(user)->selectedSlot = 0;
        if (c.holdsCard) {
            Bod* card = WOCreateAt(nullptr, 0, 96, nullptr, nullptr);
            WH_Character(user)->items[1] = {96, card, 0};
            WH_Character(user)->selectedSlot = 1;
        }
        const std::vector<std::string> hudBefore = WH_HudLines();
        const size_t mark = WH_TraceMark();
        // The call returns 1 when the use behaviour ran and 0 when it was refused. The toggle ran
        // exactly when on became 1.
        EXPECT_EQ(WOUseStatic(s->landscapeObject, user), c.ran);
        EXPECT_EQ(s->on, c.ran == 1 ? 1u : 0u) << "the toggle ran";
        EXPECT_EQ(WH_Sounds(WH_TraceSince(mark)), c.sounds);
        std::vector<std::string> added = WH_HudLines();
        // Only the lines added by this use are compared. The min guards against a HUD that holds
        // fewer lines than before.
        added.erase(added.begin(), added.begin() + std::min(added.size(), hudBefore.size()));
        EXPECT_EQ(added, c.hud);
        BOD_Destroy(&g_WorldBods, sw);
    }
    g_ObjectNames[96] = nullptr;
    g_FocusBod = nullptr;
    TXT_FreeTexts();
}

}  // namespace
