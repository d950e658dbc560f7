// Death, damage, direct control and the small helpers: the damage routines by machine, killing
// (its refusals, the death kinds, the corpse, the messages), killing by a remote message over
// every kind byte, dropping everything (the fan-out and 'U'), the deadly surfaces of levels 0 and
// 1, taking and giving back direct control, the death and dying actions, and the level's end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/calltrace.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "engine/anm.h"
#include "engine/landscape_query.h"
#include "engine/lnd.h"
#include "world/act.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/wo.h"
#include "world/wo_create.h"
#include "world_fixture.h"

namespace {

// Tests the action module's damage, kill, drop, direct-control and level-end routines on a world
// fixture. Each test reads the results from health values, AI state, inventory slots, the recorded
// call trace and the captured network messages. DamageTest builds each character on the action
// table with the body model standing and an empty inventory. A player takes slot 0 and becomes the
// focus, while an NPC gets player id 0. Tests that loop over cases call WH_Reset and then SetUp
// for every case, so no character, message or trace carries over. A WH_TraceMark taken just before
// the call under test limits the trace checks to that call.
const char* const kBody = "graphics\\models\\female.qkm";

class DamageTest : public WorldTest {
protected:
    // The body file is written before any character is given it as a model. Both clock fields
    // start at 1000 ms, so timers such as the limbs restore time come out at a known value.
    void SetUp() override {
        WorldTest::SetUp();
        WH_WriteCharacterBody(kBody);
        g_GameClock.nowMs = g_GameClock.previousMs = 1000;
    }
    // A character on the action table; a player takes slot 0 and is the focus.
    Bod* Character(uint32_t classMask, float health = 64.0f) {
        // Passing a health value gives the character an AI record.
        // DamageWithoutAnAiRecordDoesNothing calls WH_MakeCharacter without one to get a character
        // lacking it.
        Bod* bod = WH_MakeCharacter(classMask, {0, 0, 0}, 0.0f, health);
        static_cast<BodControl*>(bod->control)->actionTable = g_ActionTable.data();
        WH_GiveModel(bod, kBody);
        ANM_SetByName(WH_Character(bod)->instance, "stand", 1);
        // The slots are emptied so that GiveObjects alone decides which slots hold objects.
        WOClearInventory(bod);
        if (classMask == BOD_CLASS_PLAYER) {
            WH_SetPlayer(0, bod, 0);
            g_FocusBod = bod;
        } else {
            WH_SetNpc(0, bod);
            WH_Character(bod)->playerId = 0;  // an NPC's id is its kind: 0 names player 0's id too
        }
        return bod;
    }
    // Gives the character `count` crowbars in slots 1..count.
    static void GiveObjects(Bod* bod, int count) {
        // Slots start at 1, so a count of 2 fills slots 1 and 2 and leaves slot 0 alone.
        for (int slot = 1; slot <= count; ++slot) {
            WorldObjectControl* object = nullptr;
            const Vec3 at{0, 0, 0};
            Bod* objectBod = WOCreateAt(&at, 0, 17, nullptr, &object);
            // Each object is marked as carried, with the character as its holder, so that the drop
            // routines have something to release.
            object->where = WO_CARRIED;
            object->holder = bod;
            WH_Character(bod)->items[slot] = {17, objectBod, 0};
        }
        // Selecting slot 1 lets the drop tests check that dropping everything resets the selection
        // to 0.
        WH_Character(bod)->selectedSlot = 1;
    }
    // Keeps only the calls traced since `mark` that match `prefix`, so a prefix of "AI_" catches
    // every AI report.
    static std::vector<std::string> ActCalls(size_t mark, const std::string& prefix) {
        return WH_Calls(WH_TraceSince(mark), prefix);
    }
};

// WH_SetNetworkGame receives true only for kHosting; kAlone never starts a network game.
enum DamageMachine { kAlone, kHosting, kJoined };

// One row per damage routine and machine: `result` is the routine's return value, `after` is the
// expected health and `kills` is the number of ACT_KillCharacter calls.
struct DamageCase {
    const char* name;
    int routine;  // 0 DamageCharacter, 1 DamageNoScore, 2 Damage, 3 DamageSilent, 4 DamageAnywhere
    DamageMachine machine;
    float health;
    int amount;
    int result;
    float after;
    size_t damagedReports;  // AI_OnDamaged
    size_t hurtReports;     // AI_OnHurt
    size_t kills;
};

// Prints only the case name, so gtest reports a failing case by name and not as raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamageFamilyTest : public DamageTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamageFamilyTest, ActsWhereItMay) {
    const DamageCase& c = GetParam();
    // The network game is set up before the character is made, so the character is created under
    // that machine's role.
    if (c.machine != kAlone)
        WH_SetNetworkGame(c.machine == kHosting, 0);
    Bod* bod = Character(BOD_CLASS_NPC, c.health);
    // The mark is taken after the character is built, so the calls made during setup are not
    // counted.
    const size_t mark = WH_TraceMark();
    int result = 0;
    switch (c.routine) {
    case 0: result = ACT_DamageCharacter(bod, c.amount, 5); break;
    case 1: result = ACT_DamageNoScore(bod, c.amount, 5); break;
    case 2: result = ACT_Damage(bod, c.amount); break;
    case 3: result = ACT_DamageSilent(bod, c.amount); break;
    default: result = ACT_DamageAnywhere(bod, c.amount); break;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_FLOAT_EQ(WH_Ai(bod)->health, c.after);
    EXPECT_EQ(ActCalls(mark, "AI_OnDamaged").size(), c.damagedReports);
    EXPECT_EQ(ActCalls(mark, "AI_OnHurt").size(), c.hurtReports);
    EXPECT_EQ(ActCalls(mark, "ACT_KillCharacter").size(), c.kills);
    if (c.kills) {
        EXPECT_EQ(WH_Ai(bod)->deathKind, 5);
    }
}

// CharacterSingle works out as 64 - 10 = 54 with one hurt report and no kill. CharacterKills works
// out as 10 - 10 = 0, and that kill is traced. On a joined client every routine except
// DamageAnywhere leaves the health unchanged and returns 0. DamageAnywhere lowers the health there
// too: 10 - 5 = 5 returns 0, and 10 - 10 = 0 returns 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamageFamilyTest,
    ::testing::Values(
        DamageCase{"CharacterSingle", 0, kAlone, 64, 10, 1, 54, 0, 1, 0},
        DamageCase{"CharacterKills", 0, kAlone, 10, 10, 1, 0, 0, 1, 1},
        // The host tells the AI of the damage, and the kill tells it again (64).
        DamageCase{"CharacterHost", 0, kHosting, 10, 20, 1, 0, 2, 1, 1},
        DamageCase{"CharacterClientChangesNothing", 0, kJoined, 64, 10, 0, 64, 0, 0, 0},
        DamageCase{"CharacterAtZeroStillKills", 0, kAlone, 0, 10, 1, 0, 0, 0, 1},
        DamageCase{"NoScoreHostTellsOnlyTheKill", 1, kHosting, 10, 20, 1, 0, 1, 1, 1},
        DamageCase{"NoScoreClient", 1, kJoined, 10, 20, 0, 10, 0, 0, 0},
        DamageCase{"DamageStartsNoDeath", 2, kAlone, 10, 20, 1, 0, 0, 1, 0},
        DamageCase{"DamageSurvived", 2, kAlone, 64, 20, 0, 44, 0, 1, 0},
        DamageCase{"DamageClient", 2, kJoined, 64, 20, 0, 64, 0, 0, 0},
        DamageCase{"SilentHasNoHurt", 3, kAlone, 10, 20, 1, 0, 0, 0, 0},
        DamageCase{"SilentClient", 3, kJoined, 10, 20, 0, 10, 0, 0, 0},
        DamageCase{"AnywhereOnAClient", 4, kJoined, 10, 5, 0, 5, 0, 0, 0},
        DamageCase{"AnywhereFalls", 4, kJoined, 10, 10, 1, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// No health argument means no AI record. Every routine then returns 0, and so does a null
// character.
TEST_F(DamageTest, DamageWithoutAnAiRecordDoesNothing) {
    Bod* bod = WH_MakeCharacter(BOD_CLASS_NPC, {0, 0, 0});
    EXPECT_EQ(ACT_DamageCharacter(bod, 10, 2), 0);
    EXPECT_EQ(ACT_Damage(bod, 10), 0);
    EXPECT_EQ(ACT_DamageAnywhere(bod, 10), 0);
    EXPECT_EQ(ACT_DamageCharacter(nullptr, 10, 2), 0);
}

// `chainsaw` picks the killer object's type (13 rather than 2), and `corpse` is passed as the
// kill's last argument.
struct KillCase {
    const char* name;
    int kind;
    bool chainsaw;
    int corpse;
    int deathKind;     // stored; -1: unchanged (0)
    bool dying;        // the AI enters its dying state
    bool corpseMade;   // ... with the body marked dead at once (a corpse)
};

// Kind 1 is stored as 2 by default and as 6 when the killer is type 13. Kind 7 is kept as it is.
// Kind 0 leaves deathKind at 0 and enters the dying state only when a corpse is asked for.
TEST_F(DamageTest, KillChoosesTheDeathKind) {
    const KillCase cases[] = {
        {"DefaultKind", 1, false, 1, 2, true, false},       {"ByTheChainsaw", 1, true, 1, 6, true, false},
        {"OtherKindsAsGiven", 7, false, 1, 7, true, false}, {"KindZeroCorpse", 0, false, 1, 0, false, true},
        {"KindZeroNoCorpse", 0, false, 0, 0, false, false},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.name);
        WH_Reset();
        SetUp();
        Bod* bod = Character(BOD_CLASS_NPC, 30);
        GiveObjects(bod, 2);
        WorldObjectControl* saw = nullptr;
        const Vec3 at{0, 0, 0};
        // The created object is passed to the kill as the killer, so only its type changes between
        // cases.
        WOCreateAt(&at, 0, c.chainsaw ? 13 : 2, nullptr, &saw);
        ACT_KillCharacter(bod, saw, c.kind, c.corpse);
        EXPECT_EQ(WH_Ai(bod)->health, 0.0f);
        EXPECT_EQ(WH_Ai(bod)->deathKind, c.deathKind);
        EXPECT_EQ(WH_Ai(bod)->state == AI_DYING, c.dying || c.corpseMade);
        if (c.corpseMade) {
            EXPECT_NE(WH_Character(bod)->dead, 0u);
        }
        // Whatever the kind, the kill drops every carried object, which empties both slots.
        EXPECT_EQ(WH_Character(bod)->items[1].itemType, ACT_NO_ITEM) << "everything is dropped";
        EXPECT_EQ(WH_Character(bod)->items[2].itemType, ACT_NO_ITEM);
    }
}

// Killing a dead character, or one without an AI record, does nothing: no message, no drop.
TEST_F(DamageTest, KillRefusals) {
    // A host game is set up, so a kill that got through would send a message, and the empty
    // message list would catch it.
    WH_SetNetworkGame(true, 0);
    Bod* dead = Character(BOD_CLASS_PLAYER, 30);
    GiveObjects(dead, 1);
    WH_Character(dead)->dead = 1;
    // This player has no AI record and is put in slot 1, so it cannot be confused with the dead
    // player in slot 0.
    Bod* noAi = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, 0});
    WH_SetPlayer(1, noAi, 1);
    GiveObjects(noAi, 1);
    WH_ClearMessages();
    const size_t mark = WH_TraceMark();
    ACT_KillCharacter(dead, nullptr, 1, 1);
    ACT_KillCharacter(noAi, nullptr, 1, 1);
    ACT_KillCharacter(nullptr, nullptr, 1, 1);
    EXPECT_TRUE(WH_Messages().empty());
    // The "AI_" prefix catches any AI report, so a single report from any of the three calls fails
    // the test.
    EXPECT_TRUE(ActCalls(mark, "AI_").empty());
    EXPECT_EQ(WH_Ai(dead)->health, 30.0f);
    EXPECT_EQ(WH_Character(dead)->items[1].itemType, 17u);
    EXPECT_EQ(WH_Character(noAi)->items[1].itemType, 17u);
}

