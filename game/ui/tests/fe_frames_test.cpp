// The front-end screens drawn by the real renderer on the headless display over the demo
// install's pictures and texts, each whole frame compared pixel for pixel with a kept PNG (drawn
// here and looked at before it was kept; a differing one is written to the build folder): the
// options screen with fixed settings, the key screen with a selected button showing "XXX", the
// load screen over synthetic save files, and the team status screen after a won level.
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
#include "team_status_setup.h"
#include "ui/fe.h"
#include "ui/fe_keys.h"
#include "ui/fe_load_save.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_options.h"
#include "ui/fe_screens.h"
#include "ui/fe_team_status.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/img.h"
#include "ui/hud_records.h"
#include "world/ai.h"
#include "world/save.h"

namespace {

class FeFrames : public FrontEndInterfaceFixture {
protected:
    void SetUp() override {
        FrontEndInterfaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        RestPointer(600, 20);
    }
    void TearDown() override {
        g_KeyConfig.capturePending = 0;
        g_KeyConfig.selected = -1;
        FrontEndInterfaceFixture::TearDown();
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

SYSTEMTIME g_FramesSaveTime;
void FramesSaveClock(SYSTEMTIME* t) {
    *t = g_FramesSaveTime;
}

TEST_F(FeFrames, TheLoadScreenReadsTwoSavesOfTheDemoInstall) {
    // Saved by the save writer: level 12 at 14:05 on 9 March 1998, level 3 at 9:30 on 9 March
    // 2005; slot 2 is too short to show. Slot 0 shows the hospital's picture, as the map does;
    // the drive-in (level 3) has no picture, and its slot shows the time and date alone.
    auto save = [](int slot, int level, WORD hour, WORD minute, WORD year) {
        g_FramesSaveTime = SYSTEMTIME{};
        g_FramesSaveTime.wYear = year;
        g_FramesSaveTime.wMonth = 3;
        g_FramesSaveTime.wDay = 9;
        g_FramesSaveTime.wHour = hour;
        g_FramesSaveTime.wMinute = minute;
        g_ChosenLevel = level;
        ASSERT_EQ(SAVE_SaveGame(slot), 1);
    };
    std::filesystem::create_directories("data");
    void (*const clock)(SYSTEMTIME*) = g_SaveClock;
    g_SaveClock = FramesSaveClock;
    save(0, 12, 14, 5, 1998);
    save(6, 3, 9, 30, 2005);
    g_SaveClock = clock;
    g_ChosenLevel = -1;
    std::ofstream("data/game.2", std::ios::binary).write("\x04\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20);
    IMG_LoadLocationPictures();
    GUI_CloseWindow(g_MainMenuWindow);
    g_LoadSaveMode = 1;
    FE_OpenLoadSave();
    EXPECT_STREQ(g_SaveSlots[0].time, "14.5");
    EXPECT_STREQ(g_SaveSlots[0].date, "3/9/1998");
    EXPECT_STREQ(g_SaveSlots[6].date, "3/9/2005");
    EXPECT_EQ(g_SaveSlots[2].level, -1);
    EXPECT_NE(g_ImgMenuLocationPictures[5].bitmap, nullptr);
    ExpectFrame("fe_load_save");
}

TEST_F(FeFrames, TheTeamStatusScreenAfterAWin) {
    // The team that played: 14 (fixed, into the squad) and 20; three survivors; 31 inspected.
    OpenTeamStatusAfterAWin();
    ASSERT_EQ(g_TeamStatus.squad[0].character, 14);
    GUI_SendEvent(320 - 110, 240, GUI_EVENT_RIGHT);
    ASSERT_EQ(g_TeamStatus.infoCharacter, 31);
    ExpectFrame("fe_team_status");
}

}  // namespace
