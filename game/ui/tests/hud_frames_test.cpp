// The in-level windows drawn by the real renderer on the headless display over the demo install's
// pictures and texts, each window's rectangle compared pixel for pixel with a kept PNG (drawn here
// and looked at before it was kept; a differing one is written to the build folder): the panel at
// full and at no health and ammunition, the radar with blips at distance 49 and 50, the
// full-screen location map, the object box with marks, the selector in both modes and the
// eyeball at three headings. The 3D view is left out (the frame is cleared to black).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "interface_fixture.h"
#include "common/calltrace.h"
#include "common/mth.h"
#include "common/game_clock.h"
#include "common/match.h"
#include "datakit/bmp.h"
#include "datakit/demo_steps.h"
#include "engine/rnd_bitmap.h"
#include "engine/rnd_frame.h"
#include "engine/rnd_state.h"
#include "engine/rnd_view.h"
#include "engine/tests/rnd_display_fixture.h"
#include "frame_golden.h"
#include "common/mem.h"
#include "shell/inp.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_flow.h"
#include "ui/hud_windows.h"
#include "ui/img.h"
#include "ui/txt.h"
#include "testsupport/loopback_hub.h"
#include "world/act.h"
#include "world/act_table.h"
#include "world/ai.h"
#include "world/bod.h"
#include "world/cam.h"
#include "world/character.h"
#include "world/game_frame.h"
#include "world/game_state.h"
#include "world/lvl.h"
#include "world/wo.h"
#include "world/wo_carry.h"
#include "world/wo_master.h"

int AI_StateDying(AICharacter* ai);

namespace {

class HudFrames : public InterfaceFixture {
protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        GUI_CloseWindow(g_MainMenuWindow);
        IMG_LoadIngameWindows(0);
        for (int type : {5, 14, 47, 149})
            IMG_LoadObjectIcons(type);
        g_Match.inLevel = 1;
        g_Match.mpGameRunning = 0;
        for (int i = 0; i < 3; ++i) {
            g_MouseState.x[i] = 620;  // the pointer rests over the 3D view
            g_MouseState.y[i] = 300;
        }
        for (int i = 0; i < HUD_TEAM_SLOTS; ++i) {
            TeamSlot& t = g_TeamSlots[i];
            t = TeamSlot{};
            std::fill(std::begin(t.carriedTypes), std::end(t.carriedTypes), -1);
            t.characterId = 3 * i + 1;
            t.faceVariant = i % 3;
            t.carriedTypes[0] = 47;
            t.carriedTypes[1] = 14;
            t.carriedTypes[2] = 149;
            t.carriedTypes[3] = 5;
        }
        g_TeamSlots[0].selected = 1;
        g_RadarView = HudRadarView{};
        g_PanelRedraw = 3;
    }
    void TearDown() override {
        g_Match.inLevel = 0;
        g_RadarZoom = 0;
        g_Match.halted = 0;
        InterfaceFixture::TearDown();
    }

