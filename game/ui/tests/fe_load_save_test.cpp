// Load and save screen tests: the slot texts of save files written byte by byte (14:05 on 9 March
// 1998 as "14.5" and "3/9/1998", a 2005 save as "3/9/2005"), files that show an empty slot (short,
// a level id out of range), every truncation and a mutation loop through the screen's opening,
// saving at once into an empty slot, the question over an occupied one and "no" leaving the file
// as it was, and a load that the loader refuses keeping the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fe_screen_fixture.h"
#include "common/calltrace.h"
#include "common/mem.h"
#include "shell/inp.h"
#include "shell/snd.h"
#include "ui/fe.h"
#include "ui/fe_load_save.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud_flow.h"
#include "ui/txt.h"
#include "world/save.h"

namespace {

// The first 24 bytes of a save file: level, 17 bytes the screen does not read, hour, minute,
// month, day, year / 100, year % 100.
std::vector<uint8_t> LsHeader(uint8_t level, uint8_t hour, uint8_t minute, uint8_t month, uint8_t day, int year) {
    // The header starts zero-filled, so the 17 unread bytes stay 0 and only the named bytes carry
    // values; a year of 1998 is split into 19 at byte 22 and 98 at byte 23.
    std::vector<uint8_t> b(24, 0);
    b[0] = level;
    b[18] = hour;
    b[19] = minute;
    b[20] = month;
    b[21] = day;
    b[22] = static_cast<uint8_t>(year / 100);
    b[23] = static_cast<uint8_t>(year % 100);
    return b;
}

// The stream is a temporary, so the file is replaced, flushed and closed before the next statement
// runs and the screen reads it.
void LsWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads the whole file into a vector; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> LsRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SaveSlot, TheSlotTextsOfASaveFile) {
    // Levels 17 and 255 lie past 16 and must give an empty slot with level -1; 23 bytes is one
    // short of the header; the last case is no data at all.
    struct Case { std::vector<uint8_t> bytes; int level; const char* time; const char* date; } cases[] = {
        {LsHeader(12, 14, 5, 3, 9, 1998), 12, "14.5", "3/9/1998"},
        {LsHeader(0, 0, 0, 3, 9, 2005), 0, "0.0", "3/9/2005"},
        {LsHeader(16, 23, 59, 12, 31, 1999), 16, "23.59", "12/31/1999"},
        {LsHeader(17, 1, 1, 1, 1, 1998), -1, "", ""},
        {LsHeader(255, 1, 1, 1, 1, 1998), -1, "", ""},
        {std::vector<uint8_t>(23, 1), -1, "", ""},
        {{}, -1, "", ""},
    };
    for (const Case& c : cases) {
        SaveSlotInfo s;
        // An empty case passes a null pointer with size 0, so the reader is driven with no buffer
        // rather than with a pointer into an empty vector.
        FE_ReadSaveSlot(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size(), &s);
        // Streaming the expected time labels a failure with its case.
        EXPECT_EQ(s.level, c.level) << c.time;
        EXPECT_STREQ(s.time, c.time);
        EXPECT_STREQ(s.date, c.date);
    }
}

struct LoadSaveScreen : FrontEndScreenFixture {
    LoadSaveScreen() : FrontEndScreenFixture("fe_load_save") {}
    void SetUp() override {
        FrontEndScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(FE_BuildLoadSave(), 1);
        // Sound calls are recorded from here on, so the refused load can be checked through
        // Sounds() and SoundCount.
        RecordSounds();
    }
    void TearDown() override {
        FE_DestroyLoadSave();
        FrontEndScreenFixture::TearDown();
    }
    // Opens the screen over the main menu in a mode.
    static void Open(int mode) {
        // As these tests use it, mode 0 saves into the clicked slot and mode 1 loads from it.
        g_LoadSaveMode = mode;
        g_LoadSaveReturnWindow = g_MainMenuWindow;
        // The main menu is closed first, so a return to it shows up as its window being open
        // again.
        GUI_CloseWindow(g_MainMenuWindow);
        // Opening reads the save files into g_SaveSlots, which the tests inspect straight after.
        FE_OpenLoadSave();
    }
    static void ClickSlot(int n) {
        // Slots lie in two rows of five: x is 66 + 127 * (n % 5), y is 110 for slots 0 to 4 and
        // 290 for 5 to 9; slot 3 lands at (447, 110) and slot 5 at (66, 290).
        GUI_SendEvent(320 - 254 + 127 * (n % 5), n < 5 ? 110 : 290, GUI_EVENT_LEFT);
    }
};

