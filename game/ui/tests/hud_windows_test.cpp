// The in-level windows' behaviour over a headless world: the object box's marks, its drop (order
// kept, 162 for empty, the objects dropped through the world at fanned-out headings in single
// player, entry 0 never dropped and refused aloud), its placement over the panel, the centre
// button's refusals, the selector's sound mode and silence after the level is won, the radar
// toggle and zoom, and a table of bad input from the world and the network that must change
// nothing or draw nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsound.h"
#include "common/match.h"
#include "common/calltrace.h"
#include "shell/cda.h"
#include "shell/inp.h"
#include "shell/snd.h"
#include "shell/snd_device.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_flow.h"
#include "ui/hud_frame_input.h"
#include "ui/hud_windows.h"
#include "ui/txt.h"
#include "ui/keymap.h"
#include "engine/lnd.h"
#include "engine/lnd_material.h"
#include "world/act_attack.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/character.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "world/wo.h"
#include "world/wo_create.h"
#include "world_fixture.h"

namespace {

constexpr uint32_t kAxe = 2, kPistol = 47, kM16 = 33, kKey = 79;
const std::string kRefusal = "SND_Play(0x5)";

class HudWindows : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {});
        WH_EnterLevel(0);
        g_Match.mpGameRunning = 0;
        GUI_Reset();
        HUD_ForgetWindows();
        ASSERT_EQ(HUD_BuildEyeballWindow(), 1);
        ASSERT_EQ(HUD_BuildRadarWindow(), 1);
        ASSERT_EQ(HUD_BuildPanelWindow(), 1);
        ASSERT_EQ(HUD_BuildObjectBox(), 1);
        ASSERT_EQ(HUD_BuildSelectorWindow(), 1);
        g_HoverLabelWindow = GUI_CreateWindow(GUI_SHAPE_RECT);
        GUI_SetWindowPos(g_HoverLabelWindow, 320, 200);
        GUI_SetWindowSize(g_HoverLabelWindow, 8, 8);
        GUI_SetWindowDrawCallback(g_HoverLabelWindow, HUD_DrawHoverLabel);
        for (int i = 0; i < 3; ++i)
            g_MouseState.x[i] = g_MouseState.y[i] = 0;
        GUI_InitSoundIds();
        GUI_OpenWindow(g_PanelWindow);
        g_DirectControl = 0;
        g_DirectControlSlot = -1;
        for (int i = 0; i < HUD_TEAM_SLOTS; ++i) {
            g_TeamSlots[i] = TeamSlot{};
            std::fill(std::begin(g_TeamSlots[i].carriedTypes), std::end(g_TeamSlots[i].carriedTypes), -1);
            g_TeamSlots[i].characterId = i;
            g_TeamSlots[i].health = 100;
        }
        player = WH_MakeCharacter(BOD_CLASS_PLAYER, {100, 0, 200}, kHeading, 40.0f);
        ASSERT_NE(player, nullptr);
        WH_SetPlayer(0, player, 0);
    }
    void TearDown() override {
        GUI_Reset();
        HUD_ForgetWindows();
        g_HoverLabelWindow = -1;
        g_Match.levelWon = g_Match.mpGameRunning = 0;
        WorldTest::TearDown();
    }

    // Member 0 carries P (bare hands) and the objects of `types` in entries 1.. .
    void Carry(const std::vector<uint32_t>& types) {
        TeamSlot& t = g_TeamSlots[0];
        t.carriedTypes[0] = 0;
        CharacterControl* c = WH_Character(player);
        for (size_t k = 0; k < types.size(); ++k) {
            const Vec3 at{0, 0, 0};
            WorldObjectControl* control = nullptr;
            Bod* bod = WOCreateAt(&at, 0, types[k], nullptr, &control);
            ASSERT_NE(bod, nullptr);
            control->where = BOD_CLASS_PLAYER;
            control->holder = player;
            bod->active = 0;
            objects.push_back(bod);
            t.carriedTypes[k + 1] = int32_t(types[k]);
            t.carriedBods[k + 1] = bod;
            c->items[k + 1] = {types[k], bod, 0};
        }
    }
    // A left click on the item's centre, through the toolkit.
    static void Click(int item) { GUI_SendEvent(GUI_ItemScreenX(item), GUI_ItemScreenY(item), GUI_EVENT_LEFT); }
    // Opens member 0's box and marks the entries (a single click, then the next draw settles it).
    void OpenAndMark(std::initializer_list<int> entries) {
        Click(g_ObjectButtons[0]);
        ASSERT_TRUE(GUI_IsWindowOpen(g_ObjectBoxWindow));
        for (int k : entries)
            Click(g_ObjectSlotItems[k]);
        GUI_DrawWindows();
    }
    // The interface sounds played since the mark (the world's own sounds left out).
    static std::vector<std::string> Sounds(size_t mark) { return WH_Calls(WH_TraceSince(mark), "SND_Play("); }

    static constexpr float kHeading = 1.0f;
    Bod* player = nullptr;
    std::vector<Bod*> objects;
};