    // Clears the frame, draws every open window, and compares the rectangle with its golden PNG.
    void ExpectWindow(const std::string& name, int x, int y, int w, int h) {
        const float black[3] = {0, 0, 0};
        RND_SetBackgroundColour(black);
        RND_BeginFrame();
        RND_EndScene();
        GUI_DrawWindows();
        pngtest::ExpectGoldenFrame(HUD_GOLDEN_DIR, HUD_ACTUAL_DIR, name, Rect(x, y, w, h));
    }
    pngtest::Picture Rect(int x, int y, int w, int h) {
        pngtest::Picture p;
        p.width = w;
        p.height = h;
        for (int py = y; py < y + h; ++py)
            for (int px = x; px < x + w; ++px)
                p.pixels.push_back(Rgb(px, py));
        return p;
    }
    // A back-buffer pixel as 0xRRGGBB.
    uint32_t Rgb(int x, int y) {
        const uint32_t v = PixelOf(g_Rnd.backBuffer, x, y);
        const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
    // The selector's bar marks: runs of the mark's colour along the bars' middle row.
    int Marks() {
        const uint32_t mark = Rgb(GUI_ItemScreenX(g_SelectorBars[0]), 417);
        int runs = 0;
        bool in = false;
        for (int x = GUI_ItemScreenX(g_SelectorBars[0]) - 5; x <= GUI_ItemScreenX(g_SelectorBars[15]) + 5; ++x) {
            const bool on = Rgb(x, 417) == mark;
            runs += on && !in ? 1 : 0;
            in = on;
        }
        return runs;
    }
    // The run of pixels in row y from x that have the colour of (x, y).
    int RunFrom(int x, int y) {
        const uint32_t c = Rgb(x, y);
        int n = 0;
        while (x + n < 640 && Rgb(x + n, y) == c)
            ++n;
        return n;
    }
};

TEST_F(HudFrames, PanelAtFullHealthAndAmmunition) {
    for (TeamSlot& t : g_TeamSlots) {
        t.health = 100;
        t.carriedValues[0] = 100;
    }
    GUI_OpenWindow(g_PanelWindow);
    ExpectWindow("panel_full", 0, 408, 640, 72);
    // The bars are 63 and 31 pixels wide, not 64 and 32.
    EXPECT_EQ(RunFrom(52, 462), 63);
    EXPECT_EQ(RunFrom(3, 461), 31);
}

TEST_F(HudFrames, PanelAtNoHealthAndAmmunition) {
    for (TeamSlot& t : g_TeamSlots)
        t.health = t.carriedValues[0] = 0;
    GUI_OpenWindow(g_PanelWindow);
    ExpectWindow("panel_empty", 0, 408, 640, 72);
}

TEST_F(HudFrames, RadarDrawsBlipsStrictlyInsideItsCircle) {
    // Class 0 at distance 49 and 50, class 3 at distance 49 (45, -20 -> 49.2), class 1 (single
    // player: never) at 10, and a class outside 0..4 drawn as class 0.
    const int entries[][3] = {{49, 0, 0}, {0, 0, 50}, {-45, 3, 20}, {10, 1, 0}, {-20, 9, -20}};
    g_RadarView.count = 5;
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 3; ++k)
            g_RadarView.entries[i][k] = entries[i][k];
    const float mapping[6] = {0, 0, 232, 0, 0, 240};
    std::copy(mapping, mapping + 6, g_RadarView.mapping);
    GUI_OpenWindow(g_RadarWindow);
    ExpectWindow("radar", 480, 0, 160, 146);
    EXPECT_EQ(g_RadarBlips, 1);
    // The blip centre of (49, 0) is (560 + 25 - 49, 73 - 18) and drawn; that of (0, 50) is not.
    EXPECT_NE(Rgb(536, 55), Rgb(585, 5)) << "drawn at distance 49";
    g_TeamSlots[1].selected = 1;
    ExpectWindow("radar_two_selected", 480, 0, 160, 146);
    EXPECT_EQ(g_RadarBlips, 0);
}

