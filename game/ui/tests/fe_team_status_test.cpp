// Team status screen tests: the rows an opening makes (the team that just played and its
// survivors, or the stored groups), the row layout, the fixed members held in the squad (never
// twice, never past four places), moving candidates into the squad and back by clicks on the
// screen, inspecting, the information text with only the listed objects and within its buffer,
// scrolling limits and their sounds, and continue: the refusal over an empty squad, the campaign
// groups each level writes, and the way on to the save screen or the level map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fe_screen_fixture.h"
#include "common/calltrace.h"
#include "common/match.h"
#include "common/mem.h"
#include "shell/inp.h"
#include "shell/snd.h"
#include "ui/fe.h"
#include "ui/fe_load_save.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/fe_team_status.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_flow.h"
#include "ui/hud_records.h"
#include "ui/txt.h"
#include "world/ai.h"
#include "world/wo_master.h"

namespace {

constexpr const char* kTsClick = "SND_Play(0x6)";
constexpr const char* kTsRefusal = "SND_Play(0x5)";

struct TsMember {
    int character, health;
    int blocked;
};

struct TeamStatusScreen : FrontEndScreenFixture {
    void SetUp() override {
        FrontEndScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(FE_BuildLoadSave(), 1);
        ASSERT_EQ(FE_BuildTeamStatus(), 1);
        g_CampaignSquadSource = 0;
        g_CampaignSaveRequest = 1;
        g_AiSurvivorCount = 0;
        for (TeamSlot& t : g_TeamSlots) {
            t = TeamSlot{};
            t.characterId = -1;
            for (int e = 0; e < 9; ++e)
                t.carriedTypes[e] = t.carriedValues[e] = -1;
        }
        RecordSounds();
    }
    void TearDown() override {
        FE_DestroyTeamStatus();
        FE_DestroyLoadSave();
        g_AiSurvivorCount = 0;
        FrontEndScreenFixture::TearDown();
    }
    static void Team(std::vector<TsMember> members) {
        for (size_t i = 0; i < members.size() && i < 4; ++i) {
            g_TeamSlots[i].characterId = members[i].character;
            g_TeamSlots[i].health = members[i].health;
            g_TeamSlots[i].blocked = members[i].blocked;
            g_TeamSlots[i].carriedTypes[0] = 100 + int(i);
            g_TeamSlots[i].carriedValues[0] = 50 + int(i);
        }
    }
    // Survivors with health on the AI scale 0..64 (64 reads as 100 percent).
    static void Survivors(std::vector<int> ids) {
        g_AiSurvivorCount = 0;
        for (int id : ids)
            g_AiSurvivors[g_AiSurvivorCount++] = {id, 32};
    }
    static std::vector<int> Row(int r) {
        std::vector<int> ids;
        for (int p = 0; p < g_TeamStatus.rowCount[r]; ++p)
            ids.push_back(g_TeamStatus.rows[r][p].character);
        return ids;
    }
    static std::vector<int> Squad() {
        std::vector<int> ids;
        for (const TeamStatusPlace& s : g_TeamStatus.squad)
            ids.push_back(s.character);
        return ids;
    }
    // Clicks the centre of an item with a button.
    static void Click(int item, int event) {
        GUI_SendEvent(GUI_ItemScreenX(item), GUI_ItemScreenY(item), event);
    }
};

TEST_F(TeamStatusScreen, RowsAreCentredOnTheSameColumn) {
    struct Case { std::vector<int> survivors; std::vector<int> x; } cases[] = {
        {{30}, {-110}},
        {{30, 31}, {-155, -65}},
        {{30, 31, 32}, {-200, -110, -20}},
        {{30, 31, 32, 33}, {-245, -155, -65, 25}},
        {{30, 31, 32, 33, 34}, {-245, -155, -65, 25}},  // the row holds four
    };
    for (const Case& c : cases) {
        Survivors(c.survivors);
        FE_OpenTeamStatus();
        ASSERT_EQ(g_TeamStatus.rowCount[1], int(c.x.size()));
        for (size_t j = 0; j < c.x.size(); ++j) {
            const int item = g_TeamStatus.rows[1][j].item;
            EXPECT_EQ(GUI_ItemScreenX(item) - 320, c.x[j]) << c.survivors.size() << " place " << j;
            EXPECT_EQ(GUI_ItemScreenY(item) - 240, 0);
            EXPECT_EQ(g_TeamStatus.rows[1][j].character, c.survivors[j]);
            EXPECT_EQ(g_TeamStatus.rows[1][j].health, 50);
        }
    }
}

TEST_F(TeamStatusScreen, OpeningAfterAWinFillsTheTeamAndHoldsTheFixedMember) {
    // 21 died and 22 was lost: neither is a candidate. 14 is fixed and goes into the squad.
    Team({{20, 120, 0}, {14, 80, 0}, {21, 0, 0}, {22, 90, 1}});
    Survivors({30, 31, 32});
    FE_OpenTeamStatus();
    EXPECT_TRUE(GUI_IsWindowOpen(g_TeamStatusWindow));
    EXPECT_EQ(g_TeamStatus.mode, 1);
    EXPECT_EQ(Row(0), (std::vector<int>{20}));
    EXPECT_EQ(Row(1), (std::vector<int>{30, 31, 32}));
    EXPECT_EQ(Squad(), (std::vector<int>{14, -1, -1, -1}));
    EXPECT_EQ(g_TeamStatus.squad[0].health, 80);
    EXPECT_EQ(g_TeamStatus.squad[0].types[0], 101);
    EXPECT_EQ(g_TeamStatus.rows[0][0].health, 100) << "health is capped at 100";
    EXPECT_EQ(GUI_ItemScreenY(g_TeamStatus.rows[0][0].item) - 240, -140);
    // The fixed member stays: neither a click nor an inspection does anything.
    Click(g_TeamStatus.squad[0].item, GUI_EVENT_LEFT);
    Click(g_TeamStatus.squad[0].item, GUI_EVENT_RIGHT);
    EXPECT_EQ(Squad(), (std::vector<int>{14, -1, -1, -1}));
    EXPECT_EQ(g_TeamStatus.infoCharacter, -1);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(TeamStatusScreen, TheStoredGroupsGiveRowsThreeToFiveAndEachFixedMemberOnce) {
    auto group = [](int level, std::vector<int> ids) {
        for (int m = 0; m < 4; ++m) {
            CampaignMember& c = g_CampaignTeams[level][m];
            c.character = m < int(ids.size()) ? ids[m] : -1;
            c.status = 70;
            for (int e = 0; e < 9; ++e)
                c.items[e] = c.counts[e] = -1;
        }
    };
    group(3, {9, 40, -1, 41});
    group(8, {14, 9, 42, 49});  // 9 again: the squad keeps one
    group(11, {49, 43, 44, 45});
    g_CampaignSquadSource = 1;
    FE_OpenTeamStatus();
    EXPECT_EQ(g_TeamStatus.mode, 0);
    EXPECT_EQ(Row(2), (std::vector<int>{40, 41}));
    EXPECT_EQ(Row(3), (std::vector<int>{42}));
    EXPECT_EQ(Row(4), (std::vector<int>{43, 44, 45}));
    EXPECT_EQ(Row(0), std::vector<int>{});
    EXPECT_EQ(Squad(), (std::vector<int>{9, 14, 49, -1}));
    const int ys[3] = {-190, -90, 10};
    for (int r = 2; r <= 4; ++r)
        EXPECT_EQ(GUI_ItemScreenY(g_TeamStatus.rows[r][0].item) - 240, ys[r - 2]);
    // One place is left: the first move fills it, the next finds the squad full and stays silent.
    Click(g_TeamStatus.rows[4][0].item, GUI_EVENT_LEFT);
    Click(g_TeamStatus.rows[4][1].item, GUI_EVENT_LEFT);
    EXPECT_EQ(Squad(), (std::vector<int>{9, 14, 49, 43}));
    EXPECT_EQ(Row(4), (std::vector<int>{-1, 44, 45}));
    EXPECT_EQ(SoundCount(kTsClick), 1);
}

TEST_F(TeamStatusScreen, ACandidateMovesIntoTheSquadAndBack) {
    Team({{20, 60, 0}, {21, 70, 0}});
    Survivors({30});
    FE_OpenTeamStatus();
    Click(g_TeamStatus.rows[0][1].item, GUI_EVENT_LEFT);
    EXPECT_EQ(Squad(), (std::vector<int>{21, -1, -1, -1}));
    EXPECT_EQ(g_TeamStatus.squad[0].health, 70);
    EXPECT_EQ(g_TeamStatus.squad[0].types[0], 101);
    EXPECT_EQ(g_TeamStatus.squad[0].values[0], 51);
    EXPECT_EQ(g_TeamStatus.squad[0].origin, g_TeamStatus.rows[0][1].item);
    EXPECT_EQ(Row(0), (std::vector<int>{20, -1}));
    EXPECT_EQ(SoundCount(kTsClick), 1);
    // The emptied place does nothing.
    Click(g_TeamStatus.rows[0][1].item, GUI_EVENT_LEFT);
    EXPECT_EQ(SoundCount(kTsClick), 1);
    // Inspecting the squad member, then sending it back: the panel forgets it.
    Click(g_TeamStatus.squad[0].item, GUI_EVENT_RIGHT);
    EXPECT_EQ(g_TeamStatus.infoCharacter, 21);
    EXPECT_EQ(GUI_GetItemState(g_TeamStatus.squad[0].item), 1);
    Click(g_TeamStatus.squad[0].item, GUI_EVENT_LEFT);
    EXPECT_EQ(Squad(), (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_EQ(g_TeamStatus.squad[0].origin, -1);
    EXPECT_EQ(Row(0), (std::vector<int>{20, 21}));
    EXPECT_EQ(g_TeamStatus.rows[0][1].health, 70);
    EXPECT_EQ(g_TeamStatus.infoCharacter, -1);
    EXPECT_EQ(GUI_GetItemState(g_TeamStatus.squad[0].item), 3);
    EXPECT_EQ(SoundCount(kTsClick), 3);
    // An empty squad place has no origin: nothing happens.
    Click(g_TeamStatus.squad[2].item, GUI_EVENT_LEFT);
    EXPECT_EQ(SoundCount(kTsClick), 3);
}

TEST_F(TeamStatusScreen, TheInformationTextListsOnlyFlaggedObjectsWithinItsBuffer) {
    // A type that is listed (flag 64) and one that is not, from the world-object table.
    int listed = -1, unlisted = -1;
    for (const MasterWORecord& r : MASTERWO) {
        if (r.type < 1 || r.type >= 150)
            continue;
        if ((r.woFlags & 0x40) && listed == -1)
            listed = int(r.type);
        if (!(r.woFlags & 0x40) && unlisted == -1)
            unlisted = int(r.type);
    }
    ASSERT_NE(listed, -1);
    ASSERT_NE(unlisted, -1);
    static char objectName[] = "Crowbar";
    static char characterText[] = "Ann Smith~Keeps a cool head.";
    char* const oldName = g_ObjectNames[listed];
    char* const oldText = g_CharacterTexts[20];
    g_ObjectNames[listed] = objectName;
    g_CharacterTexts[20] = characterText;
    struct Case { std::vector<int> types; const char* text; } cases[] = {
        {{listed, unlisted, 0, 150, -1, 162}, "Health = 60 ~~------ ~~Crowbar ~~ ------ ~~Keeps a cool head."},
        {{unlisted, -1}, "Health = 60 ~~------ ~~Keeps a cool head."},
        {{listed, listed}, "Health = 60 ~~------ ~~Crowbar ~~ Crowbar ~~ ------ ~~Keeps a cool head."},
    };
    for (const Case& c : cases) {
        g_TeamStatus.infoCharacter = 20;
        g_TeamStatus.infoHealth = 60;
        for (int e = 0; e < 9; ++e)
            g_TeamStatus.infoTypes[e] = e < int(c.types.size()) ? c.types[e] : -1;
        char text[FE_TS_INFO_TEXT];
        FE_BuildCharacterInfo(text, sizeof text);
        EXPECT_STREQ(text, c.text);
        char small[16];
        FE_BuildCharacterInfo(small, sizeof small);
        EXPECT_STREQ(small, std::string(c.text).substr(0, 15).c_str()) << "cut at the buffer's end";
    }
    // A missing character text gives an empty description; a description as long as the text
    // file allows stays inside the buffer.
    g_CharacterTexts[20] = nullptr;
    char text[FE_TS_INFO_TEXT];
    FE_BuildCharacterInfo(text, sizeof text);
    EXPECT_STREQ(text, "Health = 60 ~~------ ~~Crowbar ~~ Crowbar ~~ ------ ~~");
    std::string longText = "Long\n" + std::string(9990, 'x');  // a line feed as the text file gives it
    g_CharacterTexts[20] = longText.data();
    FE_BuildCharacterInfo(text, sizeof text);
    EXPECT_EQ(std::strlen(text), std::strlen("Health = 60 ~~------ ~~Crowbar ~~ Crowbar ~~ ------ ~~") + 9990);
    g_ObjectNames[listed] = oldName;
    g_CharacterTexts[20] = oldText;
}

TEST_F(TeamStatusScreen, ScrollingStopsAtItsLimitsAndTheLastStepUpIsSilent) {
    FE_OpenTeamStatus();
    g_TeamStatus.infoLines = 25;  // the limit is 25 - 18 = 7
    for (int i = 0; i < 10; ++i)
        FE_ScrollInfoDown();
    EXPECT_EQ(g_TeamStatus.infoScroll, 7);
    EXPECT_EQ(SoundCount(kTsClick), 7);
    Sounds().clear();
    for (int i = 0; i < 6; ++i)
        FE_ScrollInfoUp();
    EXPECT_EQ(g_TeamStatus.infoScroll, 1);
    EXPECT_EQ(SoundCount(kTsClick), 6);
    FE_ScrollInfoUp();
    FE_ScrollInfoUp();
    EXPECT_EQ(g_TeamStatus.infoScroll, 0);
    EXPECT_EQ(SoundCount(kTsClick), 6) << "from 1 to 0 and below 0 without a sound";
    // A text shorter than the panel: the panel stays at its top.
    g_TeamStatus.infoLines = 5;
    FE_ScrollInfoDown();
    EXPECT_EQ(g_TeamStatus.infoScroll, 0);
    EXPECT_EQ(g_TeamStatus.redraw, 3);
}

TEST_F(TeamStatusScreen, ContinueKeepsTheSquadInTheGroupsOfThePlayedLevel) {
    struct Case { int level; std::vector<int> groups; } cases[] = {
        {0, {0, 1, 2, 3}}, {1, {1, 2, 3}},   {2, {0, 2, 3}},    {3, {0, 1, 3}},      {4, {}},
        {5, {5, 6, 7, 8}}, {6, {6, 7, 8}},   {7, {5, 7, 8}},    {8, {5, 6, 8}},      {9, {14, 15}},
        {10, {10, 11, 12, 13}}, {11, {11, 12, 13}}, {12, {14, 15}}, {13, {10, 11, 13}}, {14, {10, 11, 12}},
        {15, {14, 15}}, {16, {}},
    };
    for (const Case& c : cases) {
        for (auto& group : g_CampaignTeams)
            for (CampaignMember& m : group)
                m.character = 99;
        Team({{20, 60, 0}});
        FE_OpenTeamStatus();
        Click(g_TeamStatus.rows[0][0].item, GUI_EVENT_LEFT);
        g_CurrentLevel = c.level;
        FE_TeamStatusContinue();
        for (int g = 0; g < FE_CAMPAIGN_LEVELS; ++g) {
            const bool written = std::find(c.groups.begin(), c.groups.end(), g) != c.groups.end();
            EXPECT_EQ(g_CampaignTeams[g][0].character, written ? 20 : 99) << "level " << c.level << " group " << g;
            EXPECT_EQ(g_CampaignTeams[g][1].character, written ? -1 : 99) << "level " << c.level << " group " << g;
            if (written) {
                EXPECT_EQ(g_CampaignTeams[g][0].status, 60);
                EXPECT_EQ(g_CampaignTeams[g][0].items[0], 100);
                EXPECT_EQ(g_CampaignTeams[g][0].counts[0], 50);
            }
        }
        GUI_CloseWindow(g_LoadSaveWindow);
    }
}

TEST_F(TeamStatusScreen, ContinueRefusesAnEmptySquadAndOpensTheSaveScreenOrTheMap) {
    Team({{20, 60, 0}});
    FE_OpenTeamStatus();
    FE_TeamStatusContinue();
    EXPECT_EQ(SoundCount(kTsRefusal), 1);
    EXPECT_TRUE(GUI_IsWindowOpen(g_TeamStatusWindow));
    EXPECT_FALSE(GUI_IsWindowOpen(g_LoadSaveWindow));
    // The campaign asks for a save: the save screen opens, going back to the map afterwards.
    Click(g_TeamStatus.rows[0][0].item, GUI_EVENT_LEFT);
    g_CurrentLevel = 5;
    Click(g_TeamStatusItems[3], GUI_EVENT_LEFT);
    EXPECT_FALSE(GUI_IsWindowOpen(g_TeamStatusWindow));
    EXPECT_TRUE(GUI_IsWindowOpen(g_LoadSaveWindow));
    EXPECT_EQ(g_LoadSaveMode, 0);
    EXPECT_EQ(g_LoadSaveReturnWindow, g_LevelMapWindow);
    GUI_CloseWindow(g_LoadSaveWindow);
    // Without the request the screen goes on to the map, which is missing here: nothing opens.
    g_CampaignSaveRequest = 0;
    FE_OpenTeamStatus();
    Click(g_TeamStatus.rows[0][0].item, GUI_EVENT_LEFT);
    Click(g_TeamStatusItems[3], GUI_EVENT_LEFT);
    EXPECT_FALSE(GUI_IsWindowOpen(g_TeamStatusWindow));
    EXPECT_FALSE(GUI_IsWindowOpen(g_LoadSaveWindow));
}

}  // namespace
