// Team orders given at a clicked point: what the click picks (the last bod hit in list order, the
// "cable boat" as ground, a landscape object), the order each target gives in single player and in
// a network game, the members that take no order, the standing order taken up when idle (walk,
// use with and without the needed item, attack and its dead-target walk), the acknowledgement
// sounds, the 'W' message through the game-message receiver, and the wall and object reactions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/game_clock.h"
#include "common/match.h"
#include "datakit/waypoints.h"
#include "engine/anm.h"
#include "engine/lnd.h"
#include "engine/lnd_material.h"
#include "net/msg.h"
#include "plat.h"
#include "ui/hud_records.h"
#include "ui/txt.h"
#include "world/act.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/bod_record.h"
#include "world/cam.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "world/wo.h"
#include "world/lvl_placement.h"
#include "world/wo_master.h"
#include "world/wo_placement.h"
#include "world_fixture.h"

namespace {

const char* const kOpBody = "graphics\\models\\female.qkm";

class OrderPointTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_WriteCharacterBody(kOpBody);
        // Ground, and a wall (wall0, a landscape object) across x = 2000.
        WH_BuildLandscape({{-4000, -4000, 4000, 4000, 0.0f}}, {{2000, -500, 2000, 500, 0, 300}});
        g_GameClock.nowMs = g_GameClock.previousMs = 1000;
        member0_ = Character(BOD_CLASS_PLAYER, AI_KIND_MEMBER, 0, 0, 0);
        member1_ = Character(BOD_CLASS_PLAYER, AI_KIND_MEMBER, 1, -600, 0);
        zombie_ = Character(BOD_CLASS_NPC, AI_KIND_ZOMBIE, 5, 800, 800);
        // A waypoint near the wall on the walkers' side, and one far off.
        dk::WpFile f;
        dk::WpPoint a, b;
        a.x = 1800, a.z = 0, b.x = -3000, b.z = -3000;
        f.sets[0] = {a, b};
        f.sets[1] = {a, b};
        const std::vector<uint8_t> bytes = dk::WaypointBytes(f);
        ASSERT_EQ(WP_LoadImage(bytes.data(), bytes.size(), 1), 1);
        // The camera stands high behind the team, looking along +z.
        Pose pose{};
        pose.rotation = {0, 0, 0, 1};
        pose.translation = {0, 1500, -1500};
        CAM_TestSetPose(pose);
        g_FocusBod = member0_;
        g_FocusAiMode = 1;
        // The team's interface slots hold the members' character ids 0, 1, ...
        for (int k = 0; k < HUD_TEAM_SLOTS; ++k) {
            g_TeamSlots[k].characterId = k;
            g_TeamSlots[k].selected = 0;
        }
    }
    void TearDown() override {
        WP_FreeFile();
        TXT_FreeTexts();
        WorldTest::TearDown();
    }
    // A text file of the test's own words for the order texts: what a member shows is read there.
    static void LoadOrderTexts() {
        const std::string texts =
            "[>menus]\r\nmm_n0=finds no route\r\nmm_n1=sees no way over there\r\nmm_cd=First find the\r\n[<menus]\r\n";
        TXT_ParseBuffer(texts.data(), uint32_t(texts.size()));
    }
    Bod* Character(uint32_t cls, uint32_t kind, int slot, float x, float z) {
        Bod* bod = WH_MakeCharacter(cls, {x, 0, z}, 0.0f, 64.0f);
        static_cast<BodControl*>(bod->control)->actionTable = g_ActionTable.data();
        WH_GiveModel(bod, kOpBody);
        ANM_SetByName(WH_Character(bod)->instance, "stand", 1);
        WOClearInventory(bod);
        AICharacter* ai = WH_Ai(bod);
        AI_InitCharacter(ai, kind);
        ai->health = 64.0f;
        ai->bod = bod;
        ai->bodIndex = uint8_t(slot);
        ai->next = g_AiList;
        g_AiList = ai;
        if (cls == BOD_CLASS_PLAYER)
            WH_SetPlayer(slot, bod, slot);
        else
            WH_SetNpc(slot, bod);
        return bod;
    }
    static AICharacter* Ai(Bod* bod) { return WH_Ai(bod); }
    static Vec3 At(Bod* bod) {
        const CharacterControl* c = WH_Character(bod);
        return {c->transform.m[9], c->transform.m[10], c->transform.m[11]};
    }
    // The static on a landscape object that a use order uses, needing an item type (162 none).
    Bod* UseStatic(const char* wall, const char* name, uint32_t requiredItem) {
        const int32_t index = LND_FindObject(wall);
        EXPECT_GT(index, 0);
        std::snprintf(g_Landscape->objects[index].name, LND_OBJECT_NAME_SIZE, "%s", name);
        WOPlacement list[2] = {};
        list[0].type = 151;
        list[0].name = name;
        list[0].requiredItem = requiredItem;
        list[1].type = WO_END_TYPE;
        EXPECT_EQ(LVL_CreatePlacedObjects(list, 2), 1);
        return g_WorldBods.tail;
    }
    static std::vector<std::string> Sounds(size_t mark) { return WH_Sounds(WH_TraceSince(mark)); }
    static bool Played(size_t mark, const char* id) {
        const std::vector<std::string> s = Sounds(mark);
        return std::any_of(s.begin(), s.end(), [&](const std::string& call) {
            return call.find(std::string("SND_PlayAtVolume(") + id + ",60)") == 0;
        });
    }
    Bod* member0_ = nullptr;
    Bod* member1_ = nullptr;
    Bod* zombie_ = nullptr;
};