// The small radar's ground turns with the view as its blips do. The world fills the radar for the
// steered member at map point (128, 128) on a location map of one map unit a pixel that is grey
// but for four coloured marks 20 units from the member: red towards +z, green towards +x, blue
// towards -z, yellow towards -x. A heading h faces (sin h, cos h), and the camera looking that
// way has (-cos h, sin h) on its left: so at every heading the mark ahead of the member must show
// 20 pixels above the radar's centre (585, 55), where a blip ahead is drawn, and the mark on its
// left 20 pixels left of it (and the mark on its right 20 pixels right of it).
TEST_F(HudFrames, TheRadarsGroundShowsWhatTheMemberFacesAtTheTopAndItsLeftOnTheLeft) {
    // The marks' colours as the 16-bit screen shows them: each screen pixel is named by the
    // nearest of them.
    const struct {
        const char* name;
        uint32_t rgb;
    } colours[] = {
        {"grey", 0x808080}, {"red", 0xFF0000}, {"green", 0x00FF00}, {"blue", 0x0000FF}, {"yellow", 0xFFFF00},
    };
    auto nameAt = [&](int x, int y) {
        const uint32_t v = Rgb(x, y);
        std::string best;
        int bestDistance = 1 << 30;
        for (const auto& c : colours) {
            int d = 0;
            for (int shift : {16, 8, 0}) {
                const int diff = int((v >> shift) & 255) - int((c.rgb >> shift) & 255);
                d += diff * diff;
            }
            if (d < bestDistance) {
                bestDistance = d;
                best = c.name;
            }
        }
        return best;
    };
    dk::Bmp8 picture(256, 256);
    picture.palette[1] = {128, 128, 128};
    picture.palette[2] = {255, 0, 0};
    picture.palette[3] = {0, 255, 0};
    picture.palette[4] = {0, 0, 255};
    picture.palette[5] = {255, 255, 0};
    for (uint8_t& p : picture.pixels)
        p = 1;
    // Map point (x, z) is the picture's column x and row 256 - z (no dark rows at the bottom).
    const struct {
        int x, z;
        uint8_t index;
    } marks[] = {{128, 148, 2}, {148, 128, 3}, {128, 108, 4}, {108, 128, 5}};
    for (const auto& m : marks)
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                picture.at(m.x + dx, 256 - m.z + dy) = m.index;
    ASSERT_TRUE(dk::WriteBmp8("radar_ground.bmp", picture));
    Bitmap* ground = DSP_LoadBitmap("radar_ground.bmp");
    ASSERT_NE(ground, nullptr);
    struct Saved {
        Bitmap* maps[2] = {g_ImgLocationMap[0].bitmap, g_ImgLocationMap[1].bitmap};
        Bod* focus = g_FocusBod;
        int32_t aiMode = g_FocusAiMode;
        float params[GAME_MAP_PARAMS];
        Bitmap* ground;
        explicit Saved(Bitmap* g) : ground(g) {
            std::copy(g_LevelMapParams, g_LevelMapParams + GAME_MAP_PARAMS, params);
        }
        ~Saved() {
            g_ImgLocationMap[0].bitmap = maps[0];
            g_ImgLocationMap[1].bitmap = maps[1];
            g_FocusBod = focus;
            g_FocusAiMode = aiMode;
            std::copy(params, params + GAME_MAP_PARAMS, g_LevelMapParams);
            DSP_FreeBitmap(ground);
        }
    } saved(ground);
    g_ImgLocationMap[0].bitmap = g_ImgLocationMap[1].bitmap = ground;
    // One map unit a world unit: the radar's 110 design pixels show 110 map units.
    const float params[GAME_MAP_PARAMS] = {0, 0, 1, 1, 1, 1, 1, 1};
    std::copy(params, params + GAME_MAP_PARAMS, g_LevelMapParams);
    CharacterControl control{};
    MTH_MatrixIdentity(&control.transform);
    control.transform.m[9] = 128.0f;
    control.transform.m[11] = 128.0f;
    Bod member{};
    member.classMask = BOD_CLASS_PLAYER;
    member.control = &control;
    g_FocusBod = &member;
    g_FocusAiMode = 0;
    const Vec3 target{128, 0, 128};
    CAM_SetTarget(&target);
    GUI_OpenWindow(g_PanelWindow);
    GUI_OpenWindow(g_RadarWindow);
    const struct {
        float degrees;
        const char *ahead, *left, *right;
    } cases[] = {{0, "red", "yellow", "green"},
                 {90, "green", "red", "blue"},
                 {180, "blue", "green", "yellow"},
                 {270, "yellow", "blue", "red"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        control.heading = c.degrees * 3.14159265f / 180.0f;
        ASSERT_EQ(HUD_UpdateFromGame(), 1);
        const float black[3] = {0, 0, 0};
        RND_SetBackgroundColour(black);
        RND_BeginFrame();
        RND_EndScene();
        GUI_DrawWindows();
        EXPECT_EQ(nameAt(585, 45), "grey") << "between the member and the mark ahead";
        EXPECT_EQ(nameAt(585, 35), c.ahead) << "ahead: the radar's top";
        EXPECT_EQ(nameAt(565, 55), c.left) << "left: the radar's left";
        EXPECT_EQ(nameAt(605, 55), c.right) << "right: the radar's right";
    }
}

TEST_F(HudFrames, TheFullScreenMapCentresItsContent) {
    int rows = 0, cols = 0;
    HUD_MeasureMapBorder(&rows, &cols);
    EXPECT_EQ(rows, dk::kDemoMapEmptyRows);
    EXPECT_EQ(cols, dk::kDemoMapEmptyCols);
    const int entries[][3] = {{0, 2, 0}, {0, 3, 0}, {0, 7, 0}};
    const int map[][2] = {{116, 120}, {0, 0}, {300, 10}};  // centre, corner, outside
    g_RadarView.count = 3;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k)
            g_RadarView.entries[i][k] = entries[i][k];
        // The world's map table: {x, class, y}.
        g_RadarView.map[i][0] = map[i][0];
        g_RadarView.map[i][1] = entries[i][1];
        g_RadarView.map[i][2] = map[i][1];
    }
    g_RadarZoom = 1;
    GUI_OpenWindow(g_RadarWindow);
    ExpectWindow("radar_map", 192, 72, 256, 256);
}

