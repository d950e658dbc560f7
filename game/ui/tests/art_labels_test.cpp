// The demo install's interface art against the screens drawn over it: on each front-end screen,
// every label the art writes beside a clickable item names what the screen says that item is
// (the words it draws there, read from the text file), and no label runs into a word the screen
// draws, so that both read whole.
#include <cctype>
#include <string>
#include <vector>

#include "interface_fixture.h"
#include "common/calltrace.h"
#include "testsupport/loopback_hub.h"
#include "datakit/ui_pictures.h"
#include "ui/fe.h"
#include "ui/fe_keys.h"
#include "ui/fe_load_save.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_mp.h"
#include "ui/fe_screens.h"
#include "ui/fe_team_status.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"

namespace {

struct ArtBox {
    int x, y, w, h;
};
bool ArtOverlap(const ArtBox& a, const ArtBox& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// A text the screen drew and the cell box it takes.
struct ArtDrawnText {
    std::string text;
    ArtBox box;
};

std::string ArtUpper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The texts of one drawing of the open windows, from the calls to FNT_DrawText.
std::vector<ArtDrawnText> ArtDrawnTexts() {
    TRC_TraceEnable(true);
    TRC_TraceClear();
    GUI_DrawWindows();
    TRC_TraceEnable(false);
    std::vector<ArtDrawnText> texts;
    const std::string head = "FNT_DrawText(";
    for (const std::string& e : TRC_TraceLog()) {
        if (e.rfind(head, 0) != 0)
            continue;
        // "text,x,y,alignment,font)": the text may hold commas, the four numbers do not.
        std::string rest = e.substr(head.size(), e.size() - head.size() - 1);
        int n[4];
        for (int i = 3; i >= 0; --i) {
            const size_t comma = rest.rfind(',');
            n[i] = std::stoi(rest.substr(comma + 1));
            rest.resize(comma);
        }
        const int x = n[0], y = n[1], alignment = n[2], font = n[3];
        ArtBox b;
        if (font == -1) {
            b = {x, y, 8 * int(rest.size()), 16};
            if (alignment == 3) {
                b.x -= 4 * int(rest.size());
                b.y -= 8;
            }
        } else {
            const int block = font <= 1 ? FNT_LARGE : font == 2 ? FNT_LARGE_RED : FNT_SMALL;
            b.w = FNT_TextWidth(rest.c_str(), font);
            b.h = g_Fonts[block].height[0];
            b.x = alignment == 1 || alignment == 3 ? x - b.w / 2 : x;
            b.y = y - b.h / 2;
        }
        if (!rest.empty() && b.w > 0)
            texts.push_back({rest, b});
    }
    return texts;
}

class ArtLabels : public InterfaceFixture {
protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (int i = 0; i < 3; ++i) {  // the pointer off every item
            g_MouseState.x[i] = 630;
            g_MouseState.y[i] = 8;
        }
        INP_SetMouseX(630);
        INP_SetMouseY(8);
    }
    // Closes every window, so that the next screen is drawn alone.
    static void CloseAll() {
        for (int w = 1; w < GUI_MAX_WINDOWS; ++w)
            GUI_CloseWindow(w);
    }
    void TearDown() override {
        g_LoadSaveConfirm = 0;
        InterfaceFixture::TearDown();
    }

    // Holds the labels of `picture`, drawn with its top left at (ox, oy), against the texts of
    // the open screen; and, unless `crossing`, the screen's words against the items' outlines.
    void Check(const char* screen, const std::string& picture, int ox, int oy, bool crossing = false) {
        const std::vector<dk::ArtLabel> labels = dk::InterfaceArtLabels(picture);
        ASSERT_FALSE(labels.empty()) << picture;
        const std::vector<ArtDrawnText> texts = ArtDrawnTexts();
        ASSERT_FALSE(texts.empty()) << screen;
        for (const dk::ArtLabel& l : labels) {
            // A word drawn over an item's outline is cut by it: each word stands inside an
            // item or clear of it.
            const ArtBox outline = {ox + l.rx, oy + l.ry, l.rw, l.rh};
            for (const ArtDrawnText& t : texts) {
                if (crossing)
                    break;
                const bool inside = t.box.x >= outline.x && t.box.y >= outline.y &&
                                    t.box.x + t.box.w <= outline.x + outline.w &&
                                    t.box.y + t.box.h <= outline.y + outline.h;
                EXPECT_TRUE(inside || !ArtOverlap(outline, t.box))
                    << screen << ": \"" << t.text << "\" runs into the outline of \"" << l.text << "\"";
            }
            if (l.text.empty())
                continue;
            const ArtBox label = {ox + l.lx, oy + l.ly, l.lw, l.lh};
            const ArtBox region = {ox + l.rx, oy + l.ry, l.rw, l.rh};
            std::string first, all;
            for (const ArtDrawnText& t : texts) {
                EXPECT_FALSE(ArtOverlap(label, t.box))
                    << screen << ": the art's \"" << l.text << "\" runs into \"" << t.text << "\"";
                const int cx = t.box.x + t.box.w / 2, cy = t.box.y + t.box.h / 2;
                if (cx >= region.x && cx < region.x + region.w && cy >= region.y && cy < region.y + region.h) {
                    first = first.empty() ? ArtUpper(t.text) : first;
                    all += (all.empty() ? "" : " ") + ArtUpper(t.text);
                }
            }
            if (!first.empty()) {
                EXPECT_TRUE(l.text == first || l.text == all)
                    << screen << ": the art says \"" << l.text << "\" where the screen says \"" << all << "\"";
            }
        }
    }
};

TEST_F(ArtLabels, NameWhatEachScreenSaysAndStandClearOfItsWords) {
    Check("main menu", "outgame/backgrounds/menuback.bmp", 0, 0);

    FE_MainMenuExit();
    ASSERT_TRUE(GUI_IsWindowOpen(g_QuitDialog));
    Check("quit dialog", "outgame/icons/cb.bmp", GUI_GetWindowX(g_QuitDialog) - GUI_GetWindowWidth(g_QuitDialog),
          GUI_GetWindowY(g_QuitDialog) - GUI_GetWindowHeight(g_QuitDialog));
    GUI_CloseWindow(g_QuitDialog);

    FE_MainMenuMultiplayer();
    Check("multiplayer menu", "outgame/backgrounds/mpm.bmp", 0, 0);
    CloseAll();

    FE_MainMenuOptions();
    Check("options", "outgame/backgrounds/om.bmp", 0, 0);
    CloseAll();

    FE_OpenKeyConfig();
    Check("keys", "outgame/backgrounds/ckm.bmp", 0, 0);
    CloseAll();

    g_LoadSaveMode = 1;
    FE_OpenLoadSave();
    g_LoadSaveConfirm = 1;  // the question and its answers drawn too
    Check("load and save", "outgame/backgrounds/lsgm.bmp", 0, 0);
    CloseAll();

    // The language screen (which no screen opens) writes each name in the system font from its
    // button's centre on, across the next button: only its labels are held here.
    GUI_OpenWindow(g_LanguageWindow);
    Check("language", "outgame/backgrounds/slm.bmp", 0, 0, true);
    CloseAll();

    // The network screens: the joining player's staging screen without a transport, the host's
    // set-up screen and character selection over a loopback session.
    FE_MainMenuMultiplayer();
    FE_MultiMenuJoin();
    ASSERT_TRUE(GUI_IsWindowOpen(g_StagingWindow));
    Check("staging", "outgame/backgrounds/mptlm.bmp", 0, 0);
    FE_LeaveStaging();
    CloseAll();
    {
        LoopbackHub hub(2, true);
        hub.Use(0);
        FE_MainMenuMultiplayer();
        FE_MultiMenuHost();
        ASSERT_TRUE(GUI_IsWindowOpen(g_GameSetupWindow));
        Check("game set-up", "outgame/backgrounds/mpgcm.bmp", 0, 0);
        FE_CloseGameSetup();
        CloseAll();
        FE_ResetCharacterSelect();
        FE_OpenCharacterSelect();
        ASSERT_TRUE(GUI_IsWindowOpen(g_CharSelectWindow));
        Check("character selection", "outgame/backgrounds/mpcsm.bmp", 0, 0);
        CloseAll();
    }

    g_CampaignSquadSource = 0;
    FE_OpenTeamStatus();
    ASSERT_TRUE(GUI_IsWindowOpen(g_TeamStatusWindow));
    Check("team status", "outgame/backgrounds/charsel.bmp", 0, 0);
    CloseAll();

    FE_MainMenuSinglePlayer();
    ASSERT_TRUE(GUI_IsWindowOpen(g_LevelMapWindow));
    Check("level map", "outgame/backgrounds/island.bmp", 0, 0);

    // The map's quit button asks over the map in the one line the in-level confirm window uses.
    GUI_SendEvent(590, 232, GUI_EVENT_LEFT);
    ASSERT_TRUE(GUI_IsWindowOpen(g_QuitDialog));
    CloseAll();
    GUI_OpenWindow(g_QuitDialog);
    Check("quit dialog over the map", "outgame/icons/cb.bmp",
          GUI_GetWindowX(g_QuitDialog) - GUI_GetWindowWidth(g_QuitDialog),
          GUI_GetWindowY(g_QuitDialog) - GUI_GetWindowHeight(g_QuitDialog));
}

}  // namespace