TEST_F(OrderPointTest, AGroundClickInSinglePlayerStoresAWalkThatTheIdleMemberTakesUp) {
    const size_t mark = WH_TraceMark();
    AI_OrderAtPoint(0, 0, 1000, 0);
    AICharacter* ai = Ai(member0_);
    EXPECT_EQ(ai->orderKind, 1u);
    EXPECT_FLOAT_EQ(ai->orderPoint.z, 1000.0f);
    EXPECT_TRUE(Played(mark, "0x10001"));
    EXPECT_EQ(g_AiOrderGiven, 1);
    EXPECT_EQ(ai->state, uint32_t(AI_IDLE));
    // Idle, the member takes the order up: the way is straight, so the point is the steer point.
    EXPECT_EQ(AI_ResumeOrder(ai), 1);
    EXPECT_EQ(ai->state, uint32_t(AI_WALK));
    EXPECT_EQ(ai->orderStarted, 1u);
    EXPECT_FLOAT_EQ(ai->steerX, 0.0f);
    EXPECT_FLOAT_EQ(ai->steerZ, 1000.0f);
    // Only team members in state 0 with an order take one up.
    EXPECT_EQ(AI_ResumeOrder(ai), 0);
    EXPECT_EQ(AI_ResumeOrder(Ai(zombie_)), 0);
}

