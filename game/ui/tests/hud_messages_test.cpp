// The HUD message list: refresh instead of duplicates, the replacement rule when all eight lines
// are taken, frame messages, ageing out after 50 draws with the lines moving up, the refusals at
// the end of a level, and long texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/calltrace.h"
#include "ui/gui.h"
#include "ui/hud.h"

namespace {
// Each test starts from an empty list with the level neither won nor failed, and with call tracing
// on, so that a draw can be read back as the FNT_DrawText entries it records.
class HudMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_HudMessages = {};
        for (int32_t& life : g_HudMessages.life)
            life = -1;
        // HUD_AddMessage and HUD_AddChatMessage refuse texts while either flag is set, so both are
        // cleared before every test.
        g_Match.levelWon = 0;
        g_Match.levelFailed = 0;
        TRC_ResetAll();
        TRC_TraceEnable(true);
    }
    void TearDown() override {
        TRC_ResetAll();
        g_Match.levelWon = 0;
        g_Match.levelFailed = 0;
    }

    // Draws one frame; the texts drawn, top line first.
    static std::vector<std::string> Draw() {
        // The trace is cleared before the draw so that only this frame's entries are returned, and
        // cleared after it so that later log reads start empty; the tests count these entries as
        // drawn lines.
        TRC_TraceClear();
        HUD_DrawMessages();
        std::vector<std::string> drawn = TRC_TraceLog();
        TRC_TraceClear();
        return drawn;
    }
    // Counts the lines whose text matches exactly: 1 shows that a refresh did not add a second
    // copy, and 0 shows that the text is gone.
    static int Holding(const char* text) {
        int lines = 0;
        for (const auto& line : g_HudMessages.text)
            lines += std::strcmp(line, text) == 0;
        return lines;
    }
};

std::string At(const std::string& text, int line) {
    return "FNT_DrawText(" + text + ",0," + std::to_string(8 + 16 * line) + ",0,3)";
}
}  // namespace

// The life restarts at the refresh rather than continuing from the first add.
TEST_F(HudMessagesTest, SameTextOnlyGetsItsLifeBack) {
    ASSERT_EQ(HUD_AddMessage("Picked up shotgun"), 1);
    for (int i = 0; i < 10; ++i)
        Draw();
    EXPECT_EQ(HUD_AddMessage("Picked up shotgun"), 1);
    EXPECT_EQ(Holding("Picked up shotgun"), 1);
    // 10 draws already, yet 50 more follow the refresh.
    int drawn = 0;
    // Of the 60 draws after the refresh, the message appears in 50 and is then gone, so the total
    // is 50 and not 40.
    for (int i = 0; i < 60; ++i)
        drawn += int(Draw().size());
    EXPECT_EQ(drawn, 50);
}

// With all eight lines taken and every life equal, the ninth text goes to the last line.
TEST_F(HudMessagesTest, NinthTextReplacesTheLastOfTheLowestLives) {
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(HUD_AddMessage(("m" + std::to_string(i)).c_str()), 1);
    ASSERT_EQ(HUD_AddMessage("m8"), 1);
    EXPECT_STREQ(g_HudMessages.text[7], "m8") << "all lives equal: the last line is taken";
    EXPECT_EQ(Holding("m7"), 0);

    // After a draw every line has 49; refreshing m2 gives it 50, so m8 and m2 stay.
    Draw();
    HUD_AddMessage("m2");
    HUD_AddMessage("m9");
    EXPECT_EQ(Holding("m2"), 1);
    EXPECT_EQ(Holding("m9"), 1);
    EXPECT_EQ(Holding("m8"), 0) << "the last of the lowest lives (49) after ordering";
}

TEST_F(HudMessagesTest, FrameMessageRepeatedEveryFrameShowsOnce) {
    HUD_AddMessage("Picked up crowbar");
    for (int frame = 0; frame < 5; ++frame) {
        ASSERT_EQ(HUD_AddFrameMessage("04:59"), 1);
        const auto drawn = Draw();
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), At("04:59", 0)), 1) << "frame " << frame;
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), At("Picked up crowbar", 1)), 1);
    }
    EXPECT_EQ(Holding("04:59"), 0) << "gone once a frame passes without it";
}

TEST_F(HudMessagesTest, MessageAgesOutAfterFiftyDrawsAndTheRestMoveUp) {
    HUD_AddMessage("old");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Draw(), std::vector<std::string>{At("old", 0)});
    HUD_AddMessage("new");
    for (int i = 10; i < 50; ++i)
        EXPECT_EQ(Draw(), (std::vector<std::string>{At("old", 0), At("new", 1)})) << "draw " << i;
    EXPECT_EQ(Holding("old"), 0);
    EXPECT_EQ(Draw(), std::vector<std::string>{At("new", 0)});
}

// A null text is refused by both calls. The won and failed flags refuse ordinary messages, while a
// frame message is still taken.
TEST_F(HudMessagesTest, RefusalsAtTheEndOfALevel) {
    EXPECT_EQ(HUD_AddMessage(nullptr), 0);
    EXPECT_EQ(HUD_AddFrameMessage(nullptr), 0);
    g_Match.levelWon = 1;
    EXPECT_EQ(HUD_AddMessage("won"), 0);
    EXPECT_EQ(HUD_AddFrameMessage("countdown"), 1) << "frame messages have no level guard";
    g_Match.levelWon = 0;
    g_Match.levelFailed = 1;
    EXPECT_EQ(HUD_AddMessage("failed"), 0);
    EXPECT_EQ(Holding("won") + Holding("failed"), 0);
}

