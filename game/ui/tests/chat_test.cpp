// Chat: typing through the input layer (each key once per press, Shift, keys that type nothing,
// Backspace), the chat message that Enter sends through the loopback hub and its delivery, the
// help block, private lines reaching every player whose name begins with the one typed, the
// receive table of formats, the six-line log, the HUD copy in a network level, and received
// messages that are unterminated, truncated, mutated or come from no slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/match.h"
#include "net/net_seam.h"
#include "plat.h"
#include "plat_input.h"
#include "shell/inp.h"
#include "shell/tests/inp_fixture.h"
#include "testsupport/loopback_hub.h"
#include "ui/chat.h"
#include "ui/fnt.h"
#include "ui/gui.h"
#include "ui/gui_toolkit.h"
#include "ui/hud.h"

namespace {

enum : int { kH = 35, kI = 23, kEnter = 28, kLeftShift = 42, kLeftCtrl = 29, kBackspace = 14, kSpace = 57 };

void ReleaseAll() {
    for (int c = 0; c < INP_KEY_COUNT; ++c)
        INP_SetKeyState(c, 0);
}

// One typing step with `keys` held, in a level (field -1) or for a field item.
void Step(std::initializer_list<int> keys, int field = -1) {
    ReleaseAll();
    for (int k : keys)
        INP_SetKeyState(k, 1);
    CHAT_SendLine(field);
}

// Presses each key alone, releasing in between.
void Type(std::initializer_list<int> keys) {
    for (int k : keys) {
        Step({k});
        Step({});
    }
}

std::string LastLine() {
    return g_ChatLog[CHAT_LOG_LINES - 1];
}

class Chat : public ::testing::Test {
protected:
    void SetUp() override {
        CHAT_Reset();
        ReleaseAll();
        g_Match.inLevel = 0;
        g_Match.mpGameRunning = 0;
        g_Match.levelWon = g_Match.levelFailed = 0;
        std::strcpy(g_PlayerName, "Ann");
    }
    void TearDown() override {
        ReleaseAll();
        CHAT_Reset();
        NET_InstallTestTransport(nullptr);
        g_Match.localSlot = -1;
        g_Match.inLevel = g_Match.mpGameRunning = 0;
        std::strcpy(g_PlayerName, "Player");
    }
};

std::vector<std::string> g_Received;
int ReceiveChat(int, int, const uint8_t* bytes, int length) {
    const int logged = CHAT_ReceiveMessage(bytes, length);
    g_Received.push_back(LastLine());
    return logged;
}

TEST_F(Chat, TypingHIAndEnterSendsOneChatMessageThroughTheHub) {
    LoopbackHub hub(2);
    hub.Use(1);
    NET_SetHandler(1, ReceiveChat);
    hub.Use(0);
    g_Received.clear();
    Step({kH});
    Step({kH});  // still held: typed once
    Step({});
    Step({kLeftCtrl});  // types nothing
    Step({});
    Type({kI, kEnter});
    ASSERT_EQ(hub.Sent().size(), 1u);
    const LoopbackHub::Packet& p = hub.Sent()[0];
    ASSERT_EQ(p.bytes.size(), size_t(CHAT_MESSAGE_BYTES));
    std::vector<uint8_t> expected(CHAT_MESSAGE_BYTES, 0);
    expected[0] = 4;
    expected[1] = 0;
    expected[2] = 'h';
    expected[3] = 'i';
    EXPECT_EQ(p.bytes, expected);
    EXPECT_EQ(p.toSlot, 1);
    EXPECT_EQ(LastLine(), "<Player 0> hi") << "the own copy is logged";
    EXPECT_STREQ(g_ChatInput, "");
    EXPECT_EQ(hub.Deliver(), 1);
    EXPECT_EQ(g_Received, std::vector<std::string>{"<Player 0> hi"});
}

TEST_F(Chat, ShiftSpaceAndBackspaceEditTheLine) {
    Step({kLeftShift});
    Step({kLeftShift, kH});
    Step({});
    Type({kI, kSpace, kH, kBackspace, kI});
    EXPECT_STREQ(g_ChatInput, "Hi i");
}

// The chat boxes of the set-up and staging screens are drawn over their background, which is
// repainted only while the screen's redraw count runs: every typing step with a key held and every
// received line mark both, so that a log moved up one line does not stand over its old text.
TEST_F(Chat, TypingAndReceivedLinesMarkTheChatPicturesForRedraw) {
    struct Case {
        const char* what;
        void (*act)();
        int32_t count;
    };
    const Case cases[] = {
        {"a typing step with a key held", [] { Step({kH}); }, 3},
        {"a typing step with no key held", [] { Step({}); }, 0},
        {"a received line", [] { CHAT_ReceiveLine("hello", -1); }, 3},
        {"a received chat message", [] {
             const uint8_t message[4] = {CHAT_MESSAGE_TYPE, 1, 'h', 'i'};
             CHAT_ReceiveMessage(message, 4);
         }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Step({});
        g_GameSetupRedraw = g_StagingRedraw = 0;
        c.act();
        EXPECT_EQ(g_GameSetupRedraw, c.count);
        EXPECT_EQ(g_StagingRedraw, c.count);
    }
    g_GameSetupRedraw = g_StagingRedraw = 0;
}

TEST_F(Chat, TheLineStopsGrowingAtTheWidthLimit) {
    // Every small-font character 5 wide (0: only the buffer bounds the line): name "Ann" (15) +
    // line + the new key (5) must stay below 510 in a level, below the field's width - 40 on a
    // screen.
    int32_t saved[FNT_CODES];
    std::copy(std::begin(g_Fonts[FNT_SMALL].width), std::end(g_Fonts[FNT_SMALL].width), saved);
    GUI_Reset();
    const int window = GUI_CreateWindow(GUI_SHAPE_RECT);
    const int field = GUI_CreateItem(GUI_ITEM_RECT, 3, window);
    GUI_SetItemSize(field, 100, 10);
    const struct { int width, field; size_t length; } cases[] = {{0, -1, 254}, {5, -1, 98}, {5, field, 28}};
    for (const auto& c : cases) {
        std::fill(std::begin(g_Fonts[FNT_SMALL].width), std::end(g_Fonts[FNT_SMALL].width), c.width);
        g_ChatInput[0] = '\0';
        for (int i = 0; i < 300; ++i) {
            Step({kH}, c.field);
            Step({}, c.field);
        }
        EXPECT_EQ(std::strlen(g_ChatInput), c.length) << c.width << " " << c.field;
    }
    std::copy(saved, saved + FNT_CODES, g_Fonts[FNT_SMALL].width);
    GUI_Reset();
}

// A transport with three named players; this machine is slot 0 (Ann).
struct Sent {
    int to;
    std::vector<uint8_t> bytes;
};
std::vector<Sent> g_Sent;
const char* Name(int slot) {
    static const char* const names[8] = {"Ann", "Bob", "Bill", nullptr, nullptr, nullptr, nullptr, nullptr};
    return slot >= 0 && slot < 8 ? names[slot] : nullptr;
}
int SendTo(int, int to, const uint8_t* bytes, int length) {
    g_Sent.push_back({to, std::vector<uint8_t>(bytes, bytes + length)});
    return 1;
}
int BroadcastAll(int, const uint8_t* bytes, int length) {
    g_Sent.push_back({-1, std::vector<uint8_t>(bytes, bytes + length)});
    return 1;
}
const NetTestTransport kNamed = {SendTo, BroadcastAll, nullptr, nullptr, nullptr, nullptr, nullptr, Name};

class NamedChat : public Chat {
protected:
    void SetUp() override {
        Chat::SetUp();
        NET_InstallTestTransport(&kNamed);
        g_Match.localSlot = 0;
        g_Sent.clear();
    }
    static void Enter(const char* line) {
        std::snprintf(g_ChatInput, GUI_CHAT_CHARS, "%s", line);
        Type({kEnter});
    }
    // Types `line` key by key as a player does (Shift held for the shifted texts), then Enter.
    static void TypeLine(const char* line) {
        for (const char* c = line; *c; ++c) {
            const std::string ch(1, *c);
            int code = 2;
            while (code < INP_KEY_COUNT && ch != INP_GetKeyText(code) && ch != INP_GetShiftedKeyText(code))
                ++code;
            ASSERT_LT(code, INP_KEY_COUNT) << "a key that types " << ch;
            if (ch == INP_GetKeyText(code))
                Step({code});
            else
                Step({kLeftShift, code});
            Step({});
        }
        ASSERT_EQ(std::string(g_ChatInput), line);
        Type({kEnter});
    }
};

// A private line goes to every player whose name begins with the name typed, in either case;
// an empty name reaches nobody.
TEST_F(NamedChat, PrivateLinesGoToEveryNameThatBeginsWithTheOneTyped) {
    const struct { const char* line; std::vector<int> to; } cases[] = {
        {"/msg Bob hi", {1}},
        {"/msg B hi", {1, 2}},
        {"/msg bi hi", {2}},
        {"/msg  hi", {}},
        {"/msg Bill", {2}},
        {"/msg Bobby hi", {}},
        {"/msg Carl hi", {}},
        {"hello all", {-1}},
    };
    for (const auto& c : cases) {
        g_Sent.clear();
        ASSERT_NO_FATAL_FAILURE(TypeLine(c.line));
        std::vector<int> to;
        for (const Sent& s : g_Sent) {
            to.push_back(s.to);
            EXPECT_EQ(s.bytes.size(), size_t(CHAT_MESSAGE_BYTES));
        }
        EXPECT_EQ(to, c.to) << c.line;
    }
}

TEST_F(NamedChat, HelpLinesAreShownAndNothingIsSent) {
    for (const char* line : {"/?", "/command", "/commandX"}) {
        CHAT_Reset();
        g_Sent.clear();
        Enter(line);
        EXPECT_TRUE(g_Sent.empty()) << line;
        EXPECT_STREQ(g_ChatLog[0], "<Ghoulden Chat v0.9 -- Commands Available>") << line;
        EXPECT_STREQ(g_ChatLog[1], "    /me message");
        EXPECT_STREQ(g_ChatLog[4], "        sends a private message to 'name'");
        EXPECT_STREQ(g_ChatLog[5], " ");
    }
}

TEST_F(NamedChat, ReceivedLinesTakeTheirFormat) {
    const struct { const char* text; int sender; const char* line; } cases[] = {
        {"/me waves", 0, "- Ann waves"},
        {"/me waves", 1, "- Bob waves"},
        {"/msg Bob hi", 0, "->Bob hi"},            // the sender's own copy
        {"/msg Ann hello there", 1, "-Bob- hello there"},
        {"/msg abcdefghijklmnopqrstuvwxyz hi", 1, "-Bob-"},  // no blank within 23 characters
        {"hello", 2, "<Bill> hello"},
        {"notice", -1, "notice"},
        {"hello", 9, "hello"},                      // no such slot: no sender
        {"hello", -7, "hello"},
        {"hello", 5, "<> hello"},                   // a slot without a name
        {"", 1, "<Bob> "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CHAT_ReceiveLine(c.text, c.sender), 0) << "outside a level";
        EXPECT_EQ(LastLine(), c.line) << c.text << " from " << c.sender;
    }
    CHAT_ReceiveLine(nullptr, 1);
    EXPECT_EQ(LastLine(), "<Bob> ");
}

TEST_F(NamedChat, TheSeventhLinePushesTheOldestOut) {
    for (int i = 1; i <= 7; ++i)
        CHAT_ReceiveLine(std::to_string(i).c_str(), -1);
    for (int i = 0; i < CHAT_LOG_LINES; ++i)
        EXPECT_EQ(std::string(g_ChatLog[i]), std::to_string(i + 2));
}

TEST_F(NamedChat, InANetworkLevelTheLineAlsoGoesToTheHud) {
    g_HudMessages = {};
    for (int32_t& life : g_HudMessages.life)
        life = -1;
    g_Match.inLevel = 1;
    g_Match.mpGameRunning = 1;
    EXPECT_EQ(CHAT_ReceiveLine("hi", 1), 1);
    EXPECT_STREQ(g_HudMessages.text[0], "<Bob> hi");
    EXPECT_EQ(g_HudMessages.life[0], HUD_CHAT_LIFE);
    g_Match.levelWon = 1;
    EXPECT_EQ(CHAT_ReceiveLine("late", 1), 0) << "the HUD refuses after the level is won";
    EXPECT_EQ(LastLine(), "<Bob> late");
    g_Match.levelWon = 0;
}

TEST_F(NamedChat, ReceivedMessagesAreBoundedByTheirLengthAndTheLine) {
    std::vector<uint8_t> m = {4, 1};
    m.insert(m.end(), 300, 'x');  // unterminated, longer than a line
    EXPECT_EQ(CHAT_ReceiveMessage(m.data(), int(m.size())), 1);
    EXPECT_EQ(LastLine(), "<Bob> " + std::string(CHAT_LINE_CHARS - 1 - 6, 'x'));
    m[1] = 9;  // no such slot
    CHAT_ReceiveMessage(m.data(), int(m.size()));
    EXPECT_EQ(LastLine(), std::string(CHAT_LINE_CHARS - 1, 'x'));
    // Only the message's own bytes are read.
    const uint8_t shortText[] = {4, 2, 'o', 'k', 'a', 'y'};
    CHAT_ReceiveMessage(shortText, 4);
    EXPECT_EQ(LastLine(), "<Bill> ok");
    // Not a chat message, or no room for the sender byte: nothing is logged.
    const uint8_t other[] = {5, 1, 'x', 0};
    CHAT_ReceiveLine("before", -1);
    EXPECT_EQ(CHAT_ReceiveMessage(other, 4), 0);
    EXPECT_EQ(CHAT_ReceiveMessage(shortText, 1), 0);
    EXPECT_EQ(CHAT_ReceiveMessage(nullptr, 10), 0);
    EXPECT_EQ(LastLine(), "before");
}

TEST_F(NamedChat, EveryTruncationAndMutationOfAMessageIsSafe) {
    std::vector<uint8_t> m(CHAT_MESSAGE_BYTES, 0);
    m[0] = 4;
    m[1] = 2;
    std::memcpy(m.data() + 2, "/msg Ann hello there", 20);
    for (size_t n = 0; n <= m.size(); ++n) {
        // A copy of exactly n bytes, so that a read past it is seen by the sanitizer.
        std::vector<uint8_t> cut(m.begin(), m.begin() + long(n));
        CHAT_ReceiveMessage(cut.empty() ? nullptr : cut.data(), int(n));
        EXPECT_LE(std::strlen(LastLine().c_str()), size_t(CHAT_LINE_CHARS - 1));
    }
    plat::srand(37);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> mutated = m;
        const int changes = 1 + plat::rand() % 8;
        for (int c = 0; c < changes; ++c)
            mutated[size_t(plat::rand()) % mutated.size()] = uint8_t(plat::rand());
        const int length = 2 + plat::rand() % (CHAT_MESSAGE_BYTES - 1);
        std::vector<uint8_t> cut(mutated.begin(), mutated.begin() + length);
        CHAT_ReceiveMessage(cut.data(), length);
        EXPECT_LT(std::strlen(g_ChatLog[CHAT_LOG_LINES - 1]), size_t(CHAT_LINE_CHARS));
    }
}

}  // namespace