TEST_F(OrderPointTest, MembersThatCannotActAndGamesWithoutOrdersTakeNoOrder) {
    struct Case {
        const char* what;
        int aiMode;
        int action;
        float health;
    };
    const Case cases[] = {
        {"the player steers the focus", 0, 0, 64}, {"dead", 1, 0, 0},   {"grabbing", 1, 79, 64},
        {"feeding", 1, 80, 64},                    {"held", 1, 82, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AICharacter* ai = Ai(member0_);
        AI_ClearOrder(ai);
        g_FocusAiMode = c.aiMode;
        WH_Character(member0_)->head.action = c.action;
        ai->health = c.health;
        AI_OrderAtPoint(0, 0, 1000, 0);
        EXPECT_EQ(ai->orderKind, 0u);
        EXPECT_EQ(ai->state, uint32_t(AI_IDLE));
    }
    // No member with that index: nothing.
    g_FocusAiMode = 1;
    AI_OrderAtPoint(0, 0, 1000, 7);
    AI_OrderAtPoint(0, 0, 1000, -1);
}

TEST_F(OrderPointTest, TheLastBodHitInListOrderIsPickedNotTheNearest) {
    // Two characters on the ray from a low camera through the click, the team out of the way.
    Pose pose{};
    pose.rotation = {0, 0, 0, 1};
    pose.translation = {0, 120, -3000};
    CAM_TestSetPose(pose);
    BOD_SetPosition(WH_Character(member0_), Vec3{-2000, 0, 0});
    Bod* near = Character(BOD_CLASS_NPC, AI_KIND_ZOMBIE, 6, 0, 1000);
    Bod* far = Character(BOD_CLASS_NPC, AI_KIND_ZOMBIE, 7, 0, 1600);
    Bod* later = nullptr;
    for (Bod* b = g_WorldBods.head; b; b = b->next)
        if (b == near || b == far) later = b;
    const Vec3 click{0, 100, 1600};
    Vec3 at{};
    Bod* bod = nullptr;
    int32_t object = -1;
    int boat = -1;
    EXPECT_EQ(AI_PickTarget(&click, member0_, &at, &bod, &object, &boat), 1);
    EXPECT_EQ(bod, later);
    EXPECT_EQ(object, 0);
    EXPECT_EQ(boat, 0);
    // A click on open ground: 0, no bod, the ground hit point.
    const Vec3 ground{-1000, 0, 200};
    EXPECT_EQ(AI_PickTarget(&ground, member0_, &at, &bod, &object, &boat), 0);
    EXPECT_EQ(bod, nullptr);
    EXPECT_NEAR(at.y, 0.0f, 1.0f);
}

TEST_F(OrderPointTest, LandscapeObjectsGiveUseOrdersExceptTheCableBoat) {
    const int32_t wall = LND_FindObject("wall0");
    ASSERT_GT(wall, 0);
    const Vec3 click{2000, 150, 0};
    Vec3 at{};
    Bod* bod = nullptr;
    int32_t object = 0;
    int boat = 0;
    std::snprintf(g_Landscape->objects[wall].name, LND_OBJECT_NAME_SIZE, "door1");
    EXPECT_EQ(AI_PickTarget(&click, member0_, &at, &bod, &object, &boat), 1);
    EXPECT_EQ(object, wall);
    AI_OrderAtPoint(click.x, click.y, click.z, 0);
    EXPECT_EQ(Ai(member0_)->orderKind, 2u);
    EXPECT_STREQ(Ai(member0_)->useObjectName, "door1");

    std::snprintf(g_Landscape->objects[wall].name, LND_OBJECT_NAME_SIZE, "cable boat");
    EXPECT_EQ(AI_PickTarget(&click, member0_, &at, &bod, &object, &boat), 0);
    EXPECT_EQ(boat, 1);
    EXPECT_EQ(object, 0);
    const size_t mark = WH_TraceMark();
    AI_OrderAtPoint(click.x, click.y, click.z, 0);
    EXPECT_EQ(Ai(member0_)->orderKind, 1u);
    EXPECT_FLOAT_EQ(Ai(member0_)->orderPoint.x, 2000.0f);
    EXPECT_TRUE(Played(mark, "0x10001"));
}

TEST_F(OrderPointTest, AUseOrderWithoutTheNeededItemShowsTheNeedsTextAndIsCleared) {
    LoadOrderTexts();
    UseStatic("wall0", "door1", 93);
    AICharacter* ai = Ai(member0_);
    AI_OrderUse(ai, {2000, 150, 0}, "door1");
    EXPECT_EQ(AI_ResumeOrder(ai), 0);
    EXPECT_EQ(ai->orderKind, 0u);
    EXPECT_EQ(ai->state, uint32_t(AI_IDLE));
    std::vector<std::string> hud = WH_HudLines();
    ASSERT_FALSE(hud.empty());
    EXPECT_EQ(hud.back().rfind("First find the ", 0), 0u) << hud.back();
    // The item is named from the text file's object names.
    char cardName[] = "blue card";
    g_ObjectNames[93] = cardName;
    AI_OrderUse(ai, {2000, 150, 0}, "door1");
    EXPECT_EQ(AI_ResumeOrder(ai), 0);
    g_ObjectNames[93] = nullptr;
    hud = WH_HudLines();
    ASSERT_FALSE(hud.empty());
    EXPECT_EQ(hud.back(), "First find the blue card");

    // Carrying the card, the member walks to the waypoint nearest the object and will face it.
    WH_Character(member0_)->items[2].itemType = 93;
    AI_OrderUse(ai, {2000, 150, 0}, "door1");
    const size_t mark = WH_TraceMark();
    EXPECT_EQ(AI_ResumeOrder(ai), 1);
    EXPECT_EQ(ai->state, uint32_t(AI_WALK));
    EXPECT_FLOAT_EQ(ai->steerX, 1800.0f);
    const LandscapeObject& door = g_Landscape->objects[LND_FindObject("door1")];
    const Vec3 origin = g_Landscape->vertices[door.positionRef].position;
    EXPECT_FLOAT_EQ(ai->usePoint.x, origin.x);
    EXPECT_FLOAT_EQ(ai->usePoint.z, origin.z);
    EXPECT_TRUE(Played(mark, "0x10005"));
    // At the waypoint, facing the object, the card is selected and swiped (action 41).
    ai->path.state = 0;
    BOD_SetPosition(WH_Character(member0_), Vec3{1800, 0, 0});
    ai->steerX = 1800, ai->steerZ = 0;
    ai->heading = 0.0f;
    // It turns a few frames, then uses the object.
    for (int frame = 0; frame < 20 && ai->orderKind == 2; ++frame) {
        g_AiHostHandlers[ai->state](ai);
    }
    EXPECT_EQ(ai->orderKind, 0u);
    EXPECT_EQ(WH_Character(member0_)->selectedSlot, 2u);
    EXPECT_EQ(WH_Character(member0_)->head.action, 41);
}

TEST_F(OrderPointTest, AnAttackOrderOnAZombieThatDiesFirstBecomesAWalkToWhereItStood) {
    const Vec3 zombieAt = At(zombie_);
    const size_t mark = WH_TraceMark();
    AI_OrderAtPoint(zombieAt.x, 100, zombieAt.z, 0);
    AICharacter* ai = Ai(member0_);
    ASSERT_EQ(ai->orderKind, 3u);
    EXPECT_EQ(ai->orderTarget, zombie_);
    EXPECT_FLOAT_EQ(ai->orderPoint.x, zombieAt.x);
    EXPECT_TRUE(Played(mark, "0x10006"));
    // In sight: the member goes for it at once.
    EXPECT_EQ(AI_ResumeOrder(ai), 1);
    EXPECT_EQ(ai->state, uint32_t(AI_FACE_TARGET));
    EXPECT_EQ(ai->target, Ai(zombie_));
    // The zombie moves off and dies: the order becomes a walk to where it stood.
    BOD_SetPosition(WH_Character(zombie_), Vec3{-2000, 0, -2000});
    Ai(zombie_)->health = 0.0f;
    AI_SetIdle(ai);
    EXPECT_EQ(AI_ResumeOrder(ai), 1);
    EXPECT_EQ(ai->orderKind, 1u);
    EXPECT_EQ(ai->orderTarget, nullptr);
    EXPECT_EQ(ai->state, uint32_t(AI_WALK));
    EXPECT_FLOAT_EQ(ai->path.destX, zombieAt.x);
    EXPECT_FLOAT_EQ(ai->path.destZ, zombieAt.z);
}

TEST_F(OrderPointTest, AClickOnAMemberSelectsIt) {
    const Vec3 at = At(member1_);
    const size_t mark = WH_TraceMark();
    AI_OrderAtPoint(at.x, 100, at.z, 0);
    EXPECT_EQ(APP_IsSelectedTeamMember(1), 1);
    EXPECT_EQ(Ai(member0_)->orderKind, 0u);
    EXPECT_TRUE(Played(mark, "0x10004"));
}

// The player clicks the ordering member itself, through the command block the interface hands the
// world each frame: the member acknowledges, and in single player becomes the selected one. A
// network game applies its rules for a member, except that a member never attacks itself (type 5:
// nothing more); in type 6 it is of its own side, so it is selected and stands.
TEST_F(OrderPointTest, AClickOnTheOrderingMemberItselfAcknowledgesAndSelectsIt) {
    struct Case {
        const char* what;
        bool network;
        int gameType;
        bool selected;
        int action;  // the member's action afterwards
    };
    const Case cases[] = {
        {"single player", false, 0, true, 0},
        {"a client, humans against humans", true, 5, false, 0},
        {"a client, humans against zombies", true, 6, true, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.network)
            WH_SetNetworkGame(false, 0);
        WH_ClearMessages();
        g_Match.settings.gameType = c.gameType;
        AICharacter* ai = Ai(member0_);
        AI_SetIdle(ai);
        ai->target = nullptr;
        WH_Character(member0_)->head.action = 0;
        for (int k = 0; k < HUD_TEAM_SLOTS; ++k)
            g_TeamSlots[k].selected = 0;
        HudState h{};
        h.teamMode = 1;
        h.controlledMember = 0;
        const Vec3 at = At(member0_);
        h.orderPoint[0] = at.x, h.orderPoint[1] = 100, h.orderPoint[2] = at.z;
        const size_t mark = WH_TraceMark();
        ACT_ApplyPlayerCommands(&h);
        EXPECT_TRUE(Played(mark, "0x10004"));
        EXPECT_EQ(APP_IsSelectedTeamMember(0), c.selected ? 1 : 0);
        EXPECT_EQ(ai->orderKind, 0u);
        EXPECT_EQ(ai->state, uint32_t(AI_IDLE));
        EXPECT_EQ(ai->target, nullptr);
        EXPECT_EQ(WH_Character(member0_)->head.action, c.action);
        EXPECT_TRUE(WH_Messages().empty());
    }
}

// On the host, a client's order point for a member its player steers directly orders that member
// to where it stands instead; seen from above, that point lies under the member, so the click
// finds the member itself. It stands still there, and the host's own member stays selected.
TEST_F(OrderPointTest, TheHostStopsADirectlySteeredMemberWhereItStandsAndKeepsItsSelection) {
    Pose pose{};
    pose.rotation = {0, 0, 0, 1};
    pose.translation = {-590, 1500, -20};
    CAM_TestSetPose(pose);
    for (int type : {0, 5, 6}) {
        SCOPED_TRACE(type);
        WH_SetNetworkGame(true, 0);
        g_Match.inLevel = 1;
        g_Match.settings.gameType = type;
        g_MsgPlayerFlags[MSG_PlayerIdIndex(1)] = 1;
        for (int k = 0; k < HUD_TEAM_SLOTS; ++k)
            g_TeamSlots[k].selected = k == 0 ? 1 : 0;
        AICharacter* ai = Ai(member1_);
        AI_SetIdle(ai);
        WH_Character(member1_)->head.action = 0;
        MSG_RebuildFrameCache();
        WH_ClearMessages();
        std::vector<uint8_t> order(16, 0);
        order[0] = 0x56;
        order[1] = 1;
        const float point[3] = {-600, 0, 1000};
        std::memcpy(&order[4], point, sizeof point);
        const size_t mark = WH_TraceMark();
        MSG_Receive(1, 0, order.data(), int(order.size()));
        // The second order, to where it stands, picked the member itself.
        EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "AI_OrderAck"),
                  (std::vector<std::string>{"AI_OrderAck(0x10001)", "AI_OrderAck(0x10004)"}));
        EXPECT_EQ(APP_IsSelectedTeamMember(0), 1);
        EXPECT_EQ(APP_IsSelectedTeamMember(1), 0);
        EXPECT_EQ(ai->state, uint32_t(AI_IDLE));
        EXPECT_EQ(ai->orderKind, 0u);
        EXPECT_EQ(ai->target, nullptr);
        EXPECT_EQ(ai->aiDrives, 0);
        EXPECT_EQ(WH_Character(member1_)->head.action, 0);
        EXPECT_TRUE(WH_Messages().empty());
    }
}

