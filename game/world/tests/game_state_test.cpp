// Game-state services: direct control in single player and on a network client (flags, messages
// 0x1c / 0x1d, and the refusal below ground that must come before any flag or message), the
// refresh of the selected member, the redraw marks of these services and of a restore outside a
// level, team queries, carried items' sounds, the level frame counter,
// and the frags and end of a type-5 match (self-kill, frag limit on the host, message 16, ids no
// slot holds).
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "common/calltrace.h"
#include "common/match.h"
#include "net/msg.h"
#include "net/net_seam.h"
#include "net/net_state.h"
#include "ui/fe_keys.h"
#include "ui/fe_load_save.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_mp.h"
#include "ui/fe_options.h"
#include "ui/fe_team_status.h"
#include "ui/gui.h"
#include "ui/hud_flow.h"
#include "ui/hud.h"
#include "ui/hud_records.h"
#include "ui/txt.h"
#include "world/ai.h"
#include "world/character.h"
#include "world/game_state.h"
#include "world/wo.h"
#include "world/wo_create.h"
#include "datakit/ui_text.h"
#include "world_fixture.h"

namespace {

using Calls = std::vector<std::string>;

Calls Matching(const std::string& prefix) {
    Calls out;
    for (const std::string& e : TRC_TraceLog())
        if (e.rfind(prefix, 0) == 0)
            out.push_back(e);
    return out;
}

std::vector<std::string> Sent() {
    std::vector<std::string> out;
    for (const WhMessage& m : WH_Messages())
        out.push_back(std::to_string(m.from) + ">" + std::to_string(m.to) + " " + WH_FormatMessage(m));
    return out;
}

class GameStateTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 100.0f}}, {});
        WH_WriteCharacterBody("graphics\\models\\female.qkm");
        g_DirectControl = 0;
        for (TeamSlot& slot : g_TeamSlots) {
            slot = TeamSlot{};
            slot.characterId = -1;
        }
        for (int32_t& flag : g_MsgPlayerFlags)
            flag = 0;
    }
    void TearDown() override {
        g_DirectControl = 0;
        for (TeamSlot& slot : g_TeamSlots)
            slot = TeamSlot{};
        WorldTest::TearDown();
    }

    // Player index `index` with id, standing at height y (the floor is at 100) with a model.
    static Bod* Player(int index, int id, float y) {
        Bod* bod = WH_MakeCharacter(BOD_CLASS_PLAYER, {0, y, 0}, 0.0f, 64.0f);
        WH_GiveModel(bod, "graphics\\models\\female.qkm");
        WH_Character(bod)->surface = 1;
        WH_SetPlayer(index, bod, id);
        return bod;
    }
    static void Select(int slot, int id) {
        g_TeamSlots[slot].characterId = id;
        g_TeamSlots[slot].selected = 1;
    }
};

TEST_F(GameStateTest, SinglePlayerDirectControlTakesAndReleases) {
    Player(0, -1, 100.0f);
    APP_BeginDirectControl();
    EXPECT_EQ(APP_IsDirectControl(), 1);
    APP_EndDirectControl();
    EXPECT_EQ(APP_IsDirectControl(), 0);
    EXPECT_EQ(Matching("ACT_"), (Calls{"ACT_TakeDirectControl", "ACT_ReleaseDirectControl"}));
    EXPECT_TRUE(WH_Messages().empty());
}

TEST_F(GameStateTest, AClientTellsTheHostWhichOfItsCharactersItSteers) {
    WH_SetNetworkGame(false, 1);
    g_Match.slotPlayerIds[1][1] = 5;  // this machine owns ids 1 and 5
    Player(1, 1, 150.0f);
    Player(4, 5, 150.0f);
    Player(2, 2, 150.0f);  // another machine's
    Select(0, 5);
    APP_BeginDirectControl();
    EXPECT_EQ(APP_IsDirectControl(), 1);
    EXPECT_EQ(g_MsgPlayerFlags[4], 1);
    EXPECT_EQ(g_MsgPlayerFlags[1], 0);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"1>0 " + WH_FormatMessage({1, 0, {0x1d, 1}}),
                                                "1>0 " + WH_FormatMessage({1, 0, {0x1c, 4}})}));
    WH_ClearMessages();
    APP_EndDirectControl();
    EXPECT_EQ(g_MsgPlayerFlags[4], 0);
    EXPECT_EQ(Sent().size(), 2u) << "0x1d for each own character";
}