TEST_F(HudWindows, DroppingAnEntryKeepsTheOrderAndWritesEmptyEntries) {
    Carry({kAxe, kPistol, kM16});  // P, Q, R, S
    OpenAndMark({2});
    EXPECT_EQ(GUI_GetItemState(g_ObjectSlotItems[2]), 1);
    Click(g_DropButton);
    const TeamSlot& t = g_TeamSlots[0];
    EXPECT_EQ(t.carriedTypes[0], 0);
    EXPECT_EQ(t.carriedTypes[1], int32_t(kAxe));
    EXPECT_EQ(t.carriedTypes[2], int32_t(kM16));
    EXPECT_EQ(t.carriedBods[2], objects[2]) << "S keeps its object";
    EXPECT_EQ(t.carriedTypes[3], -1);
    EXPECT_EQ(t.carriedBods[3], nullptr);
    const int32_t expected[9] = {0, int32_t(kAxe), int32_t(kM16), 162, 162, 162, 162, 162, 162};
    for (int e = 0; e < 9; ++e)
        EXPECT_EQ(t.status.entryTypes[e], expected[e]) << "entry " << e;
    // R went back into the world through its drop; the character holds Q and S.
    EXPECT_EQ(WH_Object(objects[1])->where, uint32_t(WO_IN_WORLD));
    const CharacterControl* c = WH_Character(player);
    EXPECT_EQ(c->items[1].itemBod, objects[0]);
    EXPECT_EQ(c->items[2].itemBod, objects[2]);
    EXPECT_EQ(c->items[3].itemType, ACT_NO_ITEM);
    EXPECT_FALSE(GUI_IsWindowOpen(g_ObjectBoxWindow)) << "every action closes the box";
    EXPECT_EQ(g_ObjectBoxSlot, -1);
}

TEST_F(HudWindows, SinglePlayerDropsFanOutByAnEighthOfPi) {
    Carry({kAxe, kPistol, kM16});
    OpenAndMark({1, 2, 3});
    Click(g_DropButton);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(WH_Object(objects[size_t(k)])->dropHeading, kHeading + (k + 1) * 0.39269908f, 1e-5) << k;
}

TEST_F(HudWindows, EntryZeroIsNeverDroppedAndTheDropIsRefusedAloud) {
    Carry({kAxe, kPistol, kM16});
    OpenAndMark({0, 3});
    const size_t mark = WH_TraceMark();
    Click(g_DropButton);
    EXPECT_EQ(Sounds(mark), std::vector<std::string>{kRefusal});
    EXPECT_EQ(g_TeamSlots[0].carriedTypes[0], 0);
    EXPECT_EQ(g_TeamSlots[0].carriedTypes[3], -1);
    EXPECT_EQ(g_TeamSlots[0].carriedTypes[2], int32_t(kPistol));
    EXPECT_EQ(WH_Object(objects[2])->where, uint32_t(WO_IN_WORLD));
    EXPECT_NE(WH_Object(objects[0])->where, uint32_t(WO_IN_WORLD));
}

TEST_F(HudWindows, UseAndDropRefuseWhatIsNotMarkedRightAndTheBoxStaysOpen) {
    Carry({kAxe, kPistol});
    OpenAndMark({});
    size_t mark = WH_TraceMark();
    Click(g_DropButton);  // nothing marked
    EXPECT_EQ(Sounds(mark), std::vector<std::string>{kRefusal});
    EXPECT_TRUE(GUI_IsWindowOpen(g_ObjectBoxWindow));
    Click(g_ObjectSlotItems[1]);
    Click(g_ObjectSlotItems[2]);
    GUI_DrawWindows();
    mark = WH_TraceMark();
    Click(g_UseButton);  // two marked
    EXPECT_EQ(Sounds(mark), std::vector<std::string>{kRefusal});
    EXPECT_TRUE(GUI_IsWindowOpen(g_ObjectBoxWindow));
    EXPECT_EQ(g_TeamSlots[0].currentEntry, 0);
    // A second single click unmarks: one mark left, and use makes that entry current.
    Click(g_ObjectSlotItems[1]);
    EXPECT_EQ(GUI_GetItemState(g_ObjectSlotItems[1]), 4);
    GUI_DrawWindows();
    EXPECT_EQ(GUI_GetItemState(g_ObjectSlotItems[1]), 3);
    Click(g_UseButton);
    EXPECT_EQ(g_TeamSlots[0].currentEntry, 2);
    EXPECT_FALSE(GUI_IsWindowOpen(g_ObjectBoxWindow));
}