TEST_F(OrderPointTest, AClientsClickOnAZombieSendsTheOrderAndTheHostAppliesIt) {
    WH_SetNetworkGame(false, 0);
    WH_ClearMessages();
    const Vec3 zombieAt = At(zombie_);
    AI_OrderAtPoint(zombieAt.x, 100, zombieAt.z, 0);
    EXPECT_EQ(Ai(member0_)->state, uint32_t(AI_FACE_TARGET));
    ASSERT_EQ(WH_Messages().size(), 1u);
    const std::vector<uint8_t> sent = WH_Messages()[0].bytes;
    EXPECT_EQ(sent, (std::vector<uint8_t>{0x57, uint8_t(MSG_PlayerIdIndex(0)), 0, 5}));

    // The host's receiver applies it through the message dispatch; a message one byte long or
    // with a bad index changes nothing.
    WH_SetNetworkGame(true, 1);
    g_Match.inLevel = 1;
    AI_SetIdle(Ai(member0_));
    std::vector<uint8_t> longer = sent;
    longer.push_back(0);
    MSG_Receive(0, 1, longer.data(), int(longer.size()));
    std::vector<uint8_t> bad = sent;
    bad[3] = 20;
    MSG_Receive(0, 1, bad.data(), int(bad.size()));
    MSG_Receive(0, 1, sent.data(), 3);
    EXPECT_EQ(Ai(member0_)->state, uint32_t(AI_IDLE));
    // The host's copy of the member starts the attack as the client's did: it stands, then turns
    // to face the zombie.
    WH_Character(member0_)->head.action = 11;
    MSG_Receive(0, 1, sent.data(), int(sent.size()));
    EXPECT_EQ(Ai(member0_)->state, uint32_t(AI_FACE_TARGET));
    EXPECT_EQ(WH_Character(member0_)->head.action, 0);
    EXPECT_EQ(Ai(member0_)->target, Ai(zombie_));
}

