// Key configuration tests: the key map file written byte for byte (a hand-written table of the
// defaults) and read back, the key name table's entries and quirks, and the screen: opened from
// the options, binding with the conflict lists, refused keys, the refusal of an unbound function,
// save, defaults, back, and the forced close that drops a copy it cannot take.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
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
#include "ui/fe_keys.h"
#include "ui/fe_main_menu.h"
#include "ui/fe_options.h"
#include "ui/fe_screens.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/key_names.h"
#include "ui/keymap.h"
#include "ui/txt.h"

namespace {

// The defaults as "data\ifkeymap.dat" holds them, word 0 = -1 and the final byte 0x5A.
std::vector<uint8_t> KeysDefaultFile() {
    const int words[KEY_MAP_WORDS] = {-1,  25, 1,  17, 49, 30, 203, 200, 205, 208, 2,   3,   4,   5,
                                      6,   7,  8,  9,  10, 59, 60,  61,  62,  15,  28,  37,  50,  24,
                                      22,  13, 12, 157, 200, 208, 203, 205, 57, 29, 28, 42, 56};
    std::vector<uint8_t> bytes;
    for (int w : words) {
        const uint8_t b = static_cast<uint8_t>(w & 0xFF);
        const uint8_t hi = w < 0 ? 0xFF : 0x00;
        bytes.insert(bytes.end(), {b, hi, hi, hi});
    }
    bytes.push_back(0x5A);
    return bytes;
}

std::vector<uint8_t> KeysFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(KeyMapWriter, TheFileIsTheWordsLittleEndianAndTheFinalByte) {
    KeyMap map{};
    map.words[0] = -1;
    map.last = 0x5A;
    const KeyMap saved = g_KeyMap;
    g_KeyMap = map;
    CFG_SetDefaultKeys();
    map = g_KeyMap;
    g_KeyMap = saved;
    uint8_t out[KEY_MAP_FILE_BYTES + 3];
    std::memset(out, 0xEE, sizeof out);
    KEY_WriteKeyMapFile(map, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + KEY_MAP_FILE_BYTES), KeysDefaultFile());
    EXPECT_EQ(out[KEY_MAP_FILE_BYTES], 0xEE) << "nothing past the 165 bytes";
    // A map with every kind of word is read back as written.
    map.words[3] = 255;
    map.words[4] = -1;
    map.words[0] = 0x12345678;
    KEY_WriteKeyMapFile(map, out);
    const KeyMap before = g_KeyMap;
    ASSERT_EQ(KEY_ReadKeyMapFile(out, KEY_MAP_FILE_BYTES), 1);
    EXPECT_EQ(std::memcmp(g_KeyMap.words, map.words, sizeof map.words), 0);
    EXPECT_EQ(g_KeyMap.last, 0x5A);
    g_KeyMap = before;
}

TEST(KeyNames, EachCodeHasItsNameAndFont) {
    struct Case { int code; const char* name; int font; } cases[] = {
        {-1, "???", -1},       {1, "Escape", 3},        {2, "1", -1},          {11, "0", -1},
        {13, "=", -1},         {14, "BackSpace", 3},    {25, "P", 3},          {41, "` \xAC", -1},
        {43, "\\", -1},        {53, "ForwardSlash", -1}, {59, "f1", -1},       {68, "f10", -1},
        {83, "NumPad .", -1},  {84, "ooh, new key", -1}, {88, "f12", -1},      {157, "RightControl", 3},
        {179, "Escape", 3},    {202, "ooh, new key", -1}, {203, "CursorLeft", 3}, {210, "Inster", 3},
        {221, "app doze key", -1}, {255, "ooh, new key", -1}, {-7, "ooh, new key", -1}, {1000, "ooh, new key", -1},
    };
    for (const Case& c : cases) {
        const KeyName n = KEY_NameOf(c.code);
        EXPECT_STREQ(n.name, c.name) << c.code;
        EXPECT_EQ(n.font, c.font) << c.code;
    }
}