TEST_F(GameStateTest, BelowTheGroundDirectControlIsRefusedBeforeAnyFlagOrMessage) {
    WH_SetNetworkGame(false, 1);
    Player(1, 1, 50.0f);  // under the floor at 100
    Select(0, 1);
    g_MsgPlayerFlags[1] = 0;
    APP_BeginDirectControl();
    EXPECT_EQ(APP_IsDirectControl(), 0);
    EXPECT_EQ(g_MsgPlayerFlags[1], 0);
    EXPECT_TRUE(WH_Messages().empty());
    EXPECT_TRUE(Matching("ACT_TakeDirectControl").empty());
}

TEST_F(GameStateTest, RefreshRetakesOnlyForSelectedUnblockedSlots) {
    Player(0, -1, 100.0f);
    struct Case {
        const char* name;
        int member;
        int selected, blocked, held;
        size_t takes;
    };
    const Case cases[] = {
        {"the member's selected slot", 7, 1, 0, 0, 1}, {"not selected", 7, 0, 0, 0, 0},
        {"blocked", 7, 1, 1, 0, 0},                    {"another member", 8, 1, 0, 0, 0},
        {"-1 while held", -1, 1, 0, 1, 1},             {"-1 while not held", -1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        g_TeamSlots[2].characterId = 7;
        g_TeamSlots[2].selected = c.selected;
        g_TeamSlots[2].blocked = c.blocked;
        g_DirectControl = c.held;
        TRC_TraceClear();
        APP_RefreshDirectControl(c.member);
        EXPECT_EQ(Matching("ACT_TakeDirectControl").size(), c.takes) << c.name;
    }
}

// Taking, giving back and refreshing direct control and selecting a member change what the panel
// and the team windows show, so each marks both for redraw (the refresh also when it retakes
// nothing); a refused take below the ground changes nothing and marks nothing.
TEST_F(GameStateTest, ControlAndSelectionMarkThePanelAndTeamWindows) {
    Player(0, -1, 100.0f);
    g_TeamSlots[0].characterId = 3;
    g_TeamSlots[1].characterId = 9;
    const struct {
        const char* name;
        void (*service)();
        int32_t mark;     // both windows' redraw counters after the service
        int controlAfter;  // APP_IsDirectControl after it
    } cases[] = {
        {"take direct control", [] { APP_BeginDirectControl(); }, 3, 1},
        {"give it back", [] { APP_EndDirectControl(); }, 3, 0},
        {"select a member", [] { APP_SelectTeamMember(9); }, 3, 0},
        {"refresh of a member nobody shows", [] { APP_RefreshDirectControl(42); }, 3, 0},
        {"refresh of the selected member", [] { APP_RefreshDirectControl(9); }, 3, 1},
        {"a refused take below the ground",
         [] {
             APP_EndDirectControl();
             WH_SetNetworkGame(false, 1);
             Player(1, 1, 50.0f);  // under the floor at 100
             Select(0, 1);
             g_PanelRedraw = g_TeamRedraw = 0;
             APP_BeginDirectControl();
         },
         0, 0},
    };
    for (const auto& c : cases) {
        g_PanelRedraw = g_TeamRedraw = 0;
        c.service();
        EXPECT_EQ(g_PanelRedraw, c.mark) << c.name;
        EXPECT_EQ(g_TeamRedraw, c.mark) << c.name;
        EXPECT_EQ(APP_IsDirectControl(), c.controlAfter) << c.name;
    }
    EXPECT_EQ(g_TeamSlots[1].selected, 1);
}

// After the window comes back from the task bar outside a level, every front-end screen draws its
// whole background again (whichever of them is open).
TEST_F(GameStateTest, ARestoreRepaintsEveryFrontEndScreen) {
    int32_t* const counters[] = {&g_MainMenuRedraw, &g_MultiMenuRedraw, &g_OptionsRedraw,
                                 &g_KeyConfigRedraw, &g_LoadSaveRedraw, &g_GameSetupRedraw,
                                 &g_StagingRedraw, &g_CharacterSelectRedraw, &g_MapRedraw,
                                 &g_TeamStatus.redraw};
    for (int32_t* c : counters)
        *c = 0;
    APP_MarkMenusForRedraw();
    for (size_t i = 0; i < std::size(counters); ++i)
        EXPECT_EQ(*counters[i], 3) << "screen " << i;
}

TEST_F(GameStateTest, TeamQueriesFollowTheSlots) {
    g_TeamSlots[0].characterId = 3;
    g_TeamSlots[1].characterId = 9;
    g_TeamSlots[1].selected = 1;
    APP_SelectTeamMember(3);
    EXPECT_EQ(APP_IsSelectedTeamMember(3), 1);
    EXPECT_EQ(APP_IsSelectedTeamMember(9), 0);
    Bod* bod = Player(0, -1, 100.0f);
    for (int action : {51, 58, 63, 64, 65, 68, 0, 50, 66}) {
        WH_Character(bod)->head.action = action;
        const bool busy = action != 0 && action != 50 && action != 66;
        EXPECT_EQ(APP_IsPlayerCharacterBusy(3), busy ? 1 : 0) << action;
    }
    EXPECT_EQ(APP_IsPlayerCharacterBusy(9), 0) << "slot 1 has no character";
    EXPECT_EQ(APP_IsPlayerCharacterBusy(-1), 0);
    EXPECT_EQ(APP_GetMemberOwnerName(3), nullptr) << "no network slot holds it";
}

TEST_F(GameStateTest, CarriedItemSoundsStopForAllNineEntries) {
    Bod* items[9];
    for (int e = 0; e < 9; ++e) {
        items[e] = WH_MakeObject(BOD_CLASS_OBJECT, 12, {0, 0, 0});
        g_TeamSlots[1].carriedBods[e] = items[e];
    }
    g_TeamSlots[1].characterId = 6;
    // Each has a loop running: stopped, the object forgets it (so that it can start one again).
    static int loop;
    for (Bod* item : items)
        WH_Object(item)->emitter = reinterpret_cast<SoundEmitter*>(&loop);
    TRC_TraceClear();
    APP_StopCarriedItemSounds(6);
    EXPECT_EQ(Matching("SND_StopEmitter").size(), 9u);
    for (Bod* item : items)
        EXPECT_EQ(WH_Object(item)->emitter, nullptr);
    TRC_TraceClear();
    APP_StopCarriedItemSounds(-1);
    EXPECT_TRUE(Matching("SND_StopEmitter").empty());
}

TEST_F(GameStateTest, TheLevelFrameCounterHoldsAtFifty) {
    APP_ResetLevelFrameCount();
    for (int i = 0; i < 70; ++i)
        APP_CountLevelFrame();
    EXPECT_EQ(APP_GetLevelFrameCount(), 50);
    APP_SetFrameLightOverride(4.0f, 4.0f, 4.0f);
    EXPECT_EQ(g_FrameLight.active, 1);
    EXPECT_EQ(g_FrameLight.g, 4.0f);
}

class FragTest : public GameStateTest {
protected:
    void SetUp() override {
        GameStateTest::SetUp();
        WH_SetNetworkGame(true, 0);
        g_Match.settings.gameType = 5;
        g_Match.settings.fragLimit = 3;
        for (int32_t& frags : g_Match.slotFrags)
            frags = 0;
        WH_ClearMessages();
    }
    void TearDown() override {
        for (int32_t& frags : g_Match.slotFrags)
            frags = 0;
        GameStateTest::TearDown();
    }
};

TEST_F(FragTest, KillsSelfKillsAndEnvironmentKillsCount) {
    APP_RecordFrag(1, 2, 0, 0);   // slot 1 kills slot 2
    APP_RecordFrag(1, -1, 0, 0);  // an environment kill
    APP_RecordFrag(2, 2, 0, 0);   // a self-kill
    APP_RecordFrag(7, 1, 0, 0);   // an id no slot holds
    EXPECT_EQ(g_Match.slotFrags[1], 2);
    EXPECT_EQ(g_Match.slotFrags[2], -1);
    ASSERT_EQ(WH_Messages().size(), 4u);
    const std::vector<uint8_t> first = {16, 1, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> self = {16, 2, 2, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    const std::vector<uint8_t> unknown = {16, 7, 1, 0, 0xff, 0xff, 0xff, 0xff, 2, 0, 0, 0};
    EXPECT_EQ(WH_Messages()[0].bytes, first);
    EXPECT_EQ(WH_Messages()[2].bytes, self);
    EXPECT_EQ(WH_Messages()[3].bytes, unknown);
    EXPECT_EQ(WH_Messages()[0].to, -1) << "broadcast";
    EXPECT_EQ(g_Match.matchEnded, 0);
}

// The HUD line of a kill names the killer, the phrase of the kill's kind and the victim; a kill
// of no player's character reads killer, phrase and the two fixed words; a kill without a killer
// and a kind without a phrase show no line. Every kill and every count learnt from the host marks
// the score area for redraw, so the scoreboard is erased before it is drawn with the new counts.
TEST_F(FragTest, AKillShowsItsLineAndRepaintsTheScores) {
    // The words the data kit ships.
    const std::string texts = dk::InterfaceText();
    TXT_ParseBuffer(texts.data(), uint32_t(texts.size()));
    const std::string zombie = TXT_Str(TXT_Menu(TXT_mm_zm));
    static NetTestTransport named;
    named = *NET_TestTransport();
    named.getPlayerName = [](int slot) -> const char* {
        static const char* const kNames[GUI_MAX_SLOTS] = {"Ann", "Bob", "Cy", "Di", "Ed", "Flo", "Gus", "Hal"};
        return slot >= 0 && slot < GUI_MAX_SLOTS ? kNames[slot] : nullptr;
    };
    NET_InstallTestTransport(&named);
    g_Match.settings.fragLimit = 0;
    struct Case {
        int killer, victim, kind;
        std::string line;  // "" none
    };
    const Case cases[] = {
        {1, 2, 0, "Bob tore apart Cy"},
        {1, 2, 1, "Bob shot Cy"},
        {3, 3, 1, "Di shot Di"},
        {1, -1, 0, "Bob tore apart " + zombie + " for good"},
        {-1, 2, 0, ""},
        {1, 2, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.killer) + " " + std::to_string(c.victim) + " " + std::to_string(c.kind));
        for (int i = 0; i < HUD_MESSAGE_LINES; ++i) {
            g_HudMessages.text[i][0] = '\0';
            g_HudMessages.life[i] = -1;
        }
        g_ScoreAreaCounter = 0;
        APP_RecordFrag(c.killer, c.victim, c.kind, 0);
        std::string shown;
        for (int i = 0; i < HUD_MESSAGE_LINES; ++i)
            if (g_HudMessages.life[i] >= 0 && g_HudMessages.text[i][0])
                shown += g_HudMessages.text[i];
        EXPECT_EQ(shown, c.line);
        EXPECT_EQ(g_ScoreAreaCounter, 3);
    }
    g_ScoreAreaCounter = 0;
    WH_SetNetworkGame(false, 1);
    APP_SetFragCount(2, 9);
    EXPECT_EQ(g_ScoreAreaCounter, 3) << "a count learnt from the host";
    g_ScoreAreaCounter = 0;
    TXT_FreeTexts();
}

TEST_F(FragTest, CountsLearntFromTheNetworkStopAtTheEndsOfTheRange) {
    WH_SetNetworkGame(false, 1);
    APP_SetFragCount(2, INT32_MIN);
    APP_RecordFrag(2, 2, 0, 0);  // a self-kill
    EXPECT_EQ(g_Match.slotFrags[2], INT32_MIN);
    APP_SetFragCount(1, INT32_MAX);
    APP_RecordFrag(1, 2, 0, 0);
    EXPECT_EQ(g_Match.slotFrags[1], INT32_MAX);
}

TEST_F(FragTest, TheHostEndsTheMatchAtTheFragLimitOnce) {
    // A world object's loop is stopped and forgotten at the end.
    Bod* object = WH_MakeObject(BOD_CLASS_OBJECT, 33, {0, 0, 0});
    static int loop;
    WH_Object(object)->emitter = reinterpret_cast<SoundEmitter*>(&loop);
    for (int i = 0; i < 3; ++i)
        APP_RecordFrag(3, 0, 1, 1);
    EXPECT_EQ(WH_Object(object)->emitter, nullptr);
    EXPECT_TRUE(WH_Messages().empty()) << "noSend";
    EXPECT_EQ(g_Match.matchEnded, 1);
    EXPECT_EQ(g_Match.gameResult, 1);
    EXPECT_EQ(g_Match.fragLimitReached, 1);
    EXPECT_EQ(APP_GetLevelFrameCount(), 0);
    EXPECT_EQ(g_MatchFinished[0], 1);
    APP_RecordFrag(3, 0, 1, 1);
    EXPECT_EQ(g_Match.slotFrags[3], 3) << "the match is over";
    APP_EndMatch(0);
    EXPECT_EQ(g_Match.gameResult, 1) << "once per match";
}

TEST_F(FragTest, AClientOnlyCountsAndLearnsFromTheHost) {
    WH_SetNetworkGame(false, 1);
    for (int i = 0; i < 4; ++i)
        APP_RecordFrag(3, 0, 1, 0);
    EXPECT_EQ(g_Match.slotFrags[3], 4);
    EXPECT_EQ(g_Match.matchEnded, 0);
    EXPECT_TRUE(WH_Messages().empty());
    APP_SetFragCount(2, 9);
    EXPECT_EQ(g_Match.slotFrags[2], 9);
    int32_t before[GUI_MAX_SLOTS];
    std::copy(std::begin(g_Match.slotFrags), std::end(g_Match.slotFrags), before);
    for (int id : {-1, 7, 100})
        APP_SetFragCount(id, 5);
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(g_Match.slotFrags)))
        << "ids that no slot holds change nothing";
}