// In a type-6 match the member in its altSkin (the zombie look, skin B) is a zombie player: an
// order on a member of the other side attacks it, an order on one of the same side selects it.
TEST_F(OrderPointTest, ATypeSixOrderOnAMemberAttacksTheOtherSideAndSelectsItsOwn) {
    struct Case {
        const char* what;
        bool orderedZombie;
        bool clickedZombie;
        bool attacks;
    };
    const Case cases[] = {
        {"both in their own skins", false, false, false},
        {"a human orders on a zombie player", false, true, true},
        {"a zombie player orders on a human", true, false, true},
        {"both zombie players", true, true, false},
    };
    SkinTexture own{}, zombieLook0{}, zombieLook1{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WH_SetNetworkGame(true, 0);
        g_Match.settings.gameType = 6;
        g_FocusAiMode = 1;
        CharacterControl* ordered = WH_Character(member0_);
        CharacterControl* clicked = WH_Character(member1_);
        ordered->altSkin = &zombieLook0;
        clicked->altSkin = &zombieLook1;
        ordered->instance->skin = c.orderedZombie ? &zombieLook0 : &own;
        clicked->instance->skin = c.clickedZombie ? &zombieLook1 : &own;
        AI_SetIdle(Ai(member0_));
        Ai(member0_)->target = nullptr;
        ordered->head.action = 0;
        for (int k = 0; k < HUD_TEAM_SLOTS; ++k)
            g_TeamSlots[k].selected = 0;
        const Vec3 at = At(member1_);
        AI_OrderAtPoint(at.x, 100, at.z, 0);
        if (c.attacks) {
            EXPECT_EQ(Ai(member0_)->state, uint32_t(AI_FACE_TARGET));
            EXPECT_EQ(Ai(member0_)->target, Ai(member1_));
            EXPECT_EQ(APP_IsSelectedTeamMember(1), 0);
        } else {
            EXPECT_EQ(Ai(member0_)->state, uint32_t(AI_IDLE));
            EXPECT_EQ(APP_IsSelectedTeamMember(1), 1);
            EXPECT_EQ(ordered->head.action, 11);
        }
    }
}