// A line typed faster than the frames run, as a typing tool or a quick typist on a slow machine
// gives it: each frame's poll brings several key taps at once (never more than the keyboard
// buffers), and the typing step runs once a frame. Every character reaches the line in the order
// typed, Enter sends it whole once its characters are in, and the other machine shows it. A frame
// of a loaded machine can bring the whole line at once.
class FastTyping : public inptest::InputWindowTest {
protected:
    void SetUp() override {
        InputWindowTest::SetUp();
        ASSERT_EQ(INP_Init(nullptr, window, 640, 480), 1);
        ASSERT_EQ(INP_AcquireKeyboard(), 1);
        CHAT_Reset();
        g_Match.inLevel = 0;
        g_Match.mpGameRunning = 0;
        std::strcpy(g_PlayerName, "Ann");
    }
    void TearDown() override {
        CHAT_Reset();
        NET_InstallTestTransport(nullptr);
        g_Match.localSlot = -1;
        std::strcpy(g_PlayerName, "Player");
        InputWindowTest::TearDown();
    }
    static void Key(int code, bool down) {
        plat::InputEvent e;
        e.kind = down ? plat::InputKind::KeyDown : plat::InputKind::KeyUp;
        e.scanCode = static_cast<uint8_t>(code);
        plat::PushInput(e);
    }
    // One frame: the poll, then the typing step.
    static void Frame() {
        INP_Poll();
        CHAT_SendLine(-1);
    }
};