TEST_F(LoadSaveScreen, EveryTruncationAndMutationShowsAnEmptyOrAValidSlot) {
    std::vector<uint8_t> file = LsHeader(12, 14, 5, 3, 9, 1998);
    // Padding past the 24-byte header means every truncation of 24 bytes or more still holds a
    // whole header.
    file.resize(3000, 0x41);
    auto check = [](const char* what, size_t i) {
        const SaveSlotInfo& s = g_SaveSlots[0];
        ASSERT_GE(s.level, -1) << what << i;
        ASSERT_LE(s.level, 16) << what << i;
        ASSERT_LT(std::strlen(s.time), sizeof s.time) << what << i;
        ASSERT_LT(std::strlen(s.date), sizeof s.date) << what << i;
        if (s.level == -1) {
            ASSERT_STREQ(s.time, "") << what << i;
        }
    };
    // For each length from 0 to 40, a file under 24 bytes must show an empty slot and one of 24 or
    // more must show level 12.
    for (size_t n = 0; n <= 40; ++n) {
        LsWrite("data/game.0", std::vector<uint8_t>(file.begin(), file.begin() + long(n)));
        Open(1);
        check("truncation ", n);
        EXPECT_EQ(g_SaveSlots[0].level, n >= 24 ? 12 : -1) << n;
    }
    // A fixed seed makes the mutation rounds the same on every run.
    uint32_t seed = 77;
    // A linear congruential step; the comma operator stores the new state first, then 15 bits of
    // it are returned.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (size_t round = 0; round < 300; ++round) {
        // Each mutated file keeps 24 to 31 bytes of the original, so the overwrites mostly land in
        // the header.
        std::vector<uint8_t> m(file.begin(), file.begin() + 24 + long(next() % 8));
        // One to four bytes are overwritten at random positions, and any of them may be the level
        // or a date byte.
        for (int i = 0, k = 1 + int(next() % 4); i < k; ++i)
            m[next() % m.size()] = static_cast<uint8_t>(next());
        LsWrite("data/game.0", m);
        Open(1);
        check("mutation ", round);
    }
}

TEST_F(LoadSaveScreen, SavingAsksOnlyOverAnOccupiedSlotAndNoKeepsTheFile) {
    // g_ChosenLevel is global, so it is kept here and restored at the end for the tests that
    // follow.
    const int32_t chosen = g_ChosenLevel;
    g_ChosenLevel = 12;  // the level last started, saved as byte 0
    Open(0);
    ClickSlot(0);
    // An empty slot saves with no question, and the screen closes back to its return window.
    EXPECT_FALSE(GUI_IsWindowOpen(g_LoadSaveWindow));
    EXPECT_TRUE(GUI_IsWindowOpen(g_MainMenuWindow));
    const std::vector<uint8_t> saved = LsRead("data/game.0");
    EXPECT_EQ(saved.size(), 3000u) << "saved at once";

    Open(0);
    EXPECT_NE(g_SaveSlots[0].level, -1);
    ClickSlot(0);
    EXPECT_TRUE(GUI_IsWindowOpen(g_LoadSaveWindow));
    // Over an occupied slot the question is raised and the slot's item state becomes 1 until it is
    // answered.
    EXPECT_EQ(g_LoadSaveConfirm, 1);
    EXPECT_EQ(GUI_GetItemState(g_LoadSaveItems[0]), 1);
    // Overwriting with a 24-byte header means any save made by "no" would show up as a different
    // file.
    LsWrite("data/game.0", LsHeader(12, 14, 5, 3, 9, 1998));  // marks the file
    GUI_SendEvent(320 + 180, 240 + 220, GUI_EVENT_LEFT);        // no
    EXPECT_EQ(g_LoadSaveConfirm, 0);
    EXPECT_EQ(GUI_GetItemState(g_LoadSaveItems[0]), 3);
    EXPECT_EQ(LsRead("data/game.0"), LsHeader(12, 14, 5, 3, 9, 1998)) << "no leaves the file";
    EXPECT_TRUE(GUI_IsWindowOpen(g_LoadSaveWindow));

    // A second click raises the question again; "yes" at (590, 460) writes the 3000-byte save and
    // closes the screen.
    ClickSlot(0);
    GUI_SendEvent(320 + 270, 240 + 220, GUI_EVENT_LEFT);  // yes
    EXPECT_EQ(LsRead("data/game.0").size(), 3000u);
    EXPECT_FALSE(GUI_IsWindowOpen(g_LoadSaveWindow));
    g_ChosenLevel = chosen;
}