TEST_F(HudWindows, TheBoxOpensOverItsMemberInsideTheScreenAndNotForTheLost) {
    const int expected[4] = {130, 263, 378, 510};
    for (int i = 0; i < 4; ++i) {
        Click(g_ObjectButtons[i]);
        ASSERT_TRUE(GUI_IsWindowOpen(g_ObjectBoxWindow)) << i;
        EXPECT_EQ(GUI_GetWindowX(g_ObjectBoxWindow), expected[i]) << i;
        EXPECT_EQ(GUI_GetWindowY(g_ObjectBoxWindow), 348) << i;
        EXPECT_EQ(GUI_GetItemState(g_ObjectButtons[i]), 1);
        EXPECT_EQ(g_ObjectBoxSlot, i);
        HUD_CloseObjectBox();  // an open box covers the next member's button
        EXPECT_EQ(GUI_GetItemState(g_ObjectButtons[i]), 3);
    }
    g_TeamSlots[1].health = 0;
    Click(g_ObjectButtons[1]);
    EXPECT_FALSE(GUI_IsWindowOpen(g_ObjectBoxWindow));
    EXPECT_EQ(GUI_GetItemState(g_ObjectButtons[1]), 3);
}

TEST_F(HudWindows, TheCentreButtonRefusesNoneOrTwoSelectedMembers) {
    for (int selected : {0, 2}) {
        for (int i = 0; i < 4; ++i)
            g_TeamSlots[i].selected = i < selected ? 1 : 0;
        g_PanelRedraw = 0;
        const size_t mark = WH_TraceMark();
        Click(g_ControlButton);
        EXPECT_EQ(Sounds(mark), std::vector<std::string>{kRefusal}) << selected;
        EXPECT_EQ(g_PanelRedraw, 3);
        EXPECT_EQ(g_DirectControl, 0);
        EXPECT_EQ(g_DirectControlSlot, -1);
    }
}

TEST_F(HudWindows, SoundModeSetsTheVolumeStepAndTheWonLevelIsSilent) {
    Click(g_SoundButton);
    ASSERT_TRUE(GUI_IsWindowOpen(g_SelectorWindow));
    EXPECT_EQ(g_SelectorSoundMode, 1);
    EXPECT_EQ(g_SelectorMusicMode, 0);
    EXPECT_EQ(g_Match.halted, 1u);
    EXPECT_EQ(GUI_GetWindowX(g_SelectorWindow), 320 - 137 / 2);
    EXPECT_EQ(GUI_GetWindowY(g_SelectorWindow), 420);
    Click(g_SelectorBars[0]);
    EXPECT_EQ(g_SelectorBar, 0);
    EXPECT_EQ(g_Options.volumeStep, 0);
    Click(g_SelectorBars[15]);
    EXPECT_EQ(g_Options.volumeStep, 15);
    // The bars play what the options' ticks play: the top five all at full volume.
    ASSERT_EQ(SND_InitDevice(nullptr), 1);
    for (int bar : {10, 11, 13, 15}) {
        Click(g_SelectorBars[bar]);
        EXPECT_EQ(plat::DsoundSystemVolume(), bar == 10 ? SND_PercentToAttenuation(93) : 0) << bar;
    }
    SND_ShutdownDevice();

    g_Match.levelWon = 1;
    const size_t mark = WH_TraceMark();
    Click(g_SelectorBars[3]);
    Click(g_RadarToggle);
    Click(g_ControlButton);
    EXPECT_TRUE(Sounds(mark).empty());
    EXPECT_EQ(g_Options.volumeStep, 3) << "the click still acts";
}