// The 300 characters are cut to HUD_MESSAGE_CHARS - 1. The second add of the same text refreshes
// that line instead of taking another, so only one line holds text.
TEST_F(HudMessagesTest, LongTextIsCutAndStillRecognised) {
    const std::string longText(300, 'x');
    ASSERT_EQ(HUD_AddMessage(longText.c_str()), 1);
    ASSERT_EQ(HUD_AddMessage(longText.c_str()), 1);
    int lines = 0;
    for (const auto& line : g_HudMessages.text) {
        if (line[0] == '\0')
            continue;
        ++lines;
        EXPECT_EQ(std::strlen(line), size_t(HUD_MESSAGE_CHARS - 1));
    }
    EXPECT_EQ(lines, 1);
}

// Chat lines among ordinary ones: the 100 of a chat line keeps it from an ordinary line until its
// first draw caps it; another chat line may take it; a chat text already listed gets 100 back.
TEST_F(HudMessagesTest, ChatLinesAmongOrdinaryLines) {
    // One step of a case. The result is the expected return value; a DrawOnce step always compares
    // against 1.
    struct Add {
        enum { Message, Chat, Frame, DrawOnce } kind;
        const char* text;
        int result;
    };
    const struct {
        const char* what;
        std::vector<Add> adds;
        std::vector<std::string> held;  // texts listed at the end, in line order
    } cases[] = {
        {"an ordinary ninth line takes the last 50, not the chat line",
         {{Add::Chat, "c", 1}, {Add::Message, "1", 1}, {Add::Message, "2", 1}, {Add::Message, "3", 1},
          {Add::Message, "4", 1}, {Add::Message, "5", 1}, {Add::Message, "6", 1}, {Add::Message, "7", 1},
          {Add::Message, "8", 1}},
         {"c", "1", "2", "3", "4", "5", "6", "8"}},
        {"eight chat lines refuse an ordinary line and a frame message",
         {{Add::Chat, "a", 1}, {Add::Chat, "b", 1}, {Add::Chat, "c", 1}, {Add::Chat, "d", 1},
          {Add::Chat, "e", 1}, {Add::Chat, "f", 1}, {Add::Chat, "g", 1}, {Add::Chat, "h", 1},
          {Add::Message, "m", 0}, {Add::Frame, "t", 0}},
         {"a", "b", "c", "d", "e", "f", "g", "h"}},
        {"a chat line takes the last of eight chat lines",
         {{Add::Chat, "a", 1}, {Add::Chat, "b", 1}, {Add::Chat, "c", 1}, {Add::Chat, "d", 1},
          {Add::Chat, "e", 1}, {Add::Chat, "f", 1}, {Add::Chat, "g", 1}, {Add::Chat, "h", 1},
          {Add::Chat, "i", 1}},
         {"a", "b", "c", "d", "e", "f", "g", "i"}},
        {"after its first draw a chat line is an ordinary 49",
         {{Add::Chat, "a", 1}, {Add::Chat, "b", 1}, {Add::Chat, "c", 1}, {Add::Chat, "d", 1},
          {Add::Chat, "e", 1}, {Add::Chat, "f", 1}, {Add::Chat, "g", 1}, {Add::Chat, "h", 1},
          {Add::DrawOnce, "", 1}, {Add::Message, "m", 1}},
         {"a", "b", "c", "d", "e", "f", "g", "m"}},
        {"the same chat text is refreshed, not doubled",
         {{Add::Chat, "c", 1}, {Add::DrawOnce, "", 1}, {Add::Chat, "c", 1}}, {"c"}},
    };
    // SetUp is called again for each case so that every case starts from an empty list.
    for (const auto& c : cases) {
        SetUp();
        for (const Add& a : c.adds) {
            // The result starts at 1, so a DrawOnce step, which returns nothing, always matches
            // its expected 1.
            int result = 1;
            switch (a.kind) {
            case Add::Message: result = HUD_AddMessage(a.text); break;
            case Add::Chat: result = HUD_AddChatMessage(a.text); break;
            case Add::Frame: result = HUD_AddFrameMessage(a.text); break;
            case Add::DrawOnce: Draw(); break;
            }
            EXPECT_EQ(result, a.result) << c.what << ": " << a.text;
        }
        // Collects the non-empty lines in line order, to compare with the case's held list.
        std::vector<std::string> held;
        for (const auto& line : g_HudMessages.text)
            if (line[0] != '\0')
                held.push_back(line);
        EXPECT_EQ(held, c.held) << c.what;
    }
    // A refreshed chat line has 100 again; the level's end refuses chat as it refuses messages.
    EXPECT_EQ(g_HudMessages.life[0], HUD_CHAT_LIFE);
    g_Match.levelFailed = 1;
    EXPECT_EQ(HUD_AddChatMessage("late"), 0);
    EXPECT_EQ(HUD_AddChatMessage(nullptr), 0);
}