// In a network game the kill tells the AI (64) and a player's drop is told with 'U'; an NPC's
// drop is not told, since its id is a kind and could name a player.
TEST_F(DamageTest, NetworkKillTellsThePlayersDropOnly) {
    for (const uint32_t victimClass : {BOD_CLASS_PLAYER, BOD_CLASS_NPC}) {
        SCOPED_TRACE(victimClass);
        WH_Reset();
        SetUp();
        WH_SetNetworkGame(true, 0);
        Bod* bod = Character(victimClass, 30);
        GiveObjects(bod, 1);
        WH_ClearMessages();
        const size_t mark = WH_TraceMark();
        ACT_KillCharacter(bod, nullptr, 2, 1);
        // A kill in a host game reports the damage to the AI once, with the value 64, whatever the
        // victim's class.
        EXPECT_EQ(ActCalls(mark, "AI_OnDamaged"), std::vector<std::string>{"AI_OnDamaged(own,64)"});
        std::vector<std::vector<uint8_t>> sent;
        for (const WhMessage& m : WH_Messages())
            sent.push_back(m.bytes);
        // Exactly one 8-byte message, headed 'U', is expected for a player's drop.
        const std::vector<std::vector<uint8_t>> told{{0x55, 0, 0, 0, 0, 0, 0, 0}};
        EXPECT_EQ(sent, victimClass == BOD_CLASS_PLAYER ? told : std::vector<std::vector<uint8_t>>{});
        // The same kill as a message orders it: no AI report, no message.
        WH_Reset();
        SetUp();
        WH_SetNetworkGame(true, 0);
        bod = Character(victimClass, 30);
        GiveObjects(bod, 1);
        WH_ClearMessages();
        const size_t remoteMark = WH_TraceMark();
        // A second argument of 1 marks the drop as ordered from elsewhere, and such a drop sends
        // nothing.
        ACT_DropAllItems(bod, 1);
        EXPECT_TRUE(WH_Messages().empty()) << "a remote drop tells nothing";
        ACT_KillCharacterRemote(bod, nullptr, 2, 1);
        EXPECT_TRUE(ActCalls(remoteMark, "AI_OnDamaged").empty());
        EXPECT_EQ(WH_Ai(bod)->health, 0.0f);
    }
}