// A network order on another player's member follows the game type: type 5 attacks it, type 6
// attacks a member of the other side (one in its zombie look against one in its own skin) and
// with one of its own side selects it, stands the ordering member (11) and the clicked one (0);
// types 0 to 4 have no such rule, so the click only acknowledges. Here the click comes through
// the command block the interface hands the world on a client, whose member is member 0.
struct MemberOrderCase {
    const char* what;
    int gameType;
    bool clickedZombieLook;  // the clicked member wears its zombie look
    bool attacks;
    bool sameSide;           // type 6, one side: select and stand
};
const MemberOrderCase kMemberOrderCases[] = {
    {"type 0", 0, false, false, false},           {"type 1", 1, false, false, false},
    {"type 2", 2, false, false, false},           {"type 3", 3, false, false, false},
    {"type 4", 4, false, false, false},           {"type 5", 5, false, true, false},
    {"type 6, one side", 6, false, false, true},  {"type 6, the other side", 6, true, true, false},
};

TEST_F(OrderPointTest, AClientsOrderOnAnotherMemberFollowsTheGameType) {
    SkinTexture own{}, zombieLook{};
    for (const MemberOrderCase& c : kMemberOrderCases) {
        SCOPED_TRACE(c.what);
        WH_SetNetworkGame(false, 0);
        WH_ClearMessages();
        g_Match.settings.gameType = c.gameType;
        CharacterControl* ordered = WH_Character(member0_);
        CharacterControl* clicked = WH_Character(member1_);
        clicked->altSkin = &zombieLook;
        clicked->instance->skin = c.clickedZombieLook ? &zombieLook : &own;
        AICharacter* ai = Ai(member0_);
        AI_SetIdle(ai);
        ai->target = nullptr;
        ordered->head.action = 0;
        clicked->head.action = 18;
        for (int k = 0; k < HUD_TEAM_SLOTS; ++k)
            g_TeamSlots[k].selected = k == 0 ? 1 : 0;
        HudState h{};
        h.teamMode = 1;
        h.controlledMember = 0;
        const Vec3 at = At(member1_);
        h.orderPoint[0] = at.x, h.orderPoint[1] = 100, h.orderPoint[2] = at.z;
        const size_t mark = WH_TraceMark();
        ACT_ApplyPlayerCommands(&h);
        EXPECT_TRUE(Played(mark, "0x10004"));
        EXPECT_EQ(ai->orderKind, 0u);
        EXPECT_EQ(APP_IsSelectedTeamMember(1), c.sameSide ? 1 : 0);
        EXPECT_EQ(APP_IsSelectedTeamMember(0), c.sameSide ? 0 : 1);
        if (c.attacks) {
            EXPECT_EQ(ai->state, uint32_t(AI_FACE_TARGET));
            EXPECT_EQ(ai->target, Ai(member1_));
            ASSERT_EQ(WH_Messages().size(), 1u);
            EXPECT_EQ(WH_Messages()[0].bytes, (std::vector<uint8_t>{0x57, uint8_t(MSG_PlayerIdIndex(0)), 1, 1}));
        } else {
            EXPECT_EQ(ai->state, uint32_t(AI_IDLE));
            EXPECT_EQ(ai->target, nullptr);
            EXPECT_TRUE(WH_Messages().empty());
        }
        EXPECT_EQ(ordered->head.action, c.sameSide ? 11 : 0);
        EXPECT_EQ(clicked->head.action, c.sameSide ? 0 : 18);
    }
}