struct KeyScreen : FrontEndScreenFixture {
    KeyScreen() : FrontEndScreenFixture("fe_keys") {}
    void SetUp() override {
        TXT_FreeTexts();
        FrontEndScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        savedMap_ = g_KeyMap;
        g_KeyMap = KeyMap{};
        g_KeyMap.words[0] = -1;
        g_KeyMap.last = 0x5A;
        CFG_SetDefaultKeys();
        ASSERT_EQ(FE_BuildOptions(), 1);
        ASSERT_EQ(FE_BuildKeyConfig(), 1);
        for (int k = 0; k < 256; ++k)
            INP_SetKeyState(k, 0);
        RecordSounds();
        // Main menu, options, keys.
        GUI_OpenWindow(g_MainMenuWindow);
        FE_MainMenuOptions();
        GUI_SendEvent(320 - 110, 240 - 73, GUI_EVENT_LEFT);
    }
    void TearDown() override {
        FE_DestroyKeyConfig();
        FE_DestroyOptions();
        g_KeyConfig.capturePending = 0;
        g_KeyConfig.selected = -1;
        for (int k = 0; k < 256; ++k)
            INP_SetKeyState(k, 0);
        g_KeyMap = savedMap_;
        FrontEndScreenFixture::TearDown();
    }
    static void Click(int dx, int dy) {
        GUI_SendEvent(320 + dx, 240 + dy, GUI_EVENT_LEFT);
    }
    // Selects a key button and runs the capture with one key held.
    static void Bind(int dx, int dy, int code) {
        Click(dx, dy);
        INP_SetKeyState(code, 1);
        FE_CaptureKey();
        INP_SetKeyState(code, 0);
    }
    static int Played(const char* id) {
        return SoundCount(std::string("SND_Play(") + id + ")");
    }
    KeyMap savedMap_{};
};

constexpr int kRaX = -210, kRaY = -60, kSlX = -210, kSlY = 20, kSwX = -210, kSwY = -20, kOwX = -30, kOwY = -60;

TEST_F(KeyScreen, TheKeysButtonOpensTheScreenOverTheOptions) {
    EXPECT_TRUE(GUI_IsWindowOpen(g_KeyConfigWindow));
    EXPECT_FALSE(GUI_IsWindowOpen(g_OptionsWindow));
    EXPECT_EQ(g_KeyConfigReturnWindow, g_OptionsWindow);
    EXPECT_EQ(g_KeyConfig.values[KEY_SL], 203);
    EXPECT_EQ(g_KeyConfig.values[KEY_WORD38], 28);
}

TEST_F(KeyScreen, BindingClearsOnlyTheSelectedButtonsListAndRefusesDigitsAndF5) {
    // "1" and F5 keep the capture running; Escape ends it with the old key.
    Click(kRaX, kRaY);
    for (int code : {2, 63}) {
        INP_SetKeyState(code, 1);
        FE_CaptureKey();
        INP_SetKeyState(code, 0);
        EXPECT_EQ(g_KeyConfig.capturePending, 1) << code;
        EXPECT_EQ(g_KeyConfig.values[KEY_RA], 50) << code;
    }
    INP_SetKeyState(203, 1);
    FE_CaptureKey();
    INP_SetKeyState(203, 0);
    EXPECT_EQ(g_KeyConfig.values[KEY_RA], 203);
    EXPECT_EQ(g_KeyConfig.values[KEY_SL], -1) << "list A";
    EXPECT_EQ(g_KeyConfig.values[KEY_DL], 203) << "list B keeps it";

    // Back refuses while scroll-left has no key; binding it to a free key lets it close.
    Sounds().clear();
    Click(-220, 220);
    EXPECT_TRUE(GUI_IsWindowOpen(g_KeyConfigWindow));
    EXPECT_EQ(Played("0x5"), 1);
    EXPECT_EQ(g_KeyMap.words[6], 203) << "the map is untouched";
    Bind(kSlX, kSlY, 31);
    Click(-220, 220);
    EXPECT_FALSE(GUI_IsWindowOpen(g_KeyConfigWindow));
    EXPECT_TRUE(GUI_IsWindowOpen(g_OptionsWindow));
    EXPECT_EQ(g_KeyConfigReturnWindow, -1);
    EXPECT_EQ(g_KeyMap.words[26], 203);
    EXPECT_EQ(g_KeyMap.words[6], 31);
    EXPECT_EQ(g_KeyMap.words[34], 203);
}