// A kill ordered by a received message takes its kind from the wire: every byte value is tried;
// a kind outside the death kinds changes nothing, and nothing is ever sent.
TEST_F(DamageTest, RemoteKillTakesEveryKindByte) {
    // This machine has joined rather than hosted, so a kill here can only arrive as a remote
    // order.
    WH_SetNetworkGame(false, 1);
    // All 256 byte values are tried because the kind comes straight from a received message.
    for (int kind = 0; kind < 256; ++kind) {
        SCOPED_TRACE(kind);
        WH_Reset();
        SetUp();
        WH_SetNetworkGame(false, 1);
        Bod* bod = Character(BOD_CLASS_NPC, 30);
        WH_ClearMessages();
        ACT_KillCharacterRemote(bod, nullptr, kind, 1);
        // A null character is given with the same kind; the only thing checked is that no message
        // results.
        ACT_KillCharacterRemote(nullptr, nullptr, kind, 1);
        // Only kinds below ACT_DEATH_KINDS kill: the health drops to 0 for those and stays at 30
        // for every other byte.
        const bool inTable = kind < ACT_DEATH_KINDS;
        EXPECT_EQ(WH_Ai(bod)->health, inTable ? 0.0f : 30.0f);
        EXPECT_TRUE(WH_Messages().empty());
    }
}