TEST_F(HudFrames, ObjectBoxWithMarks) {
    for (TeamSlot& t : g_TeamSlots)
        t.health = 100;
    GUI_OpenWindow(g_PanelWindow);
    GUI_SendEvent(GUI_ItemScreenX(g_ObjectButtons[1]), GUI_ItemScreenY(g_ObjectButtons[1]), GUI_EVENT_LEFT);
    ASSERT_TRUE(GUI_IsWindowOpen(g_ObjectBoxWindow));
    GUI_SetItemState(g_ObjectSlotItems[1], 1);  // marked
    GUI_SetItemState(g_ObjectSlotItems[3], 2);  // being marked this frame
    GUI_CloseWindow(g_PanelWindow);
    ExpectWindow("object_box", 263 - 130, 348 - 115, 260, 230);
    EXPECT_EQ(GUI_GetItemState(g_ObjectSlotItems[3]), 1);
}

TEST_F(HudFrames, SelectorInBothModes) {
    GUI_OpenWindow(g_PanelWindow);
    GUI_SendEvent(GUI_ItemScreenX(g_MusicButton), GUI_ItemScreenY(g_MusicButton), GUI_EVENT_LEFT);
    ASSERT_TRUE(GUI_IsWindowOpen(g_SelectorWindow));
    GUI_CloseWindow(g_PanelWindow);
    g_Options.cdMusic = 1;
    ExpectWindow("selector_music", 252 - 137, 420 - 38, 274, 76);
    g_SelectorMusicMode = 0;
    g_SelectorSoundMode = 1;
    g_SelectorBar = 0;
    ExpectWindow("selector_sound_bar0", 252 - 137, 420 - 38, 274, 76);
    EXPECT_EQ(Marks(), 1);
    g_SelectorBar = 6;
    ExpectWindow("selector_sound_bar6", 252 - 137, 420 - 38, 274, 76);
    EXPECT_EQ(Marks(), 7);
}

// In-level frames as the game draws them: the 3D view's rectangle filled with `fill`, the
// overlays erased, the windows drawn, the buffers flipped. The pointer rests at (x, y) with
// `press` (0 none, 1 left) read by the frame step, and `key` held for it (0 none).
class HudRedraw : public HudFrames {
protected:
    void SetUp() override {
        HudFrames::SetUp();
        if (HasFatalFailure())
            return;
        for (TeamSlot& t : g_TeamSlots)
            t.health = 100;
        RND_SetClipRect(0, 0, 640, 425);
        HUD_ResetFrameState();
        GUI_OpenWindow(g_PanelWindow);
    }
    void TearDown() override {
        RND_SetViewScale(1.0f);
        g_ViewShrinkSteps = g_ViewShrunk = 0;
        HudFrames::TearDown();
    }
    void Frame(int x, int y, int press = 0, int key = 0, uint32_t fill = 0x203040) {
        INP_SetMouseX(x);
        INP_SetMouseY(y);
        INP_SetMouseButton(press);
        if (key)
            INP_SetKeyState(key, 1);
        HUD_Frame();
        if (key)
            INP_SetKeyState(key, 0);
        INP_SetMouseButton(0);
        const float rgb[3] = {float(fill >> 16 & 0xFF) / 255.0f, float(fill >> 8 & 0xFF) / 255.0f,
                              float(fill & 0xFF) / 255.0f};
        RND_SetBackgroundColour(rgb);
        RND_BeginFrame();
        HUD_EraseOverlays();
        RND_EndScene();
        GUI_Draw();
        RND_Flip();
    }
    // The presented pixels of a rectangle.
    static std::vector<uint32_t> ShownRect(int x, int y, int w, int h) {
        std::vector<uint32_t> r;
        for (int py = y; py < y + h; ++py)
            for (int px = x; px < x + w; ++px)
                r.push_back(Shown(px, py));
        return r;
    }
};

