// The front-end screens drawn by the real renderer on the headless display over the demo
// install's pictures and texts, each whole frame compared pixel for pixel with a kept PNG (drawn
// here and looked at before it was kept; a differing one is written to the build folder): the
// options screen with fixed settings, and the key screen with a selected button showing "XXX";
// and the load screen's slot texts over synthetic save files.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interface_fixture.h"
#include "common/mem.h"
#include "datakit/demo_steps.h"
#include "engine/rnd_frame.h"
#include "engine/rnd_state.h"
#include "engine/tests/rnd_display_fixture.h"
#include "frame_golden.h"
#include "shell/inp.h"
#include "ui/fe_keys.h"
#include "ui/fe_load_save.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_options.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/img.h"

namespace {

class FeFrames : public InterfaceFixture {
protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_Match.inLevel = 0;
        for (int i = 0; i < 3; ++i) {
            g_MouseState.x[i] = 600;
            g_MouseState.y[i] = 20;
        }
        INP_SetMouseX(600);
        INP_SetMouseY(20);
    }
    void TearDown() override {
        g_KeyConfig.capturePending = 0;
        g_KeyConfig.selected = -1;
        InterfaceFixture::TearDown();
    }
};

TEST_F(FeFrames, TheOptionsScreen) {
    FE_MainMenuOptions();
    g_Options = GameOptions{7, 1, 0, 1, 5, 1, 0, 1};
    g_OptionsNameField.active = 0;
    ExpectFrame("fe_options");
}

TEST_F(FeFrames, TheKeyScreenWithASelectedButton) {
    GUI_CloseWindow(g_MainMenuWindow);
    FE_OpenKeyConfig();
    GUI_SendEvent(320 - 210, 240 - 60, GUI_EVENT_LEFT);  // the radar button
    g_KeyBlinkCount = 10;
    g_KeyBlinkPhase = 0;  // the next draw shows "XXX"
    ExpectFrame("fe_keys_xxx");
}

TEST_F(FeFrames, TheLoadScreenReadsTwoSavesOfTheDemoInstall) {
    // Level 12 saved at 14:05 on 9 March 1998, level 3 in 2005; slot 2 is too short to show.
    auto save = [](int slot, uint8_t level, uint8_t hour, uint8_t minute, int year, size_t size) {
        std::vector<uint8_t> b(size, 0);
        b[0] = level;
        if (size >= 24) {
            b[18] = hour;
            b[19] = minute;
            b[20] = 3;
            b[21] = 9;
            b[22] = static_cast<uint8_t>(year / 100);
            b[23] = static_cast<uint8_t>(year % 100);
        }
        std::filesystem::create_directories("data");
        std::ofstream("data/game." + std::to_string(slot), std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    };
    save(0, 12, 14, 5, 1998, 3000);
    save(6, 3, 9, 30, 2005, 3000);
    save(2, 4, 0, 0, 0, 20);
    IMG_LoadLocationPictures();
    GUI_CloseWindow(g_MainMenuWindow);
    g_LoadSaveMode = 1;
    FE_OpenLoadSave();
    EXPECT_STREQ(g_SaveSlots[0].time, "14.5");
    EXPECT_STREQ(g_SaveSlots[0].date, "3/9/1998");
    EXPECT_STREQ(g_SaveSlots[6].date, "3/9/2005");
    EXPECT_EQ(g_SaveSlots[2].level, -1);
    EXPECT_NE(g_ImgMenuLocationPictures[5].bitmap, nullptr);
}

}  // namespace