// The end's reasons: the time limit when the match minutes are the limit, the frag limit when a
// slot's frags are; a match that ran past a limit without ending there ended for another reason.
TEST_F(FragTest, TheLimitFlagsSayWhetherTheMatchEndedAtALimit) {
    struct Case {
        int limit, minutes, expected;
    };
    for (const Case& c : {Case{10, 9, 0}, Case{10, 10, 1}, Case{10, 12, 0}, Case{0, 12, 0}, Case{0, 0, 0}}) {
        g_Match.matchEnded = 0;
        g_Match.settings.timeLimit = c.limit;
        g_MatchClock.minutes = c.minutes;
        APP_EndMatch(0);
        EXPECT_EQ(g_Match.timeLimitReached, c.expected) << "time " << c.limit << "," << c.minutes;
    }
    g_MatchClock = {};
    g_Match.settings.timeLimit = 0;
    for (const Case& c : {Case{3, 2, 0}, Case{3, 3, 1}, Case{3, 5, 0}, Case{0, 5, 0}}) {
        g_Match.matchEnded = 0;
        g_Match.settings.fragLimit = c.limit;
        APP_SetFragCount(3, c.minutes);  // member 3 is in slot 3
        APP_EndMatch(0);
        EXPECT_EQ(g_Match.fragLimitReached, c.expected) << "frags " << c.limit << "," << c.minutes;
    }
}