// The selector stands over the panel's top; once a click elsewhere closes it, the panel shows
// again where it stood, in both buffers of the flip.
TEST_F(HudRedraw, TheSelectorClosedByAClickLeavesNoBarsOnThePanel) {
    g_Options.volumeStep = 15;  // every bar marked in sound mode
    for (int i = 0; i < 4; ++i)
        Frame(320, 200);
    // The part of the panel the selector covers: below the view, above the screen's bottom.
    const int x = 252 - 137, y = 426, w = 274, h = 420 + 38 - 426;
    const std::vector<uint32_t> panel = ShownRect(x, y, w, h);
    Frame(GUI_ItemScreenX(g_SoundButton), GUI_ItemScreenY(g_SoundButton), 1);
    ASSERT_TRUE(GUI_IsWindowOpen(g_SelectorWindow));
    for (int i = 0; i < 4; ++i)
        Frame(320, 200);
    ASSERT_NE(ShownRect(x, y, w, h), panel) << "the selector shows over the panel";
    Frame(320, 200, 1);
    ASSERT_FALSE(GUI_IsWindowOpen(g_SelectorWindow));
    for (int i = 0; i < 4; ++i) {
        Frame(320, 200);
        EXPECT_EQ(ShownRect(x, y, w, h), panel) << "frame " << i << " after the close";
    }
}

// The - key halves the 3D view: what the larger view drew around it is cleared, in both buffers,
// and the message band at the top, now outside the view, is cleared before each frame's lines.
TEST_F(HudRedraw, TheSmallerViewLeavesNoCopiesOfTheLargerOne) {
    constexpr int kMinus = 12;
    // The larger view's frames stand out; the smaller one's are filled black, as the game fills them.
    constexpr uint32_t kLarge = 0xC03020, kSmall = 0;
    for (int i = 0; i < 3; ++i)
        Frame(320, 200, 0, 0, kLarge);
    Frame(320, 200, 0, kMinus, kSmall);
    ASSERT_EQ(g_ViewShrinkSteps, 1);
    int clip[4];
    RND_GetClipRect(clip);
    ASSERT_GT(clip[0], 100) << "the view is smaller";
    for (int i = 0; i < 4; ++i) {
        Frame(320, 200, 0, 0, kSmall);
        SCOPED_TRACE(i);
        for (const auto& at : {std::pair{20, 300}, std::pair{620, 200}, std::pair{320, 140}, std::pair{600, 100}})
            EXPECT_EQ(Shown(at.first, at.second), 0u) << "outside the smaller view at " << at.first << ", " << at.second;
    }
    // A line shown for one frame is gone from the band in the frames after it.
    auto lit = [] {
        int n = 0;
        for (uint32_t p : ShownRect(0, 0, 640, 100))
            n += p != 0;
        return n;
    };
    HUD_AddFrameMessage("ONE FRAME ONLY");
    Frame(320, 200, 0, 0, kSmall);
    ASSERT_GT(lit(), 50) << "the line shows";
    for (int i = 0; i < 3; ++i) {
        Frame(320, 200, 0, 0, kSmall);
        EXPECT_EQ(lit(), 0) << "frame " << i << " after the line";
    }
}

