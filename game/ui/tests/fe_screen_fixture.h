// The set-up the front-end screen tests share: the memory tracker and the call traces reset, the
// toolkit emptied, the mouse at rest outside a level, and the main menu built (not opened). A
// fixture may also run its tests in a folder of their own (with an empty "data" folder), for the
// screens that write files, and record the sounds played.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/calltrace.h"
#include "common/match.h"
#include "common/mem.h"
#include "shell/inp.h"
#include "shell/snd.h"
#include "ui/fe_main_menu.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"

class FrontEndScreenFixture : public ::testing::Test {
protected:
    // folder: the prefix of the working folder each test gets (its process and test name follow),
    // or null to stay in the current folder.
    explicit FrontEndScreenFixture(const char* folder = nullptr) : folder_(folder) {}

    void SetUp() override {
        if (folder_) {
            home_ = std::filesystem::current_path();
            dir_ = std::filesystem::temp_directory_path() /
                   (std::string(folder_) + "_" + std::to_string(getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
            std::filesystem::remove_all(dir_);
            std::filesystem::create_directories(dir_ / "data");
            std::filesystem::current_path(dir_);
        }
        MEM_ResetTracker();
        TRC_ResetAll();
        GUI_Reset();
        g_MouseState = MouseState{};
        g_Match.inLevel = 0;
        ASSERT_EQ(FE_BuildMainMenu(), 1);
    }
    // Runs after the fixture's own tear-down has destroyed its screens.
    void TearDown() override {
        SND_SetCallTrace(nullptr);
        FE_DestroyMainMenu();
        TRC_ResetAll();
        INP_SetMouseButton(0);
        if (folder_) {
            std::filesystem::current_path(home_);
            std::filesystem::remove_all(dir_);
        }
    }

    // Records every sound played from here on, with the interface's refusal (5) and click (6)
    // sounds given their ids.
    static void RecordSounds() {
        g_GuiSoundIds[5] = SND_MakeId(0, 5);
        g_GuiSoundIds[6] = SND_MakeId(0, 6);
        Sounds().clear();
        SND_SetCallTrace([](const char* entry) { Sounds().push_back(entry); });
    }
    // The sounds recorded, as the sound trace writes them ("SND_Play(0x6)").
    static std::vector<std::string>& Sounds() {
        static std::vector<std::string> sounds;
        return sounds;
    }
    static int SoundCount(const std::string& entry) {
        return int(std::count(Sounds().begin(), Sounds().end(), entry));
    }

private:
    const char* folder_;
    std::filesystem::path home_, dir_;
};