TEST_F(DamageTest, DropFansOutInSinglePlayerOnly) {
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "network" : "single");
        WH_Reset();
        SetUp();
        if (network)
            WH_SetNetworkGame(true, 0);
        Bod* bod = Character(BOD_CLASS_PLAYER);
        WH_Character(bod)->heading = 1.0f;
        GiveObjects(bod, 8);
        std::vector<Bod*> objects;
        for (int slot = 1; slot <= 8; ++slot)
            objects.push_back(WH_Character(bod)->items[slot].itemBod);
        ACT_DropAllItems(bod, 0);
        for (int k = 1; k <= 8; ++k)
            EXPECT_NEAR(WH_Object(objects[size_t(k - 1)])->dropHeading, network ? 1.0f : 1.0f + float(k) * 3.14159265f / 8,
                        1e-4f)
                << k;
        EXPECT_EQ(WH_Character(bod)->selectedSlot, 0u);
        for (int slot = 1; slot <= 8; ++slot)
            EXPECT_EQ(WH_Character(bod)->items[slot].itemType, ACT_NO_ITEM);
    }
}

TEST_F(DamageTest, SmallHelpers) {
    struct {
        float a, b;
        int side;
    } sides[] = {{0, 0, 2}, {1.5f, 0, 2}, {1.58f, 0, 1}, {0, 1.58f, 1}, {-1.5f, 0, 2}, {3.0f, 0, 1}};
    for (const auto& s : sides)
        EXPECT_EQ(ACT_HitSide(s.a, s.b), s.side) << s.a << " " << s.b;
    // The name must begin with the lower-case prefix. "crat" is too short, "Crate" fails on case,
    // and null returns 0.
    EXPECT_EQ(ACT_IsCrate("crate02"), 1);
    EXPECT_EQ(ACT_IsCrate("crat"), 0);
    EXPECT_EQ(ACT_IsCrate("Crate"), 0);
    EXPECT_EQ(ACT_IsCrate(nullptr), 0);
    EXPECT_EQ(ACT_IsBiotank("biotank01"), 1);
    EXPECT_EQ(ACT_IsBiotank("biotan"), 0);
    Bod* bod = Character(BOD_CLASS_PLAYER);
    // With the clock at 1000 ms the timer is set to 6000, which is 5000 ms ahead.
    ACT_SetLimbsRestoreTimer(WH_Character(bod));
    EXPECT_EQ(WH_Character(bod)->limbsRestoreAt, 6000);
}