// The view shrinks by halves down to an eighth of the mode and grows back by doubles to the whole
// mode; a key that the renderer refuses (- at the smallest view, = at the whole view) changes no
// count, so that as many = as real - bring the whole view back, and the border stops repainting.
TEST_F(HudRedraw, ViewKeysCountOnlyTheSizesTheRendererTook) {
    constexpr int kMinus = 12, kEquals = 13;
    auto press = [this](int key) {
        Frame(320, 200, 0, key);
        Frame(320, 200);  // every key up: the latch lets the next press act
    };
    press(kEquals);
    EXPECT_EQ(g_ViewShrinkSteps, 0) << "= at the whole view";
    for (int i = 0; i < 5; ++i)
        press(kMinus);
    EXPECT_EQ(g_ViewShrinkSteps, 3) << "640 -> 320 -> 160 -> 80, then refused below an eighth";
    for (int i = 0; i < 3; ++i)
        press(kEquals);
    EXPECT_EQ(g_ViewShrinkSteps, 0);
    int clip[4];
    RND_GetClipRect(clip);
    EXPECT_EQ(clip[0], 0) << "the whole view again";
    EXPECT_EQ(clip[2], 640);
    for (int i = 0; i < 4; ++i)
        Frame(320, 200);
    EXPECT_EQ(g_ViewShrunk, 0);
    EXPECT_EQ(g_ViewBorderRedraw, 0) << "nothing around the whole view to repaint";
}

// Direct control ends when the controlled member dies in the world: the panel is drawn again
// under the control button, which then shows the team-mode word alone, as it did before control
// was taken, in both buffers of the flip.
TEST_F(HudRedraw, TheControlledMembersDeathLeavesTheTeamModeWordAlone) {
    CharacterControl control{};
    for (CharacterItem& item : control.items)
        item.itemType = ACT_NO_ITEM;
    Bod member{};
    member.classMask = BOD_CLASS_PLAYER;
    member.control = &control;
    struct Focus {
        Bod* saved = g_FocusBod;
        ~Focus() { g_FocusBod = saved; }
    } focus;
    g_FocusBod = &member;
    for (int i = 0; i < 4; ++i)
        Frame(320, 200);
    const int x = GUI_ItemScreenX(g_ControlButton), y = GUI_ItemScreenY(g_ControlButton);
    auto word = [&] { return ShownRect(x - 60, y - 14, 120, 28); };
    const std::vector<uint32_t> teamMode = word();
    Frame(x, y, 1);
    ASSERT_EQ(APP_IsDirectControl(), 1);
    for (int i = 0; i < 4; ++i)
        Frame(320, 200);
    ASSERT_TRUE(word() != teamMode) << "the button shows the direct-control word";
    ACT_Die(&member, &control);  // the world's dying action of the controlled member
    ASSERT_EQ(APP_IsDirectControl(), 0);
    for (int i = 0; i < 4; ++i) {
        Frame(320, 200);
        EXPECT_TRUE(word() == teamMode) << "frame " << i << " after the death: the words stand over each other";
    }
}