TEST_F(HudWindows, MusicModeTogglesTheChosenLevelsTrackWhateverTheBar) {
    g_ChosenLevel = 2;  // the farm plays track 10
    g_Options.cdMusic = 0;
    CDA_SetCallTrace([](const char* entry) { TRC_Trace(entry); });
    Click(g_MusicButton);
    ASSERT_EQ(g_SelectorMusicMode, 1);
    size_t mark = WH_TraceMark();
    Click(g_SelectorBars[11]);
    EXPECT_EQ(g_Options.cdMusic, 1);
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "CDA_PlayTrack"), std::vector<std::string>{"CDA_PlayTrack(10,1)"});
    mark = WH_TraceMark();
    Click(g_SelectorBars[0]);
    EXPECT_EQ(g_Options.cdMusic, 0);
    EXPECT_TRUE(WH_Calls(WH_TraceSince(mark), "CDA_PlayTrack").empty());
    // A chosen level outside the table plays nothing.
    g_ChosenLevel = -1;
    mark = WH_TraceMark();
    Click(g_SelectorBars[4]);
    EXPECT_EQ(g_Options.cdMusic, 1);
    EXPECT_TRUE(WH_Calls(WH_TraceSince(mark), "CDA_PlayTrack").empty());
    CDA_SetCallTrace(nullptr);
}

TEST_F(HudWindows, TheRadarToggleSwapsEyeballAndRadarAndTheMapHaltsTheLevel) {
    GUI_OpenWindow(g_EyeballWindow);
    Click(g_RadarToggle);
    EXPECT_TRUE(GUI_IsWindowOpen(g_RadarWindow));
    EXPECT_FALSE(GUI_IsWindowOpen(g_EyeballWindow));
    Click(g_RadarToggle);
    EXPECT_FALSE(GUI_IsWindowOpen(g_RadarWindow));
    EXPECT_TRUE(GUI_IsWindowOpen(g_EyeballWindow));
    GUI_OpenWindow(g_RadarWindow);
    Click(g_RadarItem);
    EXPECT_EQ(g_RadarZoom, 1);
    EXPECT_EQ(g_Match.halted, 1u);
    Click(g_RadarItem);
    EXPECT_EQ(g_RadarZoom, 0);
    EXPECT_EQ(g_Match.halted, 0u);
}

// The radar map halts a network level; the halted frame silences the objects' loops, and the
// automatic weapon's next burst starts its loop again (it starts none while it believes one runs).
TEST_F(HudWindows, TheRadarMapsHaltSilencesTheWeaponLoopAndTheNextBurstStartsItAgain) {
    Carry({kM16});
    CharacterControl* c = WH_Character(player);
    c->selectedSlot = 1;
    WorldObjectControl* weapon = WH_Object(objects[0]);
    g_Match.mpGameRunning = 1;
    static int loop;
    weapon->emitter = reinterpret_cast<SoundEmitter*>(&loop);  // the first burst's loop runs
    ASSERT_FALSE(ACT_StartLoopSound(player, c)) << "one loop at a time";
    GUI_OpenWindow(g_RadarWindow);
    Click(g_RadarItem);
    ASSERT_EQ(g_Match.halted, 1u);
    GUI_Draw();
    EXPECT_EQ(weapon->emitter, nullptr);
    Click(g_RadarItem);
    ASSERT_EQ(g_Match.halted, 0u);
    EXPECT_TRUE(ACT_StartLoopSound(player, c)) << "the second burst's loop starts";
}

TEST(HudRadar, EyeballFramesBlipClassesAndTheStrictCircle) {
    const struct { float heading; int frame; } frames[] = {
        {0.0f, 0}, {0.5f, 0}, {1.0f, 63}, {180.0f, 31}, {359.0f, 0}, {-10.0f, 0}, {400.0f, 0}};
    for (const auto& f : frames)
        EXPECT_EQ(HUD_EyeballFrame(f.heading), f.frame) << f.heading;
    const struct { int ox, oy, inside; } points[] = {
        {49, 0, 1}, {50, 0, 0}, {30, 40, 0}, {-30, -39, 1}, {0, -50, 0}, {35, 35, 1}, {36, 36, 0}};
    for (const auto& p : points)
        EXPECT_EQ(HUD_InRadarCircle(p.ox, p.oy), p.inside) << p.ox << "," << p.oy;
    const int classes[][2] = {{0, 0}, {4, 4}, {5, 0}, {-1, 0}, {1000, 0}, {2, 2}};
    for (const auto& c : classes)
        EXPECT_EQ(HUD_BlipClass(c[0]), c[1]) << c[0];
}