// The landscape object a falling character lands on: water on level 0, the wet cement of level 1
// below y -456 (a kill only when the hit's distance is above 260).
TEST_F(DamageTest, DeadlySurfaces) {
    // On level 0 only "water pond" counts. On level 1 only the exact name "wet cement" counts,
    // below y -456. There it returns 1 even when the distance is 260, but kills only above 260.
    struct {
        int level;
        const char* name;
        float y;
        float distance;
        int result;
        bool killed;
    } cases[] = {
        {0, "water pond", 0, 0, 1, true},        {1, "water pond", 0, 0, 0, false},
        {0, "pool", 0, 0, 0, false},             {1, "wet cement", -500, 300, 1, true},
        {1, "wet cement", -500, 260, 1, false},  {1, "wet cement", -456, 300, 0, false},
        {0, "wet cement", -500, 300, 0, false},  {1, "wet cement2", -500, 300, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(c.level) + " y " + std::to_string(c.y));
        WH_Reset();
        SetUp();
        // A ground rectangle plus one object are built, and the object at index 1 is renamed for
        // each case.
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {{-100, 100, 100, 100, 0, 200}});
        ASSERT_GE(g_Landscape->objectCount, 1);
        std::strncpy(g_Landscape->objects[1].name, c.name, sizeof g_Landscape->objects[1].name - 1);
        g_LevelNumber = c.level;
        Bod* bod = Character(BOD_CLASS_NPC, 30);
        // m[10] is the y of the transform's position; the position occupies m[9..11], as the
        // locomotion tests read it.
        WH_Character(bod)->transform.m[10] = c.y;
        TraceHit hit{};
        hit.object = 1;
        hit.distance = c.distance;
        const size_t mark = WH_TraceMark();
        EXPECT_EQ(ACT_SurfaceDeath(bod, &hit), c.result);
        EXPECT_EQ(ActCalls(mark, "ACT_KillCharacter").size(), c.killed ? 1u : 0u);
        // Object 2 does not exist, so the same hit now returns 0 on every level.
        hit.object = 2;  // no such object
        EXPECT_EQ(ACT_SurfaceDeath(bod, &hit), 0);
    }
}

// `releases`, `takeBacks` and `idles` count AI_Release calls, AI_TakeBack calls and whether the AI
// state is set to AI_IDLE.
struct ControlCase {
    const char* name;
    bool take;
    DamageMachine machine;
    int gameType;
    int action;
    int aiState;
    float health;
    int expectAction;
    size_t releases;   // AI_Release
    size_t takeBacks;  // AI_TakeBack
    size_t idles;      // the AI goes idle (else its state stays)
};