TEST_F(FastTyping, EveryKeyTypedBetweenFramesReachesTheLineAndTheOtherMachine) {
    // Scan codes of the letters and the space of the line typed; a letter typed three and four
    // times in a row must come through whole too.
    const std::string text = "hello world zzz see you soon ssss";
    auto codeOf = [](char c) {
        static const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
        static const int starts[] = {16, 30, 44};
        if (c == ' ')
            return int(kSpace);
        for (int r = 0; r < 3; ++r)
            if (const char* p = std::strchr(rows[r], c))
                return starts[r] + int(p - rows[r]);
        return 0;
    };
    for (const int perFrame : {1, 3, 8, 12, 40}) {
        LoopbackHub hub(2);
        hub.Use(1);
        g_Received.clear();
        NET_SetHandler(1, ReceiveChat);
        hub.Use(0);
        std::vector<int> keys;
        for (char c : text)
            keys.push_back(codeOf(c));
        keys.push_back(kEnter);
        size_t next = 0;
        for (int frame = 0; frame < 200; ++frame) {
            for (int n = 0; n < perFrame && next < keys.size(); ++n, ++next) {
                Key(keys[next], true);
                Key(keys[next], false);
            }
            Frame();
        }
        ASSERT_EQ(hub.Sent().size(), 1u) << perFrame << " keys a frame";
        const std::vector<uint8_t>& bytes = hub.Sent()[0].bytes;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 2)), text) << perFrame << " keys a frame";
        EXPECT_EQ(LastLine(), "<Player 0> " + text) << perFrame << " keys a frame";
        EXPECT_EQ(hub.Deliver(), 1);
        EXPECT_EQ(g_Received, std::vector<std::string>{"<Player 0> " + text}) << perFrame << " keys a frame";
        EXPECT_STREQ(g_ChatInput, "");
        EXPECT_EQ(INP_AnyKeyDown(), 0);
        NET_InstallTestTransport(nullptr);
        CHAT_Reset();
    }
}

// Keys that overlap, each released only after the next is pressed (a quick typist's roll, or a
// release that the window's keyboard delivered late): two keys are then pressed within one poll,
// and the line takes them in the order pressed, not by key code ("ou" is "uo" by code).
TEST_F(FastTyping, KeysPressedWithinOnePollTypeInTheOrderPressed) {
    const int o = 24, u = 22, t = 20, f = 33, i = 23;
    const std::vector<int> keys = {o, u, t, kSpace, o, f, kSpace, i, t};  // "out of it"
    for (const int perFrame : {2, 3, 9}) {
        size_t next = 0;
        int held = -1;
        for (int frame = 0; frame < 60; ++frame) {
            for (int n = 0; n < perFrame && next < keys.size(); ++n, ++next) {
                Key(keys[next], true);
                if (held != -1)
                    Key(held, false);
                held = keys[next];
            }
            if (next == keys.size() && held != -1) {
                Key(held, false);
                held = -1;
            }
            Frame();
        }
        EXPECT_STREQ(g_ChatInput, "out of it") << perFrame << " keys a frame";
        EXPECT_EQ(INP_AnyKeyDown(), 0);
        CHAT_Reset();
    }
}