// Bad input that reaches the windows from the world or the network.
TEST_F(HudWindows, BadInputChangesNothing) {
    Carry({kAxe, kPistol, kKey});
    // A network member whose character no slot holds has no player index: nothing is dropped.
    g_Match.mpGameRunning = 1;
    g_Match.settings.gameType = 5;
    OpenAndMark({2});
    const TeamSlot before = g_TeamSlots[0];
    size_t mark = WH_TraceMark();
    Click(g_DropButton);
    EXPECT_TRUE(Sounds(mark).empty());
    EXPECT_EQ(g_TeamSlots[0].carriedTypes[2], before.carriedTypes[2]);
    EXPECT_NE(WH_Object(objects[1])->where, uint32_t(WO_IN_WORLD));
    g_TeamSlots[0].currentEntry = 2;
    g_DropSlot = 0;
    HUD_DropCurrentObject();
    EXPECT_EQ(g_TeamSlots[0].carriedTypes[2], before.carriedTypes[2]);
    EXPECT_EQ(g_TeamSlots[0].currentEntry, 2);
    g_Match.mpGameRunning = 0;

    // A drop slot and current entries outside the team and the nine entries.
    for (int slot : {-1, 4, 1000}) {
        g_DropSlot = slot;
        HUD_DropCurrentObject();
    }
    g_DropSlot = 0;
    for (int entry : {-1, 9, 77}) {
        g_TeamSlots[0].currentEntry = entry;
        HUD_DropCurrentObject();
        GUI_DrawWindows();
    }
    EXPECT_EQ(g_TeamSlots[0].carriedTypes[1], int32_t(kAxe));
}

// Values from the world that index the windows' tables: every draw stays inside them (the
// sanitizer build checks the reads) and what has no picture or name shows nothing.
TEST_F(HudWindows, OutOfRangeValuesDrawNothingAndIndexNothing) {
    GUI_OpenWindow(g_RadarWindow);
    const struct { int radarClass; int type; int character; int variant; int entry; } cases[] = {
        {0, -1, -1, 0, 0}, {5, 162, 54, 0, 0}, {-1, 163, 999, 2, 8}, {1000, 500, -7, 3, 9},
        {-1000, -2, 53, -1, -1}, {4, 149, 0, 0, 1000},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 3; ++i) {
            g_RadarView.entries[i][0] = 10 * i;
            g_RadarView.entries[i][1] = c.radarClass;
            g_RadarView.entries[i][2] = 5;
            g_RadarView.map[i][0] = 100;
            g_RadarView.map[i][1] = c.radarClass;
            g_RadarView.map[i][2] = 100;
        }
        g_RadarView.count = 3;
        for (TeamSlot& t : g_TeamSlots) {
            t.carriedTypes[0] = c.type;
            t.characterId = c.character;
            t.faceVariant = c.variant;
            t.currentEntry = c.entry;
        }
        for (int zoom : {0, 1}) {
            g_RadarZoom = zoom;
            for (int i = 0; i < 3; ++i) {
                g_MouseState.x[0] = GUI_ItemScreenX(g_ObjectButtons[i]);
                g_MouseState.y[0] = GUI_ItemScreenY(g_ObjectButtons[i]);
                g_HoverLabelText[0] = '\0';
                GUI_DrawWindows();
                if (c.type < 0 || c.type >= HUD_OBJECT_TYPES || c.entry < 0 || c.entry > 8) {
                    EXPECT_STREQ(g_HoverLabelText, "") << "no name for type " << c.type;
                }
            }
        }
        for (int phase : g_BlipPhase) {
            EXPECT_GE(phase, 0);
            EXPECT_LE(phase, 6);
        }
    }
    g_RadarZoom = 0;
    g_RadarView.count = 0;
}

// The pointer on a face shows the character's name alone, without its description.
TEST_F(HudWindows, AFaceShowsItsCharactersNameAlone) {
    const std::string texts = "[>characters]\nc=Abel~Calm under fire.\nc=Bea~Quick.\n[<characters]\n";
    TXT_ParseBuffer(texts.data(), uint32_t(texts.size()));
    g_TeamSlots[0].characterId = 1;
    g_TeamSlots[0].blocked = 0;
    g_MouseState.x[0] = GUI_ItemScreenX(g_FaceItems[0]);
    g_MouseState.y[0] = GUI_ItemScreenY(g_FaceItems[0]);
    INP_SetMouseX(g_MouseState.x[0]);
    INP_SetMouseY(g_MouseState.y[0]);
    g_HoverLabelText[0] = '\0';
    GUI_DrawWindows();
    EXPECT_STREQ(g_HoverLabelText, "Bea");
    TXT_FreeTexts();
}