// Taking control stands the character and releases its AI. Releasing control returns the action to
// ACTION_AI unless it is a shock or a fall. A held character refuses both.
TEST_F(DamageTest, DirectControl) {
    const ControlCase cases[] = {
        {"TakeStands", true, kAlone, 0, ACTION_AI, 0, 64, ACTION_STAND, 1, 0, 1},
        {"TakeRefusedWhileHeld", true, kAlone, 0, ACTION_HELD, 0, 64, ACTION_HELD, 0, 0, 0},
        {"TakeOfTheDeadInANetworkGame", true, kHosting, 5, ACTION_AI, 3, 0, ACTION_AI, 0, 0, 0},
        {"ReleaseHandsToTheAi", false, kAlone, 0, ACTION_STAND, 0, 64, ACTION_AI, 0, 1, 1},
        {"ReleaseKeepsTheShock", false, kAlone, 0, ACTION_SHOCK, 0, 64, ACTION_SHOCK, 0, 1, 1},
        {"ReleaseKeepsTheShockDamage", false, kAlone, 0, ACTION_SHOCK_DAMAGE, 0, 64, ACTION_SHOCK_DAMAGE, 0, 1, 1},
        {"ReleaseKeepsTheFall", false, kAlone, 0, ACTION_FALL_DEAD, 0, 64, ACTION_FALL_DEAD, 0, 1, 1},
        {"ReleaseRefusedWhileHeld", false, kAlone, 0, ACTION_HELD, 0, 64, ACTION_HELD, 0, 0, 0},
        {"ReleaseOfTheDyingLeavesItsAi", false, kAlone, 0, ACTION_STAND, 3, 0, ACTION_AI, 0, 1, 0},
        {"ReleaseInAZombieMatchLeavesTheHeld", false, kHosting, 6, ACTION_STAND, 1, 64, ACTION_AI, 0, 0, 0},
        {"ReleaseInAHumanMatch", false, kHosting, 5, ACTION_STAND, 1, 64, ACTION_AI, 0, 1, 1},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        WH_Reset();
        SetUp();
        if (c.machine != kAlone)
            WH_SetNetworkGame(c.machine == kHosting, 0);
        // Game type 6 makes a host's release refuse; the names call it a zombie match.
        g_Match.settings.gameType = c.gameType;
        Bod* bod = Character(BOD_CLASS_PLAYER, c.health);
        // slotChanged starts at 1, and a call that goes through clears it, so a value still at 1
        // means the call was refused.
        WH_Character(bod)->slotChanged = 1;
        // directControl starts opposite to the direction of the call, so a take is seen setting it
        // and a release is seen clearing it.
        WH_Character(bod)->directControl = c.take ? 0u : 1u;
        WH_Character(bod)->head.action = c.action;
        WH_Ai(bod)->state = c.aiState;
        // The active slot must be 0, the slot the player was given, for the take and the release
        // to act on this character.
        g_ActiveSlot = 0;
        const size_t mark = WH_TraceMark();
        c.take ? ACT_TakeDirectControl() : ACT_ReleaseDirectControl();
        EXPECT_EQ(WH_Character(bod)->head.action, c.expectAction);
        EXPECT_EQ(ActCalls(mark, "AI_Release").size(), c.releases);
        EXPECT_EQ(ActCalls(mark, "AI_TakeBack").size(), c.takeBacks);
        EXPECT_EQ(WH_Ai(bod)->state, c.idles ? uint32_t(AI_IDLE) : uint32_t(c.aiState));
        // Refused means held, or a release in game type 6.
        const bool refused = c.action == ACTION_HELD || (!c.take && c.gameType == 6);
        EXPECT_EQ(WH_Character(bod)->slotChanged, refused ? 1u : 0u);
        // The direct-control word that the network frame reads: set by a take (not of a held
        // character), cleared by every release.
        const bool steered = c.take && c.action != ACTION_HELD;
        EXPECT_EQ(WH_Character(bod)->directControl, steered ? 1u : 0u);
    }
}