// Single player has no match: an end there sets no match-over flag (which would halt a network
// level and silence the interface), and stops the world's loops all the same.
TEST_F(GameStateTest, AnEndInSinglePlayerSetsNoMatchOverFlag) {
    g_Match.mpGameRunning = 0;
    Bod* object = WH_MakeObject(BOD_CLASS_OBJECT, 33, {0, 0, 0});
    static int loop;
    WH_Object(object)->emitter = reinterpret_cast<SoundEmitter*>(&loop);
    ASSERT_EQ(APP_IsMultiplayerGame(), 0);
    APP_EndMatch(0);
    EXPECT_EQ(WH_Object(object)->emitter, nullptr);
    EXPECT_EQ(g_Match.matchEnded, 0);
    EXPECT_EQ(g_Match.gameResult, 0);
}

// Items: a member uses the health item of an entry, and a pick-up is announced.
class ItemStateTest : public GameStateTest {
protected:
    Bod* Item(uint32_t type) {
        const Vec3 at{0, 0, 0};
        WorldObjectControl* control = nullptr;
        return WOCreateAt(&at, 0, type, nullptr, &control);
    }
    // Entry k of member 0 and of its character's carried slot k hold the object.
    static void Carry(Bod* player, int k, uint32_t type, Bod* item) {
        WH_Character(player)->items[k] = {type, item, 0};
        g_TeamSlots[0].carriedTypes[k] = int32_t(type);
        g_TeamSlots[0].carriedBods[k] = item;
    }
};