// A network game of humans against humans that this machine hosts: its player picks up a pistol
// and holds it; a shot kills the player, which drops everything it carried, lies dead and rises
// again at a spawn point holding nothing. Its object button must then show what a fresh member's
// shows at the level start, the bare hands (which have no picture: the panel shows through), in
// both buffers of the flip, while it lies dead and once it has risen; a pistol it takes up again
// shows again.
TEST_F(HudRedraw, APlayerThatDiedAndRoseShowsNoWeaponOnItsObjectButton) {
    constexpr int kPlayerId = 4, kPistol = 47;
    LoopbackHub hub(2);  // machine 0 hosts and owns player 0
    hub.Use(0);
    g_Match.mpGameRunning = 1;
    g_Match.settings.gameType = 5;
    for (auto& slot : g_Match.slotPlayerIds)
        for (int32_t& id : slot)
            id = -1;
    g_Match.slotPlayerIds[0][0] = kPlayerId;
    for (TeamSlot& t : g_TeamSlots)
        t.characterId = -1;  // the members of no player: blocked by the first update
    g_TeamSlots[0].characterId = kPlayerId;
    WP_ClearSpawnPoints();
    WP_AddSpawnPoint(900.0f, 900.0f);
    // The player's character, a fresh member, and the pistol lying in the world.
    CharacterControl control{};
    Bod player{};
    player.classMask = BOD_CLASS_PLAYER;
    player.control = &control;
    player.active = 1;
    control.playerId = kPlayerId;
    AICharacter ai{};
    ai.bod = &player;
    control.ai = &ai;
    AI_InitCharacter(&ai, AI_KIND_MEMBER);
    WOClearInventory(&player);
    WorldObjectControl pistolControl{};
    pistolControl.head.firstWord = kPistol;
    pistolControl.where = WO_IN_WORLD;
    pistolControl.weaponKind = WO_KIND_FIREARM;
    pistolControl.damage = 10;
    pistolControl.ammo = pistolControl.ammoMax = 20;
    pistolControl.ammoFor = WO_NO_TYPE;
    pistolControl.onDrop = [](Bod* carrier, Bod* object) { return WODropObject(object, carrier); };
    Bod pistol{};
    pistol.classMask = BOD_CLASS_OBJECT;
    pistol.control = &pistolControl;
    struct Restore {
        Bod* saved = g_PlayerBods[0];
        ~Restore() {
            g_PlayerBods[0] = saved;
            g_Match.mpGameRunning = 0;
            WP_ClearSpawnPoints();
        }
    } restore;
    g_PlayerBods[0] = &player;
    g_GameClock.nowMs = 100000;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            g_GameClock.previousMs = g_GameClock.nowMs;
            g_GameClock.nowMs += 20;
            Frame(320, 200);
        }
    };
    const int x = GUI_ItemScreenX(g_ObjectButtons[0]), y = GUI_ItemScreenY(g_ObjectButtons[0]);
    auto button = [&] { return ShownRect(x - 43, y - 16, 86, 32); };
    frames(4);
    ASSERT_EQ(g_TeamSlots[0].carriedTypes[g_TeamSlots[0].currentEntry], 0) << "a fresh member's bare hands";
    const std::vector<uint32_t> bareHands = button();
    // The player takes the pistol, which the world puts in its hand.
    WOAddToInventory(&pistol, &player);
    frames(4);
    ASSERT_EQ(g_TeamSlots[0].carriedTypes[g_TeamSlots[0].currentEntry], kPistol);
    const std::vector<uint32_t> holdingPistol = button();
    ASSERT_TRUE(holdingPistol != bareHands) << "the button shows the pistol";
    // A shot kills the player: everything it carried is dropped.
    ACT_DamageCharacter(&player, 100, 1);
    ASSERT_EQ(pistolControl.where, uint32_t(WO_IN_WORLD)) << "the pistol lies in the world";
    for (int i = 0; i < 4; ++i) {
        frames(1);
        EXPECT_TRUE(button() == bareHands) << "frame " << i << " of the dead player: no weapon shows";
    }
    // The host's dying state: the corpse waits, sinks and the player rises at the spawn point.
    for (int step = 0; step < 40 && ai.state == AI_DYING; ++step) {
        AI_StateDying(&ai);
        g_GameClock.nowMs += 500;
        frames(1);
    }
    ASSERT_NE(ai.state, uint32_t(AI_DYING)) << "the player has risen";
    ASSERT_EQ(control.dead, 0u);
    for (int i = 0; i < 4; ++i) {
        frames(1);
        EXPECT_EQ(g_TeamSlots[0].health, 100);
        EXPECT_TRUE(button() == bareHands) << "frame " << i << " after the rise: the bare hands, as at the start";
    }
    // The pistol taken up again shows again.
    WOAddToInventory(&pistol, &player);
    frames(4);
    EXPECT_TRUE(button() == holdingPistol) << "the pistol taken again shows";
}

TEST_F(HudFrames, EyeballAtThreeHeadings) {
    GUI_OpenWindow(g_EyeballWindow);
    const struct { float heading; const char* name; } cases[] = {
        {0.0f, "eyeball_0"}, {0.5f, "eyeball_0_5"}, {1.0f, "eyeball_1"}};
    for (const auto& c : cases) {
        g_HudState.viewHeading = c.heading;
        g_RadarView.heading = static_cast<int32_t>(g_HudState.viewHeading);
        ExpectWindow(c.name, 610 - 26, 30 - 26, 52, 52);
    }
}