// The label window (its position is its centre) keeps its right and bottom edges 5 pixels inside
// the screen; one that would come within 5 pixels of the left or top edge is moved to stand with
// that edge at 0.
TEST_F(HudWindows, TheHoverLabelMeetsTheLeftAndTopEdgesAndStaysFivePixelsInsideTheOthers) {
    const int hw = GUI_GetWindowWidth(g_HoverLabelWindow), hh = GUI_GetWindowHeight(g_HoverLabelWindow);
    const struct { int x, y, atX, atY; } cases[] = {
        {320, 200, 320, 200}, {0, 0, hw, hh}, {hw + 4, hh + 4, hw, hh},
        {hw + 5, hh + 5, hw + 5, hh + 5}, {hw + 6, -20, hw + 6, hh}, {-20, hh + 6, hw, hh + 6},
        {700, 500, 635 - hw, 475 - hh}, {635 - hw, 475 - hh, 635 - hw, 475 - hh},
    };
    for (const auto& c : cases) {
        HUD_ShowHoverLabel("label", c.x, c.y);
        EXPECT_EQ(GUI_GetWindowX(g_HoverLabelWindow), c.atX) << c.x;
        EXPECT_EQ(GUI_GetWindowY(g_HoverLabelWindow), c.atY) << c.y;
        EXPECT_EQ(g_HoverLabelWanted, 1);
    }
    HUD_ShowHoverLabel(nullptr, 10, 10);
    EXPECT_STREQ(g_HoverLabelText, "");
    GUI_OpenWindow(g_HoverLabelWindow);
    g_PanelRedraw = 0;
    HUD_CloseHoverLabel();
    EXPECT_FALSE(GUI_IsWindowOpen(g_HoverLabelWindow));
    EXPECT_EQ(g_PanelRedraw, 3);
    EXPECT_EQ(g_HoverLabelWanted, 0);
}

// The pointer on member 0's health bar: the panel's frame shows the health at (8, 456), which
// lies within 5 pixels of the left edge, so the label stands with its left edge at 0 (centred at
// its half width, 8) and is written from there.
TEST_F(HudWindows, MemberZerosHealthLabelStandsAtTheLeftEdge) {
    g_TeamSlots[0].health = 100;
    g_MouseState.x[0] = 10;
    g_MouseState.y[0] = 466;
    g_HoverLabelText[0] = '\0';
    GUI_DrawWindows();
    ASSERT_STREQ(g_HoverLabelText, "100");
    const int hw = GUI_GetWindowWidth(g_HoverLabelWindow);
    EXPECT_EQ(GUI_GetWindowX(g_HoverLabelWindow) - hw, 0) << "the left edge at 0";
    EXPECT_EQ(GUI_GetWindowX(g_HoverLabelWindow), 8);
    EXPECT_EQ(GUI_GetWindowY(g_HoverLabelWindow), 456);
    // The next frame, with the label open, writes it from the window's place.
    GUI_OpenWindow(g_HoverLabelWindow);
    const size_t mark = WH_TraceMark();
    GUI_DrawWindows();
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "FNT_DrawText( 100 ,"),
              std::vector<std::string>{"FNT_DrawText( 100 ,8,456,4,3)"});
}

TEST_F(HudWindows, ThePanelShowsTheAmmunitionLabelOnlyForAValue) {
    g_TeamSlots[0].carriedValues[0] = 40;
    for (int y : {462, 472, 473}) {  // member 0's bar reaches rows 462..472
        g_MouseState.x[0] = 60;
        g_MouseState.y[0] = y;
        g_HoverLabelText[0] = '\0';
        GUI_DrawWindows();
        EXPECT_STREQ(g_HoverLabelText, y < 473 ? "40" : "") << y;
    }
    g_TeamSlots[0].carriedValues[0] = 0;
    g_MouseState.y[0] = 462;
    g_HoverLabelText[0] = '\0';
    GUI_DrawWindows();
    EXPECT_STREQ(g_HoverLabelText, "");
    // The health label has no such test: health 0 still shows.
    g_TeamSlots[0].health = 0;
    g_MouseState.x[0] = 10;
    g_MouseState.y[0] = 466;
    GUI_DrawWindows();
    EXPECT_STREQ(g_HoverLabelText, "0");
}