TEST_F(ItemStateTest, UsingTheHealthItemHealsDropsItAndCompactsTheEntries) {
    Bod* player = Player(0, 0, 100.0f);
    WH_Ai(player)->health = 10.0f;
    WOClearInventory(player);
    for (int k = 0; k < 9; ++k)
        g_TeamSlots[0].carriedTypes[k] = -1;
    g_TeamSlots[0].characterId = 0;
    Bod* pistol = Item(47);
    Bod* health = Item(149);
    Bod* key = Item(79);
    ASSERT_TRUE(pistol && health && key);
    Carry(player, 1, 47, pistol);
    Carry(player, 2, 149, health);
    Carry(player, 3, 79, key);
    g_TeamSlots[0].carriedValues[3] = 7;

    EXPECT_EQ(APP_UseHealthItem(0, 9), 0);
    EXPECT_EQ(APP_UseHealthItem(4, 2), 0);
    EXPECT_EQ(APP_UseHealthItem(0, 1), 0) << "a pistol heals nobody";
    ASSERT_EQ(APP_UseHealthItem(0, 2), 1);
    EXPECT_FLOAT_EQ(WH_Ai(player)->health, 42.0f);
    EXPECT_EQ(health->active, 0u);
    const TeamSlot& slot = g_TeamSlots[0];
    EXPECT_EQ((std::vector<int32_t>(slot.carriedTypes, slot.carriedTypes + 9)),
              (std::vector<int32_t>{-1, 47, 79, -1, -1, -1, -1, -1, -1}))
        << "entry 0, the bare hands, stays; the rest move up in order";
    EXPECT_EQ(slot.carriedValues[2], 7);
    EXPECT_EQ(slot.carriedBods[2], key);
    EXPECT_EQ(slot.carriedBods[3], nullptr);
    const CharacterControl* c = WH_Character(player);
    EXPECT_EQ(c->items[1].itemType, 47u);
    EXPECT_EQ(c->items[2].itemType, 79u);
    EXPECT_EQ(c->items[2].itemBod, key);
    EXPECT_EQ(c->items[3].itemType, ACT_NO_ITEM);

    // At full health nothing is used and nothing moves.
    WH_Ai(player)->health = 64.0f;
    Bod* second = Item(149);
    ASSERT_NE(second, nullptr);
    Carry(player, 3, 149, second);
    const uint32_t active = second->active;
    EXPECT_EQ(APP_UseHealthItem(0, 3), 0);
    EXPECT_EQ(g_TeamSlots[0].carriedTypes[3], 149);
    EXPECT_EQ(second->active, active);
}