// The host applies a client's order point (message 'V') through the game-message receiver: the
// client's member (member 1) clicked member 2. The game type's rules hold as on the client, but
// the host's own selection (its member 0) stays: the click was another player's.
TEST_F(OrderPointTest, TheHostAppliesAClientsOrderOnAnotherMemberAndKeepsItsSelection) {
    Bod* member2 = Character(BOD_CLASS_PLAYER, AI_KIND_MEMBER, 2, 600, 0);
    SkinTexture own{}, zombieLook{};
    for (const MemberOrderCase& c : kMemberOrderCases) {
        SCOPED_TRACE(c.what);
        WH_SetNetworkGame(true, 0);
        g_Match.inLevel = 1;
        g_Match.settings.gameType = c.gameType;
        g_MsgPlayerFlags[MSG_PlayerIdIndex(1)] = 0;
        CharacterControl* clicked = WH_Character(member2);
        clicked->altSkin = &zombieLook;
        clicked->instance->skin = c.clickedZombieLook ? &zombieLook : &own;
        clicked->head.action = 18;
        AICharacter* ai = Ai(member1_);
        AI_SetIdle(ai);
        ai->target = nullptr;
        WH_Character(member1_)->head.action = 0;
        for (int k = 0; k < HUD_TEAM_SLOTS; ++k)
            g_TeamSlots[k].selected = k == 0 ? 1 : 0;
        MSG_RebuildFrameCache();
        WH_ClearMessages();
        std::vector<uint8_t> order(16, 0);
        order[0] = 0x56;
        order[1] = 1;
        const Vec3 at = At(member2);
        const float point[3] = {at.x, 100, at.z};
        std::memcpy(&order[4], point, sizeof point);
        const size_t mark = WH_TraceMark();
        MSG_Receive(1, 0, order.data(), int(order.size()));
        EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "AI_OrderAck"), std::vector<std::string>{"AI_OrderAck(0x10004)"});
        EXPECT_EQ(APP_IsSelectedTeamMember(0), 1);
        EXPECT_EQ(APP_IsSelectedTeamMember(2), 0);
        EXPECT_EQ(ai->orderKind, 0u);
        if (c.attacks) {
            EXPECT_EQ(ai->state, uint32_t(AI_FACE_TARGET));
            EXPECT_EQ(ai->target, Ai(member2));
        } else {
            EXPECT_EQ(ai->state, uint32_t(AI_IDLE));
            EXPECT_EQ(ai->target, nullptr);
        }
        EXPECT_EQ(clicked->head.action, c.sameSide ? 0 : 18);
        EXPECT_TRUE(WH_Messages().empty()) << "the host announces no order";
    }
}