TEST_F(HudWindows, AFaceSelectsItsMemberAndTheCameraTargetsItsCharacter) {
    g_TeamSlots[2].selected = 1;
    g_PanelRedraw = 0;
    size_t mark = WH_TraceMark();
    Click(g_FaceItems[0]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g_TeamSlots[i].selected, i == 0 ? 1 : 0) << i;
    EXPECT_EQ(g_PanelRedraw, 3);
    EXPECT_EQ(WH_Calls(WH_TraceSince(mark), "CAM_SetTarget"), std::vector<std::string>{"CAM_SetTarget(100.0,0.0,200.0)"});
    // A lost member or one without health keeps the selection as it is.
    for (int blocked : {1, 0}) {
        g_TeamSlots[3].blocked = blocked;
        g_TeamSlots[3].health = blocked ? 100 : 0;
        mark = WH_TraceMark();
        Click(g_FaceItems[3]);
        EXPECT_EQ(g_TeamSlots[3].selected, 0);
        EXPECT_EQ(g_TeamSlots[0].selected, 1);
        EXPECT_TRUE(Sounds(mark).empty());
    }
}

TEST_F(HudWindows, TheCentreButtonTakesAndReleasesDirectControl) {
    g_TeamSlots[0].selected = 1;
    Click(g_ControlButton);
    EXPECT_EQ(g_DirectControlSlot, 0);
    EXPECT_EQ(g_DirectControl, 1);
    g_TeamRedraw = 0;
    Click(g_ControlButton);
    EXPECT_EQ(g_DirectControlSlot, -1);
    EXPECT_EQ(g_DirectControl, 0);
    EXPECT_EQ(g_TeamRedraw, 3);
    // A type-5 network match refuses the button outright.
    g_Match.mpGameRunning = 1;
    g_Match.settings.gameType = HUD_GAME_TYPE_HUMANS;
    const size_t mark = WH_TraceMark();
    Click(g_ControlButton);
    EXPECT_EQ(Sounds(mark), std::vector<std::string>{kRefusal});
    EXPECT_EQ(g_DirectControl, 0);
}