TEST_F(LoadSaveScreen, ALoadTheLoaderRefusesKeepsTheScreenAndAnEmptySlotDoesNothing) {
    std::vector<uint8_t> file = LsHeader(12, 14, 5, 3, 9, 1998);
    // The header still gives the slot its texts, while the load itself is refused and the screen
    // stays.
    file.resize(100, 0);
    LsWrite("data/game.3", file);
    Open(1);
    EXPECT_EQ(g_SaveSlots[3].level, 12);
    EXPECT_STREQ(g_SaveSlots[3].time, "14.5");
    Sounds().clear();
    ClickSlot(3);
    EXPECT_TRUE(GUI_IsWindowOpen(g_LoadSaveWindow));
    EXPECT_EQ(SoundCount("SND_Play(0x5)"), 1);
    // Slot 4 has no file, and clicking it leaves the screen open.
    ClickSlot(4);
    EXPECT_TRUE(GUI_IsWindowOpen(g_LoadSaveWindow));
    // Back returns to the main menu.
    GUI_SendEvent(320 - 140, 240 + 220, GUI_EVENT_LEFT);
    EXPECT_FALSE(GUI_IsWindowOpen(g_LoadSaveWindow));
    EXPECT_TRUE(GUI_IsWindowOpen(g_MainMenuWindow));
    // The return window is cleared to -1 once it has been used.
    EXPECT_EQ(g_LoadSaveReturnWindow, -1);
}

TEST_F(LoadSaveScreen, BackToTheMapStopsItsTypewriterAndRepaintsItWhole) {
    // The fixture builds only the load and save screen, so the map is built here for the screen to
    // return to.
    ASSERT_EQ(FE_BuildLevelMap(), 1);
    const int32_t chosen = g_ChosenLevel;
    g_ChosenLevel = 0;
    FE_SetLevelProgress(16, 0);  // the escape not reached: the map opens
    for (const char* way : {"back", "save"}) {
        g_LoadSaveMode = 0;
        g_LoadSaveReturnWindow = g_LevelMapWindow;
        GUI_CloseWindow(g_LevelMapWindow);
        FE_OpenLoadSave();
        // The map's redraw and typewriter state are set to values that the checks below must see
        // reset by the return.
        g_MapRedraw = 0;
        g_MapTypewriter.running = 1;
        g_MapTypewriter.shown = 7;
        if (std::string(way) == "back")
            GUI_SendEvent(320 - 140, 240 + 220, GUI_EVENT_LEFT);
        else
            ClickSlot(5);
        EXPECT_FALSE(GUI_IsWindowOpen(g_LoadSaveWindow)) << way;
        EXPECT_TRUE(GUI_IsWindowOpen(g_LevelMapWindow)) << way;
        EXPECT_EQ(g_MapRedraw, 3) << way;
        EXPECT_EQ(g_MapTypewriter.running, 0) << way;
        EXPECT_EQ(g_MapTypewriter.shown, 0) << way;
    }
    g_ChosenLevel = chosen;
    FE_DestroyLevelMap();
}

}  // namespace