// The single-player win chord with level movies on: the level is won at once, fades out for
// 1500 ms, and its end plays the level's won movie, shows the level-completed page (the frame
// shown last, compared whole) and opens the team status screen.
TEST_F(HudFrames, TheWinChordPlaysTheWonMovieShowsTheCompletedPageAndOpensTheTeams) {
    const auto savedOptions = g_Options;
    g_ChosenLevel = 0;
    g_Options.levelMovies = 1;
    g_Options.cdMusic = 0;
    g_LevelFrameCount = 50;
    g_Match.levelWon = g_Match.levelFailed = g_Match.levelEndTime = 0;
    g_LevelEndRequest = {0, 0, -1};
    HUD_ResetFrameState();
    g_GameClock.deltaMs = 100;
    TRC_TraceEnable(true);
    TRC_TraceClear();
    const int chord[] = {42, 56, 29, 199};  // left Shift, Alt, Ctrl and Home
    for (int k : chord)
        INP_SetKeyState(k, 1);
    HUD_Frame();
    for (int k : chord)
        INP_SetKeyState(k, 0);
    EXPECT_EQ(g_Match.levelWon, 1);
    int frames = 1;
    while (!g_LevelEndDue && frames < 40) {
        HUD_Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 17) << "the won fade ends after 1500 ms";
    ASSERT_EQ(g_LevelEndRequest.pending, 1);
    ASSERT_EQ(g_LevelEndRequest.won, 1);
    LVL_RunPendingLevelEnd(g_LevelEndRequest.won, g_LevelEndRequest.value);
    std::vector<std::string> movies, teams;
    for (const std::string& e : TRC_TraceLog()) {
        if (e.rfind("FMV_PlayMovie", 0) == 0)
            movies.push_back(e);
        if (e == "FE_OpenTeamStatus")
            teams.push_back(e);
    }
    // The path under the install's source (none here).
    EXPECT_EQ(movies, std::vector<std::string>{"FMV_PlayMovie(movies\\grave_w.avi)"});
    // Behind the page by the level-end sequence, then by the campaign step once it kept the team.
    EXPECT_EQ(teams.size(), 2u);
    EXPECT_EQ(GUI_IsWindowOpen(g_TeamStatusWindow), 1);
    pngtest::ExpectGoldenFrame(HUD_GOLDEN_DIR, HUD_ACTUAL_DIR, "level_won_page", pngtest::ShownFrame());
    TRC_TraceEnable(false);
    g_ChosenLevel = -1;
    g_Match = MatchState{};
    g_Options = savedOptions;
}

// The three pages for a level id from outside 0..16 draw their background alone: no title, no
// location picture, no body; and null texts draw as empty ones.
TEST_F(HudFrames, PagesOfALevelFromOutsideAndOfNullTextsDrawOnlyWhatIsThere) {
    auto page = [&](void (*draw)(), int level) {
        g_ChosenLevel = level;
        const float black[3] = {0, 0, 0};
        RND_SetBackgroundColour(black);
        RND_BeginFrame();
        RND_EndScene();
        draw();
        return Rect(0, 0, 640, 480).pixels;
    };
    struct Page {
        const char* name;
        void (*draw)();
    } const pages[] = {{"loading", FE_DrawLoadingScreen},
                       {"won", FE_DrawLevelWonScreen},
                       {"failed", FE_DrawLevelFailedScreen}};
    for (const Page& p : pages) {
        const auto outside = page(p.draw, -1);
        EXPECT_NE(page(p.draw, 0), outside) << p.name << ": level 0 has a title and a body";
        for (int level : {17, 255, -2147483647 - 1})
            EXPECT_EQ(page(p.draw, level), outside) << p.name << " " << level;
    }
    // With every text of level 0 null, the won and failed pages show what level -1 shows.
    char* saved[] = {g_LocationNames[0], g_LevelWonTexts[0], g_LevelFailedTexts[0], g_LevelWonLoading,
                     g_LevelFailedLoading};
    g_LocationNames[0] = g_LevelWonTexts[0] = g_LevelFailedTexts[0] = nullptr;
    g_LevelWonLoading = g_LevelFailedLoading = nullptr;
    EXPECT_EQ(page(FE_DrawLevelWonScreen, 0), page(FE_DrawLevelWonScreen, -1));
    EXPECT_EQ(page(FE_DrawLevelFailedScreen, 0), page(FE_DrawLevelFailedScreen, -1));
    g_LocationNames[0] = saved[0];
    g_LevelWonTexts[0] = saved[1];
    g_LevelFailedTexts[0] = saved[2];
    g_LevelWonLoading = saved[3];
    g_LevelFailedLoading = saved[4];
    g_ChosenLevel = -1;
}

}  // namespace