TEST_F(HudWindows, TheDropKeyDropsTheCurrentEntryAndIsSilentWhileItsKeysAreHeld) {
    Carry({kAxe, kPistol, kM16});
    g_DropSlot = 0;
    g_TeamSlots[0].currentEntry = 0;
    size_t mark = WH_TraceMark();
    HUD_DropCurrentObject();
    EXPECT_EQ(Sounds(mark), std::vector<std::string>{kRefusal}) << "bare hands are never dropped";
    EXPECT_EQ(g_TeamSlots[0].carriedTypes[1], int32_t(kAxe));

    g_TeamSlots[0].currentEntry = 1;
    g_KeyMap.words[31] = 157;
    INP_SetKeyState(157, 1);
    mark = WH_TraceMark();
    HUD_DropCurrentObject();
    INP_SetKeyState(157, 0);
    EXPECT_TRUE(Sounds(mark).empty());
    EXPECT_EQ(WH_Object(objects[0])->where, uint32_t(WO_IN_WORLD));
    EXPECT_NEAR(WH_Object(objects[0])->dropHeading, kHeading, 1e-6) << "the drop key does not fan out";
    EXPECT_EQ(g_TeamSlots[0].carriedTypes[1], int32_t(kPistol));
    EXPECT_EQ(g_TeamSlots[0].carriedTypes[2], int32_t(kM16));
    EXPECT_EQ(g_TeamSlots[0].carriedTypes[3], -1);
    EXPECT_EQ(g_TeamSlots[0].status.entryTypes[3], HUD_EMPTY_ENTRY_TYPE);
    EXPECT_EQ(g_TeamSlots[0].currentEntry, int(WH_Character(player)->selectedSlot));
}
// A network level that ends (the match's end request served by the next frame) closes the
// in-level menus over it: neither the confirm window, the volume selector nor the object box stays
// up through the fade, play is no longer held by them, and the panel is repainted where they stood.
TEST_F(HudWindows, TheLevelsEndClosesTheMenusOverIt) {
    ASSERT_EQ(HUD_BuildConfirmWindow(), 1);
    struct Case {
        const char* what;
        void (*open)();
        const int32_t* window;
    };
    const Case cases[] = {
        {"the confirm window", [] { HUD_OpenConfirmWindow(); }, &g_ConfirmWindow},
        {"the volume selector", [] { Click(g_SoundButton); }, &g_SelectorWindow},
        {"the object box", [] { Click(g_ObjectButtons[0]); }, &g_ObjectBoxWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_Match.mpGameRunning = 0;
        g_Match.levelWon = g_Match.levelFailed = 0;
        g_TeamSlots[0].selected = 1;
        c.open();
        ASSERT_TRUE(GUI_IsWindowOpen(*c.window));
        g_Match.mpGameRunning = 1;
        g_LevelFrameCount = 50;
        g_PanelRedraw = g_TeamRedraw = 0;
        g_MatchEndRequest = 1;
        HUD_Frame();
        EXPECT_EQ(g_Match.levelWon, 1);
        EXPECT_FALSE(GUI_IsWindowOpen(*c.window));
        EXPECT_EQ(g_Match.halted, 0u);
        EXPECT_EQ(g_ModalDialogOpen, 0);
        EXPECT_EQ(g_PanelRedraw, 3);
        EXPECT_EQ(g_TeamRedraw, 3);
        EXPECT_TRUE(GUI_IsWindowOpen(g_PanelWindow)) << "the panel stays";
    }
    g_ConfirmWindow = -1;
    g_Match.mpGameRunning = 0;
    g_Match.levelWon = 0;
    g_LevelEndRequest = {0, 0, -1};
    HUD_ResetFrameState();
    g_PointerKind = 0;
    g_PointerLife = 0;
}

// What a right press's pick names, by what was picked: a team member by its display name (with its
// owner in a network game), a human and a zombie by theirs (a zombie without a character id by the
// zombie word), a world object and a landscape object's static by their type's name; a landscape
// object without a static names nothing. The pointer kind tells the side or the object.
TEST_F(HudWindows, APickNamesCharactersByNameAndSideAndObjectsByType) {
    std::string texts = "[>menus]\nmm_zm=Zombie\n[<menus]\n[>characters]\nc=Anna\nc=Bert\nc=Cleo\n[<characters]\n[>objects]\n";
    for (int type = 0; type < 163; ++type)
        texts += "o=Object " + std::to_string(type) + "\n";
    texts += "[<objects]\n";
    TXT_ParseBuffer(texts.data(), uint32_t(texts.size()));
    WH_BuildLandscape({{-2000, -2000, 2000, 2000, 0}}, {{1000, -500, 1000, 500, 0, 300}});
    const int32_t wall = LND_FindObject("wall0");
    ASSERT_GT(wall, 0);
    std::snprintf(g_Landscape->objects[wall].name, LND_OBJECT_NAME_SIZE, "gate");
    auto character = [](uint32_t cls, uint32_t kind, int32_t id) {
        Bod* bod = WH_MakeCharacter(cls, {0, 0, 0}, 0.0f, 64.0f);
        AI_InitCharacter(WH_Ai(bod), kind);
        WH_Character(bod)->playerId = id;
        return bod;
    };
    Bod* member = character(BOD_CLASS_PLAYER, AI_KIND_MEMBER, 1);
    Bod* human = character(BOD_CLASS_HUMAN, AI_KIND_HUMAN, 2);
    Bod* zombie = character(BOD_CLASS_NPC, AI_KIND_ZOMBIE, -1);
    Bod* axe = WH_MakeObject(BOD_CLASS_OBJECT, kAxe, {0, 0, 0});
    Bod* gate = WH_MakeObject(BOD_CLASS_STATIC, 151, {1000, 0, 0});
    WH_Object(gate)->name = "gate";
    struct Case {
        const char* what;
        bool network;
        Bod* bod;
        int32_t object;
        const char* text;
        int kind;
    };
    const Case cases[] = {
        {"a team member", false, member, 0, "Bert", 5},
        {"a team member in a network game", true, member, 0, "Bert (Player)", 5},
        {"a human", false, human, 0, "Cleo", 7},
        {"a zombie without a character id", false, zombie, 0, "Zombie", 6},
        {"a world object", false, axe, 0, "Object 2", 8},
        {"a landscape object with its static", false, nullptr, wall, "Object 151", 8},
        {"nothing", false, nullptr, 0, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.network)
            WH_SetNetworkGame(true, 0);
        char text[64];
        EXPECT_EQ(HUD_PickLabel(c.bod, c.object, text, sizeof text), c.kind);
        EXPECT_STREQ(text, c.text);
        g_Match.mpGameRunning = 0;
    }
    WH_Object(gate)->name = nullptr;
    g_Landscape->objects[wall].name[0] = '\0';
    EXPECT_EQ(HUD_PickLabel(nullptr, wall, nullptr, 0), -1);
    char text[8];
    EXPECT_EQ(HUD_PickLabel(nullptr, wall, text, sizeof text), -1) << "a landscape object without a static";
    TXT_FreeTexts();
}

}  // namespace