// In single player the focus character's death ends the player's direct control.
TEST_F(DamageTest, TheFocusDyingEndsDirectControl) {
    // This is a single-player game; the focus character's kill must call the release exactly once.
    Bod* bod = Character(BOD_CLASS_PLAYER, 30);
    g_ActiveSlot = 0;
    const size_t mark = WH_TraceMark();
    ACT_KillCharacter(bod, nullptr, 2, 1);
    EXPECT_EQ(ActCalls(mark, "ACT_ReleaseDirectControl").size(), 1u);
}

TEST_F(DamageTest, DeathAndDyingActions) {
    // 23: the death animation plays out, then the body is dead and inactive.
    Bod* bod = Character(BOD_CLASS_NPC, 0);
    CharacterControl* control = WH_Character(bod);
    ANM_SetByName(control->instance, "die", 0);
    control->head.action = ACTION_DEATH;
    // At most 200 frames of 20 ms, that is 4 s, are allowed for the death animation to finish.
    for (int i = 0; i < 200 && control->head.action == ACTION_DEATH; ++i) {
        g_GameClock.previousMs = g_GameClock.nowMs;
        g_GameClock.nowMs += 20;
        BOD_RunBehaviour(bod, control->head.action);
    }
    EXPECT_EQ(control->head.action, ACTION_AI);
    EXPECT_EQ(control->dead, 1u);
    EXPECT_EQ(bod->active, 0u);

    // 9: nothing until the timer has passed; then the dying state.
    Bod* other = Character(BOD_CLASS_NPC, 0);
    CharacterControl* c = WH_Character(other);
    // The timer lies 100 ms ahead, so the first run does nothing and the run after +101 ms crosses
    // it.
    c->timer = g_GameClock.nowMs + 100;
    c->head.action = ACTION_DIE_AT_TIMER;
    BOD_RunBehaviour(other, c->head.action);
    EXPECT_NE(WH_Ai(other)->state, uint32_t(AI_DYING));
    g_GameClock.nowMs += 101;
    BOD_RunBehaviour(other, c->head.action);
    EXPECT_EQ(WH_Ai(other)->state, uint32_t(AI_DYING));
    // AI_DYING has the value 3.
    EXPECT_EQ(WH_Ai(other)->state, 3);

    // 10: everything dropped, always fanned out, even in a network game.
    WH_SetNetworkGame(true, 0);
    Bod* dying = Character(BOD_CLASS_PLAYER, 0);
    WH_Character(dying)->heading = 0.5f;
    GiveObjects(dying, 2);
    // The object in slot 2 should leave at 0.5 + 2·π/8, which shows that the dying action fans
    // objects out even in a host game.
    Bod* second = WH_Character(dying)->items[2].itemBod;
    WH_ClearMessages();
    WH_Character(dying)->head.action = ACTION_DIE;
    BOD_RunBehaviour(dying, ACTION_DIE);
    EXPECT_NEAR(WH_Object(second)->dropHeading, 0.5f + 2 * 3.14159265f / 8, 1e-4f);
    EXPECT_TRUE(WH_Messages().empty());
    EXPECT_EQ(WH_Character(dying)->head.action, ACTION_AI) << "the dying state";
}

TEST_F(DamageTest, PlayersStopAtTheLevelsEnd) {
    Bod* living = Character(BOD_CLASS_PLAYER, 30);
    WH_Character(living)->head.action = ACTION_RUN;
    WH_Character(living)->attackCommand = 1;
    WH_Character(living)->useCommand = 1;
    // Health 0 and ACTION_DEATH make this a dead player. The stop must leave both its action and
    // its attack command alone.
    Bod* dead = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, 0, 0}, 0.0f, 0.0f);
    WH_SetPlayer(1, dead, 1);
    WH_Character(dead)->head.action = ACTION_DEATH;
    WH_Character(dead)->attackCommand = 1;
    ACT_StopPlayersAtLevelEnd();
    EXPECT_EQ(WH_Character(living)->head.action, ACTION_STAND);
    EXPECT_EQ(WH_Character(living)->attackCommand, 0u);
    EXPECT_EQ(WH_Character(living)->useCommand, 0u);
    EXPECT_EQ(WH_Character(dead)->head.action, ACTION_DEATH);
    EXPECT_EQ(WH_Character(dead)->attackCommand, 1u);
}

}  // namespace