TEST_F(ItemStateTest, APickUpIsAnnouncedInSinglePlayerFromTheFifthFrame) {
    char name[] = "Ace\nSteady under fire.", phrase[] = "picked up", pistol[] = "Pistol";  // name, description
    char* const keep[3] = {g_CharacterTexts[0], g_MenuTexts[TXT_mm_pu], g_ObjectNames[47]};
    g_CharacterTexts[0] = name;
    g_MenuTexts[TXT_mm_pu] = phrase;
    g_ObjectNames[47] = pistol;
    const struct {
        bool network;
        int frames, id, type;
        bool shown;
    } cases[] = {{false, 4, 0, 47, false}, {false, 5, 0, 47, true}, {false, 50, -1, 47, false},
                 {false, 50, 0, -1, false}, {true, 50, 0, 47, false}};
    for (const auto& c : cases) {
        if (c.network)
            WH_SetNetworkGame(true, 0);
        else
            WH_SetSinglePlayer();
        g_HudMessages = {};
        for (int32_t& life : g_HudMessages.life)
            life = -1;
        g_LevelFrameCount = c.frames;
        APP_AnnouncePickup(c.id, c.type);
        EXPECT_EQ(WH_HudLines(), c.shown ? std::vector<std::string>{"Ace picked up Pistol"} : std::vector<std::string>{})
            << c.network << c.frames << c.id << c.type;
    }
    g_CharacterTexts[0] = keep[0];
    g_MenuTexts[TXT_mm_pu] = keep[1];
    g_ObjectNames[47] = keep[2];
    WH_SetSinglePlayer();
}

}  // namespace