TEST_F(OrderPointTest, WallReactionsTurnOthersAwayAndSendMembersIdle) {
    // A zombie walking into a wall turns 120 to 130 degrees away, by a timed turn.
    AICharacter* z = Ai(zombie_);
    z->state = AI_WALK;
    z->heading = 10.0f;
    AI_OnBumpWall(zombie_, 0);
    EXPECT_EQ(z->state, uint32_t(AI_TURN));
    EXPECT_EQ(z->savedState, uint32_t(AI_WALK));
    float turn = z->turnTo - 10.0f;
    AI_WrapDegrees(&turn);
    EXPECT_GE(turn, 120.0f);
    EXPECT_LE(turn, 130.0f);
    // Past eight bumps it gives up what it was doing (idle: its count and saved state cleared) and
    // still turns away from the wall, so that it does not stand facing it.
    z->state = AI_WALK;
    z->heading = 10.0f;
    z->bumpCount = 8;
    AI_OnBumpWall(zombie_, 0);
    EXPECT_EQ(z->bumpCount, 0u);
    EXPECT_EQ(z->state, uint32_t(AI_TURN));
    EXPECT_EQ(z->savedState, uint32_t(AI_IDLE));
    turn = z->turnTo - 10.0f;
    AI_WrapDegrees(&turn);
    EXPECT_GE(turn, 120.0f);
    EXPECT_LE(turn, 130.0f);
    // A member goes idle and keeps its order, to take it up again from where it stands.
    AICharacter* m = Ai(member1_);
    AI_OrderWalk(m, {2000, 0, 0});
    m->state = AI_WALK;
    AI_OnBumpWall(member1_, 0);
    EXPECT_EQ(m->state, uint32_t(AI_IDLE));
    EXPECT_EQ(m->orderKind, 1u);
    // The focus character under the player is left alone.
    g_FocusAiMode = 0;
    Ai(member0_)->state = AI_WALK;
    AI_OnBumpWall(member0_, 0);
    EXPECT_EQ(Ai(member0_)->state, uint32_t(AI_WALK));
}

TEST_F(OrderPointTest, WalkingIntoTheUseOrdersObjectUsesIt) {
    UseStatic("wall0", "door1", WO_NO_TYPE);
    const int32_t wall = LND_FindObject("door1");
    AICharacter* m = Ai(member1_);
    AI_OrderUse(m, {2000, 150, 0}, "door1");
    m->usePoint = {2000, 0, 0};
    BOD_SetPosition(WH_Character(member1_), Vec3{1900, 0, 0});
    m->state = AI_WALK;
    m->heading = AI_HeadingTo(1900, 0, 2000, 0);
    // Another object does not count; this one is used (action 29 with no item needed).
    EXPECT_EQ(AI_OnBumpObject(member1_, wall + 1), 0);
    EXPECT_EQ(AI_OnBumpObject(member1_, wall), 1);
    EXPECT_EQ(m->orderKind, 0u);
    EXPECT_EQ(WH_Character(member1_)->head.action, 29);
    // Without a use order an object bump leaves the wall reaction to the caller.
    EXPECT_EQ(AI_OnBumpObject(member1_, wall), 0);
}

TEST_F(OrderPointTest, AnUnreachableDestinationLeavesTheMemberIdleWithAText) {
    // A point off the landscape has no surface to walk to.
    LoadOrderTexts();
    AICharacter* m = Ai(member1_);
    APP_SelectTeamMember(1);
    AI_OrderWalk(m, {9000, 0, 9000});
    EXPECT_EQ(AI_ResumeOrder(m), 0);
    EXPECT_EQ(m->orderKind, 0u);
    EXPECT_EQ(m->state, uint32_t(AI_IDLE));
    const std::vector<std::string> hud = WH_HudLines();
    ASSERT_FALSE(hud.empty());
    EXPECT_EQ(hud.back(), AI_DisplayName(1) + " sees no way over there");
}

// A walk whose destination no waypoint can see (behind the wall) finds no route: the member,
// driven by the AI's own frames, stands idle with its order cleared and, selected, says so.
TEST_F(OrderPointTest, AWalkWithNoRouteLeavesTheMemberIdleWithTheTextFilesText) {
    LoadOrderTexts();
    AICharacter* m = Ai(member1_);
    APP_SelectTeamMember(1);
    AI_OrderWalk(m, {2500, 0, 0});
    ASSERT_EQ(AI_ResumeOrder(m), 1);
    ASSERT_EQ(m->state, uint32_t(AI_WALK));
    for (int frame = 0; frame < 200 && m->state == AI_WALK; ++frame) {
        g_GameClock.previousMs = g_GameClock.nowMs;
        g_GameClock.nowMs += 20;
        g_GameClock.deltaMs = 20;
        AI_Tick();
    }
    EXPECT_EQ(m->state, uint32_t(AI_IDLE));
    EXPECT_EQ(m->orderKind, 0u);
    const std::vector<std::string> hud = WH_HudLines();
    ASSERT_FALSE(hud.empty());
    EXPECT_EQ(hud.back(), AI_DisplayName(1) + " finds no route");
}

}  // namespace
