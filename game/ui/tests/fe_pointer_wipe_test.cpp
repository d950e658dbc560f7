// The pointer on the front-end screens in presented frames: each frame draws the pointer over the
// background, and the flip swaps the two buffers, so the buffer being drawn holds the pointer of
// two frames ago. Whatever the pointer passed over must show the background again once it has
// moved on, on every screen that repaints only the square under the old pointer.
#include <cstdint>
#include <vector>

#include "interface_fixture.h"
#include "engine/rnd_frame.h"
#include "engine/rnd_state.h"
#include "shell/inp.h"
#include "ui/fe.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/fe_load_save.h"
#include "ui/fe_options.h"
#include "ui/fe_team_status.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"

namespace {

class PointerWipe : public InterfaceFixture {
protected:
    // One front-end frame as the game runs it: the step, the drawing over the kept buffer, the flip.
    void Frame(int x, int y) {
        INP_SetMouseX(x);
        INP_SetMouseY(y);
        INP_SetMouseButton(0);
        GUI_Tick();
        RND_SetBackgroundColour(nullptr);
        RND_BeginFrame();
        RND_EndScene();
        GUI_Draw();
        RND_Flip();
    }
    // The presented 32 x 32 square at (x, y).
    static std::vector<uint32_t> Square(int x, int y) {
        std::vector<uint32_t> s;
        for (int dy = 0; dy < 32; ++dy)
            for (int dx = 0; dx < 32; ++dx)
                s.push_back(Shown(x + dx, y + dy));
        return s;
    }
};

struct ScreenCase {
    const char* name;
    void (*open)();
    const int32_t* window;
};

void OpenMainMenu() {
    GUI_OpenWindow(g_MainMenuWindow);
}
void OpenOptions() {
    GUI_CloseWindow(g_MainMenuWindow);
    FE_PrepareOptions();
    GUI_OpenWindow(g_OptionsWindow);
}
void OpenKeys() {
    GUI_CloseWindow(g_MainMenuWindow);
    FE_OpenKeyConfig();
}
void OpenTeamStatus() {
    GUI_CloseWindow(g_MainMenuWindow);
    FE_OpenTeamStatus();
}
void OpenLoadSave() {
    GUI_CloseWindow(g_MainMenuWindow);
    FE_OpenLoadSave();
}

constexpr ScreenCase kScreens[] = {
    {"main menu", OpenMainMenu, &g_MainMenuWindow},
    {"options", OpenOptions, &g_OptionsWindow},
    {"keys", OpenKeys, &g_KeyConfigWindow},
    {"load and save", OpenLoadSave, &g_LoadSaveWindow},
    {"team status", OpenTeamStatus, &g_TeamStatusWindow},
};

TEST_F(PointerWipe, SquaresThePointerLeftShowTheBackgroundAgain) {
    // Three far-apart places the pointer visits one frame each, then it rests at the last.
    constexpr int kPlaces[3][2] = {{20, 20}, {300, 20}, {590, 20}};
    for (const ScreenCase& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        screen.open();
        for (int i = 0; i < 6; ++i)
            Frame(kPlaces[2][0], kPlaces[2][1]);
        std::vector<uint32_t> before[2];
        for (int p = 0; p < 2; ++p)
            before[p] = Square(kPlaces[p][0], kPlaces[p][1]);
        for (const auto& place : kPlaces)
            Frame(place[0], place[1]);
        for (int i = 0; i < 3; ++i) {
            Frame(kPlaces[2][0], kPlaces[2][1]);
            for (int p = 0; p < 2; ++p)
                EXPECT_EQ(Square(kPlaces[p][0], kPlaces[p][1]), before[p]) << "frame " << i << ", place " << p;
        }
        GUI_CloseWindow(*screen.window);
    }
}

}  // namespace
