// The demo install's interface art against the screens' own hit tests. Every screen is opened by
// its own code over the data kit's install and drawn by the renderer; then every item of an open
// window that a left or right click runs (anything but the shared empty callback) must show the
// art's outline along the border of its hit region, taken from the toolkit's item table, wherever
// a click there takes that item, and no outline just outside it, so that a player finds every
// button by looking and the outline is exactly where a click takes; an item whose click runs
// nothing is not outlined.
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "interface_fixture.h"
#include "datakit/ui_pictures.h"
#include "engine/rnd_frame.h"
#include "engine/rnd_state.h"
#include "engine/tests/rnd_display_fixture.h"
#include "shell/inp.h"
#include "team_status_setup.h"
#include "testsupport/loopback_hub.h"
#include "ui/chat.h"
#include "ui/fe.h"
#include "ui/fe_keys.h"
#include "ui/fe_load_save.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_mp.h"
#include "ui/fe_screens.h"
#include "ui/fe_team_status.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"
#include "ui/hud_flow.h"
#include "ui/hud_records.h"
#include "ui/hud_windows.h"
#include "ui/img.h"
#include "world/ai.h"

namespace {

std::unique_ptr<LoopbackHub> g_OutlineHub;

// The in-level windows over a level of four members with full health, each carrying objects.
void OutlineInLevel() {
    GUI_CloseWindow(g_MainMenuWindow);
    IMG_LoadIngameWindows(0);
    for (int type : {5, 14, 47, 149})
        IMG_LoadObjectIcons(type);
    g_Match.inLevel = 1;
    g_Match.mpGameRunning = 0;
    for (int i = 0; i < HUD_TEAM_SLOTS; ++i) {
        TeamSlot& t = g_TeamSlots[i];
        t = TeamSlot{};
        std::fill(std::begin(t.carriedTypes), std::end(t.carriedTypes), -1);
        t.characterId = 3 * i + 1;
        t.health = 100;
        t.carriedTypes[0] = 47;
        t.carriedValues[0] = 100;
        t.carriedTypes[1] = 14;
    }
    g_TeamSlots[0].selected = 1;
    g_RadarView = HudRadarView{};
    g_PanelRedraw = 3;
    GUI_OpenWindow(g_PanelWindow);
}

struct OutlineScreen {
    const char* name;
    void (*open)();
};
void PrintTo(const OutlineScreen& s, std::ostream* os) {
    *os << s.name;
}

const OutlineScreen kOutlineScreens[] = {
    {"MainMenu", [] {}},
    {"QuitDialog", [] { FE_MainMenuExit(); }},
    {"MultiplayerMenu", [] { FE_MainMenuMultiplayer(); }},
    {"Options", [] { FE_MainMenuOptions(); }},
    {"Keys",
     [] {
         GUI_CloseWindow(g_MainMenuWindow);
         FE_OpenKeyConfig();
     }},
    {"Language",
     [] {
         GUI_CloseWindow(g_MainMenuWindow);
         GUI_OpenWindow(g_LanguageWindow);
     }},
    {"LoadAndSave",
     [] {
         GUI_CloseWindow(g_MainMenuWindow);
         g_LoadSaveMode = 1;
         FE_OpenLoadSave();
         g_LoadSaveConfirm = 1;  // the question and its answers shown too
     }},
    {"LevelMap", [] { FE_MainMenuSinglePlayer(); }},
    {"QuitDialogOverTheLevelMap",
     [] {
         FE_MainMenuSinglePlayer();
         GUI_SendEvent(590, 232, GUI_EVENT_LEFT);  // the map's quit button
     }},
    {"GameSetUp",
     [] {
         g_OutlineHub = std::make_unique<LoopbackHub>(2, true);
         g_OutlineHub->Use(0);
         FE_MainMenuMultiplayer();
         FE_MultiMenuHost();
     }},
    {"Staging",
     [] {
         g_OutlineHub = std::make_unique<LoopbackHub>(2, true);
         g_OutlineHub->Use(1);
         FE_MainMenuMultiplayer();
         FE_MultiMenuJoin();
     }},
    {"CharacterSelection",
     [] {
         g_OutlineHub = std::make_unique<LoopbackHub>(2, true);
         g_OutlineHub->Use(0);
         FE_MainMenuMultiplayer();
         FE_MultiMenuHost();
         FE_CloseGameSetup();
         FE_ResetCharacterSelect();
         FE_OpenCharacterSelect();
         FE_CharSelectTake(0);
     }},
    {"TeamStatus", OpenTeamStatusAfterAWin},
    {"TeamStatusWithAnInspectedCandidate",
     [] {
         OpenTeamStatusAfterAWin();
         GUI_SendEvent(320 - 110, 240, GUI_EVENT_RIGHT);  // the middle survivor
     }},
    {"Panel", OutlineInLevel},
    {"Radar",
     [] {
         OutlineInLevel();
         GUI_OpenWindow(g_RadarWindow);
     }},
    {"ObjectBox",
     [] {
         OutlineInLevel();
         GUI_SendEvent(GUI_ItemScreenX(g_ObjectButtons[1]), GUI_ItemScreenY(g_ObjectButtons[1]), GUI_EVENT_LEFT);
     }},
    {"Selector",
     [] {
         OutlineInLevel();
         GUI_SendEvent(GUI_ItemScreenX(g_MusicButton), GUI_ItemScreenY(g_MusicButton), GUI_EVENT_LEFT);
     }},
    {"LeaveLevelDialog",
     [] {
         OutlineInLevel();
         GUI_OpenWindow(g_ConfirmWindow);
     }},
};

// What a click on an item runs: something, unless neither button has a callback or only the
// shared empty one.
bool Clickable(const GuiItem& it) {
    for (int e : {GUI_EVENT_LEFT, GUI_EVENT_RIGHT})
        if (it.events[e] && it.events[e] != GUI_NullCallback)
            return true;
    return false;
}

class ArtOutlines : public FrontEndInterfaceFixture, public ::testing::WithParamInterface<OutlineScreen> {
protected:
    void SetUp() override {
        FrontEndInterfaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        RestPointer(639, 479);  // off every item
        g_FrontEndTick[0] = g_FrontEndTick[1] = 0;
        CHAT_Reset();
        for (uint32_t c : dk::InterfaceOutlineColours())
            outlines_.push_back(Quantised(c));
    }
    void TearDown() override {
        g_LoadSaveConfirm = 0;
        g_Match.inLevel = 0;
        g_OutlineHub.reset();
        FrontEndInterfaceFixture::TearDown();
    }
    // A colour as the 16-bit display keeps it, widened again.
    static uint32_t Quantised(uint32_t c) {
        const uint32_t r = (c >> 16 & 0xFF) >> 3, g = (c >> 8 & 0xFF) >> 2, b = (c & 0xFF) >> 3;
        return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
    static uint32_t Rgb(int x, int y) {
        const uint32_t v = PixelOf(g_Rnd.backBuffer, x, y);
        const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
    bool Outline(int x, int y) const {
        return std::find(outlines_.begin(), outlines_.end(), Rgb(x, y)) != outlines_.end();
    }
    static bool OnScreen(int x, int y) { return x >= 0 && y >= 0 && x < 640 && y < 480; }
    // A point where a click runs some item.
    static bool TakenByAClickableItem(int x, int y) {
        const int item = GUI_ItemAtPoint(x, y);
        return item != -1 && Clickable(g_GuiItems[item]);
    }

    // One side of a hit region: its border pixels, and for each the pixel one step outside.
    struct Side {
        const char* name;
        std::vector<std::pair<int, int>> border, outside;
    };
    // The four sides of an item's hit region as the toolkit tests it: a rectangle's edges (both
    // ends held) on the screen, or an ellipse's outermost points of each column (top, bottom) and row (left,
    // right).
    static std::vector<Side> SidesOf(int item) {
        const GuiItem& it = g_GuiItems[item];
        const GuiWindow& w = g_GuiWindows[it.parent];
        const int cx = w.x + it.x, cy = w.y + it.y, hw = it.width, hh = it.height;
        std::vector<Side> sides = {{"top", {}, {}}, {"bottom", {}, {}}, {"left", {}, {}}, {"right", {}, {}}};
        if (it.kind == GUI_ITEM_RECT) {
            // The part on the screen: a click cannot land past its edge.
            const int left = std::max(cx - hw, 0), right = std::min(cx + hw, 639);
            const int top = std::max(cy - hh, 0), bottom = std::min(cy + hh, 479);
            for (int x = left; x <= right; ++x) {
                sides[0].border.push_back({x, top});
                sides[0].outside.push_back({x, top - 1});
                sides[1].border.push_back({x, bottom});
                sides[1].outside.push_back({x, bottom + 1});
            }
            for (int y = top; y <= bottom; ++y) {
                sides[2].border.push_back({left, y});
                sides[2].outside.push_back({left - 1, y});
                sides[3].border.push_back({right, y});
                sides[3].outside.push_back({right + 1, y});
            }
            return sides;
        }
        auto in = [&](int x, int y) { return GUI_PointInEllipse(x, y, cx, cy, hw, hh) == 1; };
        for (int x = cx - hw; x <= cx + hw; ++x) {
            int top = cy - hh, bottom = cy + hh;
            while (!in(x, top))
                ++top;
            while (!in(x, bottom))
                --bottom;
            sides[0].border.push_back({x, top});
            sides[0].outside.push_back({x, top - 1});
            sides[1].border.push_back({x, bottom});
            sides[1].outside.push_back({x, bottom + 1});
        }
        for (int y = cy - hh; y <= cy + hh; ++y) {
            int left = cx - hw, right = cx + hw;
            while (!in(left, y))
                ++left;
            while (!in(right, y))
                --right;
            sides[2].border.push_back({left, y});
            sides[2].outside.push_back({left - 1, y});
            sides[3].border.push_back({right, y});
            sides[3].outside.push_back({right + 1, y});
        }
        return sides;
    }

    std::vector<uint32_t> outlines_;
};

TEST_P(ArtOutlines, EveryClickableItemIsOutlinedAtItsHitRegion) {
    GetParam().open();
    ASSERT_FALSE(HasFatalFailure());
    const float black[3] = {0, 0, 0};
    RND_SetBackgroundColour(black);
    RND_BeginFrame();
    RND_EndScene();
    GUI_DrawWindows();

    int checked = 0;
    for (int item = 1; item < GUI_MAX_ITEMS; ++item) {
        const GuiItem& it = g_GuiItems[item];
        if (!it.inUse || !GUI_IsWindowOpen(it.parent) || !Clickable(it))
            continue;
        ASSERT_TRUE(it.kind == GUI_ITEM_RECT || it.kind == GUI_ITEM_ELLIPSE) << "item " << item;
        const GuiWindow& w = g_GuiWindows[it.parent];
        const std::string where = "item " + std::to_string(item) + " at (" + std::to_string(w.x + it.x) + ", " +
                                  std::to_string(w.y + it.y) + ") half " + std::to_string(it.width) + " x " +
                                  std::to_string(it.height);
        int taken = 0, outlined = 0;
        for (const Side& side : SidesOf(item)) {
            int sideTaken = 0, sideOutlined = 0, stray = 0, outside = 0;
            for (size_t i = 0; i < side.border.size(); ++i) {
                const auto [x, y] = side.border[i];
                if (!OnScreen(x, y) || GUI_ItemAtPoint(x, y) != item)
                    continue;  // off the screen, or a click there takes another item or window
                ++sideTaken;
                sideOutlined += Outline(x, y);
                const auto [ox, oy] = side.outside[i];
                if (OnScreen(ox, oy) && !TakenByAClickableItem(ox, oy)) {
                    ++outside;
                    stray += Outline(ox, oy);
                }
            }
            // A word or a picture the screen draws over its item may hide a part of an edge, and a
            // label may stand on it: at least half of every edge shows, and two thirds of all.
            EXPECT_GE(2 * sideOutlined, sideTaken) << where << ": " << side.name << " edge outlined at " << sideOutlined
                                                   << " of " << sideTaken << " pixels";
            EXPECT_LT(2 * stray, outside + 1) << where << ": an outline runs just outside the " << side.name
                                              << " edge at " << stray << " of " << outside << " pixels";
            taken += sideTaken;
            outlined += sideOutlined;
        }
        EXPECT_GE(3 * outlined, 2 * taken) << where << ": outlined at " << outlined << " of " << taken
                                           << " border pixels";
        checked += taken > 0;
    }
    EXPECT_GT(checked, 0) << "the screen has clickable items";

    // An outline promises a click: an item that takes clicks without running anything (a text
    // line, a picture panel) is not outlined.
    for (int item = 1; item < GUI_MAX_ITEMS; ++item) {
        const GuiItem& it = g_GuiItems[item];
        if (!it.inUse || !GUI_IsWindowOpen(it.parent) || Clickable(it) ||
            (it.kind != GUI_ITEM_RECT && it.kind != GUI_ITEM_ELLIPSE))
            continue;
        int taken = 0, outlined = 0;
        for (const Side& side : SidesOf(item))
            for (const auto& [x, y] : side.border)
                if (OnScreen(x, y) && GUI_ItemAtPoint(x, y) == item) {
                    ++taken;
                    outlined += Outline(x, y);
                }
        const GuiWindow& w = g_GuiWindows[it.parent];
        EXPECT_LT(2 * outlined, taken + 1) << "item " << item << " at (" << w.x + it.x << ", " << w.y + it.y
                                           << ") takes no click but is outlined at " << outlined << " of "
                                           << taken << " border pixels";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ArtOutlines, ::testing::ValuesIn(kOutlineScreens),
                         [](const ::testing::TestParamInfo<OutlineScreen>& info) { return info.param.name; });

}  // namespace