TEST_F(KeyScreen, ListBAndThePauseKey) {
    Bind(kOwX, kOwY, 203);
    EXPECT_EQ(g_KeyConfig.values[KEY_DL], -1);
    EXPECT_EQ(g_KeyConfig.values[KEY_SL], 203);
    Bind(kSwX, kSwY, 25);  // "P"
    EXPECT_EQ(g_KeyConfig.values[KEY_PA], -1);
    // The escape button may stay unbound.
    CFG_SetDefaultKeys();
    FE_OpenKeyConfig();
    g_KeyConfig.values[KEY_ES] = -1;
    EXPECT_EQ(FE_ApplyKeyConfig(), 1);
    EXPECT_EQ(g_KeyMap.words[31], -1);
}

TEST_F(KeyScreen, SaveWritesTheFileOnlyForACompleteCopy) {
    Bind(kRaX, kRaY, 203);  // scroll-left unbound: save writes nothing, edits dropped
    Click(-190, -195);
    EXPECT_FALSE(std::filesystem::exists("data/ifkeymap.dat"));
    EXPECT_TRUE(GUI_IsWindowOpen(g_KeyConfigWindow));
    EXPECT_EQ(g_KeyConfig.values[KEY_RA], 50);
    EXPECT_EQ(g_KeyConfig.values[KEY_SL], 203);

    Bind(kRaX, kRaY, 203);
    Bind(kSlX, kSlY, 31);
    Click(-190, -195);
    std::vector<uint8_t> want = KeysDefaultFile();
    want[4 * 26] = 203;
    want[4 * 6] = 31;
    EXPECT_EQ(KeysFile("data/ifkeymap.dat"), want);
    EXPECT_TRUE(GUI_IsWindowOpen(g_KeyConfigWindow)) << "reopened";

    // Defaults restore the working copy from the default table.
    Click(190, -195);
    EXPECT_EQ(g_KeyConfig.values[KEY_RA], 50);
    EXPECT_EQ(g_KeyConfig.values[KEY_SL], 203);
}

TEST_F(KeyScreen, TheForcedCloseDropsACopyItCannotTake) {
    // Word 36 (Space) lost to a list-B function: the screen refuses to close by itself.
    Bind(kOwX, kOwY, 57);
    EXPECT_EQ(g_KeyConfig.values[KEY_WORD36], -1);
    EXPECT_EQ(FE_ApplyKeyConfig(), 0);
    EXPECT_TRUE(GUI_IsWindowOpen(g_KeyConfigWindow));
    Click(kSlX, kSlY);  // a capture pending
    EXPECT_EQ(FE_CloseKeyConfig(), 0);
    EXPECT_FALSE(GUI_IsWindowOpen(g_KeyConfigWindow));
    EXPECT_EQ(g_KeyConfig.capturePending, 0);
    EXPECT_EQ(g_KeyMap.words[27], 24);
    EXPECT_EQ(g_KeyMap.words[36], 57);
    EXPECT_EQ(g_KeyConfig.values[KEY_OW], 24) << "the working copy is the map again";
}

TEST_F(KeyScreen, ASelectedButtonBlinksXxxAndOthersShowTheirKeyNames) {
    TRC_TraceEnable(true);
    Click(kRaX, kRaY);
    int xxx = 0;
    for (int frame = 0; frame < 11; ++frame) {
        TRC_TraceClear();
        GUI_DrawWindows();
        for (const std::string& e : TRC_TraceLog())
            xxx += e.rfind("FNT_DrawText(XXX,", 0) == 0;
    }
    EXPECT_EQ(xxx, 1) << "the phase flips on the 11th frame";
    EXPECT_EQ(g_KeyConfigRedraw, 3);
    g_KeyConfig.values[KEY_SL] = 84;
    TRC_TraceClear();
    GUI_DrawWindows();
    bool named = false;
    for (const std::string& e : TRC_TraceLog())
        named |= e == "FNT_DrawText(ooh, new key,110,268,1,-1)";
    EXPECT_TRUE(named);
    TRC_TraceEnable(false);
}

}  // namespace
